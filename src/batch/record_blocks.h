#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "batch/byte_source.h"
#include "batch/csv_reader.h"

namespace pctdiff::batch {

// A stretch of whole records of a file: its bytes [first, last), the line
// they begin on, and whether they end the file.
struct RecordPiece {
  const char* first = nullptr;
  const char* last = nullptr;
  int line = 1;
  bool atEnd = false;
};

// Reads a delimited file from `source` in large blocks and hands its
// records out as pieces of whole records, for RecordScanner. Before the
// first piece it reads what comes before the first record, as CsvReader
// documents it: a UTF-16 file is refused (InputProblem "NAME: the file is
// in ..."), a UTF-8 byte-order mark is dropped, blank lines are skipped,
// and the delimiter is `forced` or detected from the first non-blank line.
class RecordBlocks {
 public:
  RecordBlocks(ByteSource& source, std::string name, std::optional<Delimiter> forced);

  // The pieces of the next block, about `blockSize` bytes at least (more
  // when a record is longer), split into up to `parts` pieces of about
  // equal size; with `parts` 0, the first record alone. Returns false when
  // the file is done. The pieces' bytes stay valid until the next call.
  bool next(std::vector<RecordPiece>& pieces, std::size_t blockSize, std::size_t parts);
  // The delimiter, known once next has been called.
  Delimiter delimiter() const { return delimiter_; }
  const std::string& name() const { return name_; }

 private:
  // Reads up to `size` more bytes; false at the end of the file.
  bool readMore(std::size_t size);
  void start();

  ByteSource& source_;
  std::string name_;
  std::optional<Delimiter> forced_;
  Delimiter delimiter_ = Delimiter::kComma;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  int line_ = 1;
  bool started_ = false;
  bool atEnd_ = false;
  bool done_ = false;
};

// Runs task(0), ..., task(count - 1), each on a thread of its own where one
// can be started and on the calling thread otherwise; returns when all are
// done. The tasks must not throw.
void runEach(std::size_t count, const std::function<void(std::size_t)>& task);

// Throws InputProblem "NAME:LINE: ..." for the malformed quoted field that
// RecordScanner::scan stopped at.
[[noreturn]] void throwMalformedField(const std::string& name, int line);

}  // namespace pctdiff::batch
