// Memory at the very start of the run. The C++ runtime sets memory aside
// for exceptions when the process starts (libstdc++: some 72 kB), so that
// one can still be raised once the heap has nothing left; when even that
// reserve could not be had, raising an exception ends the process at once
// (std::terminate, SIGABRT), before any report.
#pragma once

namespace tarnwick {

// Whether there is memory to start the run: a block larger than the
// runtime's reserve can be had now (it is given back at once). Then the
// reserve was had too, since nothing has been given back in between, and
// a shortage later on can be raised and reported. When it cannot, the run
// must end without raising anything.
bool memory_to_start();

}  // namespace tarnwick
