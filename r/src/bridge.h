#pragma once

#include <Rcpp.h>

#include <stdexcept>
#include <string>
#include <utility>

// The package's bridge to the engine of `pctdiff analyse`. bridge.cpp is the
// one file that knows the engine's interface: it turns the request that
// R/pctdiff.R builds into the engine's inputs, runs the engine, and turns
// its result into R objects. entry.cpp holds the routines R calls.

namespace pctdiff::rpkg {

// Why a run gave no result, in words for the R user. `kind` is "usage" (an
// argument of pctdiff()), "input" (a value in the data) or "fit" (the
// numerical routines stopped the fit).
class Refusal : public std::runtime_error {
 public:
  Refusal(std::string kind, const std::string& message)
      : std::runtime_error(message), kind_(std::move(kind)) {}
  const std::string& kind() const { return kind_; }

 private:
  std::string kind_;
};

// Runs the study of `request` and returns its result as the list that
// R/pctdiff.R turns into a "pctdiff" object.
//
// `request` is a named list:
//   data_name   the name of the data in messages and in the report
//   columns     the used columns of the data frame, named as the data names
//               them: numeric (double or integer; NA is missing) or
//               character (labels; NA is missing)
//   time, status, group, covariates
//               the names of the columns that play these parts; the status
//               is 0/1 (1 = event)
//   factors     the covariates given as labels (factors, characters,
//               logicals)
//   groups      NULL, or group 1's label and group 2's (numeric or character)
//   p           the levels, double
//   at          the profiles, a named list whose entries are NULL (every
//               covariate at its mean), a profile text as `--at` takes it, or
//               a named list of single values (numbers or factor levels)
//   curve, interval
//               the curve form and the interval method, one string each
//
// Throws Refusal for a run the engine refuses; std::bad_alloc and the
// exceptions of Rcpp pass.
Rcpp::List runStudy(SEXP request);

// Runs the study of `request` `copies` times at once, each on a thread of its
// own, and returns the list of the results (or, for a copy that failed, of
// list(kind, message)). Reentrancy tests call it.
Rcpp::List runStudyOnThreads(SEXP request, int copies);

// What the package was built with: list(precision = "single" or "double",
// reentrant = TRUE or FALSE).
Rcpp::List engineTraits();

}  // namespace pctdiff::rpkg
