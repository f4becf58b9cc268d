#include "internal/standard_output.h"

#include <fcntl.h>

#include <cstddef>

#include "system/file_identity.h"
#include "system/system_calls.h"

namespace tarnwick {

namespace {

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

// The dayfiles noted so far, each once: the input, and the output as tested
// and as opened, or as looked up by its name.
constexpr std::size_t kMostDayfiles = 4;
FileIdentity g_dayfiles[kMostDayfiles];
std::size_t g_dayfile_count = 0;
bool g_reports_to_error = false;
FileIdentity g_log{};      // standard error's file, while reports go there
bool g_moved_off = false;  // standard output was moved off a dayfile

bool is_a_dayfile(const struct stat& file) {
  for (std::size_t i = 0; i < g_dayfile_count; ++i) {
    if (g_dayfiles[i] == identity_of(file)) return true;
  }
  return false;
}

// A dayfile of the run, noted once; a character device holds none. A log
// that turns out to be one gets no report.
void note_dayfile(const struct stat& file) {
  if (S_ISCHR(file.st_mode) || is_a_dayfile(file)) return;
  if (g_dayfile_count < kMostDayfiles) g_dayfiles[g_dayfile_count++] = identity_of(file);
  if (g_reports_to_error && identity_of(file) == g_log) g_reports_to_error = false;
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

bool is_standard_output(const struct stat& file) {
  if (S_ISCHR(file.st_mode)) return false;
  struct stat output {};
  return sys::fstat(kStandardOutput, &output) == 0 && identity_of(output) == identity_of(file);
}

// Where the stream goes instead: standard error when the user can see it
// there, else nowhere. A regular file as standard error is a log, which
// gets the report alone.
void move_standard_output_off(const struct stat& file) {
  g_moved_off = true;
  struct stat error {};
  const bool separate = sys::fstat(kStandardError, &error) == 0 &&
                        identity_of(error) != identity_of(file) && !is_a_dayfile(error);
  if (separate && !S_ISREG(error.st_mode) &&
      sys::duplicate(kStandardError, kStandardOutput) == kStandardOutput) {
    return;
  }
  g_reports_to_error = separate && S_ISREG(error.st_mode);
  g_log = identity_of(error);
  silence_standard_output();
}

}  // namespace

bool keep_stream_out_of(const struct stat& dayfile) {
  note_dayfile(dayfile);
  if (!is_standard_output(dayfile)) return false;
  move_standard_output_off(dayfile);
  return true;
}

bool stream_may_reach_a_dayfile() {
  if (g_moved_off) return g_reports_to_error;  // the stream goes where no dayfile is
  struct stat output {};
  return sys::fstat(kStandardOutput, &output) == 0 && !S_ISCHR(output.st_mode);
}

bool reports_go_to_standard_error() { return g_reports_to_error; }

void reset_standard_output_checks() {
  g_dayfile_count = 0;
  g_reports_to_error = false;
  g_log = FileIdentity{};
  g_moved_off = false;
}

}  // namespace tarnwick
