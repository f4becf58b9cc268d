#include "run/host_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "base/fatal_error.h"
#include "run/dayfile_reader.h"
#include "support/fake_system_calls.h"
#include "support/fatal_number.h"
#include "support/temp_folder.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

using test::fatal_number;

// A fresh folder for each test; the working directory is put back after.
class HostPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char saved[PATH_MAX];
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    saved_cwd_ = saved;
    dir_ = fs::canonical(folder_.path()).string();
    dos_ = dos_directory_of(dir_);
  }

  void TearDown() override { ASSERT_EQ(::chdir(saved_cwd_.c_str()), 0); }

  std::string path(const std::string& relative) const { return dir_ + "/" + relative; }

  void touch(const std::string& relative) const { std::ofstream(path(relative)) << "x"; }

  void make_dir(const std::string& relative) const {
    ASSERT_TRUE(fs::create_directories(path(relative)));
  }

  void enter(const std::string& relative = "") const {
    ASSERT_EQ(::chdir(relative.empty() ? dir_.c_str() : path(relative).c_str()), 0);
  }

  // Whether file_exists finds each name, a table of names and answers.
  struct Found {
    const char* name;
    bool found;
  };
  static void expect_found(std::initializer_list<Found> table) {
    for (const Found& c : table) EXPECT_EQ(file_exists(c.name), c.found) << c.name;
  }

  test::TempFolder folder_;
  std::string saved_cwd_;
  std::string dir_;  // host path of the folder
  std::string dos_;  // its DOS form
};

TEST_F(HostPathTest, ExactSpellingWinsElseSmallestInByteOrder) {
  make_dir("a");
  touch("a/day.lst");
  touch("a/DAY.LST");
  touch("a/Day.lst");
  make_dir("b");
  touch("b/day.lst");
  touch("b/dAY.lst");
  touch("b/Day.lst");
  EXPECT_EQ(host_path_of(dos_ + "\\A\\DAY.LST", dir_), path("a/DAY.LST"));
  EXPECT_EQ(host_path_of(dos_ + "\\B\\DAY.LST", dir_), path("b/Day.lst"));
}

TEST_F(HostPathTest, OnlyAToZCompareWithoutCase) {
  touch("\xe9t\xe9.txt");
  EXPECT_EQ(host_path_of(dos_ + "\\\xe9T\xe9.TXT", dir_), path("\xe9t\xe9.txt"));
  EXPECT_EQ(host_path_of(dos_ + "\\\xc9T\xc9.TXT", dir_), path("\xc9T\xc9.TXT"));
  EXPECT_EQ(host_path_of(dos_ + "\\\xe9T\xe9.TX", dir_), path("\xe9T\xe9.TX"));
}

TEST_F(HostPathTest, MissingComponentKeepsItsDosSpelling) {
  make_dir("data");
  make_dir("data/new/sub");
  EXPECT_EQ(host_path_of(dos_ + "\\DATA\\NEW.LST", dir_), path("data/NEW.LST"));
  EXPECT_EQ(host_path_of(dos_ + "\\NONE\\DATA\\X", dir_), path("NONE/DATA/X"));
  EXPECT_EQ(host_path_of(dos_ + "\\DATA\\NEW\\SUB\\", dir_), path("data/new/sub/"));
}

TEST_F(HostPathTest, DirectoryNamesEndInSlash) {
  make_dir("data");
  EXPECT_EQ(host_path_of(dos_ + "\\DATA\\", dir_), path("data/"));
  EXPECT_EQ(host_path_of(dos_ + "\\", dir_), dir_ + "/");
  EXPECT_EQ(host_path_of("C:\\", ""), "/");
  EXPECT_EQ(host_path_of("C:\\", dir_), "/");
}

TEST_F(HostPathTest, WalksFromTheHostRoot) {
  EXPECT_EQ(host_path_of("C:\\DEV\\NULL", ""), "/dev/null");
  EXPECT_EQ(host_path_of(dos_ + "\\X.LST", ""), path("X.LST"));
}

// The folder a new output is synced through, and that tells a missing file
// from a missing folder.
TEST(FolderOf, HostPaths) {
  EXPECT_EQ(folder_of("/home/sysop/DAY.LST"), "/home/sysop");
  EXPECT_EQ(folder_of("/DAY.LST"), "/");
  EXPECT_EQ(folder_of("DAY.LST"), ".");
  EXPECT_EQ(folder_of("sub/DAY.LST"), "sub");
}

TEST_F(HostPathTest, WorkingDirectoryMapsExactly) {
  make_dir("Foo");
  make_dir("FOO");
  make_dir("foobar");
  const std::string foo = path("Foo");
  EXPECT_EQ(host_path_of(dos_ + "\\FOO\\X.TXT", foo), path("Foo/X.TXT"));
  EXPECT_EQ(host_path_of(dos_ + "\\FOO", foo), path("Foo"));
  EXPECT_EQ(host_path_of(dos_ + "\\FOO\\", foo), path("Foo/"));
  // Only at a component boundary.
  EXPECT_EQ(host_path_of(dos_ + "\\FOOBAR\\X", foo), path("foobar/X"));
  // Elsewhere the lookup decides.
  EXPECT_EQ(host_path_of(dos_ + "\\FOO\\X.TXT", dir_), path("FOO/X.TXT"));

  enter("Foo");
  const ResolvedFile f = resolve_file("x.txt");
  EXPECT_EQ(f.dos.full, dos_ + "\\FOO\\X.TXT");
  EXPECT_EQ(f.host, path("Foo/X.TXT"));
  EXPECT_EQ(host_path_of(f.dos.full, fs::current_path().string()), path("Foo/X.TXT"));
  EXPECT_EQ(resolve_file("..\\FOO\\x.txt").host, path("Foo/X.TXT"));
}

TEST_F(HostPathTest, CurrentDosDirectory) {
  make_dir("Sub Dir");
  enter("Sub Dir");
  EXPECT_EQ(resolve_file(".").dos.full, dos_ + "\\SUB DIR");
  EXPECT_EQ(resolve_file("").dos.full, dos_ + "\\SUB DIR\\");
}

TEST_F(HostPathTest, RemovedWorkingDirectory) {
  make_dir("gone");
  enter("gone");
  ASSERT_EQ(::rmdir(path("gone").c_str()), 0);
  EXPECT_EQ(fatal_number([] { resolve_file("."); }), 76);
  EXPECT_EQ(fatal_number([] { resolve_file("X.LST"); }), 76);
  EXPECT_EQ(fatal_number([] { file_exists("X.LST"); }), 76);
  EXPECT_EQ(fatal_number([] { file_exists(""); }), 76);
  // A name from the root needs no working directory.
  EXPECT_EQ(resolve_file("C:\\DEV\\NULL").host, "/dev/null");
  EXPECT_FALSE(file_exists("\\DEV\\NULL"));
  // The drive is checked first.
  EXPECT_EQ(fatal_number([] { file_exists("D:X"); }), 68);
}

TEST_F(HostPathTest, FileExistsFindsOrdinaryFiles) {
  touch("day.lst");
  make_dir("sub");
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  fs::create_symlink("day.lst", path("link.lst"));
  fs::create_symlink("missing.lst", path("dead.lst"));
  fs::create_symlink("sub", path("ldir"));
  touch(".hidden");
  enter();

  expect_found({
      {"DAY.LST", true},
      {"day.lst", true},
      {"c:Day.Lst", true},
      {"SUB\\..\\DAY.LST", true},
      {"LINK.LST", true},
      {"DEAD.LST", false},
      {"SUB", false},
      {"LDIR", false},
      {"PIPE", false},
      {"NONE.LST", false},
      {"DAY.LST\\X", false},
      {"NODIR\\DAY.LST", false},
      {"\\DEV\\NULL", false},
  });
  EXPECT_EQ(fatal_number([] { file_exists(".HIDDEN"); }), 64);
  EXPECT_EQ(fatal_number([] { file_exists("A<B"); }), 64);
  EXPECT_EQ(fatal_number([] { file_exists("D:DAY.LST"); }), 68);
}

TEST_F(HostPathTest, FileExistsByPattern) {
  touch("day.lst");
  touch("readme");
  make_dir("q");
  touch("q/a.txt");
  make_dir("h");
  touch("h/.hidden");
  touch("h/.x.txt");
  make_dir("special");
  ASSERT_EQ(::mkfifo(path("special/pipe").c_str(), 0600), 0);
  make_dir("special/dir.txt");
  fs::create_symlink("../day.lst", path("special/link.lst"));
  enter();

  expect_found({
      {"*.*", true},
      {"*.LST", true},
      {"day?.lst", true},
      {"*", true},
      {"*.TXT", false},
      {"Q\\*", false},
      {"Q\\*.*", true},
      {"Q\\?.TXT", true},
      {"H\\*.*", false},
      {"H\\*", false},
      {"SPECIAL\\PIP?", false},
      {"SPECIAL\\*.TXT", false},
      {"SPECIAL\\*.*", true},  // the link to day.lst
      {"NODIR\\*.*", false},
  });
}

TEST_F(HostPathTest, FileExistsInADirectoryName) {
  make_dir("empty");
  make_dir("full");
  make_dir("full/inner");
  touch("full/inner/x.txt");
  make_dir("h");
  touch("h/.hidden");
  enter();

  expect_found({
      {"EMPTY\\", false},
      {"EMPTY/", false},
      {"FULL\\", false},  // a file one level down does not count
      {"FULL\\INNER\\", true},
      {"full/inner/.", false},  // the folder itself: no file
      {"H\\", false},
      {"NODIR\\", false},
  });

  enter("full/inner");
  expect_found({
      {"", true},
      {"C:", true},
      {".", false},
      {"..", false},
  });
}

TEST_F(HostPathTest, NamesThatAreNot83) {
  make_dir("n");
  touch("n/longfilename.txt");
  touch("n/a b.txt");
  enter();

  expect_found({
      {"N\\*.TXT", false},
      {"N\\*.*", false},
      {"N\\LONGFILE.TXT", false},
  });
  EXPECT_EQ(fatal_number([] { file_exists("N\\LONGFILENAME.TXT"); }), 64);
  EXPECT_TRUE(file_exists("N\\A B.TXT"));
  EXPECT_EQ(resolve_file("n\\a b.txt").host, path("n/a b.txt"));
}

TEST_F(HostPathTest, SymbolicLinkLoopIsABadName) {
  fs::create_symlink("loop", path("loop"));
  enter();
  EXPECT_EQ(fatal_number([] { file_exists("LOOP"); }), 64);
  EXPECT_EQ(fatal_number([] { resolve_file("LOOP\\X"); }), 64);
}

// A folder listing that the drive cuts short is a device error wherever a
// name is looked up, never "no such file".
TEST_F(HostPathTest, FailedListingIsDeviceIoError) {
  touch("day.lst");  // not spelled as asked: found only by listing
  enter();
  using test::Call;
  for (int nth : {1, 2}) {
    test::FakeSystemCalls fake;
    fake.fail(Call::kList, nth, EIO);
    EXPECT_EQ(fatal_number([] { file_exists("DAY.LST"); }), 57) << nth;
  }
  {
    test::FakeSystemCalls fake;
    fake.fail(Call::kList, 1, EIO);
    EXPECT_EQ(fatal_number([] { file_exists("D*.LST"); }), 57);
  }
  {
    test::FakeSystemCalls fake;
    fake.fail(Call::kList, 1, EIO);
    DayfileReader reader;
    EXPECT_EQ(fatal_number([&] { reader.open("DAY.LST"); }), 57);
  }
}

// Only a folder that is not there holds nothing (ENOENT, ENOTDIR on the
// way). A folder that cannot be opened or listed for any other reason is no
// answer: its failure is the error the table gives for it, at the existence
// test and at an open alike, and an interrupted listing goes on.
TEST_F(HostPathTest, FolderThatCannotBeReadIsNoAnswer) {
  touch("day.lst");  // not spelled as asked: found only by listing
  enter();
  using test::Call;
  const struct {
    Call call;
    int nth;  // of its kind; the listing is opened by the first kList
    int error;
    int number;
  } kCases[] = {
      {Call::kOpen, 1, EMFILE, 67}, {Call::kOpen, 1, ENFILE, 67},    {Call::kOpen, 1, ENOMEM, 7},
      {Call::kOpen, 1, EIO, 57},    {Call::kList, 1, ENOMEM, 7},     {Call::kList, 1, EMFILE, 67},
      {Call::kList, 2, ENOMEM, 7},  {Call::kList, 2, EOVERFLOW, 53},
  };
  for (const auto& c : kCases) {
    const std::string what = std::to_string(static_cast<int>(c.call)) + " #" +
                             std::to_string(c.nth) + " errno " + std::to_string(c.error);
    for (const char* name : {"DAY.LST", "D*.LST", ""}) {
      test::FakeSystemCalls fake;
      fake.fail(c.call, c.nth, c.error);
      EXPECT_EQ(fatal_number([&] { file_exists(name); }), c.number) << what << " " << name;
    }
    test::FakeSystemCalls fake;
    fake.fail(c.call, c.nth, c.error);
    DayfileReader reader;
    EXPECT_EQ(fatal_number([&] { reader.open("DAY.LST"); }), c.number) << what;
  }
  for (const int absent : {ENOENT, ENOTDIR}) {
    test::FakeSystemCalls fake;
    fake.fail(Call::kOpen, 1, absent);
    EXPECT_FALSE(file_exists("DAY.LST")) << absent;
  }
  for (const int nth : {1, 2, 3}) {  // the listing's open, and each of its steps
    test::FakeSystemCalls fake;
    fake.fail(Call::kList, nth, EINTR);
    EXPECT_TRUE(file_exists("DAY.LST")) << nth;
    EXPECT_TRUE(file_exists("D*.LST")) << nth;
  }
}

// A folder that may be searched but not read (a drop folder of mode 0333,
// or 0711) cannot be listed: a name in it is taken as it is spelled, and the
// file is found when it is spelled so, else not. A pattern there has no
// answer.
TEST_F(HostPathTest, FolderThatMayNotBeListed) {
  touch("DAY.LST");
  touch("other.lst");
  enter();
  using test::Call;
  for (const int denied : {EACCES, EPERM}) {
    {
      test::FakeSystemCalls fake;
      fake.fail(Call::kOpen, 1, denied);
      EXPECT_TRUE(file_exists("DAY.LST")) << denied;
      EXPECT_FALSE(file_exists("OTHER.LST")) << denied;
      EXPECT_EQ(fake.count(Call::kOpen), 1) << denied;
    }
    test::FakeSystemCalls fake;
    fake.fail(Call::kOpen, 1, denied);
    EXPECT_EQ(fatal_number([] { file_exists("D*.LST"); }), 75) << denied;
  }
}

// The file itself looked at: only a name that is not there is not found.
TEST_F(HostPathTest, FileThatCannotBeLookedAtIsNoAnswer) {
  touch("DAY.LST");
  enter();
  using test::Call;
  const struct {
    int error;
    int number;
  } kCases[] = {{ENOMEM, 7}, {EACCES, 75}, {EIO, 57}, {ELOOP, 64}};
  for (const auto& c : kCases) {
    test::FakeSystemCalls fake;
    fake.fail(Call::kStat, 2, c.error);  // the first looks for the spelling in the folder
    EXPECT_EQ(fatal_number([] { file_exists("DAY.LST"); }), c.number) << c.error;
  }
  test::FakeSystemCalls fake;
  fake.fail(Call::kStat, 2, ENOENT);
  EXPECT_FALSE(file_exists("DAY.LST"));
}

// The working directory through the system-call layer: one that cannot be
// read is "Path not found" for a name that needs it; one longer than the
// first buffer is read again into a larger one.
TEST_F(HostPathTest, WorkingDirectoryThatCannotBeRead) {
  touch("DAY.LST");
  enter();
  using test::Call;
  for (const int error : {ENOENT, EACCES}) {
    test::FakeSystemCalls fake;
    fake.fail(Call::kWorkingDirectory, 1, error);
    EXPECT_EQ(fatal_number([] { file_exists("DAY.LST"); }), 76) << error;
  }
  {
    test::FakeSystemCalls fake;
    fake.fail(Call::kWorkingDirectory, 1, ENOENT);
    EXPECT_EQ(resolve_file("C:\\DEV\\NULL").host, "/dev/null");  // needs none
  }
  test::FakeSystemCalls fake;
  fake.fail(Call::kWorkingDirectory, 1, ERANGE);
  fake.fail(Call::kWorkingDirectory, 2, ERANGE);
  EXPECT_EQ(resolve_file("DAY.LST").host, path("DAY.LST"));
  EXPECT_EQ(fake.count(Call::kWorkingDirectory), 3);
}

}  // namespace
}  // namespace tarnwick
