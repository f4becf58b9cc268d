// The keyboard at the console: the key prompt's wait.
#pragma once

namespace tarnwick {

// True when standard input and standard output are both terminals.
bool at_the_console();

// On standard input: a pause of 500 ms, keys typed so far discarded, then
// one key awaited with echo and signal keys off; the rest of that key (an
// escape sequence) is discarded and the terminal's modes are put back. A
// signal that ends or stops the process during the wait puts them back too:
// the terminal session in place (the console's, or without one, for a run
// that ended before the console could be made, one of the wait's own) takes
// the keyboard first when it does not hold it yet.
void wait_for_key();

// The same wait on any descriptor, with its two times given: sleeps
// pause_ms; discards what was typed so far; with echo, signal keys and flow
// control off, waits for one byte; discards whatever else arrives within
// settle_ms after it; puts the modes back. Returns at once when fd is not a
// terminal; returns after end of input or a read error too.
void wait_for_key_on(int fd, int pause_ms, int settle_ms);

}  // namespace tarnwick
