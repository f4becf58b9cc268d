#include "internal/stream_sink.h"

#include <cstring>

#include "internal/glyphs.h"
#include "system/system_calls.h"

namespace tarnwick {

StreamSink::StreamSink() = default;

StreamSink::StreamSink(int fd, bool safe_for_terminal)
    : fd_(fd),
      safe_for_terminal_(safe_for_terminal),
      plain_limit_(fd >= 0 && !safe_for_terminal ? kCapacity : 0),
      buffer_(new char[kCapacity]) {}

// A text that fills the buffer (it is written out the moment it is full), a
// text for a terminal, or one being collected.
void StreamSink::put_text_slowly(std::string_view text) {
  if (safe_for_terminal_) {
    append_safe(text.data(), text.size());
  } else {
    append(text.data(), text.size());
  }
}

void StreamSink::flush() {
  if (fd_ < 0 || used_ == 0) {
    return;
  }
  // A refused write is passed over: the stream goes on without those bytes.
  (void)sys::write_all(fd_, buffer_.get(), used_);
  used_ = 0;
}

void StreamSink::append(const char* bytes, std::size_t count) {
  if (fd_ < 0) {
    collected_.append(bytes, count);
    return;
  }
  while (count > 0) {
    if (used_ == kCapacity) {
      flush();
    }
    std::size_t room = kCapacity - used_;
    std::size_t n = count < room ? count : room;
    std::memcpy(buffer_.get() + used_, bytes, n);
    used_ += n;
    bytes += n;
    count -= n;
  }
  if (used_ == kCapacity) {
    flush();
  }
}

void StreamSink::append_safe(const char* bytes, std::size_t count) {
  char chunk[256];
  while (count > 0) {
    const std::size_t n = count < sizeof chunk ? count : sizeof chunk;
    for (std::size_t i = 0; i < n; ++i) {
      chunk[i] = ascii_glyph(static_cast<unsigned char>(bytes[i]));
    }
    append(chunk, n);
    bytes += n;
    count -= n;
  }
}

}  // namespace tarnwick
