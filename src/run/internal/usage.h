// The usage screen, shown instead of a run when the command line asks for it.
#pragma once

#include "console/console.h"

namespace tarnwick {

// Clears the screen and prints the seventeen lines; the cursor ends on row 18.
void show_usage(Console& console);

}  // namespace tarnwick
