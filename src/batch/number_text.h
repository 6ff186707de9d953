#pragma once

#include <string>

namespace pctdiff::batch {

// Numbers as the text report shows them to a person. The machine-readable
// writers use text::shortestText, which reads back as the same value.

// `value` with kReadableDigits significant digits for a person, in fixed
// notation from 1e-4 up to 1e15 and in exponent notation beyond; trailing
// zeros are dropped. Never asterisks, at any scale. A value that is not
// finite (a coefficient that runs away, a statistic the fit leaves
// undefined, an infinite critical value) shows as kNotFiniteText, where the
// CSV has an empty field and the JSON null; the report prints every number
// through here.
inline constexpr int kReadableDigits = 6;
inline constexpr const char* kNotFiniteText = "-";
std::string readableText(double value);

}  // namespace pctdiff::batch
