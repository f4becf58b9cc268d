// Memory that runs out anywhere in a run: the program built with an
// allocator that fails its Nth allocation, for every N up to the last one a
// run makes; the C library's allocator failing from its Nth call on; and a
// limit on the memory of the whole process. Each run is complete, or ends
// with "Out of memory" (7) or "Out of string space" (14) and its report;
// none aborts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_program.h"
#include "support/sanitized.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::read_file;
using test::RunOptions;
using test::write_file;

using test::kSanitized;

// A cross build's tests run under an emulator (TARNWICK_EMULATED).
#if defined(TARNWICK_EMULATED)
constexpr bool kEmulated = true;
#else
constexpr bool kEmulated = false;
#endif

class MemoryTest : public ::testing::Test {
 protected:
  Outcome run(RunOptions options) {
    options.environment.push_back("TARNWICK_COUNT_NEW=" + (dir.path() / ".count").string());
    options.environment.push_back("TARNWICK_COUNT_MALLOC=" + (dir.path() / ".count").string());
    fs::remove(dir / "OUT.LST");
    return test::run_tarnwick(dir.path(), {"DAYFILE.LST", "OUT.LST"}, options);
  }
  Outcome run(const std::string& fail_new) {
    RunOptions options;
    options.program = TARNWICK_FAILING_NEW_PATH;
    options.environment = {"TARNWICK_FAIL_NEW=" + fail_new};
    return run(options);
  }
  // The built program, with the C library's allocator failing from call n on.
  Outcome run_failing_malloc(long n) {
    RunOptions options;
    options.environment = {std::string("LD_PRELOAD=") + TARNWICK_FAILING_MALLOC_PATH,
                           "TARNWICK_FAIL_MALLOC=" + std::to_string(n)};
    return run(options);
  }
  Outcome run_within(rlim_t address_space) {
    RunOptions options;
    options.address_space = address_space;
    return run(options);
  }

  // Whether a run that failed at some allocation ended as it must.
  void expect_sound_end(const std::string& fail_new, const Outcome& complete) {
    expect_sound_end(run(fail_new), fail_new, complete);
  }
  void expect_sound_end(const Outcome& r, const std::string& fail_new, const Outcome& complete) {
    EXPECT_EQ(r.signal, 0) << fail_new;
    if (r.exit_code == 0) {
      EXPECT_EQ(r.out, complete.out) << fail_new;
      EXPECT_EQ(read_file(dir / "OUT.LST"), expected_) << fail_new;
      return;
    }
    ASSERT_EQ(r.exit_code, 255) << fail_new;
    const std::size_t report = r.out.rfind("\r\n", r.out.size() - 3);
    ASSERT_NE(report, std::string::npos) << fail_new;
    const std::string line = r.out.substr(report + 2);
    EXPECT_TRUE(line.starts_with("Out of memory in line 0 of module TARNWICK at address 1E2B:") ||
                line.starts_with("Out of string space in line 0 of module TARNWICK at address"))
        << fail_new << ": " << line;
    // Before the report: what a complete run shows up to that point.
    EXPECT_TRUE(complete.out.starts_with(r.out.substr(0, report))) << fail_new;
    EXPECT_EQ(read_file(dir / "DAYFILE.LST"), input_) << fail_new;
    // No run leaves an empty new output behind for lines it never wrote.
    if (fs::exists(dir / "OUT.LST")) {
      const std::string out = read_file(dir / "OUT.LST");
      EXPECT_FALSE(out.empty()) << fail_new;
      EXPECT_TRUE(expected_.starts_with(out)) << fail_new;
    }
  }

  test::TempFolder dir;
  std::string input_ = read_file(fs::path(test::examples_path()) / "DAYFILE.LST");
  std::string expected_ = read_file(fs::path(test::examples_path()) / "DAYFILE.OUT");
};

TEST_F(MemoryTest, EveryAllocationOfARunMayFail) {
  ASSERT_FALSE(input_.empty());
  write_file(dir / "DAYFILE.LST", input_);
  const Outcome complete = run("0");
  ASSERT_EQ(complete.exit_code, 0);
  ASSERT_EQ(read_file(dir / "OUT.LST"), expected_);
  const long allocations = std::stol(read_file(dir / ".count"));
  ASSERT_GT(allocations, 0);
  for (long n = 1; n <= allocations + 1; ++n) {
    expect_sound_end(std::to_string(n), complete);        // this one alone fails
    expect_sound_end(std::to_string(n) + "-", complete);  // this and all after
  }
}

// The C library's allocator failing from its Nth call on, for every N up to
// the last call of a run. From the first call on even the C++ runtime's
// reserve for exceptions is missing: the start of the run must then find
// out without raising one, and end with its report.
TEST_F(MemoryTest, AllocatorFailsFromTheNthCallOn) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' allocator stands in front of the C library's";
  ASSERT_FALSE(input_.empty());
  write_file(dir / "DAYFILE.LST", input_);
  const Outcome complete = run_failing_malloc(0);
  ASSERT_EQ(complete.exit_code, 0);
  ASSERT_EQ(read_file(dir / "OUT.LST"), expected_);
  const long calls = std::stol(read_file(dir / ".count"));
  ASSERT_GT(calls, 0);

  const Outcome first = run_failing_malloc(1);
  EXPECT_EQ(first.exit_code, 255);
  EXPECT_EQ(first.out, "\r\nOut of memory in line 0 of module TARNWICK at address 1E2B:0008\r\n");
  EXPECT_FALSE(fs::exists(dir / "OUT.LST"));
  for (long n = 1; n <= calls + 2; ++n) {
    expect_sound_end(run_failing_malloc(n), "malloc from " + std::to_string(n), complete);
  }
}

// A limit on the memory of the whole process (ulimit -v), in steps of 4 kB
// from where the program cannot even be loaded to past where the run
// completes: each run is complete or ends with its report, none aborts.
TEST_F(MemoryTest, LimitOnTheMemoryOfTheProcess) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory needs more than the limits set";
  if (kEmulated) GTEST_SKIP() << "under the emulator the limit is on the emulator's memory";
  write_file(dir / "DAYFILE.LST", input_);
  const Outcome complete = run_within(0);
  ASSERT_EQ(complete.exit_code, 0);
  constexpr rlim_t kStep = 4096;
  // The least limit for which pass(limit) holds, pass false at low, true at high.
  const auto least = [&](rlim_t low, rlim_t high, auto pass) {
    while (high - low > kStep) {
      const rlim_t middle = (low + high) / 2 / kStep * kStep;
      (pass(middle) ? high : low) = middle;
    }
    return high;
  };
  constexpr rlim_t kLow = rlim_t{1} << 20;
  constexpr rlim_t kHigh = rlim_t{1} << 30;
  const auto loaded = [&](rlim_t limit) { return run_within(limit).exit_code != 127; };
  const auto completes = [&](rlim_t limit) { return run_within(limit).exit_code == 0; };
  ASSERT_FALSE(loaded(kLow));
  ASSERT_TRUE(completes(kHigh));
  const rlim_t first_loaded = least(kLow, kHigh, loaded);
  const rlim_t first_complete = least(first_loaded - kStep, kHigh, completes);
  int reports = 0;
  for (rlim_t limit = first_loaded; limit < first_complete + 16 * kStep; limit += kStep) {
    const Outcome r = run_within(limit);
    if (r.exit_code == 127) continue;  // the loader could not map the program
    expect_sound_end(r, "ulimit -v " + std::to_string(limit / 1024), complete);
    reports += r.exit_code == 255;
  }
  EXPECT_GT(reports, 0) << "no limit between " << first_loaded << " and " << first_complete
                        << " made the run fail";
}

}  // namespace
}  // namespace tarnwick
