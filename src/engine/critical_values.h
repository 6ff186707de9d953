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

// The test's critical values in double precision: the kIntervalLevel95 and
// kIntervalLevel90 points of the chi-squared distribution with one degree
// of freedom (3.841458820694124 and 2.705543454095414), unrounded. Every
// user of the double engine takes them from here; the dialogue keeps its
// own single-precision values (dialogueCriticalValues).
CriticalValues testCriticalValues();

}  // namespace pctdiff
