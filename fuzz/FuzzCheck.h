#pragma once

#include <cstdio>
#include <cstdlib>

// A broken contract: reported, then the process aborts so that libFuzzer keeps the input.
#define MOSARO_FUZZ_CHECK(condition, what)                                          \
  do {                                                                              \
    if (!(condition)) {                                                             \
      std::fprintf(stderr, "contract broken: %s (%s:%d)\n", what, __FILE__, __LINE__); \
      std::abort();                                                                 \
    }                                                                               \
  } while (false)
