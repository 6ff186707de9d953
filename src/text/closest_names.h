#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pctdiff::text {

// Names close to a name that was not found, for a message's "did you
// mean": a column a user misspelt (`time` for `futime`, `Age` for `age`).

// The most edits a suggested name may be from the word, whatever its
// length; a word of n characters allows n / 2 edits up to this.
inline constexpr std::size_t kMostSuggestionEdits = 3;

// The number of single-character edits (insertions, deletions,
// substitutions, and swaps of two neighbouring characters) that turn
// `from` into `to`, letters compared without their case. Bytes are
// compared one by one.
std::size_t editDistance(std::string_view from, std::string_view to);

// The names of `names` to suggest for `word`, in the order of `names`:
// those that differ from it in letter case only, when there are any;
// otherwise those at the least edit distance from it, when that distance
// is at most half the word's length (at least 1, at most
// kMostSuggestionEdits). Empty when none is close; `word` itself is never
// suggested.
std::vector<std::string> closestNames(std::string_view word, const std::vector<std::string>& names);

}  // namespace pctdiff::text
