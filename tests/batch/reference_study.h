#pragma once

// A reference data set loaded, fitted quietly and made a fitted study, with
// the means of its covariates over all rows.

#include <string>
#include <vector>

#include "dialogue/data_file.h"
#include "dialogue/query.h"
#include "support/test_support.h"

namespace pctdiff::testing {

struct ReferenceStudy {
  FittedStudy fitted;
  std::vector<float> means;
};

inline ReferenceStudy loadReferenceStudy(const std::string& name, int nobs1, int nobs2, int nef) {
  Study loaded;
  loadStudy(referencePath(name + ".txt"), nobs1, nobs2, nef, loaded);
  FitOptions options;
  options.printLevel = 0;
  fitStudy(loaded, options);
  ReferenceStudy study{makeFittedStudy(loaded), {}};
  const int n = nobs1 + nobs2;
  for (int k = 1; k <= nef; ++k) {
    double sum = 0.0;
    for (int row = 0; row < n; ++row)
      sum += loaded.fit[static_cast<std::size_t>((k + 2) * n + row)];
    study.means.push_back(static_cast<float>(sum / n));
  }
  return study;
}

inline ReferenceStudy veteranStudy() {
  return loadReferenceStudy("veteran", 69, 68, 4);
}

}  // namespace pctdiff::testing
