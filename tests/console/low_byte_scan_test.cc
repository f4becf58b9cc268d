#include "console/low_byte_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

// A low byte at every position of texts around the 16-byte blocks and the
// 8-byte words after them, among bytes that sit at the edges of the test
// (0x20, 0x7F, 0x80, 0xA0, 0xFF).
TEST(LowByteScan, FindsTheFirstLowByteAtEveryPosition) {
  const std::string fill = "\x20\x7f\x80\xa0\xff\x21" "abc\xe0";
  for (std::size_t length = 0; length <= 50; ++length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      text.push_back(fill[i % fill.size()]);
    }
    const char* begin = text.data();
    EXPECT_EQ(find_low_byte(begin, begin + length), begin + length) << "none in " << length;
    for (std::size_t at = 0; at < length; ++at) {
      for (char low : {'\x00', '\x07', '\x1f'}) {
        std::string with = text;
        with[at] = low;
        if (at + 1 < length) {
          with[at + 1] = '\x01';  // a second one later does not hide the first
        }
        EXPECT_EQ(find_low_byte(with.data(), with.data() + length) - with.data(), static_cast<long>(at))
            << "length " << length << " at " << at << " byte " << int(low);
      }
    }
  }
}

// copy_plain copies exactly the text when it has no low byte, and refuses
// any text with one, wherever it stands; it never writes past n bytes.
TEST(LowByteScan, CopyPlainCopiesOnlyTextsWithoutLowBytes) {
  const std::string fill = "\x20\x7f\x80\xa0\xff\x21" "abc\xe0";
  for (std::size_t length = 0; length <= 50; ++length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      text.push_back(fill[i % fill.size()]);
    }
    std::string out(length + 8, '#');
    ASSERT_TRUE(copy_plain(out.data(), text.data(), length)) << "length " << length;
    EXPECT_EQ(out, text + std::string(8, '#'));
    for (std::size_t at = 0; at < length; ++at) {
      std::string with = text;
      with[at] = '\x0d';
      std::string refused(length + 8, '#');
      EXPECT_FALSE(copy_plain(refused.data(), with.data(), length)) << "length " << length << " at " << at;
      EXPECT_EQ(refused.substr(length), std::string(8, '#'));
    }
  }
}

}  // namespace
}  // namespace tarnwick
