// The C library's allocator failing on purpose, put in front of it with
// LD_PRELOAD for the allocation-failure tests. With TARNWICK_FAIL_MALLOC=N in
// the environment, malloc, calloc and realloc (counted together) give
// nullptr with ENOMEM from their Nth call on, as when memory has run out for
// good; from the first call on, even the C++ runtime's own reserve for
// exceptions, made before main, is not had. With TARNWICK_COUNT_MALLOC=path
// the count of calls is written to that file when the program ends.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include "support/count_at_exit.h"

// The C library's own allocator, under the names it exports it by.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

long g_count = 0;
long g_fail_from = -1;  // -1: not read yet; 0: nothing fails

bool fails_now() {
  if (g_fail_from < 0) {
    const char* text = std::getenv("TARNWICK_FAIL_MALLOC");
    g_fail_from = text ? std::strtol(text, nullptr, 10) : 0;
  }
  ++g_count;
  if (g_fail_from <= 0 || g_count < g_fail_from) return false;
  errno = ENOMEM;
  return true;
}

struct CountAtExit {
  ~CountAtExit() { tarnwick::test::write_count("TARNWICK_COUNT_MALLOC", g_count); }
} g_count_at_exit;

}  // namespace

// The C library's header names the parameters with reserved names.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
extern "C" {

void* malloc(std::size_t size) { return fails_now() ? nullptr : __libc_malloc(size); }

void* calloc(std::size_t count, std::size_t size) {
  return fails_now() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
  return fails_now() ? nullptr : __libc_realloc(block, size);
}

}  // extern "C"
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
