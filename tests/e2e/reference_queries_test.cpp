// Every query of the reference list, answered by the program on the
// reference data sets and compared with the independent derivation.

#include <gtest/gtest.h>

#include <cmath>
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

void expectLimit(double expected, double printed, const char* name, const std::string& query) {
  if (std::isnan(printed)) {
    // F10.6 shows asterisks for 1000 or more and for -100 or less.
    EXPECT_TRUE(expected >= 1000.0 - 0.1 || expected <= -100.0 + 0.1) << name << " " << query;
  } else {
    EXPECT_NEAR(printed, expected, 0.1 + 1e-6) << name << " " << query;
  }
}

TEST(ReferenceQueries, EveryQueryMatchesTheIndependentDerivation) {
  const std::vector<ReferenceQuery> queries = readQueries();
  ASSERT_EQ(queries.size(), 15u);
  for (const ReferenceQuery& query : queries) {
    const std::string name = query.dataSet + " z=" + query.covariates + " p=" + query.p;
    const std::string answers =
        sizesAnswers(query.dataSet) + query.covariates + "\n" + query.p + "\n0\n";
    const ProgramRun run =
        runPctdiff(std::string(PCTDIFF_REFERENCE_DIR) + "/" + query.dataSet + ".txt", answers);
    if (query.refused) {
      // After the refusal the covariates are asked again and the script ends.
      EXPECT_TRUE(contains(run, " Enter the suitable value of p or covariates")) << name;
      EXPECT_FALSE(contains(run, "       95% (LCI, UCI),         90% (LCI, UCI)")) << name;
      EXPECT_EQ(run.status, 1) << name;
      continue;
    }
    EXPECT_EQ(run.status, 0) << name << "\n" << run.output;
    std::size_t label = 0;
    while (label < run.lines.size() &&
           run.lines[label].find("th percentile survival times") == std::string::npos) {
      ++label;
    }
    ASSERT_LT(label + 7, run.lines.size()) << name << "\n" << run.output;
    const std::string& times = run.lines[label + 1];
    ASSERT_EQ(times.size(), 27u) << name;
    const double Q1 = field(times.substr(1, 10));
    const double Q2 = field(times.substr(17, 10));
    EXPECT_NEAR(Q1, query.values[0], 1e-3 * std::fabs(query.values[0])) << name;
    EXPECT_NEAR(Q2, query.values[1], 1e-3 * std::fabs(query.values[1])) << name;
    const std::string& difference = run.lines[label + 3];
    ASSERT_EQ(difference.size(), 46u) << name;
    EXPECT_NEAR(field(difference.substr(34)), query.values[2], 2e-3 * std::fabs(query.values[2]))
        << name;
    const std::string& limits = run.lines[label + 6];
    ASSERT_EQ(limits.size(), 48u) << name << "\n" << run.output;
    expectLimit(query.values[3], field(limits.substr(2, 10)), "L95", name);
    expectLimit(query.values[4], field(limits.substr(13, 10)), "U95", name);
    expectLimit(query.values[5], field(limits.substr(26, 10)), "L90", name);
    expectLimit(query.values[6], field(limits.substr(37, 10)), "U90", name);
  }
}

}  // namespace
}  // namespace pctdiff::e2e
