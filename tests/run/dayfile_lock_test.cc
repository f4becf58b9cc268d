// The dayfiles' locks, as other programs meet them: the input is locked for
// reading and the output for writing, each from its open to its close and
// against both kinds of lock (fcntl record locks and flock locks); a lock
// that another holds against the access is "Permission denied" (70).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "dayfile_test_support.h"
#include "internal/dayfile_writer.h"
#include "run/dayfile_reader.h"
#include "support/fatal_number.h"

namespace tarnwick {
namespace {

using test::fatal_number;

// A lock of one kind, as another program takes it.
struct Lock {
  const char* what;
  bool record;  // an fcntl record lock of the whole file; else a flock lock
  bool exclusive;
};

constexpr Lock kLocks[] = {
    {"fcntl read lock", true, false},
    {"fcntl write lock", true, true},
    {"flock shared lock", false, false},
    {"flock exclusive lock", false, true},
};

// Takes the lock on its own open of the file, without waiting: the
// descriptor that holds it, or -1 when another lock stands in its way.
int take(const std::string& host, const Lock& lock) {
  const int fd = ::open(host.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  bool taken = false;
  if (lock.record) {
    struct flock record {};
    record.l_type = lock.exclusive ? F_WRLCK : F_RDLCK;
    record.l_whence = SEEK_SET;
    taken = ::fcntl(fd, F_OFD_SETLK, &record) == 0;
  } else {
    taken = ::flock(fd, (lock.exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
  }
  if (taken) return fd;
  EXPECT_TRUE(errno == EAGAIN || errno == EACCES) << lock.what << ": " << errno;
  ::close(fd);
  return -1;
}

// Whether another program could take the lock now.
bool free_for(const std::string& host, const Lock& lock) {
  const int fd = take(host, lock);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

class DayfileLockTest : public test::DayfileFolderTest {};

// From its open to its close the input keeps writers off it, of both kinds,
// and lets other readers in.
TEST_F(DayfileLockTest, InputIsLockedForReadingWhileOpen) {
  const std::string in = write_file("IN.LST", "(1) Download A\r\n");
  DayfileReader reader;
  reader.open_resolved(resolved("C:\\T\\IN.LST", in));
  for (const Lock& lock : kLocks) EXPECT_EQ(free_for(in, lock), !lock.exclusive) << lock.what;
  while (!reader.at_end()) reader.read_line();
  EXPECT_FALSE(free_for(in, kLocks[1]));  // still at its end
  reader.close();
  for (const Lock& lock : kLocks) EXPECT_TRUE(free_for(in, lock)) << lock.what;
}

TEST_F(DayfileLockTest, OutputIsLockedForWritingWhileOpen) {
  const std::string out = write_file("OUT.LST", "old\r\n");
  DayfileWriter writer;
  writer.create_resolved(resolved("C:\\T\\OUT.LST", out), DayfileReader());
  for (const Lock& lock : kLocks) EXPECT_FALSE(free_for(out, lock)) << lock.what;
  writer.close();
  for (const Lock& lock : kLocks) EXPECT_TRUE(free_for(out, lock)) << lock.what;
}

// A lock that another holds: the input may be read beside other readers,
// but not while another holds it for writing; the output not at all. The
// file is not cut.
TEST_F(DayfileLockTest, LockOfAnotherThatExcludesTheAccessIsPermissionDenied) {
  for (const Lock& lock : kLocks) {
    const std::string in = write_file("IN.LST", "(1) Download A\r\n");
    const std::string out = write_file("OUT.LST", "old\r\n");
    const int on_input = take(in, lock);
    const int on_output = take(out, lock);
    DayfileReader reader;
    EXPECT_EQ(fatal_number([&] { reader.open_resolved(resolved("C:\\T\\IN.LST", in)); }),
              lock.exclusive ? 70 : 0)
        << lock.what;
    reader.close();
    DayfileWriter writer;
    EXPECT_EQ(fatal_number([&] {
                writer.create_resolved(resolved("C:\\T\\OUT.LST", out), DayfileReader());
              }),
              70)
        << lock.what;
    EXPECT_FALSE(writer.is_open()) << lock.what;
    ::close(on_input);
    ::close(on_output);
    EXPECT_EQ(test::read_file(out), "old\r\n") << lock.what;
  }
}

}  // namespace
}  // namespace tarnwick
