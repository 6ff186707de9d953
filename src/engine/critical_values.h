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

// The test's critical values in double precision: the kIntervalLevel95 and
// kIntervalLevel90 points of the chi-squared distribution with one degree
// of freedom (3.841458820694124 and 2.705543454095414), unrounded. Every
// user of the double engine takes them from here; the dialogue keeps its
// own single-precision values (dialogueCriticalValues).
CriticalValues testCriticalValues();

}  // namespace pctdiff
