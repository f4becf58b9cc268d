#include "run/dos_name.h"

#include <algorithm>
#include <array>

#include "base/fatal_error.h"
#include "internal/letter_case.h"

namespace tarnwick {
namespace {

constexpr std::size_t kNameChars = 8;
constexpr std::size_t kExtensionChars = 3;

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_wildcard(char c) { return c == '*' || c == '?'; }

// The characters no component of a name may hold.
bool is_bad_char(char c) {
  if (static_cast<unsigned char>(c) < 0x20) return true;
  switch (c) {
    case '"':
    case '+':
    case ',':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|':
      return true;
    default:
      return false;
  }
}

// Where the name proper starts: after "X:" when it names a drive.
bool names_drive(std::string_view name) { return name.size() >= 2 && name[1] == ':'; }

// Appends one component of a name (not "." or "..", not empty) to full,
// after a backslash, by the 8.3 rules.
void append_component(std::string_view raw, std::string& full) {
  full += '\\';
  bool dot_seen = false;     // the component's one dot, real or put in
  bool dot_pending = false;  // a real dot not yet written: "A." is "A"
  std::size_t name_length = 0;
  std::size_t extension_length = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = to_upper(raw[i]);
    if (is_bad_char(c)) fatal_error(err::kBadFileName);
    if (c == '.') {
      if (i == 0 || dot_seen) fatal_error(err::kBadFileName);
      dot_seen = true;
      dot_pending = true;
      continue;
    }
    if (!dot_seen) {
      if (name_length < kNameChars) {
        full += c;
        ++name_length;
        continue;
      }
      // A ninth name character: it starts the extension.
      dot_seen = true;
      dot_pending = true;
    }
    if (extension_length == kExtensionChars) continue;  // dropped
    if (dot_pending) {
      full += '.';
      dot_pending = false;
    }
    full += c;
    ++extension_length;
  }
}

// Puts the components of current_dir after the "C:" in full, as they stand.
void append_current_dir(std::string_view current_dir, std::string& full) {
  if (names_drive(current_dir)) current_dir.remove_prefix(2);
  while (!current_dir.empty() && current_dir.front() == '\\') {
    current_dir.remove_prefix(1);
  }
  while (!current_dir.empty() && current_dir.back() == '\\') {
    current_dir.remove_suffix(1);
  }
  if (current_dir.empty()) return;
  full += '\\';
  full += current_dir;
}

// An 8.3 name or pattern as 8 + 3 blank-padded characters.
using Fields = std::array<char, kNameChars + kExtensionChars>;

void fill_field(std::string_view part, std::size_t offset, std::size_t width, Fields& fields) {
  for (std::size_t i = 0; i < width && i < part.size(); ++i) {
    if (part[i] == '*') {
      for (std::size_t j = i; j < width; ++j) fields[offset + j] = '?';
      return;
    }
    fields[offset + i] = part[i];
  }
}

Fields expand(std::string_view name) {
  Fields fields;
  fields.fill(' ');
  const std::size_t dot = name.find('.');
  fill_field(name.substr(0, dot), 0, kNameChars, fields);
  if (dot != std::string_view::npos) {
    fill_field(name.substr(dot + 1), kNameChars, kExtensionChars, fields);
  }
  return fields;
}

}  // namespace

bool needs_current_directory(std::string_view name) {
  if (names_drive(name)) {
    if (to_upper(name[0]) != 'C') return false;
    name.remove_prefix(2);
  }
  return name.empty() || !is_separator(name.front());
}

DosName resolve_name(std::string_view name, std::string_view current_dir) {
  std::string_view rest = name;
  if (names_drive(rest)) {
    if (to_upper(rest[0]) != 'C') fatal_error(err::kDeviceUnavailable);
    rest.remove_prefix(2);
  }

  DosName result;
  std::string& full = result.full;
  full.reserve(current_dir.size() + rest.size() + 4);
  full = "C:";
  if (rest.empty() || !is_separator(rest.front())) {
    append_current_dir(current_dir, full);
  }

  // full is "C:" followed by "\\COMPONENT" for each component so far.
  bool names_directory = true;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    const std::string_view raw = rest.substr(start, end - start);
    start = end + 1;

    // Only an empty last component (a trailing separator, or nothing at
    // all) makes the name a directory name; "." and ".." are dropped and
    // leave the path as it stands.
    names_directory = raw.empty();
    if (raw.empty() || raw == ".") continue;
    if (raw == "..") {
      if (full.size() == 2) fatal_error(err::kBadFileName);  // at the root
      full.resize(full.rfind('\\'));
      continue;
    }
    append_component(raw, full);
  }

  if (names_directory || full.size() == 2) full += '\\';  // "C:" is "C:\"
  // A pattern has '*' or '?' in the last component of the full path, which
  // a last "." or ".." may have left in place of the name's last one.
  if (!names_directory && full.size() > 2) {
    const std::string_view last = std::string_view(full).substr(full.rfind('\\') + 1);
    result.pattern = std::any_of(last.begin(), last.end(), is_wildcard);
  }
  if (full.size() > kMaxFullPath) fatal_error(err::kBadFileName);
  return result;
}

std::string dos_directory_of(std::string_view host_directory) {
  std::string dos = "C:";
  dos.reserve(host_directory.size() + 3);
  std::size_t start = 0;
  while (start < host_directory.size()) {
    std::size_t end = host_directory.find('/', start);
    if (end == std::string_view::npos) end = host_directory.size();
    if (end > start) {
      dos += '\\';
      for (std::size_t i = start; i < end; ++i) {
        dos += to_upper(host_directory[i]);
      }
    }
    start = end + 1;
  }
  if (dos.size() == 2) dos += '\\';
  return dos;
}

std::optional<std::string> as_83_name(std::string_view host_name) {
  if (host_name.empty() || host_name.size() > kNameChars + 1 + kExtensionChars) {
    return std::nullopt;
  }
  if (host_name.front() == '.') return std::nullopt;  // hidden
  std::string name83(host_name.size(), ' ');
  bool dot_seen = false;
  std::size_t name_length = 0;
  std::size_t extension_length = 0;
  for (std::size_t i = 0; i < host_name.size(); ++i) {
    const char c = to_upper(host_name[i]);
    if (is_bad_char(c) || is_wildcard(c) || is_separator(c) || c == ' ') {
      return std::nullopt;
    }
    name83[i] = c;
    if (c == '.') {
      if (dot_seen) return std::nullopt;
      dot_seen = true;
    } else if (dot_seen) {
      ++extension_length;
    } else {
      ++name_length;
    }
  }
  if (name_length > kNameChars || extension_length > kExtensionChars) {
    return std::nullopt;
  }
  if (dot_seen && extension_length == 0) return std::nullopt;
  return name83;
}

bool dos_pattern_matches(std::string_view pattern, std::string_view name_83) {
  const Fields wanted = expand(pattern);
  const Fields given = expand(name_83);
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (wanted[i] != '?' && wanted[i] != given[i]) return false;
  }
  return true;
}

}  // namespace tarnwick
