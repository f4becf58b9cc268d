// Standard output as a dayfile: when a dayfile is the very file that standard
// output writes to (`tarnwick DAY.LST OUT.LST >> OUT.LST`, or an output named
// /dev/stdout), the stream would be mixed into it.
#pragma once

#include <sys/stat.h>

namespace tarnwick {

// Notes a dayfile of the run (the input, the output as tested and as
// opened), so that standard error is never taken for a log when it is one of
// them. Every dayfile is noted before it is used; a character device such as
// /dev/null holds no dayfile and is passed over.
void note_dayfile(const struct stat& file);

// Whether the file is the one that standard output writes to (the same
// device and inode; a character device such as /dev/null holds no dayfile and
// is passed over).
bool is_standard_output(const struct stat& file);

// Moves standard output off the file it writes to, so that neither the text
// shown so far nor a report goes into it: to standard error when that is
// another file, no dayfile and no regular file, else to /dev/null, or, when
// that cannot be opened either, nowhere (standard output closed; the run ends
// right after). For a dayfile that is_standard_output; the caller then raises
// 55, "File already open".
void move_standard_output_off(const struct stat& file);

// Whether a fatal report is written to standard error as well: after
// standard output was moved off a dayfile while standard error is a regular
// file that is no dayfile of the run (a log, as in the cron line
// `tarnwick IN OUT >> OUT 2>> errors.log`), since the stream goes nowhere.
bool reports_go_to_standard_error();

// Forgets the dayfiles seen and where reports go: a fresh start in the same
// process (tests).
void reset_standard_output_checks();

}  // namespace tarnwick
