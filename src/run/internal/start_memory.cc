#include "internal/start_memory.h"

#include <cstddef>
#include <cstdlib>

namespace tarnwick {

namespace {

// Larger than the runtime's reserve for exceptions.
constexpr std::size_t kProbe = std::size_t{128} * 1024;

// Through a volatile pointer, so that the compiler can neither leave out
// the allocation nor assume that it succeeds.
void* volatile g_probe = nullptr;

}  // namespace

bool memory_to_start() {
  g_probe = std::malloc(kProbe);
  void* const block = g_probe;
  if (block == nullptr) return false;
  std::free(block);
  g_probe = nullptr;
  return true;
}

}  // namespace tarnwick
