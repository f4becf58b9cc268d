// DOS file names: the full path of a name, 8.3 names and DOS patterns.
// Pure rules; nothing here touches the disk.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// The longest full path a name may resolve to, in characters.
inline constexpr std::size_t kMaxFullPath = 129;

struct DosName {
  // The full path, upper case, e.g. "C:\\HOME\\SYSOP\\DAYFILE.LST". A name
  // that names a directory ends in a backslash ("C:\\" for the root).
  std::string full;
  bool pattern = false;  // '*' or '?' in the last component
};

// The full path of name, with current_dir as the current directory of drive
// C ("C:\\" or "C:\\HOME\\SYSOP", no trailing backslash but at the root).
// FatalError{68} for a drive other than C, FatalError{64} for a bad name.
//
// The components of current_dir are taken as they stand; only the name is
// checked. Both '\\' and '/' separate components, and empty components
// ("A//B") are passed over. A name names a directory, and its full path
// ends in a backslash, when it is empty, a drive alone, or ends in a
// separator, and when it comes to the root; a last "." or ".." is dropped
// like any other, so "X\\." is "X" itself. A trailing dot with no extension
// after it is dropped ("FILE." is "FILE").
DosName resolve_name(std::string_view name, std::string_view current_dir);

// Whether resolve_name reads current_dir for this name: false when the name
// starts at the root ("\\X", "C:/X") and when it names a drive other than C
// (which resolve_name rejects before anything else).
bool needs_current_directory(std::string_view name);

// The DOS form of a host working directory: "/home/sysop" -> "C:\\HOME\\SYSOP".
// Only a to z are upper-cased; the components are not checked.
std::string dos_directory_of(std::string_view host_directory);

// A host entry name as an 8.3 name (upper-cased), or nullopt when it is none:
// 1 to 8 name characters, then optionally a dot and 1 to 3 extension
// characters; no blank, wildcard, separator or character resolve_name
// rejects; not hidden (a leading dot).
std::optional<std::string> as_83_name(std::string_view host_name);

// Whether an 8.3 name matches a DOS pattern with '*' and '?'. Both are
// expanded into 8 name and 3 extension characters padded with blanks; '*'
// fills the rest of its field with '?', and '?' matches any character, the
// padding blank included. Both are expected in upper case.
bool dos_pattern_matches(std::string_view pattern, std::string_view name_83);

}  // namespace tarnwick
