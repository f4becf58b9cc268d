// What /proc tells of a process: the name it runs under and its state
// letter ('S' waiting, 'T' stopped, 'Z' a zombie).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "support/temp_folder.h"

namespace tarnwick::test {

struct ProcessState {
  std::string name;  // the command, as in (tarnwick); empty when unreadable
  char state = '?';  // '?' when it cannot be read (no such process)
};

// The name ends at the last ')': a name may hold one itself.
inline ProcessState process_stat(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t open = stat.find('(');
  const std::size_t close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size()) {
    return {};
  }
  return {stat.substr(open + 1, close - open - 1), stat[close + 2]};
}

inline char process_state(pid_t pid) { return process_stat(pid).state; }

}  // namespace tarnwick::test
