#pragma once

#include <ostream>

namespace pctdiff::batch {

// Exit statuses of `pctdiff analyse`.
inline constexpr int kAnalyseSucceeded = 0;
// A usage or input error (a study with nothing to fit among them), or the
// memory for the computation ran out.
inline constexpr int kAnalyseInputError = 1;
// The error stack of the dialogue's engine stopped the fit (--as-dialogue),
// or an internal error of the program.
inline constexpr int kAnalyseStopped = 2;
// The results were computed but a write failed: standard output, the
// --output file or a --plot file.
inline constexpr int kAnalyseWriteFailed = 3;

// Runs `pctdiff analyse DATA [options]`: argv[0] is the word "analyse" (or
// "analyze"), the rest are its arguments. Checks the options and the output
// paths, reads the study from DATA, fits the model once, answers every --at
// profile at every --p level and writes the results in the --format to
// `out`, or with --output to that file, replaced by the rules of
// files::ReplacementFile. `--help` writes the option list to `out`.
//
// Everything else goes to `err`: the error stack's messages printed during
// the fit, the count of rows left out with --format csv, the plot files
// written (unless the JSON lists them), and on failure one line naming the
// culprit (with a hint to --help for usage errors). Until the results are
// complete nothing is written. A results file is complete (in its temporary
// file) before the plot is drawn and put in place after it, so that a
// failure of either leaves the paths that are renamed over as they were;
// results for `out` are written after the plot, so that the plot files a
// JSON lists exist, and `out` is checked after it is flushed. Only files
// that exist at the end are reported. Returns the exit status.
int runAnalyseCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace pctdiff::batch
