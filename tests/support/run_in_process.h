// Runs the program's main sequence inside the test process, so that a
// stand-in for the system calls (fake_system_calls.h) sees and shapes every
// call of a whole run: in a folder, with standard input from /dev/null and
// standard output into a file, all three put back afterwards, and so are the
// signals the run ignores. The descriptors the test process has open stay
// open: a run that limits them is for run_program.h.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "run/program.h"
#include "support/temp_folder.h"

namespace tarnwick::test {

struct InProcessOutcome {
  int exit_code = -1;
  std::string out;  // everything the run put on standard output
};

// A descriptor of the harness moved to 3 or above, so that it is none of the
// standard ones even when the test runs without them.
inline int above_standard(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

// Puts a standard descriptor back as saved, or closed when it was.
inline void put_back(int saved, int fd) {
  if (saved >= 0) {
    ::dup2(saved, fd);
    ::close(saved);
  } else {
    ::close(fd);
  }
}

inline InProcessOutcome run_in_process(const std::filesystem::path& folder,
                                       const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"tarnwick"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);

  const int signals[] = {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ};
  struct sigaction saved_actions[4] = {};
  for (int i = 0; i < 4; ++i) ::sigaction(signals[i], nullptr, &saved_actions[i]);
  std::fflush(stdout);
  const int saved_in = ::fcntl(0, F_DUPFD_CLOEXEC, 3);  // -1 when there is none
  const int saved_out = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
  const std::filesystem::path saved_folder = std::filesystem::current_path();
  // Standard output goes to a file outside the folder, which the run lists.
  std::string out_path = (std::filesystem::temp_directory_path() / "tarnwick-out-XXXXXX").string();
  const int out = above_standard(::mkstemp(out_path.data()));
  const int in = above_standard(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  InProcessOutcome outcome;
  if (in >= 0 && out >= 0) {
    ::dup2(in, 0);
    ::dup2(out, 1);
    std::filesystem::current_path(folder);
    outcome.exit_code = run_program(static_cast<int>(argv.size()) - 1, argv.data());
    std::filesystem::current_path(saved_folder);
  }
  put_back(saved_in, 0);
  put_back(saved_out, 1);
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
  for (int i = 0; i < 4; ++i) ::sigaction(signals[i], &saved_actions[i], nullptr);
  outcome.out = read_file(out_path);
  ::unlink(out_path.c_str());
  return outcome;
}

}  // namespace tarnwick::test
