// The run of the program from its start to its exit code.
#pragma once

namespace tarnwick {

// The main sequence: console, filter state, command line, title, existence
// test, the two dayfiles, the main loop and the closing sequence.
int run_program(int argc, const char* const* argv);

}  // namespace tarnwick
