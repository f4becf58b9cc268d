// node_number and number_value against the hand-written model of short
// number texts: the same value, or FatalError{13} exactly where the model
// cannot read the text. Longer texts must not crash number_value, and fail
// only when a "%" or "&" stands in them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/fatal_error.h"
#include "filter/node_number.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/node_model.h"
#include "internal/number_value.h"

namespace {

using tarnwick::fuzz::model_node_number;
using tarnwick::fuzz::model_short_value;

void check_node_number(std::string_view line) {
  const auto expected = model_node_number(line);
  bool failed = false;
  int node = 0;
  try {
    node = tarnwick::node_number(line);
  } catch (const tarnwick::FatalError& e) {
    FUZZ_CHECK(e.number == tarnwick::err::kTypeMismatch);
    failed = true;
  }
  FUZZ_CHECK(failed == expected.fails);
  if (failed) return;
  FUZZ_CHECK(node >= -9 && node <= 99);
  FUZZ_CHECK(node == expected.node);
  // The common forms are read directly; the rules must give them the same.
  FUZZ_CHECK(tarnwick::node_number_by_rule(line) == node);
}

void check_short_value(std::string_view text) {
  const auto expected = model_short_value(text);
  const std::optional<double> value = tarnwick::number_value(text);
  FUZZ_CHECK(value.has_value() == !expected.fails);
  if (value) FUZZ_CHECK(*value == expected.value);
}

void check_long_value(std::string_view text) {
  const std::optional<double> value = tarnwick::number_value(text);
  if (!value) {
    FUZZ_CHECK(text.find_first_of("%&") != std::string_view::npos);
    return;
  }
  FUZZ_CHECK(!std::isnan(*value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_node_number(input);
  // The same bytes as they would stand after the opening parenthesis.
  const std::string_view head = input.substr(0, 3);
  char line[4] = {'('};
  for (std::size_t i = 0; i < head.size(); ++i) line[i + 1] = head[i];
  check_node_number(std::string_view(line, head.size() + 1));
  for (std::size_t length = 0; length <= 2 && length <= input.size(); ++length) {
    check_short_value(input.substr(0, length));
  }
  check_long_value(input);
  return 0;
}
