// The ECMA-48 control sequences that the console sends a terminal, and the
// cursor placement, built here alone: by the frame builder, and by the
// signal handler that puts the terminal back. The handler may take no
// memory, so the placement is written into a buffer that the caller gives.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarnwick::control {

inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kResetAttributes = "\x1b[0m";
inline constexpr std::string_view kEraseAll = "\x1b[2J";
inline constexpr std::string_view kGreyOnBlack = "\x1b[37;40m";
inline constexpr char kBell = '\x07';
inline constexpr char kCancel = '\x18';  // CAN: ends a control sequence cut short

// "ESC [ row ; column H": two numbers of up to 10 digits.
inline constexpr std::size_t kLongestPlacement = 2 + 10 + 1 + 10 + 1;

// A number in decimal, written to out (room for 10 bytes); gives its length.
inline std::size_t put_decimal(char* out, unsigned value) {
  char digits[10];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (std::size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

// The cursor placement at (row, column), written to out (room for
// kLongestPlacement bytes); gives its length.
inline std::size_t put_cursor_placement(char* out, unsigned row, unsigned column) {
  std::size_t n = 0;
  out[n++] = '\x1b';
  out[n++] = '[';
  n += put_decimal(out + n, row);
  out[n++] = ';';
  n += put_decimal(out + n, column);
  out[n++] = 'H';
  return n;
}

inline constexpr std::size_t kLongestRestore =
    kResetAttributes.size() + kLongestPlacement + kShowCursor.size();

// What gives the terminal back after the run's frames: the attributes reset,
// the cursor placed at (row, column), or left where it is when row is 0, and
// shown. Written to out (room for kLongestRestore bytes); gives its length.
inline std::size_t put_restore(char* out, unsigned row, unsigned column) {
  std::size_t n = 0;
  for (const char c : kResetAttributes) out[n++] = c;
  if (row != 0) n += put_cursor_placement(out + n, row, column);
  for (const char c : kShowCursor) out[n++] = c;
  return n;
}

}  // namespace tarnwick::control
