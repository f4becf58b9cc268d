#include "run/dayfile_reader.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "base/fatal_error.h"
#include "internal/dayfile_lock.h"
#include "internal/errno_map.h"
#include "internal/standard_output.h"
#include "system/system_calls.h"

namespace tarnwick {

namespace {

// The bytes that end or break a line; all four are low bytes (below 0x20),
// which the block's marks find.
constexpr char kNul = DayfileReader::kNul;
constexpr char kLineFeed = DayfileReader::kLineFeed;
constexpr char kCarriageReturn = DayfileReader::kCarriageReturn;
constexpr char kCtrlZ = DayfileReader::kCtrlZ;

bool is_special(char c) {
  return c == kNul || c == kLineFeed || c == kCarriageReturn || c == kCtrlZ;
}

// After an ENOENT: whether the directory that should hold the file is absent.
bool directory_missing(const std::string& host_path) {
  struct stat info;
  if (sys::stat(folder_of(host_path).c_str(), &info) != 0) return true;
  return !S_ISDIR(info.st_mode);
}

// Opened without waiting: the name may have been given to a FIFO or a
// device since the existence test, and an open must not hang on one.
OwnedFd open_for_reading(const std::string& host) {
  const int fd = sys::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) return OwnedFd(fd);
  const int failure = errno;
  const bool missing = failure == ENOENT && directory_missing(host);
  fatal_error(error_number_for(failure, FileOp::kOpen, missing));
}

}  // namespace

DayfileReader::DayfileReader() = default;

DayfileReader::~DayfileReader() { close(); }

void DayfileReader::open(std::string_view name) {
  if (name.empty()) fatal_error(err::kBadFileNameOrNumber);
  open_resolved(resolve_file(name));
}

void DayfileReader::open_resolved(const ResolvedFile& f) {
  if (f.dos.pattern) fatal_error(err::kBadFileName);
  if (!f.dos.full.empty() && f.dos.full.back() == '\\') fatal_error(err::kFileNotFound);
  close();
  // Made once, zeroed: one byte past the largest block for the NUL that
  // ends it.
  if (!buffer_) buffer_ = std::make_unique<char[]>(kBufferSize + 1);
  block_ = buffer_.get();
  if (!line_) line_.reset(new char[kMaxEventLine]);
  std::string full_path = f.dos.full;

  OwnedFd file = open_for_reading(f.host);
  // Only an ordinary file is a dayfile, as the existence test said; anything
  // else is no longer the file that was found.
  struct stat info;
  if (sys::fstat(file.get(), &info) != 0) fatal_error(error_number_for(errno, FileOp::kOpen));
  if (!S_ISREG(info.st_mode)) fatal_error(err::kFileNotFound);
  // The stream would go into the input.
  if (keep_stream_out_of(info)) fatal_error(err::kFileAlreadyOpen);
  // Back to reads that wait.
  if (sys::set_blocking(file.get()) != 0) fatal_error(error_number_for(errno, FileOp::kOpen));
  // Locked while it is open, so that no run writes it meanwhile.
  lock_dayfile(file, sys::LockKind::kShared, FileOp::kOpen);

  fd_ = std::move(file);
  full_path_ = std::move(full_path);
  identity_ = identity_of(info);
  fill_ = 0;
  position_ = 0;
  buffer_[0] = kNul;  // the byte after the block, which is empty
  bytes_read_ = 0;
  size_at_open_ = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  end_ = false;
  line_length_ = 0;
}

bool DayfileReader::refill() {
  const ssize_t got = sys::read(fd_.get(), buffer_.get(), kBufferSize);
  if (got < 0) fatal_error(error_number_for(errno, FileOp::kRead));
  position_ = 0;
  fill_ = static_cast<std::size_t>(got);
  if (got == 0) {
    buffer_[0] = kNul;  // no line starts here
    end_ = true;
    check_not_shortened();
    return false;
  }
  bytes_read_ += static_cast<std::uint64_t>(got);
  return true;
}

// At the end of the file: a file that ends short of its size at the open,
// or is now shorter than what was read from it, was cut while it was read
// (a dayfile rotated under the run), and its last line may be a fragment.
// That is a failure of the input, not its end. A size of 0 at the open is
// no length (a /proc file, or a file still empty then): such a file is read
// to its end. So is a file that ends short of a size that has not changed
// and that holds no blocks on a disk: a pseudo file system's, whose size is
// no length either (a sysfs file is a page, its content shorter).
void DayfileReader::check_not_shortened() const {
  if (size_at_open_ == 0) return;
  struct stat info;
  if (sys::fstat(fd_.get(), &info) != 0) fatal_error(error_number_for(errno, FileOp::kRead));
  const std::uint64_t size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  if (size < bytes_read_) fatal_error(err::kDeviceIoError);
  const bool size_is_no_length = size == size_at_open_ && info.st_blocks == 0;
  if (bytes_read_ < size_at_open_ && !size_is_no_length) fatal_error(err::kDeviceIoError);
}

bool DayfileReader::read_next_block() {
  if (keeper_ != nullptr) keeper_->before_reuse();
  if (!refill()) return false;
  index_block();
  return true;
}

// One pass over the block marks its low bytes (below 0x20), 64 to a word,
// and where keywords may start in it; the line ends are then found from the
// marks, without looking at the bytes between them again, and the keywords
// of a line from its marks. The NUL after the block, and its bit, end every
// search of the bits within the block.
void DayfileReader::index_block() {
  keyword_marks_.mark(buffer_.get(), fill_, low_bytes_);
  buffer_[fill_] = kNul;
  const std::uint64_t end_bit = std::uint64_t{1} << (fill_ % 64);
  if (fill_ % 64 == 0) {
    low_bytes_[fill_ / 64] = end_bit;  // a word past those marked
  } else {
    low_bytes_[fill_ / 64] |= end_bit;
  }
}

// The first NUL, LF, CR or Ctrl-Z of the block at or after from, or fill_.
std::size_t DayfileReader::next_special(std::size_t from) const {
  if (from >= fill_) return fill_;
  std::size_t word = from / 64;
  std::uint64_t bits = low_bytes_[word] & (~std::uint64_t{0} << (from % 64));
  for (;;) {
    while (bits == 0) {
      ++word;
      if (word * 64 >= fill_) return fill_;
      bits = low_bytes_[word];
    }
    const std::size_t at = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
    if (is_special(buffer_[at])) return at;
    bits &= bits - 1;
  }
}

void DayfileReader::refuse_past_end() { fatal_error(err::kInputPastEnd); }

void DayfileReader::append(const char* bytes, std::size_t count) {
  if (count > kMaxEventLine - line_length_) fatal_error(err::kIllegalFunctionCall);
  std::memcpy(line_.get() + line_length_, bytes, count);
  line_length_ += count;
}

// A line in the buffer that ends in a carriage return not followed by a
// line feed, or any other line.
std::string_view DayfileReader::read_line_slowly(std::size_t start) {
  const char* const block = buffer_.get();
  const std::size_t special = next_special(start);
  if (fill_ - special >= 2 && block[special] == kCarriageReturn) {
    position_ = special + 1;
    if (block[position_] == kLineFeed) {
      ++position_;
    } else if (block[position_] == kCtrlZ) {
      end_ = true;
    }
    return std::string_view(block + start, special - start);
  }
  return gather_line();
}

// Any other line is gathered from the buffer, and from as many refills as it
// spans, into a buffer of its own.
std::string_view DayfileReader::gather_line() {
  if (keeper_ != nullptr) keeper_->before_reuse();
  line_length_ = 0;
  // Whether the byte just taken was a line feed of the text: a carriage
  // return right after one is text too.
  bool after_line_feed = false;
  for (;;) {
    if (position_ == fill_ && !read_next_block()) break;
    const char* block = buffer_.get();
    const char* run = block + position_;
    const char* special = block + next_special(position_);
    if (special != run) {
      append(run, static_cast<std::size_t>(special - run));
      after_line_feed = false;
    }
    position_ = static_cast<std::size_t>(special - block);
    if (position_ == fill_) continue;

    const char c = *special;
    if (c == kCtrlZ) {
      end_ = true;
      break;
    }
    ++position_;
    if (c == kNul) {
      after_line_feed = false;
    } else if (c == kLineFeed) {
      append(special, 1);
      after_line_feed = true;
    } else if (after_line_feed) {  // a carriage return after a line feed
      append(special, 1);
      after_line_feed = false;
    } else {  // the carriage return that ends the line
      if (position_ == fill_ && !read_next_block()) break;
      if (buffer_[position_] == kLineFeed) {
        ++position_;
      } else if (buffer_[position_] == kCtrlZ) {
        end_ = true;
      }
      break;
    }
  }
  return std::string_view(line_.get(), line_length_);
}

void DayfileReader::close() {
  if (!fd_.is_open()) return;
  (void)fd_.close();  // read only: nothing can be lost here
  end_ = true;
  line_ahead_ = false;
  fill_ = 0;
  position_ = 0;
  buffer_[0] = kNul;  // no line starts here
}

bool DayfileReader::is_open() const { return fd_.is_open(); }

const std::string& DayfileReader::full_path() const { return full_path_; }

FileIdentity DayfileReader::identity() const { return identity_; }

}  // namespace tarnwick
