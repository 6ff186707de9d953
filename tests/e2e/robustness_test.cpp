// Whole runs at the edges: curves that fall to zero at veteran's last
// event times, non-finite data values in every column, very long input
// lines, numbers with signs and exponents, and a long session of queries.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "run_pctdiff.h"

namespace pctdiff::e2e {
namespace {

const std::string kVeteran = std::string(PCTDIFF_REFERENCE_DIR) + "/veteran.txt";
const std::string kVeteranMeans = "58.57,8.77,58.31,2.92\n";
const std::string kRefusal = " Enter the suitable value of p or covariates";
const std::string kIntervalHeader = "       95% (LCI, UCI),         90% (LCI, UCI)";

std::size_t find(const ProgramRun& run, const std::string& text, std::size_t from = 0) {
  while (from < run.lines.size() && run.lines[from].find(text) == std::string::npos) ++from;
  return from;
}

// The two percentile times printed after the label line of a query.
void percentileTimes(const ProgramRun& run, double& q1, double& q2) {
  const std::size_t label = find(run, "th percentile survival times");
  ASSERT_LT(label + 1, run.lines.size()) << run.output;
  const std::string& times = run.lines[label + 1];
  ASSERT_EQ(times.size(), 27u) << times;
  q1 = std::stod(times.substr(1, 10));
  q2 = std::stod(times.substr(17, 10));
}

TEST(MendedFaults, VeteranCurvesFallToZeroAtTheLastEventTimesAndGiveFinitePercentiles) {
  // At the covariate means the baseline increment of group 1 at time 162
  // and of group 2 at time 99 exceeds 1, so each curve is 0 from there on.
  // The percentile time then interpolates linearly down to 0 between the
  // previous event time (156, 95) and that time: 162 - Q1 and 99 - Q2 are
  // proportional to 1 - p.
  double q1[2] = {}, q2[2] = {};
  const char* levels[2] = {"0.99", "0.999"};
  for (int i = 0; i < 2; ++i) {
    const ProgramRun run =
        runPctdiff(kVeteran, std::string("69 68\n4\n") + kVeteranMeans + levels[i] + "\n");
    percentileTimes(run, q1[i], q2[i]);
    ASSERT_TRUE(std::isfinite(q1[i]) && std::isfinite(q2[i])) << run.output;
    EXPECT_GT(q1[i], 156.0);
    EXPECT_LT(q1[i], 162.0);
    EXPECT_GT(q2[i], 95.0);
    EXPECT_LT(q2[i], 99.0);
  }
  EXPECT_NEAR((162.0 - q1[0]) / (162.0 - q1[1]), 10.0, 0.1);
  EXPECT_NEAR((99.0 - q2[0]) / (99.0 - q2[1]), 10.0, 0.1);
}

TEST(MendedFaults, GridPointsWhereACurveIsZeroDoNotDecideTheIntervals) {
  // Karnofsky score 30, p = 0.9999: the grid reaches differences at which a
  // curve is 0 and the statistic is not a number; the intervals come from
  // the finite statistics only.
  const ProgramRun run = runPctdiff(kVeteran, "69 68\n4\n30 8.77 58.31 2.92\n0.9999\n0\n");
  EXPECT_EQ(run.status, 0) << run.output;
  const std::size_t header = find(run, kIntervalHeader);
  ASSERT_LT(header + 1, run.lines.size()) << run.output;
  const std::string& limits = run.lines[header + 1];
  ASSERT_EQ(limits.size(), 48u) << limits;
  const double l95 = std::stod(limits.substr(2, 10)), u95 = std::stod(limits.substr(13, 10));
  const double l90 = std::stod(limits.substr(26, 10)), u90 = std::stod(limits.substr(37, 10));
  const std::string& difference = run.lines[header - 2];
  ASSERT_EQ(difference.size(), 46u) << difference;
  const double d = std::stod(difference.substr(34));
  EXPECT_LE(l95, l90);
  EXPECT_LE(l90, d);
  EXPECT_LE(d, u90 + 0.1);
  EXPECT_LE(u90, u95);
  EXPECT_GT(l95, -100.0);
  EXPECT_LT(u95, 1000.0);
}

TEST(MendedFaults, NonFiniteValueInAnyColumnIsAnInputError) {
  struct Case {
    std::string data;
    std::string message;
  };
  const Case cases[] = {
      {"1 1 1 0.5\n2 1 2 -inf\n", "observation 2, column 4: \"-inf\" is not a real number"},
      {"1 1 1 0.5\n2 1 2 4e38\n",
       "observation 2, column 4: \"4e38\" is not a finite single-precision number"},
      {"1 1 1 0.5\n2 1 2 -3.5e38\n",
       "observation 2, column 4: \"-3.5e38\" is not a finite single-precision number"},
      {"1 1 1 0.5\nnan 1 2 4\n", "observation 2, column 1: \"nan\" is not a real number"},
      {"1 inf 1 0.5\n2 1 2 4\n", "observation 1, column 2: \"inf\" is not a real number"},
      {"1 1 1e39 0.5\n2 1 2 4\n",
       "observation 1, column 3: \"1e39\" is not a finite single-precision number"},
  };
  for (const Case& c : cases) {
    const std::string path = writeTempFile("non_finite.txt", c.data);
    const ProgramRun run = runPctdiff(path, "1 1\n1\n0\n0.5\n0\n");
    EXPECT_EQ(run.status, 1) << c.data;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "pctdiff: input error: data file " + path + ", " + c.message)
        << run.output;
  }
}

TEST(LongInput, HundredThousandSeparatorsBeforeTheValuesGiveTheSameQuery) {
  const ProgramRun plain = runPctdiff(kVeteran, "69 68\n4\n" + kVeteranMeans + "0.5\n0\n");
  ASSERT_EQ(plain.status, 0) << plain.output;
  const std::string fillers[] = {std::string(100000, ' '), std::string(100000, ','), [] {
                                   std::string mixed;
                                   for (int i = 0; i < 50000; ++i) mixed += ", ";
                                   return mixed;
                                 }()};
  for (const std::string& filler : fillers) {
    const ProgramRun run = runPctdiff(kVeteran,
                                      filler + "69 68\n" + filler + "4\n" + filler + kVeteranMeans +
                                          filler + "0.5\n" + filler + "0" + filler + "\n");
    EXPECT_EQ(run.status, 0) << filler.substr(0, 2);
    EXPECT_EQ(run.output, plain.output) << filler.substr(0, 2);
  }
  // A line of a million blanks after the last value of a read is discarded
  // with the rest of the line.
  const ProgramRun tail = runPctdiff(
      kVeteran, "69 68" + std::string(1000000, ' ') + "x\n4\n" + kVeteranMeans + "0.5\n0\n");
  EXPECT_EQ(tail.output, plain.output);
}

TEST(NumberForms, SignsExponentsAndLeadingPointsReadAsTheirPlainValues) {
  struct Case {
    std::string written;
    std::string plain;
  };
  const Case cases[] = {
      {"+5.817E+01 8.77e0 -0.0 .5\n5e-1\n", "58.17 8.77 0 0.5\n0.5\n"},
      {"5817e-2,+877E-2,58.31E0,+2.92\n+.25\n", "58.17 8.77 58.31 2.92\n0.25\n"},
      {"58.57 8.77 58.31 2.92\n1.0E-1\n", "58.57 8.77 58.31 2.92\n0.1\n"},
      {"0.5857E2 877.0e-2 58.31 2.92D0\n0.25\n", "58.57 8.77 58.31 2.92\n0.25\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun written = runPctdiff(kVeteran, "69 68\n4\n" + c.written + "0\n");
    const ProgramRun plain = runPctdiff(kVeteran, "69 68\n4\n" + c.plain + "0\n");
    EXPECT_EQ(plain.status, 0) << plain.output;
    EXPECT_EQ(written.status, 0) << c.written << "\n" << written.output;
    EXPECT_EQ(written.output, plain.output) << c.written;
  }
  // The data file takes the same forms.
  const std::string forms =
      "+5.9E+01 1 1 .723315E2 +1\n115 1.0 1 74.4932 1\n156 1 +1 66.4658 2e0\n";
  const std::string plainRows = "59 1 1 72.3315 1\n115 1 1 74.4932 1\n156 1 1 66.4658 2\n";
  std::ifstream in(kOvarian);
  std::string rest;
  for (std::string line; std::getline(in, line);) rest += line + "\n";
  std::size_t third = 0;
  for (int n = 0; n < 3; ++n) third = rest.find('\n', third) + 1;
  rest = rest.substr(third);
  const std::string answers = "13 13\n2\n56.17 1.46\n0.25\n0\n";
  const ProgramRun withForms = runPctdiff(writeTempFile("forms.txt", forms + rest), answers);
  const ProgramRun withPlain = runPctdiff(writeTempFile("plain.txt", plainRows + rest), answers);
  EXPECT_EQ(withPlain.status, 0) << withPlain.output;
  EXPECT_EQ(withForms.output, withPlain.output);
}

TEST(LongSession, TwoHundredQueriesAreEachAnsweredAlikeAndTheRunEndsNormally) {
  // Ovarian: the same answered query 200 times, with a refused p and a
  // refused level between them; every answer block equals the first.
  const std::string query = "56.17 1.46\n0.25\n";
  std::string answers = "13 13\n2\n";
  for (int i = 0; i < 200; ++i) {
    if (i % 50 == 25) answers += "56.17 1.46\n1\n56.17 1.46\n0.5\n";
    answers += query + (i < 199 ? "1\n" : "0\n");
  }
  const ProgramRun run = runPctdiff(kOvarian, answers);
  EXPECT_EQ(run.status, 0) << run.output.substr(run.output.size() > 2000 ? run.output.size() - 2000
                                                                         : 0);
  int blocks = 0, prompts = 0;
  std::vector<std::string> first;
  for (std::size_t at = 0; at < run.lines.size(); ++at) {
    prompts += run.lines[at] == kRepeatPrompt ? 1 : 0;
    if (run.lines[at].rfind(" COVARIATES VALUES:", 0) != 0) continue;
    const std::size_t end = find(run, kRepeatPrompt, at);
    const std::vector<std::string> block(run.lines.begin() + at, run.lines.begin() + end);
    if (find(run, kRefusal, at) < end) continue;
    ++blocks;
    if (first.empty()) first = block;
    EXPECT_EQ(block, first) << "answer " << blocks;
  }
  EXPECT_EQ(blocks, 200);
  EXPECT_EQ(prompts, 200);
  int refusals = 0;
  for (const std::string& line : run.lines) refusals += line == kRefusal ? 1 : 0;
  EXPECT_EQ(refusals, 4);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back(), kRepeatPrompt);
}

}  // namespace
}  // namespace pctdiff::e2e
