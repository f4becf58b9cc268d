// How a cell's byte is drawn on a terminal: the glyph that code page 437
// gives it, in UTF-8; or, on a terminal without UTF-8, the byte itself for
// 0x20..0x7E and '?' for every other byte. Neither form ever yields a control
// byte, so nothing on the screen can act on the terminal.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarnwick {

// The Unicode code point of the byte's code page 437 glyph (0x00 and 0x20
// are blanks, 0xFF is U+00A0).
char32_t cp437_code_point(unsigned char byte);

// The UTF-8 form of that glyph: 1 to 3 bytes, from a fixed table.
std::string_view cp437_utf8(unsigned char byte);

// The glyph on a terminal without UTF-8, and of every byte of the stream
// on a terminal: the printable ASCII bytes as they are, every other byte '?'.
constexpr char ascii_glyph(unsigned char byte) {
  return (byte >= 0x20 && byte <= 0x7E) ? static_cast<char>(byte) : '?';
}

}  // namespace tarnwick
