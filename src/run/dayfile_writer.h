// DayfileWriter: the output dayfile, written through a buffer of 3,072 bytes;
// an existing file is cut to length 0 only when the first bytes go out.
#pragma once

#include <string_view>

#include "filter/line_output.h"
#include "run/dayfile_reader.h"
#include "run/host_path.h"

namespace tarnwick {

class DayfileWriter final : public LineOutput {
 public:
  DayfileWriter();
  ~DayfileWriter();
  DayfileWriter(const DayfileWriter&) = delete;
  DayfileWriter& operator=(const DayfileWriter&) = delete;

  // input: the open input dayfile, for the same-file test (55).
  void create(std::string_view name, const DayfileReader& input);
  void create_resolved(const ResolvedFile& f, const DayfileReader& input);
  void write_line(std::string_view line) override;
  // Cut if still pending, write the buffer, sync a regular file, close. On a
  // failure the file is closed all the same, then the fatal error is raised.
  void close();
  bool is_open() const;
};

}  // namespace tarnwick
