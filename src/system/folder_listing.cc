#include "system/folder_listing.h"

#include <cerrno>

#include "system/system_calls.h"

namespace tarnwick {

FolderListing::FolderListing(OwnedFd folder) {
  entries_ = sys::open_listing(folder.get());
  if (entries_ == nullptr) {
    error_ = errno;
    return;  // the folder is closed with its owner
  }
  (void)folder.release();  // the listing owns it now
}

FolderListing::~FolderListing() {
  if (entries_ != nullptr) sys::close_listing(entries_);
}

int FolderListing::folder() const { return entries_ != nullptr ? ::dirfd(entries_) : -1; }

const dirent* FolderListing::next() {
  if (entries_ == nullptr) return nullptr;
  const dirent* entry = nullptr;
  error_ = sys::read_entry(entries_, entry);
  return entry;
}

}  // namespace tarnwick
