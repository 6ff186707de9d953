#include "engine/critical_values.h"

#include <gtest/gtest.h>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>
#include <cmath>
#include <string>

namespace pctdiff {
namespace {

using Wide = boost::multiprecision::cpp_bin_float_50;

// The chi-squared(1) quantile of the decimal level `level`, in 50 digits.
Wide widePoint(const std::string& level) {
  return boost::math::quantile(boost::math::chi_squared_distribution<Wide>(1), Wide(level));
}

TEST(CriticalValues, AreTheDoublesNearestTheChiSquaredPointsOfTheDecimalLevels) {
  // The engine's points against an independent 50-digit computation: no
  // double lies nearer the true quantile than the engine's, on either side.
  const CriticalValues test = testCriticalValues();
  struct Case {
    std::string level;
    double point;
  };
  for (const Case& c : {Case{"0.95", test.crit95}, Case{"0.90", test.crit90}}) {
    const Wide truth = widePoint(c.level);
    const Wide error = abs(Wide(c.point) - truth);
    for (const double neighbour : {std::nextafter(c.point, 0.0), std::nextafter(c.point, 10.0)}) {
      EXPECT_LT(error, abs(Wide(neighbour) - truth)) << c.level << ": " << c.point;
    }
    EXPECT_EQ(c.point, static_cast<double>(truth)) << c.level;
  }
}

}  // namespace
}  // namespace pctdiff
