/*
 * Checks how the node number is read from the start of an event line. Lines in the first table go
 * through both node_number and node_number_by_rule, and the two must give the same tabled value,
 * so a shortcut for common forms cannot drift from the general rules. The second table holds lines
 * for which node_number must raise a type mismatch instead of returning.
 */
#include "filter/node_number.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "base/fatal_error.h"
#include "support/fatal_number.h"
#include "support/param_name.h"

namespace tarnwick {
namespace {

struct NodeCase {
  // A view only: the text must outlive the registered cases, as string literals do.
  std::string_view line;
  int node;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NodeCase.
void PrintTo(const NodeCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.line) << " is node " << c.node;
}

class NodeNumberOf : public ::testing::TestWithParam<NodeCase> {};

TEST_P(NodeNumberOf, Line) {
  const std::string line(GetParam().line);
  // EXPECT rather than ASSERT, so the rule-based reading is still compared when this one differs.
  EXPECT_EQ(node_number(line), GetParam().node) << "line \"" << line << "\"";
  // The common forms are read directly; the rules give them the same.
  EXPECT_EQ(node_number_by_rule(line), GetParam().node) << "line \"" << line << "\"";
}

// The "(" must be the first byte, so " (5)" gives 0, while the ")" may be missing.
INSTANTIATE_TEST_SUITE_P(
    Lines, NodeNumberOf,
    ::testing::Values(NodeCase{"(7) 14:22:07 Download", 7}, NodeCase{"(12) x", 12},
                      NodeCase{"(123) x", 12}, NodeCase{"( 5) x", 5}, NodeCase{"(5 ) x", 5},
                      NodeCase{"(-1) x", -1}, NodeCase{"(+3) x", 3}, NodeCase{"(A) x", 0},
                      NodeCase{"() 5", 0}, NodeCase{")(5)", 0}, NodeCase{"(", 0}, NodeCase{"(5", 5},
                      NodeCase{" (5)", 0}, NodeCase{"", 0}, NodeCase{"System Startup", 0},
                      NodeCase{"(03) 14:22:07", 3}, NodeCase{"(-9) x", -9}, NodeCase{"(99) x", 99},
                      NodeCase{"(64) x", 64}, NodeCase{"(65) x", 65},
                      // half to even: .5 goes to 0, above it to 1
                      NodeCase{"(.5) x", 0}, NodeCase{"(.4) x", 0}, NodeCase{"(.6) x", 1},
                      NodeCase{"(.9) x", 1}, NodeCase{"(.5", 0}, NodeCase{"(-.", 0},
                      NodeCase{"(&7) x", 7}, NodeCase{"(&H) x", 0}, NodeCase{"(5E) x", 5},
                      NodeCase{"(E5) x", 0}, NodeCase{"(5%) x", 5}, NodeCase{"(1.) x", 1},
                      // only the two characters after "(" count
                      NodeCase{"(1.5%)", 1}, NodeCase{"(5)%", 5}, NodeCase{"(.))", 0},
                      // the bytes on either side of the digits, in each place
                      NodeCase{"(0)", 0}, NodeCase{"(9)", 9}, NodeCase{"(90)", 90},
                      NodeCase{"(09", 9}, NodeCase{"(/) x", 0}, NodeCase{"(:) x", 0},
                      NodeCase{"(/9) x", 0}, NodeCase{"(:9) x", 0}, NodeCase{"(9/) x", 9},
                      NodeCase{"(9:) x", 9}, NodeCase{"(9\xB9) x", 9}, NodeCase{"(\xB9) x", 0}),
    test::named_by_text<NodeCase>);

class NodeNumberFails : public ::testing::TestWithParam<std::string_view> {};

TEST_P(NodeNumberFails, WithTypeMismatch) {
  const std::string line(GetParam());
  // The result is dropped because only the error counts; fatal_number gives 0 when none is raised.
  EXPECT_EQ(test::fatal_number([&] { node_number(line); }), err::kTypeMismatch)
      << "line \"" << line << "\"";
}

// Here the "%" or "&" is the second character after "(", directly behind a point or exponent
// letter. In "(1.5%)" above it lies beyond the two characters read, so "1." gives 1.
INSTANTIATE_TEST_SUITE_P(Lines, NodeNumberFails,
                         ::testing::Values("(.%) x", "(.&", "(E%)", "(e&)", "(D%) Download", "(d&"),
                         test::text_case_name);

}  // namespace
}  // namespace tarnwick
