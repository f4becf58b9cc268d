// The Console against a model of its rules: after every operation the
// cursor, the screen's cells, the bell and, in stream mode, the stream's
// bytes and column are those of the model. The cursor stays within rows 1
// to H and columns 1 to W + 1; a locate outside the screen raises
// FatalError{5} and changes nothing.
//
// Input: a byte that picks the size and the mode, then operations, each an
// operation byte and its arguments (see run_operation).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal_error.h"
#include "console/console.h"
#include "fuzz/byte_source.h"
#include "fuzz/count_model.h"
#include "fuzz/fuzz_check.h"

namespace {

using tarnwick::fuzz::ByteSource;

struct Size {
  int width;
  int height;
};

// The program's screen, and a few others that the console must handle too.
constexpr std::array<Size, 5> kSizes = {{{80, 25}, {80, 25}, {40, 43}, {1, 2}, {7, 3}}};

// The rules of the screen, the cursor and the stream, kept as plainly as
// they are stated. Written again here on purpose, apart from console.cc and
// without its short ways, so that each checks the other.
class Model {
 public:
  Model(int width, int height, bool stream)
      : width_(width),
        height_(height),
        stream_(stream),
        rows_(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), ' ')) {
  }

  int row = 1;
  int column = 1;
  int stream_column = 1;
  bool bell = false;
  std::string stream_out;

  const std::string& row_text(int r) const { return rows_[static_cast<std::size_t>(r - 1)]; }

  void clear_screen() {
    for (std::string& r : rows_) r.assign(r.size(), ' ');
    row = 1;
    column = 1;
  }

  bool locate(int r, int c) {
    if (r < 1 || r > height_ || c < 1 || c > width_) return false;
    row = r;
    column = c;
    return true;
  }

  void print_text(std::string_view text) {
    fit(text.size());
    write(text);
  }

  void print_line(std::string_view text) {
    print_text(text);
    line_end();
  }

  void print_count(std::int32_t value) { print_line(tarnwick::fuzz::model_count_text(value)); }

  void raw_line_end() { line_end(); }

  void raw_text(std::string_view text) {
    if (stream_) {
      stream_out += text;
      stream_column += static_cast<int>(text.size());
    } else {
      for (const char c : text) place(c);
    }
  }

 private:
  void fit(std::size_t length) {
    const long long at = stream_ ? stream_column : column;
    if (at != 1 && at + static_cast<long long>(length) - 1 > width_) line_end();
  }

  void line_end() {
    if (stream_) {
      stream_out += "\r\n";
      stream_column = 1;
    } else {
      screen_line_end();
    }
  }

  void screen_line_end() {
    column = 1;
    if (row == height_) row = height_ - 1;
    if (row == height_ - 1) {
      // Rows 1 to H - 1 move up by one; row H stays.
      for (int r = 1; r < height_ - 1; ++r) {
        rows_[static_cast<std::size_t>(r - 1)] = rows_[static_cast<std::size_t>(r)];
      }
      rows_[static_cast<std::size_t>(height_ - 2)].assign(static_cast<std::size_t>(width_), ' ');
    } else {
      ++row;
    }
  }

  void place(char c) {
    if (column == width_ + 1) screen_line_end();
    rows_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] = c;
    ++column;
  }

  void write(std::string_view text) {
    for (const char c : text) {
      if (stream_) {
        if (c == '\r' || c == '\n') {
          stream_out += "\r\n";
          stream_column = 1;
        } else {
          stream_out += c;
          ++stream_column;
        }
        continue;
      }
      // The control bytes: written again on purpose, apart from
      // Console::control (see the class).
      switch (static_cast<unsigned char>(c)) {
        case 0x07:
          bell = true;
          break;
        case 0x09:
          do {
            place(' ');
          } while ((column - 1) % 8 != 0 && column != width_ + 1);
          break;
        case 0x0A:
        case 0x0D:
          screen_line_end();
          break;
        case 0x0B:
          row = 1;
          column = 1;
          break;
        case 0x0C:
          clear_screen();
          break;
        case 0x1C:
          if (column < width_) {
            ++column;
          } else if (row <= height_ - 2) {
            ++row;
            column = 1;
          }
          break;
        case 0x1D:
          if (column > 1) {
            --column;
          } else if (row >= 2 && row <= height_ - 1) {
            --row;
            column = width_;
          }
          break;
        case 0x1E:
          if (row != 1 && row != height_) --row;
          break;
        case 0x1F:
          if (row != height_ - 1 && row != height_) ++row;
          break;
        default:
          place(c);
          break;
      }
    }
  }

  int width_;
  int height_;
  bool stream_;
  std::vector<std::string> rows_;
};

struct Checker {
  tarnwick::Console& console;
  Model& model;
  int width;
  int height;
  std::size_t stream_checked = 0;

  void check() {
    const int row = static_cast<int>(console.cursor_row());
    const int column = static_cast<int>(console.cursor_column());
    FUZZ_CHECK(row >= 1 && row <= height);
    FUZZ_CHECK(column >= 1 && column <= width + 1);
    FUZZ_CHECK(row == model.row && column == model.column);
    FUZZ_CHECK(static_cast<int>(console.stream_column()) == model.stream_column);
    FUZZ_CHECK(console.bell_pending() == model.bell);
    for (int r = 1; r <= height; ++r) {
      FUZZ_CHECK(console.screen().row_text(static_cast<unsigned>(r)) == model.row_text(r));
    }
    const std::string_view out = console.stream_bytes();
    FUZZ_CHECK(out.size() == model.stream_out.size());
    FUZZ_CHECK(out.substr(stream_checked) ==
               std::string_view(model.stream_out).substr(stream_checked));
    stream_checked = out.size();
  }
};

void locate(tarnwick::Console& console, Model& model, int row, int column) {
  const bool valid = model.locate(row, column);
  bool refused = false;
  try {
    console.locate(row, column);
  } catch (const tarnwick::FatalError& e) {
    FUZZ_CHECK(e.number == tarnwick::err::kIllegalFunctionCall);
    refused = true;
  }
  FUZZ_CHECK(refused == !valid);
}

// print_line (line) or print_text of the text, on the console and on the model.
void print(tarnwick::Console& console, Model& model, bool line, std::string_view text) {
  if (line) {
    console.print_line(text);
    model.print_line(text);
  } else {
    console.print_text(text);
    model.print_text(text);
  }
}

// Operation byte % 8:
//   0 locate, two signed bytes     1 locate, two signed 16-bit values
//   2 print_text, length byte, text   3 print_line, length byte, text
//   4 print_count, 32-bit value     5 clear_screen
//   6 raw_text, length byte, text   7 a long text: a byte (odd: print_line,
//     even: print_text), a 16-bit length below 4,000, the text
void run_operation(ByteSource& input, tarnwick::Console& console, Model& model) {
  switch (input.byte() % 8) {
    case 0: {
      const int row = input.signed_byte();
      const int column = input.signed_byte();
      locate(console, model, row, column);
      break;
    }
    case 1: {
      const int row = static_cast<std::int16_t>(input.u16());
      const int column = static_cast<std::int16_t>(input.u16());
      locate(console, model, row, column);
      break;
    }
    case 2:
      print(console, model, false, input.bytes(input.byte()));
      break;
    case 3:
      print(console, model, true, input.bytes(input.byte()));
      break;
    case 4: {
      const auto value = static_cast<std::int32_t>(input.u32());
      console.print_count(value);
      model.print_count(value);
      break;
    }
    case 5:
      console.clear_screen();
      model.clear_screen();
      break;
    case 6: {
      const std::string_view text = input.bytes(input.byte());
      console.raw_text(text);
      model.raw_text(text);
      break;
    }
    default: {
      const bool line = (input.byte() & 1) != 0;
      print(console, model, line, input.bytes(input.u16() % 4000));
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteSource input(data, size);
  const std::uint8_t setup = input.byte();
  const bool stream = (setup & 1) != 0;
  const Size screen = kSizes[(setup >> 1) % kSizes.size()];
  tarnwick::Console console(static_cast<unsigned>(screen.width),
                            static_cast<unsigned>(screen.height), stream);
  Model model(screen.width, screen.height, stream);
  Checker checker{console, model, screen.width, screen.height};
  checker.check();
  while (!input.empty()) {
    run_operation(input, console, model);
    checker.check();
  }
  console.finish_console();
  checker.check();
  return 0;
}
