#include "internal/errno_map.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tarnwick {
namespace {

constexpr FileOp kOpen = FileOp::kOpen;
constexpr FileOp kCreate = FileOp::kCreate;
constexpr FileOp kRead = FileOp::kRead;
constexpr FileOp kWrite = FileOp::kWrite;

TEST(ErrnoMap, EveryRowOfTheTable) {
  const struct {
    int errno_value;
    FileOp op;
    bool directory_missing;
    int number;
  } kTable[] = {
      // The file itself is not there, or its directory is not.
      {ENOENT, kOpen, false, 53},
      {ENOENT, kOpen, true, 76},
      {ENOENT, kCreate, false, 76},
      {ENOENT, kCreate, true, 76},
      {ENOTDIR, kOpen, false, 76},
      {ENOTDIR, kCreate, false, 76},
      // Out of descriptors, out of room for an entry.
      {EMFILE, kOpen, false, 67},
      {ENFILE, kCreate, false, 67},
      {ENOSPC, kCreate, false, 67},
      {EDQUOT, kCreate, false, 67},
      {ENOSPC, kOpen, false, 53},  // not a create: any other failure
      // Refused.
      {EACCES, kOpen, false, 75},
      {EPERM, kCreate, false, 75},
      {EISDIR, kCreate, false, 75},
      {EEXIST, kCreate, false, 75},  // a new file's name taken since it was tested
      // Held by another program, or write-protected: any operation.
      {EROFS, kCreate, false, 70},
      {ETXTBSY, kOpen, false, 70},
      {EBUSY, kRead, false, 70},
      {EAGAIN, kWrite, false, 70},
      {EWOULDBLOCK, kRead, false, 70},
      // Names the system cannot take.
      {ENAMETOOLONG, kOpen, false, 64},
      {ELOOP, kCreate, false, 64},
      {ENOMEM, kOpen, false, 7},
      {ENOMEM, kCreate, false, 7},
      // Hardware.
      {EIO, kOpen, false, 57},
      {EIO, kRead, false, 57},
      {EIO, kWrite, false, 57},
      {ENXIO, kCreate, false, 68},
      {ENODEV, kRead, false, 68},
      // No room while writing.
      {ENOSPC, kWrite, false, 61},
      {EDQUOT, kWrite, false, 61},
      {EFBIG, kWrite, false, 61},
      // Anything else.
      {EINVAL, kOpen, false, 53},
      {EINVAL, kCreate, false, 67},
      {EINVAL, kRead, false, 75},
      {EINVAL, kWrite, false, 75},
      {EBADF, kWrite, false, 75},
      {ENOSPC, kRead, false, 75},
      {EACCES, kRead, false, 75},
      {ENOENT, kWrite, false, 75},
  };
  for (const auto& row : kTable) {
    EXPECT_EQ(error_number_for(row.errno_value, row.op, row.directory_missing), row.number)
        << "errno " << row.errno_value << " op " << static_cast<int>(row.op)
        << " directory missing " << row.directory_missing;
  }
}

TEST(ErrnoMap, DirectoryMissingMattersOnlyForOpenAndCreate) {
  EXPECT_EQ(error_number_for(ENOENT, kRead, true), 75);
  EXPECT_EQ(error_number_for(EACCES, kOpen, true), 75);
}

}  // namespace
}  // namespace tarnwick
