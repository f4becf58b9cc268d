/*
 * Loops over write until the whole block is taken; a count of zero makes no call and succeeds.
 */
#include "console/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace tarnwick {

bool write_all(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(fd, bytes, count);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    // Retrying here could loop forever without progress.
    if (written == 0) {
      return false;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace tarnwick
