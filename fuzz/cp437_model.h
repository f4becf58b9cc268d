// What a terminal must show of a screen byte, for the models: the PC's code
// page 437 as its chart prints it, sixteen glyphs a row. Written here apart
// from the program's glyph table, and in another form, so that a slip in
// either (a wrong glyph, two rows swapped) is caught by the other.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tarnwick::fuzz {

// Rows 0x00 to 0xF0 of the chart. Byte 0x00 is drawn as a blank, byte 0xFF
// is the no-break space.
inline constexpr std::u32string_view kCodePage437[16] = {
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",       // 0x00
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼",       // 0x10
    U" !\"#$%&'()*+,-./",      // 0x20
    U"0123456789:;<=>?",       // 0x30
    U"@ABCDEFGHIJKLMNO",       // 0x40
    U"PQRSTUVWXYZ[\\]^_",      // 0x50
    U"`abcdefghijklmno",       // 0x60
    U"pqrstuvwxyz{|}~⌂",       // 0x70
    U"ÇüéâäàåçêëèïîìÄÅ",       // 0x80
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",       // 0x90
    U"áíóúñÑªº¿⌐¬½¼¡«»",       // 0xA0
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",       // 0xB0
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧",       // 0xC0
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",       // 0xD0
    U"αßΓπΣσµτΦΘΩδ∞φε∩",       // 0xE0
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",  // 0xF0
};

// The code point that a cell holding each byte shows: its glyph above on a
// UTF-8 terminal; on any other, the byte itself for 0x20..0x7E and '?' for
// every other byte.
constexpr std::array<char32_t, 256> model_glyphs(bool utf8) {
  std::array<char32_t, 256> glyphs{};
  for (std::size_t byte = 0; byte < glyphs.size(); ++byte) {
    if (utf8) {
      glyphs[byte] = kCodePage437[byte / 16][byte % 16];
    } else {
      glyphs[byte] = byte >= 0x20 && byte <= 0x7E ? static_cast<char32_t>(byte) : U'?';
    }
  }
  return glyphs;
}

// Every row holds sixteen glyphs, none of them a control character, so that
// a slip in typing the chart cannot shift the bytes after it.
constexpr bool chart_is_whole() {
  for (const std::u32string_view row : kCodePage437) {
    if (row.size() != 16) return false;
    for (const char32_t glyph : row) {
      if (glyph < 0x20 || (glyph >= 0x7F && glyph <= 0x9F)) return false;
    }
  }
  return true;
}
static_assert(chart_is_whole());

}  // namespace tarnwick::fuzz
