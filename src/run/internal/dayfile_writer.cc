#include "internal/dayfile_writer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fatal_error.h"
#include "internal/errno_map.h"
#include "internal/standard_output.h"
#include "system/system_calls.h"

namespace tarnwick {

namespace {

constexpr char kLineEnd[] = {0x0D, 0x0A};

bool is_the_input(const struct stat& info, const DayfileReader& input) {
  return input.is_open() && info.st_dev == input.device() && info.st_ino == input.inode();
}

// A new file is on disk only once the folder entry that names it is, so its
// folder is synced at closing. The folder is opened before the file is made:
// that sync can then not fail for want of a descriptor, and a failure here
// leaves nothing made. A folder that may not be read cannot be synced: -1,
// and the file's own sync is all there is.
int open_folder_of(const std::string& host) {
  const int folder = sys::open(folder_of(host).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) return folder;
  if (errno == EACCES) return -1;
  fatal_error(error_number_for(errno, FileOp::kCreate));
}

}  // namespace

DayfileWriter::DayfileWriter() = default;

DayfileWriter::~DayfileWriter() { finish(); }

void DayfileWriter::create(std::string_view name, const DayfileReader& input) {
  if (name.empty()) fatal_error(err::kBadFileNameOrNumber);
  create_resolved(resolve_file(name), input);
}

void DayfileWriter::create_resolved(const ResolvedFile& f, const DayfileReader& input) {
  if (f.dos.pattern) fatal_error(err::kBadFileName);
  if (input.is_open() && f.dos.full == input.full_path()) fatal_error(err::kFileAlreadyOpen);
  if (!f.dos.full.empty() && f.dos.full.back() == '\\') fatal_error(err::kPathFileAccessError);
  close();
  if (!buffer_) buffer_.reset(new char[kBufferSize]);

  // An existing file: it must not be the input by another name, nor a
  // directory, nor read-only (no write bit for its owner counts as read-only
  // even where the process could write it anyway, as root can).
  const char* host = f.host.c_str();
  struct stat info;
  const bool exists = sys::stat(host, &info) == 0;
  if (exists) {
    if (is_the_input(info, input)) fatal_error(err::kFileAlreadyOpen);
    if (is_standard_output(info)) {
      move_standard_output_off(info);
      fatal_error(err::kFileAlreadyOpen);
    }
    if (S_ISDIR(info.st_mode)) fatal_error(err::kPathFileAccessError);
    if ((info.st_mode & S_IWUSR) == 0) fatal_error(err::kPathFileAccessError);
    if (sys::access(host, W_OK) != 0) fatal_error(error_number_for(errno, FileOp::kCreate));
  }

  const int folder = exists ? -1 : open_folder_of(f.host);

  // No O_TRUNC: an existing file keeps its content until bytes go out.
  const int fd = sys::open(host, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  int failure = fd < 0 ? error_number_for(errno, FileOp::kCreate) : 0;
  if (failure == 0 && sys::fstat(fd, &info) != 0) {
    failure = error_number_for(errno, FileOp::kCreate);
  }
  // The name may have been pointed at the input since the test above.
  if (failure == 0 && is_the_input(info, input)) failure = err::kFileAlreadyOpen;
  if (failure == 0 && is_standard_output(info)) {
    move_standard_output_off(info);
    failure = err::kFileAlreadyOpen;
  }
  if (failure != 0) {
    if (fd >= 0) sys::close(fd);
    if (folder >= 0) sys::close(folder);
    fatal_error(failure);
  }

  fd_ = fd;
  regular_ = S_ISREG(info.st_mode);
  folder_fd_ = folder;
  if (!regular_ && folder_fd_ >= 0) {
    sys::close(folder_fd_);
    folder_fd_ = -1;
  }
  cut_pending_ = true;
  fill_ = 0;
  written_ = 0;
  write_back_from_ = 0;
}

void DayfileWriter::write_line(std::string_view line) {
  if (fd_ < 0) fatal_error(err::kBadFileNameOrNumber);
  // A line that leaves room to spare goes in with one copy; one that fills
  // the buffer goes the long way, which writes the block out when full.
  if (line.size() + sizeof kLineEnd < kBufferSize - fill_) {
    char* const at = buffer_.get() + fill_;
    if (!line.empty()) std::memcpy(at, line.data(), line.size());
    std::memcpy(at + line.size(), kLineEnd, sizeof kLineEnd);
    fill_ += line.size() + sizeof kLineEnd;
    return;
  }
  append(line.data(), line.size());
  append(kLineEnd, sizeof kLineEnd);
}

void DayfileWriter::append(const char* bytes, std::size_t count) {
  while (count > 0) {
    std::size_t take = kBufferSize - fill_;
    if (take > count) take = count;
    std::memcpy(buffer_.get() + fill_, bytes, take);
    fill_ += take;
    bytes += take;
    count -= take;
    if (fill_ == kBufferSize) write_out_full_buffer();
  }
}

void DayfileWriter::write_out_full_buffer() {
  int failure = cut_if_pending();
  if (failure == 0) failure = write_out(buffer_.get(), fill_);
  if (failure == 0) start_write_back(fill_);
  fill_ = 0;  // written, or dropped: a refused block is never written again
  if (failure == 0) return;
  if (failure == err::kDiskFull) release();  // it keeps what the disk took
  fatal_error(failure);
}

// Every kWriteBackStep bytes of a regular file the kernel is asked to start
// writing them to disk, so that the fsync at closing waits only for the
// rest. A hint only: its result is not looked at, and any failure of the
// disk is still met where it was, at a write or at the fsync.
void DayfileWriter::start_write_back(std::size_t written) {
  if (!regular_) return;
  written_ += static_cast<off_t>(written);
  if (written_ - write_back_from_ < kWriteBackStep) return;
  sys::start_write_back(fd_, write_back_from_, written_ - write_back_from_);
  write_back_from_ = written_;
}

int DayfileWriter::cut_if_pending() {
  if (!cut_pending_) return 0;
  if (regular_) {
    if (sys::truncate_to_zero(fd_) != 0) return error_number_for(errno, FileOp::kWrite);
  }
  cut_pending_ = false;
  return 0;
}

// NOLINTBEGIN(readability-make-member-function-const): these write and sync
// the output file, which this object stands for.
int DayfileWriter::write_out(const char* bytes, std::size_t count) {
  const int failure = sys::write_all(fd_, bytes, count);
  return failure != 0 ? error_number_for(failure, FileOp::kWrite) : 0;
}

int DayfileWriter::sync_if_regular() {
  if (!regular_) return 0;
  if (sys::fsync(fd_) != 0) return error_number_for(errno, FileOp::kWrite);
  return 0;
}

// A new file is on disk only once its directory entry is: the folder that
// holds it is synced too.
int DayfileWriter::sync_new_entry() {
  if (folder_fd_ < 0) return 0;
  const int failure = sys::fsync(folder_fd_) != 0 ? errno : 0;
  // Some file systems cannot sync a folder; the file itself is synced.
  if (failure != 0 && failure != EINVAL && failure != EROFS) {
    return error_number_for(failure, FileOp::kWrite);
  }
  return 0;
}
// NOLINTEND(readability-make-member-function-const)

int DayfileWriter::release() {
  const int result = sys::close(fd_);
  const int failure = errno;
  fd_ = -1;
  if (folder_fd_ >= 0) sys::close(folder_fd_);  // read only: nothing to lose
  folder_fd_ = -1;
  regular_ = false;
  cut_pending_ = false;
  fill_ = 0;
  if (result != 0) return error_number_for(failure, FileOp::kWrite);
  return 0;
}

int DayfileWriter::finish() {
  if (fd_ < 0) return 0;
  int failure = cut_if_pending();
  if (failure == 0) failure = write_out(buffer_.get(), fill_);
  fill_ = 0;
  if (failure == 0) failure = sync_if_regular();
  if (failure == 0) failure = sync_new_entry();
  const int closing = release();
  return failure != 0 ? failure : closing;
}

void DayfileWriter::close() {
  const int failure = finish();
  if (failure != 0) fatal_error(failure);
}

bool DayfileWriter::is_open() const { return fd_ >= 0; }

}  // namespace tarnwick
