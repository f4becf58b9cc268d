// The keyboard at the console: the key prompt's wait.
#pragma once

namespace tarnwick {

// True when standard input and standard output are both terminals.
bool at_the_console();

// A pause of 500 ms, keys typed so far discarded, then one key awaited with
// echo and signal keys off; the rest of that key (an escape sequence) is
// discarded and the terminal's modes are put back.
void wait_for_key();

}  // namespace tarnwick
