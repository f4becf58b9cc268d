// The system-call layer itself, through the stand-in: whole writes out of
// short ones, the errno a failed call leaves, and interrupted calls made
// again (all but close).
#include "system/system_calls.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/fake_system_calls.h"
#include "support/temp_folder.h"

namespace tarnwick {
namespace {

using test::Call;
using test::FakeSystemCalls;
using test::read_file;

class SystemCallLayer : public ::testing::Test {
 protected:
  // A new empty file, open for writing and reading.
  int open_file() {
    const int fd = sys::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    EXPECT_GE(fd, 0);
    return fd;
  }

  test::TempFolder folder_;
  std::string path_ = (folder_.path() / "FILE").string();
};

TEST_F(SystemCallLayer, WriteAllContinuesShortWritesUntilAllIsTaken) {
  FakeSystemCalls fake;
  fake.shorten(Call::kWrite, 1, 5);
  fake.shorten(Call::kWrite, 2, 1);
  const int fd = open_file();
  EXPECT_EQ(sys::write_all(fd, "0123456789abcdef", 16), 0);
  EXPECT_EQ(fake.count(Call::kWrite), 3);
  EXPECT_EQ(sys::close(fd), 0);
  EXPECT_EQ(read_file(path_), "0123456789abcdef");
}

// A write that takes nothing is a full disk; a refused one gives its own
// errno. What went out before stays written either way.
TEST_F(SystemCallLayer, WriteAllEndsAtAWriteThatTakesNothingOrIsRefused) {
  const struct {
    bool refused;
    int error;
  } kCases[] = {{false, ENOSPC}, {true, EIO}, {true, EFBIG}};
  for (const auto& c : kCases) {
    FakeSystemCalls fake;
    fake.shorten(Call::kWrite, 1, 4);
    if (c.refused) {
      fake.fail(Call::kWrite, 2, c.error);
    } else {
      fake.shorten(Call::kWrite, 2, 0);
    }
    const int fd = open_file();
    EXPECT_EQ(sys::write_all(fd, "0123456789", 10), c.error);
    EXPECT_EQ(fake.count(Call::kWrite), 2) << c.error;
    EXPECT_EQ(sys::close(fd), 0);
    EXPECT_EQ(read_file(path_), "0123") << c.error;
  }
}

TEST_F(SystemCallLayer, InterruptedCallsAreMadeAgain) {
  test::write_file(path_, "old");
  FakeSystemCalls fake;
  fake.interrupt_every_call();
  const int fd = sys::open(path_.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  char buffer[8] = {};
  EXPECT_EQ(sys::read(fd, buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "old");
  struct stat info {};
  EXPECT_EQ(sys::fstat(fd, &info), 0);
  EXPECT_EQ(info.st_size, 3);
  EXPECT_EQ(sys::truncate_to_zero(fd), 0);
  EXPECT_EQ(sys::write_all(fd, "new", 3), 0);
  EXPECT_EQ(sys::fsync(fd), 0);
  EXPECT_EQ(sys::stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 6);  // the cut keeps the offset, the write went after it
  EXPECT_EQ(sys::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  EXPECT_GE(fake.interruptions(), 8);
  // An interrupted close has released the descriptor: it is not repeated.
  EXPECT_EQ(sys::close(fd), 0);
  EXPECT_EQ(fake.count(Call::kClose), 1);
  EXPECT_EQ(read_file(path_), std::string("\0\0\0new", 6));
}

TEST_F(SystemCallLayer, FailedCallsLeaveTheirErrno) {
  FakeSystemCalls fake;
  fake.fail(Call::kOpen, 1, EMFILE);
  fake.fail(Call::kSync, 1, EIO);
  fake.fail(Call::kTruncate, 1, EROFS);
  errno = 0;
  EXPECT_EQ(sys::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666), -1);
  EXPECT_EQ(errno, EMFILE);
  const int fd = open_file();
  EXPECT_EQ(sys::fsync(fd), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(sys::truncate_to_zero(fd), -1);
  EXPECT_EQ(errno, EROFS);
  EXPECT_EQ(sys::close(fd), 0);
}

// A listing reads to its end with 0; one that fails gives the errno.
TEST_F(SystemCallLayer, ListingEndsWithZeroOrTheErrnoOfItsFailure) {
  test::write_file(path_, "");
  for (const int error : {0, EIO}) {
    FakeSystemCalls fake;
    if (error != 0) fake.fail(Call::kList, 4, error);  // the open, then the third step
    DIR* entries =
        sys::open_listing(sys::open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_NE(entries, nullptr);
    int names = 0;
    int result = 0;
    const dirent* entry = nullptr;
    while ((result = sys::read_entry(entries, entry)) == 0 && entry != nullptr) ++names;
    sys::close_listing(entries);
    EXPECT_EQ(result, error);
    EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(names, error == 0 ? 3 : 2);  // ".", ".." and FILE
  }
}

}  // namespace
}  // namespace tarnwick
