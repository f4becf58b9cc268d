// The locks of a dayfile: it is locked from its open to its close, the input
// shared (for reading) and the output exclusive (for writing), so that no
// run writes a file that a running run reads or writes, nor a file that
// another program holds locked against that access.
#pragma once

#include "internal/errno_map.h"
#include "system/owned_fd.h"
#include "system/system_calls.h"

namespace tarnwick {

// Takes both kinds of lock on the whole file, a record lock and a flock
// lock, since neither meets the other: a program that locks the file either
// way finds it held. A lock that another holds against it is 70,
// "Permission denied"; a file system that has no locks of a kind leaves
// the file without it; any other failure is op's error. Locks are advisory:
// a program that takes none (a board that appends to its dayfile) is never
// held up by them.
void lock_dayfile(const OwnedFd& file, sys::LockKind kind, FileOp op);

}  // namespace tarnwick
