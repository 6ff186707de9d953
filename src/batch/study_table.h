#pragma once

#include <array>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "batch/csv_reader.h"
#include "batch/file_reading.h"
#include "batch/study_problem_text.h"
#include "batch/target_rows.h"
#include "engine/study.h"
#include "engine/study_columns.h"

namespace pctdiff::batch {

class ByteSource;

// Which columns of the file play which part, as the command line names
// them: a header name, or with `header` false a 1-based column number.
struct ColumnChoice {
  std::string time;
  std::string status;
  std::string group;
  std::vector<std::string> covariates;
  // No covariates on purpose (--covariates none): `covariates` is empty
  // and each group's curve is its own.
  bool unadjusted = false;
  // Covariates read as factors although their values are numbers
  // (--factors); each is one of `covariates`.
  std::vector<std::string> factors;
  // The status code that means an event (--event-value). Without it and
  // without --censored-values the codes are read as R's Surv reads a
  // status column: 0/1 or 1/2 (censored/event), or TRUE/FALSE (TRUE, or T,
  // is the event); with --censored-values alone the event code is 1.
  std::optional<std::string> eventValue;
  // The codes that mean censored (--censored-values). Empty: the one code
  // other than the event code, whichever it is.
  std::vector<std::string> censoredValues;
  // Group 1's label and group 2's; the rows of other labels are left out.
  // Empty: the only two labels, in order of first appearance.
  std::vector<std::string> groups;
  // The reference levels of factors (--reference COLUMN=LEVEL), each
  // column one of `covariates`.
  std::vector<FactorReference> references = {};
  bool header = true;
  // The column of case weights (--weights) and of cluster identifiers
  // (--cluster), when given.
  std::optional<std::string> weights;
  std::optional<std::string> cluster;
  std::optional<Delimiter> delimiter;
  // The numbers of the file have a decimal comma ("13,1") instead of a
  // point (--decimal-comma); the delimiter is then not a comma.
  bool decimalComma = false;
};

// Locates each of `columns` in the file's first record `first`: by name in
// it when it is the header, by number within its fields otherwise. Throws
// UsageProblem "OPTION: ..." for a column that is not in the header
// (listing the header's names, and suggesting the closest of them:
// didYouMeanText) or occurs in it twice, or, without a header, beyond the
// fields of the first record.
void locateColumns(std::vector<FileColumn>& columns,
                   const CsvRecord& first,
                   const std::string& file,
                   bool header);

// True for the texts that stand for a missing value (isMissingText).
bool isMissing(const std::string& text);

// Checks the column choice on its own: each part named, no column named
// twice, at least one covariate, --factors among them, two different --groups
// labels, --censored-values without the event code, numbers when there is
// no header, no --decimal-comma with --delimiter comma. Throws UsageProblem
// naming the option.
void checkColumnChoice(const ColumnChoice& given);

// Reads the study from `in` (the file `file`): the used fields of its
// records become study columns, which buildStudy makes into the table, and
// its problems become messages. The first record is the header unless
// choice.header is false. Every used field of a record is
// checked for a missing value first: a record with one is left out and
// decides nothing (not the status codes, not the group labels or their
// order, not a factor's levels). The usable records are then classified.
//
// Throws UsageProblem for a column that is not in the header (listing the
// header's names, and suggesting the closest of them) or,
// without a header, beyond the fields of the first record. Throws
// InputProblem ("FILE:LINE: column \"C\": ...") for: an empty file; a
// record without a used column, or with more fields than the header unless
// the extra ones are empty; a time, or a value of a numeric covariate, that
// is not a finite number (infinity included), or that has a decimal comma
// without --decimal-comma (in a file not delimited by commas); a covariate
// that holds both numbers and text; a factor with one level, or with half
// as many levels as rows used or more; without --event-value and
// --censored-values, codes that are none of 0/1, 1/2 and TRUE/FALSE
// (listing them); an event code that does not occur (listing the codes
// found); a second non-event code without --censored-values, or with it a
// code that is neither; one group label, or more than two without
// --groups (listing them); a --groups label that does not occur; a group
// without usable rows or without events; a comma delimiter detected under
// --decimal-comma.
StudyTable readStudyTable(std::istream& in, const std::string& file, const ColumnChoice& given);

// readStudyTable of the bytes of `source`, read as `reading` says.
StudyTable readStudyTable(ByteSource& source,
                          const std::string& file,
                          const ColumnChoice& given,
                          const FileReading& reading);

// Reads the rows of a target of marginal profiles (--target) from `in`
// (the file `file`) by the same rules as readStudyTable, with the choice's
// reading (header, delimiter, decimal comma): the columns of the covariates
// of `study`, found by the names (or numbers) that --covariates gave, each
// read as the study read it (targetRows). Throws UsageProblem for a
// covariate's column that is not in the file ("--target: no column ..."),
// InputProblem as readStudyTable does for the file's records, and as
// targetRows does for its values.
TargetRows readTargetRows(std::istream& in,
                          const std::string& file,
                          const ColumnChoice& given,
                          const StudyTable& study);
TargetRows readTargetRows(ByteSource& source,
                          const std::string& file,
                          const ColumnChoice& given,
                          const StudyTable& study,
                          const FileReading& reading);

}  // namespace pctdiff::batch
