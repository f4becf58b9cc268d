// Standard output as a dayfile: when a dayfile is the very file that standard
// output writes to (`tarnwick DAY.LST OUT.LST >> OUT.LST`, or an output named
// /dev/stdout), the stream would be mixed into it.
#pragma once

#include <sys/stat.h>

namespace tarnwick {

// Whether the file is the one that standard output writes to (the same
// device and inode; a character device such as /dev/null holds no dayfile and
// is passed over).
bool is_standard_output(const struct stat& file);

// Moves standard output off the file it writes to, so that neither the text
// shown so far nor a report goes into it: to standard error when that is
// another file and no regular file, else to /dev/null. For a dayfile that
// is_standard_output; the caller then raises 55, "File already open".
void move_standard_output_off(const struct stat& file);

}  // namespace tarnwick
