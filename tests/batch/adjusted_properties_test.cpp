// What the default engine's answers must not depend on, checked through
// the command on generated studies: the order of the groups (swapping them
// negates and mirrors every difference and limit and leaves the fit as it
// is), the time unit (times and limits scale with it), the origin and scale
// of a covariate (the answers stay), and the point difference always lies
// within its interval unless the answer says that it does not.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "command_runner.h"
#include "support/test_support.h"

namespace pctdiff::batch {
namespace {

// A generated two-group study: exponential times with a covariate effect,
// uniform censoring, a normal covariate x, a binary covariate w and an
// age-like covariate far from 0.
struct Study {
  std::vector<double> time;
  std::vector<int> status;
  std::vector<int> group;  // 0 for "A", 1 for "B"
  std::vector<double> x, w, age;
};

Study generated(unsigned seed, int perGroup) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> normal;
  std::uniform_real_distribution<double> uniform;
  Study study;
  for (int g = 0; g < 2; ++g) {
    for (int i = 0; i < perGroup; ++i) {
      const double x = normal(random);
      const double w = uniform(random) < 0.5 ? 1.0 : 0.0;
      const double age = 60.0 + 10.0 * normal(random);
      const double rate = (g == 0 ? 0.02 : 0.03) * std::exp(0.5 * x - 0.4 * w + 0.03 * (age - 60));
      const double event = -std::log(1.0 - uniform(random)) / rate;
      const double censor = 120.0 * uniform(random);
      // Rounded to whole days, so that ties occur.
      study.time.push_back(std::ceil(std::min(event, censor)));
      study.status.push_back(event <= censor ? 1 : 0);
      study.group.push_back(g);
      study.x.push_back(x);
      study.w.push_back(w);
      study.age.push_back(age);
    }
  }
  return study;
}

// The study as a CSV file, with every time multiplied by `timeScale` and
// age replaced by ageShift + ageScale * age.
std::string csvOf(const Study& study, double timeScale, double ageShift, double ageScale) {
  std::ostringstream csv;
  csv.precision(17);
  csv << "time,status,arm,x,w,age\n";
  for (std::size_t i = 0; i < study.time.size(); ++i) {
    csv << study.time[i] * timeScale << ',' << study.status[i] << ','
        << (study.group[i] == 0 ? "A" : "B") << ',' << study.x[i] << ',' << study.w[i] << ','
        << ageShift + ageScale * study.age[i] << '\n';
  }
  return csv.str();
}

// One CSV line of answers, by column name.
struct Answer {
  std::string status;
  std::vector<double> values;  // time_group1 .. upper90, NaN where empty
  std::string in95, in90;
};

constexpr const char* kAnswerColumns[] = {
    "time_group1", "time_group2", "difference", "lower95", "upper95", "lower90", "upper90"};

std::vector<Answer> answers(const std::string& csv, const std::vector<std::string>& extra) {
  const std::string path = testing::writeDataFile("generated.csv", csv);
  std::vector<std::string> args = {path,
                                   "--time=time",
                                   "--status=status",
                                   "--group=arm",
                                   "--covariates=x,w,age",
                                   "--p=0.2,0.5,0.7",
                                   "--format=csv"};
  args.insert(args.end(), extra.begin(), extra.end());
  const testing::CommandRun run = testing::runAnalyse(args);
  std::remove(path.c_str());
  EXPECT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  std::getline(lines, line);
  const std::vector<std::string> header = pctdiff::testing::csvFields(line);
  std::vector<Answer> result;
  while (std::getline(lines, line)) {
    const std::vector<std::string> fields = pctdiff::testing::csvFields(line);
    Answer answer;
    answer.status = fields.at(pctdiff::testing::csvColumn(header, "status"));
    for (const char* name : kAnswerColumns) {
      const std::string& text = fields.at(pctdiff::testing::csvColumn(header, name));
      answer.values.push_back(text.empty() ? std::nan("") : std::stod(text));
    }
    answer.in95 = fields.at(pctdiff::testing::csvColumn(header, "difference_in95"));
    answer.in90 = fields.at(pctdiff::testing::csvColumn(header, "difference_in90"));
    result.push_back(answer);
  }
  return result;
}

// a and b agree to `relative` of the larger magnitude (or both are NaN).
::testing::AssertionResult close(double a, double b, double relative, double scale) {
  if (std::isnan(a) && std::isnan(b)) return ::testing::AssertionSuccess();
  if (std::fabs(a - b) <= relative * std::max({std::fabs(a), std::fabs(b), scale})) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << a << " vs " << b;
}

constexpr int kStudies = 12;
constexpr double kAgreement = 1e-9;

TEST(AdjustedProperties, SwappingTheGroupsNegatesAndMirrorsEveryDifferenceAndLimit) {
  for (int s = 0; s < kStudies; ++s) {
    const std::string csv = csvOf(generated(100 + s, 40 + 5 * s), 1.0, 0.0, 1.0);
    const std::vector<Answer> ab = answers(csv, {"--groups=A,B", "--at=mean", "--at=x=1,w=1"});
    const std::vector<Answer> ba = answers(csv, {"--groups=B,A", "--at=mean", "--at=x=1,w=1"});
    ASSERT_EQ(ab.size(), ba.size());
    for (std::size_t q = 0; q < ab.size(); ++q) {
      const std::vector<double>& u = ab[q].values;
      const std::vector<double>& v = ba[q].values;
      const std::string name = "study " + std::to_string(s) + " query " + std::to_string(q);
      EXPECT_TRUE(close(u[0], v[1], kAgreement, 1.0)) << name;
      EXPECT_TRUE(close(u[1], v[0], kAgreement, 1.0)) << name;
      EXPECT_TRUE(close(u[2], -v[2], kAgreement, u[0])) << name;
      EXPECT_TRUE(close(u[3], -v[4], kAgreement, u[0])) << name;
      EXPECT_TRUE(close(u[4], -v[3], kAgreement, u[0])) << name;
      EXPECT_TRUE(close(u[5], -v[6], kAgreement, u[0])) << name;
      EXPECT_TRUE(close(u[6], -v[5], kAgreement, u[0])) << name;
      EXPECT_EQ(ab[q].in95, ba[q].in95) << name;
      EXPECT_EQ(ab[q].in90, ba[q].in90) << name;
    }
  }
}

TEST(AdjustedProperties, TimesAndLimitsScaleWithTheTimeUnit) {
  for (int s = 0; s < kStudies; ++s) {
    const Study study = generated(200 + s, 50);
    const std::vector<Answer> days = answers(csvOf(study, 1.0, 0.0, 1.0), {});
    const std::vector<Answer> milli = answers(csvOf(study, 1000.0, 0.0, 1.0), {});
    ASSERT_EQ(days.size(), milli.size());
    for (std::size_t q = 0; q < days.size(); ++q) {
      EXPECT_EQ(days[q].status, milli[q].status);
      for (std::size_t k = 0; k < days[q].values.size(); ++k) {
        EXPECT_TRUE(close(1000.0 * days[q].values[k], milli[q].values[k], kAgreement, 1000.0))
            << "study " << s << " query " << q << " " << kAnswerColumns[k];
      }
    }
  }
}

TEST(AdjustedProperties, ShiftingOrScalingACovariateChangesNoAnswer) {
  for (int s = 0; s < kStudies; ++s) {
    const Study study = generated(300 + s, 45);
    // The same physical profiles: age 65 is 65 + 50 after the shift and
    // 650 - 1900 after the scale and shift to a calendar-like origin.
    const std::vector<Answer> plain =
        answers(csvOf(study, 1.0, 0.0, 1.0), {"--at=mean", "--at=age=65"});
    const std::vector<Answer> shifted =
        answers(csvOf(study, 1.0, 50.0, 1.0), {"--at=mean", "--at=age=115"});
    const std::vector<Answer> scaled =
        answers(csvOf(study, 1.0, 1900.0, 10.0), {"--at=mean", "--at=age=2550"});
    ASSERT_EQ(plain.size(), shifted.size());
    ASSERT_EQ(plain.size(), scaled.size());
    for (std::size_t q = 0; q < plain.size(); ++q) {
      for (const std::vector<Answer>* other : {&shifted, &scaled}) {
        EXPECT_EQ(plain[q].status, (*other)[q].status) << "study " << s << " query " << q;
        // Differences and limits to the scale of the times they are made of.
        const double scale = std::max(std::fabs(plain[q].values[0]), 1.0);
        for (std::size_t k = 0; k < plain[q].values.size(); ++k) {
          EXPECT_TRUE(close(plain[q].values[k], (*other)[q].values[k], 1e-7, scale))
              << "study " << s << " query " << q << " " << kAnswerColumns[k];
        }
      }
    }
  }
}

TEST(AdjustedProperties, TheDifferenceLiesInItsIntervalUnlessTheAnswerSaysItDoesNot) {
  int flagged = 0;
  int answered = 0;
  for (int s = 0; s < 3 * kStudies; ++s) {
    for (const Answer& answer : answers(csvOf(generated(400 + s, 30), 1.0, 0.0, 1.0), {})) {
      const std::vector<double>& v = answer.values;
      for (const auto& [found, lower, upper, flag] :
           {std::tuple{!std::isnan(v[3]), v[3], v[4], answer.in95},
            std::tuple{!std::isnan(v[5]), v[5], v[6], answer.in90}}) {
        if (!found) {
          EXPECT_EQ(flag, "");
          continue;
        }
        ++answered;
        const bool inside = lower <= v[2] && v[2] <= upper;
        EXPECT_EQ(flag, inside ? "true" : "false") << "study " << s;
        flagged += inside ? 0 : 1;
      }
    }
  }
  EXPECT_GT(answered, 100);
  // Rare: only where an estimate is read off between event times.
  EXPECT_LT(flagged, answered / 20);
}

}  // namespace
}  // namespace pctdiff::batch
