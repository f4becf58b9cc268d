// From DOS names to host paths: the working directory as drive C, the
// case-insensitive lookup of each component, and the existence test.
#pragma once

#include <string>
#include <string_view>

#include "run/dos_name.h"

namespace tarnwick {

// The host path for a DOS full path (see resolve_name), with host_cwd the
// host working directory (an absolute host path), or "" for none.
//
// C:\ is the host root. Each component is looked up in the host directory
// reached so far, comparing a to z without regard to case and every other
// byte exactly: an entry spelled exactly like the component wins, else the
// smallest in byte order of those that match. A component that matches
// nothing keeps its DOS spelling, and so does every one after it. When the
// full path begins with the DOS form of the working directory, the host
// path begins with the working directory itself. A full path that names a
// directory gives a host path ending in '/'. FatalError{64} when the host
// reports a name too long or too many symbolic links.
std::string host_path_of(std::string_view dos_full, std::string_view host_cwd);

// The host folder that holds a host path: "." for a bare name, "/" for a
// name in the root.
std::string folder_of(std::string_view host_path);
// The last component of a host path: its name in folder_of.
std::string name_in_folder(std::string_view host_path);

struct ResolvedFile {
  DosName dos;
  std::string host;
};

// resolve_name against the working directory, then host_path_of. The working
// directory is needed only by a name that does not start at the root: for
// such a name, FatalError{76} when it cannot be read.
ResolvedFile resolve_file(std::string_view name);

// The existence test: true when name (or, for a directory name, "*.*" in
// it) matches an ordinary, not hidden file. May raise 57, 64, 68 or 76.
//
// Only host entries whose upper-cased names are valid 8.3 names take part
// in a pattern search. Only regular files count, symbolic links followed;
// directories, devices, FIFOs and sockets never do. A directory that does
// not exist gives false. 64 also when the host finds the name too long or
// meets a loop of symbolic links.
bool file_exists(std::string_view name);

}  // namespace tarnwick
