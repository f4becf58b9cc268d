#include "internal/run_end.h"

#include <cstring>

#include "base/fatal_error.h"
#include "console/keyboard.h"
#include "internal/standard_output.h"
#include "system/system_calls.h"

namespace tarnwick {

void close_all(DayfileReader& reader, DayfileWriter& writer) {
  writer.close();
  reader.close();
}

int end_program(int code, Console& console, DayfileReader& reader, DayfileWriter& writer) {
  close_all(reader, writer);
  console.finish_console();
  return code & 0xFF;
}

namespace {

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

// Texts of the report and the key prompt, on the console or, without one,
// straight to standard output (a failed write is passed over there too).
void line_end(Console* console) {
  if (console) {
    console->raw_line_end();
  } else {
    (void)sys::write_all(kStandardOutput, "\r\n", 2);
  }
}

void text(Console* console, std::string_view bytes) {
  if (console) {
    console->raw_text(bytes);
  } else {
    (void)sys::write_all(kStandardOutput, bytes.data(), bytes.size());
  }
}

// The report as the stream shows it, on standard error (a log) when
// standard output was moved off a dayfile and goes nowhere.
void copy_to_standard_error(const ReportLine& line) {
  char bytes[sizeof line.text + 4] = {'\r', '\n'};
  std::memcpy(bytes + 2, line.text, line.length);
  bytes[line.length + 2] = '\r';
  bytes[line.length + 3] = '\n';
  (void)sys::write_all(kStandardError, bytes, line.length + 4);
}

void report(Console* console, int number, Step step) {
  const ReportLine line = report_line(number, step);
  line_end(console);
  text(console, line.view());
  line_end(console);
  if (reports_go_to_standard_error()) copy_to_standard_error(line);
}

}  // namespace

int fatal_end(int number, Step step, Console* console, DayfileReader& reader,
              DayfileWriter& writer) {
  report(console, number, step);
  // A file whose closing fails is closed all the same before the error is
  // raised, so this ends after at most one report per dayfile.
  while (writer.is_open() || reader.is_open()) {
    try {
      close_all(reader, writer);
    } catch (const FatalError& again) {
      report(console, again.number, step);
    }
  }
  if (at_the_console()) {
    line_end(console);
    text(console, "Hit any key to return to system");
    if (console) console->flush();
    wait_for_key();
    line_end(console);
  }
  if (console) console->finish_console();
  return 255;
}

}  // namespace tarnwick
