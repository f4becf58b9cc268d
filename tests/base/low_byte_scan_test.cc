#include "base/low_byte_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/exact_block.h"

namespace tarnwick {
namespace {

using test::ExactBlock;

// The bytes around the edge of the test (0x20, 0x7F, 0x80, 0xA0, 0xFF),
// none of them a low byte, repeated to fill a text.
constexpr char kPlain[] =
    "\x20\x7f\x80\xa0\xff\x21"
    "abc\xe0";
constexpr std::size_t kPlainSize = sizeof kPlain - 1;

// A text of size bytes without a low byte, in a heap block of exactly that
// size, so that a read past the text is reported by AddressSanitizer.
ExactBlock plain_text(std::size_t size) {
  ExactBlock text(size);
  for (std::size_t i = 0; i < size; ++i) text.data()[i] = kPlain[i % kPlainSize];
  return text;
}

char plain_at(std::size_t i) { return kPlain[i % kPlainSize]; }

// Every length up to three 32-byte steps, one byte and a 16-byte step more,
// and past that; then a block of the reader, and the longest event line.
std::vector<std::size_t> sizes() {
  std::vector<std::size_t> all;
  for (std::size_t size = 0; size <= 3 * 32 + 1 + 16 + 16; ++size) all.push_back(size);
  for (const std::size_t size : {1000, 3072, 32766}) all.push_back(size);
  return all;
}

// Every place of a short text; of a long one, those near its ends and its
// middle.
std::vector<std::size_t> places_in(std::size_t size) {
  std::vector<std::size_t> places;
  for (std::size_t at = 0; at < size; ++at) {
    if (size <= 200 || at < 80 || size - at <= 80 || (at >= size / 2 && at < size / 2 + 40)) {
      places.push_back(at);
    }
  }
  return places;
}

// A low byte at every place, with a second one after it that must not hide
// the first.
TEST(LowByteScan, FindsTheFirstLowByteAtEveryPosition) {
  for (const std::size_t size : sizes()) {
    ExactBlock text = plain_text(size);
    EXPECT_EQ(find_low_byte(text.data(), text.end()), text.end()) << "none in " << size;
    for (const std::size_t at : places_in(size)) {
      for (const char low : {'\x00', '\x07', '\x1f'}) {
        text.data()[at] = low;
        if (at + 1 < size) text.data()[at + 1] = '\x01';
        ASSERT_EQ(find_low_byte(text.data(), text.end()) - text.data(), static_cast<long>(at))
            << "size " << size << " at " << at << " byte " << int(low);
        // And from every start before it, in a short text.
        if (size <= 64) {
          for (std::size_t from = 0; from <= at; ++from) {
            ASSERT_EQ(find_low_byte(text.data() + from, text.end()) - text.data(),
                      static_cast<long>(at))
                << "size " << size << " at " << at << " from " << from;
          }
        }
        text.data()[at] = plain_at(at);
        if (at + 1 < size) text.data()[at + 1] = plain_at(at + 1);
      }
    }
  }
}

// copy_plain copies exactly the text when it has no low byte, and refuses
// any text with one, wherever it stands; it never writes past n bytes.
TEST(LowByteScan, CopyPlainCopiesOnlyTextsWithoutLowBytes) {
  for (const std::size_t size : sizes()) {
    ExactBlock text = plain_text(size);
    std::string out(size + 8, '#');
    ASSERT_TRUE(copy_plain(out.data(), text.data(), size)) << "size " << size;
    EXPECT_TRUE(out == std::string(text.view()) + std::string(8, '#')) << "size " << size;
    for (const std::size_t at : places_in(size)) {
      text.data()[at] = '\x0d';
      std::string refused(size + 8, '#');
      ASSERT_FALSE(copy_plain(refused.data(), text.data(), size))
          << "size " << size << " at " << at;
      ASSERT_EQ(refused.substr(size), std::string(8, '#')) << "size " << size << " at " << at;
      text.data()[at] = plain_at(at);
    }
  }
}

// copy_text copies exactly the n bytes, whatever they are, at every length,
// and writes nothing past them.
TEST(LowByteScan, CopyTextCopiesExactlyTheText) {
  std::string out;
  for (const std::size_t size : sizes()) {
    ExactBlock text = plain_text(size);
    for (std::size_t i = 0; i < size; i += 5) text.data()[i] = static_cast<char>(i % 32);
    out.assign(sizes().back() + 8, '#');
    copy_text(out.data(), text.data(), size);
    EXPECT_TRUE(out.substr(0, size + 8) == std::string(text.view()) + std::string(8, '#'))
        << "size " << size;
  }
}

// copy_checked copies every byte, whatever they are, and says whether none
// was a low byte, wherever one stands; it never writes past n bytes.
TEST(LowByteScan, CopyCheckedCopiesAllAndTellsWhetherPlain) {
  for (const std::size_t size : sizes()) {
    ExactBlock text = plain_text(size);
    std::string out(size + 8, '#');
    ASSERT_TRUE(copy_checked(out.data(), text.data(), size)) << "size " << size;
    EXPECT_TRUE(out == std::string(text.view()) + std::string(8, '#')) << "size " << size;
    for (const std::size_t at : places_in(size)) {
      for (const char low : {'\x00', '\x0d', '\x1f'}) {
        text.data()[at] = low;
        std::string copied(size + 8, '#');
        ASSERT_FALSE(copy_checked(copied.data(), text.data(), size))
            << "size " << size << " at " << at << " byte " << int(low);
        ASSERT_TRUE(copied == std::string(text.view()) + std::string(8, '#'))
            << "size " << size << " at " << at;
      }
      text.data()[at] = plain_at(at);
    }
  }
}

// Only the low bytes that are wanted end the search; the others are passed.
TEST(LowByteScan, FindsTheFirstWantedLowByte) {
  const auto is_line_break = [](char byte) { return byte == '\r' || byte == '\n'; };
  for (const std::size_t size : sizes()) {
    ExactBlock text = plain_text(size);
    for (std::size_t i = 0; i < size; i += 3) text.data()[i] = '\x07';  // low, not wanted
    EXPECT_EQ(find_low_byte_if(text.data(), text.end(), is_line_break), text.end())
        << "none in " << size;
    for (const std::size_t at : places_in(size)) {
      const char before = text.data()[at];
      text.data()[at] = '\n';
      ASSERT_EQ(find_low_byte_if(text.data(), text.end(), is_line_break) - text.data(),
                static_cast<long>(at))
          << "size " << size << " at " << at;
      text.data()[at] = before;
    }
  }
}

// The marks of 64 bytes have the bit of each low byte set, and no other.
TEST(LowByteScan, MarksEveryLowByteOfSixtyFour) {
  ExactBlock text = plain_text(64);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  EXPECT_EQ(low_byte_marks(bytes), 0u);
  for (std::size_t at = 0; at < 64; ++at) {
    for (const char low : {'\x00', '\x0d', '\x1f'}) {
      const std::size_t second = (at + 37) % 64;
      text.data()[at] = low;
      text.data()[second] = '\x1a';
      const std::uint64_t expected = (std::uint64_t{1} << at) | (std::uint64_t{1} << second);
      EXPECT_EQ(low_byte_marks(bytes), expected) << "at " << at << " byte " << int(low);
      text.data()[at] = plain_at(at);
      text.data()[second] = plain_at(second);
    }
  }
}

}  // namespace
}  // namespace tarnwick
