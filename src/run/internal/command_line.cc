/*
 * Joins the program's arguments into one upper-case text, from which the two names are then cut at
 * blanks.
 */
#include "internal/command_line.h"

#include "internal/letter_case.h"

namespace tarnwick {

std::string command_tail(std::string_view raw) {
  std::size_t start = raw.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  std::string_view rest = raw.substr(start);
  // The length 2 is needed: without it the set would end at its own NUL and only the carriage
  // return would cut.
  std::size_t stop = rest.find_first_of(std::string_view("\r\0", 2));
  if (stop != std::string_view::npos) rest = rest.substr(0, stop);

  std::string text(rest);
  for (char& c : text) c = to_upper(c);
  return text;
}

std::string command_line(int argc, const char* const* argv) {
  std::string raw;
  // Argument bounds are lost here: one argument with a blank inside later splits like two.
  for (int i = 1; i < argc; ++i) {
    if (i > 1) raw += ' ';
    raw += argv[i];
  }
  return command_tail(raw);
}

bool check_arguments(std::string_view text) {
  return !text.empty() && text.find('?') == std::string_view::npos;
}

void split_arguments(std::string_view text, std::string& input_name, std::string& output_name) {
  std::size_t blank = text.find(' ');
  // Relies on command_tail having removed leading blanks, else the name would be empty.
  input_name = std::string(text.substr(0, blank));
  if (blank == std::string_view::npos || blank + 1 >= text.size()) return;

  std::size_t second = text.find_first_not_of(' ', blank);
  if (second == std::string_view::npos) return;  // only blanks follow
  std::size_t end = text.find(' ', second);
  // Text after the second name is ignored: "A  B C" gives second 3, end 4 and the name "B".
  output_name = std::string(
      text.substr(second, end == std::string_view::npos ? std::string_view::npos : end - second));
}

}  // namespace tarnwick
