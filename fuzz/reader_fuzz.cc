// DayfileReader against a byte-at-a-time model of the dayfile's line rules:
// the same event lines in the same order, FatalError{5} exactly for a line
// longer than 32,766 bytes, and nothing more once at_end() is true.
//
// Input: a mode byte, then the file's bytes. A mode byte below 0x80 takes the
// bytes as they are. From 0x80 on the bytes are repeated into a file of
// ((mode & 0x0F) + 1) * 3,072 bytes less ((mode >> 4) & 7), which reaches
// long lines and the reader's block boundaries from a short input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "base/fatal_error.h"
#include "fuzz/byte_source.h"
#include "fuzz/fuzz_check.h"
#include "run/dayfile_reader.h"
#include "run/host_path.h"

namespace {

constexpr std::size_t kLongestLine = 32766;
constexpr std::size_t kBlock = 3072;

struct ModelRead {
  std::vector<std::string> lines;
  bool too_long = false;  // the line after the last one is too long
};

// The rules, one byte at a time.
ModelRead model_read(std::string_view bytes) {
  const std::size_t ctrl_z = bytes.find('\x1A');
  if (ctrl_z != std::string_view::npos) bytes = bytes.substr(0, ctrl_z);
  ModelRead result;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::string line;
    bool after_line_feed = false;
    while (i < bytes.size()) {
      const char c = bytes[i++];
      if (c == '\0') {
        after_line_feed = false;  // a NUL stands between: not "directly after"
        continue;
      }
      if (c == '\r' && !after_line_feed) {
        if (i < bytes.size() && bytes[i] == '\n') ++i;
        break;
      }
      line += c;
      after_line_feed = c == '\n';
    }
    if (line.size() > kLongestLine) {
      result.too_long = true;
      return result;
    }
    result.lines.push_back(std::move(line));
  }
  return result;
}

std::string file_bytes(tarnwick::fuzz::ByteSource& input) {
  const std::uint8_t mode = input.byte();
  const std::string_view rest = input.rest();
  if (mode < 0x80 || rest.empty()) return std::string(rest);
  const std::size_t size = ((mode & 0x0Fu) + 1) * kBlock - ((mode >> 4) & 0x07u);
  std::string bytes(size, '\0');
  for (std::size_t at = 0; at < size; at += rest.size()) {
    rest.copy(bytes.data() + at, size - at);
  }
  return bytes;
}

// One in-memory file for the whole run, rewritten for every input.
int memory_file() {
  static const int fd = [] {
    const int made = ::memfd_create("dayfile", MFD_CLOEXEC);
    if (made < 0) {
      std::perror("memfd_create");
      std::abort();
    }
    return made;
  }();
  return fd;
}

void store(const std::string& bytes) {
  const int fd = memory_file();
  FUZZ_CHECK(::ftruncate(fd, 0) == 0);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    FUZZ_CHECK(n > 0);
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarnwick::fuzz::ByteSource input(data, size);
  const std::string bytes = file_bytes(input);
  store(bytes);
  const ModelRead expected = model_read(bytes);

  tarnwick::ResolvedFile file;
  file.dos.full = "C:\\DAYFILE.LST";
  file.host = "/proc/self/fd/" + std::to_string(memory_file());

  tarnwick::DayfileReader reader;
  reader.open_resolved(file);
  FUZZ_CHECK(reader.is_open());
  std::size_t count = 0;
  try {
    while (!reader.at_end()) {
      FUZZ_CHECK(!reader.at_end());  // looking ahead takes nothing
      const std::string_view line = reader.read_line();
      FUZZ_CHECK(count < expected.lines.size());
      FUZZ_CHECK(line == expected.lines[count]);
      ++count;
    }
  } catch (const tarnwick::FatalError& e) {
    FUZZ_CHECK(e.number == tarnwick::err::kIllegalFunctionCall);
    FUZZ_CHECK(expected.too_long);
    FUZZ_CHECK(count == expected.lines.size());
    return 0;
  }
  FUZZ_CHECK(!expected.too_long);
  FUZZ_CHECK(count == expected.lines.size());

  // At the end nothing more comes, however often it is asked.
  for (int attempt = 0; attempt < 2; ++attempt) {
    FUZZ_CHECK(reader.at_end());
    bool refused = false;
    try {
      (void)reader.read_line();
    } catch (const tarnwick::FatalError& e) {
      FUZZ_CHECK(e.number == tarnwick::err::kInputPastEnd);
      refused = true;
    }
    FUZZ_CHECK(refused);
  }
  reader.close();
  FUZZ_CHECK(!reader.is_open());
  return 0;
}
