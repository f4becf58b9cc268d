// The bundled sample dayfile, run through the filter, gives the bundled
// output byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "filter/event_filter.h"
#include "filter/line_output.h"

namespace tarnwick {
namespace {

class JoinedLines final : public LineOutput {
 public:
  void write_line(std::string_view line) override {
    text.append(line);
    text.append("\r\n");
  }
  std::string text;
};

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.good()) << "cannot open " << path;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// From the environment; without it, the examples folder of the source tree
// this test was built from (TARNWICK_EXAMPLES_PATH, from the build).
std::string examples_dir() {
  const char* dir = std::getenv("TARNWICK_EXAMPLES");
  if (dir != nullptr && *dir != '\0') {
    return dir;
  }
  return TARNWICK_EXAMPLES_PATH;
}

// The sample's lines: split at CR LF, up to the 0x1A that ends the file.
std::vector<std::string> sample_lines(std::string_view text) {
  const std::size_t end = text.find('\x1A');
  EXPECT_NE(end, std::string_view::npos) << "no end-of-file byte";
  EXPECT_EQ(end + 1, text.size()) << "bytes after the end-of-file byte";
  text = text.substr(0, end);
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t cr = text.find("\r\n");
    EXPECT_NE(cr, std::string_view::npos) << "last line without CR LF";
    if (cr == std::string_view::npos) {
      break;
    }
    lines.emplace_back(text.substr(0, cr));
    text.remove_prefix(cr + 2);
  }
  return lines;
}

TEST(Sample, FilteredDayfileMatchesTheExpectedOutput) {
  const std::string dir = examples_dir();
  const std::vector<std::string> lines = sample_lines(read_file(dir + "/DAYFILE.LST"));
  const std::string expected = read_file(dir + "/DAYFILE.OUT");
  ASSERT_GE(lines.size(), 100U);

  Console console(80, 25, /*stream_mode=*/true);
  EventFilter filter;
  JoinedLines out;
  for (const std::string& line : lines) {
    filter.process_line(line, console, out);
  }
  EXPECT_EQ(filter.line_count(), static_cast<std::int32_t>(lines.size()));
  EXPECT_EQ(out.text, expected);
}

}  // namespace
}  // namespace tarnwick
