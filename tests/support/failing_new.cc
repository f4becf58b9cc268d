// The allocator of the program built for the allocation-failure tests: it
// counts every allocation through operator new, and with TARNWICK_FAIL_NEW=N
// in the environment the Nth of them throws std::bad_alloc (the nothrow forms
// give nullptr); with TARNWICK_FAIL_NEW=N- the Nth and every one after it
// fail, as when memory has run out for good. With TARNWICK_COUNT_NEW=path the
// count is written to that file when the program ends.
#include <cstdlib>
#include <new>

#include "support/count_at_exit.h"

namespace {

long g_count = 0;
long g_fail_at = -1;  // -1: not read yet; 0: nothing fails
bool g_fail_after = false;

bool fails_now() {
  if (g_fail_at < 0) {
    const char* text = std::getenv("TARNWICK_FAIL_NEW");
    char* end = nullptr;
    g_fail_at = text ? std::strtol(text, &end, 10) : 0;
    g_fail_after = text && *end == '-';
  }
  ++g_count;
  return g_fail_at > 0 && (g_count == g_fail_at || (g_fail_after && g_count > g_fail_at));
}

void* allocate(std::size_t size) {
  if (fails_now()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
  if (fails_now()) return nullptr;
  const auto align = static_cast<std::size_t>(alignment);
  return std::aligned_alloc(align, (size + align - 1) / align * align);
}

struct CountAtExit {
  ~CountAtExit() { tarnwick::test::write_count("TARNWICK_COUNT_NEW", g_count); }
} g_count_at_exit;

}  // namespace

void* operator new(std::size_t size) {
  void* p = allocate(size);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  void* p = allocate_aligned(size, alignment);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return operator new(size, alignment);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t /*size*/) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t /*size*/) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t /*alignment*/) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t /*alignment*/) noexcept { std::free(p); }
void operator delete(void* p, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
  std::free(p);
}
