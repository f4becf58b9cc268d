// Contracts inside the program: conditions that only a fault in the program
// itself can break, such as a call against a function's stated rules.
// TARNWICK_ASSERT checks one in every build, Release too. A broken contract
// is no condition of the run, to be reported with an error number or caught
// by a caller: it ends the process at once, with one line on standard error
// and SIGABRT. Part of the header-only base library (tarnwick_base).
#pragma once

#include <cstdio>
#include <cstdlib>

namespace tarnwick {

[[noreturn]] inline void contract_broken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "tarnwick: %s:%d: broken contract: %s\n", file, line, what);
  std::abort();
}

}  // namespace tarnwick

// what: the rule that was broken, for the line on standard error.
#define TARNWICK_ASSERT(condition, what) \
  ((condition) ? static_cast<void>(0) : ::tarnwick::contract_broken(what, __FILE__, __LINE__))
