/*
 * Checks the single-precision chi-squared, normal, error and gamma functions, and the
 * double-precision chi-squared quantile, first against reference tables, then at and beyond the
 * ends of their domains. Most table rows go through expectRelative, whose bound scales with the
 * reference value, so a row with tolerance 0 demands an exact result. The later tests cover how
 * CHIIN reports bad arguments: it returns NaN, prints messages to the captured console and leaves
 * a type and code that N1RTY and N1RCD read back. Those tests must call
 * keepRunningOnTerminalErrors before CHIIN, because by default an invalid argument throws
 * RunStopped.
 */
#include "numeric/distributions.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "numeric/printed_messages.h"
#include "numeric/reference_functions.h"
#include "support/console_capture.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

// Tolerances relative to the reference value, in multiples of the
// single-precision epsilon.
constexpr double kRounding = 1.0 * FLT_EPSILON;
// A correctly rounded float is off by at most half an epsilon, relatively, so this leaves a few
// float spacings for error in the computation itself.
constexpr double kTight = 2.0 * FLT_EPSILON;
// Needed for CHIIN, where keeping seven digits can alone exceed kTight: 0.010982605 becomes
// 0.01098260, a relative change of about 4.5e-7, or 3.8 epsilons.
constexpr double kLoose = 8.0 * FLT_EPSILON;

using testing::CHIDF;
using testing::ERFC;
using testing::ERFCI;
using testing::GAMMA;
using testing::kInf;
using testing::kNaN;

// Reference values were computed to 17 digits with 30-digit arithmetic at
// the single-precision inputs (the float nearest each literal).
struct OneArgument {
  float x;
  double expected;
  // Relative to expected; 0 asks for the exact float, used where the result is representable, such
  // as 0, 1 or 362880.
  double tolerance;
};
struct TwoArguments {
  float x;
  float df;
  double expected;
  double tolerance;
};

// EXPECT_NEAR takes an absolute bound, hence the product. The added 1e-300 is far below the
// smallest nonzero float, so it keeps the bound positive without admitting any wrong value when
// expected or tolerance is 0. A NaN result fails.
void expectRelative(double expected, float actual, double tolerance) {
  EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected) + 1e-300);
}

TEST(ChiSquaredQuantile, CriticalValuesOfTheDriver) {
  // Exact comparison works because the result is held to seven digits: 3.84145882 gives 3.841459,
  // and 2.70554345 below gives 2.705543.
  EXPECT_EQ(CHIIN(0.95f, 1.0f), 3.841459f);
  EXPECT_EQ(CHIIN(0.90f, 1.0f), 2.705543f);
}

// The probability is taken at its decimal value (0.01, not the binary
// 0.00999999977648...), and the result carries seven significant digits.
TEST(ChiSquaredQuantile, TableOfValues) {
  const std::vector<TwoArguments> cases = {
      {0.5f, 3.0f, 2.3659738843753377, kLoose},
      {0.01f, 2.5f, 0.056212054834822084, kLoose},
      {0.999f, 10.0f, 29.588298445074216, kLoose},
      {0.3f, 0.5f, 0.01098260494855095, kLoose},
  };
  for (const TwoArguments& c : cases) {
    SCOPED_TRACE(::testing::Message() << "P " << c.x << " DF " << c.df);
    expectRelative(c.expected, CHIIN(c.x, c.df), c.tolerance);
  }
}

// The double-precision quantile, against R's qchisq, and NaN outside its
// domain.
TEST(ChiSquaredQuantileDouble, TableOfValuesAndDomain) {
  const struct {
    double P;
    double DF;
    double expected;
  } cases[] = {{0.95, 1.0, 3.841458820694124},
               {0.90, 1.0, 2.7055434540954155},
               {0.5, 3.0, 2.3659738843753377},
               {0.01, 2.5, 0.056212054834822126}};
  for (const auto& c : cases) {
    // Relative bound of about 45 double epsilons, far finer than a float result could meet.
    EXPECT_NEAR(chiSquaredQuantile(c.P, c.DF), c.expected, 1e-14 * c.expected)
        << "P " << c.P << " DF " << c.DF;
  }
  // The end points 0 and 1 count as outside the domain here and give NaN, unlike ANORIN, which
  // returns infinities at its ends.
  for (const double P : {0.0, 1.0, -0.5, std::nan("")})
    EXPECT_TRUE(std::isnan(chiSquaredQuantile(P, 1.0)));
  EXPECT_TRUE(std::isnan(chiSquaredQuantile(0.5, 0.0)));
}

TEST(ChiSquaredDistribution, TableOfValuesAndLowerEnd) {
  // The last three rows pin the ends exactly: zero or a negative chi-square gives 0, and infinity
  // gives 1.
  const std::vector<TwoArguments> cases = {
      {3.5f, 2.5f, 0.75556974931871847, kTight},
      {0.37f, 1.0f, 0.45699573446067182, kTight},
      {12.7f, 7.0f, 0.92023593572982073, kTight},
      {0.05f, 0.5f, 0.43651791177778979, kTight},
      {45.3f, 30.0f, 0.96380992398533421, kTight},
      {-1.5f, 4.0f, 0.0, 0.0},
      {0.0f, 4.0f, 0.0, 0.0},
      {kInf, 4.0f, 1.0, 0.0},
  };
  for (const TwoArguments& c : cases) {
    SCOPED_TRACE(::testing::Message() << "CHSQ " << c.x << " DF " << c.df);
    expectRelative(c.expected, CHIDF(c.x, c.df), c.tolerance);
  }
}

TEST(ChiSquared, QuantileInvertsDistributionFunction) {
  for (float df : {0.5f, 1.0f, 3.7f, 12.0f}) {
    for (float p : {0.05f, 0.25f, 0.5f, 0.9f, 0.99f}) {
      SCOPED_TRACE(::testing::Message() << "P " << p << " DF " << df);
      // The bound is absolute, about 1.9e-6, so it is looser in relative terms for the small
      // probabilities than for those near 1.
      EXPECT_NEAR(CHIDF(CHIIN(p, df), df), p, 16 * FLT_EPSILON);
    }
  }
}

TEST(NormalDistribution, TableOfValues) {
  const std::vector<OneArgument> cdf = {
      {-3.7f, 0.00010779971322228842, kTight},
      {-1.25f, 0.10564977366685526, kTight},
      {0.0f, 0.5, 0.0},
      {0.3f, 0.61791142673544968, kTight},
      {1.96f, 0.97500210708112459, kTight},
      {5.5f, 0.99999998101043753, kTight},
      {-kInf, 0.0, 0.0},
      {kInf, 1.0, 0.0},
  };
  for (const OneArgument& c : cdf) {
    SCOPED_TRACE(::testing::Message() << "ANORDF " << c.x);
    expectRelative(c.expected, ANORDF(c.x), c.tolerance);
  }
  // Unlike CHIIN, ANORIN is judged at the binary value of its argument. 0.025f lies slightly above
  // 0.025 and 0.975f slightly above 0.975, so the two quantiles are not exact mirror images.
  const std::vector<OneArgument> quantile = {
      {1e-6f, -4.7534243093331228, kTight},
      {0.025f, -1.9599639781660516, kTight},
      {0.3f, -0.5244004784222137, kTight},
      {0.5f, 0.0, 0.0},
      {0.8f, 0.84162127615345213, kTight},
      {0.975f, 1.9599643924763869, kTight},
      {0.999999f, 4.7507577546030337, kTight},
  };
  for (const OneArgument& c : quantile) {
    SCOPED_TRACE(::testing::Message() << "ANORIN " << c.x);
    expectRelative(c.expected, ANORIN(c.x), c.tolerance);
  }
  EXPECT_EQ(ANORIN(0.0f), -kInf);
  EXPECT_EQ(ANORIN(1.0f), kInf);
  EXPECT_TRUE(std::isnan(ANORIN(-0.5f)));
  EXPECT_TRUE(std::isnan(ANORIN(1.5f)));
}

TEST(ErrorFunction, ComplementAndItsInverse) {
  // The small results need relative accuracy: at 4.2 the value is 2.9e-9, which computing 1 - erf
  // in single precision would lose entirely, since erf rounds to 1 there.
  const std::vector<OneArgument> erfc = {
      {-2.5f, 1.999593047982555, kRounding},
      {-0.4f, 1.4283923607779012, kTight},
      {0.0f, 1.0, 0.0},
      {0.35f, 0.6206179523879243, kTight},
      {1.7f, 0.016209538418930245, kTight},
      {4.2f, 2.8554988777849222e-9, kTight},
      {9.0f, 4.1370317465138102e-37, kTight},
  };
  for (const OneArgument& c : erfc) {
    SCOPED_TRACE(::testing::Message() << "ERFC " << c.x);
    expectRelative(c.expected, ERFC(c.x), c.tolerance);
  }
  const std::vector<OneArgument> inverse = {
      {1e-10f, 4.5728249659622793, kTight},
      {0.05f, 1.3859038198425775, kTight},
      {0.7f, 0.27246272610552377, kTight},
      {1.0f, 0.0, 0.0},
      {1.3f, -0.27246266921167738, kTight},
      {1.999f, -2.3267444692626841, kTight},
  };
  for (const OneArgument& c : inverse) {
    SCOPED_TRACE(::testing::Message() << "ERFCI " << c.x);
    expectRelative(c.expected, ERFCI(c.x), c.tolerance);
  }
  // The domain is the closed interval from 0 to 2: its ends map to infinities, and anything beyond
  // them to NaN.
  EXPECT_EQ(ERFCI(0.0f), kInf);
  EXPECT_EQ(ERFCI(2.0f), -kInf);
  EXPECT_TRUE(std::isnan(ERFCI(-0.1f)));
  EXPECT_TRUE(std::isnan(ERFCI(2.5f)));
}

TEST(GammaFunction, TableOfValuesAndPoles) {
  const std::vector<OneArgument> cases = {
      {0.5f, 1.772453850905516, kRounding},
      {1.0f, 1.0, 0.0},
      {3.7f, 4.1706520159109734, kTight},
      {10.0f, 362880.0, 0.0},
      {-0.5f, -3.5449077018110321, kTight},
      {-2.3f, -1.4471076231627279, kTight},
      {0.001f, 999.42372498719331, kTight},
      {33.5f, 1.5058569756267019e+36, kTight},
  };
  for (const OneArgument& c : cases) {
    SCOPED_TRACE(::testing::Message() << "GAMMA " << c.x);
    expectRelative(c.expected, GAMMA(c.x), c.tolerance);
  }
  // Zero and the negative integers give NaN, while plain overflow gives infinity: 39! is about
  // 2e46, above the float limit of 3.4e38.
  for (float pole : {0.0f, -1.0f, -7.0f}) EXPECT_TRUE(std::isnan(GAMMA(pole))) << pole;
  EXPECT_EQ(GAMMA(40.0f), kInf);  // beyond the largest single-precision value
}

// Arguments outside every domain must come back as values, never as an
// exception from the library underneath.
TEST(Distributions, NoExceptionForAnyArgument) {
  testing::ConsoleCapture console;
  // Without this, CHIIN would throw RunStopped for the invalid pairs and fail EXPECT_NO_THROW.
  testing::keepRunningOnTerminalErrors();
  // The literal 1e-45f rounds to the smallest subnormal float, about 1.4e-45.
  const std::vector<float> awkward = {
      kNaN, kInf, -kInf, 0.0f, -0.0f, 1.0f, 2.0f, -3.0f, FLT_MAX, -FLT_MAX, FLT_MIN, 1e-45f};
  for (float a : awkward) {
    EXPECT_NO_THROW(ANORDF(a));
    EXPECT_NO_THROW(ANORIN(a));
    EXPECT_NO_THROW(ERFC(a));
    EXPECT_NO_THROW(ERFCI(a));
    EXPECT_NO_THROW(GAMMA(a));
    for (float b : awkward) {
      EXPECT_NO_THROW(CHIDF(a, b));
      EXPECT_NO_THROW(CHIIN(a, b));
    }
  }
  EXPECT_TRUE(std::isnan(CHIDF(1.0f, 0.0f)));
  EXPECT_TRUE(std::isnan(CHIDF(kNaN, 2.0f)));
}

class ChiSquaredMessages : public testing::ErrorStateTest {};

TEST_F(ChiSquaredMessages, InvalidProbabilityOrDegreesOfFreedom) {
  testing::keepRunningOnTerminalErrors();
  const std::string probability = "The input probability, P = ";
  const std::string interval = ", must be in the open interval (0.0, 1.0).";
  const std::string freedom = "The degrees of freedom, DF = ";
  const std::string atLeastHalf = ", must be greater than or equal to 0.5.";
  struct Case {
    float p;
    float df;
    std::vector<std::pair<int, std::string>> messages;
  };
  // The last case breaks both rules and expects both messages, probability first, so the checks
  // must not stop at the first failure.
  const std::vector<Case> cases = {
      {0.0f, 1.0f, {{2, probability + "0.000000E+00" + interval}}},
      {1.0f, 1.0f, {{2, probability + "1.000000E+00" + interval}}},
      {-0.25f, 2.0f, {{2, probability + "-2.500000E-01" + interval}}},
      {0.5f, 0.25f, {{3, freedom + "2.500000E-01" + atLeastHalf}}},
      {0.5f, -3.0f, {{3, freedom + "-3.000000E+00" + atLeastHalf}}},
      {1.5f,
       0.0f,
       {{2, probability + "1.500000E+00" + interval}, {3, freedom + "0.000000E+00" + atLeastHalf}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "P " << c.p << " DF " << c.df);
    // Drops the previous case's records; otherwise the message count below would include them.
    console.clear();
    EXPECT_TRUE(std::isnan(CHIIN(c.p, c.df)));
    EXPECT_EQ(N1RTY(1), 5);
    // The error state keeps only the latest code: for P 1.5 with DF 0, codes 2 and 3 are printed
    // and 3 remains.
    EXPECT_EQ(N1RCD(1), c.messages.back().first);
    const auto printed = testing::printedMessages(console.records());
    // Must be an assertion that ends the test, since the loop indexes c.messages by the printed
    // count.
    ASSERT_EQ(printed.size(), c.messages.size());
    for (std::size_t m = 0; m < printed.size(); ++m) {
      EXPECT_EQ(printed[m].word, "TERMINAL");
      EXPECT_EQ(printed[m].routine, "CHIIN");
      EXPECT_EQ(printed[m].code, c.messages[m].first);
      EXPECT_EQ(printed[m].text, ".  " + c.messages[m].second);
    }
  }
}

TEST_F(ChiSquaredMessages, MissingProbabilityIsOutsideTheInterval) {
  testing::keepRunningOnTerminalErrors();
  // NaN compares false with everything, so a range check written as "P <= 0 or P >= 1" would let
  // it through. It must give the same codes as an out-of-range value.
  EXPECT_TRUE(std::isnan(CHIIN(kNaN, 1.0f)));
  EXPECT_EQ(N1RCD(1), 2);
  EXPECT_TRUE(std::isnan(CHIIN(0.5f, kNaN)));
  EXPECT_EQ(N1RCD(1), 3);
}

TEST_F(ChiSquaredMessages, UnboundedDegreesOfFreedomCannotBeBracketed) {
  testing::keepRunningOnTerminalErrors();
  // Infinity satisfies the lower limit of 0.5, so it passes the argument checks and fails later
  // with its own code, 4.
  EXPECT_TRUE(std::isnan(CHIIN(0.5f, kInf)));
  EXPECT_EQ(N1RTY(1), 5);
  EXPECT_EQ(N1RCD(1), 4);
  const auto printed = testing::printedMessages(console.records());
  ASSERT_EQ(printed.size(), 1u);
  // A result of 0 from rfind with position 0 means the text starts with this prefix. The printed
  // form of the infinite DF after it is left open.
  EXPECT_EQ(printed[0].text.rfind(
                ".  Unable to bracket the value of the inverse chi-square at P = 5.000000E-01 "
                "with DF = ",
                0),
            0u)
      << printed[0].text;
}

TEST_F(ChiSquaredMessages, InvalidProbabilityStopsTheRunByDefault) {
  EXPECT_THROW(CHIIN(0.0f, 1.0f), RunStopped);
}

TEST_F(ChiSquaredMessages, ValidArgumentsLeaveNoMessage) {
  EXPECT_GT(CHIIN(0.5f, 2.0f), 0.0f);
  EXPECT_EQ(N1RTY(1), 0);
  EXPECT_EQ(console.text(), "");
}

// The bounds themselves: DF = 0.5 is allowed and the float just below it is
// not; P is allowed up to the float just below 1 and refused at -0.
TEST_F(ChiSquaredMessages, ArgumentsAtTheBoundsOfTheirRanges) {
  // The float just below 1 is 0.99999994, or 0.9999999 to seven digits, so taking P at its decimal
  // value must not round it up to the refused 1. Negative zero compares equal to zero and is
  // refused like it.
  const struct {
    float p;
    float df;
    int code;  // 0 for an accepted pair
  } cases[] = {
      {0.5f, 0.5f, 0},
      {0.5f, std::nextafter(0.5f, 0.0f), 3},
      {std::nextafter(1.0f, 0.0f), 1.0f, 0},
      {1.0e-6f, 1.0f, 0},
      {-0.0f, 1.0f, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "P " << c.p << " DF " << c.df);
    // An accepted pair follows a refused one, so the state is cleared to keep the earlier type 5
    // from being read as its result. The request to keep running is made again after the reset.
    resetErrorState();
    testing::keepRunningOnTerminalErrors();
    console.clear();
    const float x = CHIIN(c.p, c.df);
    if (c.code == 0) {
      EXPECT_TRUE(std::isfinite(x) && x > 0.0f) << x;
      EXPECT_EQ(N1RTY(1), 0);
      EXPECT_EQ(console.text(), "");
    } else {
      EXPECT_TRUE(std::isnan(x));
      EXPECT_EQ(N1RTY(1), 5);
      EXPECT_EQ(N1RCD(1), c.code);
    }
  }
}

}  // namespace
}  // namespace pctdiff
