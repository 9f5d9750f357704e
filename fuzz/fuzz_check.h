// Property checks of the fuzz targets: a broken property aborts, so the
// fuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace hop::fuzz {

inline void CheckAt(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
  }
}

}  // namespace hop::fuzz

#define Check(x) ::hop::fuzz::CheckAt((x), #x)
