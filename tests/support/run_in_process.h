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

inline InProcessOutcome run_in_process(const std::filesystem::path& folder,
                                       const std::vector<std::string>& args) {
  // Standard output goes to a file outside the folder, which the run lists.
  std::string out_path = (std::filesystem::temp_directory_path() / "tarnwick-out-XXXXXX").string();
  const int out = ::mkstemp(out_path.data());
  std::vector<const char*> argv = {"tarnwick"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);

  const int signals[] = {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ};
  struct sigaction saved_actions[4] = {};
  for (int i = 0; i < 4; ++i) ::sigaction(signals[i], nullptr, &saved_actions[i]);
  std::fflush(stdout);
  const int saved_in = ::dup(0);
  const int saved_out = ::dup(1);
  const std::filesystem::path saved_folder = std::filesystem::current_path();
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  InProcessOutcome outcome;
  if (saved_in >= 0 && saved_out >= 0 && in >= 0 && out >= 0) {
    ::dup2(in, 0);
    ::dup2(out, 1);
    std::filesystem::current_path(folder);
    outcome.exit_code = run_program(static_cast<int>(argv.size()) - 1, argv.data());
    std::filesystem::current_path(saved_folder);
    ::dup2(saved_in, 0);
    ::dup2(saved_out, 1);
  }
  for (const int fd : {saved_in, saved_out, in, out}) {
    if (fd >= 0) ::close(fd);
  }
  for (int i = 0; i < 4; ++i) ::sigaction(signals[i], &saved_actions[i], nullptr);
  outcome.out = read_file(out_path);
  ::unlink(out_path.c_str());
  return outcome;
}

}  // namespace tarnwick::test
