// From DOS names to host paths: the working directory as drive C, the
// case-insensitive lookup of each component, and the existence test.
#pragma once

#include <string>
#include <string_view>

#include "run/dos_name.h"

namespace tarnwick {

// The DOS form of the process's working directory; FatalError{76} when it
// cannot be read.
std::string current_dos_directory();

// The host path for a DOS full path (see resolve_name).
std::string host_path_of(std::string_view dos_full);

struct ResolvedFile {
  DosName dos;
  std::string host;
};

// resolve_name against the working directory, then host_path_of.
ResolvedFile resolve_file(std::string_view name);

// The existence test: true when name (or, for a directory name, "*.*" in
// it) matches an ordinary, not hidden file. May raise 64, 68 or 76.
bool file_exists(std::string_view name);

}  // namespace tarnwick
