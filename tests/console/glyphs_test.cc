/*
 * Checks how each of the 256 screen bytes is shown, as a code page 437 character in UTF-8 or as
 * plain ASCII. A small decoder turns the UTF-8 text back into a code point, so the text and the
 * code point table are checked against each other as well as against known values.
 */
#include "internal/glyphs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tarnwick {
namespace {

// Decodes one UTF-8 sequence of 1 to 3 bytes; 0 when it is not well formed.
char32_t decode(std::string_view s) {
  // char may be signed, so bytes from 0x80 up are made unsigned before they are masked and
  // compared.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.size() == 1 && b(0) < 0x80) return b(0);
  if (s.size() == 2 && (b(0) & 0xE0) == 0xC0 && (b(1) & 0xC0) == 0x80) {
    const char32_t cp = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    // Refuses a longer form than needed: C1 81 would give 0x41, which one byte can hold. For a
    // valid pair, C3 A9 gives (3 << 6) | 0x29 = 0xE9.
    return cp >= 0x80 ? cp : 0;
  }
  if (s.size() == 3 && (b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80) {
    // E2 96 88 gives 0x2000 | 0x580 | 0x08 = 0x2588.
    const char32_t cp = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    return cp >= 0x800 ? cp : 0;
  }
  return 0;
}

TEST(Glyphs, KnownCodePoints) {
  const std::pair<unsigned char, char32_t> known[] = {
      {0x00, 0x0020}, {0x01, 0x263A}, {0x07, 0x2022}, {0x0A, 0x25D9}, {0x0D, 0x266A},
      {0x1B, 0x2190}, {0x1F, 0x25BC}, {0x20, 0x0020}, {0x41, 0x0041}, {0x7E, 0x007E},
      {0x7F, 0x2302}, {0x80, 0x00C7}, {0x9E, 0x20A7}, {0xB0, 0x2591}, {0xC4, 0x2500},
      {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xE3, 0x03C0}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  for (const auto& [byte, cp] : known) {
    EXPECT_EQ(cp437_code_point(byte), cp) << "byte " << int(byte);
    EXPECT_EQ(decode(cp437_utf8(byte)), cp) << "byte " << int(byte);
  }
  EXPECT_EQ(cp437_utf8(0xDB), "\xe2\x96\x88");
  EXPECT_EQ(cp437_utf8(0x82), "\xc3\xa9");
}

// Every byte has its own glyph (0x00 and 0x20 share the blank), each glyph is
// well-formed UTF-8, and none is a control character of the terminal.
TEST(Glyphs, EveryByteIsAPrintableGlyph) {
  std::set<char32_t> seen;
  for (unsigned b = 0; b < 256; ++b) {
    const std::string_view utf8 = cp437_utf8(static_cast<unsigned char>(b));
    const char32_t cp = decode(utf8);
    ASSERT_NE(cp, 0u) << "byte " << b;
    EXPECT_EQ(cp, cp437_code_point(static_cast<unsigned char>(b)));
    EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) << "byte " << b;
    // Byte 0x00 is left out of the set because its blank would make 0x20 look like a duplicate.
    if (b != 0x00) {
      EXPECT_TRUE(seen.insert(cp).second) << "byte " << b;
    }
  }
}

TEST(Glyphs, AsciiFallback) {
  for (unsigned b = 0; b < 256; ++b) {
    // 0x7F is a control character in ASCII, so it gets the question mark although it has a glyph
    // in UTF-8.
    const char expected = (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : '?';
    EXPECT_EQ(ascii_glyph(static_cast<unsigned char>(b)), expected) << "byte " << b;
  }
}

}  // namespace
}  // namespace tarnwick
