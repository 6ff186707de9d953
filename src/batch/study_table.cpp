#include "batch/study_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <string_view>

#include "batch/batch_error.h"
#include "numeric/column_major.h"
#include "text/number_parsing.h"

namespace pctdiff::batch {

namespace {

// The used columns of a record in the order of the data matrix: the time,
// status, group, then the covariates as chosen.
constexpr std::size_t kTimeColumn = 0;
constexpr std::size_t kStatusColumn = 1;
constexpr std::size_t kGroupColumn = 2;
constexpr std::size_t kFirstCovariateColumn = 3;

std::string trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(std::tolower(c));
  });
  return text;
}

// A number of the file as parseReal reads it. Under --decimal-comma the
// comma is the decimal mark and a point makes the text no number, so that
// a point used to group thousands ("1.234,5") is not misread.
// A spelling of infinity (R writes Inf) is a number out of range, not a
// text, so that it is refused as one rather than read as a level.
bool parseNumber(const std::string& text, bool decimalComma, double& value, bool& outOfRange) {
  outOfRange = false;
  std::string_view magnitude = text;
  if (!magnitude.empty() && (magnitude.front() == '+' || magnitude.front() == '-')) {
    magnitude.remove_prefix(1);
  }
  const std::string word = lowerCase(std::string(magnitude));
  if (word == "inf" || word == "infinity") {
    outOfRange = true;
    return false;
  }
  if (!decimalComma) return text::parseReal(text, value, outOfRange);
  if (text.find('.') != std::string::npos) return false;
  std::string pointed = text;
  std::replace(pointed.begin(), pointed.end(), ',', '.');
  return text::parseReal(pointed, value, outOfRange);
}

// A text that is no number as read, but one with a decimal comma ("13,1").
bool decimalCommaNumber(const std::string& text) {
  double value = 0.0;
  bool outOfRange = false;
  return text.find(',') != std::string::npos && parseNumber(text, true, value, outOfRange);
}

// The logical codes of a status as R's read.csv reads them (type.convert):
// the event's spellings, then the censored code's.
constexpr std::array<std::string_view, 2> kTrueCodes = {"TRUE", "T"};
constexpr std::array<std::string_view, 2> kFalseCodes = {"FALSE", "F"};
// R's Surv reads a numeric status whose largest code is this as coded 1/2.
constexpr double kLargestOneTwoCode = 2.0;

// Codes and levels are the same when their texts are, or when both are
// numbers of the same value ("2" and "2.0").
bool sameCode(const std::string& first, const std::string& second, bool decimalComma) {
  if (first == second) return true;
  double a = 0.0;
  double b = 0.0;
  bool outOfRange = false;
  return parseNumber(first, decimalComma, a, outOfRange) &&
         parseNumber(second, decimalComma, b, outOfRange) && a == b;
}

// Distinct texts in order of first appearance, each with the line it first
// appears on, telling numbers of the same value apart from none.
class DistinctTexts {
 public:
  explicit DistinctTexts(bool decimalComma) : decimalComma_(decimalComma) {}

  // The index of `text` among the distinct texts, added when new.
  std::size_t add(const std::string& text, int line) {
    double value = 0.0;
    bool outOfRange = false;
    const bool number = parseNumber(text, decimalComma_, value, outOfRange);
    if (number) {
      const auto [found, added] = byValue_.try_emplace(value, texts_.size());
      if (!added) return found->second;
    } else {
      const auto [found, added] = byText_.try_emplace(text, texts_.size());
      if (!added) return found->second;
    }
    texts_.push_back(text);
    lines_.push_back(line);
    values_.push_back(number ? std::optional<double>(value) : std::nullopt);
    return texts_.size() - 1;
  }

  const std::vector<std::string>& texts() const { return texts_; }
  int line(std::size_t index) const { return lines_[index]; }
  const std::optional<double>& value(std::size_t index) const { return values_[index]; }
  bool allNumbers() const {
    return std::all_of(values_.begin(), values_.end(), [](const auto& v) { return v.has_value(); });
  }

 private:
  bool decimalComma_;
  std::map<double, std::size_t> byValue_;
  std::map<std::string, std::size_t> byText_;
  std::vector<std::string> texts_;
  std::vector<int> lines_;
  std::vector<std::optional<double>> values_;
};

// A column number of --no-header: a positive decimal integer.
std::optional<int> columnNumber(const std::string& text) {
  std::uint64_t number = 0;
  bool outOfRange = false;
  if (!text::parseWholeNumber(text, number, outOfRange) || number < 1 ||
      number > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  return static_cast<int>(number);
}

struct UsedColumn {
  std::string option;  // the option that named it, for usage errors
  std::string name;    // as given on the command line
  std::size_t index = 0;
  std::string shown;  // how messages name it: column "age", or column 5
};

std::vector<UsedColumn> usedColumnsOf(const ColumnChoice& choice) {
  std::vector<UsedColumn> used = {{"--time", choice.time, 0, ""},
                                  {"--status", choice.status, 0, ""},
                                  {"--group", choice.group, 0, ""}};
  for (const std::string& covariate : choice.covariates) {
    used.push_back({"--covariates", covariate, 0, ""});
  }
  return used;
}

// Finds each column's field in the header record.
void locateInHeader(std::vector<UsedColumn>& used,
                    const CsvRecord& header,
                    const std::string& file) {
  std::vector<std::string> names;
  for (const CsvField& field : header.fields) names.push_back(trimmed(field.text));
  for (UsedColumn& column : used) {
    const auto found = std::count(names.begin(), names.end(), column.name);
    if (found == 0) {
      std::string message = column.option + ": no column " + quoted(column.name) +
                            " in the header of " + file + "; its columns are " + textList(names);
      std::vector<std::string> alike;
      std::copy_if(names.begin(), names.end(), std::back_inserter(alike), [&](const auto& name) {
        return lowerCase(name) == lowerCase(column.name);
      });
      if (alike.size() == 1) message += " (did you mean " + quoted(alike.front()) + "?)";
      throw UsageProblem(message);
    }
    if (found > 1) {
      throw UsageProblem(column.option + ": column " + quoted(column.name) + " occurs " +
                         std::to_string(found) + " times in the header of " + file);
    }
    column.index = static_cast<std::size_t>(std::find(names.begin(), names.end(), column.name) -
                                            names.begin());
    column.shown = "column " + quoted(column.name);
  }
}

// Takes each column's number, which must lie within the first record.
void locateByNumber(std::vector<UsedColumn>& used,
                    const CsvRecord& first,
                    const std::string& file) {
  for (UsedColumn& column : used) {
    column.index = static_cast<std::size_t>(*columnNumber(column.name)) - 1;
    column.shown = "column " + column.name;
    if (column.index >= first.fields.size()) {
      throw UsageProblem(column.option + ": column " + column.name + " is beyond the " +
                         std::to_string(first.fields.size()) + " fields of the first record of " +
                         file);
    }
  }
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

// A record without a missing value in its used fields: their texts, trimmed,
// in the order of the used columns, and the line each field ends on.
struct UsableRow {
  std::vector<std::string> texts;
  std::vector<int> lines;
  int line = 0;  // the line the record starts on
};

// Gathers the records, leaving out those with a missing value, and then
// classifies the usable ones into the study table.
class RowCollector {
 public:
  RowCollector(const std::string& file,
               const ColumnChoice& choice,
               std::vector<UsedColumn> used,
               std::size_t headerFields,
               Delimiter delimiter)
      : file_(file),
        choice_(choice),
        used_(std::move(used)),
        headerFields_(headerFields),
        delimiter_(delimiter) {}

  void add(const CsvRecord& record);
  StudyTable finish();

 private:
  [[noreturn]] void fail(int line, const UsedColumn& column, const std::string& what) const {
    throw InputProblem(file_ + ":" + std::to_string(line) + ": " + column.shown + ": " + what);
  }
  [[noreturn]] void fail(const std::string& what) const { throw InputProblem(file_ + ": " + what); }
  // A number with a decimal comma in a file read without --decimal-comma
  // whose delimiter would let it be given.
  bool undeclaredDecimalComma(const std::string& text) const {
    return !choice_.decimalComma && delimiter_ != Delimiter::kComma && decimalCommaNumber(text);
  }
  [[noreturn]] void failDecimalComma(const UsableRow& row, std::size_t k) const {
    fail(row.lines[k],
         used_[k],
         quotedExcerpt(row.texts[k]) +
             " is not a number with a decimal point; --decimal-comma reads the file's numbers "
             "with a decimal comma");
  }

  std::array<std::string, 2> chooseGroups(const std::vector<std::string>& labels) const;
  std::vector<double> statusValues(const std::vector<const UsableRow*>& rows,
                                   StatusCodes& read) const;
  std::vector<double> givenCodeValues(const DistinctTexts& codes) const;
  std::vector<double> survCodeValues(const DistinctTexts& codes, StatusReading& reading) const;
  std::vector<double> numbers(const std::vector<const UsableRow*>& rows, std::size_t k) const;
  std::vector<double> readCovariate(const std::vector<const UsableRow*>& rows,
                                    std::size_t k,
                                    StudyCovariate& covariate) const;

  const std::string& file_;
  const ColumnChoice& choice_;
  std::vector<UsedColumn> used_;
  std::size_t headerFields_;
  Delimiter delimiter_;
  std::vector<UsableRow> rows_;
  // The labels of the rows left out, for the message about a --groups
  // label that has none but those.
  std::set<std::string> leftOutLabels_;
  int rowsRead_ = 0;
  int rowsLeftOut_ = 0;
};

void RowCollector::add(const CsvRecord& record) {
  ++rowsRead_;
  const std::vector<CsvField>& fields = record.fields;
  for (std::size_t i = headerFields_; headerFields_ > 0 && i < fields.size(); ++i) {
    if (!trimmed(fields[i].text).empty()) {
      throw InputProblem(file_ + ":" + std::to_string(record.line) + ": the record has " +
                         std::to_string(fields.size()) + " fields but the header has " +
                         std::to_string(headerFields_) + "; a field that holds " +
                         delimiterWord(delimiter_) + " must be quoted");
    }
  }
  UsableRow row;
  row.line = record.line;
  bool usable = true;
  for (const UsedColumn& column : used_) {
    if (column.index >= fields.size()) {
      throw InputProblem(file_ + ":" + std::to_string(record.line) + ": the record has " +
                         std::to_string(fields.size()) + " fields, so " + column.shown +
                         " is missing");
    }
    const CsvField& field = fields[column.index];
    row.texts.push_back(trimmed(field.text));
    row.lines.push_back(field.line);
    if (isMissing(row.texts.back())) usable = false;
  }
  if (usable) {
    rows_.push_back(std::move(row));
    return;
  }
  ++rowsLeftOut_;
  if (!isMissing(row.texts[kGroupColumn])) leftOutLabels_.insert(row.texts[kGroupColumn]);
}

// Group 1's label and group 2's among the labels of the usable rows (in
// order of first appearance).
std::array<std::string, 2> RowCollector::chooseGroups(
    const std::vector<std::string>& labels) const {
  const UsedColumn& column = used_[kGroupColumn];
  if (!choice_.groups.empty()) {
    for (const std::string& label : choice_.groups) {
      if (std::find(labels.begin(), labels.end(), label) != labels.end()) continue;
      if (leftOutLabels_.count(label) > 0) {
        fail("group " + quotedExcerpt(label) +
             " has no usable rows: each of its rows has a missing value in a used column");
      }
      fail("--groups: the label " + quotedExcerpt(label) + " does not occur in " + column.shown +
           (labels.empty() ? std::string() : ", whose labels are " + textList(labels)));
    }
    return {choice_.groups[0], choice_.groups[1]};
  }
  if (labels.empty()) fail("no row is usable: every row has a missing value in a used column");
  if (labels.size() == 1) {
    fail(column.shown + " holds only the label " + quotedExcerpt(labels[0]) +
         "; two groups are needed");
  }
  if (labels.size() > 2) {
    fail(column.shown + " holds " + std::to_string(labels.size()) + " labels, " + textList(labels) +
         "; --groups LABEL1,LABEL2 chooses two of them");
  }
  return {labels[0], labels[1]};
}

// The status of each row: 1 for an event code, 0 for a censored one; the
// codes of the rows and how they were read go into `read`.
std::vector<double> RowCollector::statusValues(const std::vector<const UsableRow*>& rows,
                                               StatusCodes& read) const {
  DistinctTexts codes(choice_.decimalComma);
  std::vector<std::size_t> codeOfRow;
  codeOfRow.reserve(rows.size());
  for (const UsableRow* row : rows) {
    codeOfRow.push_back(codes.add(row->texts[kStatusColumn], row->lines[kStatusColumn]));
  }
  const bool given = choice_.eventValue || !choice_.censoredValues.empty();
  read.reading = StatusReading::kGiven;
  const std::vector<double> codeValue =
      given ? givenCodeValues(codes) : survCodeValues(codes, read.reading);
  for (std::size_t c = 0; c < codeValue.size(); ++c) {
    (codeValue[c] == 1.0 ? read.event : read.censored).push_back(codes.texts()[c]);
  }
  std::vector<double> values;
  values.reserve(rows.size());
  for (const std::size_t code : codeOfRow) values.push_back(codeValue[code]);
  return values;
}

// Each distinct code's status under --event-value and --censored-values.
std::vector<double> RowCollector::givenCodeValues(const DistinctTexts& codes) const {
  const UsedColumn& column = used_[kStatusColumn];
  const bool comma = choice_.decimalComma;
  const std::vector<std::string>& found = codes.texts();
  const std::string event = choice_.eventValue.value_or(kDefaultEventCode);
  if (std::none_of(found.begin(), found.end(), [&](const auto& code) {
        return sameCode(code, event, comma);
      })) {
    fail(column.shown + ": the event code " + quotedExcerpt(event) +
         " does not occur; the codes found are " + textList(found) +
         " (--event-value names the event code)");
  }
  std::vector<double> codeValue(found.size(), 0.0);
  std::optional<std::size_t> censored;
  for (std::size_t c = 0; c < found.size(); ++c) {
    const std::string& code = found[c];
    if (sameCode(code, event, comma)) {
      codeValue[c] = 1.0;
      continue;
    }
    const std::vector<std::string>& listed = choice_.censoredValues;
    if (!listed.empty()) {
      if (std::none_of(listed.begin(), listed.end(), [&](const auto& value) {
            return sameCode(code, value, comma);
          })) {
        fail(codes.line(c),
             column,
             "the code " + quotedExcerpt(code) + " is neither the event code " +
                 quotedExcerpt(event) + " nor one of the --censored-values " + textList(listed));
      }
    } else if (!censored) {
      censored = c;
    } else {
      fail(codes.line(c),
           column,
           "a third status code " + quotedExcerpt(code) + " (the event code is " +
               quotedExcerpt(event) + " and the censored code " + quotedExcerpt(found[*censored]) +
               ", from line " + std::to_string(codes.line(*censored)) +
               "); --censored-values names several censored codes");
    }
  }
  return codeValue;
}

// Each distinct code's status as R's Surv reads a status column that
// read.csv has typed: logical codes (TRUE is the event), or numbers coded
// 0/1, or 1/2 when the largest is 2. The reading goes into `reading`.
std::vector<double> RowCollector::survCodeValues(const DistinctTexts& codes,
                                                 StatusReading& reading) const {
  const std::vector<std::string>& found = codes.texts();
  std::vector<double> codeValue(found.size(), 0.0);
  const auto among = [](const auto& spellings, const std::string& code) {
    return std::find(spellings.begin(), spellings.end(), code) != spellings.end();
  };
  if (!found.empty() && std::all_of(found.begin(), found.end(), [&](const std::string& code) {
        return among(kTrueCodes, code) || among(kFalseCodes, code);
      })) {
    reading = StatusReading::kLogical;
    for (std::size_t c = 0; c < found.size(); ++c) {
      codeValue[c] = among(kTrueCodes, found[c]) ? 1.0 : 0.0;
    }
    return codeValue;
  }
  if (codes.allNumbers()) {
    double largest = 0.0;
    for (std::size_t c = 0; c < found.size(); ++c) largest = std::max(largest, *codes.value(c));
    const double shift = largest == kLargestOneTwoCode ? 1.0 : 0.0;
    bool coded = true;
    for (std::size_t c = 0; c < found.size(); ++c) {
      codeValue[c] = *codes.value(c) - shift;
      coded = coded && (codeValue[c] == 0.0 || codeValue[c] == 1.0);
    }
    if (coded) {
      reading = shift == 0.0 ? StatusReading::kZeroOne : StatusReading::kOneTwo;
      return codeValue;
    }
  }
  fail(used_[kStatusColumn].shown + ": the codes found are " + textList(found) +
       "; without --event-value the status is read as R's Surv reads it, coded 0/1 or 1/2 "
       "(censored/event) or TRUE/FALSE (TRUE = event); --event-value names the event code");
}

// The numbers of used column k, one per row.
std::vector<double> RowCollector::numbers(const std::vector<const UsableRow*>& rows,
                                          std::size_t k) const {
  std::vector<double> values;
  values.reserve(rows.size());
  for (const UsableRow* row : rows) {
    double value = 0.0;
    bool outOfRange = false;
    if (!parseNumber(row->texts[k], choice_.decimalComma, value, outOfRange)) {
      if (undeclaredDecimalComma(row->texts[k])) failDecimalComma(*row, k);
      fail(row->lines[k],
           used_[k],
           quotedExcerpt(row->texts[k]) + " is not " +
               (outOfRange ? "a finite number" : "a number"));
    }
    values.push_back(value);
  }
  return values;
}

// Reads covariate column k: as numbers, one value per row, or as a factor,
// whose levels go into `covariate` and whose level index (0 for the
// reference) each row gets.
std::vector<double> RowCollector::readCovariate(const std::vector<const UsableRow*>& rows,
                                                std::size_t k,
                                                StudyCovariate& covariate) const {
  const UsedColumn& column = used_[k];
  const bool comma = choice_.decimalComma;
  const std::vector<std::string>& named = choice_.factors;
  bool factor = std::find(named.begin(), named.end(), column.name) != named.end();
  if (!factor) {
    // A column without a number is a factor; one with numbers and text is
    // an error at its first text, which is more often a slip than a level.
    // Numbers with a decimal comma and no other text are numbers the
    // option would read, never levels.
    const UsableRow* firstText = nullptr;
    const UsableRow* firstCommaNumber = nullptr;
    bool anyNumber = false;
    for (const UsableRow* row : rows) {
      double value = 0.0;
      bool outOfRange = false;
      const bool number = parseNumber(row->texts[k], comma, value, outOfRange) || outOfRange;
      anyNumber = anyNumber || number;
      if (number) continue;
      if (undeclaredDecimalComma(row->texts[k])) {
        if (firstCommaNumber == nullptr) firstCommaNumber = row;
      } else if (firstText == nullptr) {
        firstText = row;
      }
    }
    if (firstText == nullptr && firstCommaNumber != nullptr) failDecimalComma(*firstCommaNumber, k);
    if (firstText == nullptr) return numbers(rows, k);
    if (anyNumber) {
      fail(firstText->lines[k],
           column,
           quotedExcerpt(firstText->texts[k]) +
               " is not a number, and the column holds numbers elsewhere (--factors " +
               column.name + " reads every value as a level)");
    }
    factor = true;
  }
  DistinctTexts levels(comma);
  std::vector<std::size_t> levelOfRow;
  levelOfRow.reserve(rows.size());
  for (const UsableRow* row : rows) levelOfRow.push_back(levels.add(row->texts[k], row->lines[k]));
  // The sorted order: by value when every level is a number, else by bytes.
  std::vector<std::size_t> order(levels.texts().size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const bool byValue = levels.allNumbers();
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return byValue ? *levels.value(a) < *levels.value(b) : levels.texts()[a] < levels.texts()[b];
  });
  if (order.size() < 2) {
    fail(column.shown + ": a factor needs two levels or more, and the rows used hold only " +
         quotedExcerpt(levels.texts().front()));
  }
  // Its indicator columns would take levels times rows of memory, and the
  // fit as many columns: an identifier read as a factor.
  if (2 * order.size() >= rows.size()) {
    fail(column.shown + ": a factor of " + std::to_string(order.size()) + " levels in " +
         std::to_string(rows.size()) +
         " rows used; a factor needs fewer levels than half the rows (an identifier is no "
         "covariate)");
  }
  std::vector<double> rank(order.size());
  for (std::size_t r = 0; r < order.size(); ++r) {
    covariate.levels.push_back(levels.texts()[order[r]]);
    rank[order[r]] = static_cast<double>(r);
  }
  std::vector<double> values;
  values.reserve(rows.size());
  for (const std::size_t level : levelOfRow) values.push_back(rank[level]);
  return values;
}

StudyTable RowCollector::finish() {
  if (rowsRead_ == 0) fail("the file has no data rows");
  StudyTable table;
  table.file = file_;
  table.rowsRead = rowsRead_;
  table.rowsLeftOut = rowsLeftOut_;

  // The groups decide which rows are used; the rows of other labels take
  // no part in what follows.
  std::vector<std::string> labels;
  std::set<std::string> seen;
  for (const UsableRow& row : rows_) {
    if (seen.insert(row.texts[kGroupColumn]).second) labels.push_back(row.texts[kGroupColumn]);
  }
  const std::array<std::string, 2> chosen = chooseGroups(labels);
  std::vector<const UsableRow*> rows;
  std::vector<int> groupOf;
  for (const UsableRow& row : rows_) {
    const std::string& label = row.texts[kGroupColumn];
    const int group = label == chosen[0] ? 0 : label == chosen[1] ? 1 : -1;
    if (group < 0) {
      ++table.rowsOtherGroups;
      continue;
    }
    rows.push_back(&row);
    groupOf.push_back(group);
  }
  const int nrow = static_cast<int>(rows.size());
  table.rowsUsed = nrow;

  const std::vector<double> status = statusValues(rows, table.statusCodes);
  std::vector<std::vector<double>> columns = {numbers(rows, kTimeColumn), status};
  columns.emplace_back();
  for (const int group : groupOf) columns.back().push_back(group + 1.0);
  for (std::size_t k = kFirstCovariateColumn; k < used_.size(); ++k) {
    StudyCovariate covariate;
    covariate.name = used_[k].name;
    covariate.firstColumn = static_cast<int>(table.covariateNames.size());
    const std::vector<double> values = readCovariate(rows, k, covariate);
    if (covariate.levels.size() > kManyFactorLevels) {
      table.warnings.push_back(used_[k].shown + ": a factor of " +
                               std::to_string(covariate.levels.size()) + " levels (" +
                               std::to_string(covariate.columns()) + " indicator columns) in " +
                               std::to_string(nrow) + " rows used");
    }
    if (!covariate.isFactor()) {
      table.covariateNames.push_back(covariate.name);
      columns.push_back(values);
    }
    for (std::size_t level = 1; level < covariate.levels.size(); ++level) {
      table.covariateNames.push_back(covariate.name + "=" + covariate.levels[level]);
      columns.emplace_back();
      for (const double rank : values) {
        columns.back().push_back(rank == static_cast<double>(level) ? 1.0 : 0.0);
      }
    }
    table.covariates.push_back(std::move(covariate));
  }

  for (int g = 0; g < 2; ++g) {
    GroupCount& count = table.groups[static_cast<std::size_t>(g)];
    count.label = chosen[static_cast<std::size_t>(g)];
    for (int r = 0; r < nrow; ++r) {
      if (groupOf[static_cast<std::size_t>(r)] != g) continue;
      ++count.rows;
      if (status[static_cast<std::size_t>(r)] == 1.0) ++count.events;
    }
    if (count.events == 0) {
      fail("group " + quotedExcerpt(count.label) +
           " has no observed event, so its survival curve cannot be estimated");
    }
  }
  table.timeName = choice_.header ? used_[kTimeColumn].name : "column " + used_[kTimeColumn].name;

  // Group 1's rows first, each group's in file order.
  const int ncol = static_cast<int>(columns.size());
  table.data.assign(static_cast<std::size_t>(nrow) * static_cast<std::size_t>(ncol), 0.0);
  ColMajor<double> data(table.data.data(), std::max(nrow, 1));
  table.header = choice_.header;
  table.lines.reserve(static_cast<std::size_t>(nrow));
  int i = 0;
  for (int g = 0; g < 2; ++g) {
    for (int r = 0; r < nrow; ++r) {
      if (groupOf[static_cast<std::size_t>(r)] != g) continue;
      ++i;
      table.lines.push_back(rows[static_cast<std::size_t>(r)]->line);
      for (int j = 1; j <= ncol; ++j) {
        data(i, j) = columns[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(r)];
      }
    }
  }
  // Each group's sum on its own, then the two added: the same bits
  // whichever group comes first.
  const int rows1 = table.groups[0].rows;
  for (int j = static_cast<int>(kFirstCovariateColumn) + 1; j <= ncol; ++j) {
    double sum1 = 0.0;
    double sum2 = 0.0;
    for (int r = 1; r <= rows1; ++r) sum1 += data(r, j);
    for (int r = rows1 + 1; r <= nrow; ++r) sum2 += data(r, j);
    table.means.push_back((sum1 + sum2) / nrow);
  }
  return table;
}

// The choice with the blanks around every name, code and label removed.
ColumnChoice trimmedChoice(const ColumnChoice& given) {
  ColumnChoice choice = given;
  for (std::string* text : {&choice.time, &choice.status, &choice.group}) *text = trimmed(*text);
  if (choice.eventValue) choice.eventValue = trimmed(*choice.eventValue);
  for (std::vector<std::string>* list :
       {&choice.covariates, &choice.factors, &choice.censoredValues, &choice.groups}) {
    for (std::string& text : *list) text = trimmed(text);
  }
  return choice;
}

}  // namespace

std::string textList(const std::vector<std::string>& texts) {
  const std::size_t shown = std::min(texts.size(), kListedTexts);
  std::string list;
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) list += i + 1 == shown && shown == texts.size() ? " and " : ", ";
    list += quotedExcerpt(texts[i]);
  }
  if (shown < texts.size()) list += " and " + std::to_string(texts.size() - shown) + " more";
  return list;
}

std::string statusReadingText(const StatusCodes& codes) {
  const char* reading = codes.reading == StatusReading::kOneTwo    ? "codes 1/2 read as R's Surv"
                        : codes.reading == StatusReading::kLogical ? "logical codes read as R"
                                                                   : nullptr;
  if (reading == nullptr) return "";
  std::string text = textList(codes.event) + " = event";
  if (!codes.censored.empty()) text += ", " + textList(codes.censored) + " = censored";
  return text + " (" + reading + " reads them)";
}

bool isMissing(const std::string& text) {
  const std::string lower = lowerCase(trimmed(text));
  return lower.empty() || lower == "na" || lower == "nan" || lower == ".";
}

void checkColumnChoice(const ColumnChoice& given) {
  const ColumnChoice choice = trimmedChoice(given);
  const std::vector<UsedColumn> used = usedColumnsOf(choice);
  std::set<std::string> named;
  for (const UsedColumn& column : used) {
    if (column.name.empty()) throw UsageProblem(column.option + ": an empty column name");
    if (!choice.header && !columnNumber(column.name)) {
      throw UsageProblem(column.option + ": " + quoted(column.name) +
                         " is not a column number (1, 2, ...), as --no-header needs");
    }
    if (!named.insert(column.name).second) {
      throw UsageProblem(column.option + ": column " + quoted(column.name) +
                         " is named more than once among --time, --status, --group and "
                         "--covariates");
    }
  }
  const int nef = static_cast<int>(choice.covariates.size());
  if (nef < 1) throw UsageProblem("--covariates: no covariate given");
  for (const std::string& factor : choice.factors) {
    const auto& covariates = choice.covariates;
    if (std::find(covariates.begin(), covariates.end(), factor) == covariates.end()) {
      throw UsageProblem("--factors: " + quoted(factor) + " is not one of the --covariates");
    }
  }
  if (choice.eventValue && choice.eventValue->empty()) {
    throw UsageProblem("--event-value: an empty code");
  }
  const std::string event = choice.eventValue.value_or(kDefaultEventCode);
  for (const std::string& code : choice.censoredValues) {
    if (code.empty()) throw UsageProblem("--censored-values: an empty code");
    if (sameCode(code, event, choice.decimalComma)) {
      throw UsageProblem("--censored-values: " + quoted(code) + " is the --event-value too");
    }
  }
  if (!choice.groups.empty()) {
    if (choice.groups.size() != 2 || choice.groups[0].empty() || choice.groups[1].empty() ||
        choice.groups[0] == choice.groups[1]) {
      throw UsageProblem("--groups: two different labels are needed, as LABEL1,LABEL2");
    }
  }
  if (choice.decimalComma && choice.delimiter == Delimiter::kComma) {
    throw UsageProblem("--decimal-comma: the comma cannot mark decimals under --delimiter comma");
  }
}

StudyTable readStudyTable(std::istream& in, const std::string& file, const ColumnChoice& given) {
  const ColumnChoice choice = trimmedChoice(given);
  checkColumnChoice(choice);
  CsvReader reader(in, file, choice.delimiter);
  CsvRecord record;
  std::vector<UsedColumn> used = usedColumnsOf(choice);
  const bool any = reader.next(record);
  if (!any) throw InputProblem(file + ": the file is empty");
  if (choice.decimalComma && reader.delimiter() == Delimiter::kComma) {
    throw InputProblem(file +
                       ": --decimal-comma: the first line separates its fields by commas, "
                       "so a comma cannot mark decimals (--delimiter names another)");
  }
  std::size_t headerFields = 0;
  if (choice.header) {
    locateInHeader(used, record, file);
    headerFields = record.fields.size();
  } else {
    locateByNumber(used, record, file);
  }
  RowCollector rows(file, choice, std::move(used), headerFields, reader.delimiter());
  if (!choice.header) rows.add(record);
  while (reader.next(record)) rows.add(record);
  return rows.finish();
}

}  // namespace pctdiff::batch
