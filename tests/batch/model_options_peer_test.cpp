// The model options (Efron's ties, case weights with the robust variance,
// clusters) against R's coxph and survfit on two generated studies, one
// with many tied times and one without, and on public ones (pbc with
// inverse probability weights of the arm, retinopathy's two eyes per
// patient as clusters). Agreement within 1e-6 of the coefficients'
// standard errors, 1e-6 relative for the standard errors (robust ones with
// weights or clusters), 1e-7 for the conditional survival at fixed times
// and 1e-4 relative for its standard error would do; they agree far closer
// (measured: 2.7e-12 SE, 8.6e-14, 1.9e-14 and 1.3e-13), and are held here
// to 1e-10 SE, 1e-11 relative, 1e-12 and 1e-11 relative. The reference values and the script
// that made them are in tests/data/peer (make_model_options_reference.R).

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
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

PeerStudy peerStudy(const std::string& name) {
  ColumnChoice c;
  c.time = "time";
  c.status = "status";
  if (name == "tied" || name == "untied") {
    c.group = "group";
    c.covariates = {"x1", "x2"};
    return {std::string(PCTDIFF_PEER_DIR) + "/model_options_" + name + ".csv", c};
  }
  if (name == "pbc") {
    c.group = "trt";
    c.eventValue = "2";
    c.censoredValues = {"0", "1"};
    c.covariates = {"age", "bili", "albumin"};
    return {std::string(PCTDIFF_PEER_DIR) + "/model_options_pbc.csv", c};
  }
  c.time = "futime";
  c.group = "trt";
  c.groups = {"0", "1"};
  c.covariates = {"risk", "age"};
  return {std::string(PCTDIFF_PUBLIC_DIR) + "/retinopathy.csv", c};
}

using Setting = std::tuple<std::string, std::string, std::string, std::string>;

TEST(ModelOptionPeers, CoefficientsStandardErrorsAndSurvivalAreCoxphAndSurvfits) {
  const auto reference =
      testing::readReferenceRows(std::string(PCTDIFF_PEER_DIR) + "/model_options.csv");
  ASSERT_EQ(reference.size(), 292u);
  std::set<Setting> settings;
  for (const auto& row : reference) {
    settings.insert({row.at("study"), row.at("ties"), row.at("weights"), row.at("cluster")});
  }
  ASSERT_EQ(settings.size(), 15u);
  int compared = 0;
  for (const auto& [name, ties, weights, cluster] : settings) {
    PeerStudy study = peerStudy(name);
    if (!weights.empty()) study.choice.weights = weights;
    if (!cluster.empty()) study.choice.cluster = cluster;
    std::ifstream in(study.file, std::ios::binary);
    const StudyTable table = batch::readStudyTable(in, study.file, study.choice);
    std::vector<double> times;
    for (const auto& row : reference) {
      if (row.at("study") != name || row.at("kind") != "surv") continue;
      const double t = std::stod(row.at("name").substr(row.at("name").find('@') + 1));
      if (std::find(times.begin(), times.end(), t) == times.end()) times.push_back(t);
    }
    AnalysisRequest request;
    request.ties = ties == "efron" ? CoxTies::kEfron : CoxTies::kBreslow;
    request.profiles = {Profile{"mean", table.means}};
    request.survivalTimes = times;
    request.levels = {0.5};
    const AnalysisResult result = runAnalysis(table, request);
    EXPECT_EQ(result.robust, !weights.empty() || !cluster.empty());
    const std::string setting = name + " " + ties + " " + weights + " " + cluster;
    std::map<std::string, double> seOf;
    for (const auto& row : reference) {
      if (Setting{row.at("study"), row.at("ties"), row.at("weights"), row.at("cluster")} !=
              Setting{name, ties, weights, cluster} ||
          row.at("kind") != "se") {
        continue;
      }
      seOf[row.at("name")] = std::stod(row.at("value"));
    }
    for (const auto& row : reference) {
      if (Setting{row.at("study"), row.at("ties"), row.at("weights"), row.at("cluster")} !=
          Setting{name, ties, weights, cluster}) {
        continue;
      }
      const std::string& kind = row.at("kind");
      const std::string& what = row.at("name");
      const double expected = std::stod(row.at("value"));
      const std::string where = setting + ": " + kind + " " + what;
      if (kind == "surv" || kind == "surv_se") {
        const std::string label = what.substr(0, what.find('@'));
        const double t = std::stod(what.substr(what.find('@') + 1));
        const FixedTimeResult* answer = nullptr;
        for (const FixedTimeResult& made : result.survivalAt) {
          if (made.time == t) answer = &made;
        }
        ASSERT_NE(answer, nullptr) << where;
        const GroupEstimate& group =
            label == table.groups[0].label ? answer->group1 : answer->group2;
        if (kind == "surv") {
          EXPECT_NEAR(group.estimate, expected, 1e-12) << where;
        } else {
          EXPECT_NEAR(group.se, expected, 1e-11 * expected) << where;
        }
        ++compared;
        continue;
      }
      std::size_t k = 0;
      while (k < table.covariateNames.size() && table.covariateNames[k] != what) ++k;
      ASSERT_LT(k, table.covariateNames.size()) << where;
      const Coefficient& coefficient = result.coefficients[k];
      if (kind == "coef") {
        EXPECT_NEAR(coefficient.estimate, expected, 1e-10 * seOf.at(what)) << where;
      } else if (kind == "se") {
        EXPECT_NEAR(coefficient.se, expected, 1e-11 * expected) << where;
      } else if (kind == "naive_se") {
        const std::vector<double>& naive =
            result.robust ? result.naiveCovariance : result.covariance;
        const std::size_t ld = table.covariateNames.size();
        EXPECT_NEAR(std::sqrt(naive[k * ld + k]), expected, 1e-11 * expected) << where;
      } else if (kind == "mean") {
        EXPECT_NEAR(table.means[k], expected, 1e-12 * (1.0 + std::abs(expected))) << where;
      }
      ++compared;
    }
  }
  EXPECT_EQ(compared, 292);
}

}  // namespace
}  // namespace pctdiff
