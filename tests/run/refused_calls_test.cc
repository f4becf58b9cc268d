// The dayfiles through the stand-in for the system calls: the size of every
// block read and written, and each refusal the program must answer (an open,
// a read, the cut of the output to length 0, the close of the output) with
// its error number, nothing lost and no descriptor left open; and the
// write-back hint only for a regular output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "dayfile_test_support.h"
#include "internal/dayfile_writer.h"
#include "run/dayfile_reader.h"
#include "support/fake_system_calls.h"
#include "support/fatal_number.h"
#include "support/run_in_process.h"
#include "support/temp_folder.h"

namespace tarnwick {
namespace {

using test::Call;
using test::CallRecord;
using test::FakeSystemCalls;
using test::fatal_number;
using test::read_file;

// The blocks of the reader and of the writer.
constexpr std::size_t kBlock = 3072;

// Event lines of 98 bytes and CR LF, until they reach size bytes in all.
std::string lines_of(std::size_t size) {
  std::string bytes;
  for (int i = 0; bytes.size() < size; ++i) {
    std::string line = "(1) Download " + std::to_string(i) + " ";
    line.resize(98, static_cast<char>('a' + i % 26));
    bytes += line + "\r\n";
  }
  return bytes;
}

// The calls of this kind in the log, in their order.
std::vector<CallRecord> calls_of(const FakeSystemCalls& fake, Call call) {
  std::vector<CallRecord> calls;
  for (const CallRecord& record : fake.log()) {
    if (record.call == call) calls.push_back(record);
  }
  return calls;
}

// The descriptors that an open gave and no close has released since.
std::set<int> left_open(const FakeSystemCalls& fake) {
  std::set<int> open;
  for (const CallRecord& record : fake.log()) {
    if (record.call == Call::kOpen && record.fd >= 0 && record.error == 0) open.insert(record.fd);
    if (record.call == Call::kClose) open.erase(record.fd);
  }
  return open;
}

// The descriptors whose close the fake refused, closed for real.
void close_refused(const FakeSystemCalls& fake) {
  for (const CallRecord& record : fake.log()) {
    if (record.call == Call::kClose && record.error != 0) ::close(record.fd);
  }
}

class RefusedCallsTest : public test::DayfileFolderTest {
 protected:
  // Reads every line of a dayfile of these bytes, as the main loop does;
  // the number of the fatal error that ended it, or 0.
  int read_all(const std::string& bytes, std::vector<std::string>& lines) {
    DayfileReader reader;
    reader.open_resolved(resolved("C:\\T\\IN.LST", write_file("IN.LST", bytes)));
    return fatal_number([&] {
      while (!reader.at_end()) lines.emplace_back(reader.read_line());
    });
  }

  // Writes these CR LF lines to OUT.LST and closes it, after a fatal error
  // too, as the run's end does; the number of the first fatal error, or 0.
  int write_all(const std::string& bytes) {
    DayfileWriter writer;
    writer.create_resolved(resolved("C:\\T\\OUT.LST", path("OUT.LST")), no_input_);
    const int number = fatal_number([&] {
      for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", at);
        writer.write_line(std::string_view(bytes).substr(at, end - at));
        at = end + 2;
      }
    });
    const int closing = fatal_number([&] { writer.close(); });
    EXPECT_FALSE(writer.is_open());
    return number != 0 ? number : closing;
  }

  DayfileReader no_input_;
};

TEST_F(RefusedCallsTest, ReaderAsksForBlocksOf3072Bytes) {
  const std::string bytes = lines_of(10 * kBlock + 5);
  FakeSystemCalls fake;
  std::vector<std::string> lines;
  ASSERT_EQ(read_all(bytes, lines), 0);
  const std::vector<CallRecord> reads = calls_of(fake, Call::kRead);
  ASSERT_EQ(reads.size(), bytes.size() / kBlock + 2);  // the last one finds the end
  for (const CallRecord& read : reads) EXPECT_EQ(read.asked, kBlock);
}

TEST_F(RefusedCallsTest, WriterWritesBlocksOf3072Bytes) {
  const std::string bytes = lines_of(10 * kBlock + 5);
  FakeSystemCalls fake;
  ASSERT_EQ(write_all(bytes), 0);
  const std::vector<CallRecord> writes = calls_of(fake, Call::kWrite);
  ASSERT_EQ(writes.size(), bytes.size() / kBlock + 1);
  for (std::size_t i = 0; i < writes.size(); ++i) {
    EXPECT_TRUE(writes[i].bytes == bytes.substr(i * kBlock, kBlock)) << "block " << i;
  }
  EXPECT_TRUE(read_file(path("OUT.LST")) == bytes);
}

// A read that fails ends the run with its error, never passes for the end of
// the dayfile; the lines read whole before it are delivered.
TEST_F(RefusedCallsTest, FailedReadIsItsError) {
  const std::string bytes = lines_of(4 * kBlock);
  const struct {
    int nth;
    int error;
    int number;
  } kCases[] = {{1, EIO, 57}, {2, EIO, 57}, {4, EIO, 57}, {2, ENXIO, 68}, {2, EISDIR, 75}};
  for (const auto& c : kCases) {
    FakeSystemCalls fake;
    fake.fail(Call::kRead, c.nth, c.error);
    std::vector<std::string> lines;
    EXPECT_EQ(read_all(bytes, lines), c.number) << c.nth << " " << c.error;
    const std::size_t whole = (c.nth - 1) * kBlock / 100;  // lines read whole before it
    ASSERT_EQ(lines.size(), whole) << c.nth << " " << c.error;
    for (std::size_t i = 0; i < whole; ++i)
      EXPECT_EQ(lines[i] + "\r\n", bytes.substr(i * 100, 100));
  }
}

// A failed open of the input is its error by the table, and leaves nothing
// open.
TEST_F(RefusedCallsTest, FailedOpenOfTheInputIsItsError) {
  const struct {
    int error;
    int number;
  } kCases[] = {{EMFILE, 67}, {ENFILE, 67}, {EACCES, 75}, {EIO, 57}, {ENOMEM, 7}};
  write_file("IN.LST", "(1) Download A\r\n");
  for (const auto& c : kCases) {
    FakeSystemCalls fake;
    fake.fail_on_file(Call::kOpen, "IN.LST", c.error);
    DayfileReader reader;
    EXPECT_EQ(
        fatal_number([&] { reader.open_resolved(resolved("C:\\T\\IN.LST", path("IN.LST"))); }),
        c.number)
        << c.error;
    EXPECT_FALSE(reader.is_open());
    EXPECT_TRUE(left_open(fake).empty()) << c.error;
  }
}

// A failed open while the output is made (its folder's, opened first for
// the sync at closing, or its own) is the error of a create by the table;
// nothing is made and nothing is left open. A folder that may not be read is
// only not synced.
TEST_F(RefusedCallsTest, FailedOpenOfTheOutputIsItsError) {
  const std::string folder = folder_.path().filename().string();
  const struct {
    const char* what;
    std::string name;
    int error;
    int number;
  } kCases[] = {{"folder", folder, EMFILE, 67},  {"folder", folder, EIO, 57},
                {"file", "OUT.LST", EMFILE, 67}, {"file", "OUT.LST", ENOSPC, 67},
                {"file", "OUT.LST", EACCES, 75}, {"file", "OUT.LST", EROFS, 70}};
  for (const auto& c : kCases) {
    FakeSystemCalls fake;
    fake.fail_on_file(Call::kOpen, c.name, c.error);
    DayfileWriter writer;
    EXPECT_EQ(fatal_number([&] {
                writer.create_resolved(resolved("C:\\T\\OUT.LST", path("OUT.LST")), no_input_);
              }),
              c.number)
        << c.what << " " << c.error;
    EXPECT_FALSE(writer.is_open());
    EXPECT_TRUE(left_open(fake).empty()) << c.what << " " << c.error;
    EXPECT_FALSE(std::filesystem::exists(path("OUT.LST"))) << c.what << " " << c.error;
  }

  FakeSystemCalls fake;
  fake.fail_on_file(Call::kOpen, folder, EACCES);
  ASSERT_EQ(write_all("(1) Download A\r\n"), 0);
  EXPECT_EQ(read_file(path("OUT.LST")), "(1) Download A\r\n");
  EXPECT_EQ(fake.count(Call::kSync), 1);  // the file's own
  EXPECT_TRUE(left_open(fake).empty());
}

// The cut of an existing output to length 0 that fails is a failed write:
// its error, and nothing written over the old content, at the first full
// block as at closing.
TEST_F(RefusedCallsTest, FailedCutOfTheOutputIsItsError) {
  const std::string old = lines_of(3 * kBlock);
  const struct {
    int error;
    int number;
  } kCases[] = {{EIO, 57}, {EPERM, 75}, {EROFS, 70}, {EFBIG, 61}};
  for (const std::size_t size : {std::size_t{100}, 2 * kBlock}) {
    for (const auto& c : kCases) {
      write_file("OUT.LST", old);
      FakeSystemCalls fake;
      fake.fail(Call::kTruncate, 1, c.error);
      EXPECT_EQ(write_all(lines_of(size)), c.number) << size << " " << c.error;
      EXPECT_EQ(fake.count(Call::kWrite), 0) << size << " " << c.error;
      // Kept, or cut at closing after the refused block was dropped.
      const std::string now = read_file(path("OUT.LST"));
      EXPECT_TRUE(now == old || (size > kBlock && now.empty())) << size << " " << c.error;
      EXPECT_TRUE(left_open(fake).empty()) << size << " " << c.error;
    }
  }
}

// A close of the output that fails is a failed write by the table, raised
// after every byte went out and was synced; the output is closed all the
// same.
TEST_F(RefusedCallsTest, FailedCloseOfTheOutputIsItsError) {
  const struct {
    int error;
    int number;
  } kCases[] = {{ENOSPC, 61}, {EDQUOT, 61}, {EIO, 57}};
  const std::string bytes = lines_of(kBlock + 100);
  for (const bool exists : {false, true}) {
    for (const auto& c : kCases) {
      if (exists) write_file("OUT.LST", "old\r\n");
      FakeSystemCalls fake;
      fake.fail_on_file(Call::kClose, "OUT.LST", c.error);
      EXPECT_EQ(write_all(bytes), c.number) << exists << " " << c.error;
      EXPECT_TRUE(read_file(path("OUT.LST")) == bytes) << exists << " " << c.error;
      EXPECT_EQ(fake.count(Call::kSync), exists ? 1 : 2) << exists << " " << c.error;
      close_refused(fake);
      std::filesystem::remove(path("OUT.LST"));
    }
  }
}

// The whole run: the report of the failed close comes at the closing step,
// and the exit code says the run failed.
TEST_F(RefusedCallsTest, RunWhoseOutputFailsToCloseEndsWithItsReport) {
  write_file("DAY.LST", "(1) Download A\r\n");
  const struct {
    int error;
    const char* report;
  } kCases[] = {{ENOSPC, "Disk full"}, {EIO, "Device I/O error"}};
  for (const auto& c : kCases) {
    FakeSystemCalls fake;
    fake.fail_on_file(Call::kClose, "OUT.LST", c.error);
    const test::InProcessOutcome r = test::run_in_process(dir_, {"DAY.LST", "OUT.LST"});
    EXPECT_EQ(r.exit_code, 255) << c.report;
    EXPECT_TRUE(r.out.ends_with(std::string("\r\n") + c.report +
                                " in line 0 of module TARNWICK at address 1E2B:00B0\r\n"))
        << r.out;
    EXPECT_EQ(read_file(path("OUT.LST")), "(1) Download A\r\n");
    close_refused(fake);
  }
}

// The kernel is asked to start writing a regular output to disk every few
// megabytes; a device never, nor is it cut or synced.
TEST_F(RefusedCallsTest, OnlyARegularOutputGetsTheWriteBackHint) {
  const std::string line(1000, 'x');
  const std::size_t count = DayfileWriter::kWriteBackStep / line.size() + 10;
  for (const bool regular : {true, false}) {
    FakeSystemCalls fake;
    DayfileWriter writer;
    writer.create_resolved(regular ? resolved("C:\\T\\OUT.LST", path("OUT.LST"))
                                   : resolved("C:\\DEV\\NULL", "/dev/null"),
                           no_input_);
    for (std::size_t i = 0; i < count; ++i) writer.write_line(line);
    writer.close();
    if (regular) {
      EXPECT_EQ(fake.count(Call::kWriteBack), 1);
      EXPECT_EQ(fake.count(Call::kTruncate), 1);
    } else {
      EXPECT_EQ(fake.count(Call::kWriteBack), 0);
      EXPECT_EQ(fake.count(Call::kTruncate), 0);
      EXPECT_EQ(fake.count(Call::kSync), 0);
    }
  }
}

}  // namespace
}  // namespace tarnwick
