/*
 * Turns the cells of a target's covariate columns into a request of fixed rows laid out like the
 * study's data matrix. Each input row is first tested for missing cells; a row that passes is
 * encoded into one reused buffer, numbers as they are and factors as 0/1 indicators, and appended
 * to a row-by-row list. After the last row that list is transposed into the column-by-column order
 * of the request. A cell that cannot be read ends the work with an InputProblem, so no partial
 * target is returned.
 */
#include "batch/target_rows.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "batch/batch_error.h"
#include "text/number_parsing.h"
#include "text/shortest_text.h"

namespace pctdiff::batch {

namespace {

// A number of a file's text, with a decimal comma when `decimalComma`
// (a point then makes the text no number, as the study's numbers are
// read); `commaNumber` tells a text that would be a number with one.
bool textNumber(const std::string& text,
                bool decimalComma,
                double& value,
                bool& outOfRange,
                bool& commaNumber) {
  // Cleared ahead of the early returns, so that a true flag always stems from this call.
  commaNumber = false;
  outOfRange = false;
  if (!decimalComma && text.find(',') == std::string::npos)
    return text::parseReal(text, value, outOfRange);
  // Here the text holds a comma or a decimal comma was declared, so a point rules it out:
  // "1.234,5" is refused instead of being taken for grouped thousands.
  if (text.find('.') != std::string::npos) return false;
  std::string pointed = text;
  std::replace(pointed.begin(), pointed.end(), ',', '.');
  // A trial reading only: "1,5" is parsed as "1.5" to set commaNumber, but the call still fails
  // and `value` keeps what it had.
  if (!decimalComma) {
    double ignored = 0.0;
    bool large = false;
    commaNumber = text::parseReal(pointed, ignored, large);
    return false;
  }
  return text::parseReal(pointed, value, outOfRange);
}

// Whether cell i of a covariate's column is a missing value.
bool missingCell(const StudyColumn& column, std::size_t i) {
  switch (column.form) {
    case CellForm::kTexts:
      return isMissingText(column.texts[i]);
    case CellForm::kNumbers:
      return std::isnan(column.numbers[i]);
    case CellForm::kCodes:
      // Codes count from 1, so with three labels the codes 1 to 3 are present and 0 or 4 is
      // missing.
      return column.codes[i] < 1 || column.codes[i] > static_cast<int>(column.labels.size());
    case CellForm::kPooledTexts:
      // In a pooled column only a cell with a positive code has a label that can spell a missing
      // value; other cells are held as numbers.
      return !column.codes.empty() && column.codes[i] > 0 &&
             isMissingText(column.labels[static_cast<std::size_t>(column.codes[i] - 1)]);
  }
  return true;
}

// The text of cell i of a column held as texts or labels (a cell held by
// code, for a pooled column).
const std::string& cellText(const StudyColumn& column, std::size_t i) {
  // Returns a reference into the column, which must outlive its use. For a cell held by code the
  // code must be at least 1, as code 1 is labels[0].
  if (column.form == CellForm::kTexts) return column.texts[i];
  return column.labels[static_cast<std::size_t>(column.codes[i] - 1)];
}

[[noreturn]] void refuseCell(StudyProblemKind kind,
                             const StudyColumn& column,
                             int row,
                             const std::string& value,
                             const StudyWords& words) {
  StudyProblem problem;
  problem.kind = kind;
  problem.column = column.name;
  problem.row = row;
  problem.value = value;
  throw InputProblem(studyProblemText(problem, words));
}

}  // namespace

TargetRows targetRows(const StudyColumns& columns,
                      const StudyTable& study,
                      const StudyWords& words) {
  TargetRows target;
  const std::size_t n = columns.rows.size();
  target.rowsRead = static_cast<int>(n);
  if (n == 0) throw InputProblem(words.source + ": " + words.noRows);
  const int nef = study.nef();
  // Each used row's values, row by row, then laid out column by column.
  std::vector<double> byRow;
  // One buffer serves all rows: each covariate overwrites its own columns on every row kept, so
  // nothing carries over from the row before.
  std::vector<double> values(static_cast<std::size_t>(nef));
  for (std::size_t i = 0; i < n; ++i) {
    // The whole row is tested before any cell is parsed, so a row with one missing cell is left
    // out even if another of its cells would be refused. Without covariates any_of over the empty
    // range is false and the row stays.
    const bool missing = std::any_of(columns.covariates.begin(),
                                     columns.covariates.end(),
                                     [i](const StudyColumn& c) { return missingCell(c, i); });
    if (missing) {
      ++target.rowsLeftOut;
      continue;
    }
    for (std::size_t k = 0; k < study.covariates.size(); ++k) {
      const StudyCovariate& covariate = study.covariates[k];
      const StudyColumn& column = columns.covariates[k];
      // The row named in a message: the cell's own one where the column records it, otherwise the
      // one shared by the columns.
      const int row = column.cellRows.empty() ? columns.rows[i] : column.cellRows[i];
      const auto first = static_cast<std::size_t>(covariate.firstColumn);
      if (!covariate.isFactor()) {
        // A numeric covariate given as coded labels is refused even if the label looks like a
        // number. The index is in range because missingCell has already taken out codes beyond the
        // labels.
        if (column.form == CellForm::kCodes) {
          refuseCell(
              StudyProblemKind::kNotNumber, column, row, column.labels[column.codes[i] - 1], words);
        }
        if (column.form == CellForm::kNumbers) {
          values[first] = column.numbers[i];
          // NaN was left out as missing above, so what fails here is an infinity and its sign
          // picks the word.
          if (!std::isfinite(values[first])) {
            refuseCell(StudyProblemKind::kNotFinite,
                       column,
                       row,
                       column.numbers[i] > 0 ? "Inf" : "-Inf",
                       words);
          }
          continue;
        }
        if (column.form == CellForm::kPooledTexts &&
            (column.codes.empty() || column.codes[i] == 0)) {
          values[first] = column.numbers[i];
          continue;
        }
        const std::string& text = cellText(column, i);
        bool outOfRange = false;
        bool commaNumber = false;
        if (!textNumber(text, columns.decimalComma, values[first], outOfRange, commaNumber)) {
          // An undeclared decimal comma is named only when the caller wants it told; otherwise
          // "1,5" is reported as no number.
          const StudyProblemKind kind = commaNumber && columns.tellDecimalComma
                                            ? StudyProblemKind::kDecimalComma
                                        : outOfRange ? StudyProblemKind::kNotFinite
                                                     : StudyProblemKind::kNotNumber;
          refuseCell(kind, column, row, text, words);
        }
        continue;
      }
      const std::string text = column.form == CellForm::kNumbers
                                   ? text::shortestText(column.numbers[i])
                                   : cellText(column, i);
      const std::vector<std::string>& levels = covariate.levels;
      const auto level = std::find_if(levels.begin(), levels.end(), [&](const std::string& l) {
        return sameCode(l, text, columns.decimalComma);
      });
      // A value without a level must stop here: encoded, it would have zeros in all indicator
      // columns, which is how the reference level is written.
      if (level == levels.end()) {
        throw InputProblem(words.at(row) + ": " + words.column(column.name) + ": " +
                           quotedExcerpt(text) + " is not a level of the study's factor " +
                           quoted(covariate.name) + " (its levels are " + textList(levels) + ")");
      }
      const auto chosen = static_cast<std::size_t>(level - levels.begin());
      // The first level has no column of its own. With levels A, B, C and first = 3, B sets
      // columns 3 and 4 to 1 and 0, C to 0 and 1, and A to 0 and 0.
      for (std::size_t j = 1; j < levels.size(); ++j)
        values[first + j - 1] = j == chosen ? 1.0 : 0.0;
    }
    byRow.insert(byRow.end(), values.begin(), values.end());
  }
  const int used = target.rowsRead - target.rowsLeftOut;
  if (used == 0) {
    throw InputProblem(words.source + ": every row has a missing value in a covariate's column; " +
                       "no row is left to average over");
  }
  TargetRequest& request = target.request;
  request.kind = TargetKind::kRows;
  request.rows = used;
  request.values.resize(byRow.size());
  for (int r = 0; r < used; ++r) {
    for (int k = 0; k < nef; ++k) {
      // Transposes to one block per column. With 3 rows used and nef = 2, row 1 of column 1 moves
      // from byRow[3] to values[4].
      request.values[static_cast<std::size_t>(k) * used + r] =
          byRow[static_cast<std::size_t>(r) * nef + k];
    }
  }
  return target;
}

}  // namespace pctdiff::batch
