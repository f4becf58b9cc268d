// Micro benchmarks of the per-line work: reading event lines from a file in
// the page cache, the filter's process_line with the console in display
// mode (the screen model) and in stream mode (to /dev/null), and the
// keyword search. Lines come from the dayfile generator.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "bench/dayfile_generator.h"
#include "console/console.h"
#include "filter/event_filter.h"
#include "filter/event_keyword.h"
#include "filter/line_output.h"
#include "filter/node_number.h"
#include "run/dayfile_reader.h"
#include "run/host_path.h"

namespace {

// Enough lines for a varied mix. The benchmarks over generated lines start again at the first one
// when they run out.
constexpr std::size_t kLines = 200000;

const std::vector<std::string>& generated_lines() {
  // Built on the first call and kept for the whole run. The library may call a benchmark function
  // several times with growing iteration counts, and this way the lines are made once. Callers
  // fetch them before their timed loop, so the making is not measured.
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> made;
    made.reserve(kLines);
    // The default seed gives each benchmark in the run the same lines.
    tarnwick::bench::DayfileGenerator generator;
    for (std::size_t i = 0; i < kLines; ++i) {
      std::string line;
      generator.next_line(line);
      made.push_back(std::move(line));
    }
    return made;
  }();
  return lines;
}

// The generated lines as a dayfile in a temporary file, removed at exit.
class TemporaryDayfile {
 public:
  TemporaryDayfile() {
    // An array and not a pointer to a literal, because mkstemp writes the chosen name over the
    // X's.
    char name[] = "/tmp/tarnwick-bench-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) {
      std::perror("mkstemp");
      std::abort();
    }
    path_ = name;
    std::string bytes;
    for (const std::string& line : generated_lines()) {
      bytes += line;
      bytes += "\r\n";
    }
    // Ends the file as gen_dayfile does, with one 0x1A after the last CR LF.
    bytes += '\x1A';
    size_ = bytes.size();
    std::size_t done = 0;
    // A write may take only part of the bytes, so the loop goes on from where the last one
    // stopped.
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) {
        std::perror("write");
        std::abort();
      }
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  // Runs when the static object in dayfile() is destroyed at normal exit. The file has to stay
  // until then, since BM_ReadLine opens it again by name.
  ~TemporaryDayfile() { ::unlink(path_.c_str()); }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::size_t size_ = 0;
};

const TemporaryDayfile& dayfile() {
  // Created on first use, so a run that leaves out BM_ReadLine writes no temporary file.
  static const TemporaryDayfile file;
  return file;
}

// Fills in both names by hand, so the reader can be opened without resolving a path first. The
// host name is the one that leads to the temporary file.
tarnwick::ResolvedFile resolved(const std::string& host) {
  tarnwick::ResolvedFile file;
  file.dos.full = "C:\\BENCH.LST";
  file.host = host;
  return file;
}

// Drops the text and keeps only its size, so the filter's output costs almost nothing in the
// figures. The 2 stands for the CR LF.
class CountingOutput : public tarnwick::LineOutput {
 public:
  void write_line(std::string_view line) override { bytes += line.size() + 2; }
  std::size_t bytes = 0;
};

void BM_ReadLine(benchmark::State& state) {
  const tarnwick::ResolvedFile file = resolved(dayfile().path());
  tarnwick::DayfileReader reader;
  reader.open_resolved(file);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    // Has to come before the read, as the loop may run for more iterations than the file has
    // lines. The reopening is timed, but is spread over a whole pass of the file.
    if (reader.at_end()) reader.open_resolved(file);  // round again
    const std::string_view line = reader.read_line();
    benchmark::DoNotOptimize(line.data());
    bytes += static_cast<std::int64_t>(line.size()) + 2;
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadLine);

// The filter and the output live through all iterations, so whatever state the filter keeps
// carries from line to line and also from the last line back to the first. The caller sets up the
// console, which decides the mode being measured.
void run_filter(benchmark::State& state, tarnwick::Console& console) {
  const std::vector<std::string>& lines = generated_lines();
  tarnwick::EventFilter filter;
  CountingOutput out;
  std::size_t next = 0;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const std::string& line = lines[next];
    filter.process_line(line, console, out);
    bytes += static_cast<std::int64_t>(line.size()) + 2;
    // Wraps with a comparison, which avoids a division in the timed loop.
    if (++next == lines.size()) next = 0;
  }
  // Uses the total after the loop, so the counting cannot be optimized away.
  benchmark::DoNotOptimize(out.bytes);
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(state.iterations());
}

void BM_ProcessLine_Display(benchmark::State& state) {
  tarnwick::Console console(80, 25, false);
  run_filter(state, console);
}
BENCHMARK(BM_ProcessLine_Display);

void BM_ProcessLine_Stream(benchmark::State& state) {
  tarnwick::Console console(80, 25, true);
  const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  console.attach_stream(fd, false);
  run_filter(state, console);
  // Comes after the timed loop, so its cost is not counted, and before the close, while the
  // descriptor is still valid.
  console.finish_console();
  ::close(fd);
}
BENCHMARK(BM_ProcessLine_Stream);

// Each keyword search on the generated lines: the one the program uses,
// and the portable, SSE2 and AVX2 ones it chooses from.
void run_search(benchmark::State& state, tarnwick::EventKeyword (*search)(std::string_view)) {
  const std::vector<std::string>& lines = generated_lines();
  std::size_t next = 0;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const std::string& line = lines[next];
    // Without this the unused result would let the compiler drop a search it can see into.
    benchmark::DoNotOptimize(search(line));
    // No 2 for the CR LF here, since the search is given only the text of the line.
    bytes += static_cast<std::int64_t>(line.size());
    if (++next == lines.size()) next = 0;
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(state.iterations());
}

void BM_FindEventKeyword(benchmark::State& state) {
  run_search(state, tarnwick::find_event_keyword);
}
BENCHMARK(BM_FindEventKeyword);

void BM_FindEventKeyword_Portable(benchmark::State& state) {
  run_search(state, tarnwick::find_event_keyword_portable);
}
BENCHMARK(BM_FindEventKeyword_Portable);

#if defined(__SSE2__)
void BM_FindEventKeyword_Sse2(benchmark::State& state) {
  run_search(state, tarnwick::find_event_keyword_sse2);
}
BENCHMARK(BM_FindEventKeyword_Sse2);

void BM_FindEventKeyword_Avx2(benchmark::State& state) {
  // A build with SSE2 can run on a processor that lacks AVX2, where these instructions would stop
  // the program, so the check is made at run time.
  if (!tarnwick::have_avx2()) {
    state.SkipWithError("no AVX2 on this machine");
    // SkipWithError only marks the benchmark as skipped; the return is what keeps the search from
    // running.
    return;
  }
  run_search(state, tarnwick::find_event_keyword_avx2);
}
BENCHMARK(BM_FindEventKeyword_Avx2);
#endif

// A line of the given length made only of the first bytes of keywords,
// none of which completes: the search's worst case.
void BM_FindEventKeyword_NearMisses(benchmark::State& state) {
  std::string line;
  const std::string_view pattern = "BGDULCERSNIBaDoLog";
  while (line.size() < static_cast<std::size_t>(state.range(0))) line += pattern;
  // The pattern is 18 bytes long and is added whole, so the line overshoots and is cut back: for
  // 60 it grows to 72 first.
  line.resize(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(tarnwick::find_event_keyword(line));
  }
  // Every iteration searches the same line, so the total is a plain product. The rate per byte can
  // then be compared between the short and the long line.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FindEventKeyword_NearMisses)->Arg(60)->Arg(32766);

void BM_NodeNumber(benchmark::State& state) {
  const std::vector<std::string>& lines = generated_lines();
  std::size_t next = 0;
  for (auto _ : state) {
    // The lines include headers, startups and shutdowns, which do not begin with a node number in
    // parentheses, so both kinds are measured.
    benchmark::DoNotOptimize(tarnwick::node_number(lines[next]));
    if (++next == lines.size()) next = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NodeNumber);

}  // namespace

// Expands to main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
