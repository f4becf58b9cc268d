/*
 * Follows the arguments from argv to the two file names: command_line() makes one upper-cased text
 * of them, check_arguments() decides between running and the usage screen, and split_arguments()
 * takes the names out of the text. The table runs these steps in that order, and the names are
 * split only when the check passes.
 */
#include "internal/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/param_name.h"

namespace tarnwick {
namespace {

struct Case {
  const char* what;
  std::vector<std::string> args;  // as the shell hands them over
  bool runs;                      // false: the usage screen
  std::string input;              // after split_arguments
  std::string output;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.what << ": arguments " << ::testing::PrintToString(c.args);
}

class CommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, UsageOrNames) {
  const Case& c = GetParam();
  // The program name takes the first place, as in a real argv, and must not turn up in the text.
  std::vector<const char*> argv = {"tarnwick"};
  for (const std::string& a : c.args) argv.push_back(a.c_str());
  const std::string text = command_line(static_cast<int>(argv.size()), argv.data());

  ASSERT_EQ(check_arguments(text), c.runs) << "text [" << text << "]";
  if (!c.runs) return;
  // The defaults go in first because split_arguments() leaves a name alone when the text gives
  // none: "A" alone changes the input and keeps DAYFILE.OUT.
  std::string input = "DAYFILE.LST";
  std::string output = "DAYFILE.OUT";
  split_arguments(text, input, output);
  EXPECT_EQ(input, c.input);
  EXPECT_EQ(output, c.output);
}

// The arguments are judged as one text. A blank inside an argument therefore separates names like
// one between arguments, a carriage return in the first also cuts off the second, and a question
// mark counts even in a third name that would otherwise be ignored.
const Case kCases[] = {
    {"no arguments", {}, false, "", ""},
    {"an empty argument", {""}, false, "", ""},
    {"blanks only", {"   "}, false, "", ""},
    {"question mark alone", {"?"}, false, "", ""},
    {"slash option", {"/?"}, false, "", ""},
    {"dash option", {"-?"}, false, "", ""},
    {"question mark inside a name", {"DAY?FILE.LST"}, false, "", ""},
    {"question mark in the output", {"A", "B?"}, false, "", ""},
    {"question mark as a third name", {"A", "B", "?"}, false, "", ""},
    {"lower case names", {"dayfile.lst", "new.lst"}, true, "DAYFILE.LST", "NEW.LST"},
    {"one name", {"A"}, true, "A", "DAYFILE.OUT"},
    {"one name and one blank", {"A "}, true, "A", "DAYFILE.OUT"},
    {"one name and blanks only", {"A   "}, true, "A", "DAYFILE.OUT"},
    {"two blanks as a second argument", {"A", " "}, true, "A", "DAYFILE.OUT"},
    {"three blanks between names", {"A   B"}, true, "A", "B"},
    {"trailing blank after two names", {"A", "B "}, true, "A", "B"},
    {"three names", {"A", "B", "C"}, true, "A", "B"},
    {"a tab inside a name", {"A\tB"}, true, "A\tB", "DAYFILE.OUT"},
    {"a leading tab", {"\tA"}, true, "\tA", "DAYFILE.OUT"},
    {"leading blanks removed", {"  a", "b"}, true, "A", "B"},
    {"an argument holding a blank", {"my file.lst"}, true, "MY", "FILE.LST"},
    {"cut at a carriage return", {"A\rB", "C"}, true, "A", "DAYFILE.OUT"},
    {"only a-z upper-cased", {"\xe4x.l\xf6"}, true, "\xe4X.L\xf6", "DAYFILE.OUT"},
    {"drive and path kept", {"c:\\bbs\\day.lst", "/tmp/x"}, true, "C:\\BBS\\DAY.LST", "/TMP/X"},
};

// Test names are made from the descriptions, and GoogleTest needs them to be unique, so no two
// rows may share one.
INSTANTIATE_TEST_SUITE_P(Table, CommandLineTest, ::testing::ValuesIn(kCases), [](const auto& info) {
  return test::name_of_description(info.param.what);
});

TEST(CommandTail, KeepsTrailingBlanksAndCutsAtNul) {
  EXPECT_EQ(command_tail("  ab  "), "AB  ");
  // The length is given because a view made from the literal alone would already end at the NUL.
  EXPECT_EQ(command_tail(std::string_view("ab\0cd", 5)), "AB");
  EXPECT_EQ(command_tail("\r"), "");
}

TEST(CommandLine, VeryLongLineIsHandledWhole) {
  std::string first(5000, 'a');
  std::string second(3000, 'b');
  const char* argv[] = {"tarnwick", first.c_str(), second.c_str()};
  std::string text = command_line(3, argv);
  ASSERT_TRUE(check_arguments(text));
  // Both names start empty here, so the expected 5000 and 3000 characters can come only from the
  // text.
  std::string input;
  std::string output;
  split_arguments(text, input, output);
  EXPECT_EQ(input, std::string(5000, 'A'));
  EXPECT_EQ(output, std::string(3000, 'B'));
}

}  // namespace
}  // namespace tarnwick
