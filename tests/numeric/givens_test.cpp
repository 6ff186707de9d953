#include "numeric/givens.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "support/test_support.h"

namespace pctdiff {
namespace {

using testing::kNaN;
constexpr double kGammaSquared = 4096.0 * 4096.0;

// The weighted rows sqrt(d1)*(x, a...) and sqrt(d2)*(y, b...) stand for the
// true rows. The transformation must zero the second component and be an
// orthogonal rotation of the true rows: weighted norms and the weighted
// inner product of any two columns are preserved.
TEST(ModifiedGivens, RotatesTheWeightedRowsAndZerosTheSecond) {
  struct Case {
    float d1, d2, x1, y1;
    float expectedFlag;
  };
  const std::vector<Case> cases = {
      {1.0f, 1.0f, 3.0f, 1.0f, 0.0f},  // |d1 x1^2| > |d2 y1^2|: H = [1 h12; h21 1]
      {1.0f, 1.0f, 0.5f, 2.0f, 1.0f},  // otherwise: H = [h11 1; -1 h22]
      {2.5f, 0.75f, -1.3f, 0.4f, 0.0f},
      {0.3f, 7.0f, 1.1f, -2.2f, 1.0f},
      {1e-9f, 1.0f, 1.0f, 1e-6f, -1.0f},  // d1 below 1/gamma^2: rescaled
      {3e8f, 1.0f, 1.0f, 1.0f, -1.0f},    // d1 above gamma^2: rescaled
      {1.0f, 1e-9f, 1.0f, 2.0f, -1.0f},   // d2 ends below 1/gamma^2
      {1.0f, 5e-8f, 1.0f, 1e3f, -1.0f},   // d1 and d2 swap: d2 ends small
  };
  const std::vector<float> a = {0.7f, -1.9f, 2.3f};
  const std::vector<float> b = {-0.4f, 0.6f, 1.7f};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "d1 " << c.d1 << " d2 " << c.d2 << " x1 " << c.x1 << " y1 " << c.y1);
    float d1 = c.d1;
    float d2 = c.d2;
    float x1 = c.x1;
    float param[5] = {kNaN, kNaN, kNaN, kNaN, kNaN};
    SROTMG(d1, d2, x1, c.y1, param);
    EXPECT_EQ(param[0], c.expectedFlag);
    EXPECT_GT(d1, 1.0 / kGammaSquared);
    EXPECT_LT(d1, kGammaSquared);
    EXPECT_GT(std::fabs(d2), 1.0 / kGammaSquared);
    EXPECT_LT(std::fabs(d2), kGammaSquared);

    std::vector<float> row1 = {c.x1, a[0], a[1], a[2]};
    std::vector<float> row2 = {c.y1, b[0], b[1], b[2]};
    SROTM(4, row1.data(), 1, row2.data(), 1, param);
    const double before =
        static_cast<double>(c.d1) * c.x1 * c.x1 + static_cast<double>(c.d2) * c.y1 * c.y1;
    EXPECT_NEAR(row1[0], x1, 4 * FLT_EPSILON * std::fabs(x1));
    EXPECT_NEAR(static_cast<double>(d1) * x1 * x1, before, 8 * FLT_EPSILON * before);
    EXPECT_NEAR(std::sqrt(std::fabs(d2)) * row2[0], 0.0, 8 * FLT_EPSILON * std::sqrt(before));

    auto weighted = [](double w1, double w2, double p1, double p2, double q1, double q2) {
      return w1 * p1 * q1 + w2 * p2 * q2;
    };
    const std::vector<float> original1 = {c.x1, a[0], a[1], a[2]};
    const std::vector<float> original2 = {c.y1, b[0], b[1], b[2]};
    for (int j = 0; j < 4; ++j) {
      for (int k = j; k < 4; ++k) {
        const double expected =
            weighted(c.d1, c.d2, original1[j], original2[j], original1[k], original2[k]);
        const double scale =
            std::sqrt(weighted(c.d1, c.d2, original1[j], original2[j], original1[j], original2[j]) *
                      weighted(c.d1, c.d2, original1[k], original2[k], original1[k], original2[k]));
        EXPECT_NEAR(weighted(d1, d2, row1[j], row2[j], row1[k], row2[k]),
                    expected,
                    16 * FLT_EPSILON * scale)
            << "columns " << j << ", " << k;
      }
    }
  }
}

TEST(ModifiedGivens, DegenerateInputs) {
  // Nothing to eliminate: H is the identity and the inputs stay.
  for (auto [d2, y1] : {std::pair{1.0f, 0.0f}, std::pair{0.0f, 3.0f}}) {
    float d1 = 2.0f, dd2 = d2, x1 = 1.5f;
    float param[5] = {0.0f, 9.0f, 9.0f, 9.0f, 9.0f};
    SROTMG(d1, dd2, x1, y1, param);
    EXPECT_EQ(param[0], -2.0f);
    EXPECT_EQ(d1, 2.0f);
    EXPECT_EQ(dd2, d2);
    EXPECT_EQ(x1, 1.5f);
  }
  // A negative first weight: everything is zeroed.
  {
    float d1 = -1.0f, d2 = 1.0f, x1 = 2.0f;
    float param[5];
    SROTMG(d1, d2, x1, 3.0f, param);
    EXPECT_EQ(param[0], -1.0f);
    EXPECT_EQ(d1, 0.0f);
    EXPECT_EQ(d2, 0.0f);
    EXPECT_EQ(x1, 0.0f);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(param[i], 0.0f);
  }
  // An empty first row takes the second row over: H = [0 1; -1 0].
  {
    float d1 = 0.0f, d2 = 2.0f, x1 = 0.0f;
    float param[5] = {kNaN, kNaN, kNaN, kNaN, kNaN};
    SROTMG(d1, d2, x1, -1.5f, param);
    EXPECT_EQ(param[0], 1.0f);
    EXPECT_EQ(param[1], 0.0f);
    EXPECT_EQ(param[4], 0.0f);
    EXPECT_EQ(d1, 2.0f);
    EXPECT_EQ(d2, 0.0f);
    EXPECT_EQ(x1, -1.5f);
  }
  // An infinite weight cannot be rescaled: it is left infinite and the rest
  // of the construction goes on as for finite weights. With the first weight
  // infinite H = [1 0; -1 1] (flag 0); with the second, the rows swap roles
  // and H = [0 1; -1 1] (flag 1).
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float d1, d2;
    float flag, h21, h12, h11, h22;  // only the elements the flag uses
    float d1Out, d2Out;
  } infinite[] = {
      {inf, 1.0f, 0.0f, -1.0f, 0.0f, kNaN, kNaN, inf, 1.0f},
      {1.0f, inf, 1.0f, kNaN, kNaN, 0.0f, 1.0f, inf, 1.0f},
  };
  for (const auto& c : infinite) {
    SCOPED_TRACE(::testing::Message() << "d1 " << c.d1 << ", d2 " << c.d2);
    float d1 = c.d1, d2 = c.d2, x1 = 1.0f;
    float param[5] = {kNaN, kNaN, kNaN, kNaN, kNaN};
    SROTMG(d1, d2, x1, 1.0f, param);
    EXPECT_EQ(param[0], c.flag);
    if (c.flag == 0.0f) {
      EXPECT_EQ(param[2], c.h21);
      EXPECT_EQ(param[3], c.h12);
      EXPECT_TRUE(std::isnan(param[1]) && std::isnan(param[4])) << "unused elements written";
    } else {
      EXPECT_EQ(param[1], c.h11);
      EXPECT_EQ(param[4], c.h22);
      EXPECT_TRUE(std::isnan(param[2]) && std::isnan(param[3])) << "unused elements written";
    }
    EXPECT_EQ(d1, c.d1Out);
    EXPECT_EQ(d2, c.d2Out);
    EXPECT_EQ(x1, 1.0f);
  }
}

// A negative second weight whose product with the second component
// underflows passes the sign test, and the rows swap roles: the new first
// weight is negative. The rescaling must judge it by its magnitude and end;
// the transformation still preserves the weighted (indefinite) inner product.
TEST(ModifiedGivens, NegativeFirstWeightAfterTheSwapIsRescaledAndReturns) {
  struct Case {
    float d2, x1, y1;
    float flag;  // 1 for the swap alone, -1 once rescaling made H full
  };
  const std::vector<Case> cases = {
      {-1.0f, 1e-30f, 1e-23f, 1.0f},    // new first weight -1: already in range
      {-1e-9f, 1e-30f, 1e-19f, -1.0f},  // new first weight -1e-9: rescaled by gamma^2
  };
  const float a[2] = {0.7f, -1.9f};
  const float b[2] = {-0.4f, 0.6f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d2);
    float d1 = 1.0f, d2 = c.d2, x1 = c.x1;
    float param[5] = {kNaN, kNaN, kNaN, kNaN, kNaN};
    SROTMG(d1, d2, x1, c.y1, param);
    EXPECT_EQ(param[0], c.flag);
    EXPECT_LT(d1, 0.0f);
    EXPECT_GT(std::fabs(d1), 1.0 / kGammaSquared);
    EXPECT_LT(std::fabs(d1), kGammaSquared);
    std::vector<float> row1 = {a[0], a[1]};
    std::vector<float> row2 = {b[0], b[1]};
    SROTM(2, row1.data(), 1, row2.data(), 1, param);
    for (int j = 0; j < 2; ++j) {
      for (int k = j; k < 2; ++k) {
        const double before = 1.0 * a[j] * a[k] + static_cast<double>(c.d2) * b[j] * b[k];
        const double after = static_cast<double>(d1) * row1[j] * row1[k] +
                             static_cast<double>(d2) * row2[j] * row2[k];
        EXPECT_NEAR(after, before, 1e-5 * std::fabs(before)) << "columns " << j << ", " << k;
      }
    }
  }
}

// Each flag reads only its own elements of H; the others hold NaN here.
TEST(ModifiedGivens, ApplyEachFlagWithStrides) {
  struct Case {
    float param[5];
    float h11, h12, h21, h22;
  };
  const std::vector<Case> cases = {
      {{-1.0f, 0.5f, -2.0f, 3.0f, 1.5f}, 0.5f, 3.0f, -2.0f, 1.5f},
      {{0.0f, kNaN, -0.25f, 0.75f, kNaN}, 1.0f, 0.75f, -0.25f, 1.0f},
      {{1.0f, 2.5f, kNaN, kNaN, -0.5f}, 2.5f, 1.0f, -1.0f, -0.5f},
      {{-2.0f, kNaN, kNaN, kNaN, kNaN}, 1.0f, 0.0f, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param[0]);
    std::vector<float> x = {1.0f, 100.0f, 2.0f, 100.0f, 3.0f};  // stride 2
    std::vector<float> y = {-4.0f, 5.0f, 6.0f};                 // stride -1: 6, 5, -4
    SROTM(3, x.data(), 2, y.data(), -1, c.param);
    const float w[3] = {1.0f, 2.0f, 3.0f};
    const float z[3] = {6.0f, 5.0f, -4.0f};
    const std::vector<float> expectedX = {c.h11 * w[0] + c.h12 * z[0],
                                          100.0f,
                                          c.h11 * w[1] + c.h12 * z[1],
                                          100.0f,
                                          c.h11 * w[2] + c.h12 * z[2]};
    const std::vector<float> expectedY = {
        c.h21 * w[2] + c.h22 * z[2], c.h21 * w[1] + c.h22 * z[1], c.h21 * w[0] + c.h22 * z[0]};
    EXPECT_EQ(x, expectedX);
    EXPECT_EQ(y, expectedY);
  }
  float x = 1.0f, y = 2.0f;
  const float param[5] = {-1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  SROTM(0, &x, 1, &y, 1, param);
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(y, 2.0f);
}

// A weight that lands exactly on a bound of its range, 4096^-2 or 4096^2,
// is rescaled (the range is open): the rotation has flag 0 with u rounding
// to 1, so each weight keeps its value, and the rescaling makes H full with
// the rows of the rescaled weight divided or multiplied by 4096. Worked by
// hand from the definitions; every value is exact.
TEST(ModifiedGivens, WeightsExactlyAtTheBoundsOfTheirRangeAreRescaled) {
  struct Case {
    const char* name;
    float d1, d2, x1, y1;
    float expectedD1, expectedD2, expectedX1;
    float h11, h21, h12, h22;
  };
  const float g = 4096.0f;
  const float low = 1.0f / (g * g);  // 2^-24
  const float high = g * g;          // 2^24
  const std::vector<Case> cases = {
      // h12 = 0.5, h21 = -2^-25, u = 1 + 2^-26 -> 1.
      {"first weight at the lower bound",
       low,
       1.0f,
       1.0f,
       0x1p-25f,
       1.0f,
       1.0f,
       1.0f / g,
       1.0f / g,
       -0x1p-25f,
       0.5f / g,
       1.0f},
      // h12 = 2^-54, h21 = -2^-30: u = 1.
      {"first weight at the upper bound",
       high,
       1.0f,
       1.0f,
       0x1p-30f,
       1.0f,
       1.0f,
       g,
       g,
       -0x1p-30f,
       0x1p-54f * g,
       1.0f},
      // h12 = 2^-24, h21 = -1: u = 1 + 2^-24, a tie, rounds to 1.
      {"second weight at the lower bound",
       1.0f,
       low,
       1.0f,
       1.0f,
       1.0f,
       1.0f,
       1.0f,
       1.0f,
       -1.0f / g,
       low,
       1.0f / g},
      // h12 = 2^-6, h21 = -2^-30: u = 1.
      {"second weight at the upper bound",
       1.0f,
       high,
       1.0f,
       0x1p-30f,
       1.0f,
       1.0f,
       1.0f,
       1.0f,
       -0x1p-30f * g,
       0x1p-6f,
       g},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float d1 = c.d1, d2 = c.d2, x1 = c.x1;
    float param[5] = {kNaN, kNaN, kNaN, kNaN, kNaN};
    SROTMG(d1, d2, x1, c.y1, param);
    EXPECT_EQ(param[0], -1.0f);
    EXPECT_EQ(d1, c.expectedD1);
    EXPECT_EQ(d2, c.expectedD2);
    EXPECT_EQ(x1, c.expectedX1);
    EXPECT_EQ(param[1], c.h11);
    EXPECT_EQ(param[2], c.h21);
    EXPECT_EQ(param[3], c.h12);
    EXPECT_EQ(param[4], c.h22);
  }
}

}  // namespace
}  // namespace pctdiff
