#include "internal/dayfile_writer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fatal_error.h"
#include "base/low_byte_scan.h"
#include "internal/errno_map.h"
#include "internal/standard_output.h"
#include "system/system_calls.h"

namespace tarnwick {

namespace {

constexpr char kLineEnd[] = {0x0D, 0x0A};

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool is_the_input(const struct stat& info, const DayfileReader& input) {
  return input.is_open() && info.st_dev == input.device() && info.st_ino == input.inode();
}

// What stood at the output's name when it was tested.
struct TestedName {
  bool exists = false;  // a file is there, through the link if the name is one
  bool link = false;    // the name is a symbolic link (to nothing, if no file)
  struct stat file {};  // the file
};

// The name is looked at without following a final link, then through it. A
// name that is not there is a new file; a link to nothing is not followed
// to make one (the create below refuses it). Any other failure is the
// create's.
TestedName test_name(const char* host) {
  TestedName tested;
  if (sys::stat_at(AT_FDCWD, host, &tested.file, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return tested;
    fatal_error(error_number_for(errno, FileOp::kCreate));
  }
  tested.link = S_ISLNK(tested.file.st_mode);
  if (tested.link && sys::stat(host, &tested.file) != 0) {
    if (errno == ENOENT) return tested;
    fatal_error(error_number_for(errno, FileOp::kCreate));
  }
  tested.exists = true;
  return tested;
}

// A file that is a dayfile in use already: the input by another name, or
// the file that standard output writes to, which is then moved off it. 55,
// else 0 with the file noted as a dayfile of the run.
int check_not_in_use(const struct stat& file, const DayfileReader& input) {
  if (is_the_input(file, input)) return err::kFileAlreadyOpen;
  note_dayfile(file);
  if (!is_standard_output(file)) return 0;
  move_standard_output_off(file);
  return err::kFileAlreadyOpen;
}

// An existing file: it must be in use as no other dayfile, nor be a
// directory, nor read-only (no write bit for its owner counts as read-only
// even where the process could write it anyway, as root can).
void check_existing(const char* host, const struct stat& file, const DayfileReader& input) {
  if (const int in_use = check_not_in_use(file, input); in_use != 0) fatal_error(in_use);
  if (S_ISDIR(file.st_mode)) fatal_error(err::kPathFileAccessError);
  if ((file.st_mode & S_IWUSR) == 0) fatal_error(err::kPathFileAccessError);
  if (sys::access(host, W_OK) != 0) fatal_error(error_number_for(errno, FileOp::kCreate));
}

// Opens the file that was tested, and no other. A new file is made here and
// now, never through a link, and not over a file that took its name since
// the test (EEXIST). An existing one is opened through a final link only if
// the name was a link at the test: one planted since then is refused
// (ELOOP). No open waits, not even on a FIFO with no reader (ENXIO). -1
// with failure set to the fatal error.
int open_tested(const char* host, const TestedName& tested, int& failure) {
  const int flags = tested.exists ? O_WRONLY | O_NONBLOCK | (tested.link ? 0 : O_NOFOLLOW)
                                  : O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
  const int fd = sys::open(host, flags | O_CLOEXEC, 0666);
  if (fd >= 0) return fd;
  // The tested file is gone from the name, or a link stands in its place.
  if (tested.exists && (errno == ENOENT || errno == ELOOP)) {
    failure = err::kPathFileAccessError;
  } else {
    failure = error_number_for(errno, FileOp::kCreate);
  }
  return -1;
}

// What was opened is what was tested: the same file, still writable by its
// owner, or a new regular file; and no dayfile that is in use. 0 or the
// fatal error.
int check_opened(const TestedName& tested, const struct stat& opened, const DayfileReader& input) {
  if (const int in_use = check_not_in_use(opened, input); in_use != 0) return in_use;
  if (tested.exists) {
    if (!same_file(opened, tested.file)) return err::kPathFileAccessError;
    if ((opened.st_mode & S_IWUSR) == 0) return err::kPathFileAccessError;
  } else if (!S_ISREG(opened.st_mode)) {
    return err::kPathFileAccessError;
  }
  return 0;
}

// The open did not wait; the writes do, as on any output.
int make_blocking(int fd) {
  const int flags = sys::fcntl(fd, F_GETFL);
  if (flags < 0 || sys::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return error_number_for(errno, FileOp::kCreate);
  }
  return 0;
}

// A regular output is locked for as long as it is open, so that a second
// run on it, or another program that locks it, neither cuts it nor writes
// into it. The lock belongs to the open file, not to the process: another
// open of the same file in this process is kept off too. A file system
// that has no locks leaves the output unlocked. 0 or the fatal error.
int lock_output(int fd) {
  if (sys::lock_for_writing(fd) == 0) return 0;
  switch (errno) {
    case EAGAIN:
    case EACCES:
      return err::kFileAlreadyOpen;
    case ENOLCK:
    case EINVAL:
    case EOPNOTSUPP:
      return 0;
    default:
      return error_number_for(errno, FileOp::kCreate);
  }
}

// A new file is on disk only once the folder entry that names it is, so its
// folder is synced at closing. The folder is opened before the file is made:
// that sync can then not fail for want of a descriptor, and a failure here
// leaves nothing made. A folder that may be written but not read cannot be
// opened to be synced: -1, and the whole file system is synced instead.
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

  const char* host = f.host.c_str();
  const TestedName tested = test_name(host);
  if (tested.exists) check_existing(host, tested.file, input);

  const int folder = tested.exists ? -1 : open_folder_of(f.host);

  // No O_TRUNC: an existing file keeps its content until bytes go out.
  int failure = 0;
  const int fd = open_tested(host, tested, failure);
  struct stat info {};
  if (failure == 0 && sys::fstat(fd, &info) != 0) {
    failure = error_number_for(errno, FileOp::kCreate);
  }
  if (failure == 0) failure = check_opened(tested, info, input);
  if (failure == 0 && tested.exists) failure = make_blocking(fd);
  if (failure == 0 && S_ISREG(info.st_mode)) failure = lock_output(fd);
  if (failure != 0) {
    if (fd >= 0) sys::close(fd);
    if (folder >= 0) sys::close(folder);
    fatal_error(failure);
  }

  fd_ = fd;
  regular_ = S_ISREG(info.st_mode);
  folder_fd_ = folder;
  sync_file_system_ = regular_ && !tested.exists && folder < 0;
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
    copy_text(at, line.data(), line.size());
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
// holds it is synced too, or, when that folder could not be opened, the
// file system that holds them both.
int DayfileWriter::sync_new_entry() {
  if (sync_file_system_) {
    if (sys::sync_file_system(fd_) != 0) return error_number_for(errno, FileOp::kWrite);
    return 0;
  }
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
  sync_file_system_ = false;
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
