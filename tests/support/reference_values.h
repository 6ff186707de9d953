#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace pctdiff::testing {

// The values of a reference set's NAME.ref, by key: each line a key and its
// numbers (the name and the column names are skipped).
inline std::map<std::string, std::vector<double>> readReference(const std::string& name) {
  std::istringstream in(readFile(referencePath(name + ".ref")));
  std::map<std::string, std::vector<double>> values;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    if (key == "name" || key == "columns") continue;
    double value = 0.0;
    while (fields >> value) values[key].push_back(value);
  }
  return values;
}

}  // namespace pctdiff::testing
