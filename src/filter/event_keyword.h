// The event keywords of a dayfile line and what each makes the filter do:
// 17 texts in a fixed order. When a line holds several, the first of them in
// this order decides what the line is, wherever the others stand in the line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "filter/keyword_place.h"

namespace tarnwick {

// What a line's keyword makes the filter do with the line.
enum class KeywordAction : std::uint8_t {
  kNone,        // no keyword: the line is only held, as every line is
  kNewCall,     // the held line and this one are written, and whatever ran
                // on the held line's node is over
  kGhostTask,   // a Ghost Task session starts on the held line's node
  kEvent,       // written unless a Ghost Task session runs on the line's node
  kEndSession,  // ends the node's Ghost Task session, or is written
};

// The keywords by name, in table order: EventKeyword(i + 1) is row i of
// kEventKeywords.
enum class EventKeyword {
  kNone,  // the line holds none of the keywords
  kBaudCall,
  kGhostTask,
  kDownload,
  kUpload,
  kLoaded,
  kChatRequest,
  kDeleted,
  kEntered,
  kRead,
  kSystemStartup,
  kSystemShutdown,
  kExternalEvent,
  kNoInput,
  kCallTimeLimit,
  kInvalidLogon,
  kLossOfCarrier,
  kLoggedOffAt,
};

struct KeywordRow {
  EventKeyword keyword;
  std::string_view text;  // matched byte for byte, case-sensitively, anywhere in a line
  KeywordAction action;
};

// The one table of the keywords. The texts, the actions and the searches'
// tables are all taken from it.
// clang-format off
inline constexpr std::array<KeywordRow, 17> kEventKeywords = {{
    {EventKeyword::kBaudCall,       "BAUD CALL",       KeywordAction::kNewCall},
    {EventKeyword::kGhostTask,      "Ghost Task",      KeywordAction::kGhostTask},
    {EventKeyword::kDownload,       "Download",        KeywordAction::kEvent},
    {EventKeyword::kUpload,         "Upload",          KeywordAction::kEvent},
    {EventKeyword::kLoaded,         "Loaded",          KeywordAction::kEvent},
    {EventKeyword::kChatRequest,    "Chat Request",    KeywordAction::kEvent},
    {EventKeyword::kDeleted,        "Deleted",         KeywordAction::kEvent},
    {EventKeyword::kEntered,        "Entered",         KeywordAction::kEvent},
    {EventKeyword::kRead,           "Read ",           KeywordAction::kEvent},
    {EventKeyword::kSystemStartup,  "System Startup",  KeywordAction::kEvent},
    {EventKeyword::kSystemShutdown, "System Shutdown", KeywordAction::kEvent},
    {EventKeyword::kExternalEvent,  "External Event",  KeywordAction::kEvent},
    {EventKeyword::kNoInput,        "No Input",        KeywordAction::kEvent},
    {EventKeyword::kCallTimeLimit,  "Call Time Limit", KeywordAction::kEvent},
    {EventKeyword::kInvalidLogon,   "Invalid Logon",   KeywordAction::kEvent},
    {EventKeyword::kLossOfCarrier,  "Loss of Carrier", KeywordAction::kEvent},
    {EventKeyword::kLoggedOffAt,    "Logged off at",   KeywordAction::kEndSession},
}};
// clang-format on

constexpr bool rows_in_keyword_order() {
  for (std::size_t i = 0; i < kEventKeywords.size(); ++i) {
    if (kEventKeywords[i].keyword != static_cast<EventKeyword>(i + 1)) return false;
  }
  return true;
}
static_assert(rows_in_keyword_order(), "row i of the table must be EventKeyword(i + 1)");

constexpr bool texts_apart() {
  for (std::size_t a = 0; a < kEventKeywords.size(); ++a) {
    for (std::size_t b = a + 1; b < kEventKeywords.size(); ++b) {
      if (kEventKeywords[a].text == kEventKeywords[b].text) return false;
    }
  }
  return true;
}
static_assert(texts_apart(), "a keyword stands in the table once");

// The keyword texts, in table order; entry i is EventKeyword(i + 1).
inline constexpr std::array<std::string_view, kEventKeywords.size()> kEventKeywordTexts = [] {
  std::array<std::string_view, kEventKeywords.size()> texts{};
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = kEventKeywords[i].text;
  return texts;
}();

// What each keyword makes the filter do, by its number: kNone for none,
// else its row's action.
inline constexpr std::array<KeywordAction, kEventKeywords.size() + 1> kKeywordActions = [] {
  std::array<KeywordAction, kEventKeywords.size() + 1> actions{};
  actions[0] = KeywordAction::kNone;
  for (std::size_t i = 0; i < kEventKeywords.size(); ++i) actions[i + 1] = kEventKeywords[i].action;
  return actions;
}();

// What the keyword makes the filter do.
constexpr KeywordAction action_of(EventKeyword keyword) {
  return kKeywordActions[static_cast<std::size_t>(keyword)];
}

// The first keyword, in table order, that occurs anywhere in line. Uses the
// fastest search the machine can run, chosen on the first call.
EventKeyword find_event_keyword(std::string_view line);

// The same search one byte at a time, on any machine.
EventKeyword find_event_keyword_portable(std::string_view line);

#if defined(__SSE2__)
// The same search sixteen positions at a time (SSE2, baseline on x86-64).
EventKeyword find_event_keyword_sse2(std::string_view line);

// The same search 32 positions at a time; only where the machine has AVX2.
EventKeyword find_event_keyword_avx2(std::string_view line);

// The marks of a whole block of size bytes: in low_bytes its bytes below
// 0x20, 64 to a word (bit i of word w for byte 64 w + i, the bits past size
// clear), and from places on, in the order they stand, the keywords that
// stand whole in the block, each checked where the search of the same name
// finds a candidate; gives the end of the places written (at most one a
// byte). The block is below 65,520 bytes, so that a place's ends fit in
// their 16 bits. Reads only the block's bytes.
KeywordPlace* mark_keywords_sse2(const char* block, std::size_t size, KeywordPlace* places,
                                 std::uint64_t* low_bytes);
KeywordPlace* mark_keywords_avx2(const char* block, std::size_t size, KeywordPlace* places,
                                 std::uint64_t* low_bytes);
// Whether this machine can run the AVX2 search (asks the processor).
bool have_avx2();
#endif

// A way of searching, by its name ("portable", "sse2", "avx2"): a line at a
// time, and, where the way has it, a whole block marked at once (none for
// the portable search).
struct KeywordSearch {
  const char* name;
  EventKeyword (*find)(std::string_view line);
  KeywordPlace* (*mark)(const char* block, std::size_t size, KeywordPlace* places,
                        std::uint64_t* low_bytes);
};

// Every search this machine can run, the portable one first and the one
// find_event_keyword uses last. Safe to call at any time, even from another
// file's static initializer.
std::span<const KeywordSearch> keyword_searches();

}  // namespace tarnwick
