// The model options of `pctdiff analyse` from the command line: --ties,
// --weights and --cluster read, refused with a message naming the row and
// the column, said in every output, refused with --as-dialogue and with
// marginal profiles; and the bootstrap of the calibrated intervals
// resampling clusters.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "command_runner.h"
#include "engine/group_resample.h"
#include "support/test_support.h"

namespace pctdiff::batch {
namespace {

using testing::CommandRun;
using testing::runAnalyse;
using testing::writeDataFile;

// A small study with tied times, a weight and a cluster column; row 2 (line
// 3) has a weight of 0.
const std::string kStudy =
    "time,status,arm,age,w,family\n"
    "5,1,a,40,1.5,f1\n3,0,a,50,0,f1\n5,1,a,45,2,f2\n4,1,b,60,0.5,f2\n6,0,b,55,1,f3\n"
    "7,1,b,65,1.25,f3\n9,1,a,52,1,f4\n4,1,b,48,2.5,f4\n10,1,a,44,1,f5\n11,1,b,58,0.75,f5\n"
    "5,1,b,61,1,f6\n8,1,a,47,1,f6\n";

std::vector<std::string> command(const std::string& path, std::vector<std::string> extra) {
  std::vector<std::string> args = {
      path, "--time", "time", "--status", "status", "--group", "arm", "--covariates", "age"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// STUDY with line LINE's field FIELD (0-based) replaced by TEXT.
std::string withFieldOf(const std::string& study,
                        int line,
                        std::size_t field,
                        const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < study.size()) {
    const std::size_t end = study.find('\n', start);
    lines.push_back(study.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::string> fields =
      pctdiff::testing::csvFields(lines[static_cast<std::size_t>(line - 1)]);
  fields[field] = text;
  std::string joined;
  for (std::size_t k = 0; k < fields.size(); ++k) joined += (k > 0 ? "," : "") + fields[k];
  lines[static_cast<std::size_t>(line - 1)] = joined;
  std::string made;
  for (const std::string& each : lines) made += each + "\n";
  return made;
}

// The study with line LINE's field FIELD (0-based) replaced by TEXT.
std::string withField(int line, std::size_t field, const std::string& text) {
  return withFieldOf(kStudy, line, field, text);
}

TEST(ModelOptions, BadWeightsAndClustersAreRefusedNamingTheRowAndColumn) {
  struct Case {
    const char* name;
    std::string data;
    std::vector<std::string> extra;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a text weight",
       withField(4, 4, "heavy"),
       {"--weights", "w"},
       ":4: column \"w\": \"heavy\" is not a number"},
      {"a negative weight",
       withField(5, 4, "-0.5"),
       {"--weights", "w"},
       ":5: column \"w\": the weight \"-0.5\" is negative; case weights are numbers >= 0"},
      {"a missing weight",
       withField(6, 4, "NA"),
       {"--weights", "w"},
       ":6: column \"w\": the weight is missing"},
      {"an infinite weight",
       withField(7, 4, "inf"),
       {"--weights", "w"},
       ":7: column \"w\": \"inf\" is not a finite number"},
      {"a missing cluster",
       withField(8, 5, ""),
       {"--cluster", "family"},
       ":8: column \"family\": the cluster identifier is missing; every row used needs one"},
      {"no such weight column",
       kStudy,
       {"--weights", "weight"},
       "--weights: no column \"weight\" in the header of "},
      {"--weights with --as-dialogue",
       kStudy,
       {"--weights", "w", "--as-dialogue"},
       "--weights: the dialogue's engine (--as-dialogue) fits Breslow's likelihood without "
       "weights or clusters"},
      {"--cluster with --as-dialogue",
       kStudy,
       {"--cluster", "family", "--as-dialogue"},
       "--cluster: the dialogue's engine (--as-dialogue)"},
      {"--ties efron with --as-dialogue",
       kStudy,
       {"--ties", "efron", "--as-dialogue"},
       "--ties efron: the dialogue's engine (--as-dialogue)"},
      {"an unknown ties word", kStudy, {"--ties", "exact"}, "--ties: exact not in {breslow,efron}"},
      {"a marginal profile with weights",
       kStudy,
       {"--weights", "w", "--at", "marginal"},
       "--at: a marginal profile is not answered yet with case weights (--weights); ask for "
       "covariate profiles"},
      {"a marginal profile with Efron's ties",
       kStudy,
       {"--ties", "efron", "--at", "marginal:a"},
       "--at: a marginal profile is not answered yet with Efron's ties (--ties efron)"},
      {"a marginal profile with clusters",
       kStudy,
       {"--cluster", "family", "--at", "mean", "--at", "marginal"},
       "--at: a marginal profile is not answered yet with clusters (--cluster)"},
  };
  for (const Case& c : cases) {
    const std::string path = writeDataFile("model_options_bad.csv", c.data);
    const CommandRun run = runAnalyse(command(path, c.extra));
    EXPECT_EQ(run.status, 1) << c.name << "\n" << run.err;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << "\n" << run.err;
  }
}

TEST(ModelOptions, TheModelIsSaidInEveryOutputAndAZeroWeightRowIsCounted) {
  const std::string path = writeDataFile("model_options.csv", kStudy);
  const std::vector<std::string> model = {
      "--ties", "efron", "--weights", "w", "--cluster", "family"};
  std::vector<std::string> args = model;
  args.insert(args.end(), {"--format", "json"});
  const CommandRun json = runAnalyse(command(path, args));
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json document = nlohmann::json::parse(json.out);
  EXPECT_EQ(document["method"]["ties"], "efron");
  EXPECT_EQ(document["method"]["weights"], "w");
  EXPECT_EQ(document["method"]["cluster"], "family");
  EXPECT_EQ(document["method"]["clusters"], 6);
  EXPECT_EQ(document["method"]["variance"], "clustered");
  EXPECT_EQ(document["data"]["rows_zero_weight"], 1);
  EXPECT_EQ(document["data"]["rows_used"], 11);
  EXPECT_EQ(document["data"]["rows_left_out"], 1);

  const CommandRun text = runAnalyse(command(path, model));
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("12 read, 11 used, 0 left out for missing values, 1 for a weight of 0"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("Fit: Cox model stratified by group, Efron's ties, case weights of "
                          "column \"w\", clusters of column \"family\" (6 clusters), clustered "
                          "robust standard errors, log partial likelihood"),
            std::string::npos)
      << text.out;

  args = model;
  args.insert(args.end(), {"--format", "csv"});
  const CommandRun csv = runAnalyse(command(path, args));
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::string header = csv.out.substr(0, csv.out.find('\n'));
  EXPECT_EQ(header.substr(header.size() - std::string(",ties,weights,cluster,variance").size()),
            ",ties,weights,cluster,variance");
  const std::string row = csv.out.substr(header.size() + 1);
  EXPECT_EQ(row.substr(row.size() - std::string(",efron,w,family,clustered\n").size()),
            ",efron,w,family,clustered\n");
  // The default model has no such columns, and its JSON says Breslow's.
  const CommandRun plain = runAnalyse(command(path, {"--format", "csv"}));
  EXPECT_EQ(plain.out.find(",ties,"), std::string::npos);
  const CommandRun plainJson = runAnalyse(command(path, {"--format", "json"}));
  EXPECT_EQ(nlohmann::json::parse(plainJson.out)["method"]["ties"], "breslow");
  EXPECT_EQ(nlohmann::json::parse(plainJson.out)["method"]["variance"], "model");
}

// Every answer works with the model options: percentile queries with the
// test's and the calibrated intervals, survival at times, RMST, plots.
TEST(ModelOptions, EveryConditionalAnswerWorksWithEfronWeightsAndClusters) {
  const std::string path = writeDataFile("model_options_all.csv", kStudy);
  const std::string plot = ::testing::TempDir() + "model_options_plot.svg";
  const CommandRun run = runAnalyse(
      command(path, {"--ties",     "efron",      "--weights",     "w",   "--cluster", "family",
                     "--p",        "0.3,0.5",    "--survival-at", "4,6", "--rmst",    "8",
                     "--interval", "calibrated", "--bootstrap",   "40",  "--threads", "2",
                     "--plot",     plot,         "--format",      "json"}));
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json document = nlohmann::json::parse(run.out);
  EXPECT_EQ(document["queries"].size(), 2u);
  EXPECT_EQ(document["survival_at"].size(), 2u);
  EXPECT_EQ(document["rmst"].size(), 1u);
  EXPECT_FALSE(document["plots"].empty());
  for (const auto& query : document["queries"]) EXPECT_FALSE(query["bootstrap"].is_null());
}

// Swapping the groups mirrors every answer to the last bit with the model
// options too: the fit runs in the order of the labels, and the robust
// covariance adds each group's part (or each cluster's) on its own.
TEST(ModelOptions, SwappingTheGroupsMirrorsEveryAnswerToTheLastBit) {
  const std::string path = std::string(PCTDIFF_PEER_DIR) + "/model_options_tied.csv";
  for (const std::vector<std::string>& model :
       {std::vector<std::string>{"--ties", "efron", "--weights", "ipw"},
        std::vector<std::string>{"--weights", "ipw", "--cluster", "family"},
        std::vector<std::string>{"--cluster", "family"}}) {
    std::vector<nlohmann::json> documents;
    for (const char* groups : {"a,b", "b,a"}) {
      std::vector<std::string> args = {path,
                                       "--time",
                                       "time",
                                       "--status",
                                       "status",
                                       "--group",
                                       "group",
                                       "--covariates",
                                       "x1,x2",
                                       "--groups",
                                       groups,
                                       "--survival-at",
                                       "8",
                                       "--format",
                                       "json"};
      args.insert(args.end(), model.begin(), model.end());
      const CommandRun run = runAnalyse(args);
      ASSERT_EQ(run.status, 0) << run.err;
      documents.push_back(nlohmann::json::parse(run.out));
    }
    const nlohmann::json& one = documents[0];
    const nlohmann::json& two = documents[1];
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(one["fit"]["coefficients"][k]["estimate"],
                two["fit"]["coefficients"][k]["estimate"]);
      EXPECT_EQ(one["fit"]["coefficients"][k]["se"], two["fit"]["coefficients"][k]["se"]);
    }
    const nlohmann::json& d1 = one["survival_at"][0]["difference"];
    const nlohmann::json& d2 = two["survival_at"][0]["difference"];
    EXPECT_EQ(d1["estimate"].get<double>(), -d2["estimate"].get<double>());
    EXPECT_EQ(d1["se"], d2["se"]);
    const nlohmann::json& q1 = one["queries"][0];
    const nlohmann::json& q2 = two["queries"][0];
    EXPECT_EQ(q1["difference"].get<double>(), -q2["difference"].get<double>());
    EXPECT_EQ(q1["ci95"][0].get<double>(), -q2["ci95"][1].get<double>());
    EXPECT_EQ(q1["ci95"][1].get<double>(), -q2["ci95"][0].get<double>());
  }
}

// With clusters the bootstrap draws whole clusters within each group: every
// resample holds each cluster's rows together, as often as the cluster was
// drawn, and each copy is a cluster of its own.
TEST(ModelOptions, TheBootstrapResamplesClustersWithinGroups) {
  // Group 1: clusters 0 (3 rows), 1 (1 row); group 2: clusters 2 (2 rows),
  // 3 (2 rows), and cluster 0 has one row in group 2 too.
  const std::vector<double> time = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<int> event = {1, 1, 0, 1, 1, 0, 1, 1, 1};
  const std::vector<int> stratum = {1, 1, 1, 1, 2, 2, 2, 2, 2};
  const std::vector<int> cluster = {0, 0, 0, 1, 2, 2, 3, 3, 0};
  const std::vector<double> weight = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<double> X = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
  CoxData data{9, 1, time.data(), event.data(), stratum.data(), X.data(), 9};
  data.cluster = cluster.data();
  data.weight = weight.data();
  const GroupResampler resampler(data, {"a", "b"}, 7);
  EXPECT_EQ(resampler.units(1), 2);
  EXPECT_EQ(resampler.units(2), 3);
  ResampleSpace space;
  std::set<int> sizes;
  for (std::int64_t b = 0; b < 50; ++b) {
    resampler.draw(b, space);
    const CoxData& drawn = space.data;
    sizes.insert(drawn.N);
    ASSERT_NE(drawn.cluster, nullptr);
    ASSERT_NE(drawn.weight, nullptr);
    // Each drawn cluster's rows are consecutive and come from one source
    // cluster of one group, all its rows of that group; the weights follow.
    for (int i = 0; i < drawn.N;) {
      int end = i;
      while (end < drawn.N && drawn.cluster[end] == drawn.cluster[i]) ++end;
      std::vector<int> rows;
      for (int r = i; r < end; ++r) {
        const int source = static_cast<int>(drawn.time[r]) - 1;
        EXPECT_EQ(drawn.weight[r], weight[static_cast<std::size_t>(source)]);
        EXPECT_EQ(drawn.X[r], X[static_cast<std::size_t>(source)]);
        rows.push_back(source);
      }
      const int source = rows.front();
      std::vector<int> expected;
      for (int r = 0; r < 9; ++r) {
        if (cluster[static_cast<std::size_t>(r)] == cluster[static_cast<std::size_t>(source)] &&
            stratum[static_cast<std::size_t>(r)] == stratum[static_cast<std::size_t>(source)]) {
          expected.push_back(r);
        }
      }
      EXPECT_EQ(rows, expected) << "replicate " << b;
      i = end;
    }
  }
  // The resamples' sizes vary with the clusters drawn.
  EXPECT_GT(sizes.size(), 1u);
}

// Weights that are not whole numbers and do not average 1 in each group
// (inverse probability weights, say) are read as counts of rows in the
// curves' variance, which makes the default interval too narrow: the run
// says so. Not for whole weights (counts), nor for weights averaging 1 in
// each group, nor for the calibrated interval.
TEST(ModelOptions, WeightsThatAreNoCountsAreWarnedOfWithTheDefaultInterval) {
  const std::string warning = "the case weights (column \"w\") are not whole numbers";
  const std::string averaging =
      "average 1.3 in group \"a\" and 1.16667 in group \"b\": the default interval reads them "
      "as counts of rows";
  // Group a's rows are lines 2, 3, 4, 8, 10 and 13 (line 3 of weight 0),
  // group b's lines 5, 6, 7, 9, 11 and 12.
  std::string unitMeans = kStudy;
  for (const auto& [line, weight] : std::vector<std::pair<int, std::string>>{
           {2, "1.5"}, {4, "0.5"}, {5, "0.5"}, {7, "1.5"}, {9, "1"}, {11, "1"}, {12, "1"}}) {
    unitMeans = withFieldOf(unitMeans, line, 4, weight);
  }
  std::string whole = kStudy;
  for (const int line : {2, 5, 7, 9, 11}) whole = withFieldOf(whole, line, 4, "2");
  const struct {
    const char* name;
    std::string data;
    std::vector<std::string> extra;
    bool warned;
  } cases[] = {
      {"weights of other means", kStudy, {"--weights", "w"}, true},
      {"calibrated",
       kStudy,
       {"--weights", "w", "--interval", "calibrated", "--bootstrap", "40"},
       false},
      {"weights averaging 1 in each group", unitMeans, {"--weights", "w"}, false},
      {"whole weights", whole, {"--weights", "w"}, false},
  };
  for (const auto& c : cases) {
    const std::string path = writeDataFile("weights_warning.csv", c.data);
    const CommandRun run = runAnalyse(command(path, c.extra));
    ASSERT_EQ(run.status, 0) << c.name << "\n" << run.err;
    EXPECT_EQ(run.err.find(warning) != std::string::npos, c.warned) << c.name << "\n" << run.err;
    if (c.warned) {
      EXPECT_NE(run.err.find(averaging), std::string::npos) << run.err;
    }
  }
}

}  // namespace
}  // namespace pctdiff::batch
