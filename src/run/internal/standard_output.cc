#include "internal/standard_output.h"

#include <fcntl.h>

#include <cstddef>

#include "system/system_calls.h"

namespace tarnwick {

namespace {

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

struct Identity {
  dev_t device;
  ino_t inode;
};

// The dayfiles noted so far: the input, and the output as tested and as
// opened.
constexpr std::size_t kMostDayfiles = 4;
Identity g_dayfiles[kMostDayfiles];
std::size_t g_dayfile_count = 0;
bool g_reports_to_error = false;

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void remember(const struct stat& file) {
  if (g_dayfile_count < kMostDayfiles) g_dayfiles[g_dayfile_count++] = {file.st_dev, file.st_ino};
}

bool is_a_dayfile(const struct stat& file) {
  for (std::size_t i = 0; i < g_dayfile_count; ++i) {
    if (g_dayfiles[i].device == file.st_dev && g_dayfiles[i].inode == file.st_ino) return true;
  }
  return false;
}

// Standard output onto /dev/null. Its own number is let go first, so that
// the open takes it and cannot fail for want of a descriptor; if /dev/null
// cannot be opened all the same, standard output stays closed, and nothing
// more goes into the file.
void silence_standard_output() {
  sys::close(kStandardOutput);
  const int null = sys::open("/dev/null", O_WRONLY);
  if (null >= 0 && null != kStandardOutput) {  // a lower number was free
    (void)sys::duplicate(null, kStandardOutput);
    sys::close(null);
  }
}

}  // namespace

void note_dayfile(const struct stat& file) {
  if (!S_ISCHR(file.st_mode)) remember(file);
}

bool is_standard_output(const struct stat& file) {
  if (S_ISCHR(file.st_mode)) return false;
  struct stat output {};
  return sys::fstat(kStandardOutput, &output) == 0 && same_file(output, file);
}

// Where the stream goes instead: standard error when the user can see it
// there, else nowhere. A regular file as standard error is a log, which
// gets the report alone.
void move_standard_output_off(const struct stat& file) {
  struct stat error {};
  const bool separate =
      sys::fstat(kStandardError, &error) == 0 && !same_file(error, file) && !is_a_dayfile(error);
  if (separate && !S_ISREG(error.st_mode) &&
      sys::duplicate(kStandardError, kStandardOutput) == kStandardOutput) {
    return;
  }
  g_reports_to_error = separate && S_ISREG(error.st_mode);
  silence_standard_output();
}

bool reports_go_to_standard_error() { return g_reports_to_error; }

void reset_standard_output_checks() {
  g_dayfile_count = 0;
  g_reports_to_error = false;
}

}  // namespace tarnwick
