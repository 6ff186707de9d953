#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "batch/record_blocks.h"
#include "engine/study_columns.h"

namespace pctdiff::batch {

// A column of a file as an option names it (`name`: a header name, or
// without a header a 1-based column number), once located: its field's
// 0-based `index` in each record, and how messages name it (`shown`:
// column "age", or column 5). With `texts` every cell is kept as its text
// (a status, a group, a factor); otherwise a cell that reads as a finite
// number is kept as the number alone.
struct FileColumn {
  std::string option;
  std::string name;
  std::size_t index = 0;
  std::string shown;
  bool texts = false;
};

// How the records of a large file are read: blocks of about `blockSize`
// bytes, each split into up to `threads` pieces read at once. The columns
// read are the same for every plan.
struct ReadingPlan {
  std::size_t threads = 1;
  std::size_t blockSize = std::size_t{1} << 22;
};

// The plan for this machine: a thread per core, at most kReaderThreads.
ReadingPlan defaultReadingPlan();
inline constexpr std::size_t kReaderThreads = 8;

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

// Called with the bytes read so far, after each block.
using ReadingProgress = std::function<void(std::size_t bytes)>;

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
