// DOS file names: the full path of a name, 8.3 names and DOS patterns.
// Pure rules; nothing here touches the disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

struct DosName {
  // The full path, upper case, e.g. "C:\\HOME\\SYSOP\\DAYFILE.LST". A name
  // that names a directory ends in a backslash ("C:\\" for the root).
  std::string full;
  bool pattern = false;  // '*' or '?' in the last component
};

// The full path of name, with current_dir as the current directory of drive
// C ("C:\\" or "C:\\HOME\\SYSOP", no trailing backslash but at the root).
// FatalError{68} for a drive other than C, FatalError{64} for a bad name.
DosName resolve_name(std::string_view name, std::string_view current_dir);

// The DOS form of a host working directory: "/home/sysop" -> "C:\\HOME\\SYSOP".
std::string dos_directory_of(std::string_view host_directory);

// A host entry name as an 8.3 name (upper-cased), or nullopt when it is none.
std::optional<std::string> as_83_name(std::string_view host_name);

// Whether an 8.3 name matches a DOS pattern with '*' and '?'.
bool dos_pattern_matches(std::string_view pattern, std::string_view name_83);

}  // namespace tarnwick
