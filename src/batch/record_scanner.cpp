#include "batch/record_scanner.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace pctdiff::batch {

namespace {

char delimiterByte(Delimiter delimiter) {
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

// Where a field stands while its bytes are read.
enum class FieldState { kRowNotBegun, kFieldNotBegun, kFieldBegun, kMightHaveEnded };

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// The high bit of each byte of `word` that equals `byte`.
std::uint64_t bytesEqual(std::uint64_t word, char byte) {
  const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(byte));
  return (x - kOnes) & ~x & kHighs;
}

// The first of the eight-byte words from `at` on that holds a quote or a
// line end (or the bytes short of a word before `last`): the bytes before
// it need no look.
const char* skipPlainWords(const char* at, const char* last) {
  while (last - at >= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    if ((bytesEqual(word, '"') | bytesEqual(word, '\n') | bytesEqual(word, '\r')) != 0) break;
    at += 8;
  }
  return at;
}

}  // namespace

void RecordScanner::endRecord(RecordSink& sink) {
  fields_.clear();
  for (const Span& span : spans_) {
    // Between blank-delimited fields every further blank gives an empty
    // unquoted field; those are not fields.
    if (span.empty && delimiter_ == Delimiter::kSpace) continue;
    const std::string_view text = span.escaped
                                      ? std::string_view(escaped_).substr(span.offset, span.length)
                                      : std::string_view(span.begin, span.length);
    fields_.push_back(ScannedField{text, span.empty, span.line});
  }
  spans_.clear();
  // A line of blanks only, under blank delimiters, has no fields left.
  if (!fields_.empty()) {
    // The record starts on the line of its first field's start: a field
    // ends on the line it was completed on, so go back by the line ends
    // inside the first field.
    const int line = fields_.front().line - lineEnds(fields_.front().text);
    sink.record(fields_, line);
  }
  escaped_.clear();
}

int RecordScanner::scan(
    const char* first, const char* last, bool atEnd, int firstLine, RecordSink& sink) {
  const char delimiter = delimiterByte(delimiter_);
  const bool blanks = delimiter_ == Delimiter::kSpace;
  FieldState state = FieldState::kRowNotBegun;
  bool quoted = false;
  bool insideQuotes = false;
  std::size_t spaces = 0;
  int line = firstLine;
  // The field being read: where its text starts, and for a quoted one
  // where its closing quote stands and whether its text is being copied.
  const char* start = nullptr;
  const char* closing = nullptr;
  bool copying = false;
  // Where the escaped text of the quoted field being read starts in
  // escaped_, which the fields of a record share.
  std::size_t escapedStart = 0;
  spans_.clear();
  escaped_.clear();

  const auto submit = [&](const char* end) {
    Span span;
    span.line = line;
    if (state == FieldState::kFieldNotBegun || state == FieldState::kRowNotBegun) {
      span.empty = true;
    } else if (!quoted) {
      span.begin = start;
      span.length = static_cast<std::size_t>(end - start) - spaces;
    } else if (copying) {
      escaped_.append(start, closing);
      span.escaped = true;
      span.offset = escapedStart;
      span.length = escaped_.size() - escapedStart;
    } else {
      span.begin = start;
      span.length = static_cast<std::size_t>(closing - start);
    }
    spans_.push_back(span);
    state = FieldState::kFieldNotBegun;
    quoted = false;
    copying = false;
    spaces = 0;
  };
  for (const char* at = first; at < last; ++at) {
    char c = *at;
    if (c == '"') insideQuotes = !insideQuotes;
    // Under blank delimiters a tab outside quotes separates fields like a
    // space.
    if (blanks && c == '\t' && !insideQuotes) c = ' ';
    const bool space = c == ' ' || c == '\t';
    const bool end = c == '\r' || c == '\n';
    switch (state) {
      case FieldState::kRowNotBegun:
      case FieldState::kFieldNotBegun:
        if (space && c != delimiter) break;
        if (end) {
          if (state == FieldState::kFieldNotBegun) {
            submit(at);
            endRecord(sink);
            state = FieldState::kRowNotBegun;
          }
        } else if (c == delimiter) {
          submit(at);
        } else if (c == '"') {
          state = FieldState::kFieldBegun;
          quoted = true;
          start = at + 1;
          escapedStart = escaped_.size();
        } else {
          state = FieldState::kFieldBegun;
          quoted = false;
          start = at;
        }
        break;
      case FieldState::kFieldBegun:
        if (c == '"') {
          if (!quoted) return line;
          closing = at;
          state = FieldState::kMightHaveEnded;
        } else if (quoted) {
          // A delimiter, a line end and anything else belong to the field.
        } else if (c == delimiter) {
          submit(at);
        } else if (end) {
          submit(at);
          endRecord(sink);
          state = FieldState::kRowNotBegun;
        } else if (space) {
          ++spaces;
        } else {
          spaces = 0;
        }
        break;
      case FieldState::kMightHaveEnded:
        if (c == delimiter || end) {
          submit(at);
          if (end) {
            endRecord(sink);
            state = FieldState::kRowNotBegun;
          }
        } else if (space) {
          ++spaces;
        } else if (c == '"' && spaces == 0) {
          // Two quotes stand for one: the text so far, with one of them,
          // is copied, and the field goes on after the second.
          escaped_.append(start, at);
          copying = true;
          start = at + 1;
          state = FieldState::kFieldBegun;
        } else {
          return line;
        }
        break;
    }
    if (c == '\n' || (c == '\r' && (at + 1 == last || at[1] != '\n'))) ++line;
  }
  if (!atEnd) return 0;
  // The last line of the file, which the bytes may end without a line end.
  const bool endsLine = last > first && (last[-1] == '\n' || last[-1] == '\r');
  if (endsLine) --line;
  if (state == FieldState::kFieldBegun && quoted) return line;
  if (state != FieldState::kRowNotBegun) {
    submit(last);
    endRecord(sink);
  }
  return 0;
}

StretchCounts countStretch(const char* first, const char* to, const char* last) {
  StretchCounts counts;
  const char* at = first;
  while (at < to) {
    at = skipPlainWords(at, to);
    if (at == to) break;
    const char c = *at++;
    if (c == '"') {
      counts.oddQuotes = !counts.oddQuotes;
    } else if (c == '\n' || (c == '\r' && (at == last || *at != '\n'))) {
      ++counts.lineEnds;
    }
  }
  return counts;
}

EdgeCuts findEdgeCuts(const char* first, const char* last, bool insideQuotes, int line) {
  EdgeCuts edges;
  const char* at = first;
  while (at < last) {
    at = skipPlainWords(at, last);
    if (at == last) break;
    const char c = *at++;
    bool cut = false;
    if (c == '"') {
      insideQuotes = !insideQuotes;
    } else if (c == '\n') {
      ++line;
      cut = !insideQuotes;
    } else if (c == '\r') {
      if (at == last) break;
      if (*at != '\n') {
        ++line;
        cut = !insideQuotes;
      }
    }
    if (cut) {
      edges.last = RecordCut{at, line};
      if (edges.first.at == nullptr) edges.first = edges.last;
    }
  }
  return edges;
}

std::vector<RecordCut> findRecordCuts(const char* first,
                                      const char* last,
                                      int line,
                                      std::span<const std::size_t> targets) {
  std::vector<RecordCut> cuts;
  bool insideQuotes = false;
  std::size_t target = 0;
  RecordCut latest;
  const auto cut = [&](const char* at) {
    latest = RecordCut{at, line};
    const auto offset = static_cast<std::size_t>(at - first);
    bool taken = false;
    while (target < targets.size() && targets[target] <= offset) {
      if (!taken) cuts.push_back(latest);
      taken = true;
      ++target;
    }
  };
  const char* at = first;
  while (at < last) {
    at = skipPlainWords(at, last);
    if (at == last) break;
    const char c = *at++;
    if (c == '"') {
      insideQuotes = !insideQuotes;
    } else if (c == '\n') {
      ++line;
      if (!insideQuotes) cut(at);
    } else if (c == '\r') {
      if (at == last) break;
      if (*at != '\n') {
        ++line;
        if (!insideQuotes) cut(at);
      }
    }
  }
  if (latest.at == nullptr) return {};
  while (!cuts.empty() && cuts.back().at >= latest.at) cuts.pop_back();
  cuts.push_back(latest);
  return cuts;
}

}  // namespace pctdiff::batch
