/*
 * Builds the report of a fatal error by appending pieces in order to one ReportLine: the message
 * looked up by number, fixed wording, then the two hex halves of the address. The line's length is
 * both the next write position and the final size, so the order of the calls is the order of the
 * text.
 */
#include "internal/fatal_report.h"

namespace tarnwick {

std::string_view error_text(int number) {
  // clang-format off
  switch (number) {
    case 5: return "Illegal function call";
    case 7: return "Out of memory";
    case 13: return "Type mismatch";
    case 14: return "Out of string space";
    case 25: return "Device fault";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 55: return "File already open";
    case 57: return "Device I/O error";
    case 61: return "Disk full";
    case 62: return "Input past end of file";
    case 64: return "Bad file name";
    case 67: return "Too many files";
    case 68: return "Device unavailable";
    case 70: return "Permission denied";
    case 71: return "Disk not ready";
    case 72: return "Disk-media error";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    default: return "Unprintable error";
  }
  // clang-format on
}

namespace {

// The caller keeps the total within the array; length alone marks the end.
void append(ReportLine& line, std::string_view text) {
  for (char c : text) line.text[line.length++] = c;
}

void append_hex4(ReportLine& line, std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Highest four bits first, so leading zeros stay: 0x0050 gives 0, 0, 5, 0.
  for (int shift = 12; shift >= 0; shift -= 4) append(line, {&kDigits[(value >> shift) & 0xF], 1});
}

}  // namespace

// The longest text is 23 characters and the rest 50: it always fits.
ReportLine report_line(int number, Step step) {
  // The braces zero length, which append uses as its first index.
  ReportLine line{};
  append(line, error_text(number));
  append(line, " in line 0 of module TARNWICK at address ");
  append_hex4(line, kCodeAddress);
  append(line, ":");
  append_hex4(line, static_cast<std::uint16_t>(step));
  return line;
}

}  // namespace tarnwick
