// The event keywords of a dayfile line: 17 texts in a fixed order. When a
// line holds several, the first of them in this order decides what the line
// is, wherever the others stand in the line.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace tarnwick {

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

// The keyword texts, in their order; entry i is EventKeyword(i + 1). Each is
// matched byte for byte, case-sensitively, anywhere in a line.
// clang-format off
inline constexpr std::array<std::string_view, 17> kEventKeywordTexts = {
    "BAUD CALL",      "Ghost Task",      "Download",       "Upload",
    "Loaded",         "Chat Request",    "Deleted",        "Entered",
    "Read ",          "System Startup",  "System Shutdown", "External Event",
    "No Input",       "Call Time Limit", "Invalid Logon",  "Loss of Carrier",
    "Logged off at",
};
// clang-format on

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
// Whether this machine can run the AVX2 search (asks the processor).
bool have_avx2();
#endif

// A way of searching, by its name ("portable", "sse2", "avx2").
struct KeywordSearch {
  const char* name;
  EventKeyword (*find)(std::string_view line);
};

// Every search this machine can run, the portable one first and the one
// find_event_keyword uses last. Safe to call at any time, even from another
// file's static initializer.
std::span<const KeywordSearch> keyword_searches();

}  // namespace tarnwick
