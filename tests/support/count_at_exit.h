// For the allocator stand-ins: the count of the calls a run made, written
// when the program ends to the file that an environment variable names.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace tarnwick::test {

inline void write_count(const char* variable, long count) {
  const char* path = std::getenv(variable);
  if (!path) return;
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%ld\n", count);
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (::write(fd, text, static_cast<std::size_t>(length)) < 0) {
    // nothing to be done: the test sees no count
  }
  ::close(fd);
}

}  // namespace tarnwick::test
