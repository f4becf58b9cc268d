#include "run/program.h"

#include <csignal>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "console/start_console.h"
#include "filter/event_filter.h"
#include "run/command_line.h"
#include "run/dayfile_reader.h"
#include "run/dayfile_writer.h"
#include "run/fatal_error.h"
#include "run/fatal_report.h"
#include "run/host_path.h"
#include "run/run_end.h"
#include "run/usage.h"
#include "run/version.h"

namespace tarnwick {

namespace {

constexpr std::string_view kTitle =
    "Tarnwick " TARNWICK_TITLE_VERSION " - Ghost Task filter for TBBS 2.2m dayfiles";
static_assert(kTitle.size() <= 68, "the title must end before the count");

constexpr std::string_view kDone = "Done...                              ";
static_assert(kDone.size() == 37);

// Ctrl-C and Ctrl-\ do nothing for the whole run, and a closed standard
// output is a failed write that the console passes over, not a signal.
void ignore_interrupt_keys() {
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGQUIT, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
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

}  // namespace

int run_program(int argc, const char* const* argv) {
  ignore_interrupt_keys();
  std::unique_ptr<Console> console = start_console();
  DayfileReader reader;
  DayfileWriter writer;
  Step step = Step::kSetup;
  try {
    EventFilter filter;
    std::string input_name = "DAYFILE.LST";
    std::string output_name = "DAYFILE.OUT";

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
    console->flush();

    step = Step::kExistence;
    if (!file_exists(input_name)) {
      step = Step::kMissingInput;
      show_missing_input(*console, input_name);
      close_all(reader, writer);
      return end_program(2, *console, reader, writer);
    }

    step = Step::kOpen;
    reader.open(input_name);
    step = Step::kCreate;
    writer.create(output_name, reader);

    for (;;) {
      step = Step::kEndTest;
      if (reader.at_end()) break;
      step = Step::kReadLine;
      std::string_view line = reader.read_line();
      step = Step::kProcessLine;
      filter.process_line(line, *console, writer);
      console->tick();
    }

    step = Step::kClosingText;
    // The closing messages stand where the progress display showed the line.
    constexpr int kRow = EventFilter::kLineRow;
    constexpr int kColumn = EventFilter::kLineColumn;
    console->locate(kRow, kColumn);
    console->print_line(EventFilter::kBlankRow);
    console->locate(kRow, kColumn);
    console->print_line("Closing files and purging buffers...");
    step = Step::kCloseAll;
    close_all(reader, writer);
    step = Step::kDone;
    console->locate(kRow, kColumn);
    console->print_line(kDone);
    step = Step::kEnd;
    return end_program(0, *console, reader, writer);
  } catch (const FatalError& e) {
    return fatal_end(e.number, step, *console, reader, writer);
  } catch (const std::bad_alloc&) {
    const bool line_memory =
        step == Step::kReadLine || step == Step::kProcessLine;
    return fatal_end(line_memory ? err::kOutOfStringSpace : err::kOutOfMemory,
                     step, *console, reader, writer);
  }
}

}  // namespace tarnwick
