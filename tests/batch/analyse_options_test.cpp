// The one usage text of `pctdiff analyse` and where else it appears: the
// manual page's option list made from it, and the README, which must name
// the same options.

#include "batch/analyse_options.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "support/test_support.h"

namespace pctdiff::batch {
namespace {

std::set<std::string> optionNames() {
  std::set<std::string> names;
  for (const OptionText& option : analyseOptionTexts()) {
    if (option.name != "DATA") names.emplace(option.name);
  }
  return names;
}

TEST(AnalyseOptions, TheReadmeNamesEveryOptionAndNoOther) {
  const std::string readme = pctdiff::testing::readFile(PCTDIFF_README);
  const std::string heading = "## Analysing a study file in one command";
  const std::size_t start = readme.find(heading);
  ASSERT_NE(start, std::string::npos);
  const std::size_t end = readme.find("\n## ", start + heading.size());
  const std::string section = readme.substr(start, end - start);
  std::set<std::string> named;
  const std::regex option("--[a-z]([a-z-]*[a-z])?");
  for (auto word = std::sregex_iterator(section.begin(), section.end(), option);
       word != std::sregex_iterator();
       ++word) {
    named.insert(word->str());
  }
  named.erase("--help");
  EXPECT_EQ(named, optionNames());
}

TEST(AnalyseOptions, TheManualPageListsEveryOptionEscapedForRoff) {
  const std::string roff = analyseOptionsRoff();
  EXPECT_EQ(pctdiff::testing::occurrences(roff, ".TP\n"),
            static_cast<std::ptrdiff_t>(optionNames().size()));
  for (const char* line : {".TP\n.BI \\-\\-time \" COL\"\nThe column of the survival",
                           ".TP\n.B \\-\\-no\\-header\nThe file has no header line",
                           ".BI \\-\\-p \" P[,P...]\"\n",
                           "the event code (\\-\\-event\\-value) and",
                           "(13,1 for 13.1)",
                           "group 1 - group 2"}) {
    EXPECT_NE(roff.find(line), std::string::npos) << line << "\n" << roff;
  }
  // No line starts with a roff control character other than the requests.
  const std::regex stray("\n[.'](?!TP\n|B |BI )");
  EXPECT_FALSE(std::regex_search(roff, stray)) << roff;
}

}  // namespace
}  // namespace pctdiff::batch
