#pragma once

// R's own names only with their Rf_ prefix, as Rcpp takes them.
#ifndef R_NO_REMAP
#define R_NO_REMAP
#endif
#include <Rinternals.h>

#include <stdexcept>
#include <string>
#include <utility>

// The package's bridge to the engine of `pctdiff analyse`. bridge.cpp is the
// one file that knows the engine's interface: it turns the request that
// R/pctdiff.R builds into the engine's inputs, runs the engine, and turns
// its result into R objects. entry.cpp holds the routines R calls; it
// compiles without Rcpp, which bridge.cpp alone includes. The SEXP a routine
// returns is not protected.

namespace pctdiff::rpkg {

// Why a run gave no result, in words for the R user. `kind` is "usage" (an
// argument of pctdiff() or plot()), "input" (a value in the data), "fit"
// (the fit found nothing to fit) or "interrupt" (the user interrupted R).
class Refusal : public std::runtime_error {
 public:
  Refusal(std::string kind, const std::string& message)
      : std::runtime_error(message), kind_(std::move(kind)) {}
  const std::string& kind() const { return kind_; }

 private:
  std::string kind_;
};

// Runs the study of `request` with the double-precision engine of `pctdiff
// analyse` (the engine's runAnalysis) and returns its result as the list that
// R/pctdiff.R turns into a "pctdiff" object.
//
// `request` is a named list:
//   data_name   the name of the data in messages and in the report
//   columns     the used columns of the data frame, in the order time,
//               status, group, covariates: numeric (double or integer; NA
//               and NaN are missing), factor, character or logical (NA is
//               missing); a factor, character or logical covariate is a
//               factor, its levels sorted as `pctdiff analyse` sorts them
//   time, status, group, covariates
//               the names of the columns that play these parts (no
//               covariates: the unadjusted comparison); the status
//               column is read as `pctdiff analyse` reads it without
//               --event-value: 0/1 or 1/2 (censored/event), or TRUE/FALSE
//   factors     the covariates given as labels (factors, characters,
//               logicals), read as factors whatever their labels look like
//   groups      NULL, or group 1's label and group 2's (numeric or character)
//   p           the levels, double
//   at          the profiles, a named list whose entries are NULL (every
//               covariate at its mean), a profile text as `--at` takes it, or
//               a named list of single values (numbers or factor levels)
//   curve, interval
//               the curve form ("exp" or "product") and the interval method
//               ("test" or "calibrated"), one string each
//   bootstrap, seed, threads
//               the calibrated intervals' replicates, the seed of their
//               random streams (a whole number up to 2^53) and the threads
//               of their bootstrap (NULL: one per processor), doubles
//
// The study is built from the columns by buildStudy, whose problems name
// the data's rows ("veteran, row 12: column \"karno\": ...") and the
// arguments. A label that a file would hold as a missing value ("NA", "."
// and the others of isMissingText) is refused. On the R thread, a
// calibrated run looks for a user interrupt between replicates and stops
// with a Refusal of kind "interrupt".
//
// The result's "engine" element is an external pointer to the fitted study
// and its curve form, which curvesAt and statisticAt read; R's
// serialization keeps it as a null pointer.
//
// Throws Refusal for a run the engine refuses; std::bad_alloc and the
// exceptions of Rcpp (std::exception) pass.
SEXP runStudy(SEXP request);

// Runs the study of `request` `copies` times at once, each on a thread of its
// own and without the interrupt check, and returns the list of the results
// (or, for a copy that was refused, of list(kind, message)). Reentrancy
// tests call it.
SEXP runStudyOnThreads(SEXP request, int copies);

// Both groups' adjusted curves under the covariates `z` (a double vector of
// NEF values) on the fitted study of the external pointer `engine`:
// list(group1 = list(time, survival), group2 = ...) as adjustedCurve gives
// them (survival just after each event time; 1 before the first). Throws
// Refusal of kind "usage" for a null pointer or a `z` of the wrong length.
SEXP curvesAt(SEXP engine, SEXP z);

// The smallest statistic of the query (z, p) as a step function of the
// candidate difference, exact wherever it is at most `ceiling` (double;
// +Inf for all pairs): list(start, value, at_start, end, at_end) as
// smallestStatistics gives them. Throws Refusal as curvesAt does, and for a
// p outside (0, 1) or a ceiling that is NaN.
SEXP statisticAt(SEXP engine, SEXP z, SEXP p, SEXP ceiling);

// The pages of `pctdiff analyse --plot` for the run of the external
// pointer `engine`, made by the same page data and drawn by the same
// drawing. `request` is a named list: the look of the pages as plot()
// takes it (bands, size, dpi, group_names, time_label, censor_marks, ylim,
// panels; see R/plot.R), `which` (1-based page numbers, or NULL for all)
// and `mode`:
//   "check"   the look and the pointer checked, no pages made:
//             list(checked = TRUE);
//   "file"    the pages written to `file` as `--plot FILE` writes them:
//             the names of the files written;
//   "images"  each page drawn on width_px by height_px pixels: a list of
//             "nativeRaster" matrices, as a PNG page of that size;
//   "data"    each page's data, what the drawing is handed: a list of
//             lists (type "query", "summary" or "rmst").
// Throws Refusal of kind "usage" for a null pointer, a look the command
// line would refuse (the messages name the argument), a page number out
// of range or a file path that plotPathError refuses, and of kind "input"
// for a file that cannot be written.
SEXP plotPages(SEXP engine, SEXP request);

}  // namespace pctdiff::rpkg
