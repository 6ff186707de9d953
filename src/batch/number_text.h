#pragma once

#include <string>

namespace pctdiff::batch {

// Numbers as the text report shows them to a person. The machine-readable
// writers use text::shortestText, which reads back as the same value.

// `value` with kReadableDigits significant digits for a person, in fixed
// notation from 1e-4 up to 1e15 and in exponent notation beyond; trailing
// zeros are dropped. Never asterisks, at any scale.
inline constexpr int kReadableDigits = 6;
std::string readableText(double value);

}  // namespace pctdiff::batch
