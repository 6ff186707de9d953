#include "batch/analysis_run.h"

#include <algorithm>
#include <array>
#include <boost/math/distributions/chi_squared.hpp>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "batch/batch_error.h"
#include "engine/calibrated_intervals.h"
#include "engine/parallel_tasks.h"
#include "numeric/column_major.h"
#include "text/shortest_text.h"

namespace pctdiff::batch {

namespace {

// The levels of the default interval: the upper 5% and 10% points of the
// chi-squared distribution with one degree of freedom.
constexpr double kLevel95 = 0.95;
constexpr double kLevel90 = 0.90;

// The quantile is taken from the lower tail, so 0.95 gives about 3.841 and 0.90 about 2.706.
double chiSquaredPoint(double level) {
  return boost::math::quantile(boost::math::chi_squared_distribution<double>(1.0), level);
}

// The study table's columns as the fit reads them: the status and group
// columns as integers, the covariates in place, or in `order` when it is
// given (a copy of the time and covariate columns, rows in that order).
struct FitColumns {
  std::vector<int> event;
  std::vector<int> stratum;
  std::vector<double> reordered;
  // Holds pointers into the vectors above and, without a row order, into the study table, which
  // must therefore outlive it. Moving the struct keeps them valid, since a moved vector keeps its
  // buffer; a copy would still point into the original.
  CoxData data;
};

FitColumns fitColumns(const StudyTable& table, const std::vector<int>* order = nullptr) {
  FitColumns columns;
  const int n = table.rowsUsed;
  const int ld = std::max(n, 1);
  ColMajor<const double> values(table.data.data(), ld);
  const double* source = table.data.data();
  if (order != nullptr) {
    columns.reordered.resize(table.data.size());
    ColMajor<double> copy(columns.reordered.data(), ld);
    // Column 1 is the time, 2 the status, 3 the group, and the covariates start at 4, hence nef()
    // + 3. Rows count from 1, and so do the row numbers in `order`, which must hold n of them.
    for (int j = 1; j <= table.nef() + 3; ++j) {
      for (int i = 1; i <= n; ++i)
        copy(i, j) = values((*order)[static_cast<std::size_t>(i - 1)], j);
    }
    source = columns.reordered.data();
  }
  ColMajor<const double> rows(source, ld);
  columns.event.resize(static_cast<std::size_t>(n));
  columns.stratum.resize(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    // Only a stored status of exactly 1 is an event; any other value counts as censored.
    columns.event[static_cast<std::size_t>(i - 1)] = rows(i, 2) == 1.0 ? 1 : 0;
    columns.stratum[static_cast<std::size_t>(i - 1)] = static_cast<int>(rows(i, 3));
  }
  CoxData& data = columns.data;
  data.N = n;
  data.NEF = table.nef();
  data.time = source;
  data.event = columns.event.data();
  data.stratum = columns.stratum.data();
  // With no rows there is no element (1, 4) to point at. X keeps the stride of the whole table, so
  // LDX is the same ld.
  data.X = n == 0 ? nullptr : rows.at(1, 4);
  data.LDX = ld;
  return columns;
}

// The fit of the study in the order of its group labels: the group whose
// label comes first in byte order is stratum 1 and its rows come first,
// each group's rows in file order. The fit's sums then run in the same
// order whichever group --groups makes group 1, so that swapping the groups
// gives the same estimates to the last bit, and every answer its exact
// mirror image.
CoxFit fitInLabelOrder(const StudyTable& table, const FitColumns& columns) {
  if (table.groups[0].label < table.groups[1].label) return fitCox(columns.data, CoxOptions{});
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(table.rowsUsed));
  for (const int group : {2, 1}) {
    for (int i = 1; i <= table.rowsUsed; ++i) {
      if (columns.data.stratum[i - 1] == group) order.push_back(i);
    }
  }
  FitColumns swapped = fitColumns(table, &order);
  for (int& stratum : swapped.stratum) stratum = 3 - stratum;
  CoxFit fit = fitCox(swapped.data, CoxOptions{});
  // The strata of the rows in the table's order and numbering; a stratum
  // the fit formed keeps its label, above both groups'.
  if (!fit.stopped) {
    std::vector<int> rowStratum(fit.rowStratum.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      const int stratum = fit.rowStratum[i];
      rowStratum[static_cast<std::size_t>(order[i] - 1)] = stratum <= 2 ? 3 - stratum : stratum;
    }
    fit.rowStratum = std::move(rowStratum);
  }
  return fit;
}

// The events of each group that the fit moved into strata of their own.
std::vector<DominatedEvents> dominatedEvents(const StudyTable& table,
                                             const CoxData& data,
                                             const CoxFit& fit) {
  std::vector<DominatedEvents> dominated;
  for (const int group : {1, 2}) {
    DominatedEvents moved{table.groups[static_cast<std::size_t>(group - 1)].label, 0, 0.0};
    bool timeSeen = false;
    for (int i = 0; i < data.N; ++i) {
      if (data.stratum[i] != group || data.event[i] == 0) continue;
      if (fit.rowStratum[static_cast<std::size_t>(i)] != group) {
        ++moved.events;
      } else if (!timeSeen || data.time[i] < moved.time) {
        moved.time = data.time[i];
        timeSeen = true;
      }
    }
    if (moved.events > 0) dominated.push_back(moved);
  }
  return dominated;
}

// The calibrated intervals of every query of `result` (whose study is fitted
// and built), with the bootstrap of `options`.
void answerCalibrated(const CoxData& data,
                      const RunOptions& options,
                      const StudyTable& table,
                      AnalysisResult& result) {
  result.interval = IntervalMethod::kCalibrated;
  result.bootstrap = options.bootstrap.replicates;
  result.seed = options.bootstrap.seed;
  std::vector<CalibrationQuery> queries;
  // Built in the order of result.queries, so that answers[q] below belongs to result.queries[q].
  for (const QueryResult& query : result.queries) queries.push_back({query.covariates, query.p});
  const std::array<std::string, 2> labels = {table.groups[0].label, table.groups[1].label};
  const std::vector<CalibratedAnswer> answers = calibratedAnswers(
      data, CoxOptions{}, result.adjusted, queries, options.form, labels, options.bootstrap);
  for (std::size_t q = 0; q < answers.size(); ++q) {
    const CalibratedAnswer& calibrated = answers[q];
    QueryResult& query = result.queries[q];
    takeAnswer(calibrated.answer, query);
    // A refused query gets no bootstrap, and reports none.
    const int made = calibrated.kept + calibrated.leftOutFit + calibrated.leftOutLevel;
    query.calibration = {made > 0,
                         calibrated.kept,
                         calibrated.leftOutFit,
                         calibrated.leftOutLevel,
                         calibrated.crit95,
                         calibrated.crit90,
                         calibrated.failed};
    const int leftOut = calibrated.leftOutFit + calibrated.leftOutLevel;
    // The share is taken of the replicates made, kept ones included, and must be exceeded for a
    // warning. With 990 kept, 6 failed fits and 4 curves short of the level, 10 is compared with
    // that share of 1000. The message counts queries from 1.
    if (made > 0 && static_cast<double>(leftOut) > kLeftOutWarningShare * made) {
      result.warnings.push_back(
          "query " + std::to_string(q + 1) + " (profile " + batch::quoted(query.profile) +
          ", p = " + text::shortestText(query.p) + "): " + std::to_string(leftOut) + " of " +
          std::to_string(made) + " bootstrap replicates were left out (" +
          std::to_string(calibrated.leftOutFit) + " fits, " +
          std::to_string(calibrated.leftOutLevel) + " curves not reaching the level)");
    }
  }
}

}  // namespace

namespace {

// The sentence of a warning about covariates: `subject` names one covariate
// or, when `several`, the indicator columns of one factor; `ownStrata` says
// whether the fit formed strata of its own.
std::string covariateWarningText(CoxWarningKind kind,
                                 const std::string& subject,
                                 bool several,
                                 bool ownStrata) {
  const auto pick = [several](const char* one, const char* many) { return several ? many : one; };
  switch (kind) {
    case CoxWarningKind::kConstantCovariate:
      return subject + pick(" does not vary", " do not vary") +
             (ownStrata ? " within the strata of the fit (the groups, and the strata formed for "
                          "their early events)"
                        : " within either group") +
             pick(", so the model cannot estimate it; it is left out (estimate 0)",
                  ", so the model cannot estimate them; they are left out (estimate 0)");
    case CoxWarningKind::kCollinearCovariate:
      return subject +
             pick(" is a linear combination of the covariates before it; it is left out",
                  " are linear combinations of the covariates before them; they are "
                  "left out") +
             " (estimate 0)";
    case CoxWarningKind::kNotFinite:
      return pick("the estimate of ", "the estimates of ") + subject + pick(" grows", " grow") +
             " without bound (the likelihood keeps rising, as when " +
             pick("the covariate", "a column") + " separates events from censored times); " +
             pick("its estimate, standard error and p-value are",
                  "their estimates, standard errors and p-values are") +
             " not meaningful";
    default:
      return subject;
  }
}

bool aboutCovariate(CoxWarningKind kind) {
  return kind == CoxWarningKind::kConstantCovariate ||
         kind == CoxWarningKind::kCollinearCovariate || kind == CoxWarningKind::kNotFinite;
}

// The factor whose indicator columns hold 1-based covariate column k, or
// nothing for a number.
const StudyCovariate* factorOfColumn(const StudyTable& table, int k) {
  for (const StudyCovariate& covariate : table.covariates) {
    if (covariate.isFactor() && k > covariate.firstColumn &&
        k <= covariate.firstColumn + covariate.columns()) {
      return &covariate;
    }
  }
  return nullptr;
}

// The texts of the fit's warnings in their order, those of one kind about
// several indicator columns of one factor folded into one, in the place of
// the first: a factor of many levels would otherwise give a line per level.
std::vector<std::string> fitWarningTexts(const CoxFit& fit,
                                         const StudyTable& table,
                                         const std::vector<DominatedEvents>& dominated) {
  using Key = std::pair<CoxWarningKind, const StudyCovariate*>;
  const auto keyOf = [&table](const CoxWarning& warning) {
    return Key{warning.kind,
               aboutCovariate(warning.kind) ? factorOfColumn(table, warning.covariate) : nullptr};
  };
  std::map<Key, std::vector<std::string>> columnsOf;
  for (const CoxWarning& warning : fit.warnings) {
    const Key key = keyOf(warning);
    if (key.second != nullptr) {
      columnsOf[key].push_back(
          table.covariateNames[static_cast<std::size_t>(warning.covariate - 1)]);
    }
  }
  std::vector<std::string> texts;
  std::set<Key> folded;
  for (const CoxWarning& warning : fit.warnings) {
    const Key key = keyOf(warning);
    if (key.second == nullptr || columnsOf[key].size() < 2) {
      for (std::string& text :
           warningTexts(warning, table.covariateNames, fit.iterations, dominated)) {
        texts.push_back(std::move(text));
      }
      continue;
    }
    if (!folded.insert(key).second) continue;
    const std::vector<std::string>& columns = columnsOf[key];
    const std::string subject =
        std::to_string(columns.size()) + " of the " + std::to_string(key.second->columns()) +
        " indicator columns of factor " + quoted(key.second->name) + " (" + textList(columns) + ")";
    texts.push_back(covariateWarningText(warning.kind, subject, true, !dominated.empty()));
  }
  return texts;
}

}  // namespace

std::vector<std::string> warningTexts(const CoxWarning& warning,
                                      const std::vector<std::string>& names,
                                      int iterations,
                                      const std::vector<DominatedEvents>& dominated) {
  const bool named =
      warning.covariate >= 1 && static_cast<std::size_t>(warning.covariate) <= names.size();
  const std::string covariate =
      named ? "covariate " + quoted(names[static_cast<std::size_t>(warning.covariate - 1)])
            : "a covariate";
  switch (warning.kind) {
    case CoxWarningKind::kConstantCovariate:
    case CoxWarningKind::kCollinearCovariate:
    case CoxWarningKind::kNotFinite:
      return {covariateWarningText(warning.kind, covariate, false, !dominated.empty())};
    case CoxWarningKind::kNotConverged:
      return {"the fit did not converge in " + std::to_string(iterations) +
              " iterations; the last estimates are reported"};
    case CoxWarningKind::kStepHalvings:
      return {
          "no step increased the likelihood, even after halving it ten times; the fit stopped "
          "after " +
          std::to_string(iterations) + " iterations with the last estimates"};
    case CoxWarningKind::kAdditionalStrata: {
      const std::string ratio = text::shortestText(CoxOptions{}.ratio);
      if (dominated.empty()) {
        return {"the earliest events of a group reached risk scores more than " + ratio +
                " times those of every row at risk after them; they were fitted as a stratum of "
                "their own"};
      }
      std::vector<std::string> texts;
      for (const DominatedEvents& group : dominated) {
        const std::string time = text::shortestText(group.time);
        texts.push_back("in group " + quoted(group.group) + ", the " +
                        std::to_string(group.events) + (group.events == 1 ? " event" : " events") +
                        " before time " + time + " reached risk scores more than " + ratio +
                        " times those of every row at risk at time " + time +
                        " (as when a covariate separates the early events from the later ones); " +
                        (group.events == 1 ? "it was" : "they were") +
                        " fitted as a stratum of their own");
      }
      return texts;
    }
  }
  return {"the fit reported a problem"};
}

AnalysisResult runAnalysis(StudyTable table,
                           const std::vector<Profile>& profiles,
                           const std::vector<double>& levels,
                           const RunOptions& options) {
  AnalysisResult result;
  result.engine = Engine::kAdjusted;
  result.form = options.form;
  const FitColumns columns = fitColumns(table);
  // A covariate beyond the scales the fit takes is the data's problem,
  // named by its column before any work.
  for (int k = 1; k <= table.nef(); ++k) {
    const std::string problem = covariateScaleProblem(columns.data, k);
    if (!problem.empty()) {
      throw InputProblem(table.file + ": column " +
                         batch::quoted(table.covariateNames[static_cast<std::size_t>(k - 1)]) +
                         ": " + problem + "; rescale it");
    }
  }
  const CoxFit fit = fitInLabelOrder(table, columns);
  if (fit.stopped) throw FitImpossible{fit.stopReason};
  const std::vector<DominatedEvents> dominated = dominatedEvents(table, columns.data, fit);
  result.warnings = table.warnings;
  for (std::string& text : fitWarningTexts(fit, table, dominated)) {
    result.warnings.push_back(std::move(text));
  }
  result.loglik = fit.loglik;
  result.covariance = fit.cov;
  for (int k = 0; k < table.nef(); ++k) {
    const auto index = static_cast<std::size_t>(k);
    result.coefficients.push_back({table.covariateNames[index],
                                   fit.beta[index],
                                   fit.se[index],
                                   fit.z[index],
                                   fit.pValue[index],
                                   std::exp(fit.beta[index])});
  }
  result.adjusted = makeAdjustedStudy(columns.data, fit);
  result.crit95 = chiSquaredPoint(kLevel95);
  result.crit90 = chiSquaredPoint(kLevel90);
  for (std::size_t position = 0; position < profiles.size(); ++position) {
    const Profile& profile = profiles[position];
    for (const double p : levels) {
      QueryResult query;
      query.profile = profile.name;
      query.profileIndex = static_cast<int>(position);
      query.covariates = profile.values;
      query.p = p;
      query.survivalLevel = 1.0 - p;
      result.queries.push_back(std::move(query));
    }
  }
  const AdjustedStudy& study = result.adjusted;
  if (options.interval == IntervalMethod::kCalibrated) {
    answerCalibrated(columns.data, options, table, result);
    result.table = std::move(table);
    return result;
  }
  runParallelTasks(
      static_cast<std::int64_t>(result.queries.size()), 0, [&](std::int64_t task, int) {
        const auto q = static_cast<std::size_t>(task);
        QueryResult& query = result.queries[q];
        takeAnswer(answerAdjusted(study,
                                  query.covariates.data(),
                                  query.p,
                                  options.form,
                                  result.crit95,
                                  result.crit90),
                   query);
      });
  result.table = std::move(table);
  return result;
}

}  // namespace pctdiff::batch
