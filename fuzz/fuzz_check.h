// Checks for the fuzz targets: a broken property stops the process with a
// message, so that libFuzzer keeps the input and the replay run fails.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace tarnwick::fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
  std::abort();
}

}  // namespace tarnwick::fuzz

#define FUZZ_CHECK(condition)                                 \
  do {                                                        \
    if (!(condition)) {                                       \
      ::tarnwick::fuzz::fail(#condition, __FILE__, __LINE__); \
    }                                                         \
  } while (false)
