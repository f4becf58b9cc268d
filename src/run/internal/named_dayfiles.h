// The dayfiles named on the command line, kept out of the stream and the
// report whichever step the run ends at, also one before they are opened.
#pragma once

#include <string_view>

#include "internal/fatal_report.h"
#include "run/dayfile_reader.h"

namespace tarnwick {

// Called when the run ends at `step` (with a fatal error, or at the missing
// input), before anything more of the stream or the report is written.
// The dayfiles it had not opened by then are looked up by their names, and
// the stream is kept out of each file they name, as out of an opened one:
// standard output on it is moved off it, and standard error that is it is
// no log. The input, when it is open, is closed first: it holds nothing to
// lose, and its descriptor may be the one a lookup needs. A name that
// cannot be looked up all the same (a folder that fails, no memory left) is
// passed over, and the stream stays where it is. Raises nothing.
void keep_stream_out_of_named(std::string_view input_name, std::string_view output_name, Step step,
                              DayfileReader& reader) noexcept;

}  // namespace tarnwick
