#pragma once

#include <array>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "batch/csv_reader.h"

namespace pctdiff::batch {

// Which columns of the file play which part, as the command line names
// them: a header name, or with `header` false a 1-based column number.
struct ColumnChoice {
  std::string time;
  std::string status;
  std::string group;
  std::vector<std::string> covariates;
  // The status code that means an event; the one other code means censored.
  std::string eventValue = "1";
  // Group 1's label and group 2's, or empty for the order of first appearance.
  std::vector<std::string> groups;
  bool header = true;
  std::optional<Delimiter> delimiter;
};

// One group of the study as read: its label and its usable rows and events.
struct GroupSummary {
  std::string label;
  int rows = 0;
  int events = 0;
};

// The study read from a delimited file, in the layout the engine takes.
//
// `data` is the rowsUsed by NEF + 3 data matrix (leading dimension
// rowsUsed, column-major): time, status (1 = event, 0 = censored), group
// value (1 or 2), the covariates in the order chosen. Group 1's rows come
// first, each group's rows in file order. `means` holds each covariate's
// mean over the rows used. `covariateNames`
// are the covariates as the command line named them.
struct StudyTable {
  std::string file;
  std::vector<std::string> covariateNames;
  // The time column as a reader names it: its header name, or "column N"
  // for a file without a header.
  std::string timeName;
  std::array<GroupSummary, 2> groups;
  int rowsRead = 0;
  int rowsUsed = 0;
  int rowsLeftOut = 0;
  std::vector<double> data;
  std::vector<double> means;

  int nef() const { return static_cast<int>(covariateNames.size()); }
};

// True for the texts that stand for a missing value: empty, NA, NaN or "."
// in any case, after the blanks around them are removed.
bool isMissing(const std::string& text);

// Checks the column choice on its own: each part named, no column named
// twice, at least one covariate, two different --groups labels, numbers when
// there is no header. Throws UsageProblem naming the option.
void checkColumnChoice(const ColumnChoice& given);

// Reads the study from `in` (the file `file`). The first record is the
// header unless choice.header is false. A record with a missing value in
// a used column is left out; missing values elsewhere do not matter.
//
// Throws UsageProblem for a column that is not in the header (or beyond
// the first record's fields), and InputProblem ("FILE:LINE: column \"C\":
// ...") for: an empty file; a record without a used column; a time or
// covariate that is not a finite number; a third status
// code; a third group label, or with --groups a label that is neither; a
// --groups label that does not occur, a single label; a group without
// usable rows or without events.
StudyTable readStudyTable(std::istream& in, const std::string& file, const ColumnChoice& given);

}  // namespace pctdiff::batch
