// The benchmarks binary entry point.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
