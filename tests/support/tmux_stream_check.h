// A check of the bytes that a program sent to its terminal: only glyphs, the
// bell, line moves and the few sequences that place the cursor, erase, set
// light grey on black or reset, and hide or show the cursor. Anything else
// (a mode, a title, a scroll region, a character set, a stray control byte)
// would change the user's terminal beyond the cells of the screen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick::test {

namespace stream_check_detail {

inline std::string show(std::string_view bytes) {
  std::string out;
  for (unsigned char ch : bytes) {
    if (ch == 0x1B) {
      out += "ESC";
    } else if (ch < 0x20 || ch >= 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[ch >> 4];
      out += kHex[ch & 15];
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out;
}

inline bool csi_allowed(std::string_view params, char final_byte) {
  if (params == "?25" && (final_byte == 'h' || final_byte == 'l')) return true;
  for (char ch : params) {
    if (!(ch >= '0' && ch <= '9') && ch != ';') return false;
  }
  switch (final_byte) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'E':
    case 'F':
    case 'G':
    case 'H':
    case 'f':
    case 'd':
    case 'K':
    case 'X':
      return true;
    case 'J':  // 3 would wipe the terminal's scrollback
      return params.empty() || params == "0" || params == "1" || params == "2";
    case 'm': {
      std::size_t start = 0;
      while (start <= params.size()) {
        std::size_t end = params.find(';', start);
        if (end == std::string_view::npos) end = params.size();
        const std::string_view p = params.substr(start, end - start);
        if (!(p.empty() || p == "0" || p == "37" || p == "40")) return false;
        start = end + 1;
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace stream_check_detail

// "" when every byte is allowed; else what the first offending piece is and
// where it stands. utf8: whether multi-byte UTF-8 glyphs may appear at all.
inline std::string unexpected_terminal_bytes(std::string_view bytes, bool utf8) {
  using stream_check_detail::show;
  std::size_t pos = 0;
  auto fault = [&](std::size_t length, const char* what) {
    std::string out = what;
    out.append(" at byte ");
    out.append(std::to_string(pos));
    out.append(": ");
    out.append(show(bytes.substr(pos, length)));
    out.append("  (after: ");
    out.append(show(bytes.substr(pos > 40 ? pos - 40 : 0, pos > 40 ? 40 : pos)));
    out.append(")");
    return out;
  };
  while (pos < bytes.size()) {
    const auto ch = static_cast<unsigned char>(bytes[pos]);
    if ((ch >= 0x20 && ch < 0x7F) || ch == 0x07 || ch == 0x0A || ch == 0x0D || ch == 0x08) {
      ++pos;  // text, or the bell, LF, CR or backspace
    } else if (ch == 0x1B) {
      if (pos + 1 >= bytes.size() || bytes[pos + 1] != '[') return fault(2, "escape sequence");
      std::size_t end = pos + 2;
      while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) < 0x40 ||
                                    static_cast<unsigned char>(bytes[end]) > 0x7E)) {
        ++end;
      }
      if (end >= bytes.size()) return fault(end - pos, "unfinished control sequence");
      if (!stream_check_detail::csi_allowed(bytes.substr(pos + 2, end - pos - 2), bytes[end])) {
        return fault(end + 1 - pos, "control sequence");
      }
      pos = end + 1;
    } else if (ch < 0x20 || ch == 0x7F) {
      return fault(1, "control byte");
    } else {
      if (!utf8) return fault(1, "byte above 0x7E");
      std::size_t length = ch >= 0xF0 ? 4 : ch >= 0xE0 ? 3 : ch >= 0xC0 ? 2 : 0;
      if (length == 0 || ch > 0xF4 || pos + length > bytes.size()) return fault(1, "bad UTF-8");
      unsigned code = ch & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
      for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[pos + i]);
        if ((next & 0xC0) != 0x80) return fault(i + 1, "bad UTF-8");
        code = (code << 6) | (next & 0x3F);
      }
      if (code < 0xA0) return fault(length, "C1 control or overlong UTF-8");
      pos += length;
    }
  }
  return {};
}

}  // namespace tarnwick::test
