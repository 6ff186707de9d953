// Every query of the reference list, answered by the program on the
// reference data sets and compared with the independent derivation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run_pctdiff.h"

namespace pctdiff::e2e {
namespace {

struct ReferenceQuery {
  std::string dataSet;
  std::string covariates;
  std::string p;
  bool refused = false;
  double values[7] = {};  // Q1 Q2 Q1-Q2 L95 U95 L90 U90
};

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  const auto last = text.find_last_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

std::vector<ReferenceQuery> readQueries() {
  std::ifstream in(std::string(PCTDIFF_REFERENCE_DIR) + "/queries.txt");
  std::vector<ReferenceQuery> queries;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> parts;
    std::stringstream fields(line);
    std::string part;
    while (std::getline(fields, part, '|')) parts.push_back(trim(part));
    ReferenceQuery query;
    query.dataSet = parts[0];
    query.covariates = parts[1];
    query.p = parts[2];
    query.refused = parts[3] == "REFUSED";
    if (!query.refused) {
      std::istringstream numbers(parts[3]);
      for (double& value : query.values) numbers >> value;
    }
    queries.push_back(query);
  }
  return queries;
}

// nobs1, nobs2 and nef of a reference data set.
std::string sizesAnswers(const std::string& dataSet) {
  std::ifstream in(std::string(PCTDIFF_REFERENCE_DIR) + "/" + dataSet + ".ref");
  std::map<std::string, std::string> keys;
  std::string key, value;
  while (in >> key && std::getline(in, value)) keys[key] = trim(value);
  return keys["nobs1"] + " " + keys["nobs2"] + "\n" + keys["nef"] + "\n";
}

// A printed fixed-point field, or NaN when it is shown as asterisks.
double field(const std::string& text) {
  if (text.find('*') != std::string::npos) return std::nan("");
  return std::stod(text);
}

// F10.6 holds the values from -99.9999995 to 999.9999995; a limit that far
// from that range (the reference may differ by one grid step) must come out
// as asterisks.
bool clearlyUnprintable(double limit) {
  return limit >= 1000.0 + 0.1 || limit <= -100.0 - 0.1;
}

void expectLimit(double expected,
                 const std::string& text,
                 const char* name,
                 const std::string& query) {
  const double printed = field(text);
  if (std::isnan(printed)) {
    EXPECT_EQ(text, "**********") << name << " " << query;
    // F10.6 shows asterisks for 1000 or more and for -100 or less.
    EXPECT_TRUE(expected >= 1000.0 - 0.1 || expected <= -100.0 + 0.1) << name << " " << query;
  } else {
    EXPECT_FALSE(clearlyUnprintable(expected)) << name << " " << query << ": " << text;
    EXPECT_NEAR(printed, expected, 0.1 + 1e-6) << name << " " << query;
  }
}

// The printed answer of the single query of a run: the texts of the two
// percentile times, the difference and the four limits.
struct PrintedAnswer {
  std::string Q1, Q2, difference;
  std::string limits[4];  // L95 U95 L90 U90
};

PrintedAnswer printedAnswer(const ProgramRun& run, const std::string& name) {
  PrintedAnswer answer;
  std::size_t label = 0;
  while (label < run.lines.size() &&
         run.lines[label].find("th percentile survival times") == std::string::npos) {
    ++label;
  }
  if (label + 7 >= run.lines.size()) {
    ADD_FAILURE() << name << ": no answer\n" << run.output;
    return answer;
  }
  const std::string& times = run.lines[label + 1];
  const std::string& difference = run.lines[label + 3];
  const std::string& limits = run.lines[label + 6];
  if (times.size() != 27u || difference.size() != 46u || limits.size() != 48u) {
    ADD_FAILURE() << name << ": answer lines of unexpected width\n" << run.output;
    return answer;
  }
  answer.Q1 = times.substr(1, 10);
  answer.Q2 = times.substr(17, 10);
  answer.difference = difference.substr(34);
  answer.limits[0] = limits.substr(2, 10);
  answer.limits[1] = limits.substr(13, 10);
  answer.limits[2] = limits.substr(26, 10);
  answer.limits[3] = limits.substr(37, 10);
  return answer;
}

const char* const kLimitNames[4] = {"L95", "U95", "L90", "U90"};

std::string answersFor(const ReferenceQuery& query) {
  return sizesAnswers(query.dataSet) + query.covariates + "\n" + query.p + "\n0\n";
}

TEST(ReferenceQueries, EveryQueryMatchesTheIndependentDerivation) {
  const std::vector<ReferenceQuery> queries = readQueries();
  ASSERT_EQ(queries.size(), 15u);
  for (const ReferenceQuery& query : queries) {
    const std::string name = query.dataSet + " z=" + query.covariates + " p=" + query.p;
    const ProgramRun run = runPctdiff(
        std::string(PCTDIFF_REFERENCE_DIR) + "/" + query.dataSet + ".txt", answersFor(query));
    if (query.refused) {
      // After the refusal the covariates are asked again and the script ends.
      EXPECT_TRUE(contains(run, " Enter the suitable value of p or covariates")) << name;
      EXPECT_FALSE(contains(run, "       95% (LCI, UCI),         90% (LCI, UCI)")) << name;
      EXPECT_EQ(run.status, 1) << name;
      continue;
    }
    EXPECT_EQ(run.status, 0) << name << "\n" << run.output;
    const PrintedAnswer answer = printedAnswer(run, name);
    if (answer.Q1.empty()) continue;
    EXPECT_NEAR(field(answer.Q1), query.values[0], 1e-3 * std::fabs(query.values[0])) << name;
    EXPECT_NEAR(field(answer.Q2), query.values[1], 1e-3 * std::fabs(query.values[1])) << name;
    EXPECT_NEAR(field(answer.difference), query.values[2], 2e-3 * std::fabs(query.values[2]))
        << name;
    for (int k = 0; k < 4; ++k) {
      expectLimit(query.values[3 + k], answer.limits[k], kLimitNames[k], name);
    }
  }
}

// The data file with every time of group 1 (its first nobs1 rows) moved by
// `shift` days.
std::string shiftedGroupOne(const std::string& dataSet, int shift) {
  std::ifstream ref(std::string(PCTDIFF_REFERENCE_DIR) + "/" + dataSet + ".ref");
  std::map<std::string, std::string> keys;
  std::string key, value;
  while (ref >> key && std::getline(ref, value)) keys[key] = trim(value);
  const int nobs1 = std::stoi(keys["nobs1"]);
  std::ifstream in(std::string(PCTDIFF_REFERENCE_DIR) + "/" + dataSet + ".txt");
  std::string shifted, line;
  for (int row = 1; std::getline(in, line); ++row) {
    if (row <= nobs1) {
      std::istringstream fields(line);
      double time = 0.0;
      fields >> time;
      std::string rest;
      std::getline(fields, rest);
      std::ostringstream moved;
      moved << time + shift << rest;
      line = moved.str();
    }
    shifted += line + "\n";
  }
  return shifted;
}

// A limit below -100 prints as asterisks, which says nothing about its
// value. The model is stratified by group, so moving every time of group 1
// by the same number of days leaves the fit unchanged and moves its
// percentile time, the difference and every limit by that number: on the
// moved data those limits print as numbers and are checked.
TEST(ReferenceQueries, LimitsPrintedAsAsterisksAreRightOnceGroupOneIsMoved) {
  int checked = 0;
  for (const ReferenceQuery& query : readQueries()) {
    if (query.refused) continue;
    double lowest = query.values[3];
    for (int k = 4; k < 7; ++k) lowest = std::min(lowest, query.values[k]);
    if (lowest > -100.0) continue;
    const int shift = 100 * static_cast<int>(std::ceil((-50.0 - lowest) / 100.0));
    const std::string name = query.dataSet + " z=" + query.covariates + " p=" + query.p +
                             " moved by " + std::to_string(shift);
    const std::string path =
        writeTempFile(query.dataSet + "_moved.txt", shiftedGroupOne(query.dataSet, shift));
    const ProgramRun run = runPctdiff(path, answersFor(query));
    std::remove(path.c_str());
    EXPECT_EQ(run.status, 0) << name << "\n" << run.output;
    const PrintedAnswer answer = printedAnswer(run, name);
    if (answer.Q1.empty()) continue;
    EXPECT_NEAR(field(answer.Q1), query.values[0] + shift, 1e-3 * std::fabs(query.values[0]))
        << name;
    EXPECT_NEAR(field(answer.Q2), query.values[1], 1e-3 * std::fabs(query.values[1])) << name;
    for (int k = 0; k < 4; ++k) {
      const double moved = query.values[3 + k] + shift;
      ASSERT_FALSE(clearlyUnprintable(moved)) << name;
      expectLimit(moved, answer.limits[k], kLimitNames[k], name);
      EXPECT_EQ(answer.limits[k].find('*'), std::string::npos) << kLimitNames[k] << " " << name;
    }
    ++checked;
  }
  // Ovarian at p = 0.25 and 0.1, kidney at p = 0.5.
  EXPECT_EQ(checked, 3);
}

}  // namespace
}  // namespace pctdiff::e2e
