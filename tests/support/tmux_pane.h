// The built tarnwick on a real terminal: a detached tmux session of a given
// size and locale on a private tmux server, one per TmuxPane. The program runs
// in the test's folder, started by a small shell script that records what a
// test needs to know afterwards (the program's pid, its exit code, the
// terminal modes before and after) and then keeps the pane open, so the final
// screen and cursor can still be read.
//
// Every wait polls a state (a file the script writes, a text on the screen)
// up to a deadline; nothing sleeps a fixed guess.
//
// After the program has ended and its exit code is recorded, the script
// switches on mouse reporting in the pane (CSI ?1000h) as its exit mark: once
// tmux shows that mode, tmux has taken in every byte that the program wrote,
// so the screen that capture() reads is the final one.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/process_state.h"
#include "support/run_program.h"
#include "support/tmux_screen.h"

namespace tarnwick::test {

// The first program of that name on PATH; empty when there is none.
inline std::string find_on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    std::string candidate =
        (dir.empty() ? std::string(".") : std::string(dir)) + "/" + std::string(name);
    struct stat info {};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (colon == std::string_view::npos) return "";
    dirs.remove_prefix(colon + 1);
  }
}

// The tmux program: $TARNWICK_TMUX if set, else the one configure found
// (TARNWICK_TMUX_PATH, whether or not its folder is on PATH); empty when that
// is not an executable file.
inline std::string find_tmux() {
  const char* chosen = std::getenv("TARNWICK_TMUX");
  std::string tmux = chosen && *chosen ? chosen : TARNWICK_TMUX_PATH;
  struct stat info {};
  if (tmux.empty() || stat(tmux.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      access(tmux.c_str(), X_OK) != 0) {
    return "";
  }
  return tmux;
}

// A text as one word for sh, quoted.
inline std::string shell_quote(std::string_view text) {
  std::string out = "'";
  for (char ch : text) {
    if (ch == '\'') {
      out += "'\\''";
    } else {
      out += ch;
    }
  }
  return out + "'";
}

struct CommandResult {
  int status = -1;  // exit code, -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs argv (argv[0] a path) with standard input from /dev/null.
inline CommandResult run_command(const std::vector<std::string>& args) {
  CommandResult result;
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return result;
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return result;
  }
  std::vector<std::string> strings = args;
  std::vector<char*> argv;
  argv.reserve(strings.size() + 1);
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    if (in < 0) _exit(126);
    dup2(in, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close_range(3, ~0U, 0);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (pid < 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    return result;
  }
  struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (auto& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

// Polls `done` every 10 ms until it gives true or `timeout` has passed.
inline bool poll_until(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

struct PaneOptions {
  unsigned width = 80;
  unsigned height = 25;
  std::string locale = "C.UTF-8";      // LC_ALL of the program
  std::string term = "tmux-256color";  // empty: TERM unset
  // Every byte that reaches the terminal is kept (tmux pipe-pane).
  bool keep_terminal_bytes = false;
  // Printed by the script right after the program ended (to see the
  // attributes that the program left behind).
  std::string text_after_exit;
  // After the program, `cat` keeps what is typed into the terminal (to see
  // what the program left unread).
  bool keep_typed_after_exit = false;
  // Standard input or output of the program taken from or sent to this file
  // (a path in the test's folder) instead of the terminal.
  std::string input_file;
  std::string output_file;
  bool append_output = false;  // output_file appended to (>>), not cut
  // Shell text run by the process that then becomes the program, just before
  // the program starts (`trap '' HUP` to start it with SIGHUP ignored, a
  // ulimit). Its positional parameters are its own only inside a function.
  std::string prelude;
  // A program that runs the program (strace): its path and arguments, put
  // before the program's path and arguments.
  std::vector<std::string> wrapper;
};

// What tmux tells of the pane beyond its cells.
struct PaneState {
  unsigned cursor_row = 0;  // from 1
  unsigned cursor_column = 0;
  bool cursor_visible = false;
  bool alternate_screen = false;
  // The modes a program could switch: insert, cursor keys, keypad, origin,
  // autowrap, scroll region. (Mouse reporting is the exit mark's.)
  std::string modes;
  // Rows that went into the terminal's scrollback: the terminal itself
  // scrolled.
  unsigned scrolled_off = 0;
  std::string title;
};

class TmuxPane {
 public:
  // Sets up the session; the program starts only at go(), so that keys can
  // be typed ahead and the terminal's bytes kept from the first one.
  TmuxPane(const std::filesystem::path& folder, const std::vector<std::string>& args,
           PaneOptions options = {})
      : options_(std::move(options)), tmux_(find_tmux()) {
    if (tmux_.empty()) {
      ADD_FAILURE() << "tmux not found";
      return;
    }
    const std::filesystem::path socket = control_ / "sock";
    if (socket.string().size() < 100) {
      server_args_ = {tmux_, "-S", socket.string()};
    } else {  // too long for a socket name: a unique one in tmux's own folder
      server_args_ = {tmux_, "-L", join({"tarnwick-test-", control_.path().filename().string()})};
    }
    write_file(control_ / "tmux.conf",
               "set -g status off\n"
               "set -g remain-on-exit off\n"
               "set -g history-limit 1000\n");
    write_file(control_ / "pane.sh", script(folder, args));
    write_file(control_ / "prelude.sh", options_.prelude + "\n");

    std::vector<std::string> start = server_args_;
    const std::vector<std::string> words = {"-f",          (control_ / "tmux.conf").string(),
                                            "new-session", "-d",
                                            "-s",          "t",
                                            "-x",          std::to_string(options_.width),
                                            "-y",          std::to_string(options_.height),
                                            "/bin/sh",     (control_ / "pane.sh").string()};
    start.insert(start.end(), words.begin(), words.end());
    const CommandResult started = run_command(start);
    if (started.status != 0) {
      ADD_FAILURE() << "tmux new-session failed: " << started.err;
      return;
    }
    server_started_ = true;
    const std::string size = tmux({"display", "-p", "-t", "t", "#{pane_width}x#{pane_height}"});
    const std::string wanted =
        join({std::to_string(options_.width), "x", std::to_string(options_.height), "\n"});
    if (size != wanted) {
      ADD_FAILURE() << "the pane is " << size << ", not " << wanted;
      return;
    }
    if (options_.keep_terminal_bytes) {
      tmux({"pipe-pane", "-t", "t", join({"cat > ", shell_quote((control_ / "bytes").string())})});
    }
    ready_ = true;
  }

  ~TmuxPane() {
    if (server_started_) run_command(with_server({"kill-server"}));
    // The server's end hangs up on the pane, which ends the program too; a
    // program that outlives that by far is stopped.
    if (program_pid_ > 0) {
      const bool gone =
          poll_until([&] { return !process_alive(program_pid_); }, std::chrono::seconds(3));
      if (!gone) kill(program_pid_, SIGKILL);
    }
  }

  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  bool ready() const { return ready_; }

  // Lets the program start and waits until it has.
  bool go() {
    write_file(control_ / "go", "");
    const bool started = poll_until([&] { return std::filesystem::exists(control_ / "pid"); });
    if (!started) {
      ADD_FAILURE() << "the program did not start\n" << capture().dump();
      return false;
    }
    program_pid_ = std::stoi(read_file(control_ / "pid"));
    return true;
  }

  pid_t program_pid() const { return program_pid_; }

  // tmux key names (send-keys), for example "x", "C-c", "F5", "Enter".
  void send_keys(const std::vector<std::string>& keys) {
    std::vector<std::string> words = {"send-keys", "-t", "t"};
    words.insert(words.end(), keys.begin(), keys.end());
    tmux(words);
  }

  // Gives the pane a new size, as a user resizing the window would.
  bool resize(unsigned width, unsigned height) {
    tmux({"resize-window", "-t", "t", "-x", std::to_string(width), "-y", std::to_string(height)});
    options_.width = width;
    options_.height = height;
    const std::string wanted = join({std::to_string(width), "x", std::to_string(height), "\n"});
    return poll_until([&] {
      return tmux({"display", "-p", "-t", "t", "#{pane_width}x#{pane_height}"}) == wanted;
    });
  }

  PaneScreen capture(bool with_attributes = false) {
    std::vector<std::string> words = {"capture-pane", "-p", "-N", "-t", "t"};
    if (with_attributes) words.insert(words.begin() + 2, "-e");
    return PaneScreen(tmux(words), options_.width, options_.height);
  }

  PaneState state() {
    const char* const format =
        "#{cursor_x}|#{cursor_y}|#{cursor_flag}|#{alternate_on}|"
        "i#{insert_flag} c#{keypad_cursor_flag} k#{keypad_flag} "
        "o#{origin_flag} w#{wrap_flag} r#{scroll_region_upper}-#{scroll_region_lower}|"
        "#{history_size}|#{pane_title}";
    const std::string line = tmux({"display", "-p", "-t", "t", format});
    PaneState state;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (int i = 0; i < 6; ++i) {
      // The title, which may hold anything, comes last.
      const std::size_t tab = line.find('|', start);
      if (tab == std::string::npos) {
        ADD_FAILURE() << "tmux display gave: " << line;
        return state;
      }
      fields.push_back(line.substr(start, tab - start));
      start = tab + 1;
    }
    std::string title = line.substr(start);
    if (!title.empty() && title.back() == '\n') title.pop_back();
    state.cursor_column = static_cast<unsigned>(std::stoul(fields[0])) + 1;
    state.cursor_row = static_cast<unsigned>(std::stoul(fields[1])) + 1;
    state.cursor_visible = fields[2] == "1";
    state.alternate_screen = fields[3] == "1";
    state.modes = fields[4];
    state.scrolled_off = static_cast<unsigned>(std::stoul(fields[5]));
    state.title = title;
    return state;
  }

  // Waits until the screen satisfies `done`; on timeout the test fails with
  // the screen that was shown last.
  bool wait_for_screen(const std::function<bool(const PaneScreen&)>& done, const std::string& what,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    PaneScreen last;
    const bool reached = poll_until(
        [&] {
          last = capture();
          return done(last);
        },
        timeout);
    if (!reached) ADD_FAILURE() << "timed out waiting for " << what << "\n" << last.dump();
    return reached;
  }

  // Waits until `text` is shown at (row, column).
  bool wait_for_text(unsigned row, unsigned column, const std::string& text,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const unsigned cells = glyph_count(text);
    return wait_for_screen(
        [&](const PaneScreen& s) { return s.text(row, column, cells) == text; },
        join({"\"", text, "\" at row ", std::to_string(row), ", column ", std::to_string(column)}),
        timeout);
  }

  // The exit code (128 + n after signal n), or nothing while it runs.
  std::optional<int> exit_code() const {
    if (!std::filesystem::exists(control_ / "code")) return std::nullopt;
    return std::stoi(read_file(control_ / "code"));
  }

  // Waits until the program has ended and tmux has shown all it wrote;
  // gives its exit code, or -1 on timeout.
  int wait_for_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const bool ended = poll_until([&] { return exit_code().has_value(); }, timeout);
    if (!ended) {
      ADD_FAILURE() << "the program did not end\n" << capture().dump();
      return -1;
    }
    const bool marked = poll_until(
        [&] {
          return tmux({"display", "-p", "-t", "t", "#{mouse_standard_flag}"}) == "1\n" &&
                 (!options_.keep_terminal_bytes || terminal_bytes().ends_with(kExitMark));
        },
        std::chrono::seconds(10));
    if (!marked) ADD_FAILURE() << "tmux never showed the exit mark";
    return *exit_code();
  }

  // Every byte that reached the terminal, the exit mark and text_after_exit
  // taken off (keep_terminal_bytes).
  std::string program_bytes() const {
    std::string bytes = terminal_bytes();
    const std::string tail = options_.text_after_exit + std::string(kExitMark);
    if (bytes.ends_with(tail)) bytes.resize(bytes.size() - tail.size());
    return bytes;
  }

  // `stty -g` just before the program started and just after it ended.
  std::string modes_before() const { return read_file(control_ / "modes-before"); }
  std::string modes_after() const { return read_file(control_ / "modes-after"); }

  // What was typed after the program (keep_typed_after_exit): sends Enter,
  // which ends the line that `cat` reads, and waits for it.
  std::string typed_after_exit() {
    send_keys({"Enter"});
    std::string typed;
    const bool got = poll_until([&] {
      typed = read_file(control_ / "typed");
      return typed.find('\n') != std::string::npos;
    });
    if (!got) ADD_FAILURE() << "nothing arrived after the program";
    return typed;
  }

  // The bytes typed into the terminal that no program has read yet, or -1
  // when the terminal cannot be asked. In canonical mode only whole lines
  // count.
  int waiting_input() {
    const int fd = open_terminal();
    if (fd < 0) return -1;
    int count = 0;
    const int got = ioctl(fd, FIONREAD, &count);
    close(fd);
    return got == 0 ? count : -1;
  }

  // The modes of the pane's terminal as they are now (what `stty` shows),
  // or nothing when the terminal cannot be opened.
  std::optional<struct termios> terminal_modes() {
    const int fd = open_terminal();
    if (fd < 0) return std::nullopt;
    struct termios modes {};
    const bool got = tcgetattr(fd, &modes) == 0;
    close(fd);
    if (!got) return std::nullopt;
    return modes;
  }

  // Sets the modes of the pane's terminal, as another program on it (a
  // pager) would.
  bool set_terminal_modes(const struct termios& modes) {
    const int fd = open_terminal();
    if (fd < 0) return false;
    const bool set = tcsetattr(fd, TCSANOW, &modes) == 0;
    close(fd);
    return set;
  }

  // Where the program waits, from /proc/<pid>/syscall: the system call's
  // number and its first argument, or nothing while it runs or when the
  // system does not tell.
  struct Syscall {
    long number = -1;
    std::string first_argument;
  };
  std::optional<Syscall> program_syscall() const {
    const std::string text = read_file(join({"/proc/", std::to_string(program_pid_), "/syscall"}));
    if (text.empty() || !(text[0] >= '0' && text[0] <= '9')) return std::nullopt;
    Syscall call;
    std::size_t space = text.find(' ');
    call.number = std::stol(text.substr(0, space));
    if (space != std::string::npos) {
      const std::size_t end = text.find(' ', space + 1);
      call.first_argument = text.substr(space + 1, end - space - 1);
    }
    return call;
  }

  // Whether the system tells where the program waits (it may not, for want
  // of the right to trace it).
  bool syscalls_visible() const {
    const std::string text = read_file(join({"/proc/", std::to_string(program_pid_), "/syscall"}));
    return !text.empty();
  }

  // Waits until the program is blocked reading the keyboard: in read() on
  // standard input, or in a poll or select. False on timeout or when the
  // system does not tell.
  bool wait_until_reading_keyboard(
      std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    return wait_until_blocked_in(
        [](const Syscall& call) {
          if (call.number == SYS_read) return call.first_argument == "0x0";
          return is_poll(call.number);
        },
        timeout);
  }

  // Waits until the program is blocked writing to the terminal (write() on
  // standard output). False on timeout or when the system does not tell.
  bool wait_until_writing_terminal(
      std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    return wait_until_blocked_in(
        [](const Syscall& call) {
          return call.number == SYS_write && call.first_argument == "0x1";
        },
        timeout);
  }

  // Whether the program sleeps (nanosleep or clock_nanosleep) right now.
  bool program_sleeping() const {
    const std::optional<Syscall> call = program_syscall();
    if (!call) return false;
#ifdef SYS_nanosleep
    if (call->number == SYS_nanosleep) return true;
#endif
    return call->number == SYS_clock_nanosleep;
  }

  const std::filesystem::path& control_folder() const { return control_.path(); }

 private:
  static constexpr std::string_view kExitMark = "\x1b[?1000h";

  static unsigned glyph_count(std::string_view utf8) {
    unsigned count = 0;
    for (unsigned char ch : utf8) count += (ch & 0xC0) != 0x80;
    return count;
  }

  // Waits until the program is blocked in a system call that blocked()
  // takes. False on timeout or when the system does not tell.
  template <typename Blocked>
  bool wait_until_blocked_in(Blocked blocked, std::chrono::milliseconds timeout) const {
    if (!syscalls_visible()) return false;
    return poll_until(
        [&] {
          const std::optional<Syscall> call = program_syscall();
          return call && blocked(*call);
        },
        timeout);
  }

  static bool is_poll(long number) {
#ifdef SYS_poll
    if (number == SYS_poll) return true;
#endif
#ifdef SYS_select
    if (number == SYS_select) return true;
#endif
    return number == SYS_ppoll || number == SYS_pselect6;
  }

  static bool process_alive(pid_t pid) {
    // A zombie no longer runs; /proc tells it apart.
    const char state = process_state(pid);
    return state != '?' && state != 'Z';
  }

  std::string terminal_bytes() const { return read_file(control_ / "bytes"); }

  // The pane's terminal, opened without becoming anyone's controlling
  // terminal; -1 when it cannot be.
  int open_terminal() {
    if (tty_.empty()) {
      tty_ = tmux({"display", "-p", "-t", "t", "#{pane_tty}"});
      if (!tty_.empty() && tty_.back() == '\n') tty_.pop_back();
    }
    return open(tty_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }

  std::vector<std::string> with_server(const std::vector<std::string>& words) const {
    std::vector<std::string> all = server_args_;
    all.insert(all.end(), words.begin(), words.end());
    return all;
  }

  std::string tmux(const std::vector<std::string>& words) {
    const CommandResult result = run_command(with_server(words));
    if (result.status != 0) {
      ADD_FAILURE() << "tmux " << words.front() << " failed: " << result.err;
    }
    return result.out;
  }

  std::string script(const std::filesystem::path& folder,
                     const std::vector<std::string>& args) const {
    std::string s;
    auto line = [&s](std::initializer_list<std::string_view> pieces) {
      for (std::string_view piece : pieces) s.append(piece);
      s.append("\n");
    };
    line({"cd ", shell_quote(folder.string()), " || exit 126"});
    line({"unset LANG LANGUAGE LC_CTYPE LC_NUMERIC LC_TIME LC_COLLATE LC_MONETARY LC_MESSAGES"});
    line({"export LC_ALL=", shell_quote(options_.locale)});
    if (options_.term.empty()) {
      line({"unset TERM"});
    } else {
      line({"export TERM=", shell_quote(options_.term)});
    }
    // Caught, not ignored: the program starts with the default dispositions.
    line({"trap : INT QUIT"});
    line({"C=", shell_quote(control_.path().string())});
    // The shell's own messages ("Terminated") go to a file, not on the screen;
    // the program gets the terminal back as its standard error (set inside
    // the inner shell: a redirection on the command itself would be in force
    // while the outer shell reports the command's end).
    line({"exec 3>&2 2>\"$C/shell-messages\""});
    // Everything in the pane ends with the test's process, even one that
    // crashed: a watcher hangs up on the pane's process group (the program
    // included), so the session closes and the private server with it.
    line({"T=", std::to_string(getpid())});
    line(
        {"(while kill -0 $T 2>/dev/null; do sleep 0.2; done; kill -HUP 0) </dev/null >/dev/null "
         "2>&1 &"});
    line({"while [ ! -e \"$C/go\" ]; do sleep 0.01; done"});
    line({"stty -g > \"$C/modes-before\" 2>&1"});
    std::string command =
        "sh -c 'exec 2>&3 3>&-; echo $$ > \"$0/pid.new\" && mv \"$0/pid.new\" \"$0/pid\" && "
        ". \"$0/prelude.sh\" && exec \"$@\"' \"$C\" ";
    for (const std::string& word : options_.wrapper) {
      command.append(shell_quote(word));
      command.append(" ");
    }
    command.append(shell_quote(program_path()));
    for (const std::string& arg : args) {
      command.append(" ");
      command.append(shell_quote(arg));
    }
    if (!options_.input_file.empty()) {
      command.append(" < ");
      command.append(shell_quote(options_.input_file));
    }
    if (!options_.output_file.empty()) {
      command.append(options_.append_output ? " >> " : " > ");
      command.append(shell_quote(options_.output_file));
    }
    line({command});
    line({"code=$?"});
    line({"stty -g > \"$C/modes-after\" 2>&1"});
    line({"echo $code > \"$C/code.new\" && mv \"$C/code.new\" \"$C/code\""});
    if (!options_.text_after_exit.empty()) {
      line({"printf '%s' ", shell_quote(options_.text_after_exit)});
    }
    line({"printf '\\033[?1000h'"});
    if (options_.keep_typed_after_exit) {
      // Started in the background, so its input is named: the terminal.
      line({"exec 4<&0; cat <&4 > \"$C/typed\" & exec 4<&-"});
    }
    line({"wait"});
    return s;
  }

  PaneOptions options_;
  std::string tmux_;
  TempFolder control_;
  std::vector<std::string> server_args_;
  bool server_started_ = false;
  bool ready_ = false;
  pid_t program_pid_ = 0;
  std::string tty_;
};

}  // namespace tarnwick::test
