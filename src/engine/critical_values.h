#pragma once

namespace pctdiff {

// The two levels of every interval, and of the quantiles that calibrate
// their critical values.
inline constexpr double kIntervalLevel95 = 0.95;
inline constexpr double kIntervalLevel90 = 0.90;

// The critical values of the 95% and 90% intervals.
struct CriticalValues {
  double crit95 = 0.0;
  double crit90 = 0.0;
};

// The critical values of each limit of the 95% and 90% intervals: the
// lower limit is the smallest difference accepted with `lower95`, the upper
// limit the largest accepted with `upper95` (likewise at 90%). The test
// and a calibration that treats both sides alike give both limits one
// value (bothLimits); the calibration with balanced tails gives each side
// its own.
struct LimitCriticalValues {
  double lower95 = 0.0;
  double upper95 = 0.0;
  double lower90 = 0.0;
  double upper90 = 0.0;
};

// One critical value per level for both limits.
inline LimitCriticalValues bothLimits(double crit95, double crit90) {
  return {crit95, crit95, crit90, crit90};
}

// The chi-squared(1) points of the levels 0.95 and 0.90 (the decimal
// levels, not their nearest doubles), written with more digits than a
// double holds so that each is the double nearest the true quantile:
// 0x1.ebb4ec31e7ef9p+1 and 0x1.5a4f3f769f935p+1. A quantile routine called
// with the double 0.95, which lies 4.4e-18 below the level, returns a
// point 3 ulps lower. The digits come from a 300-bit computation,
// tests/engine/chi_squared_points.py.
inline constexpr double kChiSquaredPoint95 = 3.8414588206941259583613754373626;
inline constexpr double kChiSquaredPoint90 = 2.7055434540954145670730322723827;

// The test's critical values in double precision: kChiSquaredPoint95 and
// kChiSquaredPoint90. Every user of the double engine takes them from here;
// the dialogue keeps its own single-precision values
// (dialogueCriticalValues).
CriticalValues testCriticalValues();

}  // namespace pctdiff
