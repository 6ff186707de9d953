// The answers at fixed times and the marginal curves against R on public
// studies read from their files: riskRegression's G-formula (ate) for the
// marginal survival and its standard error, survfit for the conditional
// survival with its standard error and limits, the areas under R's curves
// and survfit's restricted mean for the restricted mean survival time.
// The reference values and the script that made them are in tests/data/peer.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "batch/study_table.h"
#include "engine/analysis.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

using batch::ColumnChoice;

struct PeerStudy {
  std::string file;
  ColumnChoice choice;
};

const std::map<std::string, PeerStudy>& peerStudies() {
  static const std::map<std::string, PeerStudy> studies = [] {
    std::map<std::string, PeerStudy> made;
    const auto choice = [](std::string group,
                           std::vector<std::string> labels,
                           std::string event,
                           std::vector<std::string> censored,
                           std::vector<std::string> covariates) {
      ColumnChoice c;
      c.time = "time";
      c.status = "status";
      c.group = std::move(group);
      c.groups = std::move(labels);
      c.eventValue = std::move(event);
      c.censoredValues = std::move(censored);
      c.covariates = std::move(covariates);
      return c;
    };
    made["veteran"] = {std::string(PCTDIFF_EXAMPLES_DIR) + "/veteran.csv",
                       choice("trt", {"standard", "test"}, "2", {}, {"karno", "age"})};
    made["pbc"] = {std::string(PCTDIFF_PUBLIC_DIR) + "/pbc.csv",
                   choice("trt", {"1", "2"}, "2", {"0", "1"}, {"age", "bili", "albumin"})};
    made["colon-death"] = {std::string(PCTDIFF_PUBLIC_DIR) + "/colon-death.csv",
                           choice("rx", {"Lev+5FU", "Obs"}, "1", {}, {"age", "nodes"})};
    return made;
  }();
  return studies;
}

StudyTable readStudy(const std::string& name, bool unadjusted = false) {
  const PeerStudy& study = peerStudies().at(name);
  ColumnChoice choice = study.choice;
  if (unadjusted) {
    choice.covariates.clear();
    choice.unadjusted = true;
  }
  std::ifstream in(study.file, std::ios::binary);
  return batch::readStudyTable(in, study.file, choice);
}

// The rows of a reference file of tests/data/peer.
std::vector<std::map<std::string, std::string>> readReference(const std::string& name) {
  return testing::readReferenceRows(std::string(PCTDIFF_PEER_DIR) + "/" + name);
}

double number(const std::map<std::string, std::string>& row, const std::string& key) {
  return std::stod(row.at(key));
}

void expectRelative(double actual, double expected, double tolerance, const std::string& where) {
  EXPECT_NEAR(actual, expected, tolerance * std::abs(expected)) << where;
}

Profile marginalProfile(TargetKind kind, std::string group = {}) {
  Profile profile;
  profile.name = "marginal";
  profile.estimand = Estimand::kMarginal;
  profile.target.kind = kind;
  profile.target.group = std::move(group);
  return profile;
}

// riskRegression's ate with coxph's own score residuals in the
// coefficients' influence (the *_se_martingale columns, which the script
// checks against ate on untied data): survival and standard errors to
// 1e-9. ate's own standard errors differ where event times tie, because
// its score residuals add the compensator of a tied time once instead of
// once per event; by up to 0.7% in these studies.
TEST(EstimandPeers, MarginalSurvivalIsTheGFormulaWithItsInfluenceFunctionStandardError) {
  const auto reference = readReference("marginal_survival.csv");
  ASSERT_EQ(reference.size(), 27u);
  int compared = 0;
  for (const auto& [name, study] : peerStudies()) {
    const StudyTable table = readStudy(name);
    std::vector<double> times;
    for (const auto& row : reference) {
      if (row.at("study") == name && row.at("target") == "all")
        times.push_back(number(row, "time"));
    }
    AnalysisRequest request;
    request.profiles = {marginalProfile(TargetKind::kStudy),
                        marginalProfile(TargetKind::kGroup, table.groups[0].label),
                        marginalProfile(TargetKind::kGroup, table.groups[1].label)};
    request.survivalTimes = times;
    const AnalysisResult result = runAnalysis(table, request);
    for (const auto& row : reference) {
      if (row.at("study") != name) continue;
      const std::string& target = row.at("target");
      const int profile = target == "all" ? 0 : (target == table.groups[0].label ? 1 : 2);
      const double time = number(row, "time");
      const FixedTimeResult* answer = nullptr;
      for (const FixedTimeResult& made : result.survivalAt) {
        if (made.profileIndex == profile && made.time == time) answer = &made;
      }
      ASSERT_NE(answer, nullptr) << name << ' ' << target << ' ' << time;
      const std::string where = name + ", target " + target + ", t " + row.at("time");
      expectRelative(answer->group1.estimate, number(row, "group1_survival"), 1e-9, where);
      expectRelative(answer->group2.estimate, number(row, "group2_survival"), 1e-9, where);
      expectRelative(answer->difference.estimate, number(row, "difference"), 1e-8, where);
      expectRelative(answer->group1.se, number(row, "group1_se_martingale"), 1e-9, where);
      expectRelative(answer->group2.se, number(row, "group2_se_martingale"), 1e-9, where);
      expectRelative(answer->difference.se, number(row, "difference_se_martingale"), 1e-9, where);
      expectRelative(answer->group1.se, number(row, "group1_se"), 1e-2, where + " (ate)");
      expectRelative(answer->group2.se, number(row, "group2_se"), 1e-2, where + " (ate)");
      expectRelative(answer->difference.se, number(row, "difference_se"), 1e-2, where + " (ate)");
      ++compared;
    }
  }
  EXPECT_EQ(compared, 27);
}

// summary(survfit(fit, newdata = z), times = ...): survival, its standard
// error and the log-scale 95% limits.
TEST(EstimandPeers, ConditionalSurvivalAtTimesIsSurvfits) {
  const auto reference = readReference("conditional_survival.csv");
  ASSERT_EQ(reference.size(), 36u);
  int compared = 0;
  for (const auto& [name, study] : peerStudies()) {
    const StudyTable table = readStudy(name);
    // The profiles of the file, in order, with their times.
    std::vector<std::string> profiles;
    std::vector<double> times;
    for (const auto& row : reference) {
      if (row.at("study") != name) continue;
      if (std::find(profiles.begin(), profiles.end(), row.at("covariates")) == profiles.end())
        profiles.push_back(row.at("covariates"));
      const double t = number(row, "time");
      if (std::find(times.begin(), times.end(), t) == times.end()) times.push_back(t);
    }
    AnalysisRequest request;
    for (const std::string& text : profiles) {
      std::vector<double> z;
      std::stringstream items(text);
      std::string item;
      while (std::getline(items, item, ';'))
        z.push_back(std::stod(item.substr(item.find('=') + 1)));
      ASSERT_EQ(z.size(), static_cast<std::size_t>(table.nef())) << name << ' ' << text;
      request.profiles.push_back(Profile{text, z});
    }
    request.survivalTimes = times;
    const AnalysisResult result = runAnalysis(table, request);
    for (const auto& row : reference) {
      if (row.at("study") != name) continue;
      const FixedTimeResult* answer = nullptr;
      for (const FixedTimeResult& made : result.survivalAt) {
        if (made.profile == row.at("covariates") && made.time == number(row, "time"))
          answer = &made;
      }
      ASSERT_NE(answer, nullptr);
      const bool first = row.at("group") == table.groups[0].label;
      const GroupEstimate& group = first ? answer->group1 : answer->group2;
      const std::string where =
          name + ", " + row.at("profile") + ", " + row.at("group") + ", t " + row.at("time");
      expectRelative(group.estimate, number(row, "survival"), 1e-9, where);
      expectRelative(group.se, number(row, "std_err"), 1e-6, where);
      ASSERT_TRUE(group.ci95.has_value()) << where;
      expectRelative(group.ci95->lower, number(row, "lower95"), 1e-6, where);
      expectRelative(group.ci95->upper, number(row, "upper95"), 1e-6, where);
      ++compared;
    }
  }
  EXPECT_EQ(compared, 36);
}

// The restricted mean: the area under R's adjusted curve at the means and
// under the marginal curve, under the unadjusted Nelson-Aalen curve, and
// survfit's rmean of the Kaplan-Meier curve.
TEST(EstimandPeers, RestrictedMeansAreTheAreasUnderRsCurves) {
  const auto reference = readReference("rmst.csv");
  ASSERT_EQ(reference.size(), 48u);
  int compared = 0;
  for (const auto& [name, study] : peerStudies()) {
    std::vector<double> horizons;
    for (const auto& row : reference) {
      const double tau = number(row, "tau");
      if (row.at("study") == name &&
          std::find(horizons.begin(), horizons.end(), tau) == horizons.end()) {
        horizons.push_back(tau);
      }
    }
    const StudyTable adjusted = readStudy(name);
    const StudyTable unadjusted = readStudy(name, true);
    std::map<std::string, AnalysisResult> results;
    AnalysisRequest request;
    request.rmstHorizons = horizons;
    request.profiles = {Profile{"mean", adjusted.means}, marginalProfile(TargetKind::kStudy)};
    results["adjusted_exp"] = runAnalysis(adjusted, request);
    request.profiles = {Profile{"mean", {}}};
    results["unadjusted_exp"] = runAnalysis(unadjusted, request);
    request.form = CurveForm::kProduct;
    results["unadjusted_product"] = runAnalysis(unadjusted, request);
    for (const auto& row : reference) {
      if (row.at("study") != name) continue;
      const AnalysisResult& result = results.at(row.at("curve"));
      const int profile = row.at("profile") == "marginal" ? 1 : 0;
      const FixedTimeResult* answer = nullptr;
      for (const FixedTimeResult& made : result.rmst) {
        if (made.profileIndex == profile && made.time == number(row, "tau")) answer = &made;
      }
      ASSERT_NE(answer, nullptr);
      const bool first = row.at("group") == adjusted.groups[0].label;
      const GroupEstimate& group = first ? answer->group1 : answer->group2;
      const std::string where = name + ", " + row.at("curve") + ", " + row.at("profile") + ", " +
                                row.at("group") + ", tau " + row.at("tau");
      expectRelative(group.estimate, number(row, "rmst"), 1e-10, where);
      ++compared;
    }
  }
  EXPECT_EQ(compared, 48);
}

}  // namespace
}  // namespace pctdiff
