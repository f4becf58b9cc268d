// Memory that runs out anywhere in a run: the program built with an
// allocator that fails its Nth allocation, for every N up to the last one a
// run makes. Each run is complete, or ends with "Out of memory" (7) or "Out of
// string space" (14) and its report; none aborts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_program.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::read_file;
using test::RunOptions;
using test::write_file;

class MemoryTest : public ::testing::Test {
 protected:
  Outcome run(const std::string& fail_new) {
    RunOptions options;
    options.program = TARNWICK_FAILING_NEW_PATH;
    options.environment = {"TARNWICK_FAIL_NEW=" + fail_new,
                           "TARNWICK_COUNT_NEW=" + (dir.path() / ".count").string()};
    fs::remove(dir / "OUT.LST");
    return test::run_tarnwick(dir.path(), {"DAYFILE.LST", "OUT.LST"}, options);
  }

  // Whether a run that failed at some allocation ended as it must.
  void expect_sound_end(const std::string& fail_new, const Outcome& complete) {
    const Outcome r = run(fail_new);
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

}  // namespace
}  // namespace tarnwick
