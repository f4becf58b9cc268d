// The program's console: 80 x 25, on the terminal when standard output is one
// (and TERM is set and not "dumb"), else a plain stream on standard output.
#pragma once

#include <memory>

#include "console/console.h"

namespace tarnwick {

// Decides the mode, sets up the terminal (glyph set, restore on SIGTERM and
// SIGHUP, typed keys not echoed) and returns the console.
std::unique_ptr<Console> start_console();

}  // namespace tarnwick
