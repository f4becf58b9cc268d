#include "internal/errno_map.h"

#include <cerrno>

#include "base/fatal_error.h"

namespace tarnwick {

namespace {

bool names_a_file(FileOp op) { return op == FileOp::kOpen || op == FileOp::kCreate; }

// Failures that mean the same whatever the operation.
int general_number(int errno_value) {
  switch (errno_value) {
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return err::kPermissionDenied;
    case EIO:
      return err::kDeviceIoError;
    case ENXIO:
    case ENODEV:
      return err::kDeviceUnavailable;
    default:
      return 0;
  }
}

// Naming a file (open, create): a table of errno values, a case group a
// row, before the general rows.
int open_or_create_number(int errno_value, FileOp op, bool directory_missing) {
  switch (errno_value) {
    case ENOENT:
      if (op == FileOp::kOpen && !directory_missing) return err::kFileNotFound;
      return err::kPathNotFound;  // create: O_CREAT fails so only on the way
    case ENOTDIR:
      return err::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return err::kTooManyFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
      return err::kPathFileAccessError;
    case EEXIST:  // a new file is made only where no file is
      if (op == FileOp::kCreate) return err::kPathFileAccessError;
      break;
    case ENAMETOOLONG:
    case ELOOP:
      return err::kBadFileName;
    case ENOMEM:
      return err::kOutOfMemory;
    case ENOSPC:
    case EDQUOT:
      if (op == FileOp::kCreate) return err::kTooManyFiles;
      break;
    default:
      break;
  }
  const int general = general_number(errno_value);
  if (general != 0) return general;
  return op == FileOp::kOpen ? err::kFileNotFound : err::kTooManyFiles;
}

int read_or_write_number(int errno_value, FileOp op) {
  if (op == FileOp::kWrite) {
    switch (errno_value) {
      case ENOSPC:
      case EDQUOT:
      case EFBIG:
        return err::kDiskFull;
      default:
        break;
    }
  }
  const int general = general_number(errno_value);
  if (general != 0) return general;
  return err::kPathFileAccessError;
}

}  // namespace

int error_number_for(int errno_value, FileOp op, bool directory_missing) {
  if (names_a_file(op)) return open_or_create_number(errno_value, op, directory_missing);
  return read_or_write_number(errno_value, op);
}

}  // namespace tarnwick
