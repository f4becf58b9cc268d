// The program's system calls on files and descriptors, in one thin layer:
// the dayfiles, the folder listings and the working directory of the name
// lookups, the moves of standard output, the console's output, the looks at
// standard output when the console starts, the terminal's modes and size,
// and the keyboard's reads, waits and pauses all go through it. A call that
// a signal interrupts (EINTR) is retried here and nowhere else (but in the
// signal handler, below), and write_all is the one loop that writes a whole
// block. It is a library of its own (tarnwick_system), below the console
// and the run, which both link it.
//
// What the program does outside it, and why:
// - The signal handlers of the terminal session
//   (console/internal/terminal_session.cc) make their own write, fcntl,
//   tcflush, tcgetattr, tcsetattr, tcgetpgrp, getpgrp, sigaction,
//   sigprocmask and raise calls, and take an interrupted write or tcsetattr
//   again themselves: a handler may use only async-signal-safe code, and a
//   stand-in behind the layer (which records every call) is not.
// - The session's sigaction calls that install and remove those handlers,
//   and the sigprocmask that reads the signals the run started with held
//   off: their one failure is a signal number that the C library keeps for
//   itself, which the session passes over.
// - The run's signal calls that ignore SIGINT, SIGQUIT, SIGPIPE and SIGXFSZ
//   at the start (run/program.cc): their one failure is a bad signal number.
// - getpgrp: it cannot fail. (getcwd and the monotonic clock are in the
//   layer but not retried: they are never interrupted.)
// - The console's coarse clock for the pace of frames
//   (console/internal/pacer.cc): read once an event line or so, it stays
//   beside the pacer.
// - The locale's files, which setlocale reads by itself when the console
//   starts: a locale that cannot be read is one that does not speak UTF-8.
//
// The calls keep the C library's convention: -1 (or nullptr) with errno set,
// unless a call says otherwise.
//
// Tests put a stand-in behind the layer (use_system_calls) that can make any
// call fail, come up short or be interrupted.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>

#include <cstddef>
#include <cstdint>

namespace tarnwick {

// The calls as the system makes them, one attempt each.
class SystemCalls {
 public:
  virtual ~SystemCalls() = default;
  virtual int open(const char* path, int flags, mode_t mode);
  virtual int openat(int dir, const char* name, int flags, mode_t mode);
  virtual ssize_t read(int fd, void* buffer, std::size_t count);
  virtual ssize_t write(int fd, const void* bytes, std::size_t count);
  virtual int ftruncate(int fd, off_t length);
  virtual int fsync(int fd);
  virtual int syncfs(int fd);
  virtual int sync_file_range(int fd, off_t from, off_t count, unsigned flags);
  virtual int close(int fd);
  virtual int fstat(int fd, struct stat* info);
  virtual int stat(const char* path, struct stat* info);
  virtual int fstatat(int dir, const char* name, struct stat* info, int flags);
  virtual int access(const char* path, int mode);
  virtual int fcntl(int fd, int command, int argument);
  virtual int fcntl_lock(int fd, int command, struct flock* lock);
  virtual int flock(int fd, int operation);
  virtual DIR* fdopendir(int fd);
  virtual dirent* readdir(DIR* entries);
  virtual int closedir(DIR* entries);
  virtual char* getcwd(char* buffer, std::size_t size);
  virtual int dup2(int from, int to);

  // The terminal and the keyboard.
  virtual int isatty(int fd);
  virtual int tcgetattr(int fd, struct termios* modes);
  virtual int tcsetattr(int fd, int when, const struct termios* modes);
  virtual int tcflush(int fd, int queue);
  virtual pid_t tcgetpgrp(int fd);
  virtual int window_size(int fd, struct winsize* size);  // ioctl TIOCGWINSZ
  virtual int poll(struct pollfd* fds, nfds_t count, int timeout_ms);
  virtual int nanosleep(const struct timespec* wanted, struct timespec* left);
};

// The calls used from now on; nullptr puts the system's own back.
void use_system_calls(SystemCalls* calls);

namespace sys {

int open(const char* path, int flags, mode_t mode = 0);
// Opens a name in the folder open on dir (openat).
int open_at(int dir, const char* name, int flags, mode_t mode = 0);
ssize_t read(int fd, char* buffer, std::size_t count);
// Writes all count bytes, a short write continued. 0 when all went out, else
// the errno of the refusal (ENOSPC for a write that took nothing); what was
// taken before stays written. With cut_short, that is asked before every
// attempt, an interrupted one taken again included: once it gives true the
// rest is not written (ECANCELED).
int write_all(int fd, const char* bytes, std::size_t count, bool (*cut_short)() = nullptr);
int truncate_to_zero(int fd);  // cuts the open file to length 0
int fsync(int fd);
// Puts the whole file system that holds the open file on disk: for what
// cannot be synced by a descriptor of its own (a folder that may not be
// read).
int sync_file_system(int fd);
// Asks the system to start writing count bytes from offset from of a file
// to disk, without waiting; a hint whose result matters to no one.
void start_write_back(int fd, off_t from, off_t count);
// The descriptor is released whatever this gives: an interrupted close has
// released it too on Linux and is not repeated.
int close(int fd);
int fstat(int fd, struct stat* info);
int stat(const char* path, struct stat* info);
int stat_at(int dir, const char* name, struct stat* info, int flags);
int access(const char* path, int mode);
int fcntl(int fd, int command, int argument = 0);
// Takes O_NONBLOCK off an open file, so that its reads and writes wait from
// now on (F_GETFL, then F_SETFL). 0, or -1 with errno.
int set_blocking(int fd);
// The locks of an open file, taken on the whole of it without waiting; each
// belongs to the file's open file description, so that another open of the
// file, in this process or another, cannot take a lock against it while the
// descriptor is open. A shared lock stands beside other shared ones, an
// exclusive one beside none. 0, or -1 with errno (EAGAIN, or EACCES for a
// record lock, when another holds a lock against it).
enum class LockKind { kShared, kExclusive };
// A record lock (F_OFD_SETLK): it meets the fcntl and lockf locks of others.
int lock_records(int fd, LockKind kind);
// A flock lock: it meets the flock locks of others, which record locks do not.
int lock_file(int fd, LockKind kind);

// A folder listing on an open folder descriptor, which it then owns; when
// it cannot be made, nullptr with errno, and the descriptor is still the
// caller's.
DIR* open_listing(int fd);
// The next entry, or nullptr at the end of the listing: 0, else the errno of
// a listing that failed.
int read_entry(DIR* entries, const dirent*& entry);
void close_listing(DIR* entries);

// The working directory into buffer; nullptr with errno set (ERANGE when
// the buffer is too small for it).
char* working_directory(char* buffer, std::size_t size);
// Makes descriptor `to` refer to what `from` refers to (dup2); gives `to`.
int duplicate(int from, int to);

// The terminal and the keyboard.
bool is_terminal(int fd);
int get_modes(int fd, struct termios* modes);
int set_modes(int fd, const struct termios* modes);  // at once (TCSANOW)
int discard_typed(int fd);                           // the input not yet read
// The foreground process group of the terminal fd, or -1.
pid_t foreground_group(int fd);
int terminal_size(int fd, struct winsize* size);
// Waits up to timeout_ms for fd to have input (an interrupted wait goes on
// for the time left): > 0 when it has, 0 when the time ran out or it has
// none to give (hung up, in error), -1 on a failed wait.
int wait_for_input(int fd, int timeout_ms);
// Sleeps ms milliseconds, an interrupted sleep continued for the time left.
void pause_for(int ms);
// A clock that only goes forward, in milliseconds from an unspecified start.
std::int64_t monotonic_ms();

}  // namespace sys

}  // namespace tarnwick
