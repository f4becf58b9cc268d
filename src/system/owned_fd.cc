/*
 * Closes an owned descriptor once, giving it up before the close.
 */
#include "system/owned_fd.h"

#include <cerrno>

#include "system/system_calls.h"

namespace tarnwick {

int OwnedFd::close() {
  if (fd_ < 0) return 0;
  return sys::close(release()) == 0 ? 0 : errno;
}

}  // namespace tarnwick
