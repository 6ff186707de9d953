#pragma once

#include <ostream>

namespace pctdiff::batch {

// Exit statuses of `pctdiff analyse`.
inline constexpr int kAnalyseSucceeded = 0;
inline constexpr int kAnalyseInputError = 1;  // usage or input error
inline constexpr int kAnalyseStopped = 2;     // the error stack stopped the fit

// Runs `pctdiff analyse DATA [options]`: argv[0] is the word "analyse" (or
// "analyze"), the rest are its arguments. Reads the study from DATA, fits
// the model once, answers every --at profile at every --p level and writes
// the results in the --format to `out`, or with --output to that file
// (written beside it under another name and renamed into place, so the
// file is only created or replaced when the run succeeds). `--help` writes
// the option list to `out`.
//
// Everything else goes to `err`: the error stack's messages printed during
// the fit, the count of rows left out with --format csv, and on failure one
// line naming the culprit (with a hint to --help for usage errors). On
// failure nothing is written to `out` or to the --output file. Returns the
// exit status.
int runAnalyseCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace pctdiff::batch
