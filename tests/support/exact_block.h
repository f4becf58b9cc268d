// Bytes in a heap block of exactly their size: a scan that reads one byte
// past their end reads past the block, which AddressSanitizer reports (a
// std::string, with room to spare behind its bytes, would hide it).
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace tarnwick::test {

class ExactBlock {
 public:
  explicit ExactBlock(std::size_t size) : size_(size), bytes_(new char[size]) {}
  char* data() { return bytes_.get(); }
  char* end() { return bytes_.get() + size_; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {bytes_.get(), size_}; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> bytes_;
};

}  // namespace tarnwick::test
