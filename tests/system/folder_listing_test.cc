// The owned folder listing: its entries in a range for, the errno of an open
// or a step that failed, and the folder's descriptor closed when the listing
// goes, whether it was made or not.
#include "system/folder_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

#include "support/fake_system_calls.h"
#include "support/temp_folder.h"
#include "system/system_calls.h"

namespace tarnwick {
namespace {

using test::Call;
using test::FakeSystemCalls;

bool is_closed(int fd) { return ::fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

class FolderListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::write_file(folder_ / "A.LST", "");
    test::write_file(folder_ / "B.LST", "");
  }
  OwnedFd open_folder() const {
    return OwnedFd(sys::open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }

  test::TempFolder folder_;
};

TEST_F(FolderListingTest, ListsEveryEntryAndClosesTheFolderWhenItGoes) {
  OwnedFd folder = open_folder();
  const int fd = folder.get();
  ASSERT_GE(fd, 0);
  std::set<std::string> names;
  {
    FolderListing listing(std::move(folder));
    EXPECT_EQ(listing.folder(), fd);
    for (const dirent& entry : listing) names.insert(entry.d_name);
    EXPECT_EQ(listing.error(), 0);
    EXPECT_FALSE(is_closed(fd));
  }
  EXPECT_TRUE(is_closed(fd));
  EXPECT_EQ(names, (std::set<std::string>{".", "..", "A.LST", "B.LST"}));
}

// A listing that cannot be made, or that fails on the way, says why; its
// folder is closed all the same, once.
TEST_F(FolderListingTest, FailureIsItsErrnoAndTheFolderIsClosedOnce) {
  const struct {
    int nth;  // of the listing's calls: 1 its open, then its steps
    int error;
    int entries;
  } kCases[] = {{1, ENOMEM, 0}, {1, EMFILE, 0}, {2, EIO, 0}, {4, EIO, 2}};
  for (const auto& c : kCases) {
    FakeSystemCalls fake;
    fake.fail(Call::kList, c.nth, c.error);
    OwnedFd folder = open_folder();
    const int fd = folder.get();
    int entries = 0;
    int error = 0;
    {
      FolderListing listing(std::move(folder));
      for (const dirent& entry : listing) entries += entry.d_name[0] != '\0' ? 1 : 0;
      error = listing.error();
    }
    EXPECT_EQ(error, c.error) << c.nth;
    EXPECT_EQ(entries, c.entries) << c.nth;
    EXPECT_TRUE(is_closed(fd)) << c.nth;
    int closes = 0;
    for (const auto& record : fake.log()) closes += record.call == Call::kClose ? 1 : 0;
    EXPECT_EQ(closes, c.nth == 1 ? 1 : 0) << c.nth;  // a made listing closes by closedir
  }
}

}  // namespace
}  // namespace tarnwick
