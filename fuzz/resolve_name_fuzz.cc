// resolve_name: a full path of at most 129 characters that starts with
// "C:\", holds no lower-case letter and no "." or ".." component, and whose
// components are 8.3 names; or FatalError 68 (a drive other than C) or 64;
// never anything else. The result resolves to itself, and the name resolves
// alike in either letter case, with either separator, and ".." after it
// leads to the parent of its result.
//
// Input: a byte that picks the current directory, then the name.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fatal_error.h"
#include "fuzz/byte_source.h"
#include "fuzz/fuzz_check.h"
#include "run/dos_name.h"

namespace {

// Current directories of drive C, made of 8.3 names; the last one leaves
// only a few characters for the name before the 129-character limit.
constexpr std::array<std::string_view, 4> kDirectories = {
    "C:\\",
    "C:\\HOME\\SYSOP",
    "C:\\BBS\\LOGS.OLD",
    "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG"
    "\\HHHHHHHH\\IIIIIIII\\JJJJJJJJ\\KKKKKKKK\\LLLLLLLL\\MMMMMMMM\\NNN",
};

struct Outcome {
  bool failed = false;
  int number = 0;
  tarnwick::DosName name;
};

Outcome resolve(std::string_view name, std::string_view directory) {
  Outcome outcome;
  try {
    outcome.name = tarnwick::resolve_name(name, directory);
  } catch (const tarnwick::FatalError& e) {
    outcome.failed = true;
    outcome.number = e.number;
  }
  return outcome;
}

bool same(const Outcome& a, const Outcome& b) {
  if (a.failed != b.failed) return false;
  if (a.failed) return a.number == b.number;
  return a.name.full == b.name.full && a.name.pattern == b.name.pattern;
}

bool is_bad(char c) {
  return static_cast<unsigned char>(c) < 0x20 ||
         std::string_view("\"+,:;<=>[]|\\/").find(c) != std::string_view::npos;
}

// A component as the full path may hold it: 1 to 8 name characters, then
// optionally a dot and 1 to 3 extension characters.
bool is_83_component(std::string_view c) {
  const std::size_t dot = c.find('.');
  const std::string_view name = c.substr(0, dot);
  if (name.empty() || name.size() > 8) return false;
  if (dot != std::string_view::npos) {
    const std::string_view extension = c.substr(dot + 1);
    if (extension.empty() || extension.size() > 3) return false;
    if (extension.find('.') != std::string_view::npos) return false;
  }
  return std::ranges::none_of(c, [](char ch) { return is_bad(ch) || (ch >= 'a' && ch <= 'z'); });
}

void check_full_path(const tarnwick::DosName& name) {
  const std::string& full = name.full;
  FUZZ_CHECK(full.size() <= tarnwick::kMaxFullPath);
  FUZZ_CHECK(full.size() >= 3 && full.compare(0, 3, "C:\\") == 0);
  const bool directory = full.back() == '\\';
  FUZZ_CHECK(!(directory && name.pattern));
  std::string_view last;
  std::size_t start = 3;
  while (start < full.size()) {
    std::size_t end = full.find('\\', start);
    if (end == std::string::npos) end = full.size();
    const std::string_view component(full.data() + start, end - start);
    FUZZ_CHECK(is_83_component(component));  // so neither "." nor ".."
    last = component;
    start = end + 1;
  }
  if (!directory) {
    FUZZ_CHECK(name.pattern == (last.find_first_of("*?") != std::string_view::npos));
  }
}

// The full path of the folder that holds what full names: no trailing
// backslash, but at the root ("C:\\").
std::string parent_of(std::string full) {
  if (full.back() == '\\') full.pop_back();
  full.resize(full.rfind('\\'));
  if (full == "C:") full += '\\';
  return full;
}

std::string upper_case(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string backslashes(std::string_view text) {
  std::string changed(text);
  for (char& c : changed) {
    if (c == '/') c = '\\';
  }
  return changed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarnwick::fuzz::ByteSource input(data, size);
  const std::string_view directory = kDirectories[input.byte() % kDirectories.size()];
  const std::string_view name = input.rest();

  const Outcome outcome = resolve(name, directory);
  const bool other_drive = name.size() >= 2 && name[1] == ':' && name[0] != 'C' && name[0] != 'c';
  if (outcome.failed) {
    FUZZ_CHECK(outcome.number == tarnwick::err::kDeviceUnavailable ||
               outcome.number == tarnwick::err::kBadFileName);
    FUZZ_CHECK((outcome.number == tarnwick::err::kDeviceUnavailable) == other_drive);
  } else {
    FUZZ_CHECK(!other_drive);
    check_full_path(outcome.name);
    // A full path names the same thing from anywhere.
    for (const std::string_view elsewhere : kDirectories) {
      FUZZ_CHECK(same(resolve(outcome.name.full, elsewhere), outcome));
    }
    // ".." after the name leads to the folder that holds it.
    const bool drive = name.size() >= 2 && name[1] == ':';
    const bool nothing_after_drive = name.size() == (drive ? 2u : 0u);
    const std::string up = std::string(name) + (nothing_after_drive ? ".." : "\\..");
    const Outcome parent = resolve(up, directory);
    if (outcome.name.full == "C:\\") {
      FUZZ_CHECK(parent.failed && parent.number == tarnwick::err::kBadFileName);
    } else {
      FUZZ_CHECK(!parent.failed);
      FUZZ_CHECK(parent.name.full == parent_of(outcome.name.full));
      check_full_path(parent.name);  // a pattern when the folder's name is one
    }
  }
  FUZZ_CHECK(same(resolve(upper_case(name), directory), outcome));
  FUZZ_CHECK(same(resolve(backslashes(name), directory), outcome));
  return 0;
}
