#include "filter/event_keyword.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/param_name.h"

namespace tarnwick {
namespace {

// Every way of searching this machine has, each held to the same answers:
// the one the program uses, and each it chooses from.
struct Search {
  const char* name;
  EventKeyword (*find)(std::string_view);
};
const std::vector<Search> kSearches = [] {
  std::vector<Search> searches = {{"default", find_event_keyword}};
  for (const KeywordSearch& search : keyword_searches()) {
    searches.push_back({search.name, search.find});
  }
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
  *os << ::testing::PrintToString(c.line) << " holds ";
  if (c.keyword == EventKeyword::kNone) {
    *os << "no keyword";
  } else {
    *os << '"' << kEventKeywordTexts[static_cast<std::size_t>(c.keyword) - 1] << '"';
  }
}

// The cases are named by their lines.
std::string line_name(const ::testing::TestParamInfo<KeywordCase>& info) {
  return test::name_of_text(info.param.line);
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

// Tables of lines, each with the first keyword it holds.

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
                         line_name);

INSTANTIATE_TEST_SUITE_P(
    TableOrderDecides, FirstKeywordOf,
    ::testing::Values(KeywordCase{"Ghost Task then BAUD CALL", K::kBaudCall},
                      KeywordCase{"Logged off at 9 after Download", K::kDownload},
                      KeywordCase{"Loss of Carrier, Logged off at 9", K::kLossOfCarrier},
                      KeywordCase{"System Shutdown after System Startup", K::kSystemStartup},
                      KeywordCase{"Read Entered Deleted", K::kDeleted},
                      KeywordCase{"Call Time Limit, Chat Request", K::kChatRequest},
                      KeywordCase{"Upload and Download", K::kDownload}),
    line_name);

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
    line_name);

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

// Each keyword at every place of lines of every length up to 100, in a line
// of letters that start no keyword, and of bytes that nearly do: the vector
// search's steps, its last step taken from the line's end and its padded
// short lines all meet keywords at their edges. The copy of the line ends
// where the line ends, so a read beyond it would be caught by a sanitizer.
TEST(FindEventKeyword, KeywordsAtEveryPlaceOfEveryLength) {
  for (const char filler : {'x', 'B', 'L', 'A', 'o'}) {
    for (const std::string_view keyword : kEventKeywordTexts) {
      for (std::size_t size = 0; size <= 100; ++size) {
        for (std::size_t at = 0; at <= size; ++at) {
          std::string line(size, filler);
          line.replace(at, keyword.size(), keyword);
          line.resize(size);
          const std::string exact(line);
          const EventKeyword expected = first_by_plain_search(exact);
          for (const Search& search : kSearches) {
            ASSERT_EQ(search.find(exact), expected)
                << search.name << " search, line \"" << exact << "\"";
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarnwick
