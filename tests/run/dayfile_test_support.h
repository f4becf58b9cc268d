// The fixture of the reader's and the writer's tests: a fresh folder, files
// written into it, and names resolved by hand.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "run/host_path.h"
#include "support/temp_folder.h"

namespace tarnwick::test {

class DayfileFolderTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // A file of these bytes in the folder; its host path.
  std::string write_file(const std::string& name, const std::string& bytes) {
    std::string host = path(name);
    const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    return host;
  }

  // A name as resolve_file gives it: the DOS full path and the host path.
  static ResolvedFile resolved(const std::string& dos_full, const std::string& host,
                               bool pattern = false) {
    return ResolvedFile{DosName{dos_full, pattern}, host};
  }

  TempFolder folder_;
  std::string dir_ = folder_.path().string();
};

// A row of a table of names that an open or a create refuses: what the name
// is, the name, and the error number.
struct RefusedName {
  const char* what;
  ResolvedFile f;
  int number;
};

}  // namespace tarnwick::test
