// Names suggested for a misspelt one: letter case first, then the least
// edit distance within a bound that grows with the word.

#include "text/closest_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pctdiff::text {
namespace {

TEST(ClosestNames, EditDistanceCountsInsertionsDeletionsSubstitutionsAndSwaps) {
  const struct {
    const char* from;
    const char* to;
    std::size_t distance;
  } cases[] = {
      {"", "", 0},
      {"", "abc", 3},
      {"time", "futime", 2},
      {"time", "dtime", 1},
      {"Time", "time", 0},
      {"statsu", "status", 1},
      {"kappa", "lambda", 4},
      {"ca", "abc", 3},  // a swap is not edited again
      {"flc_grp", "flc.grp", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(editDistance(c.from, c.to), c.distance) << c.from << " -> " << c.to;
    EXPECT_EQ(editDistance(c.to, c.from), c.distance) << c.to << " -> " << c.from;
  }
}

TEST(ClosestNames, CaseOnlyFirstThenTheNearestWithinHalfTheWord) {
  // R's flchain and rotterdam.
  const std::vector<std::string> flchain = {"age",
                                            "sex",
                                            "sample.yr",
                                            "kappa",
                                            "lambda",
                                            "flc.grp",
                                            "creatinine",
                                            "mgus",
                                            "futime",
                                            "death",
                                            "chapter"};
  const std::vector<std::string> rotterdam = {
      "pid", "year", "age", "meno", "size", "grade", "nodes", "rtime", "recur", "dtime", "death"};
  const std::vector<std::string> cased = {"Age", "AGE", "agee"};
  const struct {
    const char* word;
    const std::vector<std::string>* names;
    std::vector<std::string> suggested;
  } cases[] = {
      {"time", &flchain, {"futime"}},
      {"time", &rotterdam, {"rtime", "dtime"}},
      {"Death", &flchain, {"death"}},
      {"age", &cased, {"Age", "AGE"}},  // case only, although agee is one edit away
      {"creatinin", &flchain, {"creatinine"}},
      {"status", &flchain, {}},
      {"x", &rotterdam, {}},
      {"age", &flchain, {}},  // the name itself is not suggested
      {"size", &rotterdam, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(closestNames(c.word, *c.names), c.suggested) << c.word;
  }
}

}  // namespace
}  // namespace pctdiff::text
