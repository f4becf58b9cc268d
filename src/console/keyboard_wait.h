// The key prompt's wait on a given terminal descriptor, with its two times
// as parameters (the program uses wait_for_key() of keyboard.h).
#pragma once

namespace tarnwick {

// Sleeps pause_ms; discards what was typed so far; with echo, signal keys
// and flow control off, waits for one byte; discards whatever else arrives
// within settle_ms after it; puts the modes back. Returns at once when fd is
// not a terminal; returns after end of input or a read error too.
void wait_for_key_on(int fd, int pause_ms, int settle_ms);

}  // namespace tarnwick
