// What a tmux pane shows, cell by cell, read from the output of
// `capture-pane -p -N` (with `-e` when the attributes matter). Pure parsing:
// no process, no terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::test {

// The pieces one after the other. (Used instead of `"text" + string`, which
// some compilers warn about wrongly.)
inline std::string join(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (std::string_view piece : pieces) out.append(piece);
  return out;
}

// The colour of a cell: -1 is the terminal's default, 0 to 15 the ECMA-48
// colours (8 to 15 the bright ones), 256 anything else (256-colour or RGB).
constexpr int kDefaultColour = -1;
constexpr int kOtherColour = 256;

// Attributes other than colour, one bit each.
enum CellAttribute : unsigned {
  kBold = 1u << 0,
  kDim = 1u << 1,
  kItalic = 1u << 2,
  kUnderline = 1u << 3,
  kBlink = 1u << 4,
  kReverse = 1u << 5,
  kHidden = 1u << 6,
  kStrike = 1u << 7,
};

struct PaneCell {
  std::string glyph = " ";  // one character, UTF-8
  int foreground = kDefaultColour;
  int background = kDefaultColour;
  unsigned attributes = 0;
};

class PaneScreen {
 public:
  PaneScreen() = default;

  // capture: the text that capture-pane printed, one line per row.
  PaneScreen(std::string_view capture, unsigned width, unsigned height)
      : width_(width), height_(height), cells_(std::size_t{width} * height) {
    Pen pen;
    std::size_t pos = 0;
    for (unsigned row = 1; row <= height && pos <= capture.size(); ++row) {
      unsigned column = 1;
      while (pos < capture.size() && capture[pos] != '\n') {
        const auto byte = static_cast<unsigned char>(capture[pos]);
        if (byte == 0x1B) {
          pos = skip_escape(capture, pos, pen);
          continue;
        }
        const std::size_t length = utf8_length(byte);
        const std::string glyph(capture.substr(pos, length));
        pos += glyph.size();
        if (column <= width) {
          PaneCell& cell = at(row, column);
          cell.glyph = glyph;
          cell.foreground = pen.foreground;
          cell.background = pen.background;
          cell.attributes = pen.attributes;
        }
        ++column;
      }
      ++pos;  // the line's '\n'
    }
  }

  unsigned width() const { return width_; }
  unsigned height() const { return height_; }

  // Row and column count from 1.
  const PaneCell& cell(unsigned row, unsigned column) const {
    return cells_[std::size_t{row - 1} * width_ + (column - 1)];
  }

  // The glyphs of `count` cells from (row, column), clipped at the right edge.
  std::string text(unsigned row, unsigned column, unsigned count) const {
    std::string out;
    for (unsigned c = column; c < column + count && c <= width_; ++c) out += cell(row, c).glyph;
    return out;
  }

  std::string row(unsigned row) const { return text(row, 1, width_); }

  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (unsigned r = 1; r <= height_; ++r) out.push_back(row(r));
    return out;
  }

  // The screen as text, rows numbered, for failure messages.
  std::string dump() const {
    std::string out;
    for (unsigned r = 1; r <= height_; ++r) {
      if (r < 10) out.append(" ");
      out.append(std::to_string(r));
      out.append(" |");
      out.append(row(r));
      out.append("|\n");
    }
    return out;
  }

 private:
  struct Pen {
    int foreground = kDefaultColour;
    int background = kDefaultColour;
    unsigned attributes = 0;
  };

  PaneCell& at(unsigned row, unsigned column) {
    return cells_[std::size_t{row - 1} * width_ + (column - 1)];
  }

  static std::size_t utf8_length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
  }

  // Skips the escape sequence at `pos` and applies it when it is an SGR.
  static std::size_t skip_escape(std::string_view s, std::size_t pos, Pen& pen) {
    if (pos + 1 >= s.size()) return s.size();
    if (s[pos + 1] == '[') {
      std::size_t end = pos + 2;
      while (end < s.size() && (static_cast<unsigned char>(s[end]) < 0x40 ||
                                static_cast<unsigned char>(s[end]) > 0x7E)) {
        ++end;
      }
      if (end >= s.size()) return s.size();
      if (s[end] == 'm') apply_sgr(s.substr(pos + 2, end - pos - 2), pen);
      return end + 1;
    }
    if (s[pos + 1] == ']' || s[pos + 1] == 'P') {  // a string: up to BEL or ST
      std::size_t end = pos + 2;
      while (end < s.size() && s[end] != '\x07' &&
             !(s[end] == 0x1B && end + 1 < s.size() && s[end + 1] == '\\')) {
        ++end;
      }
      if (end >= s.size()) return s.size();
      return s[end] == '\x07' ? end + 1 : end + 2;
    }
    return pos + 2;
  }

  // An SGR colour value less its base (30 for the foreground, 40 for the
  // background): 0 to 7 the colours, 9 the default, 60 to 67 the bright ones.
  static bool is_colour(int offset) {
    return (offset >= 0 && offset <= 7) || offset == 9 || (offset >= 60 && offset <= 67);
  }
  static int colour_of(int offset) {
    if (offset == 9) return kDefaultColour;
    return offset >= 60 ? offset - 60 + 8 : offset;
  }

  static void apply_sgr(std::string_view params, Pen& pen) {
    std::vector<int> values;
    int value = 0;
    bool any = false;
    for (char ch : params) {
      if (ch >= '0' && ch <= '9') {
        value = value * 10 + (ch - '0');
        any = true;
      } else {  // ';' or ':'
        values.push_back(any ? value : 0);
        value = 0;
        any = false;
      }
    }
    values.push_back(any ? value : 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
      const int v = values[i];
      if (v == 0) {
        pen = Pen{};
      } else if (v >= 1 && v <= 9 && v != 6) {
        static constexpr unsigned kBits[] = {0,      kBold, kDim,     kItalic, kUnderline,
                                             kBlink, 0,     kReverse, kHidden, kStrike};
        pen.attributes |= kBits[v];
      } else if (v == 22) {
        pen.attributes &= ~(kBold | kDim);
      } else if (v >= 23 && v <= 29 && v != 26) {
        static constexpr unsigned kBits[] = {kItalic,  kUnderline, kBlink, 0,
                                             kReverse, kHidden,    kStrike};
        pen.attributes &= ~kBits[v - 23];
      } else if (is_colour(v - 30)) {  // 30 to 37, 39, 90 to 97
        pen.foreground = colour_of(v - 30);
      } else if (is_colour(v - 40)) {  // 40 to 47, 49, 100 to 107
        pen.background = colour_of(v - 40);
      } else if (v == 38 || v == 48) {
        (v == 38 ? pen.foreground : pen.background) = kOtherColour;
        if (i + 1 < values.size()) i += values[i + 1] == 5 ? 2 : 4;
      }
    }
  }

  unsigned width_ = 0;
  unsigned height_ = 0;
  std::vector<PaneCell> cells_;
};

// "" when the rows are equal; else one line per row that differs.
inline std::string screen_difference(const std::vector<std::string>& actual,
                                     const std::vector<std::string>& expected) {
  std::string out;
  for (std::size_t r = 0; r < actual.size() || r < expected.size(); ++r) {
    const std::string a = r < actual.size() ? actual[r] : "(missing)";
    const std::string e = r < expected.size() ? expected[r] : "(missing)";
    if (a != e) {
      out +=
          join({"row ", std::to_string(r + 1), "\n  expected |", e, "|\n  shown    |", a, "|\n"});
    }
  }
  return out;
}

}  // namespace tarnwick::test
