// The portable keyword search: one byte at a time, on any machine. Every
// other search is held to it.
#include "filter/event_keyword.h"

#include <cstddef>
#include <string_view>

#include "internal/keyword_match.h"

namespace tarnwick {

using namespace keyword_match;

namespace {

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

// The best keyword, ahead of best in table order, that starts at data[pos];
// or best.
[[gnu::always_inline]] inline int best_at(const char* data, std::size_t size, std::size_t pos,
                                          int best) {
  const auto byte = static_cast<unsigned char>(data[pos]);
  const int candidates = kFirstByte.count[byte];
  for (int i = 0; i < candidates; ++i) {
    const int k = kFirstByte.keyword[byte][i];
    if (k >= best) {
      break;
    }
    // Every keyword has a second byte: comparing it first sorts out most
    // candidates before the whole comparison.
    if (size - pos >= 2 && data[pos + 1] == kEventKeywordTexts[k][1] &&
        keyword_at(k, data, size, pos)) {
      return k;
    }
  }
  return best;
}

}  // namespace

// One pass over the line: at each position, only the keywords that begin
// with the byte there are compared, and only those ahead of the best found so
// far. The first keyword of the table ends the search at once.
EventKeyword find_event_keyword_portable(std::string_view line) {
  const char* const data = line.data();
  const std::size_t size = line.size();
  int best = kKeywordCount;  // index of the best keyword found, or none
  for (std::size_t pos = 0; pos < size && best > 0; ++pos) {
    best = best_at(data, size, pos, best);
  }
  return keyword_of(best);
}

}  // namespace tarnwick
