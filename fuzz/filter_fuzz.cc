// EventFilter::process_line against a model of the filter's rules: the same
// lines written (at most two a call, each the held line or the current one),
// the same Ghost flags (only ever 0 or -1), the same held line and count,
// FatalError{13} exactly for a node number that cannot be read, and the
// progress display's exact bytes on the stream. The keyword searches (the
// portable one, the vector ones the machine has and the one the program
// uses) all find the model's keyword, and the low-byte scans the low bytes,
// on a copy of each line in a heap block of exactly its size.
//
// Input: a mode byte (odd: the console draws on its screen instead of the
// stream), then event lines separated by NUL bytes, which no event line
// holds.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal_error.h"
#include "base/low_byte_scan.h"
#include "console/console.h"
#include "filter/event_filter.h"
#include "filter/event_keyword.h"
#include "filter/event_keyword_marks.h"
#include "filter/line_output.h"
#include "fuzz/byte_source.h"
#include "fuzz/count_model.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/node_model.h"

namespace {

class CapturedLines : public tarnwick::LineOutput {
 public:
  void write_line(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

constexpr std::array<std::string_view, 17> kKeywords = {
    "BAUD CALL",       "Ghost Task",     "Download", "Upload",          "Loaded",
    "Chat Request",    "Deleted",        "Entered",  "Read ",           "System Startup",
    "System Shutdown", "External Event", "No Input", "Call Time Limit", "Invalid Logon",
    "Loss of Carrier", "Logged off at",
};
constexpr std::size_t kBaudCall = 0;
constexpr std::size_t kGhostTask = 1;
constexpr std::size_t kLoggedOffAt = 16;
constexpr std::size_t kNoKeyword = kKeywords.size();

// The first keyword of the table that stands anywhere in the line.
std::size_t first_keyword(std::string_view line) {
  for (std::size_t k = 0; k < kKeywords.size(); ++k) {
    if (line.find(kKeywords[k]) != std::string_view::npos) return k;
  }
  return kNoKeyword;
}

class Model {
 public:
  std::vector<std::string> written;
  std::string held;
  std::int32_t count = 0;

  // False when the line's node number cannot be read: the run ends there.
  bool process(std::string_view line) {
    written.clear();
    count = static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + 1u);
    const auto node = tarnwick::fuzz::model_node_number(line);
    if (node.fails) return false;
    const int held_node = tarnwick::fuzz::model_node_number(held).node;
    const std::size_t keyword = first_keyword(line);
    if (keyword == kBaudCall) {
      written.push_back(held);
      written.emplace_back(line);
      set_flag(held_node, 0);
    } else if (keyword == kGhostTask) {
      set_flag(held_node, -1);
    } else if (keyword == kLoggedOffAt) {
      if (flag(node.node) == -1) {
        set_flag(node.node, 0);
      } else {
        written.emplace_back(line);
      }
    } else if (keyword != kNoKeyword) {
      if (flag(node.node) != -1) written.emplace_back(line);
    }
    held = line;
    return true;
  }

  // Nodes outside 0 to 64 have no flag.
  int flag(int node) const {
    return node >= 0 && node <= 64 ? flags_[static_cast<std::size_t>(node)] : 0;
  }

 private:
  void set_flag(int node, int value) {
    if (node >= 0 && node <= 64) flags_[static_cast<std::size_t>(node)] = value;
  }

  std::array<int, 65> flags_{};
};

// What the progress display of one line puts on the stream.
std::string progress_bytes(std::int32_t count, std::string_view line) {
  std::string bytes = tarnwick::fuzz::model_count_text(count) + "\r\n";
  bytes += std::string(73, ' ') + "\r\n";
  for (const char c : line) {
    if (c == '\r' || c == '\n') {
      bytes += "\r\n";
    } else {
      bytes += c;
    }
  }
  return bytes + "\r\n";
}

// A naive reading of the low-byte rule: the first byte below 0x20 at or
// after from, or the end.
std::size_t first_low_byte(std::string_view text, std::size_t from) {
  while (from < text.size() && static_cast<unsigned char>(text[from]) >= 0x20) ++from;
  return from;
}

// The keyword searches and the low-byte scans on a copy of the line in a heap
// block of exactly its size, so that AddressSanitizer sees any read past it:
// every search finds the model's keyword, as the portable one does, and the
// scans find the low bytes the byte rule finds.
void check_scans(std::string_view line) {
  const std::size_t size = line.size();
  const std::unique_ptr<char[]> block(new char[size]);
  if (size > 0) std::memcpy(block.get(), line.data(), size);
  const std::string_view exact(block.get(), size);

  const std::size_t keyword = first_keyword(line);
  const auto expected =
      static_cast<tarnwick::EventKeyword>(keyword == kNoKeyword ? 0 : keyword + 1);
  FUZZ_CHECK(tarnwick::find_event_keyword_portable(exact) == expected);
  FUZZ_CHECK(tarnwick::find_event_keyword(exact) == expected);
#if defined(__SSE2__)
  FUZZ_CHECK(tarnwick::find_event_keyword_sse2(exact) == expected);
  if (tarnwick::have_avx2()) {
    FUZZ_CHECK(tarnwick::find_event_keyword_avx2(exact) == expected);
  }
#endif
  // Each way that marks whole blocks, with the line as the block: its
  // marks give the same keyword, and the low bytes the byte rule gives.
  for (const tarnwick::KeywordSearch& way : tarnwick::keyword_searches()) {
    if (size > tarnwick::KeywordMarks::kMaxBlock) break;
    tarnwick::KeywordMarks marks(way);
    std::uint64_t low_bytes[tarnwick::KeywordMarks::kMaxBlock / 64] = {};
    marks.mark(block.get(), size, low_bytes);
    FUZZ_CHECK(marks.find(exact) == expected);
    for (std::size_t i = 0; i < size; ++i) {
      const bool marked = (low_bytes[i / 64] >> (i % 64) & 1) != 0;
      FUZZ_CHECK(marked == (static_cast<unsigned char>(line[i]) < 0x20));
    }
  }

  const char* const begin = block.get();
  const char* const end = begin + size;
  const std::size_t low = first_low_byte(line, 0);
  FUZZ_CHECK(static_cast<std::size_t>(tarnwick::find_low_byte(begin, end) - begin) == low);
  const auto is_line_break = [](char byte) { return byte == '\r' || byte == '\n'; };
  std::size_t line_break = low;
  while (line_break < size && !is_line_break(line[line_break])) {
    line_break = first_low_byte(line, line_break + 1);
  }
  FUZZ_CHECK(static_cast<std::size_t>(tarnwick::find_low_byte_if(begin, end, is_line_break) -
                                      begin) == line_break);
  const std::unique_ptr<char[]> copy(new char[size]);
  const bool copied = tarnwick::copy_plain(copy.get(), begin, size);
  FUZZ_CHECK(copied == (low == size));
  FUZZ_CHECK(!copied || size == 0 || std::memcmp(copy.get(), begin, size) == 0);
  const std::unique_ptr<char[]> text_copy(new char[size]);
  tarnwick::copy_text(text_copy.get(), begin, size);
  FUZZ_CHECK(size == 0 || std::memcmp(text_copy.get(), begin, size) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarnwick::fuzz::ByteSource input(data, size);
  const bool stream = (input.byte() & 1) == 0;
  const std::string_view lines = input.rest();

  tarnwick::Console console(80, 25, stream);
  tarnwick::EventFilter filter;
  CapturedLines out;
  Model model;
  std::size_t stream_checked = 0;

  std::size_t start = 0;
  while (start < lines.size()) {
    std::size_t end = lines.find('\0', start);
    if (end == std::string_view::npos) end = lines.size();
    const std::string_view line = lines.substr(start, end - start);
    start = end + 1;

    check_scans(line);

    const std::string held_before(filter.held_line());
    out.lines.clear();
    const bool readable = model.process(line);
    bool failed = false;
    try {
      filter.process_line(line, console, out);
    } catch (const tarnwick::FatalError& e) {
      FUZZ_CHECK(e.number == tarnwick::err::kTypeMismatch);
      failed = true;
    }
    FUZZ_CHECK(failed == !readable);
    FUZZ_CHECK(filter.line_count() == model.count);

    FUZZ_CHECK(out.lines.size() <= 2);
    for (const std::string& written : out.lines) {
      FUZZ_CHECK(written == held_before || written == line);
    }
    if (out.lines.size() == 2) {
      FUZZ_CHECK(out.lines[0] == held_before && out.lines[1] == line);
    }
    FUZZ_CHECK(out.lines == model.written);

    if (stream) {
      const std::string_view shown = console.stream_bytes().substr(stream_checked);
      FUZZ_CHECK(shown == progress_bytes(model.count, line));
      stream_checked = console.stream_bytes().size();
    } else {
      FUZZ_CHECK(console.cursor_column() == 1);
      FUZZ_CHECK(console.cursor_row() >= 2 && console.cursor_row() <= 24);
    }

    if (failed) {
      // The line was shown but not kept: the held line stands, and the run
      // would end here.
      FUZZ_CHECK(filter.held_line() == held_before);
      break;
    }
    FUZZ_CHECK(filter.held_line() == line);
    for (int node = -20; node <= 120; ++node) {
      const int flag = filter.ghost_flag(node);
      FUZZ_CHECK(flag == 0 || flag == -1);
      FUZZ_CHECK(flag == model.flag(node));
    }
  }
  return 0;
}
