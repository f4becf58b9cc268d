// The command line: the DOS command tail rebuilt from the arguments, the test
// for the usage screen, and the split into the two dayfile names.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// The raw text as DOS hands it over: leading blanks removed, cut at the first
// carriage return or NUL, a to z upper-cased; nothing else changes.
std::string command_tail(std::string_view raw);

// The command-line text of this run: the arguments joined with one blank
// each, then treated as a command tail.
std::string command_line(int argc, const char* const* argv);

// check_arguments: true when the run is to go on, false when the usage screen
// is due (an empty text, or a '?' anywhere in it).
bool check_arguments(std::string_view text);

// split_arguments: the first name always replaces input_name; a second name,
// when there is one, replaces output_name. Blanks alone after the first name
// leave output_name as it is.
void split_arguments(std::string_view text, std::string& input_name, std::string& output_name);

}  // namespace tarnwick
