#include "batch/csv_reader.h"

#include <algorithm>
#include <array>
#include <deque>
#include <utility>

#include "batch/byte_source.h"
#include "batch/record_blocks.h"
#include "batch/record_scanner.h"

namespace pctdiff::batch {

namespace {

// The bytes read at a time: the records of a block wait in memory until
// they are asked for.
constexpr std::size_t kReaderBlock = std::size_t{1} << 20;

// Keeps the records of a scan as CsvRecords.
class RecordQueue : public RecordSink {
 public:
  void record(std::span<const ScannedField> fields, int line) override {
    CsvRecord record;
    record.line = line;
    record.fields.reserve(fields.size());
    for (const ScannedField& field : fields) {
      record.fields.push_back(CsvField{std::string(field.text), field.line});
    }
    records.push_back(std::move(record));
  }
  std::deque<CsvRecord> records;
};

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

struct CsvReader::State {
  State(std::istream& in, std::string name, std::optional<Delimiter> forced)
      : source(streamSource(in, name)), blocks(*source, std::move(name), forced) {}
  std::unique_ptr<ByteSource> source;
  RecordBlocks blocks;
  std::vector<RecordPiece> pieces;
  RecordQueue ready;
  // The line of a malformed field, told once the records before it are
  // read.
  int malformed = 0;
};

CsvReader::CsvReader(std::istream& in, std::string name, std::optional<Delimiter> forced)
    : state_(std::make_unique<State>(in, std::move(name), forced)) {}

CsvReader::~CsvReader() = default;

Delimiter CsvReader::delimiter() const {
  return state_->blocks.delimiter();
}

bool CsvReader::next(CsvRecord& record) {
  State& state = *state_;
  while (state.ready.records.empty() && state.malformed == 0 &&
         state.blocks.next(state.pieces, kReaderBlock, 1)) {
    RecordScanner scanner(state.blocks.delimiter());
    for (const RecordPiece& piece : state.pieces) {
      state.malformed = scanner.scan(piece.first, piece.last, piece.atEnd, piece.line, state.ready);
      if (state.malformed > 0) break;
    }
  }
  if (state.ready.records.empty()) {
    if (state.malformed > 0) throwMalformedField(state.blocks.name(), state.malformed);
    return false;
  }
  record = std::move(state.ready.records.front());
  state.ready.records.pop_front();
  return true;
}

}  // namespace pctdiff::batch
