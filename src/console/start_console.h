// The program's console: 80 x 25, on the terminal when standard output is one
// (and TERM is set and not "dumb"), else a plain stream on standard output.
#pragma once

#include <memory>

#include "console/console.h"

namespace tarnwick {

// Decides the mode, sets up the terminal (glyph set, restore on the signals
// that end the process, typed keys not echoed on the terminal the texts go
// to) and returns the console.
std::unique_ptr<Console> start_console();

}  // namespace tarnwick
