#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/csv_reader.h"

namespace pctdiff::batch {

// One field of a record as the scanner finds it: its text (a view into the
// scanned bytes, or into the scanner's own buffer for a quoted field with
// a doubled quote; valid until the sink returns), whether it is an unquoted
// empty field (which blanks as delimiters do not count), and the 1-based
// line on which it ends.
struct ScannedField {
  std::string_view text;
  bool empty = false;
  int line = 0;
};

// Receives the records of a scan, each as its fields in order (none of
// them empty ones under blank delimiters) and the line it starts on.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual void record(std::span<const ScannedField> fields, int line) = 0;
};

// Splits the bytes [first, last) into records and fields, as CsvReader
// documents them: RFC 4180 quoting, unquoted fields without their leading
// and trailing spaces and tabs, blank lines skipped, lines ending in LF,
// CR LF or CR, and under Delimiter::kSpace runs of blanks (spaces, and tabs
// outside quotes) between fields. The bytes must begin at the start of a
// record and end at the end of one (after a line end outside quotes, see
// findRecordEnd), or at the end of the file (`last` true). `firstLine` is
// the line on which they begin. Stops at the first malformed quoted field
// (text after its closing quote, a quote inside an unquoted field, or at
// the end of the file a quote never closed) and returns its line; returns
// 0 otherwise. The sink may throw; the exception passes through.
class RecordScanner {
 public:
  explicit RecordScanner(Delimiter delimiter) : delimiter_(delimiter) {}

  int scan(const char* first, const char* last, bool atEnd, int firstLine, RecordSink& sink);

 private:
  struct Span {
    const char* begin = nullptr;
    std::size_t length = 0;
    // Its text lies in escaped_ from `offset` (a doubled quote undone).
    bool escaped = false;
    std::size_t offset = 0;
    bool empty = false;
    int line = 0;
  };
  void endRecord(RecordSink& sink);

  Delimiter delimiter_;
  std::vector<Span> spans_;
  std::vector<ScannedField> fields_;
  std::string escaped_;
};

// A place between two records: the byte a record starts at and its line.
struct RecordCut {
  const char* at = nullptr;
  int line = 0;
};

// Walks [first, last), which begins at the start of a record on line
// `line`, for the places between records: just past a line end outside
// quotes (a CR LF counts at its LF; a CR at `last` is not taken, since an
// LF may follow it). Returns, for each offset of `targets` (ascending), the
// first such place at or after it, and last of all the last such place;
// places repeated or at the last one appear once. Empty when the bytes
// hold no complete record.
std::vector<RecordCut> findRecordCuts(const char* first,
                                      const char* last,
                                      int line,
                                      std::span<const std::size_t> targets);

// The quotes and line ends of [first, to), of a buffer that goes on to
// `last` (a CR at `to` - 1 followed by LF is no line end of its own; one at
// `last` - 1 counts as one).
struct StretchCounts {
  bool oddQuotes = false;
  int lineEnds = 0;
};
StretchCounts countStretch(const char* first, const char* to, const char* last);

// findRecordCuts for bytes that begin inside a record: [first, last)
// begins with `insideQuotes` as the quotes so far leave it and on line
// `line`. Returns the first place between records at or after `first` and
// the last one before `last` (an empty cut, at nullptr, for none).
struct EdgeCuts {
  RecordCut first;
  RecordCut last;
};
EdgeCuts findEdgeCuts(const char* first, const char* last, bool insideQuotes, int line);

}  // namespace pctdiff::batch
