// Fuzzes the delimited-file reader of `pctdiff analyse` and the study
// table built from its records. Every record must carry fields with line
// numbers that never fall and start at its own line; a table that is built
// must hold its usable rows, group 1's first, with finite times and
// covariates (a text covariate as 0/1 indicators) and status 1 or 0.
// Anything else must end in the reader's input error.
//
// Input layout: a byte choosing the delimiter (0 detected, 1 comma, 2
// semicolon, 3 tab, 4 blanks) and the header mode (bit 3: no header, the
// columns taken as 1..4), then the file text.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "batch/batch_error.h"
#include "batch/csv_reader.h"
#include "batch/study_table.h"
#include "fuzz_input.h"
#include "numeric/column_major.h"

namespace {

using pctdiff::batch::ColumnChoice;
using pctdiff::batch::CsvReader;
using pctdiff::batch::CsvRecord;
using pctdiff::batch::Delimiter;
using pctdiff::fuzz::FuzzInput;
using pctdiff::fuzz::invariantFailed;

std::optional<Delimiter> delimiterOf(int choice) {
  switch (choice) {
    case 1:
      return Delimiter::kComma;
    case 2:
      return Delimiter::kSemicolon;
    case 3:
      return Delimiter::kTab;
    case 4:
      return Delimiter::kSpace;
    default:
      return std::nullopt;
  }
}

void readRecords(const std::string& text, std::optional<Delimiter> delimiter) {
  std::istringstream in(text);
  CsvReader reader(in, "fuzz.csv", delimiter);
  CsvRecord record;
  int previous = 0;
  try {
    while (reader.next(record)) {
      if (record.fields.empty()) invariantFailed("a record without fields");
      if (record.line < previous || record.line < 1) invariantFailed("record lines fall");
      int fieldLine = record.line;
      for (const auto& field : record.fields) {
        if (field.line < fieldLine) invariantFailed("field lines fall");
        fieldLine = field.line;
      }
      previous = fieldLine;
    }
  } catch (const pctdiff::batch::InputProblem&) {
  }
}

void readTable(const std::string& text, std::optional<Delimiter> delimiter, bool header) {
  ColumnChoice choice;
  choice.time = header ? "time" : "1";
  choice.status = header ? "status" : "2";
  choice.group = header ? "group" : "3";
  choice.covariates = {header ? "x" : "4"};
  choice.header = header;
  choice.delimiter = delimiter;
  std::istringstream in(text);
  try {
    const pctdiff::StudyTable table = pctdiff::batch::readStudyTable(in, "fuzz.csv", choice);
    const int n = table.rowsUsed;
    if (n != table.groups[0].rows + table.groups[1].rows) invariantFailed("row counts");
    if (n < 2) invariantFailed("usable rows out of range");
    if (table.rowsRead != n + table.rowsLeftOut + table.rowsOtherGroups) {
      invariantFailed("rows read");
    }
    const int ncol = table.nef() + 3;
    if (table.data.size() != static_cast<std::size_t>(n) * static_cast<std::size_t>(ncol)) {
      invariantFailed("data size");
    }
    pctdiff::ColMajor<const double> data(table.data.data(), n);
    for (int i = 1; i <= n; ++i) {
      const double group = i <= table.groups[0].rows ? 1.0 : 2.0;
      if (data(i, 3) != group) invariantFailed("group 1's rows not first");
      if (data(i, 2) != 0.0 && data(i, 2) != 1.0) invariantFailed("status not 0 or 1");
      for (int j = 1; j <= ncol; ++j) {
        if (j != 2 && j != 3 && !std::isfinite(data(i, j))) invariantFailed("not finite");
      }
      // A factor's indicators are 0 or 1, at most one of them 1.
      if (table.covariates.front().isFactor()) {
        double sum = 0.0;
        for (int j = 4; j <= ncol; ++j) {
          if (data(i, j) != 0.0 && data(i, j) != 1.0) invariantFailed("indicator not 0 or 1");
          sum += data(i, j);
        }
        if (sum > 1.0) invariantFailed("two levels in one row");
      }
    }
  } catch (const pctdiff::batch::InputProblem&) {
  } catch (const pctdiff::batch::UsageProblem&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const int mode = input.byte();
  const std::optional<Delimiter> delimiter = delimiterOf(mode % 8);
  const std::string text(input.rest());
  readRecords(text, delimiter);
  readTable(text, delimiter, (mode & 8) == 0);
  return 0;
}
