#include "internal/dayfile_writer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fatal_error.h"
#include "internal/dayfile_lock.h"
#include "internal/errno_map.h"
#include "internal/standard_output.h"
#include "system/file_identity.h"
#include "system/system_calls.h"

namespace tarnwick {

namespace {

constexpr char kLineEnd[] = {0x0D, 0x0A};

bool is_the_input(const struct stat& info, const DayfileReader& input) {
  return input.is_open() && identity_of(info) == input.identity();
}

// What stood at the output's name when it was tested.
struct TestedName {
  bool exists = false;    // a file is there, through the link if the name is one
  bool link = false;      // the name is a symbolic link (to nothing, if no file)
  struct stat file {};    // the file
  FileIdentity folder{};  // for a new file: the folder that is to hold it
};

// The name is looked at without following a final link, then through it. A
// name that is not there is a new file, and the folder that is to hold it
// is looked at too; a link to nothing is not followed to make one (the
// create below refuses it). Any other failure is the create's.
TestedName test_name(const std::string& host) {
  TestedName tested;
  if (sys::stat_at(AT_FDCWD, host.c_str(), &tested.file, AT_SYMLINK_NOFOLLOW) == 0) {
    tested.link = S_ISLNK(tested.file.st_mode);
    tested.exists = !tested.link || sys::stat(host.c_str(), &tested.file) == 0;
    if (tested.exists) return tested;
  }
  if (errno != ENOENT) fatal_error(error_number_for(errno, FileOp::kCreate));
  struct stat folder {};
  if (sys::stat(folder_of(host).c_str(), &folder) != 0) {
    fatal_error(error_number_for(errno, FileOp::kCreate));
  }
  tested.folder = identity_of(folder);
  return tested;
}

// A file that is a dayfile in use already: the input by another name, or
// the file that standard output writes to, which is then moved off it. 55,
// else the file is noted as a dayfile of the run.
void check_not_in_use(const struct stat& file, const DayfileReader& input) {
  if (is_the_input(file, input)) fatal_error(err::kFileAlreadyOpen);
  if (keep_stream_out_of(file)) fatal_error(err::kFileAlreadyOpen);
}

// An existing file: it must be in use as no other dayfile, nor be a
// directory, nor read-only (no write bit for its owner counts as read-only
// even where the process could write it anyway, as root can).
void check_existing(const char* host, const struct stat& file, const DayfileReader& input) {
  check_not_in_use(file, input);
  if (S_ISDIR(file.st_mode)) fatal_error(err::kPathFileAccessError);
  if ((file.st_mode & S_IWUSR) == 0) fatal_error(err::kPathFileAccessError);
  if (sys::access(host, W_OK) != 0) fatal_error(error_number_for(errno, FileOp::kCreate));
}

// The folder that is to hold a new file, opened before the file is made in
// it, and the very folder that was tested: one swapped for another since (a
// link or a mount put in its place) is refused. A new file is on disk only
// once the folder entry that names it is, so the folder is synced at
// closing; opened now, that sync cannot fail for want of a descriptor, and a
// failure here leaves nothing made. A folder that may be written but not
// read cannot be opened to be synced: it is opened only to make the file in
// (O_PATH), and the whole file system is synced instead.
struct NewFileFolder {
  OwnedFd fd;
  bool syncable = false;
};

NewFileFolder open_folder_of(const std::string& host, const FileIdentity& tested) {
  const std::string folder = folder_of(host);
  NewFileFolder opened;
  int fd = sys::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  opened.syncable = fd >= 0;
  if (fd < 0 && errno == EACCES) fd = sys::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) fatal_error(error_number_for(errno, FileOp::kCreate));
  opened.fd = OwnedFd(fd);
  struct stat info {};
  if (sys::fstat(fd, &info) != 0) fatal_error(error_number_for(errno, FileOp::kCreate));
  if (identity_of(info) != tested) fatal_error(err::kPathFileAccessError);
  return opened;
}

// Opens the file that was tested, and no other. A new file is made here and
// now, in the folder opened for it, never through a link, and not over a
// file that took its name since the test (EEXIST). An existing one is
// opened through a final link only if the name was a link at the test: one
// planted since then is refused (ELOOP). No open waits, not even on a FIFO
// with no reader (ENXIO).
OwnedFd open_tested(const std::string& host, const OwnedFd& folder, const TestedName& tested) {
  const int fd = tested.exists
                     ? sys::open(host.c_str(),
                                 O_WRONLY | O_NONBLOCK | (tested.link ? 0 : O_NOFOLLOW) | O_CLOEXEC)
                     : sys::open_at(folder.get(), name_in_folder(host).c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd >= 0) return OwnedFd(fd);
  // The tested file is gone from the name, or a link stands in its place.
  if (tested.exists && (errno == ENOENT || errno == ELOOP)) fatal_error(err::kPathFileAccessError);
  fatal_error(error_number_for(errno, FileOp::kCreate));
}

// What was opened is what was tested: the same file, still writable by its
// owner, or a new regular file; and no dayfile that is in use. Its status.
struct stat check_opened(const OwnedFd& file, const TestedName& tested,
                         const DayfileReader& input) {
  struct stat opened {};
  if (sys::fstat(file.get(), &opened) != 0) fatal_error(error_number_for(errno, FileOp::kCreate));
  check_not_in_use(opened, input);
  if (tested.exists) {
    if (identity_of(opened) != identity_of(tested.file)) fatal_error(err::kPathFileAccessError);
    if ((opened.st_mode & S_IWUSR) == 0) fatal_error(err::kPathFileAccessError);
  } else if (!S_ISREG(opened.st_mode)) {
    fatal_error(err::kPathFileAccessError);
  }
  return opened;
}

// The open did not wait; the writes do, as on any output.
void make_blocking(const OwnedFd& file) {
  if (sys::set_blocking(file.get()) != 0) fatal_error(error_number_for(errno, FileOp::kCreate));
}

}  // namespace

DayfileWriter::DayfileWriter() = default;

DayfileWriter::~DayfileWriter() { finish(); }

void DayfileWriter::create(std::string_view name, const DayfileReader& input) {
  if (name.empty()) fatal_error(err::kBadFileNameOrNumber);
  create_resolved(resolve_file(name), input);
}

// Each step raises where it fails; what it had opened is closed by its owner
// on the way out.
void DayfileWriter::create_resolved(const ResolvedFile& f, const DayfileReader& input) {
  if (f.dos.pattern) fatal_error(err::kBadFileName);
  if (input.is_open() && f.dos.full == input.full_path()) fatal_error(err::kFileAlreadyOpen);
  if (!f.dos.full.empty() && f.dos.full.back() == '\\') fatal_error(err::kPathFileAccessError);
  close();
  if (!buffer_) buffer_.reset(new char[kBufferSize]);

  const TestedName tested = test_name(f.host);
  if (tested.exists) check_existing(f.host.c_str(), tested.file, input);
  NewFileFolder folder = tested.exists ? NewFileFolder() : open_folder_of(f.host, tested.folder);
  // No O_TRUNC: an existing file keeps its content until cut_if_pending.
  OwnedFd file = open_tested(f.host, folder.fd, tested);
  const struct stat opened = check_opened(file, tested, input);
  if (tested.exists) make_blocking(file);
  const bool regular = S_ISREG(opened.st_mode);
  // Locked while it is open: a second run on it, or another program that
  // locks it, neither cuts it nor writes into it. A device is shared.
  if (regular) lock_dayfile(file, sys::LockKind::kExclusive, FileOp::kCreate);

  fd_ = std::move(file);
  regular_ = regular;
  sync_file_system_ = regular && !tested.exists && !folder.syncable;
  if (regular && folder.syncable) folder_fd_ = std::move(folder.fd);  // else closed here
  cut_pending_ = true;
  fill_ = 0;
  room_ = kBufferSize;
  written_ = 0;
  write_back_from_ = 0;
}

// A line that fills the buffer: it is written out when full.
void DayfileWriter::write_line_slowly(std::string_view line) {
  room_ = 0;  // until the line is in: a failure leaves the next line the long way
  if (!fd_.is_open()) fatal_error(err::kBadFileNameOrNumber);
  append(line.data(), line.size());
  for (const char end : kLineEnd) {  // two bytes, the buffer written out when one fills it
    buffer_[fill_++] = end;
    if (fill_ == kBufferSize) write_out_full_buffer();
  }
  room_ = kBufferSize - fill_;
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
  sys::start_write_back(fd_.get(), write_back_from_, written_ - write_back_from_);
  write_back_from_ = written_;
}

// The old content goes when the writer first writes to the file: as the
// first full block goes out, or at closing even with nothing to write, so
// that a run that keeps no line leaves an empty file and one that ends in a
// fatal error the lines written before it. Only a regular file is cut; for
// a new file there is nothing to cut, and a device is never cut.
int DayfileWriter::cut_if_pending() {
  if (!cut_pending_) return 0;
  if (regular_) {
    if (sys::truncate_to_zero(fd_.get()) != 0) return error_number_for(errno, FileOp::kWrite);
  }
  cut_pending_ = false;
  return 0;
}

// NOLINTBEGIN(readability-make-member-function-const): these write and sync
// the output file, which this object stands for.
int DayfileWriter::write_out(const char* bytes, std::size_t count) {
  const int failure = sys::write_all(fd_.get(), bytes, count);
  return failure != 0 ? error_number_for(failure, FileOp::kWrite) : 0;
}

int DayfileWriter::sync_if_regular() {
  if (!regular_) return 0;
  if (sys::fsync(fd_.get()) != 0) return error_number_for(errno, FileOp::kWrite);
  return 0;
}

// A new file is on disk only once its directory entry is: the folder that
// holds it is synced too, or, when that folder could not be opened, the
// file system that holds them both.
int DayfileWriter::sync_new_entry() {
  if (sync_file_system_) {
    if (sys::sync_file_system(fd_.get()) != 0) return error_number_for(errno, FileOp::kWrite);
    return 0;
  }
  if (!folder_fd_.is_open()) return 0;
  const int failure = sys::fsync(folder_fd_.get()) != 0 ? errno : 0;
  // Some file systems cannot sync a folder; the file itself is synced.
  if (failure != 0 && failure != EINVAL && failure != EROFS) {
    return error_number_for(failure, FileOp::kWrite);
  }
  return 0;
}
// NOLINTEND(readability-make-member-function-const)

int DayfileWriter::release() {
  const int failure = fd_.close();
  (void)folder_fd_.close();  // read only: nothing to lose
  sync_file_system_ = false;
  regular_ = false;
  cut_pending_ = false;
  fill_ = 0;
  room_ = 0;
  return failure != 0 ? error_number_for(failure, FileOp::kWrite) : 0;
}

int DayfileWriter::finish() {
  if (!fd_.is_open()) return 0;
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

bool DayfileWriter::is_open() const { return fd_.is_open(); }

}  // namespace tarnwick
