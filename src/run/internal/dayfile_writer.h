// DayfileWriter: the output dayfile, written through a buffer of 3,072 bytes;
// an existing file keeps its old content until the first block goes out, or
// until it is closed with none written, and is cut to length 0 then.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "base/low_byte_scan.h"
#include "filter/line_output.h"
#include "run/dayfile_reader.h"
#include "run/host_path.h"
#include "system/owned_fd.h"

namespace tarnwick {

class DayfileWriter final : public LineOutput {
 public:
  static constexpr std::size_t kBufferSize = 3072;
  // How much of a regular file is written before the kernel is asked to
  // start putting it on disk.
  static constexpr off_t kWriteBackStep = 8 << 20;

  DayfileWriter();
  ~DayfileWriter();  // closes as close() does, but never raises
  DayfileWriter(const DayfileWriter&) = delete;
  DayfileWriter& operator=(const DayfileWriter&) = delete;

  // input: the open input dayfile, for the same-file test (55). The file
  // opened is the very one whose name was tested, or a new file made by
  // this call; a regular one stays locked against a second writer (55)
  // until close.
  void create(std::string_view name, const DayfileReader& input);
  void create_resolved(const ResolvedFile& f, const DayfileReader& input);
  // The line and CR LF; 52 when the writer is not open. A line that leaves
  // room to spare in the buffer goes in with one copy, inline.
  void write_line(std::string_view line) override {
    if (line.size() + 2 < room_) {
      char* const at = buffer_.get() + fill_;
      if (line.size() - 32 <= 32) {
        copy_32_to_64(at, line.data(), line.size());
      } else {
        copy_text(at, line.data(), line.size());
      }
      at[line.size()] = '\r';
      at[line.size() + 1] = '\n';
      fill_ += line.size() + 2;
      room_ -= line.size() + 2;
      return;
    }
    write_line_slowly(line);
  }
  // Cut if still pending, write the buffer, sync a regular file, close. On a
  // failure the file is closed all the same, then the fatal error is raised.
  void close();
  bool is_open() const;

 private:
  // Out of line, so that write_line's common way saves no register for it.
  [[gnu::noinline]] void write_line_slowly(std::string_view line);
  void append(const char* bytes, std::size_t count);
  void write_out_full_buffer();
  void start_write_back(std::size_t written);
  int cut_if_pending();                                 // 0 or an error number
  int write_out(const char* bytes, std::size_t count);  // 0 or an error number
  int sync_if_regular();                                // 0 or an error number
  int sync_new_entry();                                 // 0 or an error number
  int release();  // close(2), marked closed whatever it gives; 0 or a number
  int finish();   // the whole of close(), the first failure's number or 0

  OwnedFd fd_;
  // What the buffer has left while fd_ is open, else 0; never more than
  // that, so that a line that fits in it fits in the buffer.
  std::size_t room_ = 0;
  bool regular_ = false;            // cut and sync apply to regular files only
  bool cut_pending_ = false;        // the cut is still to come (cut_if_pending)
  OwnedFd folder_fd_;               // a new file's folder, synced at close
  bool sync_file_system_ = false;   // a new file whose folder may not be read
  std::unique_ptr<char[]> buffer_;  // kBufferSize bytes
  std::size_t fill_ = 0;
  off_t written_ = 0;          // bytes written since the create (and the cut)
  off_t write_back_from_ = 0;  // where the next early write-back starts
};

}  // namespace tarnwick
