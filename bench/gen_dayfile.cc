// gen_dayfile: writes a realistic dayfile of a given size, the same bytes
// on every run: event lines ending in CR LF, and a final 0x1A.
//
//   gen_dayfile --lines N [FILE]    N event lines
//   gen_dayfile --bytes N [FILE]    as many lines as fit in N bytes
//
// N may end in k, M or G (powers of 1,024). Without FILE the dayfile goes
// to standard output. A summary "lines=... bytes=..." goes to standard
// error.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/dayfile_generator.h"

namespace {

bool parse_count(const char* text, std::uint64_t& value) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long number = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text) return false;
  std::uint64_t scale = 1;
  const std::string_view suffix(end);
  if (suffix == "k" || suffix == "K") {
    scale = 1ull << 10;
  } else if (suffix == "M") {
    scale = 1ull << 20;
  } else if (suffix == "G") {
    scale = 1ull << 30;
  } else if (!suffix.empty()) {
    return false;
  }
  value = number * scale;
  return true;
}

int usage() {
  std::fprintf(stderr, "usage: gen_dayfile (--lines N | --bytes N) [FILE]\n");
  return 2;
}

int write_failed() {
  std::fprintf(stderr, "gen_dayfile: write failed: %s\n", std::strerror(errno));
  return 1;
}

bool write_all(std::FILE* file, const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) return usage();
  const std::string_view mode(argv[1]);
  const bool by_lines = mode == "--lines";
  if (!by_lines && mode != "--bytes") return usage();
  std::uint64_t limit = 0;
  if (!parse_count(argv[2], limit)) return usage();

  std::FILE* file = stdout;
  if (argc == 4) {
    file = std::fopen(argv[3], "wb");
    if (file == nullptr) {
      std::fprintf(stderr, "gen_dayfile: %s: %s\n", argv[3], std::strerror(errno));
      return 1;
    }
  }

  tarnwick::bench::DayfileGenerator generator;
  std::string block;
  block.reserve(1 << 20);
  std::string line;
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
  for (;;) {
    if (by_lines && lines == limit) break;
    line.clear();
    generator.next_line(line);
    line += "\r\n";
    // The final 0x1A takes one byte of a size given in bytes.
    if (!by_lines && bytes + line.size() + 1 > limit) break;
    block += line;
    bytes += line.size();
    ++lines;
    if (block.size() >= (1 << 20) - 256) {
      if (!write_all(file, block)) return write_failed();
      block.clear();
    }
  }
  block += '\x1A';
  ++bytes;
  if (!write_all(file, block) || std::fflush(file) != 0) return write_failed();
  if (file != stdout && std::fclose(file) != 0) return write_failed();
  std::fprintf(stderr, "lines=%llu bytes=%llu\n", static_cast<unsigned long long>(lines),
               static_cast<unsigned long long>(bytes));
  return 0;
}
