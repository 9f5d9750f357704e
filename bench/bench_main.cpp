// The benchmark program's entry point; each bench file registers its own.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
