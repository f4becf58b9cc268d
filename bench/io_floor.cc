// io_floor: the system calls of a Tarnwick run without its work, as a floor
// for the benchmark's figures. It reads the input in blocks of 3,072 bytes,
// writes out_bytes to the output in blocks of 3,072 bytes as the reading goes
// on (with the program's early write-back every 8 MiB and its fsync at the
// end), and, when stream_bytes is given, writes that many bytes to standard
// output in the stream's chunks of 64 KiB.
//
//   io_floor INPUT OUTPUT OUT_BYTES [STREAM_BYTES]
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr std::size_t kBlock = 3072;
constexpr std::size_t kChunk = std::size_t{64} * 1024;
constexpr off_t kWriteBackStep = 8 << 20;

bool write_whole(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, bytes, count);
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: io_floor INPUT OUTPUT OUT_BYTES [STREAM_BYTES]\n");
    return 2;
  }
  const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  struct stat info {};
  if (in < 0 || out < 0 || ::fstat(in, &info) != 0 || info.st_size == 0) {
    std::perror("io_floor");
    return 1;
  }
  const auto input_bytes = static_cast<std::uint64_t>(info.st_size);
  const std::uint64_t out_bytes = std::strtoull(argv[3], nullptr, 10);
  const std::uint64_t stream_bytes = argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 0;

  std::vector<char> block(kBlock);
  std::vector<char> out_block(kBlock, 'o');
  std::vector<char> chunk(kChunk, 's');
  std::uint64_t read_total = 0;
  std::uint64_t written = 0;
  std::uint64_t streamed = 0;
  off_t write_back_from = 0;
  for (;;) {
    const ssize_t got = ::read(in, block.data(), kBlock);
    if (got < 0) {
      std::perror("io_floor: read");
      return 1;
    }
    read_total += static_cast<std::uint64_t>(got);
    // As much output and stream as the program would have made by now.
    const std::uint64_t out_due = got == 0 ? out_bytes : out_bytes * read_total / input_bytes;
    while (written + kBlock <= out_due || (got == 0 && written < out_bytes)) {
      const std::size_t n = out_bytes - written < kBlock ? out_bytes - written : kBlock;
      if (!write_whole(out, out_block.data(), n)) {
        std::perror("io_floor: write");
        return 1;
      }
      written += n;
      if (static_cast<off_t>(written) - write_back_from >= kWriteBackStep) {
        ::sync_file_range(out, write_back_from, static_cast<off_t>(written) - write_back_from,
                          SYNC_FILE_RANGE_WRITE);
        write_back_from = static_cast<off_t>(written);
      }
    }
    const std::uint64_t stream_due =
        got == 0 ? stream_bytes : stream_bytes * read_total / input_bytes;
    while (streamed + kChunk <= stream_due || (got == 0 && streamed < stream_bytes)) {
      const std::size_t n = stream_bytes - streamed < kChunk ? stream_bytes - streamed : kChunk;
      (void)write_whole(1, chunk.data(), n);
      streamed += n;
    }
    if (got == 0) break;
  }
  if (::fsync(out) != 0 || ::close(out) != 0) {
    std::perror("io_floor: fsync");
    return 1;
  }
  ::close(in);
  return 0;
}
