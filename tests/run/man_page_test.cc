// The man page's DIAGNOSTICS and the program's message table cannot drift:
// every text of the table is a tag "text (number)" there, and every such tag
// there is the table's text for its number.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "internal/fatal_report.h"

namespace tarnwick {
namespace {

// The tag lines (the line after each .TP) of the DIAGNOSTICS section, with
// the font escapes taken out and "\-" read as "-".
std::vector<std::string> diagnostics_tags(const std::string& page_path) {
  std::ifstream page(page_path);
  EXPECT_TRUE(page.good()) << "cannot read " << page_path;
  std::vector<std::string> tags;
  std::string line;
  bool in_section = false;
  bool tag_next = false;
  while (std::getline(page, line)) {
    if (line.starts_with(".SH")) {
      in_section = line == ".SH DIAGNOSTICS";
      continue;
    }
    if (!in_section) continue;
    if (line == ".TP") {
      tag_next = true;
      continue;
    }
    if (!tag_next) continue;
    tag_next = false;
    std::string tag;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        if (line[i + 1] == 'f' && i + 2 < line.size()) {
          i += 2;  // \fB, \fR, \fI, \fP
          continue;
        }
        if (line[i + 1] == '-') {
          tag += '-';
          ++i;
          continue;
        }
      }
      tag += line[i];
    }
    tags.push_back(tag);
  }
  return tags;
}

std::string tag_of(int number) {
  return std::string(error_text(number)) + " (" + std::to_string(number) + ")";
}

TEST(ManPage, DiagnosticsNameEveryMessageOfTheTable) {
  const std::vector<std::string> tags = diagnostics_tags(TARNWICK_MAN_PAGE_PATH);
  const std::set<std::string> listed(tags.begin(), tags.end());
  const std::string_view no_text = error_text(255);
  int texts = 0;
  for (int number = 1; number <= 255; ++number) {
    if (number != 255 && error_text(number) == no_text) continue;
    ++texts;
    EXPECT_TRUE(listed.contains(tag_of(number)))
        << "DIAGNOSTICS lacks \"" << tag_of(number) << "\"";
  }
  EXPECT_GT(texts, 1);

  for (const std::string& tag : tags) {
    const std::size_t open = tag.rfind(" (");
    ASSERT_NE(open, std::string::npos) << "a DIAGNOSTICS tag without its number: " << tag;
    const int number = std::stoi(tag.substr(open + 2));
    EXPECT_EQ(tag, tag_of(number)) << "DIAGNOSTICS names a text the table does not have";
  }
}

}  // namespace
}  // namespace tarnwick
