// A covariate's unit decides nothing: the study of tests/data/peer/
// unit_study.txt with its covariate x given in units from 1e-8 to 1e8 gives
// every answer of the unit 1, the estimate and standard error of x divided
// by the scale, with the test's and the calibrated intervals alike; a unit
// so extreme that the fit's sums would leave the range of a double is
// refused, naming the column and its scale.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "command_runner.h"

namespace pctdiff::batch {
namespace {

// The study as CSV, x multiplied by `scale`.
std::string studyCsv(double scale) {
  std::ifstream in(std::string(PCTDIFF_PEER_DIR) + "/unit_study.txt");
  std::ostringstream csv;
  csv.precision(17);
  csv << "time,status,arm,x,w\n";
  double time = 0.0, status = 0.0, group = 0.0, x = 0.0, w = 0.0;
  while (in >> time >> status >> group >> x >> w) {
    csv << time << ',' << status << ',' << (group == 1.0 ? "A" : "B") << ',' << x * scale << ','
        << w << '\n';
  }
  return csv.str();
}

std::string number(double value) {
  std::ostringstream text;
  text.precision(17);
  text << value;
  return text.str();
}

testing::CommandRun analyse(double scale, const std::vector<std::string>& extra) {
  const std::string path = testing::writeDataFile("unit.csv", studyCsv(scale));
  std::vector<std::string> args = {path,
                                   "--time=time",
                                   "--status=status",
                                   "--group=arm",
                                   "--covariates=x,w",
                                   "--p=0.25,0.5,0.75",
                                   "--at=mean",
                                   "--at=x=" + number(0.8 * scale) + ",w=1",
                                   "--format=json"};
  args.insert(args.end(), extra.begin(), extra.end());
  testing::CommandRun run = testing::runAnalyse(args);
  std::remove(path.c_str());
  return run;
}

// a and b agree to `relative` of the larger of |a|, |b| and `floor`; two
// nulls agree.
::testing::AssertionResult close(const nlohmann::json& a,
                                 const nlohmann::json& b,
                                 double relative,
                                 double floor = 0.0) {
  if (a.is_null() || b.is_null()) {
    if (a.is_null() && b.is_null()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " vs " << b;
  }
  const double u = a.get<double>();
  const double v = b.get<double>();
  if (std::fabs(u - v) <= relative * std::max({std::fabs(u), std::fabs(v), floor})) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << number(u) << " vs " << number(v);
}

nlohmann::json scaled(const nlohmann::json& value, double factor) {
  return value.is_null() ? value : nlohmann::json(value.get<double>() * factor);
}

constexpr double kAgreement = 1e-9;

// Every answer of the run at `scale` against the run at the unit 1.
void expectSameAnswers(const nlohmann::json& unit, const nlohmann::json& other, double scale) {
  EXPECT_EQ(other["fit"]["warnings"], unit["fit"]["warnings"]);
  EXPECT_TRUE(close(other["fit"]["loglik"], unit["fit"]["loglik"], 1e-12));
  const nlohmann::json& a = unit["fit"]["coefficients"];
  const nlohmann::json& b = other["fit"]["coefficients"];
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < a.size(); ++k) {
    SCOPED_TRACE(a[k]["name"].get<std::string>());
    const double factor = k == 0 ? scale : 1.0;
    EXPECT_TRUE(close(scaled(b[k]["estimate"], factor), a[k]["estimate"], kAgreement));
    EXPECT_TRUE(close(scaled(b[k]["se"], factor), a[k]["se"], kAgreement));
    EXPECT_TRUE(close(b[k]["z"], a[k]["z"], kAgreement));
    EXPECT_TRUE(close(b[k]["p_value"], a[k]["p_value"], 1e-7));
  }
  const nlohmann::json& u = unit["queries"];
  const nlohmann::json& v = other["queries"];
  ASSERT_EQ(u.size(), v.size());
  for (std::size_t q = 0; q < u.size(); ++q) {
    SCOPED_TRACE("query " + std::to_string(q + 1));
    EXPECT_EQ(v[q]["status"], u[q]["status"]);
    const double times = std::fabs(u[q]["time_group1"].get<double>());
    for (const char* key : {"time_group1", "time_group2", "difference"}) {
      EXPECT_TRUE(close(v[q][key], u[q][key], kAgreement, times)) << key;
    }
    for (const char* level : {"ci95", "ci90"}) {
      ASSERT_EQ(v[q][level].is_null(), u[q][level].is_null()) << level;
      if (u[q][level].is_null()) continue;
      for (int end = 0; end < 2; ++end) {
        EXPECT_TRUE(close(v[q][level][end], u[q][level][end], kAgreement, times)) << level;
      }
    }
    EXPECT_EQ(v[q]["difference_in_ci95"], u[q]["difference_in_ci95"]);
    EXPECT_EQ(v[q]["difference_in_ci90"], u[q]["difference_in_ci90"]);
    EXPECT_EQ(v[q]["bootstrap"], u[q]["bootstrap"]);
    for (int which = 0; which < 2; ++which) {
      EXPECT_TRUE(close(v[q]["critical_values"][which], u[q]["critical_values"][which], kAgreement))
          << "critical value " << which;
    }
  }
}

const double kScales[] = {1e-8, 1e-6, 1e-4, 1e-3, 1e-2, 0.1, 10, 1e2, 1e3, 1e4, 1e6, 1e8};

TEST(CovariateUnit, EveryAnswerOfTheTestIsTheSameInEveryUnit) {
  const testing::CommandRun unit = analyse(1.0, {});
  ASSERT_EQ(unit.status, 0) << unit.err;
  const nlohmann::json expected = nlohmann::json::parse(unit.out);
  ASSERT_EQ(expected["fit"]["warnings"].size(), 0u);
  for (const double scale : kScales) {
    SCOPED_TRACE("x times " + number(scale));
    const testing::CommandRun run = analyse(scale, {});
    ASSERT_EQ(run.status, 0) << run.err;
    expectSameAnswers(expected, nlohmann::json::parse(run.out), scale);
  }
}

TEST(CovariateUnit, EveryCalibratedAnswerIsTheSameInEveryUnit) {
  const std::vector<std::string> calibrated = {
      "--interval=calibrated", "--bootstrap=50", "--threads=2"};
  const testing::CommandRun unit = analyse(1.0, calibrated);
  ASSERT_EQ(unit.status, 0) << unit.err;
  const nlohmann::json expected = nlohmann::json::parse(unit.out);
  for (const nlohmann::json& query : expected["queries"]) {
    ASSERT_EQ(query["bootstrap"]["left_out_fit"], 0) << query;
    ASSERT_NE(query["status"], "bootstrap_failed") << query;
  }
  for (const double scale : kScales) {
    SCOPED_TRACE("x times " + number(scale));
    const testing::CommandRun run = analyse(scale, calibrated);
    ASSERT_EQ(run.status, 0) << run.err;
    expectSameAnswers(expected, nlohmann::json::parse(run.out), scale);
  }
}

// Beyond 1e100 (values) or below 1e-100 (range) the squares of the
// covariate, and the variances of its estimate, would leave the range of a
// double: an input error that names the column and what it reaches, before
// any work, never a covariate left out in silence.
TEST(CovariateUnit, AUnitBeyondTheFitsRangeIsRefusedNamingTheColumn) {
  struct Case {
    double scale;
    const char* shown;
  };
  for (const Case& c : {Case{1e160, "values reach 3.034e+160"},
                        Case{1e-160, "range (largest minus smallest value) is 5.611e-160"},
                        Case{1e101, "values reach 3.034e+101"}}) {
    SCOPED_TRACE(number(c.scale));
    const testing::CommandRun run = analyse(c.scale, {});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find("column \"x\": its " + std::string(c.shown)), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("rescale"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("linear combination"), std::string::npos) << run.err;
  }
  // Just inside the range the answers are those of the unit 1.
  const nlohmann::json unit = nlohmann::json::parse(analyse(1.0, {}).out);
  for (const double scale : {1e99, 1e-99}) {
    SCOPED_TRACE(number(scale));
    const testing::CommandRun run = analyse(scale, {});
    ASSERT_EQ(run.status, 0) << run.err;
    expectSameAnswers(unit, nlohmann::json::parse(run.out), scale);
  }
}

}  // namespace
}  // namespace pctdiff::batch
