#include "internal/terminal_display.h"

#include "internal/terminal_session.h"
#include "system/system_calls.h"

namespace tarnwick {

TerminalDisplay::TerminalDisplay(int fd, unsigned width, unsigned height, bool utf8)
    : fd_(fd), builder_(width, height, utf8) {}

void TerminalDisplay::draw(const Screen& screen, bool bell, unsigned row, unsigned column) {
  prepare_frame();
  send(builder_.build_next_frame(screen, bell), row, column);
}

void TerminalDisplay::finish(const Screen& screen, bool bell, unsigned row, unsigned column) {
  prepare_frame();
  send(builder_.build_final_frame(screen, bell, row, column), row, column);
}

// Before every frame: the terminal's size now, and a whole frame when the
// run was stopped and continued since the last one (others drew meanwhile).
void TerminalDisplay::prepare_frame() {
  read_terminal_size();
  if (continued_since_last_frame()) builder_.invalidate();
}

void TerminalDisplay::read_terminal_size() {
  struct winsize size {};
  if (sys::terminal_size(fd_, &size) != 0) {
    builder_.set_terminal_size(0, 0);
    return;
  }
  builder_.set_terminal_size(size.ws_col, size.ws_row);
}

void TerminalDisplay::send(std::string_view bytes, unsigned row, unsigned column) {
  if (bytes.empty()) {
    return;
  }
  bool written;
  {
    FrameWrite frame;
    written = sys::write_all(fd_, bytes.data(), bytes.size()) == 0;
  }
  builder_.clamp_cursor(row, column);
  set_restore_cursor(row, column);
  if (!written) {
    // The terminal shows an unknown part of the frame: draw all of it next.
    builder_.invalidate();
  }
}

}  // namespace tarnwick
