/*
 * Prints a fixed table of text on a cleared console, one print_line call per entry in table order;
 * run_program then ends with exit code 1.
 */
#include "internal/usage.h"

#include <string_view>

namespace tarnwick {

namespace {

// The terminal tests hold the screen to these lines written out again there,
// on purpose (terminal_fixture.h).
constexpr std::string_view kUsage[] = {
    "Tarnwick will process a TBBS 2.2m dayfile to remove all Ghost Events",
    "found in the DAYFILE.LST file.",
    "",
    "To use 'Tarnwick', specify the infile name and the outfile name.",
    "The infile name is the dayfile to be processed. The outfile name",
    "is the processed output dayfile. The order of specified names is ",
    "important.If no output file is specified, the default DAYFILE.OUT",
    "is used.",
    "",
    "Example use:",
    "TARNWICK DAYFILE.LST [TARNWICK.LST]",
    "",
    "DAYFILE.LST is the input dayfile. TARNWICK.LST is the optional output",
    "processed dayfile name.",
    "",
    "(Misc: If no input file is found, DOS error exit level is 2",
    "If no file is specified for input, DOS error exit level is 1)",
};

}  // namespace

void show_usage(Console& console) {
  console.clear_screen();
  // The loop takes its count from the table, and empty entries are printed too, as blank lines.
  // One more entry therefore moves the cursor's last row down by one.
  for (std::string_view line : kUsage) console.print_line(line);
}

}  // namespace tarnwick
