#include "filter/event_keyword.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "filter/event_keyword_marks.h"
#include "support/exact_block.h"
#include "support/param_name.h"

namespace tarnwick {

// A keyword by its text, in the messages of failed checks.
void PrintTo(EventKeyword keyword, std::ostream* os) {
  if (keyword == EventKeyword::kNone) {
    *os << "no keyword";
  } else {
    *os << '"' << kEventKeywordTexts[static_cast<std::size_t>(keyword) - 1] << '"';
  }
}

namespace {

// Every way of searching this machine has, each held to the same answers:
// the one the program uses, and each it chooses from.
struct Search {
  const char* name;
  EventKeyword (*find)(std::string_view);
};

// A way that marks whole blocks is held to the others through the marks
// too: the line searched by the marks of a block that is the line alone,
// or that holds it after kBefore bytes and before more, the bytes around it
// the first keyword over and over, so that a candidate of the block outside
// the line, or one the line cuts short, shows. Each block is a heap block
// of exactly its size. A line longer than the marks can hold is searched as
// the marks search any line that lies outside the block marked last.
template <std::size_t kWay, std::size_t kBefore>
EventKeyword find_by_marks(std::string_view line) {
  constexpr std::string_view kAround = "BAUD CALL";
  const KeywordSearch& way = keyword_searches()[kWay];
  const std::size_t after = kBefore == 0 ? 0 : 70;
  test::ExactBlock block(kBefore + line.size() + after);
  for (std::size_t i = 0; i < block.size(); ++i) block.data()[i] = kAround[i % kAround.size()];
  std::copy(line.begin(), line.end(), block.data() + kBefore);
  KeywordMarks marks(way);
  std::vector<std::uint64_t> low_bytes(block.size() / 64 + 1);
  if (block.size() <= KeywordMarks::kMaxBlock)
    marks.mark(block.data(), block.size(), low_bytes.data());
  return marks.find(std::string_view(block.data() + kBefore, line.size()));
}

template <std::size_t kWay>
void add_ways_by_marks(std::vector<Search>& searches) {
  if (kWay >= keyword_searches().size()) return;
  const std::string name = keyword_searches()[kWay].name;
  static const std::string kNames[] = {name + " marks, the whole block",
                                       name + " marks, after 1 byte", name + " marks, after 37",
                                       name + " marks, after 63", name + " marks, after 64"};
  searches.push_back({kNames[0].c_str(), find_by_marks<kWay, 0>});
  searches.push_back({kNames[1].c_str(), find_by_marks<kWay, 1>});
  searches.push_back({kNames[2].c_str(), find_by_marks<kWay, 37>});
  searches.push_back({kNames[3].c_str(), find_by_marks<kWay, 63>});
  searches.push_back({kNames[4].c_str(), find_by_marks<kWay, 64>});
}

const std::vector<Search> kSearches = [] {
  std::vector<Search> searches = {{"default", find_event_keyword}};
  for (const KeywordSearch& search : keyword_searches()) {
    searches.push_back({search.name, search.find});
  }
  add_ways_by_marks<0>(searches);
  add_ways_by_marks<1>(searches);
  add_ways_by_marks<2>(searches);
  return searches;
}();

// The list lacks no search the processor can run, asked here apart from the
// code that makes the list.
TEST(FindEventKeyword, EverySearchTheMachineCanRunIsHeldToTheOthers) {
  const auto listed = [](std::string_view name) {
    return std::ranges::any_of(kSearches,
                               [&](const Search& search) { return search.name == name; });
  };
  EXPECT_TRUE(listed("portable"));
#if defined(__SSE2__)
  EXPECT_TRUE(listed("sse2"));
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) {
    EXPECT_TRUE(listed("avx2")) << "the machine has AVX2";
  }
#endif
}

struct KeywordCase {
  std::string_view line;
  EventKeyword keyword;
};

void PrintTo(const KeywordCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.line) << " holds " << ::testing::PrintToString(c.keyword);
}

class FirstKeywordOf : public ::testing::TestWithParam<KeywordCase> {};

TEST_P(FirstKeywordOf, Line) {
  const std::string line(GetParam().line);
  for (const Search& search : kSearches) {
    EXPECT_EQ(search.find(line), GetParam().keyword)
        << search.name << " search, line \"" << line << "\"";
  }
}

using K = EventKeyword;

// Tables of lines, each with the first keyword it holds: the rows are alike
// on purpose, one case each, its answer written by hand.

INSTANTIATE_TEST_SUITE_P(EachKeyword, FirstKeywordOf,
                         ::testing::Values(KeywordCase{"(1) 2400 BAUD CALL", K::kBaudCall},
                                           KeywordCase{"(1) Ghost Task started", K::kGhostTask},
                                           KeywordCase{"(1) Download PKZ204G.EXE", K::kDownload},
                                           KeywordCase{"(1) Upload FOO.ZIP", K::kUpload},
                                           KeywordCase{"(1) Loaded DOOR.EXE", K::kLoaded},
                                           KeywordCase{"(1) Chat Request", K::kChatRequest},
                                           KeywordCase{"(1) Deleted msg 5", K::kDeleted},
                                           KeywordCase{"(1) Entered msg 5", K::kEntered},
                                           KeywordCase{"(1) Read msg 5", K::kRead},
                                           KeywordCase{"System Startup", K::kSystemStartup},
                                           KeywordCase{"System Shutdown", K::kSystemShutdown},
                                           KeywordCase{"(1) External Event 3", K::kExternalEvent},
                                           KeywordCase{"(1) No Input", K::kNoInput},
                                           KeywordCase{"(1) Call Time Limit", K::kCallTimeLimit},
                                           KeywordCase{"(1) Invalid Logon", K::kInvalidLogon},
                                           KeywordCase{"(1) Loss of Carrier", K::kLossOfCarrier},
                                           KeywordCase{"(1) Logged off at 14:00", K::kLoggedOffAt}),
                         test::named_by_text<KeywordCase>);

INSTANTIATE_TEST_SUITE_P(
    TableOrderDecides, FirstKeywordOf,
    ::testing::Values(KeywordCase{"Ghost Task then BAUD CALL", K::kBaudCall},
                      KeywordCase{"Logged off at 9 after Download", K::kDownload},
                      KeywordCase{"Loss of Carrier, Logged off at 9", K::kLossOfCarrier},
                      KeywordCase{"System Shutdown after System Startup", K::kSystemStartup},
                      KeywordCase{"Read Entered Deleted", K::kDeleted},
                      KeywordCase{"Call Time Limit, Chat Request", K::kChatRequest},
                      KeywordCase{"Upload and Download", K::kDownload}),
    test::named_by_text<KeywordCase>);

INSTANTIATE_TEST_SUITE_P(
    ExactBytesOnly, FirstKeywordOf,
    ::testing::Values(
        KeywordCase{"", K::kNone}, KeywordCase{"(3) 14:22:07", K::kNone},
        KeywordCase{"Ready for transfer", K::kNone}, KeywordCase{"Message Read", K::kNone},
        KeywordCase{"read mail, download, baud call", K::kNone},
        KeywordCase{"BAUD  CALL", K::kNone}, KeywordCase{"BAUD CAL", K::kNone},
        KeywordCase{"Logged off", K::kNone}, KeywordCase{"Ghost", K::kNone},
        KeywordCase{"Read\tme", K::kNone},
        // keywords need no word boundary and may end the line
        KeywordCase{"xxDownloaded", K::kDownload}, KeywordCase{"ends with Read ", K::kRead},
        KeywordCase{"BAUD CALL", K::kBaudCall},
        // a start that fails must not hide a keyword starting inside it
        KeywordCase{"LLLoaded", K::kLoaded}, KeywordCase{"BAUD BAUD CALL", K::kBaudCall},
        KeywordCase{"System System Shutdown", K::kSystemShutdown},
        KeywordCase{"\xC4\xC4 Upload \xFF", K::kUpload}),
    test::named_by_text<KeywordCase>);

// The search must find what a plain search of each keyword in turn finds.
// Lines are pieced together from bits of keywords, so near misses abound.
EventKeyword first_by_plain_search(std::string_view line) {
  for (std::size_t k = 0; k < kEventKeywordTexts.size(); ++k) {
    if (line.find(kEventKeywordTexts[k]) != std::string_view::npos) {
      return static_cast<EventKeyword>(k + 1);
    }
  }
  return EventKeyword::kNone;
}

// The lines of one marked block may be searched in any order, and any of
// them again: each gives what the portable search gives for it. The lines
// are pieces of the block that end where the next begins, or overlap it.
TEST(KeywordMarks, LinesOfABlockInAnyOrder) {
  std::string text;
  std::vector<std::pair<std::size_t, std::size_t>> lines;  // start, size
  for (std::size_t k = 0; k < kEventKeywordTexts.size(); ++k) {
    const std::size_t start = text.size();
    text += "(" + std::to_string(k) + ") " + std::string(kEventKeywordTexts[k]) + " and " +
            std::string(kEventKeywordTexts[(k * 7) % kEventKeywordTexts.size()]);
    lines.emplace_back(start, text.size() - start);
    lines.emplace_back(start + 4, 3);  // the keyword's first bytes alone
    text += "\r\n";
  }
  lines.emplace_back(0, text.size());
  lines.emplace_back(lines[3].first, lines[6].first - lines[3].first);
  test::ExactBlock block(text.size());
  std::copy(text.begin(), text.end(), block.data());
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < lines.size(); ++i) order.insert(order.end(), {i, i});
  for (std::size_t i = lines.size(); i-- > 0;) order.push_back(i);
  std::mt19937 random(5);
  for (int round = 0; round < 200; ++round) order.push_back(random() % lines.size());
  for (const KeywordSearch& way : keyword_searches()) {
    KeywordMarks marks(way);
    std::vector<std::uint64_t> low_bytes(block.size() / 64 + 1);
    marks.mark(block.data(), block.size(), low_bytes.data());
    for (std::size_t step = 0; step < order.size(); ++step) {
      const auto [start, size] = lines[order[step]];
      const std::string_view line(block.data() + start, size);
      ASSERT_EQ(marks.find(line), find_event_keyword_portable(line))
          << way.name << ", step " << step << ", line " << order[step];
    }
  }
}

// Lines noted as a reader splits them, in order, each ended by a low byte:
// the keyword kept for each is what the portable search gives, whether the
// lines noted before it were all the lines of the block or left some out
// (lines that end otherwise, which are searched by their place and passed
// over), and a keyword cut by a line's end or spanning two lines counts for
// neither.
TEST(KeywordMarks, NotedLinesAsTheyStand) {
  std::string text;
  std::vector<std::pair<std::size_t, std::size_t>> lines;  // start, size
  std::mt19937 random(11);
  for (int i = 0; i < 60; ++i) {
    const std::size_t start = text.size();
    const std::string_view keyword = kEventKeywordTexts[random() % kEventKeywordTexts.size()];
    switch (random() % 4) {
      case 0:
        text += "(0" + std::to_string(i % 10) + ") " + std::string(keyword) + " at " +
                std::string(kEventKeywordTexts[random() % kEventKeywordTexts.size()]);
        break;
      case 1:
        text += "(1) no keyword";
        break;
      case 2:  // cut by its end
        text += std::string(keyword.substr(0, keyword.size() - 1));
        break;
      default:  // a keyword whole, then one cut, the line ending in it
        text += std::string(keyword) + " " + std::string(keyword.substr(0, 4));
        break;
    }
    lines.emplace_back(start, text.size() - start);
    text += random() % 5 == 0 ? "\r" : "\r\n";
  }
  test::ExactBlock block(text.size());
  std::copy(text.begin(), text.end(), block.data());
  for (const KeywordSearch& way : keyword_searches()) {
    for (const int every : {1, 2, 3}) {
      KeywordMarks marks(way);
      std::vector<std::uint64_t> low_bytes(block.size() / 64 + 1);
      marks.mark(block.data(), block.size(), low_bytes.data());
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto [start, size] = lines[i];
        const std::string_view line(block.data() + start, size);
        if (i % every == 0) {
          // A line not noted is passed over, as the reader passes a line
          // it reads another way.
          if (i > 0 && (i - 1) % every != 0) marks.pass_to(start);
          ASSERT_EQ(marks.note_line(start + size), find_event_keyword_portable(line))
              << way.name << ", every " << every << ", line " << i << " noted";
        }
        // A piece of the line noted, at its start, is no line noted.
        const std::string_view front = line.substr(0, size / 2);
        ASSERT_EQ(marks.find(front), find_event_keyword_portable(front))
            << way.name << ", every " << every << ", the front of line " << i;
        ASSERT_EQ(marks.find(line), find_event_keyword_portable(line))
            << way.name << ", every " << every << ", line " << i << " \"" << line << "\"";
      }
    }
    // The same bytes marked again, now another text, hold no line noted
    // before.
    KeywordMarks marks(way);
    std::vector<std::uint64_t> low_bytes(block.size() / 64 + 1);
    const std::string_view first(block.data(), std::string_view("(01) Download").size());
    std::copy_n("(01) Download\r\n", first.size() + 2, block.data());
    marks.mark(block.data(), block.size(), low_bytes.data());
    ASSERT_EQ(marks.note_line(first.size()), EventKeyword::kDownload) << way.name;
    ASSERT_EQ(marks.find(first), EventKeyword::kDownload) << way.name;
    std::fill_n(block.data(), first.size(), 'x');
    marks.mark(block.data(), block.size(), low_bytes.data());
    ASSERT_EQ(marks.find(first), EventKeyword::kNone) << way.name;
    std::copy(text.begin(), text.end(), block.data());
  }
}

TEST(FindEventKeyword, AgreesWithPlainSearchOnPiecedLines) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> pick_keyword(0, kEventKeywordTexts.size() - 1);
  std::uniform_int_distribution<int> pick_count(0, 6);
  std::uniform_int_distribution<int> pick_kind(0, 3);
  int with_keyword = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string line;
    const int pieces = pick_count(random);
    for (int p = 0; p < pieces; ++p) {
      const std::string_view keyword = kEventKeywordTexts[pick_keyword(random)];
      switch (pick_kind(random)) {
        case 0:  // the whole keyword
          line += keyword;
          break;
        case 1:  // its front
          line += keyword.substr(0, keyword.size() - 1);
          break;
        case 2:  // its back
          line += keyword.substr(1);
          break;
        default:
          line += ' ';
          break;
      }
    }
    const EventKeyword expected = first_by_plain_search(line);
    if (expected != EventKeyword::kNone) {
      ++with_keyword;
    }
    for (const Search& search : kSearches) {
      ASSERT_EQ(search.find(line), expected) << search.name << " search, line \"" << line << "\"";
    }
  }
  EXPECT_GT(with_keyword, 1000);  // the lines did hold keywords
}

// Texts a line is filled with around the keyword: one that no keyword
// starts in, one of a keyword's first byte over and over, and the keywords
// each without its last byte, one after the other, where the vector searches
// find a candidate at nearly every step and must reject it.
const std::vector<std::string>& backgrounds() {
  static const std::vector<std::string> kBackgrounds = [] {
    std::string near_misses;
    for (const std::string_view keyword : kEventKeywordTexts) {
      near_misses += keyword.substr(0, keyword.size() - 1);
    }
    return std::vector<std::string>{"x", "L", near_misses};
  }();
  return kBackgrounds;
}

// The keyword, and the near misses of it: cut short by a byte, its first,
// second, middle and last byte changed (a letter to the other case).
std::vector<std::string> keyword_and_near_misses(std::string_view keyword) {
  std::vector<std::string> texts = {std::string(keyword),
                                    std::string(keyword.substr(0, keyword.size() - 1))};
  for (const std::size_t at :
       {std::size_t{0}, std::size_t{1}, keyword.size() / 2, keyword.size() - 1}) {
    std::string changed(keyword);
    const char c = changed[at];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    changed[at] = static_cast<char>(letter ? c ^ 0x20 : c + 1);
    texts.push_back(changed);
  }
  return texts;
}

// Every length up to three of the widest search's 32-byte steps, the byte
// the last step reads beyond them and a 16-byte step more, and past that;
// longer lines, and the longest event line and beyond.
constexpr std::size_t kEveryLengthUpTo = 3 * 32 + 1 + 16 + 16;
constexpr std::size_t kLongLengths[] = {200, 1001};
constexpr std::size_t kLongestLengths[] = {32766, 40000};

// Where a text goes in a line of size bytes: everywhere in a short line, up
// to the line's end, which cuts the text short; in a longer one at its
// start, around its middle and everywhere near its end, fewer of them in the
// longest.
std::vector<std::size_t> places_in(std::size_t size) {
  const bool longest = size > 1001;
  const std::size_t head = longest ? 8 : 48;
  const std::size_t middle = longest ? 8 : 40;
  const std::size_t tail = longest ? 48 : 150;
  std::vector<std::size_t> places;
  for (std::size_t at = 0; at < size; ++at) {
    const bool near_an_end = at < head || size - at <= tail;
    const bool mid = at >= size / 2 && at < size / 2 + middle;
    if (size <= kEveryLengthUpTo || near_an_end || mid) places.push_back(at);
  }
  return places;
}

std::string keyword_name(const ::testing::TestParamInfo<std::size_t>& info) {
  return test::name_of_text(kEventKeywordTexts[info.param]);
}

// Each keyword and each near miss of it at every place of lines of every
// length, in each background, each line in a heap block of exactly its size
// (test::ExactBlock): every search gives what the portable one gives, and
// that is the keyword where it stands whole in a line that holds no other,
// and in a short line what a plain search for each keyword in turn finds.
class EveryPlaceOfEveryLength : public ::testing::TestWithParam<std::size_t> {};

TEST_P(EveryPlaceOfEveryLength, SearchesAgreeWithThePortableOne) {
  const std::string_view keyword = kEventKeywordTexts[GetParam()];
  const auto found = static_cast<EventKeyword>(GetParam() + 1);
  std::vector<std::size_t> sizes;
  for (std::size_t size = 0; size <= kEveryLengthUpTo; ++size) sizes.push_back(size);
  sizes.insert(sizes.end(), std::begin(kLongLengths), std::end(kLongLengths));
  sizes.insert(sizes.end(), std::begin(kLongestLengths), std::end(kLongestLengths));
  const std::vector<std::string> texts = keyword_and_near_misses(keyword);
  for (const std::string& background : backgrounds()) {
    ASSERT_EQ(first_by_plain_search(background + background), EventKeyword::kNone);
    const bool plain = background == "x";
    for (const std::size_t size : sizes) {
      test::ExactBlock line(size);
      for (std::size_t i = 0; i < size; ++i) line.data()[i] = background[i % background.size()];
      for (const std::size_t at : places_in(size)) {
        // In the longest lines the keyword whole and cut short only.
        const std::size_t text_count = size > 1001 ? 2 : texts.size();
        for (std::size_t t = 0; t < text_count; ++t) {
          const std::string& text = texts[t];
          const std::size_t length = std::min(text.size(), size - at);
          std::copy_n(text.begin(), length, line.data() + at);
          const EventKeyword expected = find_event_keyword_portable(line.view());
          if (plain) {
            const bool whole = t == 0 && length == text.size();
            ASSERT_EQ(expected, whole ? found : EventKeyword::kNone)
                << "portable search, \"" << text << "\" at " << at << " of " << size;
          } else if (size <= kEveryLengthUpTo) {
            ASSERT_EQ(expected, first_by_plain_search(line.view()))
                << "portable search, \"" << text << "\" at " << at << " of " << size << " in \""
                << background.substr(0, 12) << "\"";
          }
          for (const Search& search : kSearches) {
            if (search.find == find_event_keyword_portable) continue;  // gave expected
            ASSERT_EQ(search.find(line.view()), expected)
                << search.name << " search, \"" << text << "\" at " << at << " of " << size
                << " in \"" << background.substr(0, 12) << "\"";
          }
          for (std::size_t i = at; i < at + length; ++i) {
            line.data()[i] = background[i % background.size()];
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachKeyword, EveryPlaceOfEveryLength,
                         ::testing::Range(std::size_t{0}, kEventKeywordTexts.size()), keyword_name);

}  // namespace
}  // namespace tarnwick
