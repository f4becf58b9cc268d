#include "internal/named_dayfiles.h"

#include <sys/stat.h>

#include "internal/standard_output.h"
#include "run/host_path.h"
#include "system/system_calls.h"

namespace tarnwick {

namespace {

// The file a name stands for now, looked up without opening it: false for
// a name that no file has (a pattern among them) and for one that cannot be
// looked up.
bool look_up(std::string_view name, struct stat& file) {
  try {
    if (name.empty()) return false;
    const ResolvedFile f = resolve_file(name);
    return !f.dos.pattern && sys::stat(f.host.c_str(), &file) == 0;
  } catch (...) {  // a bad name, a lookup that failed, no memory left
    return false;
  }
}

void keep_stream_out_of_name(std::string_view name) {
  struct stat file {};
  if (look_up(name, file)) (void)keep_stream_out_of(file);  // the run ends with its own error
}

}  // namespace

void keep_stream_out_of_named(std::string_view input_name, std::string_view output_name, Step step,
                              DayfileReader& reader) noexcept {
  // Before the title the names are not settled; past the create both
  // dayfiles were opened, and the stream kept out of them then.
  if (step < Step::kTitle || step > Step::kCreate) return;
  if (!stream_may_reach_a_dayfile()) return;
  const bool input_opened = reader.is_open();
  reader.close();
  if (!input_opened) keep_stream_out_of_name(input_name);
  keep_stream_out_of_name(output_name);
}

}  // namespace tarnwick
