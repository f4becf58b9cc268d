// The number of the fatal error that a call raises.
#pragma once

#include "base/fatal_error.h"

namespace tarnwick::test {

// The number of the FatalError that call raises, or 0 when it raises none.
template <typename Call>
int fatal_number(Call call) {
  try {
    call();
  } catch (const FatalError& error) {
    return error.number;
  }
  return 0;
}

}  // namespace tarnwick::test
