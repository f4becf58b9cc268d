// What a signal handler of the terminal session does to a terminal, with
// async-signal-safe calls alone (the system-call layer's stand-in for tests
// is not), an interrupted call taken again here; and the rule of the
// terminal's foreground, which the rest of the session keeps too.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>

namespace tarnwick {

// Whether the process may act on a terminal whose foreground process group
// is `foreground` (what tcgetpgrp gives for it): the process is in that
// group, or the terminal is not the controlling one (-1), which has no
// foreground to be left out of. From outside the foreground a change of the
// terminal's modes would stop the process (SIGTTOU); from a handler, which
// holds SIGTTOU off, it would change them under the program in the
// foreground. Nothing is written there either: the screen is that program's.
bool may_act_on(pid_t foreground);

// The same, asked of the system by a handler.
bool may_act_now(int fd);

// The modes set at once (TCSANOW); a failure is passed over.
void set_modes_now(int fd, const struct termios& modes);

// As much of the bytes as the terminal takes now, without waiting for it:
// O_NONBLOCK is set on the descriptor's open file for the write and put
// back at once. (A descriptor of its own, opened on the terminal anew, would
// need the right to open it, which a run after su may not have, and would
// take a descriptor for the whole run; a dup shares the open file and its
// flags.) A terminal that takes nothing is first taken to be full (a
// stalled link): the output it holds, the rest of the frames, is thrown away
// to make room, and the bytes go out as soon as it is read again. Then to
// be stopped (Ctrl-S): its output is started for the bytes, and stays going.
// (Stopping it again as the user did cannot be done: a TCOOFF would stop it
// so that the user's Ctrl-Q could not start it.) Bytes it still does not
// take are dropped. For a terminal the process may act on (may_act_now).
void write_without_waiting(int fd, const char* bytes, std::size_t count);

}  // namespace tarnwick
