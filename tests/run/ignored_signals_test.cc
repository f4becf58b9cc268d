// A run started with a signal ignored, as nohup starts it: the signal stays
// ignored for the whole run. Standard output is a pipe that the test reads
// only after the signal, so the run surely stands mid-way when it comes.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/process_state.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace tarnwick {
namespace {

// The signal ignored in this process, and so in the programs it starts, for
// the lifetime of the object.
class Ignored {
 public:
  explicit Ignored(int signal_number) : signal_number_(signal_number) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(signal_number_, &ignore, &old_);
  }
  ~Ignored() { ::sigaction(signal_number_, &old_, nullptr); }
  Ignored(const Ignored&) = delete;
  Ignored& operator=(const Ignored&) = delete;

 private:
  int signal_number_;
  struct sigaction old_ {};
};

// Whether the process is the program (past its exec) and waits, here for
// room in the pipe that nobody reads yet.
bool waits_in_the_program(pid_t pid) {
  const test::ProcessState process = test::process_stat(pid);
  return process.name == "tarnwick" && process.state == 'S';
}

TEST(IgnoredSignals, HangupIgnoredAtTheStartStaysIgnored) {
#if defined(TARNWICK_EMULATED)
  GTEST_SKIP() << "under the emulator the process that waits is the emulator, not the program";
#endif
  test::TempFolder folder;
  std::string input;
  for (int i = 0; i < 20000; ++i) input += "(1) Download FILE" + std::to_string(i) + ".ZIP\r\n";
  test::write_file(folder / "DAY.LST", input);
  Ignored hangup(SIGHUP);
  test::RunOptions options;
  options.stdout_pipe = true;
  bool waited = false;
  options.while_running = [&](pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(waited = waits_in_the_program(pid)) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(pid, SIGHUP);
  };
  const test::Outcome r = test::run_tarnwick(folder.path(), {"DAY.LST", "OUT.LST"}, options);
  EXPECT_TRUE(waited) << "the program never waited for the pipe";
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(test::read_file(folder / "OUT.LST") == input);
}

}  // namespace
}  // namespace tarnwick
