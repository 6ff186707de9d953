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
// of pooled texts (0 for a number), as StudyColumn holds them.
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
  PieceCollector(const ColumnLayout& layout, Delimiter delimiter)
      : layout_(layout), delimiter_(delimiter), columns_(layout.used.size()) {}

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
        column.codes.push_back(0);
      } else {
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

  void add(PieceCollector& piece);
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

void FileCollector::add(PieceCollector& piece) {
  const std::size_t before = columns_.rows.size();
  const std::size_t count = piece.rows_.size();
  columns_.rows.insert(columns_.rows.end(), piece.rows_.begin(), piece.rows_.end());
  for (std::size_t k = 0; k < layout_.used.size(); ++k) {
    PieceColumn& from = piece.columns_[k];
    StudyColumn& to = column(k);
    const bool texts = layout_.used[k].texts;
    if (!texts) to.numbers.insert(to.numbers.end(), from.numbers.begin(), from.numbers.end());
    if (texts || from.anyText) {
      // The piece's codes, as the file's pool numbers its texts.
      std::vector<int> recode(from.pool.texts().size() + 1, 0);
      for (std::size_t c = 0; c < from.pool.texts().size(); ++c) {
        recode[c + 1] = pools_[k].code(from.pool.texts()[c]);
      }
      to.codes.resize(before, 0);
      to.codes.reserve(before + count);
      for (const int code : from.codes) to.codes.push_back(recode[static_cast<std::size_t>(code)]);
    } else if (!to.codes.empty()) {
      to.codes.resize(before + count, 0);
    }
    for (const auto& [cell, line] : from.laterLines)
      laterLines_[k].emplace_back(before + cell, line);
  }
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
  for (std::size_t p = 0; p < pieces.size(); ++p)
    collectors.emplace_back(layout, blocks.delimiter());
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
  if (pieces.size() == 1) {
    readPiece(0);
  } else {
    std::vector<std::thread> threads;
    threads.reserve(pieces.size() - 1);
    for (std::size_t p = 1; p < pieces.size(); ++p) threads.emplace_back(readPiece, p);
    readPiece(0);
    for (std::thread& thread : threads) thread.join();
  }
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    if (failures[p]) std::rethrow_exception(failures[p]);
    if (malformed[p] > 0) throwMalformedField(blocks.name(), malformed[p]);
    file.add(collectors[p]);
  }
}

}  // namespace

ReadingPlan defaultReadingPlan() {
  ReadingPlan plan;
  plan.threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kReaderThreads);
  return plan;
}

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
