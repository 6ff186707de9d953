#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pctdiff::batch {

// The numbers of the command line, each read strictly: nothing but the
// number, no blank, no other base, no wrapping past the largest value. The
// messages quote the text as given and say what is wrong with it; the
// caller puts the option in front.

// Parses `text`, the value of `option` ("--bootstrap"), as a whole number
// from `lowest` to `highest`: decimal digits only (leading zeros allowed).
// `rangeNote`, when not empty, follows the highest value in the messages
// ("2^64 - 1"). Throws UsageProblem "OPTION: \"TEXT\" ..." with one of: is
// empty; is not a whole number (decimal digits only); is negative (the
// range is L to H), for a minus sign before digits; is not in the range L
// to H, for digits of any length outside it.
std::uint64_t wholeNumberOption(std::string_view option,
                                const std::string& text,
                                std::uint64_t lowest,
                                std::uint64_t highest,
                                std::string_view rangeNote = {});

// What is wrong with `text` as a real number, as parseReal reads it (a
// sign, a point and an exponent allowed), or nothing, with `value` set:
// "is empty", "is not a number", or "is beyond the range of double
// precision". The caller puts the culprit and the quoted text in front.
std::optional<std::string> realNumberProblem(const std::string& text, double& value);

}  // namespace pctdiff::batch
