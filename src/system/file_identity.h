// The identity of a file: the device that holds it and its inode there. Two
// names, links or descriptors reach the same file exactly when their
// identities are equal.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace tarnwick {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;

  bool operator==(const FileIdentity&) const = default;
};

inline FileIdentity identity_of(const struct stat& info) { return {info.st_dev, info.st_ino}; }

}  // namespace tarnwick
