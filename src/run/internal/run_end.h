// The two ways a run ends: end_program with its exit code, and the end
// through a fatal run-time error with its report.
#pragma once

#include "console/console.h"
#include "internal/dayfile_writer.h"
#include "internal/fatal_report.h"
#include "run/dayfile_reader.h"

namespace tarnwick {

// Closes the output dayfile, then the input; each that is open. A failure
// while the output is closed is raised after that file was closed.
void close_all(DayfileReader& reader, DayfileWriter& writer);

// Closes what is still open, shows the cursor again; gives the exit code.
int end_program(int code, Console& console, DayfileReader& reader, DayfileWriter& writer);

// The end through fatal error `number`, raised in `step`: the report line,
// the dayfiles closed (a failure there reported the same way), the key prompt
// when the user is at the console; gives exit code 255. Without a console
// (none could be made) the report goes to standard output as a plain stream.
// Takes no memory of its own.
int fatal_end(int number, Step step, Console* console, DayfileReader& reader,
              DayfileWriter& writer);

}  // namespace tarnwick
