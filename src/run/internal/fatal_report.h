// The report of a fatal run-time error: the message table and the report
// line with its error address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarnwick {

// The message of an error number; "Unprintable error" for one without.
std::string_view error_text(int number);

// Where in the main sequence an error arose: the second half of the error
// address. The values are listed in the README.
enum class Step : std::uint16_t {
  kStart = 0x0008,         // the standard descriptors and the console
  kSetup = 0x0010,         // setting up the filter's state
  kCommandLine = 0x0020,   // command line and usage screen
  kTitle = 0x0030,         // clearing the screen, the title line
  kExistence = 0x0040,     // the existence test of the input dayfile
  kMissingInput = 0x0048,  // the missing-input message
  kOpen = 0x0050,          // opening the input dayfile
  kCreate = 0x0060,        // creating the output dayfile
  kEndTest = 0x0070,       // main loop: the end test
  kReadLine = 0x0080,      // main loop: reading an event line
  kProcessLine = 0x0090,   // main loop: filtering an event line
  kClosingText = 0x00A0,   // closing: "Closing files and purging buffers..."
  kCloseAll = 0x00B0,      // closing: closing both dayfiles
  kDone = 0x00C0,          // closing: "Done..."
  kEnd = 0x00D0,           // ending the program
};

// The first half of every error address: the program's own.
inline constexpr std::uint16_t kCodeAddress = 0x1E2B;

// "<text> in line 0 of module TARNWICK at address ssss:oooo", made without
// taking memory, so that it can report that there is none left.
struct ReportLine {
  char text[80];
  std::size_t length;
  std::string_view view() const { return std::string_view(text, length); }
};
ReportLine report_line(int number, Step step);

}  // namespace tarnwick
