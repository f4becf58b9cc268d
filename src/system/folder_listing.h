// A folder's listing with an owner: it owns the folder's descriptor from the
// moment it is made, and is closed when its owner goes. Its entries are
// taken in a range for; a listing that could not be made has none, and one
// that fails on the way ends there, error() telling either:
//
//   FolderListing listing(std::move(folder));
//   for (const dirent& entry : listing) ...
//   if (listing.error() != 0) ...  // no answer: the listing failed
#pragma once

#include <dirent.h>

#include "system/owned_fd.h"

namespace tarnwick {

class FolderListing {
 public:
  // The listing of an open folder. When it cannot be made, error() says why
  // and the folder is closed.
  explicit FolderListing(OwnedFd folder);
  ~FolderListing();
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;

  // 0, or the errno of the open or of the step of the listing that failed.
  int error() const { return error_; }
  // The folder's descriptor, for the names of its entries to be looked at.
  int folder() const;

  class Iterator {
   public:
    const dirent& operator*() const { return *entry_; }
    Iterator& operator++() {
      entry_ = listing_->next();
      return *this;
    }
    bool operator==(const Iterator& other) const { return entry_ == other.entry_; }

   private:
    friend FolderListing;
    Iterator(FolderListing* listing, const dirent* entry) : listing_(listing), entry_(entry) {}
    FolderListing* listing_;
    const dirent* entry_;  // nullptr at the end
  };
  Iterator begin() { return Iterator(this, next()); }
  Iterator end() { return Iterator(this, nullptr); }

 private:
  const dirent* next();  // nullptr at the end, or when the step failed

  DIR* entries_ = nullptr;
  int error_ = 0;
};

}  // namespace tarnwick
