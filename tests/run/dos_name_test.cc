/*
 * Checks how a DOS file name becomes a full upper-case path on drive C, along with related
 * questions about names: whether one needs a current directory, what a host folder is called in
 * DOS form, which host names are valid 8.3 names and what a pattern matches. The resolver runs
 * through resolve, which turns a fatal error into a number, so one table can hold both successes
 * and failures. Path lengths are tested apart, on names built to an exact size. The other
 * functions are called directly.
 */
#include "run/dos_name.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/fatal_number.h"
#include "support/param_name.h"

namespace tarnwick {
namespace {

constexpr const char* kHome = "C:\\HOME\\SYSOP";
constexpr const char* kRoot = "C:\\";

// What resolve_name gives: a full path and pattern flag, or a fatal error.
struct Resolved {
  std::string full;
  bool pattern = false;
  int error = 0;
};

Resolved resolve(const std::string& name, const std::string& current_dir) {
  Resolved r;
  r.error = test::fatal_number([&] {
    // When this raises, the two assignments after it are skipped: full stays empty and pattern
    // false, which is what the rows made by bad expect.
    const DosName dos = resolve_name(name, current_dir);
    r.full = dos.full;
    r.pattern = dos.pattern;
  });
  return r;
}

struct NameCase {
  // Labels failures and also becomes the test's name, so it must differ from row to row even after
  // name_of_description has reshaped it: GoogleTest refuses duplicate names.
  const char* what;
  // A std::string and not a C string, since the row "NUL" holds a zero byte that would otherwise
  // end the name after its A.
  std::string name;
  std::string current_dir;
  std::string full;  // empty when an error is expected
  bool pattern;
  int error;
};

// The braces fill NameCase by position, here and in bad. Three neighbouring members are strings,
// so a changed order there would still compile and give the rows another meaning.
NameCase ok(const char* what, std::string name, std::string dir, std::string full,
            bool pattern = false) {
  return {what, std::move(name), std::move(dir), std::move(full), pattern, 0};
}

NameCase bad(const char* what, std::string name, std::string dir, int error) {
  return {what, std::move(name), std::move(dir), "", false, error};
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NameCase. PrintToString escapes the control characters and zero byte that some rows hold.
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.what << ": " << ::testing::PrintToString(c.name) << " in "
      << ::testing::PrintToString(c.current_dir);
}

class ResolveNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ResolveNameTest, FullPathPatternOrError) {
  const NameCase& c = GetParam();
  const Resolved r = resolve(c.name, c.current_dir);
  EXPECT_EQ(r.error, c.error) << c.what;
  EXPECT_EQ(r.full, c.full) << c.what;
  EXPECT_EQ(r.pattern, c.pattern) << c.what;
}

// The table of names: each row a name, the current directory, and the full
// path it resolves to (ok) or the error it raises (bad). The rows are alike
// on purpose: each spells out one case, its answer written by hand.
const NameCase kNameCases[] = {
    // Drive and current directory.
    ok("relative", "DAYFILE.LST", kHome, "C:\\HOME\\SYSOP\\DAYFILE.LST"),
    ok("lower case", "dayfile.lst", kRoot, "C:\\DAYFILE.LST"),
    ok("drive, relative", "c:foo", kHome, "C:\\HOME\\SYSOP\\FOO"),
    ok("drive, absolute", "C:\\FOO", kHome, "C:\\FOO"),
    ok("slashes", "c:/foo/bar.txt", kHome, "C:\\FOO\\BAR.TXT"),
    ok("root by slash", "/x", kHome, "C:\\X"),
    ok("current dir with trailing backslash", "X", "C:\\HOME\\", "C:\\HOME\\X"),
    bad("drive D", "D:X", kHome, 68),
    bad("drive d alone", "d:", kHome, 68),
    bad("drive digit", "1:X", kHome, 68),
    bad("colon as drive", "::", kHome, 68),
    bad("drive before a bad name", "D:<>", kHome, 68),
    bad("colon later on", "C:X:Y", kHome, 64),
    bad("colon alone", ":", kHome, 64),
    // Names of a directory.
    ok("empty", "", kHome, "C:\\HOME\\SYSOP\\"),
    ok("empty at root", "", kRoot, "C:\\"),
    ok("drive alone", "C:", kHome, "C:\\HOME\\SYSOP\\"),
    ok("drive alone at root", "c:", kRoot, "C:\\"),
    ok("backslash alone", "\\", kHome, "C:\\"),
    ok("slash alone", "/", kHome, "C:\\"),
    ok("trailing separator", "SUB\\", kHome, "C:\\HOME\\SYSOP\\SUB\\"),
    ok("trailing slash", "sub/", kRoot, "C:\\SUB\\"),
    ok("dot", ".", kHome, "C:\\HOME\\SYSOP"),
    ok("dot last", "X\\.", kRoot, "C:\\X"),
    ok("dot dot last", "..", kHome, "C:\\HOME"),
    ok("dot dot to the root", "X\\..", kRoot, "C:\\"),
    ok("dot at the root", "\\.", kHome, "C:\\"),
    // Dot components and repeated separators.
    ok("dot first", ".\\X", kHome, "C:\\HOME\\SYSOP\\X"),
    ok("up one", "..\\X", kHome, "C:\\HOME\\X"),
    ok("up to root", "..\\..", kHome, "C:\\"),
    ok("up in the name", "A\\..\\B", kRoot, "C:\\B"),
    ok("up from absolute", "\\A\\B\\..\\..\\C", kHome, "C:\\C"),
    bad("up above root", "..\\..\\..", kHome, 64),
    bad("up at root", "..", kRoot, 64),
    bad("up from absolute root", "\\..\\X", kHome, 64),
    ok("double separator", "A//B", kRoot, "C:\\A\\B"),
    ok("double backslash", "A\\\\B\\\\", kRoot, "C:\\A\\B\\"),
    ok("leading double", "\\\\A", kHome, "C:\\A"),
    // 8.3 lengths and dots.
    ok("eight", "ABCDEFGH", kRoot, "C:\\ABCDEFGH"),
    ok("eight dot three", "ABCDEFGH.TXT", kRoot, "C:\\ABCDEFGH.TXT"),
    ok("nine", "ABCDEFGHI", kRoot, "C:\\ABCDEFGH.I"),
    ok("twelve", "abcdefghijkl", kRoot, "C:\\ABCDEFGH.IJK"),
    ok("fourteen", "ABCDEFGHIJKLMN", kRoot, "C:\\ABCDEFGH.IJK"),
    bad("long name and extension", "VERYLONGNAME.TXT", kRoot, 64),
    ok("long extension", "FILE.TEXT", kRoot, "C:\\FILE.TEX"),
    ok("very long extension", "FILE.TEXTFILE", kRoot, "C:\\FILE.TEX"),
    ok("nine in a directory", "ABCDEFGHI\\X", kRoot, "C:\\ABCDEFGH.I\\X"),
    ok("trailing dot", "FILE.", kRoot, "C:\\FILE"),
    bad("two dots", "A.B.C", kRoot, 64),
    bad("dot after dropped extension", "FILE.TXTX.Y", kRoot, 64),
    bad("trailing two dots", "FILE..", kRoot, 64),
    bad("leading dot", ".PROFILE", kRoot, 64),
    bad("three dots", "...", kRoot, 64),
    bad("dot dot and more", "..A", kRoot, 64),
    bad("leading dot in a directory", "A\\.B\\C", kRoot, 64),
    // Characters.
    bad("quote", "A\"B", kRoot, 64),
    bad("plus", "A+B", kRoot, 64),
    bad("comma", "A,B", kRoot, 64),
    bad("colon", "AB:C", kRoot, 64),
    bad("semicolon", "A;B", kRoot, 64),
    bad("less", "A<B", kRoot, 64),
    bad("equals", "A=B", kRoot, 64),
    bad("greater", "A>B", kRoot, 64),
    bad("open bracket", "A[B", kRoot, 64),
    bad("close bracket", "A]B", kRoot, 64),
    bad("bar", "A|B", kRoot, 64),
    bad("tab", "A\tB", kRoot, 64),
    bad("control character", "\x01", kRoot, 64),
    bad("NUL", std::string("A\0B", 3), kRoot, 64),
    bad("bad character in a directory", "A<\\B", kRoot, 64),
    bad("bad character in the dropped extension", "FILE.TXTX<", kRoot, 64),
    ok("blank", "A B", kRoot, "C:\\A B"),
    ok("DEL and high bytes stand", "\x7f\xe9t\xe9", kRoot, "C:\\\x7f\xe9T\xe9"),
    ok("current dir is not checked", "x", "C:\\MY DIR;1\\VERYLONGDIRNAME",
       "C:\\MY DIR;1\\VERYLONGDIRNAME\\X"),
    ok("up into an unchecked current dir", "..\\x", "C:\\A+B\\C", "C:\\A+B\\X"),
    // Patterns.
    ok("star dot star", "*.*", kHome, "C:\\HOME\\SYSOP\\*.*", true),
    ok("question mark", "day?.lst", kRoot, "C:\\DAY?.LST", true),
    ok("wildcard last", "X\\*", kRoot, "C:\\X\\*", true),
    // What makes a pattern is the last component of the full path.
    ok("wildcard before a dot", "A?\\.", kRoot, "C:\\A?", true),
    ok("wildcard left by dot dot", "A?\\B\\..", kRoot, "C:\\A?", true),
    ok("wildcard in a directory only", "*\\X", kRoot, "C:\\*\\X"),
    ok("wildcard directory", "*\\", kRoot, "C:\\*\\"),
    ok("wildcard then up", "*\\..", kHome, "C:\\HOME\\SYSOP"),
    ok("star in the ninth place", "ABCDEFGH*", kRoot, "C:\\ABCDEFGH.*", true),
    ok("wildcard dropped with the extension", "FILE.TXT*", kRoot, "C:\\FILE.TXT"),
};

INSTANTIATE_TEST_SUITE_P(Table, ResolveNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) {
                           return test::name_of_description(info.param.what);
                         });

// An absolute name, not of a directory, whose full path is exactly length
// characters (length 4 or more).
std::string name_of_full_length(std::size_t length) {
  const std::size_t wanted = length - 2;  // the full path adds "C:"
  // Each leading component takes 8 characters with its backslash; the 2 held back are the last
  // backslash and at least one B. For length 128, wanted is 126 and components is 124 / 8 = 15, or
  // 120 characters; a backslash and 5 B's fill the rest. A length of 3 would wrap the unsigned
  // subtraction round to a huge count.
  const std::size_t components = (wanted - 2) / 8;
  std::string name;
  for (std::size_t i = 0; i < components; ++i) name += "\\AAAAAAA";
  name += '\\';
  // The remainder of the division plus 1, so never more than 8. A ninth B would be given a dot and
  // make the path longer than asked.
  name.append(wanted - name.size(), 'B');  // 1 to 8 characters
  return name;
}

// The limit applies to the finished path, with its drive, separators and any dot put in. The pairs
// of checks below sit on both sides of it: 129 is accepted and 130 refused.
TEST(ResolveName, FullPathOfAtMost129Characters) {
  for (std::size_t length : {128, 129}) {
    const Resolved r = resolve(name_of_full_length(length), kHome);
    EXPECT_EQ(r.error, 0) << length;
    EXPECT_EQ(r.full.size(), length);
  }
  EXPECT_EQ(resolve(name_of_full_length(130), kHome).error, 64);
  EXPECT_EQ(resolve(name_of_full_length(300), kHome).error, 64);

  // A directory name counts its trailing backslash.
  EXPECT_EQ(resolve(name_of_full_length(128) + "\\", kHome).full.size(), 129u);
  EXPECT_EQ(resolve(name_of_full_length(129) + "\\", kHome).error, 64);

  // So does a dot put in before a ninth character.
  // ("BBBBBBBBC" takes 11 characters with its separator).
  EXPECT_EQ(resolve(name_of_full_length(118) + "\\BBBBBBBBC", kHome).full,
            "C:" + name_of_full_length(118) + "\\BBBBBBBB.C");
  // The 11 characters of \BBBBBBBB.C end at 129 after a path of 118, but at 130 after one of 119.
  EXPECT_EQ(resolve(name_of_full_length(119) + "\\BBBBBBBBC", kHome).error, 64);

  // The current directory counts as well.
  const std::string long_dir = "C:" + name_of_full_length(127);
  // 127 for the directory, 1 for the separator and 1 for X make 129; the second letter of XY makes
  // 130.
  EXPECT_EQ(resolve("X", long_dir).error, 0);
  EXPECT_EQ(resolve("XY", long_dir).error, 64);

  // Only the final path counts: a detour longer than the limit is fine.
  std::string detour = name_of_full_length(200);  // 25 components
  // Takes back 20 of the 25 components and leaves five of 8 characters. With C: and \X the result
  // is 2 + 40 + 2 = 44 characters, though the name passed in has 260.
  for (int i = 0; i < 20; ++i) detour += "\\..";
  EXPECT_EQ(resolve(detour + "\\X", kRoot).error, 0);
}

// After an optional C:, a slash or backslash means the root. Anything else, even nothing at all,
// depends on the current directory.
TEST(NeedsCurrentDirectory, OnlyNamesNotFromTheRoot) {
  EXPECT_TRUE(needs_current_directory(""));
  EXPECT_TRUE(needs_current_directory("X"));
  EXPECT_TRUE(needs_current_directory("c:"));
  EXPECT_TRUE(needs_current_directory("C:X"));
  EXPECT_TRUE(needs_current_directory(".."));
  EXPECT_FALSE(needs_current_directory("\\X"));
  EXPECT_FALSE(needs_current_directory("/X"));
  EXPECT_FALSE(needs_current_directory("C:\\X"));
  // Another drive raises 68 whatever the current directory is. With the working directory removed,
  // file_exists("D:X") therefore gives 68 and not 76.
  EXPECT_FALSE(needs_current_directory("D:X"));  // rejected before
}

// Gives a host folder the form of kHome and kRoot. Characters and lengths that a typed name may
// not have pass through, and bytes such as 0xE9 stay as they are, so upper-casing must not follow
// the locale.
TEST(DosDirectoryOf, UpperCasesAToZOnly) {
  EXPECT_EQ(dos_directory_of("/"), "C:\\");
  EXPECT_EQ(dos_directory_of("/home/sysop"), "C:\\HOME\\SYSOP");
  EXPECT_EQ(dos_directory_of("/tmp/My Dir.d/x;y+z"), "C:\\TMP\\MY DIR.D\\X;Y+Z");
  EXPECT_EQ(dos_directory_of("/tmp/\xe9t\xe9"), "C:\\TMP\\\xe9T\xe9");
  EXPECT_EQ(dos_directory_of("/a//b/"), "C:\\A\\B");
  EXPECT_EQ(dos_directory_of("/very-long-directory-name"), "C:\\VERY-LONG-DIRECTORY-NAME");
}

struct Name83Case {
  std::string host;
  const char* name_83;  // nullptr: not an 8.3 name
};

// as_83_name refuses where resolve_name adapts: a nine-letter name gets no answer here, while
// resolve_name makes ABCDEFGH.I of one. A trailing dot or a blank, which resolve_name accepts, is
// refused too.
TEST(As83Name, ValidNamesOnly) {
  const Name83Case cases[] = {
      {"readme", "README"},
      {"ReadMe.Txt", "README.TXT"},
      {"abcdefgh.ijk", "ABCDEFGH.IJK"},
      {"a.b", "A.B"},
      {"\xe9t\xe9.txt", "\xe9T\xe9.TXT"},
      {"a~1-$.!", "A~1-$.!"},
      {"abcdefghi", nullptr},
      {"abcdefghi.txt", nullptr},
      {"a.bcde", nullptr},
      {"a.", nullptr},
      {"", nullptr},
      {".", nullptr},
      {"..", nullptr},
      {".profile", nullptr},
      {".a", nullptr},
      {"a.b.c", nullptr},
      {"a b", nullptr},
      {"a+b", nullptr},
      {"a;b", nullptr},
      {"a*", nullptr},
      {"a?", nullptr},
      {"a\\b", nullptr},
      {"a\tb", nullptr},
      {"dayfile.lst.bak", nullptr},
  };
  for (const Name83Case& c : cases) {
    const std::optional<std::string> got = as_83_name(c.host);
    if (c.name_83 == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.host;
    } else {
      // Has to be an ASSERT: the next line reads the optional, which is undefined when it is
      // empty. A failure here ends the test and leaves later rows unchecked.
      ASSERT_TRUE(got.has_value()) << c.host;
      EXPECT_EQ(*got, c.name_83);
    }
  }
}

struct PatternCase {
  const char* pattern;
  const char* name;
  bool matches;
};

// The answers follow from laying both sides out as 8 characters and 3, padded with blanks. A '*'
// stands for '?' up to the end of its field, and '?' also matches padding. So FILE?.TXT takes
// FILE.TXT, but *.L?T refuses DAY.LT, whose third place is a blank where the pattern has T.
TEST(DosPatternMatches, EightPlusThreeFields) {
  const PatternCase cases[] = {
      {"*.*", "FILE.TXT", true},
      {"*.*", "FILE", true},
      {"*.*", "ABCDEFGH.IJK", true},
      {"*", "FILE", true},
      {"*", "FILE.TXT", false},
      {"*.", "FILE", true},
      {"*.", "FILE.TXT", false},
      {"FILE?.TXT", "FILE1.TXT", true},
      {"FILE?.TXT", "FILE.TXT", true},
      {"FILE?.TXT", "FILE12.TXT", false},
      {"DAY*.LST", "DAYFILE.LST", true},
      {"DAY*.LST", "DAY.LST", true},
      {"DAY*.LST", "DAYFILE.OUT", false},
      {"DAY*.LST", "DA.LST", false},
      {"*.L?T", "DAY.LST", true},
      {"*.LS?", "DAY.LS", true},
      {"*.L?T", "DAY.LT", false},
      {"*.L?T", "DAY.LIST", false},
      {"?", "A", true},
      {"?", "AB", false},
      {"????????.???", "A", true},
      {"A*B.TXT", "AXYZ.TXT", true},  // nothing after '*' counts
      {"*.T*", "A.TXT", true},
      {"*.T*", "A", false},
      {"FILE.TXT", "FILE.TXT", true},
      {"FILE.TXT", "FILE.TX", false},
      {"FILE", "FILE.TXT", false},
      {"FILE.TXT", "FILE", false},
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(dos_pattern_matches(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
  }
}

}  // namespace
}  // namespace tarnwick
