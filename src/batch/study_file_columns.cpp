#include "batch/study_file_columns.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "batch/batch_error.h"
#include "batch/record_scanner.h"

namespace pctdiff::batch {

namespace {

std::string_view trimmedView(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

const char* delimiterWord(Delimiter delimiter) {
  switch (delimiter) {
    case Delimiter::kComma:
      return "a comma";
    case Delimiter::kSemicolon:
      return "a semicolon";
    case Delimiter::kTab:
      return "a tab";
    case Delimiter::kSpace:
      return "a blank";
  }
  return "a delimiter";
}

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

// Distinct texts by code (1, 2, ...), in order of first appearance.
class TextPool {
 public:
  int code(std::string_view text) {
    if (text == last_ && lastCode_ > 0) return lastCode_;
    auto found = codes_.find(text);
    if (found == codes_.end()) {
      texts_.emplace_back(text);
      found = codes_.emplace(texts_.back(), static_cast<int>(texts_.size())).first;
    }
    last_ = found->first;
    lastCode_ = found->second;
    return lastCode_;
  }
  std::vector<std::string>& texts() { return texts_; }

 private:
  std::vector<std::string> texts_;
  std::unordered_map<std::string, int, TextHash, std::equal_to<>> codes_;
  std::string_view last_;
  int lastCode_ = 0;
};

// The cells of one used column in a piece of the file: numbers, and codes
// of pooled texts (0 for a number), as StudyColumn holds them; a column of
// numbers has codes only once a text has come.
struct PieceColumn {
  std::vector<double> numbers;
  std::vector<int> codes;
  bool anyText = false;
  TextPool pool;
  // The cells whose field ends on a later line than its record starts on:
  // the cell's index in the piece and the field's line.
  std::vector<std::pair<std::size_t, int>> laterLines;
};

// Gathers the used fields of a piece's records.
class PieceCollector : public RecordSink {
 public:
  // `bytes`: the piece's size, which bounds its records' count; the cells
  // are reserved for as many records as the shortest record could make,
  // in address space that takes memory only where cells are written.
  PieceCollector(const ColumnLayout& layout, Delimiter delimiter, std::size_t records)
      : layout_(layout), delimiter_(delimiter), columns_(layout.used.size()) {
    rows_.reserve(records);
    for (std::size_t k = 0; k < columns_.size(); ++k) {
      if (layout.used[k].texts) {
        columns_[k].codes.reserve(records);
      } else {
        columns_[k].numbers.reserve(records);
      }
    }
  }

  void record(std::span<const ScannedField> fields, int line) override;

  const ColumnLayout& layout_;
  Delimiter delimiter_;
  std::vector<PieceColumn> columns_;
  std::vector<int> rows_;
};

void PieceCollector::record(std::span<const ScannedField> fields, int line) {
  const std::string& file = *layout_.file;
  const std::size_t headerFields = layout_.headerFields;
  for (std::size_t i = headerFields; headerFields > 0 && i < fields.size(); ++i) {
    if (!trimmedView(fields[i].text).empty()) {
      throw InputProblem(file + ":" + std::to_string(line) + ": the record has " +
                         std::to_string(fields.size()) + " fields but the header has " +
                         std::to_string(headerFields) + "; a field that holds " +
                         delimiterWord(delimiter_) + " must be quoted");
    }
  }
  const std::size_t cell = rows_.size();
  for (std::size_t k = 0; k < layout_.used.size(); ++k) {
    const FileColumn& used = layout_.used[k];
    if (used.index >= fields.size()) {
      throw InputProblem(file + ":" + std::to_string(line) + ": the record has " +
                         std::to_string(fields.size()) + " fields, so " + used.shown +
                         " is missing");
    }
    const ScannedField& field = fields[used.index];
    const std::string_view text = trimmedView(field.text);
    PieceColumn& column = columns_[k];
    if (used.texts) {
      column.codes.push_back(column.pool.code(text));
    } else {
      double value = 0.0;
      bool outOfRange = false;
      if (!isMissingText(text) && cellNumber(text, layout_.decimalComma, value, outOfRange)) {
        column.numbers.push_back(value);
        if (column.anyText) column.codes.push_back(0);
      } else {
        // The codes start with the first text: 0 for the numbers before.
        if (!column.anyText) column.codes.assign(column.numbers.size(), 0);
        column.numbers.push_back(0.0);
        column.codes.push_back(column.pool.code(text));
        column.anyText = true;
      }
    }
    if (field.line != line) column.laterLines.emplace_back(cell, field.line);
  }
  rows_.push_back(line);
}

// The columns of the whole file, the pieces added in order.
class FileCollector {
 public:
  explicit FileCollector(const ColumnLayout& layout) : layout_(layout), pools_(layout.used.size()) {
    for (std::size_t k = 0; k < layout.used.size(); ++k) {
      StudyColumn& cells = column(k);
      cells.name = layout.used[k].name;
      cells.form = CellForm::kPooledTexts;
    }
  }

  void add(std::vector<PieceCollector>& pieces);
  StudyColumns finish();

 private:
  StudyColumn& column(std::size_t k) {
    const std::size_t parts = layout_.parts;
    if (k >= parts) {
      if (columns_.covariates.size() <= k - parts) columns_.covariates.resize(k - parts + 1);
      return columns_.covariates[k - parts];
    }
    return k == 0 ? columns_.time : k == 1 ? columns_.status : columns_.group;
  }

  const ColumnLayout& layout_;
  StudyColumns columns_;
  std::vector<TextPool> pools_;
  std::vector<std::vector<std::pair<std::size_t, int>>> laterLines_{layout_.used.size()};
};

void FileCollector::add(std::vector<PieceCollector>& pieces) {
  // Where each piece's cells go, and the columns sized for them at once.
  std::vector<std::size_t> at(pieces.size() + 1, columns_.rows.size());
  for (std::size_t p = 0; p < pieces.size(); ++p) at[p + 1] = at[p] + pieces[p].rows_.size();
  const std::size_t after = at.back();
  columns_.rows.resize(after);
  const std::size_t used = layout_.used.size();
  // Each piece's codes as the file's pools number its texts (by piece,
  // then column), the pools taking the pieces' texts in the file's order.
  std::vector<std::vector<std::vector<int>>> recode(pieces.size(),
                                                    std::vector<std::vector<int>>(used));
  for (std::size_t k = 0; k < used; ++k) {
    StudyColumn& to = column(k);
    const bool texts = layout_.used[k].texts;
    bool codes = texts || !to.codes.empty();
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      PieceColumn& from = pieces[p].columns_[k];
      codes = codes || from.anyText;
      std::vector<int>& table = recode[p][k];
      table.assign(from.pool.texts().size() + 1, 0);
      for (std::size_t c = 0; c < from.pool.texts().size(); ++c) {
        table[c + 1] = pools_[k].code(from.pool.texts()[c]);
      }
      for (const auto& [cell, line] : from.laterLines)
        laterLines_[k].emplace_back(at[p] + cell, line);
    }
    if (!texts) to.numbers.resize(after);
    if (codes) to.codes.resize(after, 0);
  }
  runEach(pieces.size(), [&](std::size_t p) {
    PieceCollector& piece = pieces[p];
    std::copy(piece.rows_.begin(), piece.rows_.end(), columns_.rows.begin() + at[p]);
    for (std::size_t k = 0; k < used; ++k) {
      PieceColumn& from = piece.columns_[k];
      StudyColumn& to = column(k);
      if (!layout_.used[k].texts) {
        std::copy(from.numbers.begin(), from.numbers.end(), to.numbers.begin() + at[p]);
      }
      if (to.codes.empty() || (!layout_.used[k].texts && !from.anyText)) continue;
      const std::vector<int>& table = recode[p][k];
      auto out = to.codes.begin() + static_cast<std::ptrdiff_t>(at[p]);
      for (const int code : from.codes) *out++ = table[static_cast<std::size_t>(code)];
    }
  });
}

StudyColumns FileCollector::finish() {
  const std::size_t rows = columns_.rows.size();
  for (std::size_t k = 0; k < layout_.used.size(); ++k) {
    StudyColumn& cells = column(k);
    if (!cells.codes.empty()) cells.codes.resize(rows, 0);
    cells.labels = std::move(pools_[k].texts());
    if (!laterLines_[k].empty()) {
      cells.cellRows = columns_.rows;
      for (const auto& [cell, line] : laterLines_[k]) cells.cellRows[cell] = line;
    }
  }
  columns_.decimalComma = layout_.decimalComma;
  return std::move(columns_);
}

// Reads the pieces of one block at once, then adds them in order; the
// first problem in the file's order is thrown.
void readPieces(const std::vector<RecordPiece>& pieces,
                RecordBlocks& blocks,
                const ColumnLayout& layout,
                FileCollector& file) {
  std::vector<PieceCollector> collectors;
  collectors.reserve(pieces.size());
  for (const RecordPiece& piece : pieces) {
    // A record holds a byte and a line end or delimiter per used field at
    // least.
    const auto bytes = static_cast<std::size_t>(piece.last - piece.first);
    collectors.emplace_back(layout, blocks.delimiter(), bytes / (2 * layout.used.size()) + 1);
  }
  std::vector<int> malformed(pieces.size(), 0);
  std::vector<std::exception_ptr> failures(pieces.size());
  const auto readPiece = [&](std::size_t p) {
    try {
      RecordScanner scanner(blocks.delimiter());
      const RecordPiece& piece = pieces[p];
      malformed[p] = scanner.scan(piece.first, piece.last, piece.atEnd, piece.line, collectors[p]);
    } catch (...) {
      failures[p] = std::current_exception();
    }
  };
  runEach(pieces.size(), readPiece);
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    if (failures[p]) std::rethrow_exception(failures[p]);
    if (malformed[p] > 0) throwMalformedField(blocks.name(), malformed[p]);
  }
  file.add(collectors);
}

}  // namespace

StudyColumns readFileColumns(RecordBlocks& blocks,
                             const RecordPiece* first,
                             const ColumnLayout& layout,
                             const ReadingPlan& plan,
                             const ReadingProgress& progress) {
  FileCollector file(layout);
  std::vector<RecordPiece> pieces;
  if (first != nullptr) {
    pieces.push_back(*first);
    readPieces(pieces, blocks, layout, file);
  }
  const std::size_t threads = std::max<std::size_t>(plan.threads, 1);
  std::size_t bytes = 0;
  while (blocks.next(pieces, plan.blockSize * threads, threads)) {
    readPieces(pieces, blocks, layout, file);
    for (const RecordPiece& piece : pieces)
      bytes += static_cast<std::size_t>(piece.last - piece.first);
    if (progress) progress(bytes);
  }
  return file.finish();
}

}  // namespace pctdiff::batch
