/*
 * Checks how a data range becomes an axis with round tick steps, and how numbers become label
 * text. The tick tests use a table of exact results, including ranges that are empty, reversed or
 * not finite, and then a sweep over many ranges that checks general properties instead of values.
 * The text tests compare strings, since rounding, a stray minus sign or leftover binary digits
 * would show up in a label.
 */
#include "plot/axis_ticks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "text/shortest_text.h"

namespace pctdiff::plot {
namespace {

// The first four fields are the arguments of niceTicks and the rest are the axis expected from
// them.
struct TickCase {
  double lo;
  double hi;
  int maxTicks;
  bool widen;
  double step;
  double axisLo;
  double axisHi;
  std::size_t count;
  int decimals;
};

TEST(NiceTicks, StepsEndsAndDecimals) {
  // For 0 to 11.5244 without widening, step 2 gives the ticks 0 to 10, six in all, and the upper
  // end stays at 11.5244. For -990.2 to 989.7 widened, step 200 gives 11 ticks from -1000 to 1000,
  // where step 100 would need 21. The range from -1e308 to 1e308 has finite ends, but its width
  // overflows a double, so it is replaced by 0 to 1.
  const TickCase cases[] = {
      {0.0, 1.0, 6, false, 0.2, 0.0, 1.0, 6, 1},
      {0.0, 999.0, 11, true, 100.0, 0.0, 1000.0, 11, 0},
      {-990.2, 989.7, 11, true, 200.0, -1000.0, 1000.0, 11, 0},
      {0.0, 11.5244, 7, false, 2.0, 0.0, 11.5244, 6, 0},
      {0.0013, 0.0047, 5, true, 0.001, 0.001, 0.005, 5, 3},
      // 0.2 would need 7 ticks once the ends are widened to its multiples.
      {0.05, 1.05, 6, true, 0.5, 0.0, 1.5, 4, 1},
      {-0.37, -0.12, 8, true, 0.05, -0.4, -0.1, 7, 2},
      {-0.37, -0.12, 6, true, 0.1, -0.4, -0.1, 4, 1},
      {3.0e6, 7.5e6, 6, true, 1.0e6, 3.0e6, 8.0e6, 6, 0},
      // Degenerate ranges: widened by a unit of their magnitude, swapped,
      // or replaced.
      {5.0, 5.0, 5, true, 0.5, 4.0, 6.0, 5, 1},
      {0.0, 0.0, 3, true, 1.0, -1.0, 1.0, 3, 0},
      {1.0, 0.0, 6, false, 0.2, 0.0, 1.0, 6, 1},
      {std::numeric_limits<double>::quiet_NaN(), 4.0, 6, false, 0.2, 0.0, 1.0, 6, 1},
      {0.0, std::numeric_limits<double>::infinity(), 6, false, 0.2, 0.0, 1.0, 6, 1},
      {-1.0e308, 1.0e308, 6, false, 0.2, 0.0, 1.0, 6, 1},
      // Ranges narrower than a billionth of their magnitude: widened about
      // their middle to that width, whose ends stay the axis's unwidened.
      {1.0, 1.0 + 1e-12, 3, false, 5e-10, 0.9999999995005, 1.0000000005005001, 2, 10},
      {1.0, 1.0 + 1e-12, 11, true, 2e-10, 0.99999999939999995, 1.0000000006, 7, 10},
      {-2000.0, -2000.0 + 1e-10, 5, false, 5e-7, -2000.0000009999501, -1999.9999989999499, 4, 7},
      {1.0e300,
       1.0e300 * (1 + 1e-15),
       3,
       true,
       1.0e291,
       1.0e300 - 1.0e291,
       1.0e300 + 1.0e291,
       3,
       0},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << c.lo << ", " << c.hi << "] max " << c.maxTicks
                                    << (c.widen ? " widened" : ""));
    const AxisTicks axis = niceTicks(c.lo, c.hi, c.maxTicks, c.widen);
    EXPECT_DOUBLE_EQ(axis.step, c.step);
    EXPECT_DOUBLE_EQ(axis.lo, c.axisLo);
    EXPECT_DOUBLE_EQ(axis.hi, c.axisHi);
    ASSERT_EQ(axis.ticks.size(), c.count);
    EXPECT_EQ(axis.decimals, c.decimals);
  }
}

TEST(NiceTicks, EveryTickIsANiceMultipleInsideTheAxis) {
  for (const double lo : {-1234.5, -3.3, 0.0, 0.07, 17.0}) {
    for (const double width : {1e-3, 0.37, 1.0, 9.99, 250.0, 7.5e4}) {
      for (const int maxTicks : {2, 5, 11}) {
        for (const bool widen : {false, true}) {
          const AxisTicks axis = niceTicks(lo, lo + width, maxTicks, widen);
          SCOPED_TRACE(testing::Message() << lo << " + " << width << " max " << maxTicks);
          // Dividing by the power of ten at or below the step leaves its leading factor: 0.2 / 0.1
          // = 2. The comparisons allow for rounding in pow and in the division.
          const double mantissa = axis.step / std::pow(10.0, std::floor(std::log10(axis.step)));
          EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 ||
                      std::fabs(mantissa - 5) < 1e-9)
              << axis.step;
          // A widened axis may need three ticks even when two are asked for: -3.3 to 6.69 has 0
          // inside it, so multiples of any step must include one below, 0 and one above.
          EXPECT_LE(axis.ticks.size(), static_cast<std::size_t>(std::max(maxTicks, widen ? 3 : 2)));
          // Without widening, the range may contain just one multiple of the step; widened ends
          // are ticks themselves, so there are at least two.
          EXPECT_GE(axis.ticks.size(), widen ? 2u : 1u);
          // Rounding error grows with the size of the ends, not with the width, so a narrow range
          // near -1234.5 needs slack on the scale of 1234.5.
          const double slack = 1e-12 * std::max({axis.step, std::fabs(lo), std::fabs(lo + width)});
          EXPECT_LE(axis.lo, lo + slack);
          EXPECT_GE(axis.hi, lo + width - slack);
          for (const double tick : axis.ticks) {
            EXPECT_GE(tick, axis.lo - slack);
            EXPECT_LE(tick, axis.hi + slack);
            const double multiple = tick / axis.step;
            EXPECT_NEAR(multiple, std::round(multiple), 1e-9 * std::max(1.0, std::fabs(multiple)));
          }
        }
      }
    }
  }
}

TEST(ValueTexts, ReadableNumbers) {
  // About five significant digits are kept and trailing zeros dropped, so 3.000015 reads 3. Whole
  // digits are not cut: 123456.7 gives 123457, not a rounded 123460.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {28.604012, "28.604"},
      {3.000015, "3"},
      {60.900017, "60.9"},
      {79.0589, "79.059"},
      {-11.999986, "-12"},
      {9.99996, "10"},
      {0.5, "0.5"},
      {0.001234, "0.001234"},
      {1.5e-5, "1.5e-05"},
      {4567.891, "4567.9"},
      {123456.7, "123457"},
      {-0.0, "0"},
      {-0.000001, "-1e-06"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(valueText(c.value), c.text) << c.value;
  // A value that rounds to zero loses its minus sign, so no axis shows -0.00.
  EXPECT_EQ(tickLabel(-0.0001, 2), "0.00");
  EXPECT_EQ(tickLabel(0.1 + 0.2, 1), "0.3");
  EXPECT_EQ(tickLabel(-1000.0, 0), "-1000");
}

TEST(ValueTexts, LevelsAsTheUserWroteThem) {
  const struct {
    double p;
    const char* p_text;
    const char* level_text;
  } cases[] = {
      {0.999, "0.999", "0.001"},
      {0.5, "0.5", "0.5"},
      {0.25, "0.25", "0.75"},
      {0.1, "0.1", "0.9"},
      {0.123456, "0.123456", "0.876544"},
      {1e-7, "0.0000001", "0.9999999"},
      {0.30000000000000004, "0.30000000000000004", "0.69999999999999996"},
  };
  // The complement has to come out in decimal form: 1 - 0.999 in double arithmetic is about
  // 0.0010000000000000009, and its shortest text would not be 0.001.
  for (const auto& c : cases) {
    EXPECT_EQ(text::shortestFixedText(c.p), c.p_text);
    EXPECT_EQ(complementText(c.p), c.level_text);
  }
}

}  // namespace
}  // namespace pctdiff::plot
