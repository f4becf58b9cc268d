#include "base/low_byte_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tarnwick {
namespace {

// A text of length bytes without a low byte, of bytes that sit at the edges
// of the test (0x20, 0x7F, 0x80, 0xA0, 0xFF).
std::string plain_text(std::size_t length) {
  const std::string fill =
      "\x20\x7f\x80\xa0\xff\x21"
      "abc\xe0";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    text.push_back(fill[i % fill.size()]);
  }
  return text;
}

// A low byte at every position of texts around the 16-byte blocks and the
// 8-byte words after them.
TEST(LowByteScan, FindsTheFirstLowByteAtEveryPosition) {
  for (std::size_t length = 0; length <= 50; ++length) {
    const std::string text = plain_text(length);
    const char* begin = text.data();
    EXPECT_EQ(find_low_byte(begin, begin + length), begin + length) << "none in " << length;
    for (std::size_t at = 0; at < length; ++at) {
      for (char low : {'\x00', '\x07', '\x1f'}) {
        std::string with = text;
        with[at] = low;
        if (at + 1 < length) {
          with[at + 1] = '\x01';  // a second one later does not hide the first
        }
        EXPECT_EQ(find_low_byte(with.data(), with.data() + length) - with.data(),
                  static_cast<long>(at))
            << "length " << length << " at " << at << " byte " << int(low);
      }
    }
  }
}

// copy_plain copies exactly the text when it has no low byte, and refuses
// any text with one, wherever it stands; it never writes past n bytes.
TEST(LowByteScan, CopyPlainCopiesOnlyTextsWithoutLowBytes) {
  for (std::size_t length = 0; length <= 50; ++length) {
    const std::string text = plain_text(length);
    std::string out(length + 8, '#');
    ASSERT_TRUE(copy_plain(out.data(), text.data(), length)) << "length " << length;
    EXPECT_EQ(out, text + std::string(8, '#'));
    for (std::size_t at = 0; at < length; ++at) {
      std::string with = text;
      with[at] = '\x0d';
      std::string refused(length + 8, '#');
      EXPECT_FALSE(copy_plain(refused.data(), with.data(), length))
          << "length " << length << " at " << at;
      EXPECT_EQ(refused.substr(length), std::string(8, '#'));
    }
  }
}

// Only the low bytes that are wanted end the search; the others are passed.
TEST(LowByteScan, FindsTheFirstWantedLowByte) {
  const auto is_line_break = [](char byte) { return byte == '\r' || byte == '\n'; };
  for (std::size_t length = 0; length <= 50; ++length) {
    std::string text = plain_text(length);
    for (std::size_t i = 0; i < length; i += 3) {
      text[i] = '\x07';  // low, but not wanted
    }
    const char* begin = text.data();
    EXPECT_EQ(find_low_byte_if(begin, begin + length, is_line_break), begin + length)
        << "none in " << length;
    for (std::size_t at = 0; at < length; ++at) {
      std::string with = text;
      with[at] = '\n';
      EXPECT_EQ(find_low_byte_if(with.data(), with.data() + length, is_line_break) - with.data(),
                static_cast<long>(at))
          << "length " << length << " at " << at;
    }
  }
}

// The marks of 64 bytes have the bit of each low byte set, and no other.
TEST(LowByteScan, MarksEveryLowByteOfSixtyFour) {
  const std::string text = plain_text(64);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  EXPECT_EQ(low_byte_marks(bytes), 0u);
  for (std::size_t at = 0; at < 64; ++at) {
    for (char low : {'\x00', '\x0d', '\x1f'}) {
      std::string with = text;
      const std::size_t second = (at + 37) % 64;
      with[at] = low;
      with[second] = '\x1a';
      const std::uint64_t expected = (std::uint64_t{1} << at) | (std::uint64_t{1} << second);
      EXPECT_EQ(low_byte_marks(reinterpret_cast<const unsigned char*>(with.data())), expected)
          << "at " << at << " byte " << int(low);
    }
  }
}

}  // namespace
}  // namespace tarnwick
