#include "internal/terminal_display.h"

#include "internal/terminal_session.h"
#include "system/system_calls.h"

namespace tarnwick {

TerminalDisplay::TerminalDisplay(int fd, unsigned width, unsigned height, bool utf8)
    : fd_(fd), builder_(width, height, utf8) {}

void TerminalDisplay::draw(const Screen& screen, bool bell, unsigned row, unsigned column) {
  send(screen, bell, row, column, Frame::kNext);
}

void TerminalDisplay::finish(const Screen& screen, bool bell, unsigned row, unsigned column) {
  send(screen, bell, row, column, Frame::kFinal);
}

void TerminalDisplay::read_terminal_size() {
  struct winsize size {};
  if (sys::terminal_size(fd_, &size) != 0) {
    builder_.set_terminal_size(0, 0);
    return;
  }
  builder_.set_terminal_size(size.ws_col, size.ws_row);
}

// Before every frame: the terminal's size now, and a whole frame when the
// terminal was taken back after a stop (others drew meanwhile). A frame that
// a stop cut is built again whole and sent again, until one goes out uncut:
// its rest would be text after the restore's CAN.
void TerminalDisplay::send(const Screen& screen, bool bell, unsigned row, unsigned column,
                           Frame frame) {
  for (;;) {
    read_terminal_size();
    if (continued_since_last_frame()) builder_.invalidate();
    const std::string_view bytes = frame == Frame::kFinal
                                       ? builder_.build_final_frame(screen, bell, row, column)
                                       : builder_.build_next_frame(screen, bell);
    if (bytes.empty()) {
      return;
    }
    int result;
    bool cut;
    {
      FrameWrite write;
      result = sys::write_all(fd_, bytes.data(), bytes.size(), FrameWrite::cut);
      cut = FrameWrite::cut();
    }
    if (cut) {
      builder_.invalidate();
      continue;
    }
    builder_.clamp_cursor(row, column);
    set_restore_cursor(row, column);
    if (result != 0) {
      // The terminal shows an unknown part of the frame: draw all of it next.
      builder_.invalidate();
    }
    return;
  }
}

}  // namespace tarnwick
