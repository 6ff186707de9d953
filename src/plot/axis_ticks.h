#pragma once

#include <string>
#include <vector>

namespace pctdiff::plot {

// Tick marks of one axis at "nice" numbers: multiples of a step that is
// 1, 2 or 5 times a power of ten.
//
// `lo` and `hi` are the axis ends (lo < hi once built), `step` the distance
// of two ticks, `ticks` the ascending multiples of `step` from lo to hi
// (both included when they are multiples), and `decimals` the number of
// decimals that writes every tick exactly at this step.
struct AxisTicks {
  double lo = 0.0;
  double hi = 1.0;
  double step = 0.1;
  int decimals = 1;
  std::vector<double> ticks;
};

// The smallest nice step that puts at most `maxTicks` ticks (taken as at
// least 2, and at least 3 with `widen`) on
// [lo, hi]. With `widen` the ends move outwards to the nearest multiples of
// the step; otherwise they stay and only the multiples inside are ticks.
// A range of zero width is widened by one unit of its magnitude (by 1 around
// zero), one narrower than a billionth of its magnitude to that width,
// reversed ends are swapped, and a range with a non-finite end or width is
// replaced by [0, 1], so the result is always a drawable axis.
AxisTicks niceTicks(double lo, double hi, int maxTicks, bool widen);

// A tick's label: the value with `decimals` decimals, with no minus sign on
// zero.
std::string tickLabel(double value, int decimals);

// A value written for a reader: five significant digits without trailing
// zeros and without an exponent from 1e-4 up to 1e5 (whole numbers above
// that), "inf", "-inf" or "nan" for those, and no minus sign on zero.
std::string valueText(double value);

// The survival level 1 - p of a level p in (0, 1), written with the
// decimals of text::shortestFixedText(p), so that p = 0.999 gives 0.001 and not the
// 0.00099998713 of the single-precision difference.
std::string complementText(float p);

}  // namespace pctdiff::plot
