// Where the filter sends the event lines it keeps: the output dayfile in the
// program, a plain list in tests. The filter itself knows nothing of files.
#pragma once

#include <string_view>

namespace tarnwick {

class LineOutput {
 public:
  // Appends the line and its terminator; may raise a fatal error.
  virtual void write_line(std::string_view line) = 0;

 protected:
  ~LineOutput() = default;
};

}  // namespace tarnwick
