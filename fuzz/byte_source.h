// Takes a fuzz input apart into the small values a target needs. Once the
// bytes run out, every value is 0 and every text is empty, so a target never
// reads past the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarnwick::fuzz {

class ByteSource {
 public:
  ByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return position_ == size_; }
  std::size_t remaining() const { return size_ - position_; }

  std::uint8_t byte() {
    if (empty()) return 0;
    return data_[position_++];
  }

  // A byte taken as a two's-complement value, -128 to 127.
  int signed_byte() {
    const int value = byte();
    return value < 128 ? value : value - 256;
  }

  std::uint16_t u16() {
    const std::uint16_t high = byte();
    return static_cast<std::uint16_t>(high << 8 | byte());
  }

  std::uint32_t u32() {
    const std::uint32_t high = u16();
    return high << 16 | u16();
  }

  // Up to count bytes, fewer when the input ends first.
  std::string_view bytes(std::size_t count) {
    if (count > remaining()) count = remaining();
    const std::string_view text(reinterpret_cast<const char*>(data_ + position_), count);
    position_ += count;
    return text;
  }

  // Everything not taken yet.
  std::string_view rest() { return bytes(remaining()); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace tarnwick::fuzz
