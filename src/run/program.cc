#include "run/program.h"

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "base/fatal_error.h"
#include "console/screen_layout.h"
#include "console/start_console.h"
#include "filter/event_filter.h"
#include "internal/command_line.h"
#include "internal/dayfile_writer.h"
#include "internal/errno_map.h"
#include "internal/fatal_report.h"
#include "internal/named_dayfiles.h"
#include "internal/run_end.h"
#include "internal/standard_output.h"
#include "internal/start_memory.h"
#include "internal/usage.h"
#include "run/dayfile_reader.h"
#include "run/host_path.h"
#include "run/version.h"
#include "system/system_calls.h"

namespace tarnwick {

namespace {

constexpr std::string_view kTitle =
    "Tarnwick " TARNWICK_TITLE_VERSION " - Ghost Task filter for TBBS 2.2m dayfiles";
static_assert(kTitle.size() <= layout::kTitleMaxLength, "the title must end before the count");

// The closing messages, shown where the progress display showed the line.
constexpr std::string_view kClosingText = "Closing files and purging buffers...";
constexpr std::string_view kDoneText = "Done...                              ";
static_assert(kDoneText.size() == 37);
static_assert(kDoneText.size() >= kClosingText.size(),
              "\"Done...\" with its blanks covers the closing text");
static_assert(kClosingText.size() <= layout::kLineBlanks.size(),
              "the blanks cover the closing text");

// Ctrl-C and Ctrl-\ do nothing for the whole run, and a closed standard
// output is a failed write that the console passes over, not a signal. A
// write past the limit on file sizes fails (EFBIG, "Disk full") instead of
// ending the process.
void ignore_signals() {
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGQUIT, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void show_title(Console& console) {
  console.clear_screen();
  console.print_line("");
  console.print_line("");
  console.print_line(kTitle);
}

void show_missing_input(Console& console, std::string_view input_name) {
  console.clear_screen();
  console.print_line("");
  console.print_text("ERROR! : Could not find TBBS dayfile specified as :");
  console.print_line(input_name);
  console.print_line("No dayfile processed.");
  console.print_line("Exiting with errorlevel code 2");
}

// Descriptors 0, 1 and 2 that the process was started without are opened on
// /dev/null before anything else is opened: a dayfile must never take one of
// their numbers, or the progress stream would be written into it. The open
// gives the lowest free number, which is the one missing.
void open_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (sys::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    if (sys::open("/dev/null", O_RDWR) < 0) {
      fatal_error(error_number_for(errno, FileOp::kOpen));
    }
  }
}

// Memory that runs out is reported by the step it ran out in: while a line
// is read or filtered it is the string space of the lines, else memory.
int memory_error_in(Step step) {
  if (step == Step::kReadLine || step == Step::kProcessLine) return err::kOutOfStringSpace;
  return err::kOutOfMemory;
}

}  // namespace

int run_program(int argc, const char* const* argv) {
  ignore_signals();
  reset_standard_output_checks();
  std::unique_ptr<Console> console;
  DayfileReader reader;
  DayfileWriter writer;
  std::string input_name;
  std::string output_name;
  Step step = Step::kStart;
  // Nothing before this may raise: without memory the exception itself
  // could not be made.
  if (!memory_to_start()) return fatal_end(err::kOutOfMemory, step, nullptr, reader, writer);
  int number = 0;
  try {
    open_standard_descriptors();
    console = start_console();
    step = Step::kSetup;
    EventFilter filter;
    input_name = "DAYFILE.LST";
    output_name = "DAYFILE.OUT";

    step = Step::kCommandLine;
    const std::string text = command_line(argc, argv);
    if (!check_arguments(text)) {
      show_usage(*console);
      return end_program(1, *console, reader, writer);
    }
    split_arguments(text, input_name, output_name);

    step = Step::kTitle;
    show_title(*console);
    // On the screen before any file is looked at, however long that takes.
    // The stream waits: standard output may turn out to be a dayfile.
    if (!console->stream_mode()) console->flush();

    step = Step::kExistence;
    if (!file_exists(input_name)) {
      step = Step::kMissingInput;
      show_missing_input(*console, input_name);
      keep_stream_out_of_named(input_name, output_name, step, reader);
      close_all(reader, writer);
      return end_program(2, *console, reader, writer);
    }

    step = Step::kOpen;
    reader.open(input_name);
    // The reader hands on each line with its keyword, found from the marks
    // it makes of each block; the filter holds the lines where they stand,
    // copied before they go.
    reader.tell_before_reuse(filter.hold_views());
    step = Step::kCreate;
    writer.create(output_name, reader);

    for (;;) {
      step = Step::kEndTest;
      if (reader.at_end()) break;
      step = Step::kReadLine;
      const EventLine line = reader.read_event_line();
      step = Step::kProcessLine;
      filter.process_line(line, *console, writer);
      console->tick();
    }

    step = Step::kClosingText;
    console->locate(layout::kClosingRow, layout::kClosingColumn);
    console->print_line(layout::kLineBlanks);
    console->locate(layout::kClosingRow, layout::kClosingColumn);
    console->print_line(kClosingText);
    step = Step::kCloseAll;
    close_all(reader, writer);
    step = Step::kDone;
    console->locate(layout::kClosingRow, layout::kClosingColumn);
    console->print_line(kDoneText);
    step = Step::kEnd;
    return end_program(0, *console, reader, writer);
  } catch (const FatalError& e) {
    number = e.number;
  } catch (const std::bad_alloc&) {
    number = memory_error_in(step);
  }
  keep_stream_out_of_named(input_name, output_name, step, reader);
  try {
    return fatal_end(number, step, console.get(), reader, writer);
  } catch (const std::bad_alloc&) {
    return 255;  // the terminal could not be drawn; the dayfiles are closed
  }
}

}  // namespace tarnwick
