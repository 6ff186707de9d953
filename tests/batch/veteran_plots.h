#pragma once

// The veteran study of examples/veteran.csv as `pctdiff analyse` reads it,
// with R's fit of it (tests/data/peer), made an adjusted study; and results
// of runs on it answered by the adjusted engine, for the plot tests.

#include <fstream>
#include <string>
#include <vector>

#include "batch/analysis_result.h"
#include "batch/profiles.h"
#include "batch/study_table.h"
#include "engine/adjusted_fixture.h"
#include "engine/adjusted_study.h"

namespace pctdiff::testing {

struct VeteranPlots {
  StudyTable table;
  // The arrays of the fit's data view, taken from the table.
  std::vector<int> event;
  std::vector<int> stratum;
  AdjustedStudy study;

  int rows() const { return table.rowsUsed; }
  double time(int row) const { return table.data[static_cast<std::size_t>(row)]; }
  int group(int row) const { return stratum[static_cast<std::size_t>(row)]; }
};

inline const VeteranPlots& veteranPlots() {
  static const VeteranPlots veteran = [] {
    VeteranPlots v;
    batch::ColumnChoice columns;
    columns.time = "time";
    columns.status = "status";
    columns.group = "trt";
    columns.covariates = {"karno", "diagtime", "age", "prior"};
    columns.eventValue = "2";
    const std::string path = std::string(PCTDIFF_EXAMPLES_DIR) + "/veteran.csv";
    std::ifstream file(path, std::ios::binary);
    v.table = batch::readStudyTable(file, path, columns);
    const int n = v.table.rowsUsed;
    for (int row = 0; row < n; ++row) {
      v.event.push_back(v.table.data[static_cast<std::size_t>(n + row)] == 1.0 ? 1 : 0);
      v.stratum.push_back(static_cast<int>(v.table.data[static_cast<std::size_t>(2 * n + row)]));
    }
    CoxData data;
    data.N = n;
    data.NEF = v.table.nef();
    data.time = v.table.data.data();
    data.event = v.event.data();
    data.stratum = v.stratum.data();
    data.X = v.table.data.data() + 3 * n;
    data.LDX = n;
    const PeerCurves peer = loadPeerCurves("veteran");
    v.study = makeAdjustedStudy(data, handFit(peer.coef, peer.var, v.table.means));
    return v;
  }();
  return veteran;
}

// A run's result on the veteran study: every profile at every level,
// answered by the adjusted engine in the exponential form.
inline batch::AnalysisReport veteranResult(const std::vector<Profile>& profiles,
                                           const std::vector<double>& levels) {
  const VeteranPlots& veteran = veteranPlots();
  batch::AnalysisReport result;
  result.table = veteran.table;
  result.adjusted = veteran.study;
  result.form = CurveForm::kExponential;
  for (std::size_t position = 0; position < profiles.size(); ++position) {
    for (const double p : levels) {
      const AdjustedAnswer answer = answerAdjusted(
          veteran.study, profiles[position].values.data(), p, result.form, kCrit95, kCrit90);
      QueryResult query;
      query.profile = profiles[position].name;
      query.profileIndex = static_cast<int>(position);
      query.covariates = profiles[position].values;
      query.p = p;
      query.survivalLevel = 1.0 - p;
      setAnswer(answer, query);
      query.critical = CriticalValues{kCrit95, kCrit90};
      result.queries.push_back(query);
    }
  }
  return result;
}

}  // namespace pctdiff::testing
