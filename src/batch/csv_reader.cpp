#include "batch/csv_reader.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "batch/batch_error.h"

namespace pctdiff::batch {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The line ends in `text`, as an editor counts them: CR LF, CR alone and
// LF alone are one each.
int lineEnds(std::string_view text) {
  int count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      ++count;
    }
  }
  return count;
}

// A UTF-16 file: its encoding as a person reads it, and as iconv's -f
// option takes it.
struct Utf16 {
  const char* description;
  const char* iconvName;
};

// The UTF-16 encoding of a file whose first line is `first`, told by its
// byte-order mark or, without one, by the NUL byte that follows (or goes
// before) its first character; nothing for any other file.
std::optional<Utf16> utf16Encoding(std::string_view first) {
  if (first.substr(0, 2) == "\xFF\xFE") return Utf16{"UTF-16LE (byte-order mark FF FE)", "UTF-16"};
  if (first.substr(0, 2) == "\xFE\xFF") return Utf16{"UTF-16BE (byte-order mark FE FF)", "UTF-16"};
  if (first.size() < 2) return std::nullopt;
  if (first[0] != '\0' && first[1] == '\0') return Utf16{"UTF-16LE", "UTF-16LE"};
  if (first[0] == '\0' && first[1] != '\0') return Utf16{"UTF-16BE", "UTF-16BE"};
  return std::nullopt;
}

bool blankLine(std::string_view line) {
  return std::all_of(line.begin(), line.end(), isBlank);
}

char delimiterCharacter(Delimiter delimiter) {
  switch (delimiter) {
    case Delimiter::kComma:
      return ',';
    case Delimiter::kSemicolon:
      return ';';
    case Delimiter::kTab:
      return '\t';
    case Delimiter::kSpace:
      return ' ';
  }
  return ',';
}

void fieldCallback(void* text, std::size_t length, void* reader) {
  static_cast<CsvReader*>(reader)->acceptField(static_cast<const char*>(text), length);
}

void recordCallback(int /*terminator*/, void* reader) {
  static_cast<CsvReader*>(reader)->acceptRecordEnd();
}

}  // namespace

Delimiter detectDelimiter(std::string_view line) {
  // Counts of comma, semicolon and tab, in the order that wins a tie.
  std::array<int, 3> counts = {0, 0, 0};
  bool insideQuotes = false;
  for (const char c : line) {
    if (c == '"') insideQuotes = !insideQuotes;
    if (insideQuotes) continue;
    if (c == ',') ++counts[0];
    if (c == ';') ++counts[1];
    if (c == '\t') ++counts[2];
  }
  const auto most = std::max_element(counts.begin(), counts.end());
  if (*most == 0) return Delimiter::kSpace;
  constexpr std::array<Delimiter, 3> kinds = {
      Delimiter::kComma, Delimiter::kSemicolon, Delimiter::kTab};
  return kinds[static_cast<std::size_t>(most - counts.begin())];
}

struct CsvReader::Parser {
  csv_parser state{};
};

CsvReader::CsvReader(std::istream& in, std::string name, std::optional<Delimiter> forced)
    : in_(in), name_(std::move(name)), forced_(forced), parser_(std::make_unique<Parser>()) {
  // Strict: text after a closing quote and a quote left open at the end are
  // errors. Unquoted empty fields arrive as null pointers, which tells them
  // from the blanks between fields when blanks delimit.
  csv_init(&parser_->state, CSV_STRICT | CSV_STRICT_FINI | CSV_EMPTY_IS_NULL);
  if (forced_) delimiter_ = *forced_;
}

CsvReader::~CsvReader() {
  csv_free(&parser_->state);
}

void CsvReader::start(std::string_view firstLine) {
  delimiter_ = forced_ ? *forced_ : detectDelimiter(firstLine);
  csv_set_delim(&parser_->state, static_cast<unsigned char>(delimiterCharacter(delimiter_)));
  started_ = true;
}

void CsvReader::acceptField(const char* text, std::size_t length) {
  // Between blank-delimited fields every further blank gives an empty
  // unquoted field; those are not fields.
  if (text == nullptr && delimiter_ == Delimiter::kSpace) return;
  pending_.fields.push_back(CsvField{text ? std::string(text, length) : std::string(), line_});
}

void CsvReader::acceptRecordEnd() {
  // A line of blanks only, under blank delimiters, has no fields left.
  if (!pending_.fields.empty()) {
    // The record starts on the line of its first field's start: a field
    // ends on the line it was completed on, so go back by the line ends
    // inside the first field.
    pending_.line = pending_.fields.front().line - lineEnds(pending_.fields.front().text);
    ready_.push_back(std::move(pending_));
  }
  pending_ = CsvRecord{};
}

void CsvReader::parseFailure(int line) {
  const int error = csv_error(&parser_->state);
  const std::string reason = error == CSV_EPARSE
                                 ? "a quoted field is malformed (text after its closing quote, "
                                   "or a quote that is never closed)"
                                 : "the file cannot be parsed";
  throw InputProblem(name_ + ":" + std::to_string(line) + ": " + reason);
}

void CsvReader::feed(std::string text) {
  if (delimiter_ == Delimiter::kSpace) {
    // Under blank delimiters a tab outside quotes separates fields like a
    // space. The quote count decides what is inside quotes: a doubled quote
    // inside a quoted field flips it twice.
    for (char& c : text) {
      if (c == '"') insideQuotes_ = !insideQuotes_;
      if (c == '\t' && !insideQuotes_) c = ' ';
    }
  }
  if (csv_parse(&parser_->state, text.data(), text.size(), fieldCallback, recordCallback, this) !=
      text.size()) {
    parseFailure(line_);
  }
}

bool CsvReader::nextLine(std::string& line) {
  if (lines_.empty()) {
    std::string chunk;
    if (!std::getline(in_, chunk)) return false;
    const bool lineFeed = !in_.eof();
    // A carriage return ends a line as a line feed does: on its own (old
    // spreadsheet exports) or before the line feed. Each line keeps the
    // bytes that end it, so that a line end inside quotes reaches the
    // field as it is in the file.
    std::size_t start = 0;
    for (std::size_t cr = chunk.find('\r'); cr != std::string::npos; cr = chunk.find('\r', start)) {
      if (cr + 1 == chunk.size() && lineFeed) break;
      lines_.push_back(chunk.substr(start, cr + 1 - start));
      start = cr + 1;
    }
    if (start < chunk.size() || lineFeed) {
      lines_.push_back(chunk.substr(start) + (lineFeed ? "\n" : ""));
    }
  }
  line = std::move(lines_.front());
  lines_.pop_front();
  return true;
}

bool CsvReader::next(CsvRecord& record) {
  std::string line;
  while (ready_.empty() && !finished_) {
    if (!nextLine(line)) {
      if (in_.bad()) throw InputProblem(name_ + ": the file cannot be read");
      finished_ = true;
      if (!started_) start("");
      if (csv_fini(&parser_->state, fieldCallback, recordCallback, this) != 0) {
        parseFailure(line_);
      }
      break;
    }
    ++line_;
    if (line_ == 1) {
      if (const std::optional<Utf16> encoding = utf16Encoding(line)) {
        throw InputProblem(name_ + ": the file is in " + encoding->description +
                           ", not UTF-8; convert it first, e.g. iconv -f " + encoding->iconvName +
                           " -t UTF-8 " + name_ + " > utf8.csv");
      }
      if (line.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
        line.erase(0, kByteOrderMark.size());
      }
    }
    if (!started_) {
      // Blank lines before the first record are skipped; the first line
      // with text decides the delimiter.
      if (blankLine(line)) continue;
      start(line);
    }
    feed(std::move(line));
  }
  if (ready_.empty()) return false;
  record = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

}  // namespace pctdiff::batch
