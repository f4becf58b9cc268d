// A FIFO as the output dayfile: the test holds its reading end, so the
// program runs only as far as the test reads.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/tmux_pane.h"

namespace tarnwick::test {

// The reading end of the FIFO that the program writes its output dayfile to.
class OutputFifo {
 public:
  // open_now: the reading end is opened at once; else only by open_reader(),
  // and until then the program's open of the FIFO waits.
  explicit OutputFifo(const std::filesystem::path& path, bool open_now = true) : path_(path) {
    made_ = mkfifo(path.c_str(), 0644) == 0;
    if (made_ && open_now) open_reader();
  }

  void open_reader() { fd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

  bool made() const { return made_; }
  ~OutputFifo() {
    if (fd_ >= 0) close(fd_);
  }
  OutputFifo(const OutputFifo&) = delete;
  OutputFifo& operator=(const OutputFifo&) = delete;

  bool ok() const { return fd_ >= 0; }

  // Waits for the first bytes: the program is then in its main loop.
  bool read_first() {
    return poll_until([&] {
      char buffer[4096];
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got > 0) data_.append(buffer, static_cast<std::size_t>(got));
      return !data_.empty();
    });
  }

  // Reads the rest, up to the writer's close.
  std::string read_all() {
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    char buffer[65536];
    while (true) {
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got > 0) {
        data_.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        break;
      }
    }
    return data_;
  }

 private:
  std::filesystem::path path_;
  bool made_ = false;
  int fd_ = -1;
  std::string data_;
};

}  // namespace tarnwick::test
