#include "run/run_end.h"

#include "console/keyboard.h"
#include "run/fatal_error.h"

namespace tarnwick {

void close_all(DayfileReader& reader, DayfileWriter& writer) {
  writer.close();
  reader.close();
}

int end_program(int code, Console& console, DayfileReader& reader,
                DayfileWriter& writer) {
  close_all(reader, writer);
  console.finish_console();
  return code & 0xFF;
}

namespace {

void report(Console& console, int number, Step step) {
  console.raw_line_end();
  console.raw_text(report_line(number, step));
  console.raw_line_end();
}

}  // namespace

int fatal_end(int number, Step step, Console& console, DayfileReader& reader,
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
    console.raw_line_end();
    console.raw_text("Hit any key to return to system");
    console.flush();
    wait_for_key();
    console.raw_line_end();
  }
  console.finish_console();
  return 255;
}

}  // namespace tarnwick
