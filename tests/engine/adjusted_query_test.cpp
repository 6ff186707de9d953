/*
 * Tests the answers of the adjusted-curve engine through properties that need no outside numbers,
 * and through small studies worked out by hand. Generated studies are asked twice, once as drawn
 * and once with groups exchanged or with units and origins changed, and the two answers must agree
 * exactly or up to rounding. Hand-made studies pin down the outcomes when a curve misses the level
 * or the critical values accept nothing. A last test asks one shared study from two threads. Loops
 * that may skip comparisons count those they make and require a minimum, so that a test cannot
 * pass by comparing nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "adjusted_fixture.h"
#include "engine/adjusted_study.h"

namespace pctdiff {
namespace {

using testing::GeneratedQuery;
using testing::GeneratedStudy;
using testing::handFit;
using testing::kCrit90;
using testing::kCrit95;
using testing::OwnedData;

// Stricter than == for zeros, as +0 and -0 differ, and looser for NaN, as a NaN equals another of
// the same bits.
bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Builds the study afresh from the data and the fit, so a change to either takes effect. The
// covariate vector is the argument z; query.z is not read, which lets a caller pass a transformed
// vector with an unchanged query.
AdjustedAnswer answer(const OwnedData& data,
                      const CoxFit& fit,
                      const GeneratedQuery& query,
                      const std::vector<double>& z,
                      CurveForm form = CurveForm::kExponential) {
  const AdjustedStudy study = makeAdjustedStudy(data.view(), fit);
  return answerAdjusted(study, z.data(), query.p, form, query.crit95, query.crit90);
}

bool refused(const AdjustedAnswer& a) {
  return refusedOutcome(a.outcome);
}

// Exchanging the groups negates every difference: the statistics of the
// pairs come out bit for bit the same, so the limits are mirrored exactly
// (a difference of equal times is +0 either way, so the comparison is of
// values, not bits).
TEST(AnswerAdjusted, ExchangingTheGroupsMirrorsEveryDifferenceAndLimit) {
  std::mt19937 random(7001);
  int answered = 0;
  for (int index = 0; index < 200; ++index) {
    const GeneratedStudy generated = testing::generateStudy(random, index);
    const OwnedData exchanged = testing::exchangeGroups(generated.data);
    const AdjustedStudy study = makeAdjustedStudy(generated.data.view(), generated.fit);
    // The same fit serves both studies: its coefficients, covariance and centre do not refer to
    // the group labels, so the labels are the sole difference between the two.
    const AdjustedStudy mirror = makeAdjustedStudy(exchanged.view(), generated.fit);
    for (int q = 0; q < 3; ++q) {
      const GeneratedQuery query = testing::generateQuery(random, generated, q);
      const std::string where = generated.description + ", " + query.description;
      // The third query of a study uses the product form, so both forms of the curve go through
      // the same checks.
      const CurveForm form = q == 2 ? CurveForm::kProduct : CurveForm::kExponential;
      const double* z = query.z.data();
      const AdjustedAnswer a = answerAdjusted(study, z, query.p, form, query.crit95, query.crit90);
      const AdjustedAnswer b = answerAdjusted(mirror, z, query.p, form, query.crit95, query.crit90);
      // Group 1 of the study is group 2 of the mirror, hence the crossed names here and for Q1 and
      // Q2. A time is compared if its group's curve has one.
      ASSERT_EQ(a.timeDefined1, b.timeDefined2) << where;
      ASSERT_EQ(a.timeDefined2, b.timeDefined1) << where;
      if (a.timeDefined1) {
        EXPECT_TRUE(sameBits(a.Q1, b.Q2)) << where;
      }
      if (a.timeDefined2) {
        EXPECT_TRUE(sameBits(a.Q2, b.Q1)) << where;
      }
      if (refused(a)) {
        ASSERT_TRUE(refused(b)) << where;
        // The mirror names the other group, and both when neither curve falls.
        const QueryOutcome mirrored = !a.timeDefined1 && !a.timeDefined2
                                          ? QueryOutcome::kRefusedBoth
                                      : a.timeDefined1 ? QueryOutcome::kRefusedGroup1
                                                       : QueryOutcome::kRefusedGroup2;
        EXPECT_EQ(b.outcome, mirrored) << where;
        // A refused query goes no further, so the difference and the limits below are compared for
        // the other outcomes alone.
        continue;
      }
      ASSERT_EQ(a.outcome, b.outcome) << where;
      EXPECT_EQ(a.difference, -b.difference) << where;
      // Negation also swaps the ends: an interval from -1 to 3 becomes one from -3 to 1, so the
      // lower limit -1 is matched with minus the mirror's upper limit 1.
      for (auto [one, two] : {std::pair{a.ci95, b.ci95}, std::pair{a.ci90, b.ci90}}) {
        ASSERT_EQ(one.found, two.found) << where;
        if (!one.found) continue;
        EXPECT_EQ(one.lower, -two.upper) << where;
        EXPECT_EQ(one.upper, -two.lower) << where;
      }
      EXPECT_EQ(a.inside95, b.inside95) << where;
      EXPECT_EQ(a.inside90, b.inside90) << where;
      if (a.ci95.found) {
        // The statistic itself is checked at the limits, at the estimate and at zero, with the
        // sign of delta turned for the mirror. Here the bits must agree, not just the values.
        for (const double delta : {a.ci95.lower, a.ci95.upper, a.difference, 0.0}) {
          EXPECT_TRUE(sameBits(smallestStatisticAt(study, z, query.p, form, delta),
                               smallestStatisticAt(mirror, z, query.p, form, -delta)))
              << where << ", delta " << delta;
        }
      }
      if (a.outcome == QueryOutcome::kAnswered) ++answered;
    }
  }
  // Of the 600 queries more than 200 must be answered, or the loop has mostly seen refusals and
  // shown little about limits.
  EXPECT_GT(answered, 200);
}

// One change of the data and the fit that should leave every answer as it
// was, up to rounding, with times multiplied by `timeFactor`.
struct Transformation {
  // The factor does two jobs: it scales the expected times, and a factor of 1 marks a change of a
  // covariate, which the test skips for studies that have none. A new entry that leaves times
  // alone and needs no covariate would be skipped there too.
  const char* name;
  double timeFactor;
  std::function<void(OwnedData&, CoxFit&, std::vector<double>& z)> apply;
};

// The scale is the study's largest time in the units compared, so the tolerance is relative to the
// times and not to the value, which can be near zero for a limit.
void expectNear(double actual, double expected, double scale, const std::string& where) {
  EXPECT_NEAR(actual, expected, 1e-9 * scale) << where;
}

TEST(AnswerAdjusted, AnswersDoNotDependOnTheTimeUnitNorOnTheOriginOrScaleOfACovariate) {
  const Transformation transformations[] = {
      {"times in thousandths",
       1000.0,
       [](OwnedData& data, CoxFit&, std::vector<double>&) {
         for (double& t : data.time) t *= 1000.0;
       }},
      {"covariate 1 shifted by +50",
       1.0,
       [](OwnedData& data, CoxFit& fit, std::vector<double>& z) {
         // Data, centre and z move by the same amount, so the differences between them stay as
         // they were, apart from rounding. Leaving out one of the three would ask a different
         // question.
         for (int r = 0; r < data.N; ++r) data.x(r, 0) += 50.0;
         fit.means[0] += 50.0;
         z[0] += 50.0;
       }},
      {"covariate 1 shifted by -58.569",
       1.0,
       [](OwnedData& data, CoxFit& fit, std::vector<double>& z) {
         for (int r = 0; r < data.N; ++r) data.x(r, 0) -= 58.569;
         fit.means[0] -= 58.569;
         z[0] -= 58.569;
       }},
      {"last covariate in units 7 times larger",
       1.0,
       [](OwnedData& data, CoxFit& fit, std::vector<double>& z) {
         const int k = data.NEF - 1;
         const double c = 1.0 / 7.0;
         const auto nef = static_cast<std::size_t>(data.NEF);
         for (int r = 0; r < data.N; ++r) data.x(r, k) *= c;
         fit.means[static_cast<std::size_t>(k)] *= c;
         z[static_cast<std::size_t>(k)] *= c;
         // With x multiplied by 1/7 the coefficient grows sevenfold, which keeps their product:
         // 0.5 times 0.7 and 0.5/7 times 4.9 are both 0.35.
         fit.beta[static_cast<std::size_t>(k)] /= c;
         // The loop divides row k and column k of the covariance by c. The diagonal element lies
         // in both and is divided twice, as a variance must be: it grows 49 times, the covariances
         // with other covariates 7 times.
         for (std::size_t l = 0; l < nef; ++l) {
           fit.cov[static_cast<std::size_t>(k) * nef + l] /= c;
           fit.cov[l * nef + static_cast<std::size_t>(k)] /= c;
         }
       }},
  };
  std::mt19937 random(7002);
  int compared = 0;
  for (int index = 0; index < 200; ++index) {
    const GeneratedStudy generated = testing::generateStudy(random, index);
    const double timeScale =
        *std::max_element(generated.data.time.begin(), generated.data.time.end());
    for (int q = 0; q < 2; ++q) {
      const GeneratedQuery query = testing::generateQuery(random, generated, q);
      const AdjustedAnswer expected = answer(generated.data, generated.fit, query, query.z);
      for (const Transformation& transformation : transformations) {
        // The covariate changes index column 0 or column NEF - 1, neither of which exists when NEF
        // is 0.
        if (transformation.timeFactor == 1.0 && generated.data.NEF == 0) continue;
        const std::string where =
            generated.description + ", " + query.description + ", " + transformation.name;
        // Each change starts from fresh copies, so the changes do not add up from one entry to the
        // next.
        OwnedData data = generated.data;
        CoxFit fit = generated.fit;
        std::vector<double> z = query.z;
        transformation.apply(data, fit, z);
        const AdjustedAnswer actual = answer(data, fit, query, z);
        const double f = transformation.timeFactor;
        // Outcome and defined times must match before numbers are compared. The expected values
        // are then multiplied by f: a median of 2 must come out near 2000 with times in
        // thousandths.
        ASSERT_EQ(actual.outcome, expected.outcome) << where;
        ASSERT_EQ(actual.timeDefined1, expected.timeDefined1) << where;
        ASSERT_EQ(actual.timeDefined2, expected.timeDefined2) << where;
        const double scale = f * timeScale;
        if (actual.timeDefined1) expectNear(actual.Q1, f * expected.Q1, scale, where + ", Q1");
        if (actual.timeDefined2) expectNear(actual.Q2, f * expected.Q2, scale, where + ", Q2");
        for (auto [one, two] :
             {std::pair{actual.ci95, expected.ci95}, std::pair{actual.ci90, expected.ci90}}) {
          ASSERT_EQ(one.found, two.found) << where;
          if (!one.found) continue;
          expectNear(one.lower, f * two.lower, scale, where + ", lower");
          expectNear(one.upper, f * two.upper, scale, where + ", upper");
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 800);
}

// The veteran study with R's fit: karno as recorded and centred at its
// mean give the same medians and limits.
TEST(AnswerAdjusted, VeteransKarnoCentredOrNotGivesTheSameAnswer) {
  OwnedData data = testing::loadReferenceData("veteran");
  const testing::PeerCurves peer = testing::loadPeerCurves("veteran");
  // The means serve both as the centre of the fit and as the vector asked about. They are taken
  // before the shift below, and are shifted with the data afterwards.
  std::vector<double> means = testing::columnMeans(data);
  const CoxFit fit = handFit(peer.coef, peer.var, means);
  GeneratedQuery query;
  query.p = 0.5;
  query.crit95 = kCrit95;
  query.crit90 = kCrit90;
  const AdjustedAnswer recorded = answer(data, fit, query, means);
  ASSERT_EQ(recorded.outcome, QueryOutcome::kAnswered);
  const double shift = -58.569;
  for (int r = 0; r < data.N; ++r) data.x(r, 0) += shift;
  CoxFit centredFit = fit;
  centredFit.means[0] += shift;
  std::vector<double> z = means;
  z[0] += shift;
  const AdjustedAnswer centred = answer(data, centredFit, query, z);
  ASSERT_EQ(centred.outcome, QueryOutcome::kAnswered);
  EXPECT_NEAR(centred.Q1, recorded.Q1, 1e-9 * recorded.Q1);
  EXPECT_NEAR(centred.Q2, recorded.Q2, 1e-9 * recorded.Q2);
  // The event times are unchanged, so the limits are held to exact equality. The medians are
  // interpolated from curve values, which the shift may alter by rounding, and get a relative
  // tolerance.
  EXPECT_EQ(centred.ci95.lower, recorded.ci95.lower);
  EXPECT_EQ(centred.ci95.upper, recorded.ci95.upper);
  EXPECT_EQ(centred.ci90.lower, recorded.ci90.lower);
  EXPECT_EQ(centred.ci90.upper, recorded.ci90.upper);
}

// Two groups without covariates, each row an event unless listed.
OwnedData twoGroups(const std::vector<double>& times1,
                    const std::vector<double>& times2,
                    const std::vector<int>& censored = {}) {
  OwnedData data;
  data.time = times1;
  data.time.insert(data.time.end(), times2.begin(), times2.end());
  data.N = static_cast<int>(data.time.size());
  data.event.assign(data.time.size(), 1);
  for (const int r : censored) data.event[static_cast<std::size_t>(r)] = 0;
  data.stratum.assign(times1.size(), 1);
  // resize fills just the added entries, so the ones assigned before stay and the rest become 2.
  data.stratum.resize(data.time.size(), 2);
  // NEF stays 0; the zeros merely give X storage of the usual leading dimension.
  data.X.assign(data.ldx(), 0.0);
  return data;
}

struct OutcomeCase {
  const char* name;
  std::vector<double> times1, times2;
  std::vector<int> censored;  // rows, counted over both groups
  CurveForm form;
  QueryOutcome outcome;
  bool timeDefined1, timeDefined2;
  double Q1, Q2;  // when defined
};

TEST(AnswerAdjusted, CurvesBelowTheLevelFromTheStartAndCurvesThatNeverReachIt) {
  // At p = 0.5: three of four rows fail at time 1, so the curve is
  // exp(-3/4) = 0.47 (product form 1/4) after its first event time, below
  // the level: it crosses the level there and Q = 1. One event among five
  // rows at risk leaves the curve at exp(-1/5) = 0.82: it never reaches the
  // level, and the other group's time is still given.
  const std::vector<double> steep = {1, 1, 1, 2};
  // With these four events the exponential curve is exp(-7/12) = 0.558 after time 2 and
  // exp(-13/12) = 0.338 after time 3. The level 0.5 is passed between them, and linear
  // interpolation gives 2 + 0.058 / 0.220, about 2.264.
  const std::vector<double> even = {1, 2, 3, 4};
  // The censored rows leave one event in a group that must stay above the level: 5 to 8 leave row
  // 4 of group 2, 1 to 4 leave row 0 of group 1. In the last case rows 4 and 5 are the whole of
  // group 2.
  const OutcomeCase cases[] = {
      {"group 1 below the level from the start",
       steep,
       even,
       {},
       CurveForm::kExponential,
       QueryOutcome::kAnswered,
       true,
       true,
       1.0,
       2.0 + (std::exp(-1.0 / 4 - 1.0 / 3) - 0.5) /
                 (std::exp(-1.0 / 4 - 1.0 / 3) - std::exp(-1.0 / 4 - 1.0 / 3 - 1.0 / 2))},
      {"both below the level from the start, product form",
       steep,
       steep,
       {},
       CurveForm::kProduct,
       QueryOutcome::kAnswered,
       true,
       true,
       1.0,
       1.0},
      {"group 2 never reaches the level",
       steep,
       {1, 2, 3, 4, 5},
       {5, 6, 7, 8},
       CurveForm::kExponential,
       QueryOutcome::kRefusedGroup2,
       true,
       false,
       1.0,
       0.0},
      {"group 1 never reaches the level",
       {1, 2, 3, 4, 5},
       steep,
       {1, 2, 3, 4},
       CurveForm::kExponential,
       QueryOutcome::kRefusedGroup1,
       false,
       true,
       0.0,
       1.0},
      {"neither reaches it",
       {1, 2, 3, 4, 5},
       {1, 2, 3, 4, 5},
       {1, 2, 3, 4, 6, 7, 8, 9},
       CurveForm::kExponential,
       QueryOutcome::kRefusedBoth,
       false,
       false,
       0.0,
       0.0},
      {"group 2 without events",
       steep,
       {1, 2},
       {4, 5},
       CurveForm::kExponential,
       QueryOutcome::kRefusedGroup2,
       true,
       false,
       1.0,
       0.0},
  };
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const OwnedData data = twoGroups(c.times1, c.times2, c.censored);
    const AdjustedStudy study = makeAdjustedStudy(data.view(), handFit({}, {}, {}));
    // Without covariates no vector is needed, so z is null. The critical values 100 and 50 are
    // large, so that the cases with two defined times come out as answered and not as having no
    // accepted difference.
    const AdjustedAnswer a = answerAdjusted(study, nullptr, 0.5, c.form, 100.0, 50.0);
    EXPECT_EQ(a.outcome, c.outcome);
    EXPECT_EQ(a.timeDefined1, c.timeDefined1);
    EXPECT_EQ(a.timeDefined2, c.timeDefined2);
    // Q holds a placeholder in the table when the time is undefined, so it is compared only when
    // defined. The tolerance leaves room for a few units in the last place.
    if (c.timeDefined1) {
      EXPECT_NEAR(a.Q1, c.Q1, 1e-15);
    }
    if (c.timeDefined2) {
      EXPECT_NEAR(a.Q2, c.Q2, 1e-15);
    }
  }
}

TEST(AnswerAdjusted, CriticalValuesThatAcceptNothingGiveNoDifference) {
  // Both curves reach 0.5 here, so the critical values alone decide the outcome, which the last
  // check in the loop confirms.
  const OwnedData data = twoGroups({1, 2, 3, 4, 5, 6}, {1.5, 2.5, 3.5, 4.5, 5.5, 6.5});
  const AdjustedStudy study = makeAdjustedStudy(data.view(), handFit({}, {}, {}));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double crit95, crit90;
    QueryOutcome outcome;
    bool found95, found90;
  };
  // A comparison with NaN is false, so a NaN critical value accepts nothing at its level. One
  // level that finds an interval is enough for kAnswered; kNoDifference appears where both find
  // none.
  const Case cases[] = {
      {"chi-squared critical values", kCrit95, kCrit90, QueryOutcome::kAnswered, true, true},
      {"both far below every statistic", 1e-12, 1e-13, QueryOutcome::kNoDifference, false, false},
      {"both NaN", nan, nan, QueryOutcome::kNoDifference, false, false},
      {"only the 90% level", nan, kCrit90, QueryOutcome::kAnswered, false, true},
      {"negative", -1.0, -2.0, QueryOutcome::kNoDifference, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AdjustedAnswer a =
        answerAdjusted(study, nullptr, 0.5, CurveForm::kExponential, c.crit95, c.crit90);
    EXPECT_EQ(a.outcome, c.outcome);
    EXPECT_EQ(a.ci95.found, c.found95);
    EXPECT_EQ(a.ci90.found, c.found90);
    EXPECT_TRUE(a.timeDefined1 && a.timeDefined2);
  }
}

TEST(AnswerAdjusted, QueriesOnTwoThreadsAtOnceGiveTheSequentialAnswers) {
  const OwnedData data = testing::loadReferenceData("limit2000");
  const testing::PeerCurves peer = testing::loadPeerCurves("limit2000");
  const AdjustedStudy study =
      makeAdjustedStudy(data.view(), handFit(peer.coef, peer.var, testing::columnMeans(data)));
  std::vector<std::vector<double>> vectors = peer.z;
  std::vector<std::pair<std::size_t, double>> queries;
  for (std::size_t v = 0; v < vectors.size(); ++v) {
    for (const double p : {0.5, 0.25, 0.1, 0.75}) queries.emplace_back(v, p);
  }
  // The index wraps around, so a thread can start at an offset and still ask each query once. The
  // lambda reads the shared study and queries and changes neither.
  const auto ask = [&](std::size_t k) {
    const auto& [v, p] = queries[k % queries.size()];
    return answerAdjusted(study, vectors[v].data(), p, CurveForm::kExponential, kCrit95, kCrit90);
  };
  std::vector<AdjustedAnswer> sequential;
  for (std::size_t k = 0; k < queries.size(); ++k) sequential.push_back(ask(k));
  std::vector<AdjustedAnswer> parallel[2];
  // Each thread appends to its own vector, so the results need no lock. The second starts three
  // queries ahead, which makes the two tend to work on different queries at the same moment.
  std::thread first([&] {
    for (std::size_t k = 0; k < queries.size(); ++k) parallel[0].push_back(ask(k));
  });
  std::thread second([&] {
    for (std::size_t k = 0; k < queries.size(); ++k) parallel[1].push_back(ask(k + 3));
  });
  // Both threads must be joined before their vectors are read, and before the study and queries
  // they refer to go out of scope.
  first.join();
  second.join();
  int answered = 0;
  for (int t = 0; t < 2; ++t) {
    for (std::size_t k = 0; k < queries.size(); ++k) {
      // Undoes the offset: with 8 queries, entry 6 of the second thread answers query (6 + 3) % 8
      // = 1.
      const AdjustedAnswer& expected = sequential[(k + (t == 1 ? 3 : 0)) % queries.size()];
      const AdjustedAnswer& actual = parallel[t][k];
      ASSERT_EQ(actual.outcome, expected.outcome);
      // Times and limits are compared by bits whatever the outcome, so a field holding NaN would
      // still match its sequential counterpart.
      EXPECT_TRUE(sameBits(actual.Q1, expected.Q1));
      EXPECT_TRUE(sameBits(actual.Q2, expected.Q2));
      EXPECT_TRUE(sameBits(actual.ci95.lower, expected.ci95.lower));
      EXPECT_TRUE(sameBits(actual.ci95.upper, expected.ci95.upper));
      EXPECT_TRUE(sameBits(actual.ci90.lower, expected.ci90.lower));
      EXPECT_TRUE(sameBits(actual.ci90.upper, expected.ci90.upper));
      if (actual.outcome == QueryOutcome::kAnswered) ++answered;
    }
  }
  EXPECT_GT(answered, 8);
}

}  // namespace
}  // namespace pctdiff
