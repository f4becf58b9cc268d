#include "console/start_console.h"

#include <langinfo.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "console/keyboard.h"
#include "console/screen_layout.h"
#include "internal/terminal_display.h"
#include "internal/terminal_session.h"
#include "system/system_calls.h"

namespace tarnwick {

namespace {

constexpr int kOutput = 1;
constexpr int kInput = 0;

bool terminal_can_draw() {
  if (!sys::is_terminal(kOutput)) {
    return false;
  }
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

// Whether the user's locale speaks UTF-8. The locale is put back to "C"
// afterwards, so that nothing else in the program depends on it.
bool charset_is_utf8() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) {
    return false;
  }
  const char* codeset = ::nl_langinfo(CODESET);
  const bool utf8 = codeset != nullptr &&
                    (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}

// Whether standard output is the null device: a character device with the
// numbers of /dev/null. What goes there cannot be read back by anyone.
bool output_is_null_device() {
  struct stat output;
  struct stat null_device;
  if (sys::fstat(kOutput, &output) != 0 || !S_ISCHR(output.st_mode)) {
    return false;
  }
  if (sys::stat("/dev/null", &null_device) != 0 || !S_ISCHR(null_device.st_mode)) {
    return false;
  }
  return output.st_rdev == null_device.st_rdev;
}

}  // namespace

std::unique_ptr<Console> start_console() {
  const bool display = terminal_can_draw();
  auto console =
      std::make_unique<Console>(layout::kColumns, layout::kRows, /*stream_mode=*/!display);
  if (display) {
    const bool utf8 = charset_is_utf8();
    console->attach_display(
        std::make_unique<TerminalDisplay>(kOutput, layout::kColumns, layout::kRows, utf8));
  } else {
    // A terminal without drawing (TERM dumb or unset) gets no raw control bytes.
    console->attach_stream(kOutput, /*safe_for_terminal=*/sys::is_terminal(kOutput));
    if (output_is_null_device()) {
      console->discard_stream();
    }
  }
  // The keyboard's modes are the run's only at the console, where the key
  // prompt reads it too: on a terminal that the texts do not go to
  // (`tarnwick ... | less`) another program may set modes of its own.
  const int keyboard = at_the_console() ? kInput : -1;
  console->attach_session(std::make_unique<TerminalSession>(keyboard, display ? kOutput : -1));
  return console;
}

}  // namespace tarnwick
