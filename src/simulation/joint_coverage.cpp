/*
 * Turns the per-replicate answers of a simulation into joint coverage figures and prints them as a
 * padded text table or a Markdown table. summarizeJointCoverage groups the queries by profile; for
 * each profile and calibrated method, summarizeProfile then passes once over the replicates,
 * finding first whether a replicate has an interval at all levels and then whether those intervals
 * cover all the truths. Both writers take their header from kColumns and their rows from cells, so
 * these two must keep the same order. No state is kept between calls.
 */
#include "simulation/joint_coverage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace pctdiff {

namespace {

// An empty total gives 0, so a share of 0 can also mean that nothing was counted; the count kept
// beside it in the summary tells the two apart.
double share(std::int64_t count, std::int64_t total) {
  return total > 0 ? static_cast<double>(count) / static_cast<double>(total) : 0.0;
}

// Standard error of a proportion: a coverage of 0.95 over 1000 bands gives sqrt(0.0475 / 1000),
// about 0.0069. It is 0 at a coverage of exactly 0 or 1.
double binomialError(double coverage, std::int64_t count) {
  return count > 0 ? std::sqrt(coverage * (1.0 - coverage) / static_cast<double>(count)) : 0.0;
}

// The median of VALUES (the upper middle one of an even count), 0 for none.
double median(std::vector<double>& values) {
  if (values.empty()) return 0.0;
  const auto half = static_cast<std::ptrdiff_t>(values.size() / 2);
  // Puts only the element at `half` in its sorted place, without a full sort, and reorders the
  // caller's vector. Four values give half = 2, the third smallest.
  std::nth_element(values.begin(), values.begin() + half, values.end());
  return values[static_cast<std::size_t>(half)];
}

// Both ends count as inside. A NaN limit or truth compares false and so counts as not covered.
bool covers(const AdjustedInterval& interval, double truth) {
  return interval.lower <= truth && truth <= interval.upper;
}

// MEMBERS holds the positions of one profile's queries and must not be empty, since its first
// entry supplies the label and the common critical values.
JointSummary summarizeProfile(const Scenario& scenario,
                              const std::vector<std::size_t>& members,
                              const AnalysisMethod& method,
                              std::size_t methodIndex,
                              const std::vector<ReplicateResult>& results) {
  JointSummary summary;
  summary.scenario = scenario.name;
  const std::string& label = scenario.queries[members.front()].label;
  // The profile is what follows the label's first space; a label without a space is kept whole.
  const std::size_t space = label.find(' ');
  summary.profile = space == std::string::npos ? label : label.substr(space + 1);
  summary.method = methodName(method);
  std::vector<double> truths;
  // levels[k] and truths[k] belong to members[k], the index the replicate loop uses below.
  for (const std::size_t q : members) {
    summary.levels.push_back(scenario.queries[q].p);
    truths.push_back(trueDifference(scenario, scenario.queries[q]));
  }
  // Unfitted replicates count here but are skipped below, so there can be fewer bands than
  // replicates.
  summary.replicates = static_cast<std::int64_t>(results.size());
  std::int64_t covered95 = 0;
  std::int64_t covered90 = 0;
  std::int64_t pointwiseCovered = 0;
  std::vector<double> common95;
  std::vector<double> common90;
  for (const ReplicateResult& replicate : results) {
    const MethodResult& result = replicate.methods[methodIndex];
    if (!result.fitted) continue;
    bool band95 = true;
    bool band90 = true;
    bool pointwise = true;
    bool in95 = true;
    bool in90 = true;
    bool pointwiseIn = true;
    for (std::size_t k = 0; k < members.size(); ++k) {
      const SimulatedAnswer& answer = result.answers[members[k]];
      const bool answered = !answer.refused;
      // These flags can only fall from true to false over the levels. One level without an
      // interval drops the whole replicate from that count instead of counting as a miss:
      // intervals at two levels of three leave bands95 unchanged.
      band95 = band95 && answered && answer.banded && answer.simultaneous95.found;
      band90 = band90 && answered && answer.banded && answer.simultaneous90.found;
      pointwise = pointwise && answered && answer.ci95.found;
      // Coverage is tested only while the levels so far have intervals. It is read after the loop
      // only if the matching flag held to the end.
      if (band95) in95 = in95 && covers(answer.simultaneous95, truths[k]);
      if (band90) in90 = in90 && covers(answer.simultaneous90, truths[k]);
      if (pointwise) pointwiseIn = pointwiseIn && covers(answer.ci95, truths[k]);
    }
    if (band95) {
      ++summary.bands95;
      covered95 += in95 ? 1 : 0;
      // One value per replicate, read at the profile's first level, so the number of levels does
      // not weigh on the median.
      common95.push_back(result.answers[members.front()].commonCrit95);
    }
    if (band90) {
      ++summary.bands90;
      covered90 += in90 ? 1 : 0;
      common90.push_back(result.answers[members.front()].commonCrit90);
    }
    if (pointwise) {
      ++summary.pointwiseIntervals95;
      pointwiseCovered += pointwiseIn ? 1 : 0;
    }
  }
  summary.joint95 = share(covered95, summary.bands95);
  summary.joint95Error = binomialError(summary.joint95, summary.bands95);
  summary.joint90 = share(covered90, summary.bands90);
  summary.joint90Error = binomialError(summary.joint90, summary.bands90);
  summary.pointwise95 = share(pointwiseCovered, summary.pointwiseIntervals95);
  summary.medianCommon95 = median(common95);
  summary.medianCommon90 = median(common90);
  return summary;
}

std::string levelsText(const std::vector<float>& levels) {
  std::string text;
  for (const float p : levels) {
    char level[16];
    std::snprintf(level, sizeof level, "%.2f", static_cast<double>(p));
    // The comma goes before each level but the first: 0.25 and 0.5 give "0.25,0.50".
    text += (text.empty() ? "" : ",") + std::string(level);
  }
  return text;
}

std::string percent(double fraction) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", 100.0 * fraction);
  return text;
}

std::string twoDecimals(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// The cells of one summary, in the tables' column order.
std::vector<std::string> cells(const JointSummary& s) {
  return {s.scenario,
          s.profile,
          "p=" + levelsText(s.levels),
          s.method,
          std::to_string(s.bands95),
          percent(s.joint95) + " ± " + percent(s.joint95Error),
          percent(s.joint90),
          percent(s.pointwise95),
          twoDecimals(s.medianCommon95),
          twoDecimals(s.medianCommon90)};
}

// The text writer sizes its column widths by this list, so a cell added to `cells` needs its
// heading here.
const std::vector<std::string> kColumns = {"scenario",
                                           "profile",
                                           "levels",
                                           "method",
                                           "bands",
                                           "joint 95 %",
                                           "joint 90 %",
                                           "pointwise joint 95 %",
                                           "median common c95",
                                           "median common c90"};

}  // namespace

std::vector<JointSummary> summarizeJointCoverage(const Scenario& scenario,
                                                 const std::vector<AnalysisMethod>& methods,
                                                 const std::vector<ReplicateResult>& results) {
  std::vector<JointSummary> summaries;
  if (scenario.estimand != Estimand::kConditional) return summaries;
  const std::vector<int> profiles = queryProfiles(scenario);
  // Profile numbers start at 0, so the largest plus one bounds the loop. A number that no query
  // bears gathers no members and is dropped by the size test.
  const int count = profiles.empty() ? 0 : *std::max_element(profiles.begin(), profiles.end()) + 1;
  for (int profile = 0; profile < count; ++profile) {
    std::vector<std::size_t> members;
    for (std::size_t q = 0; q < profiles.size(); ++q) {
      if (profiles[q] == profile) members.push_back(q);
    }
    if (members.size() < 2) continue;
    for (std::size_t m = 0; m < methods.size(); ++m) {
      if (methods[m].interval != SimulationInterval::kCalibrated) continue;
      // The method's position in the full list goes along, because the replicates store their
      // results by that position and not by a count of calibrated methods.
      summaries.push_back(summarizeProfile(scenario, members, methods[m], m, results));
    }
  }
  return summaries;
}

void writeJointCoverageText(std::ostream& out, const std::vector<JointSummary>& summaries) {
  // The header is laid out as a row like the others, so the widths allow for the headings too.
  std::vector<std::vector<std::string>> rows = {kColumns};
  for (const JointSummary& summary : summaries) rows.push_back(cells(summary));
  std::vector<std::size_t> widths(kColumns.size(), 0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      // "±" is two bytes and one column.
      const std::size_t shown = row[c].size() - (row[c].find("±") != std::string::npos ? 1 : 0);
      widths[c] = std::max(widths[c], shown);
    }
  }
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      // Padding counts columns, not bytes: "95.0 ± 0.7" has 11 bytes but fills 10 columns.
      const std::size_t shown = row[c].size() - (row[c].find("±") != std::string::npos ? 1 : 0);
      out << (c == 0 ? "" : "  ") << row[c];
      // No blanks after the last column.
      if (c + 1 < row.size()) out << std::string(widths[c] - shown, ' ');
    }
    out << '\n';
  }
}

void writeJointCoverageMarkdown(std::ostream& out, const std::vector<JointSummary>& summaries) {
  for (const std::string& column : kColumns) out << "| " << column << ' ';
  out << "|\n";
  // The first four columns are text and align left; the figures after them align right.
  for (std::size_t c = 0; c < kColumns.size(); ++c) out << (c < 4 ? "|---" : "|---:");
  out << "|\n";
  for (const JointSummary& summary : summaries) {
    for (const std::string& cell : cells(summary)) out << "| " << cell << ' ';
    out << "|\n";
  }
}

}  // namespace pctdiff
