#include "internal/dayfile_lock.h"

#include <cerrno>

#include "base/fatal_error.h"

namespace tarnwick {

namespace {

// The result of one lock taken: raised when another holds the file.
void take(int result, FileOp op) {
  if (result == 0) return;
  switch (errno) {
    case EAGAIN:  // EWOULDBLOCK for a flock lock
    case EACCES:
      fatal_error(err::kPermissionDenied);
    case ENOLCK:
    case EINVAL:
    case EOPNOTSUPP:
      return;
    default:
      fatal_error(error_number_for(errno, op));
  }
}

}  // namespace

void lock_dayfile(const OwnedFd& file, sys::LockKind kind, FileOp op) {
  take(sys::lock_records(file.get(), kind), op);
  take(sys::lock_file(file.get(), kind), op);
}

}  // namespace tarnwick
