#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pctdiff::batch {

// How the fields of a line are separated. kSpace means runs of blanks
// (spaces and tabs): leading and trailing blanks and the blanks between
// fields are not fields.
enum class Delimiter { kComma, kSemicolon, kTab, kSpace };

// The delimiter of a file whose first non-blank line is `line`: the most
// frequent of comma, semicolon and tab outside double quotes (comma first,
// then semicolon, on a tie), or runs of blanks when none occurs.
Delimiter detectDelimiter(std::string_view line);

// One field and the 1-based line of the file on which it ends (a quoted
// field may run over several lines).
struct CsvField {
  std::string text;
  int line = 0;
};

// One record of the file: its fields in order and the line it starts on.
struct CsvRecord {
  std::vector<CsvField> fields;
  int line = 0;
};

// Reads the records of a delimited text file from `in`, one at a time.
// Quoted fields follow RFC 4180: a delimiter, a quote (doubled) or a line
// end inside double quotes belongs to the field. Unquoted fields lose their
// leading and trailing blanks; quoted fields keep them. Blank lines are
// skipped, a UTF-8 byte-order mark at the start is ignored, and lines may
// end in LF, CR LF or CR alone; lines are numbered as an editor shows them,
// and a line end inside quotes stays in the field as the file has it (LF,
// CR LF or CR), so that labels differing in it stay apart. The delimiter is
// `forced` when given, otherwise it is detected from the first non-blank
// line alone. `name` names the file in error messages.
//
// next() throws InputProblem ("NAME:LINE: ...") for text after a closing
// quote, a quote that is never closed, or a read error of the stream, and
// ("NAME: ...") for a file in UTF-16 (told by its byte-order mark, or by a
// NUL byte beside the first character), naming the encoding and how to
// convert it to UTF-8.
class CsvReader {
 public:
  CsvReader(std::istream& in, std::string name, std::optional<Delimiter> forced);
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // Stores the next record in `record` and returns true, or returns false
  // at the end of the file.
  bool next(CsvRecord& record);
  // The delimiter in use; known once the first record has been read (or the
  // end reached), and from the start when forced.
  Delimiter delimiter() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pctdiff::batch
