#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/adjusted_study.h"
#include "phfit/cox_model.h"

namespace pctdiff {

// Intervals whose critical values are calibrated for the study at hand by a
// bootstrap within the groups, instead of the chi-squared(1) points: for
// b = 1..B the rows of each group are resampled with replacement, the model
// is refitted with the same options, and for each query the resample's
// smallest statistic W*_b at the original point difference is recorded; the
// critical values are quantiles of the recorded W*_b, and the test is
// inverted with them as the default interval is.

// The seed used when none is given.
inline constexpr std::uint64_t kDefaultBootstrapSeed = 20261222;

struct BootstrapOptions {
  int replicates = 1000;  // B
  std::uint64_t seed = kDefaultBootstrapSeed;
  int threads = 0;  // 0: one per processor
  // Called now and then from the calling thread with the number of
  // replicates done; may be empty.
  std::function<void(int done, int total)> progress;
};

// One query of a calibrated run: covariates z (NEF values) and level p.
struct CalibrationQuery {
  std::vector<double> z;
  double p = 0.5;
};

// The calibrated answer of one query. `answer` is answerAdjusted with the
// calibrated critical values crit95 and crit90 in place of the
// chi-squared points. kept counts the replicates that entered the
// quantiles; leftOutFit those whose fit stopped or in which a group had no
// event (the same for every query), leftOutLevel those in which a curve of
// the resample did not reach 1 - p. `failed` is set when fewer replicates
// than kMinimumReplicatesKept were kept (the interval is then not defined).
struct CalibratedAnswer {
  AdjustedAnswer answer;
  int kept = 0;
  int leftOutFit = 0;
  int leftOutLevel = 0;
  double crit95 = 0.0;
  double crit90 = 0.0;
  bool failed = false;
};

// A query whose replicates kept are fewer than this has no calibrated
// interval.
inline constexpr int kMinimumReplicatesKept = 20;
// More than this share of replicates left out earns a warning.
inline constexpr double kLeftOutWarningShare = 0.25;

// Calibrated answers to `queries` on the study `data` (strata 1 and 2 are
// the groups; `labels` their labels, which seed each group's resampling
// stream together with the seed and the replicate number, so that the
// results depend neither on the number of threads nor on which group is
// group 1), fitted as `fit` with `options` and built as `study`. The
// replicates run on `bootstrap.threads` threads; the result is the same
// for any number of them.
std::vector<CalibratedAnswer> calibratedAnswers(const CoxData& data,
                                                const CoxOptions& options,
                                                const AdjustedStudy& study,
                                                const std::vector<CalibrationQuery>& queries,
                                                CurveForm form,
                                                const std::array<std::string, 2>& labels,
                                                const BootstrapOptions& bootstrap);

}  // namespace pctdiff
