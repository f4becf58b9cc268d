// DayfileReader: the input dayfile, read in blocks of 3,072 bytes and split
// into event lines by the dayfile's line rules.
#pragma once

#include <string_view>
#include <sys/types.h>

#include "run/host_path.h"

namespace tarnwick {

class DayfileReader {
 public:
  DayfileReader();
  ~DayfileReader();
  DayfileReader(const DayfileReader&) = delete;
  DayfileReader& operator=(const DayfileReader&) = delete;

  void open(std::string_view name);           // 52, 64, or the open's failure
  void open_resolved(const ResolvedFile& f);  // the same, from a resolved name
  bool at_end();
  std::string_view read_line();  // valid until the next read_line; 62 at end
  void close();                  // does nothing when not open
  bool is_open() const;

  const std::string& full_path() const;  // the DOS full path it was opened by
  dev_t device() const;                  // identity of the open file
  ino_t inode() const;
};

}  // namespace tarnwick
