// The dayfiles through a stand-in for the system calls: interrupted calls,
// refused and short writes, and the syncs that put the output on disk.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "internal/dayfile_writer.h"
#include "run/dayfile_reader.h"
#include "run/host_path.h"
#include "support/fake_system_calls.h"
#include "support/fatal_number.h"
#include "support/temp_folder.h"

namespace tarnwick {
namespace {

using test::Call;
using test::FakeSystemCalls;
using test::read_file;
using test::write_file;

constexpr std::size_t kBlock = 3072;  // the writer's block

using test::fatal_number;

class SystemCallsTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (folder_ / name).string(); }

  ResolvedFile resolved(const std::string& name) const {
    return ResolvedFile{DosName{"C:\\T\\" + name, false}, path(name)};
  }

  // Lines of 98 bytes and CR LF: a block of the writer is 3072 bytes, so the
  // blocks never end at a line's end.
  static std::vector<std::string> lines(int count) {
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) {
      std::string line = "(1) Download " + std::to_string(i) + " ";
      line.resize(98, static_cast<char>('a' + i % 26));
      result.push_back(line);
    }
    return result;
  }

  static std::string joined(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
  }

  test::TempFolder folder_;
  DayfileReader no_input_;
};

// A whole copy, every call interrupted once: the same bytes as without.
TEST_F(SystemCallsTest, InterruptedCallsAreRetriedAndChangeNothing) {
  const std::string input = joined(lines(100));
  write_file(folder_ / "day.lst", input);  // found by listing the folder
  write_file(folder_ / "OUT.LST", "old content that is cut\r\n");
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(::chdir(folder_.path().c_str()), 0);
  {
    FakeSystemCalls fake;
    fake.interrupt_every_call();
    EXPECT_TRUE(file_exists("DAY.LST"));
    DayfileReader reader;
    reader.open("DAY.LST");
    DayfileWriter writer;
    writer.create("OUT.LST", reader);
    while (!reader.at_end()) writer.write_line(reader.read_line());
    writer.close();
    reader.close();
    EXPECT_GT(fake.interruptions(), 20);
    for (Call call : {Call::kOpen, Call::kRead, Call::kWrite, Call::kTruncate, Call::kSync,
                      Call::kClose, Call::kStat, Call::kList}) {
      EXPECT_GT(fake.count(call), 0) << static_cast<int>(call);
    }
  }
  ASSERT_EQ(::chdir(saved), 0);
  EXPECT_EQ(read_file(folder_ / "OUT.LST"), input);
}

// A block that the system refused is dropped, never offered again, whatever
// is written or closed after it.
TEST_F(SystemCallsTest, RefusedBlockIsNeverWrittenAgain) {
  const struct {
    int error;
    int number;
  } kCases[] = {{EIO, 57}, {EFBIG, 61}, {ENOSPC, 61}};
  const std::string bytes = joined(lines(100));
  for (const auto& c : kCases) {
    FakeSystemCalls fake;
    fake.fail(Call::kWrite, 2, c.error);
    DayfileWriter writer;
    writer.create_resolved(resolved("OUT.LST"), no_input_);
    int number = 0;
    for (const std::string& line : lines(100)) {
      number = fatal_number([&] { writer.write_line(line); });
      if (number != 0) break;
    }
    EXPECT_EQ(number, c.number) << c.error;
    EXPECT_EQ(fatal_number([&] { writer.close(); }), 0) << c.error;
    const std::string refused = bytes.substr(kBlock, kBlock);
    int offered = 0;
    for (const auto& record : fake.log()) {
      if (record.call == Call::kWrite && record.bytes.find(refused) != std::string::npos) {
        ++offered;
      }
    }
    EXPECT_EQ(offered, 1) << c.error;
    EXPECT_EQ(read_file(path("OUT.LST")), bytes.substr(0, kBlock)) << c.error;
  }
}

// The disk takes part of a block, then nothing: the file holds exactly the
// bytes it took, and the run ends with "Disk full".
TEST_F(SystemCallsTest, ShortWriteThenNoSpaceKeepsWhatWasTaken) {
  FakeSystemCalls fake;
  fake.shorten(Call::kWrite, 1, 1000);
  fake.fail(Call::kWrite, 2, ENOSPC);
  DayfileWriter writer;
  writer.create_resolved(resolved("OUT.LST"), no_input_);
  const std::string bytes = joined(lines(40));
  int number = 0;
  for (const std::string& line : lines(40)) {
    number = fatal_number([&] { writer.write_line(line); });
    if (number != 0) break;
  }
  EXPECT_EQ(number, 61);
  EXPECT_FALSE(writer.is_open());  // closed at once, holding what was taken
  EXPECT_EQ(read_file(path("OUT.LST")), bytes.substr(0, 1000));
}

// Closing a new output puts it on disk: its data, then the folder entry that
// names it, both after the last write.
TEST_F(SystemCallsTest, NewOutputAndItsFolderAreSyncedAfterTheLastWrite) {
  FakeSystemCalls fake;
  DayfileWriter writer;
  writer.create_resolved(resolved("OUT.LST"), no_input_);
  for (const std::string& line : lines(40)) writer.write_line(line);
  writer.close();
  int file = -1;
  int folder = -1;
  for (const auto& record : fake.log()) {
    if (record.call != Call::kOpen) continue;
    if (record.path == path("OUT.LST")) file = record.fd;
    if (record.path == folder_.path().string()) folder = record.fd;
  }
  ASSERT_GE(file, 0);
  ASSERT_GE(folder, 0);
  bool written = false;
  bool file_synced = false;
  bool folder_synced = false;
  for (const auto& record : fake.log()) {
    if (record.call == Call::kWrite && record.fd == file) {
      written = true;
      file_synced = false;
      folder_synced = false;
    }
    if (record.call == Call::kSync && record.fd == file && written) file_synced = true;
    if (record.call == Call::kSync && record.fd == folder && file_synced) folder_synced = true;
  }
  EXPECT_TRUE(file_synced);
  EXPECT_TRUE(folder_synced);
}

// A folder that may be written but not read (mode 0333) cannot be opened to
// sync the entry of a new output in it: the file system that holds it is
// synced instead, after the last write, and a failure of that sync is a
// failed write. Root may read any folder, so the writer runs in a child that
// has dropped to the user nobody. What the child tells by its exit code:
enum FolderSyncResult {
  kSynced = 0,
  kNotSynced = 1,        // only the file's own sync
  kFailureLost = 2,      // a failed sync of the file system ended well
  kNoOrdinaryUser = 77,  // could not drop to nobody
  kFolderReadable = 78,  // the folder could be read all the same
  kFatal = 100,          // + the number of a fatal error of the writer
};

TEST_F(SystemCallsTest, NewOutputInAFolderThatMayNotBeReadIsSyncedAnotherWay) {
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0711), 0);
  const std::string sub = path("SUB");
  ASSERT_EQ(::mkdir(sub.c_str(), 0333), 0);
  ASSERT_EQ(::chmod(sub.c_str(), 0333), 0);  // whatever the umask
  const ResolvedFile out{DosName{"C:\\T\\SUB\\OUT.LST", false}, sub + "/OUT.LST"};
  const pid_t child = ::fork();
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(kNoOrdinaryUser);
    }
    const int probe = ::open(sub.c_str(), O_RDONLY | O_DIRECTORY);
    if (probe >= 0) ::_exit(kFolderReadable);
    {
      FakeSystemCalls fake;
      DayfileWriter writer;
      const int number = fatal_number([&] {
        writer.create_resolved(out, no_input_);
        writer.write_line("(1) Download A");
        writer.close();
      });
      if (number != 0) ::_exit(kFatal + number);
      bool file_synced = false;
      bool all_synced = false;
      for (const auto& record : fake.log()) {
        if (record.call == Call::kWrite) file_synced = all_synced = false;
        if (record.call == Call::kSync) file_synced = true;
        if (record.call == Call::kSyncFileSystem && file_synced) all_synced = true;
      }
      if (!all_synced) ::_exit(kNotSynced);
    }
    ::unlink(out.host.c_str());
    FakeSystemCalls fake;
    fake.fail(Call::kSyncFileSystem, 1, EIO);
    DayfileWriter writer;
    writer.create_resolved(out, no_input_);
    writer.write_line("(1) Download A");
    ::_exit(fatal_number([&] { writer.close(); }) == 57 ? kSynced : kFailureLost);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const int result = WEXITSTATUS(status);
  if (result == kNoOrdinaryUser) {
    GTEST_SKIP() << "the test runs as root and cannot become the user nobody (uid 65534), "
                 << "which a folder of mode 0333 keeps out";
  }
  if (result == kFolderReadable) GTEST_SKIP() << "a folder of mode 0333 can be read here";
  EXPECT_EQ(result, kSynced) << "1: only the file synced, 2: a failed sync passed over, "
                             << "100 + n: fatal error n";
}

// The locks that keep a second run, or another program, off the output,
// a record lock and a flock lock: either held by another, the output is
// held (70) and nothing is cut; on a file system that has no locks of a
// kind the run goes on without it; any other failure is the create's.
TEST_F(SystemCallsTest, OutputLock) {
  const struct {
    Call call;
    int error;
    int number;
  } kCases[] = {
      {Call::kLock, EAGAIN, 70}, {Call::kLock, EACCES, 70},     {Call::kLock, ENOLCK, 0},
      {Call::kLock, EINVAL, 0},  {Call::kLock, EOPNOTSUPP, 0},  {Call::kFlock, EWOULDBLOCK, 70},
      {Call::kFlock, ENOLCK, 0}, {Call::kFlock, EOPNOTSUPP, 0}, {Call::kFlock, EIO, 57},
  };
  for (const auto& c : kCases) {
    const std::string what = std::string(c.call == Call::kLock ? "record" : "flock") +
                             " lock, errno " + std::to_string(c.error);
    write_file(folder_ / "OUT.LST", "old\r\n");
    FakeSystemCalls fake;
    fake.fail(c.call, 1, c.error);
    DayfileWriter writer;
    EXPECT_EQ(fatal_number([&] { writer.create_resolved(resolved("OUT.LST"), no_input_); }),
              c.number)
        << what;
    EXPECT_EQ(writer.is_open(), c.number == 0) << what;
    EXPECT_EQ(fatal_number([&] { writer.close(); }), 0) << what;
    EXPECT_EQ(read_file(path("OUT.LST")), c.number == 0 ? "" : "old\r\n") << what;
    EXPECT_EQ(fake.count(Call::kTruncate), c.number == 0 ? 1 : 0) << what;
  }
}

// A sync that fails is a failed write, numbered by its errno.
TEST_F(SystemCallsTest, FailedSyncIsAFailedWrite) {
  const struct {
    int nth;  // 1: the file's, 2: its folder's
    int error;
    int number;
  } kCases[] = {{1, EIO, 57}, {1, ENOSPC, 61}, {2, EIO, 57}, {2, EDQUOT, 61}};
  for (const auto& c : kCases) {
    FakeSystemCalls fake;
    fake.fail(Call::kSync, c.nth, c.error);
    DayfileWriter writer;
    writer.create_resolved(resolved("OUT.LST"), no_input_);
    writer.write_line("(1) Download A");
    EXPECT_EQ(fatal_number([&] { writer.close(); }), c.number) << c.nth << " " << c.error;
    EXPECT_FALSE(writer.is_open());
    ::unlink(path("OUT.LST").c_str());
  }
}

}  // namespace
}  // namespace tarnwick
