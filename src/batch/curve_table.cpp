/*
 * Flattens survival curves into rows, one per curve step. curveTable takes the first query of each
 * profile, obtains a curve for group 1 and then group 2, and passes each to addCurve, which
 * appends to the one row vector. Estimates come from the curve and its band, counts from the
 * group's summary.
 */
#include "batch/curve_table.h"

#include <algorithm>
#include <set>

#include "batch/curve_band.h"

namespace pctdiff::batch {

namespace {

// The rows of group `group`'s `curve` (at its event times) of one profile.
void addCurve(const AnalysisReport& result,
              const QueryResult& query,
              int group,
              const AdjustedCurve& curve,
              std::vector<CurveRow>& rows) {
  const AdjustedGroup& summary = result.adjusted.group(group);
  const CurveBand band = logBand(curve);
  const std::vector<double>& censored = summary.censorTimes;
  for (std::size_t i = 0; i < curve.time.size(); ++i) {
    CurveRow row;
    row.profile = query.profile;
    row.estimand = query.estimand;
    row.group = result.table.groups[static_cast<std::size_t>(group - 1)].label;
    row.time = curve.time[i];
    row.survival = curve.survival[i];
    row.lower95 = band.lower[i];
    row.upper95 = band.upper[i];
    row.nRisk = result.adjusted.atRisk(group, row.time);
    // Indexed by step, so summary.d must run parallel to curve.time.
    row.nEvent = static_cast<int>(summary.d[i]);
    // Both searches need ascending censorTimes. The interval is half-open: with steps at 2 and 5
    // and censorings at 1, 2, 3, 5, the row at 2 counts two (2 and 3) and the row at 5 counts one.
    const auto from = std::lower_bound(censored.begin(), censored.end(), row.time);
    const auto to = i + 1 < curve.time.size()
                        ? std::lower_bound(from, censored.end(), curve.time[i + 1])
                        : censored.end();
    row.nCensor = static_cast<int>(to - from);
    rows.push_back(std::move(row));
  }
}

}  // namespace

std::vector<CurveRow> curveTable(const AnalysisReport& result, int threads) {
  std::vector<CurveRow> rows;
  std::set<int> done;
  for (const QueryResult& query : result.queries) {
    // Queries of one profile at other levels would repeat the same curves, which do not depend on
    // p.
    if (!done.insert(query.profileIndex).second) continue;
    for (int group = 1; group <= 2; ++group) {
      const AdjustedCurve curve =
          query.estimand == Estimand::kMarginal
              ? marginalCurveAt(result.adjusted,
                                result.targets.at(static_cast<std::size_t>(query.profileIndex)),
                                group,
                                result.form,
                                result.adjusted.group(group).tau,
                                threads)
              : adjustedCurve(result.adjusted, group, query.covariates.data(), result.form);
      addCurve(result, query, group, curve, rows);
    }
  }
  return rows;
}

}  // namespace pctdiff::batch
