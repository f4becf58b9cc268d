// Drawing a Screen on a terminal: each frame is built by a FrameBuilder and
// written whole to the terminal's descriptor, marked as a frame write so
// that a restore on a signal that cuts it short first ends the escape
// sequence it cut; a frame that a stop cut is sent again whole once the run
// is continued. The terminal's size is read before every frame (80 x 25
// when it cannot be told).
#pragma once

#include "console/screen.h"
#include "internal/frame_builder.h"

namespace tarnwick {

class TerminalDisplay {
 public:
  TerminalDisplay(int fd, unsigned width, unsigned height, bool utf8);

  // A frame of what changed; bell: BEL once in it. (row, column) is the
  // console's cursor: where a restore on a signal leaves the terminal's
  // cursor.
  void draw(const Screen& screen, bool bell, unsigned row, unsigned column);

  // The last frame, attributes reset, cursor shown at (row, column).
  void finish(const Screen& screen, bool bell, unsigned row, unsigned column);

 private:
  enum class Frame { kNext, kFinal };

  void read_terminal_size();
  void send(const Screen& screen, bool bell, unsigned row, unsigned column, Frame frame);

  int fd_;
  FrameBuilder builder_;
};

}  // namespace tarnwick
