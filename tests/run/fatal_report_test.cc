/*
 * Checks that each runtime error number gets its text, and that the report line joins this text to
 * a fixed line and module and to an address that depends on the step.
 */
#include "internal/fatal_report.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

TEST(FatalReport, EveryNumberOfTheTable) {
  const struct {
    int number;
    const char* text;
  } kTable[] = {
      {5, "Illegal function call"},   {7, "Out of memory"},
      {13, "Type mismatch"},          {14, "Out of string space"},
      {25, "Device fault"},           {52, "Bad file name or number"},
      {53, "File not found"},         {55, "File already open"},
      {57, "Device I/O error"},       {61, "Disk full"},
      {62, "Input past end of file"}, {64, "Bad file name"},
      {67, "Too many files"},         {68, "Device unavailable"},
      {70, "Permission denied"},      {71, "Disk not ready"},
      {72, "Disk-media error"},       {75, "Path/File access error"},
      {76, "Path not found"},         {255, "Unprintable error"},
  };
  for (const auto& row : kTable) {
    EXPECT_EQ(error_text(row.number), row.text) << row.number;
    // The step is the same for all rows, so the address is too and only the text varies.
    EXPECT_EQ(report_line(row.number, Step::kCreate).view(),
              std::string(row.text) + " in line 0 of module TARNWICK at address 1E2B:0060");
  }
}

TEST(FatalReport, NumbersWithoutTextAreUnprintable) {
  // Values from the gaps of the table and next to its ends; they share the text of 255.
  for (int number : {1, 6, 54, 63, 254}) {
    EXPECT_EQ(error_text(number), "Unprintable error") << number;
  }
}

TEST(FatalReport, LongestLineFitsOneRow) {
  const std::string line(report_line(52, Step::kEnd).view());
  EXPECT_EQ(line, "Bad file name or number in line 0 of module TARNWICK at address 1E2B:00D0");
  // The longest text has 23 characters, and the rest of the line adds 50 whatever the number.
  EXPECT_EQ(line.size(), 73u);
}

TEST(FatalReport, AddressIsUpperCaseHexWithLeadingZeros) {
  const std::string line(report_line(5, Step::kClosingText).view());
  EXPECT_EQ(line.substr(line.size() - 20), "at address 1E2B:00A0");
}

}  // namespace
}  // namespace tarnwick
