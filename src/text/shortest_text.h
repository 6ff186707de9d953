#pragma once

#include <string>

namespace pctdiff::text {

// The shortest decimal texts that read back as the same value.
//
// shortestText chooses fixed or exponent notation, whichever is shorter
// ("0.1", "28.604012", "1e+30", "1e-07"), as machine-readable output and
// messages write numbers: compact at any scale. shortestFixedText never
// uses an exponent ("0.0000001"), as a reader's text writes a level p,
// and so that the number of its decimals is that of the value as typed.
// Values that are not finite are "inf", "-inf" or "nan" ("-nan" for a
// negative NaN in shortestText).

// The shortest text that reads back as the same single-precision value.
std::string shortestText(float value);
// The same for a double-precision value ("0.1", "3.0000000000000004").
std::string shortestText(double value);
// A value as single precision when `singlePrecision` (the numbers of the
// dialogue's engine), else as a double.
std::string shortestText(double value, bool singlePrecision);

// The shortest fixed-point text that reads back as the same
// single-precision value ("0.999" for 0.999f, "0.0000001" for 1e-7f).
std::string shortestFixedText(float value);

}  // namespace pctdiff::text
