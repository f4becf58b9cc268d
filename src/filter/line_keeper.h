// Whoever keeps lines that stand in their source's buffer, by a view of
// them, and must be told before the source reuses that buffer, so that it
// copies what it still needs. The reader tells the filter.
#pragma once

namespace tarnwick {

class LineKeeper {
 public:
  // The lines handed on so far are about to be written over.
  virtual void before_reuse() = 0;

 protected:
  ~LineKeeper() = default;
};

}  // namespace tarnwick
