// Standard output as a dayfile: when a dayfile is the very file that standard
// output writes to (`tarnwick DAY.LST OUT.LST >> OUT.LST`, or an output named
// /dev/stdout), the stream would be mixed into it.
#pragma once

#include <sys/stat.h>

namespace tarnwick {

// The one rule for a dayfile in use as standard output. Notes a dayfile of
// the run (the input, the output as tested and as opened), so that standard
// error is never taken for a log when it is one of them; then, when it is the
// very file that standard output writes to, moves standard output off it, so
// that neither the text shown so far nor a report goes into it: to standard
// error when that is another file, no dayfile and no regular file, else to
// /dev/null, or, when that cannot be opened either, nowhere (standard output
// closed; the run ends right after). Gives whether standard output was on
// it: the caller then raises 55, "File already open". Every dayfile is kept
// so before it is used; a character device such as /dev/null holds no
// dayfile and is passed over.
bool keep_stream_out_of(const struct stat& dayfile);

// Whether a dayfile could still get the stream or a report: standard output
// is no character device (a terminal, /dev/null) and was not moved off a
// dayfile, or reports go to standard error.
bool stream_may_reach_a_dayfile();

// Whether a fatal report is written to standard error as well: after
// standard output was moved off a dayfile while standard error is a regular
// file that is no dayfile of the run (a log, as in the cron line
// `tarnwick IN OUT >> OUT 2>> errors.log`), since the stream goes nowhere.
// A log that is noted as a dayfile later is none.
bool reports_go_to_standard_error();

// Forgets the dayfiles seen and where reports go: each run starts afresh,
// also a run inside a test's process after others.
void reset_standard_output_checks();

}  // namespace tarnwick
