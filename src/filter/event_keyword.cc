#include "filter/event_keyword.h"

#include <cstddef>
#include <cstring>

namespace tarnwick {

namespace {

constexpr int kKeywordCount = static_cast<int>(kEventKeywordTexts.size());

// For every byte value, the keywords that begin with it, in table order.
// No byte begins more than three of them.
struct FirstByteTable {
  static constexpr int kMaxPerByte = 3;
  unsigned char count[256] = {};
  unsigned char keyword[256][kMaxPerByte] = {};
};

constexpr FirstByteTable make_first_byte_table() {
  FirstByteTable table;
  for (int k = 0; k < kKeywordCount; ++k) {
    const auto first = static_cast<unsigned char>(kEventKeywordTexts[k][0]);
    table.keyword[first][table.count[first]] = static_cast<unsigned char>(k);
    ++table.count[first];
  }
  return table;
}

constexpr FirstByteTable kFirstByte = make_first_byte_table();

constexpr bool all_keywords_have_two_bytes() {
  for (const std::string_view keyword : kEventKeywordTexts) {
    if (keyword.size() < 2) {
      return false;
    }
  }
  return true;
}
static_assert(all_keywords_have_two_bytes());

}  // namespace

// One pass over the line: at each position, only the keywords that begin
// with the byte there are compared, and only those ahead of the best found so
// far. The first keyword of the table ends the search at once.
EventKeyword find_event_keyword(std::string_view line) {
  const char* const data = line.data();
  const std::size_t size = line.size();
  int best = kKeywordCount;  // index of the best keyword found, or none
  for (std::size_t pos = 0; pos < size && best > 0; ++pos) {
    const auto byte = static_cast<unsigned char>(data[pos]);
    const int candidates = kFirstByte.count[byte];
    for (int i = 0; i < candidates; ++i) {
      const int k = kFirstByte.keyword[byte][i];
      if (k >= best) {
        break;
      }
      const std::string_view keyword = kEventKeywordTexts[k];
      // Every keyword has a second byte: comparing it first sorts out most
      // candidates before the full comparison.
      if (size - pos >= keyword.size() && data[pos + 1] == keyword[1] &&
          std::memcmp(data + pos, keyword.data(), keyword.size()) == 0) {
        best = k;
        break;
      }
    }
  }
  if (best == kKeywordCount) {
    return EventKeyword::kNone;
  }
  return static_cast<EventKeyword>(best + 1);
}

}  // namespace tarnwick
