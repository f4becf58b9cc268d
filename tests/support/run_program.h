// Runs the built tarnwick in a folder of its own, standard output to a file,
// standard input from /dev/null, and gives back what a batch file would see.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace tarnwick::test {

inline std::string program_path() {
  const char* bin = std::getenv("TARNWICK_BIN");
  return bin ? bin : TARNWICK_BIN_PATH;
}

inline std::string examples_path() {
  const char* dir = std::getenv("TARNWICK_EXAMPLES");
  return dir ? dir : TARNWICK_EXAMPLES_PATH;
}

struct Outcome {
  int exit_code = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string out;  // everything on standard output
  std::string err;  // everything on standard error, when it was a pipe
};

struct RunOptions {
  std::string program;                       // default: the built tarnwick
  std::vector<std::string> environment;      // NAME=value, added to the test's
  std::string stdout_path;                   // default: a file in the folder
  bool stdout_pipe = false;                  // standard output a pipe the test reads
  bool stdout_append = false;                // stdout_path opened to append, not cut
  bool stderr_pipe = false;                  // standard error a pipe the test reads
  std::string stderr_path;                   // standard error appended to this file (2>>)
  rlim_t open_files = 0;                     // 0: unchanged
  rlim_t file_size = 0;                      // largest file it may write; 0: unchanged
  rlim_t address_space = 0;                  // bytes of memory it may map (ulimit -v); 0: unchanged
  unsigned closed = 0;                       // bit n set: started with descriptor n closed
  std::function<void(pid_t)> while_running;  // called in the parent after start
};

// Everything that comes through the read end of a pipe until its write end
// is closed; then the read end is closed too.
inline std::string read_to_end(int fd) {
  std::string bytes;
  char block[65536];
  ssize_t got;
  while ((got = read(fd, block, sizeof block)) != 0) {
    if (got > 0) bytes.append(block, static_cast<std::size_t>(got));
    if (got < 0 && errno != EINTR) break;
  }
  close(fd);
  return bytes;
}

inline Outcome run_tarnwick(const std::filesystem::path& folder,
                            const std::vector<std::string>& args, const RunOptions& options = {}) {
  const std::string out_path =
      options.stdout_path.empty() ? (folder / ".stdout").string() : options.stdout_path;
  std::vector<std::string> argv_strings = {options.program.empty() ? program_path()
                                                                   : options.program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(argv_strings.size() + 1);
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  int pipe_ends[2] = {-1, -1};
  if (options.stdout_pipe && pipe2(pipe_ends, O_CLOEXEC) != 0) return {};
  int error_ends[2] = {-1, -1};
  if (options.stderr_pipe && pipe2(error_ends, O_CLOEXEC) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    const int flags = options.stdout_append ? O_WRONLY | O_APPEND : O_WRONLY | O_CREAT | O_TRUNC;
    int out = options.stdout_pipe ? pipe_ends[1] : open(out_path.c_str(), flags, 0644);
    if (in < 0 || out < 0 || chdir(folder.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    if (options.stderr_pipe) dup2(error_ends[1], 2);
    if (!options.stderr_path.empty()) {
      const int error = open(options.stderr_path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
      if (error < 0) _exit(126);
      dup2(error, 2);
    }
    close_range(3, ~0U, 0);  // nothing inherited from the test runner
    for (int fd = 0; fd <= 2; ++fd) {
      if (options.closed & (1u << fd)) close(fd);
    }
    setenv("TERM", "dumb", 1);
    for (const std::string& setting : options.environment) {
      putenv(const_cast<char*>(setting.c_str()));
    }
    if (options.open_files) {
      struct rlimit limit = {options.open_files, options.open_files};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (options.file_size) {
      struct rlimit limit = {options.file_size, options.file_size};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.address_space) {
      struct rlimit limit = {options.address_space, options.address_space};
      setrlimit(RLIMIT_AS, &limit);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  Outcome outcome;
  if (options.stdout_pipe) close(pipe_ends[1]);
  if (options.stderr_pipe) close(error_ends[1]);
  if (options.while_running) options.while_running(pid);
  if (options.stdout_pipe) outcome.out = read_to_end(pipe_ends[0]);
  if (options.stderr_pipe) outcome.err = read_to_end(error_ends[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  if (options.stdout_path.empty() && !options.stdout_pipe) {
    outcome.out = read_file(out_path);
    std::filesystem::remove(out_path);
  }
  return outcome;
}

}  // namespace tarnwick::test
