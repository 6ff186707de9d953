#include "engine/calibrated_intervals.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "engine/adjusted_curve.h"
#include "engine/exact_intervals.h"
#include "engine/group_resample.h"
#include "engine/marginal_query.h"
#include "engine/parallel_tasks.h"

namespace pctdiff {

namespace {

// What one replicate gave for one query.
enum class ReplicateOutcome : unsigned char { kKept, kLeftOutFit, kLeftOutLevel };

bool allFinite(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// True when the fit of a resample can be queried: it did not stop, and no
// coefficient is infinite or running away (separation in the resample).
bool usableFit(const CoxFit& fit) {
  const bool runaway =
      std::any_of(fit.warnings.begin(), fit.warnings.end(), [](const CoxWarning& w) {
        return w.kind == CoxWarningKind::kNotFinite;
      });
  return !fit.stopped && !runaway && allFinite(fit.beta) && allFinite(fit.se);
}

// The work space of one bootstrap thread, reused from one replicate to the
// next: the resample, the query's curves and the statistics' tables.
struct ReplicateSpace {
  ResampleSpace resample;
  CoxFit fit;
  CoxFitSpace fitSpace;
  AdjustedStudy study;
  AdjustedStudySpace studySpace;
  StepEnds ends;
  SidedStatisticsSpace sided;
  bool sized = false;
};

// True when both curves of STUDY under z fall to 1 - p within their event
// times (S(KE) <= 1 - p), the condition under which the query gives both
// percentile times. Only the curves are formed (in SPACE), not their
// variances.
bool levelsReached(
    const AdjustedStudy& study, const double* z, double p, CurveForm form, QueryCurves& space) {
  centreQuery(study, z, space.query);
  const double LPZ = space.query.LPZ;
  for (const int which : {1, 2}) {
    const AdjustedGroup& group = study.group(which);
    if (group.KE == 0) return false;
    GroupCurve& curve = which == 1 ? space.one : space.two;
    groupSurvival(group, LPZ, form, curve);
    if (!(curve.S[static_cast<std::size_t>(group.KE)] <= 1.0 - p)) return false;
  }
  return true;
}

bool refused(const AdjustedAnswer& answer) {
  return refusedOutcome(answer.outcome);
}

// The answer of a failed calibration: the default answer without intervals.
AdjustedAnswer withoutIntervals(AdjustedAnswer answer) {
  answer.ci95 = AdjustedInterval{};
  answer.ci90 = AdjustedInterval{};
  answer.inside95 = false;
  answer.inside90 = false;
  return answer;
}

// True when the calibrated interval reaches beyond the test's on either
// side (or exists where the test's does not).
bool widerThan(const AdjustedInterval& calibrated, const AdjustedInterval& test) {
  if (!calibrated.found) return false;
  return !test.found || calibrated.lower < test.lower || calibrated.upper > test.upper;
}

// BAND widened to hold POINTWISE (either may be missing).
AdjustedInterval holding(AdjustedInterval band, const AdjustedInterval& pointwise) {
  if (!pointwise.found) return band;
  if (!band.found) return pointwise;
  band.lower = std::min(band.lower, pointwise.lower);
  band.upper = std::max(band.upper, pointwise.upper);
  return band;
}

}  // namespace

LimitCriticalValues soughtCriticalValues(const LimitCriticalValues& limits) {
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  LimitCriticalValues sought = limits;
  if (std::isinf(limits.lower95) || std::isinf(limits.upper95)) {
    sought.lower95 = sought.upper95 = kNone;
  }
  if (std::isinf(limits.lower90) || std::isinf(limits.upper90)) {
    sought.lower90 = sought.upper90 = kNone;
  }
  return sought;
}

double oneSidedLevel(double level) {
  return 0.5 * (1.0 + level);
}

LimitCriticalValues balancedCriticalValues(std::vector<double>& below, std::vector<double>& above) {
  LimitCriticalValues made;
  made.lower95 = empiricalQuantile(below, oneSidedLevel(kIntervalLevel95));
  made.lower90 = empiricalQuantile(below, oneSidedLevel(kIntervalLevel90));
  made.upper95 = empiricalQuantile(above, oneSidedLevel(kIntervalLevel95));
  made.upper90 = empiricalQuantile(above, oneSidedLevel(kIntervalLevel90));
  return made;
}

double empiricalQuantile(std::vector<double>& values, double level) {
  const auto n = static_cast<std::ptrdiff_t>(values.size());
  const auto count = static_cast<double>(n);
  // The smallest k with k / n >= level, from its real-number estimate.
  auto k = static_cast<std::ptrdiff_t>(std::ceil(level * count));
  k = std::clamp<std::ptrdiff_t>(k, 1, n);
  while (k > 1 && static_cast<double>(k - 1) / count >= level) --k;
  while (k < n && static_cast<double>(k) / count < level) ++k;
  const auto at = values.begin() + (k - 1);
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

double commonCriticalValue(std::vector<double>& largest,
                           const std::vector<double>& own,
                           double level) {
  double common = empiricalQuantile(largest, level);
  for (const double crit : own) common = std::max(common, crit);
  return common;
}

std::vector<CalibratedAnswer> calibratedAnswers(const CoxData& data,
                                                const CoxOptions& options,
                                                const AdjustedStudy& study,
                                                const std::vector<CalibrationQuery>& queries,
                                                CurveForm form,
                                                const std::array<std::string, 2>& labels,
                                                const BootstrapOptions& bootstrap) {
  return calibratedRun(data, options, study, queries, form, labels, bootstrap).answers;
}

CalibratedRun calibratedRun(const CoxData& data,
                            const CoxOptions& options,
                            const AdjustedStudy& study,
                            const std::vector<CalibrationQuery>& queries,
                            CurveForm form,
                            const std::array<std::string, 2>& labels,
                            const BootstrapOptions& bootstrap) {
  const GroupResampler resampler(data, labels, bootstrap.seed);
  const std::size_t queryCount = queries.size();
  CalibratedRun run;
  int bandCount = 0;
  for (const CalibrationQuery& query : queries) bandCount = std::max(bandCount, query.band + 1);
  run.bands.resize(static_cast<std::size_t>(bandCount));
  std::vector<CalibratedAnswer>& answers = run.answers;
  answers.resize(queryCount);
  // The queries that are bootstrapped, and their point differences.
  std::vector<std::size_t> calibrated;
  std::vector<double> pointDifference(queryCount, 0.0);
  const CriticalValues test = testCriticalValues();
  // The targets of the marginal queries in the study.
  std::vector<MarginalTarget> targets(queryCount);
  const auto answer = [&](std::size_t q, const LimitCriticalValues& crit) {
    const CalibrationQuery& query = queries[q];
    if (query.target) {
      return answerMarginal(study, targets[q], query.p, form, crit, bootstrap.threads);
    }
    return answerAdjusted(study, query.z.data(), query.p, form, crit);
  };
  for (std::size_t q = 0; q < queryCount; ++q) {
    const CalibrationQuery& query = queries[q];
    if (query.target) targets[q] = targetOf(study, data, *query.target, query.stratum);
    answers[q].answer = answer(q, bothLimits(test.crit95, test.crit90));
    if (refused(answers[q].answer)) continue;
    calibrated.push_back(q);
    pointDifference[q] = answers[q].answer.difference;
  }
  const int replicates = std::max(bootstrap.replicates, 0);
  if (calibrated.empty() || replicates == 0) {
    for (const std::size_t q : calibrated) {
      answers[q].answer = withoutIntervals(answers[q].answer);
      answers[q].failed = true;
    }
    for (const std::size_t q : calibrated) {
      if (queries[q].band == CalibrationQuery::kNoBand) continue;
      BandCalibration& band = run.bands[static_cast<std::size_t>(queries[q].band)];
      ++band.members;
      band.failed = true;
    }
    return run;
  }

  // W*_b of query calibrated[c] in replicate b at statistic[b * count + c].
  const std::size_t count = calibrated.size();
  const auto cells = static_cast<std::size_t>(replicates) * count;
  std::vector<double> statistic(cells, 0.0);
  // The one-sided statistics of the lower and the upper limit, in the
  // study's orientation (SidedStatistics: below and above).
  std::vector<double> lowerSide(cells, 0.0);
  std::vector<double> upperSide(cells, 0.0);
  std::vector<ReplicateOutcome> outcome(cells, ReplicateOutcome::kLeftOutFit);

  // The point differences in the resamples' orientation: their stratum 1
  // is the group with the smaller label.
  std::vector<double> difference(count);
  for (std::size_t c = 0; c < count; ++c) {
    const double point = pointDifference[calibrated[c]];
    difference[c] = resampler.swapsGroups() ? -point : point;
  }
  const int threads =
      std::min(bootstrap.threads < 1 ? processorThreads() : bootstrap.threads, replicates);
  std::vector<ReplicateSpace> spaces(static_cast<std::size_t>(threads));
  // Sizes a thread's work space by the study itself drawn as a resample
  // (GroupResampler::drawWhole): no replicate without clusters needs more,
  // so that after it the replicates' fits, studies and conditional queries
  // allocate nothing. Nothing of it is kept.
  const auto size = [&](ReplicateSpace& work) {
    work.sized = true;
    if (!resampler.drawWhole(work.resample)) return;
    fitCox(work.resample.data, options, work.fit, work.fitSpace);
    if (!usableFit(work.fit)) return;
    makeAdjustedStudy(work.resample.data, work.fit, work.study, work.studySpace);
    resampleStepEnds(work.study, work.study.group(1), work.study.group(2), work.ends);
    // At the point difference, as a replicate reads it: the pairs near it
    // only.
    for (std::size_t c = 0; c < count; ++c) {
      const CalibrationQuery& query = queries[calibrated[c]];
      if (query.target) continue;
      static_cast<void>(
          levelsReached(work.study, query.z.data(), query.p, form, work.sided.curves));
      static_cast<void>(sidedStatisticsAt(
          work.study, query.z.data(), query.p, form, difference[c], &work.ends, &work.sided));
    }
  };
  const ParallelTask replicate = [&](std::int64_t b, int worker) {
    ReplicateSpace& work = spaces[static_cast<std::size_t>(worker)];
    if (!work.sized) size(work);
    ResampleSpace& space = work.resample;
    const std::size_t row = static_cast<std::size_t>(b) * count;
    if (!resampler.draw(b, space)) return;  // a group without an event
    fitCox(space.data, options, work.fit, work.fitSpace);
    const CoxFit& fit = work.fit;
    if (!usableFit(fit)) return;
    makeAdjustedStudy(space.data, fit, work.study, work.studySpace);
    const AdjustedStudy& resample = work.study;
    // The study's groups in the resample's order.
    StepEnds& ends = work.ends;
    resampleStepEnds(resample,
                     study.group(resampler.swapsGroups() ? 2 : 1),
                     study.group(resampler.swapsGroups() ? 1 : 2),
                     ends);
    for (std::size_t c = 0; c < count; ++c) {
      const CalibrationQuery& query = queries[calibrated[c]];
      outcome[row + c] = ReplicateOutcome::kLeftOutLevel;
      SidedStatistics W;
      if (query.target) {
        // The resample's strata are in the order of the labels.
        const int stratum = resampler.swapsGroups() ? 3 - query.stratum : query.stratum;
        const MarginalTarget target = targetOf(resample, space.data, *query.target, stratum);
        const std::optional<SidedStatistics> smallest =
            sidedMarginalStatisticsAt(resample, target, query.p, form, difference[c], &ends);
        if (!smallest) continue;
        W = *smallest;
      } else {
        const double* z = query.z.data();
        if (!levelsReached(resample, z, query.p, form, work.sided.curves)) continue;
        W = sidedStatisticsAt(resample, z, query.p, form, difference[c], &ends, &work.sided);
      }
      if (std::isnan(W.covering)) continue;
      statistic[row + c] = W.covering;
      // With the groups exchanged the lower limit of the study is the
      // resample's upper one.
      lowerSide[row + c] = resampler.swapsGroups() ? W.above : W.below;
      upperSide[row + c] = resampler.swapsGroups() ? W.below : W.above;
      outcome[row + c] = ReplicateOutcome::kKept;
    }
  };
  TaskProgress progress;
  if (bootstrap.progress) {
    progress = [&](std::int64_t finished, std::int64_t total) {
      bootstrap.progress(static_cast<int>(finished), static_cast<int>(total));
    };
  }
  runParallelTasks(replicates, threads, replicate, progress, bootstrap.shortfall);

  std::vector<double> kept;
  std::vector<double> keptLower;
  std::vector<double> keptUpper;
  kept.reserve(static_cast<std::size_t>(replicates));
  keptLower.reserve(static_cast<std::size_t>(replicates));
  keptUpper.reserve(static_cast<std::size_t>(replicates));
  for (std::size_t c = 0; c < count; ++c) {
    CalibratedAnswer& made = answers[calibrated[c]];
    kept.clear();
    keptLower.clear();
    keptUpper.clear();
    for (int b = 0; b < replicates; ++b) {
      const std::size_t cell = static_cast<std::size_t>(b) * count + c;
      switch (outcome[cell]) {
        case ReplicateOutcome::kKept:
          kept.push_back(statistic[cell]);
          keptLower.push_back(lowerSide[cell]);
          keptUpper.push_back(upperSide[cell]);
          break;
        case ReplicateOutcome::kLeftOutFit:
          ++made.leftOutFit;
          break;
        case ReplicateOutcome::kLeftOutLevel:
          ++made.leftOutLevel;
          break;
      }
    }
    made.kept = static_cast<int>(kept.size());
    made.lowerStatistics = keptLower;
    made.upperStatistics = keptUpper;
    for (std::vector<double>* sorted : {&made.lowerStatistics, &made.upperStatistics}) {
      std::sort(sorted->begin(), sorted->end());
    }
    if (made.kept < kMinimumReplicatesKept) {
      made.answer = withoutIntervals(made.answer);
      made.failed = true;
      continue;
    }
    made.limits = balancedCriticalValues(keptLower, keptUpper);
    made.crit95 = empiricalQuantile(kept, kIntervalLevel95);
    made.crit90 = empiricalQuantile(kept, kIntervalLevel90);
    const AdjustedAnswer test = made.answer;
    made.infinite95 = std::isinf(made.limits.lower95) || std::isinf(made.limits.upper95);
    made.infinite90 = std::isinf(made.limits.lower90) || std::isinf(made.limits.upper90);
    made.answer = answer(calibrated[c], soughtCriticalValues(made.limits));
    made.widerThanTest95 = widerThan(made.answer.ci95, test.ci95);
    made.widerThanTest90 = widerThan(made.answer.ci90, test.ci90);
  }

  // Each band's largest statistic in the replicates that kept every member.
  for (std::size_t band = 0; band < run.bands.size(); ++band) {
    BandCalibration& made = run.bands[band];
    std::vector<std::size_t> members;
    std::vector<double> own95;
    std::vector<double> own90;
    for (std::size_t c = 0; c < count; ++c) {
      const std::size_t q = calibrated[c];
      if (queries[q].band != static_cast<int>(band)) continue;
      members.push_back(c);
      own95.push_back(answers[q].crit95);
      own90.push_back(answers[q].crit90);
      if (answers[q].failed) made.failed = true;
    }
    made.members = static_cast<int>(members.size());
    if (members.empty()) continue;
    std::vector<double> largest;
    for (int b = 0; b < replicates; ++b) {
      const std::size_t row = static_cast<std::size_t>(b) * count;
      const bool all = std::all_of(members.begin(), members.end(), [&](std::size_t c) {
        return outcome[row + c] == ReplicateOutcome::kKept;
      });
      if (!all) continue;
      double W = 0.0;
      for (const std::size_t c : members) W = std::max(W, statistic[row + c]);
      largest.push_back(W);
    }
    made.kept = static_cast<int>(largest.size());
    if (made.kept < kMinimumReplicatesKept) made.failed = true;
    if (made.failed) continue;
    made.crit95 = commonCriticalValue(largest, own95, kIntervalLevel95);
    made.crit90 = commonCriticalValue(largest, own90, kIntervalLevel90);
    for (const std::size_t c : members) {
      CalibratedAnswer& member = answers[calibrated[c]];
      AdjustedAnswer band = answer(calibrated[c], bothLimits(made.crit95, made.crit90));
      // The pointwise limits are sought with each limit's own critical
      // value, which can exceed the common one on one side: the band is
      // widened to hold the pointwise interval.
      band.ci95 = holding(band.ci95, member.answer.ci95);
      band.ci90 = holding(band.ci90, member.answer.ci90);
      band.inside95 = band.ci95.holds(band.difference);
      band.inside90 = band.ci90.holds(band.difference);
      member.simultaneous = band;
    }
  }
  return run;
}

}  // namespace pctdiff
