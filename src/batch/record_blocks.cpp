#include "batch/record_blocks.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

#include "batch/batch_error.h"
#include "batch/record_scanner.h"

namespace pctdiff::batch {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The bytes read at a time while the start of the file is looked for.
constexpr std::size_t kFirstRead = std::size_t{1} << 16;

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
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

// The length of the line at the start of `bytes` with the bytes that end
// it (LF, CR LF or CR), or nothing when it may go on past them.
std::optional<std::size_t> lineLength(std::string_view bytes, bool atEnd) {
  const std::size_t end = bytes.find_first_of("\r\n");
  if (end == std::string_view::npos) return atEnd ? std::optional(bytes.size()) : std::nullopt;
  if (bytes[end] == '\n') return end + 1;
  if (end + 1 < bytes.size()) return bytes[end + 1] == '\n' ? end + 2 : end + 1;
  return atEnd ? std::optional(end + 1) : std::nullopt;
}

// The places between records of [first, last) nearest after each of
// `parts` equal stretches' starts, and the last one, as findRecordCuts
// finds them for equal targets, with the stretches walked on threads of
// their own: first their quotes and line ends are counted, which tells
// each stretch's quote state and line at its start; then each stretch is
// walked for its first and last record ends.
std::vector<RecordCut> parallelRecordCuts(const char* first,
                                          const char* last,
                                          int line,
                                          std::size_t parts) {
  const auto size = static_cast<std::size_t>(last - first);
  std::vector<const char*> starts(parts + 1);
  for (std::size_t k = 0; k <= parts; ++k) starts[k] = first + size * k / parts;
  std::vector<StretchCounts> counts(parts);
  runEach(parts, [&](std::size_t k) { counts[k] = countStretch(starts[k], starts[k + 1], last); });
  std::vector<bool> inside(parts, false);
  std::vector<int> lines(parts, line);
  for (std::size_t k = 1; k < parts; ++k) {
    inside[k] = inside[k - 1] != counts[k - 1].oddQuotes;
    lines[k] = lines[k - 1] + counts[k - 1].lineEnds;
  }
  std::vector<EdgeCuts> edges(parts);
  runEach(parts, [&](std::size_t k) {
    edges[k] = findEdgeCuts(starts[k], starts[k + 1], inside[k], lines[k]);
  });
  // A CR at a stretch's end is no place of its own: an LF may follow it,
  // and a stretch's last place is taken from the next stretch otherwise.
  RecordCut final;
  std::vector<RecordCut> cuts;
  for (std::size_t k = 0; k < parts; ++k) {
    const char* end = starts[k + 1];
    bool crAtEnd = end > starts[k] && end[-1] == '\r' && end < last;
    if (crAtEnd && end[0] != '\n' && !(inside[k] != counts[k].oddQuotes)) {
      // The CR ends a line outside quotes: a place just past it.
      const RecordCut place{end, lines[k] + counts[k].lineEnds};
      if (edges[k].first.at == nullptr) edges[k].first = place;
      edges[k].last = place;
    }
    if (edges[k].first.at == nullptr) continue;
    if (k > 0 && (cuts.empty() || cuts.back().at < edges[k].first.at)) {
      cuts.push_back(edges[k].first);
    }
    final = edges[k].last;
  }
  if (final.at == nullptr) return {};
  while (!cuts.empty() && cuts.back().at >= final.at) cuts.pop_back();
  cuts.push_back(final);
  return cuts;
}

// Below this many bytes per part a block's record ends are found on one
// thread.
constexpr std::size_t kParallelCutBytes = 64;

}  // namespace

void runEach(std::size_t count, const std::function<void(std::size_t)>& task) {
  std::vector<std::thread> threads;
  threads.reserve(count);
  std::size_t k = 1;
  for (; k < count; ++k) {
    try {
      threads.emplace_back(task, k);
    } catch (const std::system_error&) {
      break;  // no more threads: the rest run here
    }
  }
  if (count > 0) task(0);
  for (; k < count; ++k) task(k);
  for (std::thread& thread : threads) thread.join();
}

void throwMalformedField(const std::string& name, int line) {
  throw InputProblem(name + ":" + std::to_string(line) +
                     ": a quoted field is malformed (text after its closing quote, "
                     "or a quote that is never closed)");
}

RecordBlocks::RecordBlocks(ByteSource& source, std::string name, std::optional<Delimiter> forced)
    : source_(source), name_(std::move(name)), forced_(forced) {
  if (forced_) delimiter_ = *forced_;
}

bool RecordBlocks::readMore(std::size_t size) {
  if (atEnd_) return false;
  if (begin_ > 0) {
    // What is left of the block moves to the front.
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (buffer_.size() < end_ + size) buffer_.resize(end_ + size);
  std::size_t got = 0;
  while (got < size) {
    const std::size_t count = source_.read(buffer_.data() + end_ + got, size - got);
    if (count == 0) {
      atEnd_ = true;
      break;
    }
    got += count;
  }
  end_ += got;
  return got > 0;
}

void RecordBlocks::start() {
  // Line 1 tells the encoding and may begin with a byte-order mark; blank
  // lines before the first record are skipped; the first line with text
  // decides the delimiter.
  for (;;) {
    const std::string_view bytes(buffer_.data() + begin_, end_ - begin_);
    const std::optional<std::size_t> length = lineLength(bytes, atEnd_);
    if (!length) {
      readMore(std::max(kFirstRead, end_ - begin_));
      continue;
    }
    std::string_view line = bytes.substr(0, *length);
    if (line_ == 1) {
      if (const std::optional<Utf16> encoding = utf16Encoding(line)) {
        throw InputProblem(name_ + ": the file is in " + encoding->description +
                           ", not UTF-8; convert it first, e.g. iconv -f " + encoding->iconvName +
                           " -t UTF-8 " + name_ + " > utf8.csv");
      }
      if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        begin_ += kByteOrderMark.size();
        line.remove_prefix(kByteOrderMark.size());
      }
    }
    const bool blank = std::all_of(line.begin(), line.end(), isBlank);
    if (!blank || line.empty()) {
      delimiter_ = forced_ ? *forced_ : detectDelimiter(blank ? std::string_view() : line);
      started_ = true;
      return;
    }
    begin_ += line.size();
    ++line_;
  }
}

bool RecordBlocks::next(std::vector<RecordPiece>& pieces,
                        std::size_t blockSize,
                        std::size_t parts) {
  pieces.clear();
  if (done_) return false;
  if (!started_) {
    readMore(kFirstRead);
    start();
  }
  if (end_ - begin_ < blockSize && !atEnd_) readMore(blockSize - (end_ - begin_));
  std::vector<std::size_t> targets;
  for (;;) {
    const char* first = buffer_.data() + begin_;
    const char* last = buffer_.data() + end_;
    const std::size_t size = end_ - begin_;
    targets.clear();
    if (parts == 0) targets.push_back(0);
    for (std::size_t k = 1; k < parts; ++k) targets.push_back(size * k / parts);
    const std::vector<RecordCut> cuts = parts > 1 && size >= parts * kParallelCutBytes
                                            ? parallelRecordCuts(first, last, line_, parts)
                                            : findRecordCuts(first, last, line_, targets);
    if (cuts.empty() && !atEnd_) {
      // No record ends in the block: a longer one is read.
      readMore(std::max(blockSize, size));
      continue;
    }
    const std::size_t taken = parts == 0 ? std::min<std::size_t>(cuts.size(), 1) : cuts.size();
    const char* from = first;
    int line = line_;
    for (std::size_t k = 0; k < taken; ++k) {
      pieces.push_back(RecordPiece{from, cuts[k].at, line, false});
      from = cuts[k].at;
      line = cuts[k].line;
    }
    begin_ = static_cast<std::size_t>(from - buffer_.data());
    line_ = line;
    // The rest of the file, after its last line end (or all of it, when
    // the first record alone was asked for and ends the file).
    if (atEnd_ && (parts > 0 || taken == 0)) {
      pieces.push_back(RecordPiece{from, last, line, true});
      done_ = true;
    }
    break;
  }
  return true;
}

}  // namespace pctdiff::batch
