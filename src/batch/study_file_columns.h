#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "batch/file_reading.h"
#include "batch/record_blocks.h"
#include "engine/study_columns.h"

namespace pctdiff::batch {

// What the reading of the columns needs to know of the file.
struct ColumnLayout {
  const std::string* file = nullptr;
  // The used columns, located; the first `parts` of them the time, the
  // status and the group, the rest covariates.
  std::vector<FileColumn> used;
  std::size_t parts = 0;
  // The fields of the header (0: no header); a record with more, the
  // extra ones not empty, is refused.
  std::size_t headerFields = 0;
  bool decimalComma = false;
};

// Reads the used columns of the records of `blocks`, those of `first`
// (the bytes of the first record, when it is no header) and then every
// block's, into study columns in the pooled form (CellForm::kPooledTexts),
// the blanks around each field removed, one cell per record in the file's
// order, with the line each record starts on (and, for a field that ends
// on a later line, the field's). Throws InputProblem ("FILE:LINE: ...")
// for the first problem in the file's order: a record with more fields
// than the header (the extra ones not empty), a record without a used
// column, a malformed quoted field.
StudyColumns readFileColumns(RecordBlocks& blocks,
                             const RecordPiece* first,
                             const ColumnLayout& layout,
                             const ReadingPlan& plan,
                             const ReadingProgress& progress);

}  // namespace pctdiff::batch
