#include "run/dayfile_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/fatal_error.h"
#include "dayfile_test_support.h"
#include "filter/event_keyword.h"
#include "support/fake_system_calls.h"
#include "support/fatal_number.h"

namespace tarnwick {
namespace {

using test::fatal_number;
using Lines = std::vector<std::string>;
using namespace std::string_literals;

// The reader's block and the longest event line, as the program must have
// them (not taken from its code, so that a change there fails here).
constexpr std::size_t kBlock = 3072;
constexpr std::size_t kLongestLine = 32766;

std::string read_file_whole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class ReaderTest : public test::DayfileFolderTest {
 protected:
  // Every event line of a file with these bytes, as the main loop reads them.
  Lines read_all(const std::string& bytes) {
    DayfileReader reader;
    reader.open_resolved(resolved("C:\\IN.LST", write_file("in.lst", bytes)));
    Lines lines;
    while (!reader.at_end()) lines.emplace_back(reader.read_line());
    return lines;
  }

  static int open_error(DayfileReader& reader, const ResolvedFile& f) {
    return fatal_number([&] { reader.open_resolved(f); });
  }
};

struct LineCase {
  const char* what;
  std::string bytes;
  Lines lines;
};

const std::vector<LineCase>& line_cases() {
  static const std::vector<LineCase> kCases = {
      {"empty file", "", {}},
      {"last line without terminator", "AB\r\nCD", {"AB", "CD"}},
      {"CR LF at the end gives no empty line", "AB\r\nCD\r\n", {"AB", "CD"}},
      {"CR LF CR LF gives one empty line last", "AB\r\n\r\n", {"AB", ""}},
      {"CR CR LF gives one empty line", "AB\r\r\nCD", {"AB", "", "CD"}},
      {"CR alone ends a line", "AB\rCD\r", {"AB", "CD"}},
      {"byte after CR is put back", "AB\rX\r\n", {"AB", "X"}},
      {"CR LF CR: the consumed LF is no text", "AB\r\n\rCD", {"AB", "", "CD"}},
      {"Ctrl-Z in the middle ends everything",
       "AB\x1A"
       "CD\r\nEF\r\n",
       {"AB"}},
      {"Ctrl-Z after the last CR LF", "AB\r\n\x1A", {"AB"}},
      {"Ctrl-Z right after CR",
       "AB\r\x1A"
       "CD",
       {"AB"}},
      {"Ctrl-Z first",
       "\x1A"
       "AB\r\n",
       {}},
      {"LF alone is text", "AB\nCD\nEF\n", {"AB\nCD\nEF\n"}},
      {"LF CR is text", "AB\n\rCD\r\n", {"AB\n\rCD"}},
      {"LF LF CR is text", "AB\n\n\rCD\r", {"AB\n\n\rCD"}},
      {"only the first CR after LF is text", "AB\n\r\rCD", {"AB\n\r", "CD"}},
      {"LF starting a line is text", "\nAB\r\n", {"\nAB"}},
      {"NUL skipped", "A\0B\0\r\n"s, {"AB"}},
      {"NULs after the last terminator", "AB\r\n\0\0"s, {"AB", ""}},
      {"NUL between CR and LF is put back", "AB\r\0\nCD"s, {"AB", "\nCD"}},
      {"NUL between LF and CR", "AB\n\0\rCD"s, {"AB\n", "CD"}},
      {"blanks kept", "  AB  \r\n \r\n", {"  AB  ", " "}},
      {"other bytes unchanged", "\x01\t\x1B[2J\x7F\xFF\r\n", {"\x01\t\x1B[2J\x7F\xFF"}},
  };
  return kCases;
}

TEST_F(ReaderTest, LineRules) {
  for (const LineCase& c : line_cases()) {
    EXPECT_EQ(read_all(c.bytes), c.lines) << c.what;
  }
}

// The same cases behind a first line whose length moves the block boundary
// over every byte of the case, and just before and after it.
TEST_F(ReaderTest, LineRulesAcrossTheBlockBoundary) {
  for (const LineCase& c : line_cases()) {
    for (std::size_t shift = kBlock - c.bytes.size() - 2; shift <= kBlock + 2; ++shift) {
      const std::string first(shift - 2, 'x');
      Lines expected{first};
      expected.insert(expected.end(), c.lines.begin(), c.lines.end());
      ASSERT_EQ(read_all(first + "\r\n" + c.bytes), expected) << c.what << ", shift " << shift;
    }
  }
}

// A straight byte-at-a-time reading of the line rules, to hold the block
// scanner against on random data.
Lines reference_lines(const std::string& bytes) {
  Lines lines;
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  auto at_end = [&] { return i == n || bytes[i] == '\x1A'; };
  while (!at_end()) {
    std::string line;
    bool after_lf = false;
    while (!at_end()) {
      const char c = bytes[i++];
      if (c == '\0') {
        after_lf = false;
      } else if (c == '\r' && !after_lf) {
        if (i < n && bytes[i] == '\n') ++i;
        break;
      } else {
        line += c;  // a CR right after an LF is kept as any other byte
        after_lf = c == '\n';
      }
    }
    lines.push_back(line);
  }
  return lines;
}

TEST_F(ReaderTest, RandomDataReadsAsByteByByte) {
  std::mt19937 random(20240501);
  const char kAlphabet[] = {'a', 'b', ' ', '\0', '\n', '\r', '\r', '\xFF'};
  for (int round = 0; round < 200; ++round) {
    std::string bytes(random() % (4 * kBlock), ' ');
    for (char& b : bytes) b = kAlphabet[random() % sizeof kAlphabet];
    if (round % 4 == 0 && !bytes.empty()) bytes[random() % bytes.size()] = '\x1A';
    ASSERT_EQ(read_all(bytes), reference_lines(bytes)) << "round " << round;
  }
}

// Each line comes with the keyword the portable search finds in it, however
// it ends and wherever it lies: whole in a block, ended by a lone CR, cut
// by a NUL, or gathered from two blocks; keywords whole, cut by a line's end
// or spread over two lines.
TEST_F(ReaderTest, EachLineComesWithItsKeyword) {
  std::mt19937 random(20270103);
  std::vector<std::string> pieces = {"\r\n", "\r\n", "\r\n", "\r", "\n", "\0"s, " ", "(01) "};
  for (const std::string_view keyword : kEventKeywordTexts) {
    pieces.emplace_back(keyword);
    pieces.emplace_back(keyword.substr(0, keyword.size() - 1));
    pieces.emplace_back(keyword.substr(0, 2));
  }
  for (int round = 0; round < 100; ++round) {
    std::string bytes;
    const std::size_t size = random() % (4 * kBlock);
    while (bytes.size() < size) bytes += pieces[random() % pieces.size()];
    DayfileReader reader;
    reader.open_resolved(resolved("C:\\IN.LST", write_file("in.lst", bytes)));
    Lines lines;
    while (!reader.at_end()) {
      const EventLine line = reader.read_event_line();
      ASSERT_EQ(line.keyword, find_event_keyword_portable(line.text))
          << "round " << round << ", line " << lines.size() << " \"" << line.text << "\"";
      lines.emplace_back(line.text);
    }
    ASSERT_EQ(lines, reference_lines(bytes)) << "round " << round;
  }
}

TEST_F(ReaderTest, LongRunsBetweenSpecialBytes) {
  const std::string a(5000, 'a');
  const std::string b(7000, 'b');
  EXPECT_EQ(read_all(a + "\r\n" + b + "\n" + a + "\r" + b), (Lines{a, b + "\n" + a, b}));
}

TEST_F(ReaderTest, LongestLine) {
  const std::string longest(kLongestLine, 'L');
  EXPECT_EQ(read_all(longest + "\r\nA"), (Lines{longest, "A"}));
  EXPECT_EQ(read_all(longest), (Lines{longest}));
  // NULs are not part of the line and do not count.
  EXPECT_EQ(read_all("\0\0"s + longest + "\0\r\n"s), (Lines{longest}));
}

// A keeper of the lines as views, as the filter keeps its held line: each
// line it was handed must still stand as it was read until the reader says
// the buffers are about to be reused, however the lines lie in the blocks.
class ViewKeeper final : public LineKeeper {
 public:
  void keep(std::string_view line) {
    check("the next line is read");
    views_.push_back(line);
    copies_.emplace_back(line);
  }
  void before_reuse() override {
    check("the reader reuses its buffers");
    views_.clear();
    copies_.clear();
    ++told_;
  }
  void check(const char* when) const {
    for (std::size_t i = 0; i < views_.size(); ++i) {
      ASSERT_EQ(views_[i], copies_[i]) << "a line kept as a view was written over before " << when;
    }
  }
  int told() const { return told_; }

 private:
  std::vector<std::string_view> views_;
  Lines copies_;
  int told_ = 0;
};

TEST_F(ReaderTest, LinesStandUntilTheKeeperIsTold) {
  std::mt19937 random(20270102);
  const char kAlphabet[] = {'a', 'b', ' ', '\0', '\n', '\r', '\r', '\r', 'c', 'd', 'e'};
  std::vector<std::string> files;
  for (const LineCase& c : line_cases()) {
    files.push_back(std::string(kBlock - 3, 'x') + "\r\n" + c.bytes + "\r\n" + c.bytes);
  }
  for (int round = 0; round < 50; ++round) {
    std::string bytes(random() % (4 * kBlock), ' ');
    for (char& b : bytes) b = kAlphabet[random() % sizeof kAlphabet];
    files.push_back(bytes);
  }
  files.push_back(std::string(kBlock * 2 + 5, 'L') + "\r\nA\r\n" + std::string(kBlock, 'M'));
  // A line whose CR LF ends the block, and those around it.
  for (std::size_t length = kBlock - 6; length <= kBlock; ++length) {
    files.push_back(std::string(length, 'x') + "\r\nyz\r\n" + std::string(kBlock, 'w'));
  }
  for (const std::string& bytes : files) {
    DayfileReader reader;
    ViewKeeper keeper;
    reader.tell_before_reuse(keeper);
    reader.open_resolved(resolved("C:\\IN.LST", write_file("in.lst", bytes)));
    Lines lines;
    while (!reader.at_end()) {
      const std::string_view line = reader.read_line();
      keeper.keep(line);
      lines.emplace_back(line);
      if (::testing::Test::HasFatalFailure()) return;
    }
    keeper.check("the end");
    EXPECT_EQ(lines, reference_lines(bytes));
    // Any file of more than one block makes the reader tell at least once.
    if (bytes.size() > kBlock && bytes.find('\x1A') == std::string::npos) {
      EXPECT_GT(keeper.told(), 0);
    }
  }
}

TEST_F(ReaderTest, LineTooLongIsIllegalFunctionCall) {
  const std::vector<std::string> kTooLong = {
      std::string(kLongestLine + 1, 'L') + "\r\n", std::string(kLongestLine + 1, 'L'),
      std::string(kLongestLine - 1, 'L') + "\n\r",  // LF CR is text
  };
  for (const std::string& bytes : kTooLong) {
    DayfileReader reader;
    reader.open_resolved(resolved("C:\\IN.LST", write_file("in.lst", bytes)));
    ASSERT_FALSE(reader.at_end());
    EXPECT_EQ(fatal_number([&] { reader.read_line(); }), 5) << bytes.size() << " bytes";
  }
}

TEST_F(ReaderTest, LineFeedOnlyFileOverTheLimit) {
  std::string bytes;
  while (bytes.size() <= kLongestLine) bytes += "event line\n";
  DayfileReader reader;
  reader.open_resolved(resolved("C:\\IN.LST", write_file("in.lst", bytes)));
  ASSERT_FALSE(reader.at_end());
  EXPECT_THROW(reader.read_line(), FatalError);
}

TEST_F(ReaderTest, ReadPastTheEndIsError62) {
  // The last line empty, or one that starts with a line feed: lines that
  // start with a byte the end test looks at twice.
  for (const std::string& bytes : {""s, "AB\r\n"s,
                                   "AB\x1A"
                                   "CD"s,
                                   "\r\n"s, "AB\r\n\r\n"s, "\nAB\r\n"s}) {
    DayfileReader reader;
    reader.open_resolved(resolved("C:\\IN.LST", write_file("in.lst", bytes)));
    while (!reader.at_end()) reader.read_line();
    EXPECT_TRUE(reader.at_end());
    EXPECT_EQ(fatal_number([&] { reader.read_line(); }), 62) << "past the end of " << bytes;
  }
}

TEST_F(ReaderTest, AtEndLooksAheadWithoutTakingTheByte) {
  DayfileReader reader;
  reader.open_resolved(resolved("C:\\IN.LST", write_file("in.lst", "A\r\nB")));
  EXPECT_FALSE(reader.at_end());
  EXPECT_FALSE(reader.at_end());
  EXPECT_EQ(reader.read_line(), "A");
  EXPECT_FALSE(reader.at_end());
  EXPECT_EQ(reader.read_line(), "B");
  EXPECT_TRUE(reader.at_end());
  EXPECT_TRUE(reader.at_end());
}

// A line that at_end found is gone when the reader is closed, or opened on
// another file, before read_line takes it: read_line reads what is there
// then, and past the end is error 62.
TEST_F(ReaderTest, ALineFoundByAtEndGoesWithTheFile) {
  const ResolvedFile first = resolved("C:\\IN.LST", write_file("in.lst", "A\r\nB\r\n"));
  const ResolvedFile empty = resolved("C:\\EMPTY.LST", write_file("empty.lst", ""));
  const ResolvedFile other = resolved("C:\\OTHER.LST", write_file("other.lst", "X\r\n"));
  {
    DayfileReader reader;
    reader.open_resolved(first);
    ASSERT_FALSE(reader.at_end());
    reader.close();
    EXPECT_EQ(fatal_number([&] { reader.read_line(); }), 62) << "closed";
  }
  {
    DayfileReader reader;
    reader.open_resolved(first);
    ASSERT_FALSE(reader.at_end());
    reader.open_resolved(empty);
    EXPECT_EQ(fatal_number([&] { reader.read_line(); }), 62) << "opened on an empty file";
  }
  {
    DayfileReader reader;
    reader.open_resolved(first);
    ASSERT_FALSE(reader.at_end());
    EXPECT_EQ(reader.read_line(), "A");
    ASSERT_FALSE(reader.at_end());
    reader.open_resolved(other);
    EXPECT_EQ(reader.read_line(), "X");
    EXPECT_EQ(fatal_number([&] { reader.read_line(); }), 62) << "past the other file's end";
  }
}

TEST_F(ReaderTest, ReadLineWithoutAtEndFirst) {
  DayfileReader reader;
  reader.open_resolved(resolved("C:\\IN.LST", write_file("in.lst", "A\r\nB")));
  EXPECT_EQ(reader.read_line(), "A");
  EXPECT_EQ(reader.read_line(), "B");
  EXPECT_THROW(reader.read_line(), FatalError);
}

TEST_F(ReaderTest, RemembersPathAndIdentity) {
  const std::string host = write_file("in.lst", "A\r\n");
  DayfileReader reader;
  EXPECT_FALSE(reader.is_open());
  reader.open_resolved(resolved("C:\\TMP\\IN.LST", host));
  EXPECT_TRUE(reader.is_open());
  EXPECT_EQ(reader.full_path(), "C:\\TMP\\IN.LST");
  struct stat info;
  ASSERT_EQ(::stat(host.c_str(), &info), 0);
  EXPECT_EQ(reader.identity(), identity_of(info));
  reader.close();
  EXPECT_FALSE(reader.is_open());
  EXPECT_TRUE(reader.at_end());
  reader.close();  // a second close does nothing
}

TEST_F(ReaderTest, OpenFailures) {
  const std::string file = write_file("in.lst", "A\r\n");
  const test::RefusedName kCases[] = {
      {"pattern", resolved("C:\\*.LST", dir_ + "/*.LST", true), 64},
      {"a directory's name", resolved("C:\\TMP\\", dir_ + "/"), 53},
      {"the root", resolved("C:\\", "/"), 53},
      {"no such file", resolved("C:\\NONE.LST", dir_ + "/NONE.LST"), 53},
      {"no such directory", resolved("C:\\NONE\\IN.LST", dir_ + "/NONE/IN.LST"), 76},
      {"a file as directory", resolved("C:\\IN.LST\\IN.LST", file + "/IN.LST"), 76},
      {"a directory opened", resolved("C:\\TMP", dir_), 53},
  };
  for (const auto& c : kCases) {
    DayfileReader reader;
    EXPECT_EQ(open_error(reader, c.f), c.number) << c.what;
    EXPECT_FALSE(reader.is_open()) << c.what;
  }
}

// The existence test found an ordinary file; by the open the name may stand
// for something else. Only an ordinary file is opened, without waiting on a
// FIFO and without reading a device that never ends.
TEST_F(ReaderTest, OnlyAnOrdinaryFileIsOpened) {
  const std::string fifo = dir_ + "/FIFO";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // In a child, so that an open that waits for a writer ends by the alarm.
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(5);
    DayfileReader reader;
    _exit(open_error(reader, resolved("C:\\TMP\\FIFO", fifo)));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the open of a FIFO did not return";
  EXPECT_EQ(WEXITSTATUS(status), 53);

  for (const char* device : {"/dev/zero", "/dev/null"}) {
    DayfileReader reader;
    EXPECT_EQ(open_error(reader, resolved("C:\\DEV\\X", device)), 53) << device;
    EXPECT_FALSE(reader.is_open()) << device;
  }
}

// Reading the process's own memory at address 0 fails with EIO: a failed
// read must end the run, never pass for the end of the file.
TEST_F(ReaderTest, FailedReadIsDeviceIoError) {
  DayfileReader reader;
  if (open_error(reader, resolved("C:\\PROC\\MEM", "/proc/self/mem")) != 0) {
    GTEST_SKIP() << "/proc/self/mem cannot be opened here";
  }
  EXPECT_EQ(fatal_number([&] { reader.at_end(); }), 57) << "the failed read";
}

// A dayfile cut while it is read (rotated under the run): what was read is
// delivered line by line, the fragment at the cut is not, and the end is a
// device error, not the end of the dayfile. So also for a cut past what had
// been read when it came: the file then ends short of its size at the open.
// A file that grows is fine.
TEST_F(ReaderTest, InputCutWhileReadIsDeviceIoError) {
  std::string bytes;
  Lines all;
  for (int i = 0; all.size() < 300; ++i) {
    all.push_back("(1) Download FILE" + std::to_string(i) + ".ZIP");
    bytes += all.back() + "\r\n";
  }
  const auto size = static_cast<off_t>(bytes.size());
  for (const off_t cut : {off_t{0}, off_t{100}, static_cast<off_t>(kBlock - 1),
                          static_cast<off_t>(kBlock + 1000), size - 1}) {
    const std::string host = write_file("in.lst", bytes);
    DayfileReader reader;
    reader.open_resolved(resolved("C:\\IN.LST", host));
    Lines lines;
    lines.emplace_back(reader.read_line());  // the first block is in
    ASSERT_EQ(::truncate(host.c_str(), cut), 0);
    const int number = fatal_number([&] {
      while (!reader.at_end()) lines.emplace_back(reader.read_line());
    });
    EXPECT_EQ(number, 57) << cut;
    // Every line that lies whole, with its CR LF, in what could be read: the
    // first block, or the file up to the cut.
    const std::size_t readable = std::max(static_cast<std::size_t>(cut), kBlock);
    std::size_t whole = 0;
    for (std::size_t end = 0; (end += all[whole].size() + 2) <= readable;) ++whole;
    EXPECT_EQ(lines, Lines(all.begin(), all.begin() + static_cast<long>(whole))) << cut;
  }

  const std::string host = write_file("in.lst", bytes);
  DayfileReader reader;
  reader.open_resolved(resolved("C:\\IN.LST", host));
  Lines lines;
  lines.emplace_back(reader.read_line());
  const int fd = ::open(host.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "(1) Upload MORE\r\n", 17), 17);
  ::close(fd);
  while (!reader.at_end()) lines.emplace_back(reader.read_line());
  EXPECT_EQ(lines.size(), all.size() + 1);
  EXPECT_EQ(lines.back(), "(1) Upload MORE");
}

// A file whose size at the open is 0 has no length to hold it to (a /proc
// file, or one still empty then): it is read to its end.
TEST_F(ReaderTest, FileOfSizeZeroAtTheOpenIsReadToItsEnd) {
  struct stat info {};
  ASSERT_EQ(::stat("/proc/version", &info), 0) << "no /proc";
  ASSERT_EQ(info.st_size, 0);
  const std::string expected = read_file_whole("/proc/version");
  ASSERT_FALSE(expected.empty());
  DayfileReader reader;
  reader.open_resolved(resolved("C:\\PROC\\VERSION", "/proc/version"));
  Lines lines;
  EXPECT_EQ(fatal_number([&] {
              while (!reader.at_end()) lines.emplace_back(reader.read_line());
            }),
            0);
  EXPECT_EQ(lines, Lines{expected});  // its line feeds are text

  const std::string host = write_file("in.lst", "");
  reader.open_resolved(resolved("C:\\IN.LST", host));
  write_file("in.lst", "(1) Upload MORE\r\n");  // written after the open
  lines.clear();
  while (!reader.at_end()) lines.emplace_back(reader.read_line());
  EXPECT_EQ(lines, Lines{"(1) Upload MORE"});
}

// A file of a pseudo file system whose size is no length either (sysfs: a
// page, and a content shorter than that) is read to its end: its size has
// not changed while it was read, and it holds no blocks on a disk, where a
// dayfile cut under the run has its size changed.
TEST_F(ReaderTest, FileShorterThanItsUnchangedSizeIsReadToItsEnd) {
  const char* const kPseudo = "/sys/devices/system/cpu/online";
  struct stat info {};
  if (::stat(kPseudo, &info) != 0) GTEST_SKIP() << "no sysfs at /sys";
  const std::string expected = read_file_whole(kPseudo);
  ASSERT_FALSE(expected.empty());
  ASSERT_LT(expected.size(), static_cast<std::size_t>(info.st_size)) << "its size is its length";
  DayfileReader reader;
  reader.open_resolved(resolved("C:\\SYS\\DEVICES\\SYSTEM\\CPU\\ONLINE", kPseudo));
  Lines lines;
  EXPECT_EQ(fatal_number([&] {
              while (!reader.at_end()) lines.emplace_back(reader.read_line());
            }),
            0);
  EXPECT_EQ(lines, Lines{expected});  // its line feed is text

  // A file on a disk that ends short of its size is cut all the same, even
  // with its size as it was (here its second read comes up empty).
  const std::string host = write_file("in.lst", std::string(2 * kBlock - 2, 'x') + "\r\n");
  test::FakeSystemCalls fake;
  fake.shorten(test::Call::kRead, 2, 0);
  DayfileReader on_disk;
  on_disk.open_resolved(resolved("C:\\IN.LST", host));
  EXPECT_EQ(fatal_number([&] {
              while (!on_disk.at_end()) on_disk.read_line();
            }),
            57);
}

TEST_F(ReaderTest, EmptyNameIsError52) {
  DayfileReader reader;
  EXPECT_EQ(fatal_number([&] { reader.open(""); }), 52) << "an empty name";
}

TEST_F(ReaderTest, OpenByNameInTheWorkingDirectory) {
  write_file("DAY.LST", "A\r\n");
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  DayfileReader reader;
  reader.open("day.lst");
  const std::string full = reader.full_path();
  EXPECT_EQ(full.substr(0, 3), "C:\\");
  EXPECT_EQ(full.substr(full.size() - 8), "\\DAY.LST");
  EXPECT_FALSE(reader.at_end());
  EXPECT_EQ(reader.read_line(), "A");
  ASSERT_EQ(::chdir(saved), 0);
}

}  // namespace
}  // namespace tarnwick
