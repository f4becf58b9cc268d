// The output dayfile swapped between the test of its name and its open: a
// link planted in its place, the file replaced or changed, or the folder of
// a new one swapped for another. The writer must write to the very file it
// tested, or to a file it made itself in the folder it tested (and syncs),
// and refuse anything else before a byte of any file is cut.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "dayfile_test_support.h"
#include "internal/dayfile_writer.h"
#include "support/fake_system_calls.h"
#include "support/fatal_number.h"

namespace tarnwick {
namespace {

using test::Call;
using test::FakeSystemCalls;
using test::fatal_number;

class OutputSwapTest : public test::DayfileFolderTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(path("OTHER").c_str(), 0755), 0);
    victim_ = write_file("OTHER/VICTIM.TXT", "the victim's bytes\n");
    ASSERT_EQ(::mkfifo(path("OTHER/FIFO").c_str(), 0644), 0);
  }

  // What the name holds; a name that reaches no regular file (a FIFO through
  // a link) is not read, which would wait for a writer.
  static std::string content(const std::string& host) {
    struct stat info;
    if (::lstat(host.c_str(), &info) != 0) return "<missing>";
    if (::stat(host.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return "<no regular file>";
    return test::read_file(host);
  }

  // Creates the output, and when that is let through, writes a line and
  // closes it, as a run would: the fatal error number, or 0.
  int run_writer(const std::string& out) {
    DayfileWriter writer;
    const int number =
        fatal_number([&] { writer.create_resolved(resolved("C:\\T\\OUT.LST", out), input_); });
    if (number != 0) {
      EXPECT_FALSE(writer.is_open());
      return number;
    }
    writer.write_line("(1) Download A.ZIP");
    return fatal_number([&] { writer.close(); });
  }

  std::string victim_;
  DayfileReader input_;
};

// Each case: what stands at the name when it is tested, what is done to it
// just before the output's open (the first open of an existing output, the
// second of a new one, after its folder's), and the number that follows.
TEST_F(OutputSwapTest, SwappedAtTheOpenIsRefusedAndNothingIsCut) {
  const std::string out = path("OUT.LST");
  const std::string mine = path("MINE.TXT");
  auto plant_link = [&](const std::string& target) {
    ::unlink(out.c_str());
    ASSERT_EQ(::symlink(target.c_str(), out.c_str()), 0);
  };
  auto plant_hard_link = [&](const std::string& target) {
    ::unlink(out.c_str());
    ASSERT_EQ(::link(target.c_str(), out.c_str()), 0);
  };
  const struct {
    const char* what;
    bool exists;      // an output file OUT.LST at the test
    bool link_first;  // a link OUT.LST -> MINE.TXT at the test instead
    mode_t victim_mode;
    std::function<void()> swap;
    int number;
  } kCases[] = {
      {"a link to a read-only file in the place of the output", true, false, 0444,
       [&] { plant_link(victim_); }, 75},
      {"a hard link to another file in its place", true, false, 0644,
       [&] { plant_hard_link(victim_); }, 75},
      {"the output's link pointed elsewhere", false, true, 0644, [&] { plant_link(victim_); }, 75},
      {"a link planted where a new output is made", false, false, 0644,
       [&] { plant_link(victim_); }, 75},
      {"a link to nothing planted where a new output is made", false, false, 0644,
       [&] { plant_link(path("OTHER/NEW.TXT")); }, 75},
      {"a file of another made in its place first", false, false, 0644,
       [&] { write_file("OUT.LST", "theirs\n"); }, 75},
      {"the output made read-only", true, false, 0644,
       [&] { ASSERT_EQ(::chmod(out.c_str(), 0444), 0); }, 75},
      {"the output removed", true, false, 0644, [&] { ::unlink(out.c_str()); }, 75},
      {"a hard link to the input in its place", true, false, 0644,
       [&] { plant_hard_link(path("in.lst")); }, 55},
      // Not followed at the open: followed, the open would reach the FIFO
      // and find no reader there (68).
      {"a link to a FIFO with no reader in the place of the output", true, false, 0644,
       [&] { plant_link(path("OTHER/FIFO")); }, 75},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ::unlink(out.c_str());
    ::unlink(path("OTHER/NEW.TXT").c_str());
    ASSERT_EQ(::chmod(victim_.c_str(), 0644), 0);
    write_file("OTHER/VICTIM.TXT", "the victim's bytes\n");
    ASSERT_EQ(::chmod(victim_.c_str(), c.victim_mode), 0);
    input_.open_resolved(resolved("C:\\T\\IN.LST", write_file("in.lst", "(1) Upload B\r\n")));
    write_file("MINE.TXT", "mine\n");
    if (c.exists) write_file("OUT.LST", "old output\n");
    if (c.link_first) {
      ASSERT_EQ(::symlink(mine.c_str(), out.c_str()), 0);
    }
    int number = 0;
    {
      FakeSystemCalls fake;
      fake.at(Call::kOpen, c.exists || c.link_first ? 1 : 2, c.swap);
      number = run_writer(out);
    }
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(content(victim_), "the victim's bytes\n");
    EXPECT_EQ(content(mine), "mine\n");
    EXPECT_EQ(content(path("in.lst")), "(1) Upload B\r\n");
    EXPECT_EQ(content(path("OTHER/NEW.TXT")), "<missing>");
    EXPECT_EQ(content(out).find("Download"), std::string::npos) << content(out);
    input_.close();
  }
}

// The folder that is to hold a new output, swapped for another one (by a
// link, or by a bind mount over it) between the test of the name and the
// create: before the folder is opened, the opened folder is not the one
// tested (75, nothing made); after, the file is made in the folder that was
// opened, and that folder is the one synced. Either way the other folder
// never gets it.
class FolderSwapTest : public OutputSwapTest {
 protected:
  void SetUp() override {
    OutputSwapTest::SetUp();
    ASSERT_EQ(::mkdir(path("SUB").c_str(), 0755), 0);
  }
  void TearDown() override {
    if (mounted_) ::umount2(path("SUB").c_str(), MNT_DETACH);
  }

  // The link: SUB moved away to SUB.OLD, SUB a link to OTHER.
  void link_other() {
    ASSERT_EQ(::rename(path("SUB").c_str(), path("SUB.OLD").c_str()), 0);
    ASSERT_EQ(::symlink(path("OTHER").c_str(), path("SUB").c_str()), 0);
  }
  void put_back_link() {
    ::unlink(path("SUB").c_str());
    ::rename(path("SUB.OLD").c_str(), path("SUB").c_str());
  }
  // The mount: OTHER over SUB. False where mounting is not allowed.
  bool mount_other() {
    mounted_ = ::mount(path("OTHER").c_str(), path("SUB").c_str(), nullptr, MS_BIND, nullptr) == 0;
    return mounted_;
  }
  void unmount() {
    if (mounted_) ::umount2(path("SUB").c_str(), MNT_DETACH);
    mounted_ = false;
  }

  // Runs the writer on SUB/OUT.LST with swap() just before the nth open (1:
  // the folder's, 2: the new file's), undo() after it; the number, and
  // whether the folder synced held the file when it was synced.
  std::pair<int, bool> run_with_swap(int nth, const std::function<void()>& swap,
                                     const std::function<void()>& undo) {
    FakeSystemCalls fake;
    fake.at(Call::kOpen, nth, swap);
    bool synced_holds_file = false;
    fake.at(Call::kSync, 2, [&] {  // the file's first, then its folder's
      const test::CallRecord& folder = fake.log().back();
      struct stat info;
      synced_holds_file = ::fstatat(folder.fd, "OUT.LST", &info, AT_SYMLINK_NOFOLLOW) == 0;
    });
    const int number = run_writer(path("SUB/OUT.LST"));
    undo();
    return {number, synced_holds_file};
  }

  // Both moments of the swap, with what each must give.
  void expect_no_output_elsewhere(const std::function<void()>& swap,
                                  const std::function<void()>& undo) {
    for (const int nth : {1, 2}) {
      SCOPED_TRACE(nth == 1 ? "swapped before the folder's open" : "swapped before the create");
      ::unlink(path("SUB/OUT.LST").c_str());
      ::unlink(path("OTHER/OUT.LST").c_str());
      const auto [number, synced_holds_file] = run_with_swap(nth, swap, undo);
      EXPECT_EQ(content(path("OTHER/OUT.LST")), "<missing>");
      if (nth == 1) {
        EXPECT_EQ(number, 75);
        EXPECT_EQ(content(path("SUB/OUT.LST")), "<missing>");
      } else {
        EXPECT_EQ(number, 0);
        EXPECT_EQ(content(path("SUB/OUT.LST")), "(1) Download A.ZIP\r\n");
        EXPECT_TRUE(synced_holds_file);
      }
    }
  }

  bool mounted_ = false;
};

TEST_F(FolderSwapTest, FolderSwappedForALinkHoldsTheNewOutputOrNothing) {
  expect_no_output_elsewhere([&] { link_other(); }, [&] { put_back_link(); });
}

TEST_F(FolderSwapTest, FolderCoveredByAMountHoldsTheNewOutputOrNothing) {
  if (!mount_other()) GTEST_SKIP() << "no bind mount may be made here (it needs CAP_SYS_ADMIN)";
  unmount();
  expect_no_output_elsewhere([&] { ASSERT_TRUE(mount_other()); }, [&] { unmount(); });
}

// The user's own link to an existing file is followed, as before: the output
// is written through it.
TEST_F(OutputSwapTest, LinkToAnExistingFileIsWrittenThrough) {
  write_file("MINE.TXT", "old\n");
  ASSERT_EQ(::symlink("MINE.TXT", path("OUT.LST").c_str()), 0);
  EXPECT_EQ(run_writer(path("OUT.LST")), 0);
  EXPECT_EQ(content(path("MINE.TXT")), "(1) Download A.ZIP\r\n");
}

// A link that points to no file is not followed to make that file: the new
// file would be made in another folder, and this folder synced for it.
TEST_F(OutputSwapTest, LinkToNoFileIsRefusedAndNothingIsMade) {
  const std::string out = path("OUT.LST");
  ASSERT_EQ(::symlink("OTHER/NEW.TXT", out.c_str()), 0);
  FakeSystemCalls fake;
  EXPECT_EQ(run_writer(out), 75);
  EXPECT_EQ(content(path("OTHER/NEW.TXT")), "<missing>");
  EXPECT_EQ(fake.count(Call::kSync), 0);
  EXPECT_EQ(fake.count(Call::kTruncate), 0);
  struct stat info;
  ASSERT_EQ(::lstat(out.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// A live race, with no stand-in: while runs of the writer create the output
// over and over, another thread keeps swapping the name between a file of
// its own and a link to a read-only file elsewhere. The read-only file is
// never written; every run writes its own file or is refused.
TEST_F(OutputSwapTest, LiveSwapsNeverReachAReadOnlyFile) {
  ASSERT_EQ(::chmod(victim_.c_str(), 0444), 0);
  const std::string out = path("OUT.LST");
  const std::string link_tmp = path("L.TMP");
  const std::string file_tmp = path("F.TMP");
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop) {
      if (::symlink(victim_.c_str(), link_tmp.c_str()) == 0) {
        std::rename(link_tmp.c_str(), out.c_str());
      }
      write_file("F.TMP", "swapper's file\n");
      std::rename(file_tmp.c_str(), out.c_str());
    }
  });
  std::map<int, int> numbers;
  for (int i = 0; i < 2000 && content(victim_) == "the victim's bytes\n"; ++i) {
    ++numbers[run_writer(out)];
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(content(victim_), "the victim's bytes\n");
  for (const auto& [number, runs] : numbers) {
    EXPECT_TRUE(number == 0 || number == 75) << runs << " runs ended with " << number;
  }
}

}  // namespace
}  // namespace tarnwick
