#include "run/host_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>

#include "base/fatal_error.h"
#include "internal/errno_map.h"
#include "internal/letter_case.h"
#include "system/folder_listing.h"
#include "system/owned_fd.h"
#include "system/system_calls.h"

namespace tarnwick {
namespace {

// getcwd is retried with a larger buffer up to this size.
constexpr std::size_t kLongestWorkingDirectory = std::size_t{1} << 20;

// Only a name that is not there (ENOENT, or ENOTDIR for a file on the way)
// means that nothing is found. Any other failure to look at a file or into
// a folder is no answer: it is the error that the table gives for it, as
// for an open (a name too long or a loop of links is a bad name, a drive
// that fails to answer a device error, no descriptor left too many files).
bool is_absent(int error) { return error == ENOENT || error == ENOTDIR; }

[[noreturn]] void lookup_failed(int error) { fatal_error(error_number_for(error, FileOp::kOpen)); }

// A folder that may be searched but not read (EACCES, EPERM) cannot be
// listed, though a name in it can still be reached as it is spelled.
bool may_not_be_listed(int error) { return error == EACCES || error == EPERM; }

// The host working directory, or nullopt when it cannot be read (it was
// removed, or lies outside the process's root).
std::optional<std::string> working_directory() {
  std::string buffer(4096, '\0');
  for (;;) {
    if (sys::working_directory(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::strlen(buffer.c_str()));
      if (buffer.empty() || buffer.front() != '/') return std::nullopt;
      return buffer;
    }
    if (errno != ERANGE || buffer.size() >= kLongestWorkingDirectory) {
      return std::nullopt;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// A host folder opened to look into it, or none when it is not there: then
// nothing is found in it. So also, when spelled_may_stand, for a folder that
// may not be listed: a name is then taken as it is spelled. Any other
// failure is raised.
OwnedFd open_folder(const std::string& directory, bool spelled_may_stand) {
  const int fd = sys::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) return OwnedFd(fd);
  const int error = errno;
  if (is_absent(error) || (spelled_may_stand && may_not_be_listed(error))) return OwnedFd();
  lookup_failed(error);
}

// A listing that could not be made, or failed on the way, is no answer.
void check_listing(const FolderListing& listing) {
  if (listing.error() != 0) lookup_failed(listing.error());
}

// Whether a host entry is spelled like the component, a to z in either case.
bool same_ignoring_case(const char* entry, std::string_view component) {
  for (std::size_t i = 0; i < component.size(); ++i) {
    if (entry[i] == '\0') return false;
    if (to_upper(entry[i]) != to_upper(component[i])) return false;
  }
  return entry[component.size()] == '\0';
}

// Looks the component up in the host directory; on a match, found is the
// entry's own spelling. False when nothing matches, the directory is not
// there or it may not be listed.
bool find_entry(const std::string& directory, const std::string& component, std::string& found) {
  // The exact spelling first, by its path: that takes no descriptor, so a
  // name spelled so is found even with none left to open the folder.
  std::string exact = directory;
  if (exact.back() != '/') exact += '/';
  exact += component;
  struct stat info {};
  if (sys::stat_at(AT_FDCWD, exact.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    found = component;  // spelled exactly so: no other spelling can win
    return true;
  }
  OwnedFd folder = open_folder(directory, /*spelled_may_stand=*/true);
  if (!folder.is_open()) return false;
  FolderListing listing(std::move(folder));
  bool any = false;
  for (const dirent& entry : listing) {
    if (!same_ignoring_case(entry.d_name, component)) continue;
    if (!any || std::strcmp(entry.d_name, found.c_str()) < 0) {
      found.assign(entry.d_name);
      any = true;
    }
  }
  check_listing(listing);
  return any;
}

// Whether the host path is a regular file, symbolic links followed.
bool is_regular_file(const std::string& host) {
  struct stat info {};
  if (sys::stat(host.c_str(), &info) != 0) {
    if (is_absent(errno)) return false;
    lookup_failed(errno);
  }
  return S_ISREG(info.st_mode);
}

// Whether the host directory holds a regular file whose 8.3 name matches the
// pattern. Hidden entries and names that are not 8.3 names never match. A
// folder that may not be listed has no answer for a pattern.
bool directory_has_match(const std::string& directory, std::string_view pattern) {
  OwnedFd folder = open_folder(directory, /*spelled_may_stand=*/false);
  if (!folder.is_open()) return false;
  FolderListing listing(std::move(folder));
  for (const dirent& entry : listing) {
    const std::optional<std::string> name_83 = as_83_name(entry.d_name);
    if (!name_83 || !dos_pattern_matches(pattern, *name_83)) continue;
    struct stat info {};
    if (sys::stat_at(listing.folder(), entry.d_name, &info, 0) == 0 && S_ISREG(info.st_mode)) {
      return true;
    }
  }
  check_listing(listing);
  return false;
}

// A name resolved against the working directory, and that directory on the
// host ("" when it could not be read and the name did not need it).
struct Resolution {
  DosName dos;
  std::string host_cwd;
};

Resolution resolve_against_working_directory(std::string_view name) {
  std::optional<std::string> cwd = working_directory();
  if (!cwd && needs_current_directory(name)) fatal_error(err::kPathNotFound);
  Resolution resolution;
  if (cwd) {
    resolution.host_cwd = std::move(*cwd);
    resolution.dos = resolve_name(name, dos_directory_of(resolution.host_cwd));
  } else {
    resolution.dos = resolve_name(name, "C:\\");  // not read for this name
  }
  return resolution;
}

}  // namespace

std::string host_path_of(std::string_view dos_full, std::string_view host_cwd) {
  std::string_view rest = dos_full;
  if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
  std::string host = "/";

  if (!host_cwd.empty()) {
    std::string cwd_dos = dos_directory_of(host_cwd);
    if (cwd_dos.size() == 3) cwd_dos.resize(2);  // the root: "C:"
    const std::size_t length = cwd_dos.size();
    if (dos_full.substr(0, length) == cwd_dos &&
        (dos_full.size() == length || dos_full[length] == '\\')) {
      host.assign(host_cwd);
      rest = dos_full.substr(length);
    }
  }

  bool looking = true;  // false once a component has matched nothing
  std::string component;
  std::string found;
  std::size_t start = 0;
  while (start < rest.size()) {
    std::size_t end = rest.find('\\', start);
    if (end == std::string_view::npos) end = rest.size();
    if (end > start) {
      component.assign(rest.substr(start, end - start));
      if (looking && !find_entry(host, component, found)) looking = false;
      if (host.back() != '/') host += '/';
      host += looking ? found : component;
    }
    start = end + 1;
  }
  if (!dos_full.empty() && dos_full.back() == '\\' && host.back() != '/') {
    host += '/';
  }
  return host;
}

std::string folder_of(std::string_view host_path) {
  const std::size_t slash = host_path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(host_path.substr(0, slash));
}

std::string name_in_folder(std::string_view host_path) {
  return std::string(host_path.substr(host_path.rfind('/') + 1));
}

ResolvedFile resolve_file(std::string_view name) {
  Resolution resolution = resolve_against_working_directory(name);
  ResolvedFile file;
  file.host = host_path_of(resolution.dos.full, resolution.host_cwd);
  file.dos = std::move(resolution.dos);
  return file;
}

bool file_exists(std::string_view name) {
  const Resolution resolution = resolve_against_working_directory(name);
  const std::string_view full = resolution.dos.full;
  const bool names_directory = full.back() == '\\';
  if (!names_directory && !resolution.dos.pattern) {
    return is_regular_file(host_path_of(full, resolution.host_cwd));
  }
  const std::size_t cut = full.rfind('\\') + 1;
  const std::string_view pattern = names_directory ? std::string_view("*.*") : full.substr(cut);
  return directory_has_match(host_path_of(full.substr(0, cut), resolution.host_cwd), pattern);
}

}  // namespace tarnwick
