// The letter case of DOS names and of the command line: a to z become A to Z,
// and every other byte stays as it is, whatever the locale.
#pragma once

namespace tarnwick {

inline char to_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace tarnwick
