/*
 * Finds likely intended names for a mistyped one: closestNames tries names equal but for case,
 * then ranks the rest by editDistance. Both compare through folded, so case adds nothing to a
 * distance.
 */
#include "text/closest_names.h"

#include <algorithm>
#include <cctype>

namespace pctdiff::text {

namespace {

char folded(char c) {
  // std::tolower is undefined for negative values other than EOF, which a plain char can hold.
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool sameButCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return folded(x) == folded(y);
         });
}

}  // namespace

std::size_t editDistance(std::string_view from, std::string_view to) {
  // The optimal string alignment distance, by rows of the table of the
  // distances between prefixes: row i holds those of from's first i
  // characters.
  const std::size_t n = to.size();
  std::vector<std::size_t> before(n + 1);
  std::vector<std::size_t> previous(n + 1);
  std::vector<std::size_t> current(n + 1);
  for (std::size_t j = 0; j <= n; ++j) previous[j] = j;
  for (std::size_t i = 1; i <= from.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= n; ++j) {
      const bool same = folded(from[i - 1]) == folded(to[j - 1]);
      current[j] =
          std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
      // For "tiem" and "time" at i = j = 4 the last two characters are crossed: before[2] + 1 = 1
      // edit, not two.
      if (i > 1 && j > 1 && folded(from[i - 1]) == folded(to[j - 2]) &&
          folded(from[i - 2]) == folded(to[j - 1])) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    // Row i - 1 becomes before and row i previous; current takes the oldest buffer, which the next
    // pass overwrites.
    before.swap(previous);
    previous.swap(current);
  }
  return previous[n];
}

std::vector<std::string> closestNames(std::string_view word,
                                      const std::vector<std::string>& names) {
  std::vector<std::string> close;
  for (const std::string& name : names) {
    if (name != word && sameButCase(name, word)) close.push_back(name);
  }
  if (!close.empty()) return close;
  // One character allows 1 edit, five allow 2, six or more 3.
  const std::size_t allowed = std::clamp<std::size_t>(word.size() / 2, 1, kMostSuggestionEdits);
  std::size_t least = allowed + 1;
  for (const std::string& name : names) {
    if (name == word) continue;
    const std::size_t distance = editDistance(word, name);
    if (distance > allowed) continue;
    // A strictly nearer name discards those collected so far; ties accumulate.
    if (distance < least) {
      least = distance;
      close.clear();
    }
    if (distance == least) close.push_back(name);
  }
  return close;
}

}  // namespace pctdiff::text
