#pragma once

#include <string>

namespace pctdiff::batch {

// The shortest decimal text that reads back as the same single-precision
// value ("0.1", "28.604012", "1e+30"); "inf", "-inf" or "nan" for values
// that are not finite.
std::string shortestText(float value);
// The same for a double-precision value ("0.1", "3.0000000000000004").
std::string shortestText(double value);
// A result's number: as a single-precision value when `singlePrecision`
// (the dialogue engine's numbers), else as a double.
std::string shortestText(double value, bool singlePrecision);

// `value` with kReadableDigits significant digits for a person, in fixed
// notation from 1e-4 up to 1e15 and in exponent notation beyond; trailing
// zeros are dropped. Never asterisks, at any scale.
inline constexpr int kReadableDigits = 6;
std::string readableText(double value);

}  // namespace pctdiff::batch
