// Standard output as a dayfile: when a dayfile is the very file that standard
// output writes to (`tarnwick DAY.LST OUT.LST >> OUT.LST`, or an output named
// /dev/stdout), the stream would be mixed into it.
#pragma once

#include <sys/stat.h>

namespace tarnwick {

// Keeps the stream out of a dayfile: true when the file is the one that
// standard output writes to (the same device and inode; a character device
// such as /dev/null holds no dayfile and is passed over). Standard output is
// then moved off that file at once, so that neither the text shown so far
// nor a report goes into it: to standard error when that is another file and
// no regular file, else to /dev/null. The caller raises 55, "File already
// open".
bool keep_stream_out_of(const struct stat& file);

}  // namespace tarnwick
