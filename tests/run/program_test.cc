// End to end: the built program in a temporary folder, standard output to a
// file, checked byte for byte together with the dayfiles and the exit code.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "support/fake_system_calls.h"
#include "support/pipe.h"
#include "support/run_in_process.h"
#include "support/run_program.h"

namespace tarnwick {
namespace {

using test::Outcome;
using test::read_file;
using test::run_tarnwick;
using test::TempFolder;
using test::write_file;
namespace fs = std::filesystem;

const std::string kCrLf = "\r\n";
const std::string kTitle = "Tarnwick 1.0 - Ghost Task filter for TBBS 2.2m dayfiles";
const std::string kBlanks73(73, ' ');

// What the stream shows up to and with the title.
std::string title_stream() { return kCrLf + kCrLf + kTitle + kCrLf; }

std::string count_text(long n) {
  std::string text(1, ' ');
  text += std::to_string(n);
  text += ' ';
  return text;
}

// The progress display of one event line in the stream.
std::string progress(long n, const std::string& line) {
  return count_text(n) + kCrLf + kBlanks73 + kCrLf + line + kCrLf;
}

std::string closing_stream() {
  return kBlanks73 + kCrLf + "Closing files and purging buffers..." + kCrLf;
}

std::string done_stream() { return "Done..." + std::string(30, ' ') + kCrLf; }

std::string report(const std::string& text, const std::string& step) {
  return kCrLf + text + " in line 0 of module TARNWICK at address 1E2B:" + step + kCrLf;
}

class ProgramTest : public ::testing::Test {
 protected:
  Outcome run(const std::vector<std::string>& args, const test::RunOptions& options = {}) {
    return run_tarnwick(dir.path(), args, options);
  }
  void put(const std::string& name, const std::string& bytes) { write_file(dir / name, bytes); }
  std::string get(const std::string& name) { return read_file(dir / name); }
  bool has(const std::string& name) { return fs::exists(fs::symlink_status(dir / name)); }

  TempFolder dir;
};

TEST_F(ProgramTest, SampleDayfileGivesTheExpectedOutput) {
  const std::string sample = read_file(fs::path(test::examples_path()) / "DAYFILE.LST");
  ASSERT_FALSE(sample.empty());
  put("DAYFILE.LST", sample);
  Outcome r = run({"DAYFILE.LST", "DAYFILE.OUT"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(get("DAYFILE.OUT"), read_file(fs::path(test::examples_path()) / "DAYFILE.OUT"));
  EXPECT_EQ(get("DAYFILE.LST"), sample);
  EXPECT_TRUE(r.out.ends_with(closing_stream() + done_stream()));
}

// Started with standard descriptors closed, the program must not let its
// dayfiles take their numbers: the stream would go into the output, or the
// output into the input's place.
TEST_F(ProgramTest, ClosedStandardDescriptorsChangeNothing) {
  const fs::path examples = test::examples_path();
  const std::string sample = read_file(examples / "DAYFILE.LST");
  const std::string expected = read_file(examples / "DAYFILE.OUT");
  put("DAYFILE.LST", sample);
  const Outcome normal = run({"DAYFILE.LST", "OUT.LST"});
  ASSERT_EQ(normal.exit_code, 0);
  for (unsigned closed = 1; closed < 16; ++closed) {
    fs::remove(dir / "OUT.LST");
    if (closed & 8) put("OUT.LST", "old content\r\n");  // made: no folder to open
    test::RunOptions options;
    options.closed = closed & 7;
    Outcome r = run({"DAYFILE.LST", "OUT.LST"}, options);
    EXPECT_EQ(r.exit_code, 0) << closed;
    EXPECT_TRUE(get("OUT.LST") == expected) << closed;
    EXPECT_TRUE(get("DAYFILE.LST") == sample) << closed;
    if ((closed & 2) == 0) {
      EXPECT_TRUE(r.out == normal.out) << closed;
    }
  }
}

TEST_F(ProgramTest, StreamShowsEveryLineAndWritesTheKeptOnes) {
  // A line without a keyword, a BAUD CALL, a Ghost Task on node 2, a dropped
  // download of node 2, a kept download of node 1; last line unterminated.
  put("DAYFILE.LST",
      "(2) 10:00 Ring\r\n(2) 10:00 2400 BAUD CALL\r\n(2) 10:01 Ghost Task\r\n"
      "(2) 10:02 Download X.ZIP\r\n(1) 10:03 Download Y.ZIP");
  Outcome r = run({"dayfile.lst", "clean.lst"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, title_stream() + progress(1, "(2) 10:00 Ring") +
                       progress(2, "(2) 10:00 2400 BAUD CALL") +
                       progress(3, "(2) 10:01 Ghost Task") +
                       progress(4, "(2) 10:02 Download X.ZIP") +
                       progress(5, "(1) 10:03 Download Y.ZIP") + closing_stream() + done_stream());
  EXPECT_EQ(get("CLEAN.LST"),
            "(2) 10:00 Ring\r\n(2) 10:00 2400 BAUD CALL\r\n(1) 10:03 Download Y.ZIP\r\n");
}

TEST_F(ProgramTest, EmptyInputGivesAnEmptyOutput) {
  put("DAYFILE.LST", "");
  put("DAYFILE.OUT", "old content\r\n");
  Outcome r = run({"DAYFILE.LST"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, title_stream() + closing_stream() + done_stream());
  ASSERT_TRUE(has("DAYFILE.OUT"));
  EXPECT_EQ(get("DAYFILE.OUT"), "");
}

TEST_F(ProgramTest, HostNamesMatchWithoutRegardToCaseAndNewFilesAreUpperCase) {
  put("dayfile.lst", "(1) Download A\r\n");
  Outcome r = run({"DAYFILE.LST", "new.lst"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(has("NEW.LST"));
  EXPECT_FALSE(has("new.lst"));
  EXPECT_EQ(get("NEW.LST"), "(1) Download A\r\n");
}

TEST_F(ProgramTest, MissingInput) {
  const std::string rest =
      "No dayfile processed." + kCrLf + "Exiting with errorlevel code 2" + kCrLf;
  const std::string error = "ERROR! : Could not find TBBS dayfile specified as :";
  struct {
    std::string name;
    std::string between;  // a line end when the name does not fit the row
  } cases[] = {
      {"NOSUCH.LST", ""},
      {"ABCDEFG\\ABCDEFGH\\ABCDEFGH.LST", ""},      // 29 characters: still fits
      {"ABCDEFGH\\ABCDEFGH\\ABCDEFGH.LST", kCrLf},  // 30: starts the next row
      {"SUBDIR", ""},                               // a directory is no dayfile
      {"SUBDIR\\", ""},                             // a directory without any file in it
      {"NO*.LST", ""},                              // a pattern that matches nothing
      {"SUB*", ""},                                 // a pattern finds files only
  };
  fs::create_directory(dir / "SUBDIR");
  fs::create_directory(dir / "SUBDIR" / "INNER");
  for (const auto& c : cases) {
    Outcome r = run({c.name});
    EXPECT_EQ(r.exit_code, 2) << c.name;
    // NOLINTNEXTLINE(performance-inefficient-string-concatenation): one expected text a case
    EXPECT_EQ(r.out, title_stream() + kCrLf + error + c.between + c.name + kCrLf + rest) << c.name;
    EXPECT_FALSE(has("DAYFILE.OUT"));
  }
}

// "." and ".." name the folder they reach, not the files in it: a folder is
// no dayfile, however many files it holds.
TEST_F(ProgramTest, FolderReachedByDotsIsAMissingInput) {
  put("DAYFILE.LST", "(1) Download A\r\n");
  fs::create_directories(dir / "SUB" / "INNER");
  put("SUB/X.LST", "(1) Download B\r\n");
  for (const std::string name : {".", "SUB\\.", "SUB/INNER/..", "SUB\\X.LST\\.."}) {
    Outcome r = run({name});
    EXPECT_EQ(r.exit_code, 2) << name;
    EXPECT_FALSE(has("DAYFILE.OUT")) << name;
  }
}

TEST_F(ProgramTest, UsageScreenTouchesNoFile) {
  put("DAYFILE.LST", "(1) Download A\r\n");
  put("DAYFILE.OUT", "old\r\n");
  const std::string usage =
      "Tarnwick will process a TBBS 2.2m dayfile to remove all Ghost Events\r\n"
      "found in the DAYFILE.LST file.\r\n"
      "\r\n"
      "To use 'Tarnwick', specify the infile name and the outfile name.\r\n"
      "The infile name is the dayfile to be processed. The outfile name\r\n"
      "is the processed output dayfile. The order of specified names is \r\n"
      "important.If no output file is specified, the default DAYFILE.OUT\r\n"
      "is used.\r\n"
      "\r\n"
      "Example use:\r\n"
      "TARNWICK DAYFILE.LST [TARNWICK.LST]\r\n"
      "\r\n"
      "DAYFILE.LST is the input dayfile. TARNWICK.LST is the optional output\r\n"
      "processed dayfile name.\r\n"
      "\r\n"
      "(Misc: If no input file is found, DOS error exit level is 2\r\n"
      "If no file is specified for input, DOS error exit level is 1)\r\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"/?"}, {"-?"}, {"DAYFILE.LST", "X.OUT", "?"}, {"   "}}) {
    Outcome r = run(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, usage);
  }
  EXPECT_EQ(get("DAYFILE.OUT"), "old\r\n");
  EXPECT_FALSE(has("X.OUT"));
}

TEST_F(ProgramTest, OneNameKeepsTheDefaultOutput) {
  put("IN.LST", "(1) Upload A\r\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"IN.LST"}, {"IN.LST "}, {"IN.LST", " ", " "}}) {
    fs::remove(dir / "DAYFILE.OUT");
    Outcome r = run(args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(get("DAYFILE.OUT"), "(1) Upload A\r\n");
  }
}

// Fatal errors before any line: report after the title, exit code 255,
// nothing made, the input untouched.
TEST_F(ProgramTest, FatalErrorsBeforeTheFirstLine) {
  const std::string input = "(1) Download A\r\n";
  put("DAY.LST", input);
  fs::create_directory(dir / "SUB");
  put("SUB/ANY.TXT", "x");
  fs::create_hard_link(dir / "DAY.LST", dir / "HARD.LST");
  fs::create_symlink("DAY.LST", dir / "SOFT.LST");
  put("RO.LST", "keep\r\n");
  fs::permissions(dir / "RO.LST", fs::perms::owner_read | fs::perms::group_read);
  const std::string cwd_form = [&] {
    std::string s = "C:";
    for (char c : dir.path().string()) s += c == '/' ? '\\' : static_cast<char>(std::toupper(c));
    return s;
  }();
  struct {
    std::vector<std::string> args;
    std::string text;
    std::string step;
  } cases[] = {
      {{"DAY.LST", "day.lst"}, "File already open", "0060"},
      {{"DAY.LST", cwd_form + "\\DAY.LST"}, "File already open", "0060"},
      {{"DAY.LST", "c:DAY.LST"}, "File already open", "0060"},
      {{"DAY.LST", "HARD.LST"}, "File already open", "0060"},
      {{"DAY.LST", "SOFT.LST"}, "File already open", "0060"},
      {{"DAY.LST", "RO.LST"}, "Path/File access error", "0060"},
      {{"DAY.LST", "SUB"}, "Path/File access error", "0060"},
      {{"DAY.LST", "NODIR\\OUT.LST"}, "Path not found", "0060"},
      {{"DAY.LST", "OUT*.LST"}, "Bad file name", "0060"},
      {{"DAY.LST", "A+B.LST"}, "Bad file name", "0060"},
      {{"D:DAY.LST"}, "Device unavailable", "0040"},
      {{"DAY.L\tST"}, "Bad file name", "0040"},
      {{"..\\..\\..\\..\\..\\..\\..\\..\\..\\X"}, "Bad file name", "0040"},
      {{"D*.LST"}, "Bad file name", "0050"},
      {{"SUB\\"}, "File not found", "0050"},
  };
  for (const auto& c : cases) {
    Outcome r = run(c.args);
    const std::string what = c.args.back();
    EXPECT_EQ(r.exit_code, 255) << what;
    EXPECT_EQ(r.out, title_stream() + report(c.text, c.step)) << what;
    EXPECT_EQ(get("DAY.LST"), input) << what;
    EXPECT_FALSE(has("DAYFILE.OUT")) << what;
  }
  EXPECT_EQ(get("RO.LST"), "keep\r\n");
  EXPECT_FALSE(has("OUT.LST"));
}

// A dayfile that is the file standard output writes to would get the stream
// mixed into it: "File already open" before the output is made or cut, the
// dayfile as it was, and the report on standard error instead.
TEST_F(ProgramTest, DayfileThatIsStandardOutputIsAlreadyOpen) {
  const std::string input = "(1) Download A\r\n";
  const std::string old = "old content\r\n";
  struct {
    std::vector<std::string> args;
    std::string standard_output;
    std::string step;
  } cases[] = {
      {{"DAY.LST", "OUT.LST"}, "OUT.LST", "0060"},      // >> OUT.LST
      {{"DAY.LST", "/dev/stdout"}, "OUT.LST", "0060"},  // its name for it
      {{"DAY.LST", "OUT.LST"}, "DAY.LST", "0050"},      // >> DAY.LST
  };
  for (const auto& c : cases) {
    put("DAY.LST", input);
    put("OUT.LST", old);
    test::RunOptions options;
    options.stdout_path = (dir / c.standard_output).string();
    options.stdout_append = true;
    options.stderr_pipe = true;
    Outcome r = run(c.args, options);
    const std::string what = c.args.back() + " > " + c.standard_output;
    EXPECT_EQ(r.exit_code, 255) << what;
    EXPECT_EQ(get("DAY.LST"), input) << what;
    EXPECT_EQ(get("OUT.LST"), old) << what;
    EXPECT_EQ(r.err, title_stream() + report("File already open", c.step)) << what;
  }
  fs::remove(dir / "OUT.LST");
  test::RunOptions options;
  options.stdout_path = "/dev/null";  // a device holds no dayfile: no conflict
  EXPECT_EQ(run({"DAY.LST", "/dev/null"}, options).exit_code, 0);
}

// A dayfile that is standard output while standard error is a regular file
// of its own (a cron line: `>> OUT.LST 2>> errors.log`): the report is
// appended to standard error, the stream goes nowhere, and no dayfile gets
// either; also with no descriptor to spare (the standard three and the
// input). When standard error is a dayfile too, nothing is written at all,
// also the output that the run has not opened yet.
TEST_F(ProgramTest, ReportOfADayfileThatIsStandardOutputGoesToTheErrorLog) {
  const std::string input = "(1) Download A\r\n";
  const std::string old = "old content\r\n";
  const std::string earlier = "an earlier line of the log\n";
  const struct {
    const char* standard_output;
    const char* standard_error;
    rlim_t open_files;
    const char* step;
  } kCases[] = {
      {"OUT.LST", "errors.log", 0, "0060"},
      {"OUT.LST", "errors.log", 4, "0060"},
      {"DAY.LST", "errors.log", 0, "0050"},
      {"DAY.LST", "errors.log", 4, "0050"},
      {"OUT.LST", "OUT.LST", 0, ""},
      {"OUT.LST", "DAY.LST", 0, ""},
      {"DAY.LST", "DAY.LST", 0, ""},
      {"OUT.LST", "OUT.LST", 4, ""},
      // Standard error the output, which the run has not opened yet.
      {"DAY.LST", "OUT.LST", 0, ""},
      {"DAY.LST", "OUT.LST", 4, ""},
  };
  for (const auto& c : kCases) {
    put("DAY.LST", input);
    put("OUT.LST", old);
    put("errors.log", earlier);
    test::RunOptions options;
    options.stdout_path = (dir / c.standard_output).string();
    options.stdout_append = true;
    options.stderr_path = (dir / c.standard_error).string();
    options.open_files = c.open_files;
    const Outcome r = run({"DAY.LST", "OUT.LST"}, options);
    const std::string what = std::string(">> ") + c.standard_output + " 2>> " + c.standard_error +
                             " ulimit -n " + std::to_string(c.open_files);
    EXPECT_EQ(r.exit_code, 255) << what;
    EXPECT_EQ(get("DAY.LST"), input) << what;
    EXPECT_EQ(get("OUT.LST"), old) << what;
    const std::string log = *c.step ? earlier + report("File already open", c.step) : earlier;
    EXPECT_EQ(get("errors.log"), log) << what;
  }
}

// A dayfile named on the command line that the run ends before opening (or
// before finding it) is kept out of the stream and the report all the
// same: its name is looked up at the end, with the descriptor the input
// held if need be. The text goes to standard error instead, the report to
// it when it is a log.
TEST_F(ProgramTest, DayfileNamedButNotOpenedGetsNeitherTheStreamNorTheReport) {
  const std::string old = "old content\r\n";
  const std::string earlier = "an earlier line of the log\n";
  const std::string missing =
      kCrLf + "ERROR! : Could not find TBBS dayfile specified as :NOSUCH.LST" + kCrLf +
      "No dayfile processed." + kCrLf + "Exiting with errorlevel code 2" + kCrLf;
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* host_output;  // the name of the output on the host, standard output's file
    rlim_t open_files;
    bool error_log;  // standard error a log, else a pipe
    int exit_code;
    std::string shown;  // what comes after the title
  } kCases[] = {
      {"no descriptor left to look the output up",
       {"DAY.LST", "OUT.LST"},
       "out.lst",
       4,
       false,
       255,
       report("Too many files", "0060")},
      {"the same with a log",
       {"DAY.LST", "OUT.LST"},
       "out.lst",
       4,
       true,
       255,
       report("Too many files", "0060")},
      {"an input name refused",
       {"A+B.LST", "OUT.LST"},
       "OUT.LST",
       0,
       false,
       255,
       report("Bad file name", "0040")},
      {"a missing input", {"NOSUCH.LST", "OUT.LST"}, "OUT.LST", 0, false, 2, missing},
      {"an output that is a link's target",
       {"DAY.LST", "LINK.LST"},
       "OUT.LST",
       4,
       false,
       255,
       report("Too many files", "0060")},
  };
  for (const auto& c : kCases) {
    for (const char* name : {"OUT.LST", "out.lst", "link.lst", "errors.log"}) {
      fs::remove(dir / name);
    }
    put("DAY.LST", "(1) Download A\r\n");
    put(c.host_output, old);
    put("errors.log", earlier);
    if (c.args[1] == "LINK.LST") fs::create_symlink(c.host_output, dir / "link.lst");
    test::RunOptions options;
    options.stdout_path = (dir / c.host_output).string();
    options.stdout_append = true;
    options.open_files = c.open_files;
    if (c.error_log) {
      options.stderr_path = (dir / "errors.log").string();
    } else {
      options.stderr_pipe = true;
    }
    const Outcome r = run(c.args, options);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(get(c.host_output), old) << c.what;
    if (c.error_log) {
      EXPECT_EQ(get("errors.log"), earlier + c.shown) << c.what;
    } else {
      EXPECT_EQ(r.err, title_stream() + c.shown) << c.what;
    }
    EXPECT_EQ(get("DAY.LST"), "(1) Download A\r\n") << c.what;
  }
}

TEST_F(ProgramTest, TooManyFilesAtCreate) {
  put("DAY.LST", "(1) Download A\r\n");
  test::RunOptions options;
  options.open_files = 4;  // standard streams and the input
  Outcome r = run({"DAY.LST", "OUT.LST"}, options);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, title_stream() + report("Too many files", "0060"));
  EXPECT_FALSE(has("OUT.LST"));
}

// A new output is on disk only with its folder's entry: the folder is opened
// when the output is made, so with one descriptor too few for it the run
// ends at once, and the folder's sync at closing cannot be skipped.
TEST_F(ProgramTest, NewOutputNeedsADescriptorForItsFolder) {
  put("DAY.LST", "(1) Download A\r\n");
  test::RunOptions options;
  options.open_files = 5;  // standard streams, the input and one more
  Outcome r = run({"DAY.LST", "OUT.LST"}, options);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, title_stream() + report("Too many files", "0060"));
  EXPECT_FALSE(has("OUT.LST"));

  put("OUT.LST", "old\r\n");  // an existing file has its entry already
  r = run({"DAY.LST", "OUT.LST"}, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(get("OUT.LST"), "(1) Download A\r\n");

  fs::remove(dir / "OUT.LST");
  options.open_files = 6;
  r = run({"DAY.LST", "OUT.LST"}, options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(get("OUT.LST"), "(1) Download A\r\n");
}

// A program that is running cannot be written: the output is held by another.
TEST_F(ProgramTest, OutputHeldByARunningProgramIsPermissionDenied) {
  put("DAY.LST", "(1) Download A\r\n");
  fs::copy_file("/bin/sleep", dir / "BUSY");
  const std::string original = get("BUSY");
  const std::string busy = (dir / "BUSY").string();
  pid_t sleeper = fork();
  if (sleeper == 0) {
    execl(busy.c_str(), "BUSY", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string exe_link = "/proc/" + std::to_string(sleeper) + "/exe";
  for (int i = 0; i < 5000; ++i) {
    std::error_code ec;
    if (fs::read_symlink(exe_link, ec) == dir / "BUSY") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Outcome r = run({"DAY.LST", "BUSY"});
  kill(sleeper, SIGKILL);
  waitpid(sleeper, nullptr, 0);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, title_stream() + report("Permission denied", "0060"));
  EXPECT_TRUE(get("BUSY") == original);
}

// A link named as the output that points to no file: nothing is made
// through it (nor its folder synced), and the run ends before a line.
TEST_F(ProgramTest, OutputLinkToNoFileMakesNothing) {
  put("DAY.LST", "(1) Download A\r\n");
  fs::create_directory(dir / "OTHER");
  fs::create_symlink("OTHER/NEW.TXT", dir / "OUT.LST");
  Outcome r = run({"DAY.LST", "OUT.LST"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, title_stream() + report("Path/File access error", "0060"));
  EXPECT_FALSE(has("OTHER/NEW.TXT"));
  EXPECT_TRUE(fs::is_symlink(dir / "OUT.LST"));
}

// A FIFO as the output: with no reader the run does not wait for one; with
// a reader the output goes to it whole, however slowly it reads.
TEST_F(ProgramTest, FifoAsTheOutput) {
  std::string input;
  for (int i = 0; i < 5000; ++i) input += "(2) Download FILE" + std::to_string(i) + ".ZIP\r\n";
  put("DAY.LST", input);
  const std::string fifo = (dir / "FIFO.LST").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  test::RunOptions options;
  options.while_running = [](pid_t pid) {
    for (int i = 0; i < 100; ++i) {
      siginfo_t ended{};
      if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0) return;
      if (ended.si_pid == pid) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);  // it waits for a reader
  };
  Outcome r = run({"DAY.LST", "FIFO.LST"}, options);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, title_stream() + report("Device unavailable", "0060"));

  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string got;
  std::thread drain([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the FIFO fills up first
    ::fcntl(reader, F_SETFL, 0);
    got = test::read_to_end(reader);
  });
  r = run({"DAY.LST", "FIFO.LST"});
  drain.join();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(got == input) << got.size() << " bytes of " << input.size();
}

// While one run writes an output dayfile, a second run on the same output
// must not cut it or write into it: the file is held by the first run,
// "Permission denied".
TEST_F(ProgramTest, SecondRunOnAnOutputInUseIsRefused) {
  std::string first;
  for (int i = 0; i < 5000; ++i) first += "(1) Download FIRST" + std::to_string(i) + ".ZIP\r\n";
  put("A.LST", first);
  put("B.LST", "(2) Upload SECOND.ZIP\r\n");
  put("OUT.LST", "old content\r\n");
  test::RunOptions options;
  options.stdout_pipe = true;  // read only after the second run: the first waits on it
  Outcome second;
  options.while_running = [&](pid_t) {
    std::error_code ec;
    for (int i = 0; i < 5000 && fs::file_size(dir / "OUT.LST", ec) < 4096; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    test::RunOptions own_stdout;
    own_stdout.stdout_path = (dir / "second.txt").string();
    second = run({"B.LST", "OUT.LST"}, own_stdout);
  };
  Outcome r = run({"A.LST", "OUT.LST"}, options);
  EXPECT_EQ(second.exit_code, 255);
  EXPECT_EQ(get("second.txt"), title_stream() + report("Permission denied", "0060"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(get("OUT.LST") == first);
}

// An output that another program holds a lock on, of any kind, is held by
// that program: "Permission denied", and an existing file is left as it was.
TEST_F(ProgramTest, OutputLockedByAnotherProgramIsPermissionDenied) {
  put("DAY.LST", "(1) Download A\r\n");
  put("OUT.LST", "old content\r\n");
  const struct {
    const char* what;
    int command;  // F_SETLK (a lock of the process, as most programs take), F_OFD_SETLK
    short type;   // F_WRLCK, F_RDLCK; 0 for a flock lock
    int flock_operation;
  } kCases[] = {
      {"fcntl write lock", F_SETLK, F_WRLCK, 0},
      {"fcntl read lock", F_SETLK, F_RDLCK, 0},
      {"open file description write lock", F_OFD_SETLK, F_WRLCK, 0},
      {"flock exclusive lock", 0, 0, LOCK_EX},
      {"flock shared lock", 0, 0, LOCK_SH},
  };
  for (const auto& c : kCases) {
    const int held = ::open((dir / "OUT.LST").c_str(), c.type == F_RDLCK ? O_RDONLY : O_RDWR);
    ASSERT_GE(held, 0);
    if (c.flock_operation != 0) {
      ASSERT_EQ(::flock(held, c.flock_operation | LOCK_NB), 0) << c.what;
    } else {
      struct flock lock {};
      lock.l_type = c.type;
      lock.l_whence = SEEK_SET;
      ASSERT_EQ(::fcntl(held, c.command, &lock), 0) << c.what;
    }
    Outcome r = run({"DAY.LST", "OUT.LST"});
    ::close(held);
    EXPECT_EQ(r.exit_code, 255) << c.what;
    EXPECT_EQ(r.out, title_stream() + report("Permission denied", "0060")) << c.what;
    EXPECT_EQ(get("OUT.LST"), "old content\r\n") << c.what;
  }
  EXPECT_EQ(run({"DAY.LST", "OUT.LST"}).exit_code, 0);  // free again
  EXPECT_EQ(get("OUT.LST"), "(1) Download A\r\n");
}

// While one run reads its input, a second run that would write that file
// (as its output) is refused before it cuts anything, and the first run
// ends well. The lock is advisory: a board that appends to its dayfile
// without taking a lock is not held up, and its line is read too.
TEST_F(ProgramTest, SecondRunThatWouldWriteARunningRunsInputIsRefused) {
  std::string first;
  for (int i = 0; i < 5000; ++i) first += "(1) Download FIRST" + std::to_string(i) + ".ZIP\r\n";
  std::string other;  // more than the first input holds
  for (int i = 0; i < 9000; ++i) other += "(2) Upload OTHER" + std::to_string(i) + ".ZIP\r\n";
  const std::string board_line = "(1) Download BOARD.ZIP\r\n";
  put("IN.LST", first);
  put("OTHER.LST", other);
  test::RunOptions options;
  options.stdout_pipe = true;  // read only after the second run: the first waits on it
  Outcome second;
  ssize_t board_wrote = -1;
  options.while_running = [&](pid_t) {
    // The first run is in its main loop once its output has a block.
    for (int i = 0; i < 5000; ++i) {
      std::error_code ec;
      const std::uintmax_t size = fs::file_size(dir / "OUT.LST", ec);
      if (!ec && size >= 4096) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int board = ::open((dir / "IN.LST").c_str(), O_WRONLY | O_APPEND);
    board_wrote = ::write(board, board_line.data(), board_line.size());
    ::close(board);
    test::RunOptions own_stdout;
    own_stdout.stdout_path = (dir / "second.txt").string();
    second = run({"OTHER.LST", "IN.LST"}, own_stdout);
  };
  Outcome r = run({"IN.LST", "OUT.LST"}, options);
  EXPECT_EQ(board_wrote, static_cast<ssize_t>(board_line.size()));
  EXPECT_EQ(second.exit_code, 255);
  // Of a whole stream, what would be more than the report.
  EXPECT_EQ(get("second.txt").substr(0, 400), title_stream() + report("Permission denied", "0060"));
  EXPECT_TRUE(get("IN.LST") == first + board_line);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(get("OUT.LST") == first + board_line);
}

TEST_F(ProgramTest, FailedReadIsDeviceIoError) {
  // Reading a process's memory from offset 0 fails with EIO.
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc";
  Outcome r = run({"/proc/self/mem", "OUT.LST"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, title_stream() + report("Device I/O error", "0070"));
  EXPECT_EQ(get("OUT.LST"), "");
}

TEST_F(ProgramTest, UnreadableNodeNumberEndsTheRunAfterItsProgress) {
  put("DAY.LST", "(1) Download A\r\n(.%) Download B\r\n(1) Download C\r\n");
  Outcome r = run({"DAY.LST", "OUT.LST"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, title_stream() + progress(1, "(1) Download A") + progress(2, "(.%) Download B") +
                       report("Type mismatch", "0090"));
  EXPECT_EQ(get("OUT.LST"), "(1) Download A\r\n");
}

TEST_F(ProgramTest, OverlongLineIsIllegalFunctionCall) {
  const std::string ok_line = "(1) Download " + std::string(32766 - 13, 'x');
  put("DAY.LST", ok_line + "\r\n" + "(1) Upload " + std::string(32766, 'y') + "\r\n");
  Outcome r = run({"DAY.LST", "OUT.LST"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_TRUE(r.out.ends_with(report("Illegal function call", "0080")));
  EXPECT_EQ(get("OUT.LST"), ok_line + "\r\n");
}

TEST_F(ProgramTest, DiskFullWhileWriting) {
  std::string input;
  for (int i = 0; i < 500; ++i) input += "(1) Download FILE" + std::to_string(i) + ".ZIP\r\n";
  put("DAY.LST", input);
  Outcome r = run({"DAY.LST", "/dev/full"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_TRUE(r.out.ends_with(report("Disk full", "0090"))) << r.out.substr(r.out.size() - 200);
  EXPECT_EQ(r.out.find("Closing files"), std::string::npos);
}

TEST_F(ProgramTest, DiskFullAtTheLastBlock) {
  put("DAY.LST", "(1) Download A\r\n");
  Outcome r = run({"DAY.LST", "/dev/full"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, title_stream() + progress(1, "(1) Download A") + closing_stream() +
                       report("Disk full", "00B0"));
}

TEST_F(ProgramTest, FailureWhileClosingAfterAReportIsReportedToo) {
  put("DAY.LST", "(1) Download A\r\n(.%) x\r\n");
  Outcome r = run({"DAY.LST", "/dev/full"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_TRUE(r.out.ends_with(report("Type mismatch", "0090") + report("Disk full", "0090")))
      << r.out;
}

// Under a limit on the size of files the refused write is "Disk full" with
// its report, the output closed at once holding what the limit let through,
// never an end by SIGXFSZ.
TEST_F(ProgramTest, FileSizeLimitIsDiskFull) {
  std::string input;
  for (int i = 0; i < 500; ++i) input += "(1) Download FILE" + std::to_string(i) + ".ZIP\r\n";
  put("DAY.LST", input);
  test::RunOptions options;
  options.stdout_pipe = true;  // the limit is for the output dayfile alone
  options.file_size = 8192;    // two blocks and a part of the third
  Outcome r = run({"DAY.LST", "OUT.LST"}, options);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_TRUE(r.out.ends_with(report("Disk full", "0090")));
  EXPECT_EQ(r.out.find("Closing files"), std::string::npos);
  EXPECT_EQ(get("OUT.LST"), input.substr(0, 8192));

  put("DAY.LST", "(1) Download A\r\n(1) Download B\r\n");
  options.file_size = 20;  // at the last block, written at closing
  r = run({"DAY.LST", "OUT.LST"}, options);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, title_stream() + progress(1, "(1) Download A") + progress(2, "(1) Download B") +
                       closing_stream() + report("Disk full", "00B0"));
  EXPECT_EQ(get("OUT.LST"), std::string("(1) Download A\r\n(1) Download B\r\n").substr(0, 20));
}

// The run inside the test, through the stand-in for the system calls, which
// sees every cut and sync; a regular output beside it gets both.
TEST_F(ProgramTest, DeviceOutputIsNeitherCutNorSynced) {
  put("DAY.LST", "(1) Download A\r\n");
  Outcome r = run({"DAY.LST", "/dev/null"});
  EXPECT_EQ(r.exit_code, 0);
  for (const std::string output : {"/dev/null", "OUT.LST"}) {
    test::FakeSystemCalls fake;
    EXPECT_EQ(test::run_in_process(dir.path(), {"DAY.LST", output}).exit_code, 0) << output;
    const int expected = output == "OUT.LST" ? 1 : 0;
    EXPECT_EQ(fake.count(test::Call::kTruncate), expected) << output;
    EXPECT_EQ(fake.count(test::Call::kSync), expected * 2) << output;  // the file and its folder
    EXPECT_EQ(fake.count(test::Call::kWriteBack), 0) << output;
  }
  EXPECT_EQ(get("OUT.LST"), "(1) Download A\r\n");
}

// Standard output to the null device: the stream is not formed, and nothing
// else changes: the output dayfile, the exit codes, a fatal error.
TEST_F(ProgramTest, StandardOutputToTheNullDeviceChangesNothingElse) {
  const std::string sample = read_file(fs::path(test::examples_path()) / "DAYFILE.LST");
  put("DAYFILE.LST", sample);
  test::RunOptions to_null;
  to_null.stdout_path = "/dev/null";
  EXPECT_EQ(run({"DAYFILE.LST", "DAYFILE.OUT"}, to_null).exit_code, 0);
  EXPECT_EQ(get("DAYFILE.OUT"), read_file(fs::path(test::examples_path()) / "DAYFILE.OUT"));

  put("DAY.LST", "(1) Download A\r\n(.%) Download B\r\n(1) Download C\r\n");
  EXPECT_EQ(run({"DAY.LST", "OUT.LST"}, to_null).exit_code, 255);
  EXPECT_EQ(get("OUT.LST"), "(1) Download A\r\n");
  EXPECT_EQ(run({"NONE.LST"}, to_null).exit_code, 2);
  EXPECT_EQ(run({"/?"}, to_null).exit_code, 1);
}

TEST_F(ProgramTest, InterruptKeysAndAClosedStdoutChangeNothing) {
  std::string input;
  for (int i = 0; i < 200000; ++i) input += "(3) 12:00 Download F" + std::to_string(i) + "\r\n";
  put("DAY.LST", input);
  // Standard output is a pipe whose reader is gone, and SIGINT and SIGQUIT
  // arrive while the run goes on.
  test::Pipe pipe;
  ASSERT_TRUE(pipe.ok());
  pipe.close_read_end();
  test::RunOptions options;
  options.stdout_path = "/dev/fd/" + std::to_string(pipe.write_end());
  const fs::path out = dir / "OUT.LST";
  options.while_running = [out](pid_t pid) {
    // The output dayfile exists once the program is past its start.
    for (int i = 0; i < 5000 && !fs::exists(out); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < 20; ++i) {
      kill(pid, SIGINT);
      kill(pid, SIGQUIT);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  Outcome r = run({"DAY.LST", "OUT.LST"}, options);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(get("OUT.LST") == input);
}

}  // namespace
}  // namespace tarnwick
