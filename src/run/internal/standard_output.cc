#include "internal/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include "system/system_calls.h"

namespace tarnwick {

namespace {

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool is_standard_output(const struct stat& file) {
  if (S_ISCHR(file.st_mode)) return false;
  struct stat output {};
  return sys::fstat(kStandardOutput, &output) == 0 && same_file(output, file);
}

// The stream goes to standard error when the user can see it there, else
// nowhere.
void move_standard_output_off(const struct stat& file) {
  struct stat error {};
  if (sys::fstat(kStandardError, &error) == 0 && !same_file(error, file) &&
      !S_ISREG(error.st_mode)) {
    (void)::dup2(kStandardError, kStandardOutput);
    return;
  }
  const int null = sys::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    (void)::dup2(null, kStandardOutput);
    sys::close(null);
  }
}

}  // namespace tarnwick
