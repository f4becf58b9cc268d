/*
 * Turns an error number and the step that failed into the one-line text of the fatal report.
 */
#include "run/fatal_report.h"

namespace tarnwick {

// The cases repeat the err constants as bare numbers, so a constant added there also needs a case
// here; until then its number falls to the default text.
std::string_view error_text(int number) {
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
}

namespace {

void append_hex4(std::string& out, std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Takes the highest four bits first and keeps leading zeros, so 0x2F gives "002F".
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

}  // namespace

std::string report_line(int number, Step step) {
  std::string line(error_text(number));
  line += " in line 0 of module TARNWICK at address ";
  append_hex4(line, kCodeAddress);
  line += ':';
  // The cast keeps the low 16 bits of the step, which is all that four hex digits can show.
  append_hex4(line, static_cast<std::uint16_t>(step));
  return line;
}

}  // namespace tarnwick
