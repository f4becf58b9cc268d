// Standard output moved off a dayfile, in this process: descriptors 1 and 2
// are pointed at the test's files and pipes, and put back after each test.
#include "internal/standard_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "support/fake_system_calls.h"
#include "support/temp_folder.h"

namespace tarnwick {
namespace {

using test::Call;

constexpr int kOutput = 1;
constexpr int kError = 2;

struct stat identity(int fd) {
  struct stat info {};
  EXPECT_EQ(::fstat(fd, &info), 0);
  return info;
}

bool same(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

class StandardOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_standard_output_checks();
    saved_output_ = ::dup(kOutput);
    saved_error_ = ::dup(kError);
    ASSERT_GE(saved_output_, 0);
    ASSERT_GE(saved_error_, 0);
  }
  void TearDown() override {
    ::dup2(saved_output_, kOutput);
    ::dup2(saved_error_, kError);
    ::close(saved_output_);
    ::close(saved_error_);
    reset_standard_output_checks();
  }
  // What a test found is told once standard output is the test's own again.
  void put_back_output() const { ::dup2(saved_output_, kOutput); }

  // The stream kept out of the dayfile: whether it was moved, and what look()
  // found of standard output right after, told with standard output put back.
  template <typename Look>
  std::pair<bool, bool> keep_and_look(const struct stat& dayfile, Look look) const {
    const bool moved = keep_stream_out_of(dayfile);
    const bool found = look();
    put_back_output();
    return {moved, found};
  }

  // A file of the folder opened to append, on descriptor fd; its identity.
  struct stat point_at_file(int fd, const std::string& name) {
    const std::string host = (folder_.path() / name).string();
    const int file = ::open(host.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_GE(file, 0);
    if (file != fd) {  // it takes fd's number when that was free
      EXPECT_EQ(::dup2(file, fd), fd);
      ::close(file);
    }
    return identity(fd);
  }
  static struct stat point_at_pipe(int fd) {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    EXPECT_EQ(::dup2(ends[1], fd), fd);
    ::close(ends[0]);
    if (ends[1] != fd) ::close(ends[1]);
    return identity(fd);
  }
  static bool output_is_null_device() {
    struct stat null_device {};
    EXPECT_EQ(::stat("/dev/null", &null_device), 0);
    const struct stat output = identity(kOutput);
    return S_ISCHR(output.st_mode) && output.st_rdev == null_device.st_rdev;
  }
  static bool output_closed() { return ::fcntl(kOutput, F_GETFD) < 0 && errno == EBADF; }

  test::TempFolder folder_;
  int saved_output_ = -1;
  int saved_error_ = -1;
};

TEST_F(StandardOutputTest, AnotherFileIsLeftAlone) {
  const struct stat dayfile = point_at_file(kOutput, "OUT.LST");
  const struct stat other = point_at_file(kError, "DAY.LST");
  const auto [moved, kept] = keep_and_look(other, [&] { return same(identity(kOutput), dayfile); });
  EXPECT_FALSE(moved);
  EXPECT_TRUE(kept);
  EXPECT_FALSE(reports_go_to_standard_error());
}

// Standard error that is no regular file (a terminal, a pipe) takes the
// stream; when it cannot be made to, the stream goes nowhere.
TEST_F(StandardOutputTest, StreamGoesToStandardErrorThatIsNoFile) {
  const struct stat dayfile = point_at_file(kOutput, "OUT.LST");
  const struct stat error = point_at_pipe(kError);
  const auto [moved, to_error] =
      keep_and_look(dayfile, [&] { return same(identity(kOutput), error); });
  EXPECT_TRUE(moved);
  EXPECT_TRUE(to_error);
  EXPECT_FALSE(reports_go_to_standard_error());

  for (const int failure : {EBADF, EMFILE}) {
    const struct stat again = point_at_file(kOutput, "OUT.LST");
    test::FakeSystemCalls fake;
    fake.fail(Call::kDuplicate, 1, failure);
    const auto [moved_again, nowhere] = keep_and_look(again, output_is_null_device);
    EXPECT_TRUE(moved_again) << failure;
    EXPECT_TRUE(nowhere) << failure;
  }

  // An interrupted move is made again: the stream still reaches standard error.
  const struct stat again = point_at_file(kOutput, "OUT.LST");
  test::FakeSystemCalls fake;
  fake.fail(Call::kDuplicate, 1, EINTR);
  const auto [moved_again, to_error_again] =
      keep_and_look(again, [&] { return same(identity(kOutput), error); });
  EXPECT_TRUE(moved_again);
  EXPECT_TRUE(to_error_again);
  EXPECT_EQ(fake.count(Call::kDuplicate), 2);
}

// Standard error that is a regular file of its own is a log: the stream
// goes nowhere and the report there. The null device is opened on the
// number standard output lets go, so no shortage of descriptors can stop it;
// when it cannot be opened at all, standard output stays closed.
TEST_F(StandardOutputTest, ReportGoesToAnErrorLog) {
  const struct stat dayfile = point_at_file(kOutput, "OUT.LST");
  point_at_file(kError, "errors.log");
  const auto [moved, nowhere] = keep_and_look(dayfile, output_is_null_device);
  EXPECT_TRUE(moved);
  EXPECT_TRUE(nowhere);
  EXPECT_TRUE(reports_go_to_standard_error());

  for (const int failure : {ENOENT, ENFILE, ENOMEM}) {
    const struct stat again = point_at_file(kOutput, "OUT.LST");
    test::FakeSystemCalls fake;
    fake.fail(Call::kOpen, 1, failure);
    const auto [moved_again, closed] = keep_and_look(again, output_closed);
    EXPECT_TRUE(moved_again) << failure;
    EXPECT_TRUE(closed) << failure;
    EXPECT_TRUE(reports_go_to_standard_error()) << failure;
  }
}

// Standard error that is a dayfile of the run gets nothing: the one that
// standard output is, or one checked before it (the input).
TEST_F(StandardOutputTest, NothingGoesToAStandardErrorThatIsADayfile) {
  const struct stat dayfile = point_at_file(kOutput, "OUT.LST");
  point_at_file(kError, "OUT.LST");
  const auto [moved, nowhere] = keep_and_look(dayfile, output_is_null_device);
  EXPECT_TRUE(moved);
  EXPECT_TRUE(nowhere);
  EXPECT_FALSE(reports_go_to_standard_error());

  reset_standard_output_checks();
  const struct stat input = point_at_file(kError, "DAY.LST");
  const struct stat output = point_at_file(kOutput, "OUT.LST");
  const bool input_moved = keep_stream_out_of(input);
  const auto [output_moved, nowhere_again] = keep_and_look(output, output_is_null_device);
  EXPECT_FALSE(input_moved);
  EXPECT_TRUE(output_moved);
  EXPECT_TRUE(nowhere_again);
  EXPECT_FALSE(reports_go_to_standard_error());
}

// A log that turns out to be a dayfile of the run after all (the output,
// found when the run ends before opening it) gets no report.
TEST_F(StandardOutputTest, LogFoundToBeADayfileGetsNoReport) {
  const struct stat input = point_at_file(kOutput, "DAY.LST");
  const struct stat output = point_at_file(kError, "OUT.LST");
  const auto [moved, nowhere] = keep_and_look(input, output_is_null_device);
  EXPECT_TRUE(moved);
  EXPECT_TRUE(nowhere);
  EXPECT_TRUE(reports_go_to_standard_error());
  EXPECT_FALSE(keep_stream_out_of(output));
  EXPECT_FALSE(reports_go_to_standard_error());
}

}  // namespace
}  // namespace tarnwick
