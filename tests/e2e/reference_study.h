#pragma once

// The reference data sets as a study file of the analyse command would hold
// them: a header line, the rows of the two groups shuffled together, text
// group labels and status coded 1 (censored) / 2 (event); and the queries
// of the reference list.
//
// The shuffle interleaves the groups at random but keeps each group's rows
// in their order: the engine takes each group in file order, and rows with
// tied times enter its sums in that order, so only then are the floats
// those of the plain file to the last bit.

#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace pctdiff::e2e {

inline const char* const kReferenceSets[] = {"ovarian", "veteran", "kidney", "rats", "limit2000"};
inline const char* const kGroup1Label = "treated arm";
inline const char* const kGroup2Label = "control";

inline std::string referenceFile(const std::string& name) {
  return std::string(PCTDIFF_REFERENCE_DIR) + "/" + name;
}

inline std::string trimmedText(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  const auto last = text.find_last_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// nobs1, nobs2 and nef of a reference data set.
struct ReferenceSizes {
  int nobs1 = 0;
  int nobs2 = 0;
  int nef = 0;
};
inline ReferenceSizes referenceSizes(const std::string& dataSet) {
  std::ifstream in(referenceFile(dataSet + ".ref"));
  std::map<std::string, std::string> keys;
  std::string key, value;
  while (in >> key && std::getline(in, value)) keys[key] = trimmedText(value);
  return {std::stoi(keys["nobs1"]), std::stoi(keys["nobs2"]), std::stoi(keys["nef"])};
}

// The study file text of a reference data set, covariates named x1, x2, ...
inline std::string referenceStudyCsv(const std::string& dataSet) {
  const ReferenceSizes sizes = referenceSizes(dataSet);
  std::ifstream in(referenceFile(dataSet + ".txt"));
  std::vector<std::string> groupRows[2];
  for (int i = 0; i < sizes.nobs1 + sizes.nobs2; ++i) {
    std::string time, status, group, value, row;
    in >> time >> status >> group;
    row = time + "," + (status == "1" ? "2" : "1") + ",\"" +
          (i < sizes.nobs1 ? kGroup1Label : kGroup2Label) + "\"";
    for (int k = 0; k < sizes.nef; ++k) {
      in >> value;
      row += "," + value;
    }
    groupRows[i < sizes.nobs1 ? 0 : 1].push_back(row);
  }
  // Each next row comes from a group with the chance of its rows left.
  std::mt19937 random(20261222u);
  std::vector<std::string> rows;
  std::size_t next[2] = {0, 0};
  while (rows.size() < groupRows[0].size() + groupRows[1].size()) {
    const std::size_t left1 = groupRows[0].size() - next[0];
    const std::size_t left2 = groupRows[1].size() - next[1];
    const int group = random() % (left1 + left2) < left1 ? 0 : 1;
    rows.push_back(groupRows[group][next[group]++]);
  }
  std::string text = "time,status,arm";
  for (int k = 1; k <= sizes.nef; ++k) text += ",x" + std::to_string(k);
  text += "\n";
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

// The analyse arguments after DATA for a reference data set.
inline std::vector<std::string> referenceColumns(const std::string& dataSet) {
  std::string covariates;
  for (int k = 1; k <= referenceSizes(dataSet).nef; ++k) {
    covariates += (k > 1 ? ",x" : "x") + std::to_string(k);
  }
  return {"--time=time",
          "--status=status",
          "--group=arm",
          "--covariates=" + covariates,
          "--event-value=2",
          std::string("--groups=") + kGroup1Label + "," + kGroup2Label};
}

// The --at profile that gives covariates "v1,v2,..." to x1, x2, ...
inline std::string profileOf(const std::string& covariates) {
  std::string profile;
  std::stringstream values(covariates);
  std::string value;
  for (int k = 1; std::getline(values, value, ','); ++k) {
    profile += (k > 1 ? ",x" : "x") + std::to_string(k) + "=" + value;
  }
  return profile;
}

// One query of the reference list and its independent answer.
struct ListedQuery {
  std::string dataSet;
  std::string covariates;
  std::string p;
  bool refused = false;
  double values[7] = {};  // Q1 Q2 Q1-Q2 L95 U95 L90 U90
};

inline std::vector<ListedQuery> listedQueries() {
  std::ifstream in(referenceFile("queries.txt"));
  std::vector<ListedQuery> queries;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> parts;
    std::stringstream fields(line);
    std::string part;
    while (std::getline(fields, part, '|')) parts.push_back(trimmedText(part));
    ListedQuery query{parts[0], parts[1], parts[2], parts[3] == "REFUSED"};
    std::istringstream numbers(parts[3]);
    for (double& value : query.values) numbers >> value;
    queries.push_back(query);
  }
  return queries;
}

}  // namespace pctdiff::e2e
