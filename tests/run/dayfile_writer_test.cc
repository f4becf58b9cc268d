#include "internal/dayfile_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fatal_error.h"
#include "dayfile_test_support.h"
#include "support/fatal_number.h"

namespace tarnwick {
namespace {

using test::fatal_number;

// The writer's block, as the program must have it (not taken from its code).
constexpr std::size_t kBlock = 3072;

class WriterTest : public test::DayfileFolderTest {
 protected:
  // Reads through a descriptor of its own, so bytes still in the writer's buffer do not show. A
  // file that cannot be opened gives "<missing>", which keeps it apart from an empty one.
  static std::string content(const std::string& host) {
    std::string bytes;
    const int fd = ::open(host.c_str(), O_RDONLY);
    if (fd < 0) return "<missing>";
    char block[4096];
    ssize_t got;
    while ((got = ::read(fd, block, sizeof block)) > 0) bytes.append(block, got);
    ::close(fd);
    return bytes;
  }

  // Uses lstat, so a symbolic link counts as existing even if its target does not.
  static bool exists(const std::string& host) {
    struct stat info;
    return ::lstat(host.c_str(), &info) == 0;
  }

  // The input dayfile that the tests keep open beside the writer.
  void open_input(const std::string& bytes) {
    // The host file is in.lst in lower case, so tests that look at the input on disk must use that
    // name, not the DOS one.
    input_.open_resolved(resolved("C:\\T\\IN.LST", write_file("in.lst", bytes)));
  }

  int create_error(DayfileWriter& writer, const ResolvedFile& f) {
    return fatal_number([&] { writer.create_resolved(f, input_); });
  }

  // Stays closed unless a test calls open_input; create must accept a closed reader too.
  DayfileReader input_;
};

TEST_F(WriterTest, NewFileHoldsTheLinesEachWithCrLf) {
  const std::string out = path("OUT.LST");
  DayfileWriter writer;
  writer.create_resolved(resolved("C:\\T\\OUT.LST", out), input_);
  EXPECT_TRUE(writer.is_open());
  EXPECT_TRUE(exists(out));
  writer.write_line("(1) first");
  writer.write_line("");
  // The LF, CR and high byte inside the text must come out unchanged; only the CR LF at the end is
  // added.
  writer.write_line("  blanks  \x01\n\r\xFF");
  writer.close();
  EXPECT_FALSE(writer.is_open());
  EXPECT_EQ(content(out), "(1) first\r\n\r\n  blanks  \x01\n\r\xFF\r\n");
}

// Every length a line may have on the copy's ways, each byte its own, up to
// lines longer than the ways that copy without a loop.
TEST_F(WriterTest, LinesOfEveryLengthAreCopiedWhole) {
  const std::string out = path("OUT.LST");
  DayfileWriter writer;
  writer.create_resolved(resolved("C:\\T\\OUT.LST", out), input_);
  std::string expected;
  for (std::size_t length = 0; length <= 200; ++length) {
    std::string line(length, ' ');
    for (std::size_t i = 0; i < length; ++i) line[i] = static_cast<char>(' ' + (i + length) % 90);
    writer.write_line(line);
    expected += line + "\r\n";
  }
  writer.close();
  EXPECT_TRUE(content(out) == expected);
}

TEST_F(WriterTest, NewFileModeFollowsTheUmask) {
  // The umask belongs to the whole process, so it is put back before the first ASSERT, which could
  // leave the test early. Expected is 0666 without the bits of 027, which is 0640.
  const mode_t old_mask = ::umask(027);
  const std::string out = path("OUT.LST");
  DayfileWriter writer;
  writer.create_resolved(resolved("C:\\T\\OUT.LST", out), input_);
  writer.close();
  ::umask(old_mask);
  struct stat info;
  ASSERT_EQ(::stat(out.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(WriterTest, NothingWrittenLeavesAnEmptyFile) {
  const std::string out = write_file("OUT.LST", "old content\r\n");
  DayfileWriter writer;
  writer.create_resolved(resolved("C:\\T\\OUT.LST", out), input_);
  EXPECT_EQ(content(out), "old content\r\n");  // not cut by create
  // With no line written, close itself has to do the cut that create put off.
  writer.close();
  EXPECT_EQ(content(out), "");
}

TEST_F(WriterTest, ExistingFileIsCutOnlyWhenBytesGoOut) {
  // Three blocks of old content are longer than all that is written here, so a missing cut would
  // leave a tail and show in the comparison.
  const std::string old(3 * kBlock, 'o');
  const std::string out = write_file("OUT.LST", old);
  DayfileWriter writer;
  writer.create_resolved(resolved("C:\\T\\OUT.LST", out), input_);
  writer.write_line("short");
  EXPECT_EQ(content(out), old);  // still in the buffer
  // A line that fills the buffer to the byte: exactly one block goes out.
  writer.write_line(std::string(kBlock - 7 - 2, 'n'));
  // 7 bytes of "short" with its line end, 3063 of text and 2 of line end make 3072. The block must
  // go out now, not when the next byte arrives.
  EXPECT_EQ(content(out), "short\r\n" + std::string(kBlock - 9, 'n') + "\r\n");
  writer.write_line("last");
  writer.close();
  EXPECT_EQ(content(out).size(), kBlock + 6);
  EXPECT_EQ(content(out).substr(kBlock), "last\r\n");
}

// Whatever fills the buffer (the line, its CR or its LF) sends exactly one
// block out at that moment; the rest starts the next block. past: how far
// the two lines with their line ends reach beyond one block.
TEST_F(WriterTest, BlockGoesOutWhenTheLineOrItsLineEndFillsIt) {
  // At -1 the total is 3071 and nothing goes out. At 0 the LF is byte 3072, at 1 the CR is, at 2
  // the last byte of the text is, and at 3 the text itself runs one byte over.
  for (const int past : {-1, 0, 1, 2, 3}) {
    // Each round needs a new file, because old content would still be there at -1, where nothing
    // is expected yet.
    const std::string out = path("OUT" + std::to_string(past + 1) + ".LST");
    DayfileWriter writer;
    writer.create_resolved(resolved("C:\\T\\OUT.LST", out), input_);
    writer.write_line("first");  // 7 bytes with its line end
    const std::string line(static_cast<std::size_t>(static_cast<int>(kBlock) - 7 - 2 + past), 'n');
    writer.write_line(line);
    const std::string all = "first\r\n" + line + "\r\n";
    EXPECT_EQ(content(out), all.substr(0, past < 0 ? 0 : kBlock)) << past << " past the block";
    writer.close();
    EXPECT_EQ(content(out), all);
  }
}

// Past the steps at which the kernel is asked to start its write-back, the
// file still holds every line, in order.
TEST_F(WriterTest, FileLongerThanTheWriteBackStepsHoldsEveryLine) {
  const std::string out = path("BIG.LST");
  DayfileWriter writer;
  writer.create_resolved(resolved("C:\\T\\BIG.LST", out), input_);
  std::string expected;
  // The step comes from the writer's own constant, so the test still passes two steps if that
  // value changes.
  for (int i = 0; expected.size() < 2 * DayfileWriter::kWriteBackStep + 5000; ++i) {
    const std::string line = "(1) Download FILE" + std::to_string(i) + ".ZIP";
    writer.write_line(line);
    expected += line + "\r\n";
  }
  writer.close();
  // Compared inside EXPECT_TRUE so that a mismatch does not print both long strings.
  EXPECT_TRUE(content(out) == expected);
}

TEST_F(WriterTest, LongLineWrittenWhole) {
  std::string line;
  // A block of 3072 is not a multiple of 26, so a block lost, doubled or out of place breaks the
  // run of letters.
  for (int i = 0; i < 40000; ++i) line += static_cast<char>('A' + i % 26);
  const std::string out = path("OUT.LST");
  DayfileWriter writer;
  writer.create_resolved(resolved("C:\\T\\OUT.LST", out), input_);
  writer.write_line("before");
  writer.write_line(line);
  // The integer division rounds down to whole blocks: 8 + 40000 + 2 is 40010, so 13 blocks or
  // 39936 bytes are out and 74 wait in the buffer.
  EXPECT_EQ(content(out).size(), (8 + line.size() + 2) / kBlock * kBlock);
  writer.write_line("after");
  writer.close();
  EXPECT_EQ(content(out), "before\r\n" + line + "\r\nafter\r\n");
}

TEST_F(WriterTest, SameFullPathAsTheInputIsError55) {
  open_input("A\r\n");
  const std::string other = path("OTHER.LST");
  DayfileWriter writer;
  // The DOS paths are equal but the host paths differ, so only the comparison of names can refuse
  // this one, and it must come before the output is opened or made.
  EXPECT_EQ(create_error(writer, resolved("C:\\T\\IN.LST", other)), 55);
  EXPECT_FALSE(writer.is_open());
  EXPECT_FALSE(exists(other));  // the disk was not touched
  EXPECT_EQ(content(path("in.lst")), "A\r\n");
}

TEST_F(WriterTest, LinkToTheInputIsError55) {
  open_input("A\r\nB\r\n");
  // Here the DOS names differ, so the refusal has to rest on the file's identity: a hard link
  // shares the inode and the symbolic link leads to it.
  ASSERT_EQ(::link(path("in.lst").c_str(), path("HARD.LST").c_str()), 0);
  ASSERT_EQ(::symlink(path("in.lst").c_str(), path("SOFT.LST").c_str()), 0);
  for (const char* name : {"HARD.LST", "SOFT.LST"}) {
    DayfileWriter writer;
    EXPECT_EQ(create_error(writer, resolved(std::string("C:\\T\\") + name, path(name))), 55)
        << name;
    EXPECT_FALSE(writer.is_open());
    EXPECT_EQ(content(path("in.lst")), "A\r\nB\r\n") << name;
  }
}

TEST_F(WriterTest, AnotherFileWithTheInputOpenIsFine) {
  open_input("A\r\n");
  const std::string out = write_file("OUT.LST", "old");
  DayfileWriter writer;
  writer.create_resolved(resolved("C:\\T\\OUT.LST", out), input_);
  writer.write_line("A");
  writer.close();
  EXPECT_EQ(content(out), "A\r\n");
}

// Two writers on one output: the second finds it held by the first and
// leaves it to it, which writes it whole. A device is shared by any number.
TEST_F(WriterTest, OutputInUseByAnotherWriterIsError70) {
  const std::string out = write_file("OUT.LST", "old\r\n");
  DayfileWriter first;
  first.create_resolved(resolved("C:\\T\\OUT.LST", out), input_);
  first.write_line(std::string(kBlock, 'a'));  // the old content is cut
  DayfileWriter second;
  EXPECT_EQ(create_error(second, resolved("C:\\T\\OUT.LST", out)), 70);
  EXPECT_FALSE(second.is_open());
  first.write_line("last");
  first.close();
  EXPECT_EQ(content(out), std::string(kBlock, 'a') + "\r\nlast\r\n");

  DayfileWriter again;  // free once the first is closed
  again.create_resolved(resolved("C:\\T\\OUT.LST", out), input_);
  again.close();
  EXPECT_EQ(content(out), "");

  DayfileWriter null_one;
  DayfileWriter null_two;
  null_one.create_resolved(resolved("C:\\DEV\\NULL", "/dev/null"), input_);
  null_two.create_resolved(resolved("C:\\DEV\\NULL", "/dev/null"), input_);
  EXPECT_TRUE(null_two.is_open());
}

TEST_F(WriterTest, CreateFailures) {
  const std::string read_only = write_file("RO.LST", "keep");
  ASSERT_EQ(::chmod(read_only.c_str(), 0444), 0);
  ASSERT_EQ(::mkdir(path("SUB").c_str(), 0755), 0);
  const std::string file = write_file("FILE.LST", "");
  // Number 76 is for a path whose leading part is missing or is no directory; 75 is for a target
  // that is there but cannot be written as a file.
  const test::RefusedName kCases[] = {
      {"pattern", resolved("C:\\T\\*.OUT", path("*.OUT"), true), 64},
      {"read-only file", resolved("C:\\T\\RO.LST", read_only), 75},
      {"a directory", resolved("C:\\T\\SUB", path("SUB")), 75},
      {"a directory's name", resolved("C:\\T\\SUB\\", path("SUB") + "/"), 75},
      {"no such directory", resolved("C:\\T\\NONE\\OUT.LST", path("NONE/OUT.LST")), 76},
      {"a file as directory", resolved("C:\\T\\FILE.LST\\OUT.LST", file + "/OUT.LST"), 76},
  };
  for (const auto& c : kCases) {
    DayfileWriter writer;
    EXPECT_EQ(create_error(writer, c.f), c.number) << c.what;
    EXPECT_FALSE(writer.is_open()) << c.what;
  }
  EXPECT_EQ(content(read_only), "keep");
  // An asterisk is legal in a host file name, so a pattern taken literally would have made this
  // file.
  EXPECT_FALSE(exists(path("*.OUT")));
}

TEST_F(WriterTest, EmptyNameIsError52) {
  DayfileWriter writer;
  EXPECT_EQ(fatal_number([&] { writer.create("", input_); }), 52);
}

TEST_F(WriterTest, NewFileByNameGetsTheUpperCaseName) {
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  {
    DayfileWriter writer;
    // create resolves the name against the working directory, hence the chdir around it. The
    // lookup of new.lst below shows that the upper-case file is the only one made.
    writer.create("new.lst", input_);
    writer.write_line("A");
    writer.close();
  }
  ASSERT_EQ(::chdir(saved), 0);
  EXPECT_EQ(content(path("NEW.LST")), "A\r\n");
  EXPECT_FALSE(exists(path("new.lst")));
}

TEST_F(WriterTest, DeviceFullIsDiskFullAtClose) {
  DayfileWriter writer;
  writer.create_resolved(resolved("C:\\DEV\\FULL", "/dev/full"), input_);
  // Three bytes stay in the buffer, so this call succeeds and the refusal by the device first
  // shows at close.
  writer.write_line("A");
  EXPECT_EQ(fatal_number([&] { writer.close(); }), 61);
  EXPECT_FALSE(writer.is_open());
  EXPECT_EQ(fatal_number([&] { writer.close(); }), 0);  // the second close does nothing
}

TEST_F(WriterTest, DeviceFullIsDiskFullWhenTheBufferGoesOut) {
  DayfileWriter writer;
  writer.create_resolved(resolved("C:\\DEV\\FULL", "/dev/full"), input_);
  // A full block has to go out at once, so here the write itself raises the error. The writer is
  // then closed: another close does nothing, and another line is error 52.
  EXPECT_EQ(fatal_number([&] { writer.write_line(std::string(kBlock, 'x')); }), 61);
  EXPECT_FALSE(writer.is_open());  // closed at once
  EXPECT_EQ(fatal_number([&] { writer.close(); }), 0);
  EXPECT_EQ(fatal_number([&] { writer.write_line("more"); }), 52);
}

TEST_F(WriterTest, DeviceNullTakesEverything) {
  DayfileWriter writer;
  writer.create_resolved(resolved("C:\\DEV\\NULL", "/dev/null"), input_);
  // Each line takes 30 bytes with its line end, so the 30000 bytes send out 9 blocks and leave a
  // part block for close. On Linux fsync fails on /dev/null with EINVAL, which must not count as a
  // failed write.
  for (int i = 0; i < 1000; ++i) writer.write_line("an event line of the dayfile");
  EXPECT_EQ(fatal_number([&] { writer.close(); }), 0);
  EXPECT_FALSE(writer.is_open());
}

TEST_F(WriterTest, DestructorWritesOutAndNeverRaises) {
  const std::string out = path("OUT.LST");
  {
    DayfileWriter writer;
    writer.create_resolved(resolved("C:\\T\\OUT.LST", out), input_);
    writer.write_line("kept");
  }
  EXPECT_EQ(content(out), "kept\r\n");
  {
    DayfileWriter writer;
    writer.create_resolved(resolved("C:\\DEV\\FULL", "/dev/full"), input_);
    // The line is still buffered when the scope ends, so the destructor meets the error. An
    // exception leaving it would end the whole test program, so reaching the end is the check.
    writer.write_line("lost");
  }  // the failure of /dev/full is not raised from here
}

// Closed, with room left in its buffer or none, the writer takes no line,
// and the file keeps what it was closed with.
TEST_F(WriterTest, LineAfterCloseIsError52) {
  for (const std::size_t kept : {std::size_t{3}, kBlock - 7, kBlock - 2, kBlock + 5}) {
    const std::string out = path("OUT.LST");
    ::unlink(out.c_str());
    DayfileWriter writer;
    writer.create_resolved(resolved("C:\\T\\OUT.LST", out), input_);
    writer.write_line(std::string(kept, 'k'));
    writer.close();
    EXPECT_EQ(fatal_number([&] { writer.write_line("late"); }), 52) << kept;
    EXPECT_EQ(fatal_number([&] { writer.close(); }), 0) << kept;
    EXPECT_EQ(content(out), std::string(kept, 'k') + "\r\n") << kept;
  }
}

TEST_F(WriterTest, CloseWhenNeverOpenedDoesNothing) {
  DayfileWriter writer;
  EXPECT_FALSE(writer.is_open());
  EXPECT_EQ(fatal_number([&] { writer.close(); }), 0);
  // A writer never opened gives the same number as one closed by a failed write.
  EXPECT_EQ(fatal_number([&] { writer.write_line("x"); }), 52);
}

}  // namespace
}  // namespace tarnwick
