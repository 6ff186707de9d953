#include "engine/study_columns.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "numeric/column_major.h"
#include "text/number_parsing.h"
#include "text/shortest_text.h"

namespace pctdiff {

namespace {

// The used columns in the order of the data matrix: the time, status,
// group, then the covariates as chosen.
constexpr std::size_t kTimeColumn = 0;
constexpr std::size_t kStatusColumn = 1;
constexpr std::size_t kGroupColumn = 2;
constexpr std::size_t kFirstCovariateColumn = 3;

// The logical codes of a status as R's read.csv reads them (type.convert):
// the event's spellings, then the censored code's.
constexpr std::array<std::string_view, 2> kTrueCodes = {"TRUE", "T"};
constexpr std::array<std::string_view, 2> kFalseCodes = {"FALSE", "F"};
// R's Surv reads a numeric status whose largest code is this as coded 1/2.
constexpr double kLargestOneTwoCode = 2.0;

std::string_view trimmedView(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// `text` equals `lower` (lower case) in any case.
bool equalsInAnyCase(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() &&
         std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

// A number of a text as parseReal reads it. With a decimal comma the comma
// is the decimal mark and a point makes the text no number, so that a
// point used to group thousands ("1.234,5") is not misread. A spelling of
// infinity (R writes Inf) is a number out of range, not a text, so that it
// is refused as one rather than read as a level.
bool parseNumber(std::string_view text, bool decimalComma, double& value, bool& outOfRange) {
  outOfRange = false;
  std::string_view magnitude = text;
  if (!magnitude.empty() && (magnitude.front() == '+' || magnitude.front() == '-')) {
    magnitude.remove_prefix(1);
  }
  if (equalsInAnyCase(magnitude, "inf") || equalsInAnyCase(magnitude, "infinity")) {
    outOfRange = true;
    return false;
  }
  if (!decimalComma) return text::parseReal(text, value, outOfRange);
  if (text.find('.') != std::string_view::npos) return false;
  std::string pointed(text);
  std::replace(pointed.begin(), pointed.end(), ',', '.');
  return text::parseReal(pointed, value, outOfRange);
}

// A text that is no number as read, but one with a decimal comma ("13,1").
bool decimalCommaNumber(const std::string& text) {
  double value = 0.0;
  bool outOfRange = false;
  return text.find(',') != std::string::npos && parseNumber(text, true, value, outOfRange);
}

// The text a number stands as where a text is needed (a code, a label).
std::string numberAsText(double value) {
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  return text::shortestText(value);
}

// Distinct texts in order of first appearance, each with the row it first
// appears on, telling numbers of the same value apart from none.
class DistinctTexts {
 public:
  explicit DistinctTexts(bool decimalComma) : decimalComma_(decimalComma) {}

  // The index of `text` among the distinct texts, added when new.
  std::size_t add(const std::string& text, int row) {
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
    rows_.push_back(row);
    values_.push_back(number ? std::optional<double>(value) : std::nullopt);
    return texts_.size() - 1;
  }

  const std::vector<std::string>& texts() const { return texts_; }
  int row(std::size_t index) const { return rows_[index]; }
  const std::optional<double>& value(std::size_t index) const { return values_[index]; }
  bool allNumbers() const {
    return std::all_of(values_.begin(), values_.end(), [](const auto& v) { return v.has_value(); });
  }

 private:
  bool decimalComma_;
  std::map<double, std::size_t> byValue_;
  std::map<std::string, std::size_t> byText_;
  std::vector<std::string> texts_;
  std::vector<int> rows_;
  std::vector<std::optional<double>> values_;
};

// The refusal of a build, thrown inside the builder and returned as data.
struct Refused {
  StudyProblem problem;
};

[[noreturn]] void refuse(StudyProblem problem) {
  throw Refused{std::move(problem)};
}

StudyProblem problemOf(StudyProblemKind kind, const std::string& column = {}, int row = 0) {
  StudyProblem problem;
  problem.kind = kind;
  problem.column = column;
  problem.row = row;
  return problem;
}

// One used column's cells, read the same whatever their form.
class Cells {
 public:
  Cells(const StudyColumn& column, const std::vector<int>& rows, bool decimalComma)
      : column_(column), rows_(rows), decimalComma_(decimalComma) {}

  const std::string& name() const { return column_.name; }
  CellForm form() const { return column_.form; }
  // Whether a factor of this column keeps its labels' order; the code of a
  // kCodes cell that is not missing.
  bool labelOrder() const { return column_.form == CellForm::kCodes && column_.labelOrder; }
  int code(std::size_t i) const { return column_.codes[i]; }
  // The code of a pooled cell held by code (1 or more): cells of the same
  // code have the same text. 0 for any other cell.
  int pooledTextCode(std::size_t i) const {
    return column_.form == CellForm::kPooledTexts ? pooledCode(i) : 0;
  }
  // A pooled column whose every cell is a number, and such a number.
  bool allNumbers() const {
    return column_.form == CellForm::kPooledTexts && column_.codes.empty() &&
           column_.numbers.size() == rows_.size();
  }
  double pooledNumber(std::size_t i) const { return column_.numbers[i]; }
  std::size_t pooledTexts() const {
    return column_.form == CellForm::kPooledTexts ? column_.labels.size() : 0;
  }

  bool missing(std::size_t i) const {
    switch (column_.form) {
      case CellForm::kTexts:
        return isMissingText(column_.texts[i]);
      case CellForm::kNumbers:
        return std::isnan(column_.numbers[i]);
      case CellForm::kCodes:
        return !validCode(column_.codes[i]);
      case CellForm::kPooledTexts:
        return pooledCode(i) > 0 && pooledMissing()[static_cast<std::size_t>(pooledCode(i) - 1)];
    }
    return false;
  }

  // The text of a cell that is not missing.
  const std::string& text(std::size_t i) const {
    switch (column_.form) {
      case CellForm::kTexts:
        return column_.texts[i];
      case CellForm::kCodes:
        return column_.labels[static_cast<std::size_t>(column_.codes[i] - 1)];
      case CellForm::kPooledTexts:
        // A cell held as a number has no text: only the columns read as
        // numbers hold such cells, and they ask for the text of a cell
        // that is no number alone. A producer that pools a column read as
        // labels without a code for every cell is a fault of the program.
        if (pooledCode(i) == 0) {
          throw std::logic_error("column \"" + column_.name +
                                 "\" is read as labels but holds numbers without their texts");
        }
        return column_.labels[static_cast<std::size_t>(pooledCode(i) - 1)];
      case CellForm::kNumbers:
        break;
    }
    if (numberTexts_.empty()) {
      numberTexts_.reserve(column_.numbers.size());
      for (const double value : column_.numbers) numberTexts_.push_back(numberAsText(value));
    }
    return numberTexts_[i];
  }

  // The number of a cell that is not missing: false for no number, with
  // `outOfRange` for one out of range (an infinity).
  bool number(std::size_t i, double& value, bool& outOfRange) const {
    if (column_.form == CellForm::kNumbers) {
      value = column_.numbers[i];
      outOfRange = std::isinf(value);
      return !outOfRange;
    }
    if (column_.form == CellForm::kPooledTexts && pooledCode(i) == 0) {
      value = column_.numbers[i];
      outOfRange = false;
      return true;
    }
    return parseNumber(text(i), decimalComma_, value, outOfRange);
  }

  int row(std::size_t i) const { return column_.cellRows.empty() ? rows_[i] : column_.cellRows[i]; }

  // The first label in use that is spelled as a missing value, by row:
  // the row's index, or none.
  std::optional<std::size_t> firstLabelReadAsMissing() const {
    if (column_.form != CellForm::kCodes) return std::nullopt;
    std::vector<bool> spelled(column_.labels.size());
    bool any = false;
    for (std::size_t l = 0; l < spelled.size(); ++l) {
      spelled[l] = isMissingText(column_.labels[l]);
      any = any || spelled[l];
    }
    if (!any) return std::nullopt;
    for (std::size_t i = 0; i < column_.codes.size(); ++i) {
      const int code = column_.codes[i];
      if (validCode(code) && spelled[static_cast<std::size_t>(code - 1)]) return i;
    }
    return std::nullopt;
  }

 private:
  bool validCode(int code) const {
    return code >= 1 && static_cast<std::size_t>(code) <= column_.labels.size();
  }
  int pooledCode(std::size_t i) const { return column_.codes.empty() ? 0 : column_.codes[i]; }
  // Whether each pooled text is spelled as a missing value.
  const std::vector<bool>& pooledMissing() const {
    if (labelMissing_.size() != column_.labels.size()) {
      labelMissing_.assign(column_.labels.size(), false);
      for (std::size_t l = 0; l < column_.labels.size(); ++l) {
        labelMissing_[l] = isMissingText(column_.labels[l]);
      }
    }
    return labelMissing_;
  }

  const StudyColumn& column_;
  const std::vector<int>& rows_;
  bool decimalComma_;
  mutable std::vector<std::string> numberTexts_;
  mutable std::vector<bool> labelMissing_;
};

// The index among `texts` of each cell's text, as DistinctTexts::add
// gives it, asked once per pooled text: a file's large column repeats a
// few texts many times.
class CellTexts {
 public:
  CellTexts(DistinctTexts& texts, const Cells& cells)
      : texts_(texts), cells_(cells), byCode_(cells.pooledTexts() + 1, kNone) {}
  std::size_t add(std::size_t i) {
    const auto code = static_cast<std::size_t>(cells_.pooledTextCode(i));
    if (code == 0) return texts_.add(cells_.text(i), cells_.row(i));
    if (byCode_[code] == kNone) byCode_[code] = texts_.add(cells_.text(i), cells_.row(i));
    return byCode_[code];
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  DistinctTexts& texts_;
  const Cells& cells_;
  std::vector<std::size_t> byCode_;
};

// Classifies the usable rows of the columns into the study table.
class Builder {
 public:
  Builder(const StudyColumns& columns, const StudyChoice& choice)
      : columns_(columns), choice_(choice) {
    used_.emplace_back(columns.time, columns.rows, columns.decimalComma);
    used_.emplace_back(columns.status, columns.rows, columns.decimalComma);
    used_.emplace_back(columns.group, columns.rows, columns.decimalComma);
    for (const StudyColumn& covariate : columns.covariates) {
      used_.emplace_back(covariate, columns.rows, columns.decimalComma);
    }
  }

  StudyTable build(std::vector<StudyProblem>& warnings);

 private:
  bool comma() const { return columns_.decimalComma; }
  // A number with a decimal comma that the producer could read as one.
  bool undeclaredDecimalComma(const Cells& cells, std::size_t i) const {
    return !comma() && columns_.tellDecimalComma &&
           (cells.form() == CellForm::kTexts || cells.form() == CellForm::kPooledTexts) &&
           decimalCommaNumber(cells.text(i));
  }
  [[noreturn]] void refuseAt(StudyProblemKind kind, const Cells& cells, std::size_t i) const {
    StudyProblem problem = problemOf(kind, cells.name(), cells.row(i));
    problem.value = cells.text(i);
    refuse(std::move(problem));
  }

  void checkLabels() const;
  void leaveOutMissing();
  std::array<std::string, 2> chooseGroups(const std::vector<std::string>& labels) const;
  std::vector<double> statusValues(StatusCodes& read) const;
  std::vector<double> givenCodeValues(const DistinctTexts& codes) const;
  std::vector<double> survCodeValues(const DistinctTexts& codes, StatusReading& reading) const;
  std::vector<double> numbers(std::size_t k) const;
  std::vector<double> readCovariate(std::size_t k, StudyCovariate& covariate) const;
  void readWeightsAndClusters(StudyTable& table, std::vector<int>& groupOf);
  bool censoredCode(const StatusCodes& codes, const std::string& code) const;
  void selectionWarnings(const StudyTable& table,
                         const std::array<std::string, 2>& chosen,
                         std::vector<StudyProblem>& warnings) const;
  // The reference chosen for the covariate `name` (the last), or none.
  const FactorReference* referenceOf(const std::string& name) const {
    const auto& chosen = choice_.references;
    const auto found = std::find_if(
        chosen.rbegin(), chosen.rend(), [&](const FactorReference& r) { return r.column == name; });
    return found == chosen.rend() ? nullptr : &*found;
  }

  const StudyColumns& columns_;
  const StudyChoice& choice_;
  std::vector<Cells> used_;
  // The indices of the usable rows, then of the rows used.
  // (Four bytes each: a study's rows are counted in int.)
  std::vector<std::uint32_t> usable_;
  std::vector<std::uint32_t> rows_;
  // The labels of the rows left out, for the problem of a chosen label
  // that has none but those.
  std::set<std::string> leftOutLabels_;
};

void Builder::checkLabels() const {
  std::optional<std::size_t> firstRow;
  const Cells* firstColumn = nullptr;
  for (const Cells& cells : used_) {
    const std::optional<std::size_t> row = cells.firstLabelReadAsMissing();
    if (row && (!firstRow || *row < *firstRow)) {
      firstRow = row;
      firstColumn = &cells;
    }
  }
  if (firstRow) refuseAt(StudyProblemKind::kLabelReadAsMissing, *firstColumn, *firstRow);
}

void Builder::leaveOutMissing() {
  const std::size_t n = columns_.rows.size();
  usable_.reserve(n);
  const Cells& group = used_[kGroupColumn];
  // A pooled column of numbers alone has no missing cell.
  std::vector<const Cells*> mayMiss;
  for (const Cells& cells : used_) {
    if (!cells.allNumbers()) mayMiss.push_back(&cells);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const bool usable = std::none_of(
        mayMiss.begin(), mayMiss.end(), [i](const Cells* cells) { return cells->missing(i); });
    if (usable) {
      usable_.push_back(static_cast<std::uint32_t>(i));
    } else if (!group.missing(i)) {
      leftOutLabels_.insert(group.text(i));
    }
  }
}

// Group 1's label and group 2's among the labels of the usable rows (in
// order of first appearance).
std::array<std::string, 2> Builder::chooseGroups(const std::vector<std::string>& labels) const {
  const std::string& column = used_[kGroupColumn].name();
  if (!choice_.groups.empty()) {
    for (const std::string& label : choice_.groups) {
      if (std::find(labels.begin(), labels.end(), label) != labels.end()) continue;
      StudyProblem problem =
          problemOf(leftOutLabels_.count(label) > 0 ? StudyProblemKind::kGroupOnlyLeftOut
                                                    : StudyProblemKind::kGroupLabelAbsent,
                    column);
      problem.value = label;
      problem.texts = labels;
      refuse(std::move(problem));
    }
    return {choice_.groups[0], choice_.groups[1]};
  }
  if (labels.empty()) refuse(problemOf(StudyProblemKind::kNoUsableRow));
  if (labels.size() == 1) {
    StudyProblem problem = problemOf(StudyProblemKind::kOneGroup, column);
    problem.value = labels[0];
    refuse(std::move(problem));
  }
  if (labels.size() > 2) {
    StudyProblem problem = problemOf(StudyProblemKind::kManyGroups, column);
    problem.texts = labels;
    refuse(std::move(problem));
  }
  return {labels[0], labels[1]};
}

// The status of each row used: 1 for an event code, 0 for a censored one;
// the codes of the rows and how they were read go into `read`.
std::vector<double> Builder::statusValues(StatusCodes& read) const {
  const Cells& cells = used_[kStatusColumn];
  DistinctTexts codes(comma());
  std::vector<std::uint32_t> codeOfRow;
  codeOfRow.reserve(rows_.size());
  CellTexts cellCodes(codes, cells);
  for (const std::size_t i : rows_) {
    codeOfRow.push_back(static_cast<std::uint32_t>(cellCodes.add(i)));
  }
  const bool given = choice_.eventValue || !choice_.censoredValues.empty();
  read.reading = StatusReading::kGiven;
  const std::vector<double> codeValue =
      given ? givenCodeValues(codes) : survCodeValues(codes, read.reading);
  for (std::size_t c = 0; c < codeValue.size(); ++c) {
    (codeValue[c] == 1.0 ? read.event : read.censored).push_back(codes.texts()[c]);
  }
  std::vector<double> values;
  values.reserve(rows_.size());
  for (const std::size_t code : codeOfRow) values.push_back(codeValue[code]);
  return values;
}

// Each distinct code's status under the event value and censored values.
std::vector<double> Builder::givenCodeValues(const DistinctTexts& codes) const {
  const std::string& column = used_[kStatusColumn].name();
  const std::vector<std::string>& found = codes.texts();
  const std::string event = choice_.eventValue.value_or(kDefaultEventCode);
  if (std::none_of(found.begin(), found.end(), [&](const auto& code) {
        return sameCode(code, event, comma());
      })) {
    StudyProblem problem = problemOf(StudyProblemKind::kEventCodeAbsent, column);
    problem.event = event;
    problem.texts = found;
    refuse(std::move(problem));
  }
  std::vector<double> codeValue(found.size(), 0.0);
  std::optional<std::size_t> censored;
  for (std::size_t c = 0; c < found.size(); ++c) {
    const std::string& code = found[c];
    if (sameCode(code, event, comma())) {
      codeValue[c] = 1.0;
      continue;
    }
    const std::vector<std::string>& listed = choice_.censoredValues;
    if (!listed.empty()) {
      if (std::none_of(listed.begin(), listed.end(), [&](const auto& value) {
            return sameCode(code, value, comma());
          })) {
        StudyProblem problem = problemOf(StudyProblemKind::kCodeNotListed, column, codes.row(c));
        problem.value = code;
        problem.event = event;
        problem.texts = listed;
        refuse(std::move(problem));
      }
    } else if (!censored) {
      censored = c;
    } else {
      StudyProblem problem = problemOf(StudyProblemKind::kThirdCode, column, codes.row(c));
      problem.value = code;
      problem.event = event;
      problem.other = found[*censored];
      problem.otherRow = codes.row(*censored);
      refuse(std::move(problem));
    }
  }
  return codeValue;
}

// Each distinct code's status as R's Surv reads a status column that
// read.csv has typed: logical codes (TRUE is the event), or numbers coded
// 0/1, or 1/2 when the largest is 2. The reading goes into `reading`.
std::vector<double> Builder::survCodeValues(const DistinctTexts& codes,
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
  StudyProblem problem = problemOf(StudyProblemKind::kStatusNotSurv, used_[kStatusColumn].name());
  problem.texts = found;
  refuse(std::move(problem));
}

// The numbers of used column k, one per row used.
std::vector<double> Builder::numbers(std::size_t k) const {
  const Cells& cells = used_[k];
  std::vector<double> values;
  values.reserve(rows_.size());
  if (cells.allNumbers()) {
    for (const std::size_t i : rows_) values.push_back(cells.pooledNumber(i));
    return values;
  }
  for (const std::size_t i : rows_) {
    double value = 0.0;
    bool outOfRange = false;
    if (!cells.number(i, value, outOfRange)) {
      if (undeclaredDecimalComma(cells, i)) refuseAt(StudyProblemKind::kDecimalComma, cells, i);
      refuseAt(outOfRange ? StudyProblemKind::kNotFinite : StudyProblemKind::kNotNumber, cells, i);
    }
    values.push_back(value);
  }
  return values;
}

// Reads covariate column k: as numbers, one value per row used, or as a
// factor, whose levels go into `covariate` and whose level index (0 for
// the reference) each row gets.
std::vector<double> Builder::readCovariate(std::size_t k, StudyCovariate& covariate) const {
  const Cells& cells = used_[k];
  const std::vector<std::string>& named = choice_.factors;
  bool factor = cells.form() == CellForm::kCodes ||
                std::find(named.begin(), named.end(), cells.name()) != named.end();
  if (!factor) {
    // A column without a number is a factor; one with numbers and text is
    // refused at its first text, which is more often a slip than a level.
    // Numbers with a decimal comma are numbers the producer could read,
    // never levels.
    std::optional<std::size_t> firstText;
    std::optional<std::size_t> firstCommaNumber;
    bool anyNumber = false;
    // A pooled column of numbers alone has neither text nor decimal comma.
    const std::vector<std::uint32_t> none;
    const std::vector<std::uint32_t>& scanned = cells.allNumbers() ? none : rows_;
    for (const std::size_t i : scanned) {
      double value = 0.0;
      bool outOfRange = false;
      const bool number = cells.number(i, value, outOfRange) || outOfRange;
      anyNumber = anyNumber || number;
      if (number) continue;
      if (undeclaredDecimalComma(cells, i)) {
        if (!firstCommaNumber) firstCommaNumber = i;
      } else if (!firstText) {
        firstText = i;
      }
    }
    // A decimal comma is the likelier slip, and the one to mend first, even
    // when other texts are among the numbers.
    if (firstCommaNumber) refuseAt(StudyProblemKind::kDecimalComma, cells, *firstCommaNumber);
    if (!firstText) {
      if (const FactorReference* reference = referenceOf(cells.name())) {
        StudyProblem problem = problemOf(StudyProblemKind::kReferenceNotFactor, reference->column);
        problem.choice = StudyChoicePart::kReferences;
        problem.value = reference->level;
        refuse(std::move(problem));
      }
      return numbers(k);
    }
    if (anyNumber) refuseAt(StudyProblemKind::kMixedCovariate, cells, *firstText);
    factor = true;
  }
  DistinctTexts levels(comma());
  std::vector<std::uint32_t> levelOfRow;
  levelOfRow.reserve(rows_.size());
  // The first code of each level, for the labels' own order.
  std::vector<int> firstCode;
  CellTexts cellLevels(levels, cells);
  for (const std::size_t i : rows_) {
    const std::size_t level = cellLevels.add(i);
    levelOfRow.push_back(static_cast<std::uint32_t>(level));
    if (!cells.labelOrder()) continue;
    if (level >= firstCode.size()) firstCode.resize(level + 1, cells.code(i));
    firstCode[level] = std::min(firstCode[level], cells.code(i));
  }
  // The sorted order: the labels' own, or by value when every level is a
  // number, else by bytes.
  std::vector<std::size_t> order(levels.texts().size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const bool byValue = levels.allNumbers();
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (cells.labelOrder()) return firstCode[a] < firstCode[b];
    return byValue ? *levels.value(a) < *levels.value(b) : levels.texts()[a] < levels.texts()[b];
  });
  if (order.size() < 2) {
    StudyProblem problem = problemOf(StudyProblemKind::kOneLevel, cells.name());
    problem.value = levels.texts().front();
    refuse(std::move(problem));
  }
  // Its indicator columns would take levels times rows of memory, and the
  // fit as many columns: an identifier read as a factor.
  if (2 * order.size() >= rows_.size()) {
    StudyProblem problem = problemOf(StudyProblemKind::kTooManyLevels, cells.name());
    problem.count = order.size();
    problem.rowsUsed = static_cast<int>(rows_.size());
    refuse(std::move(problem));
  }
  // The chosen reference level comes first; the others keep their order.
  if (const FactorReference* reference = referenceOf(cells.name())) {
    const auto chosen = std::find_if(order.begin(), order.end(), [&](std::size_t level) {
      return sameCode(levels.texts()[level], reference->level, comma());
    });
    if (chosen == order.end()) {
      StudyProblem problem = problemOf(StudyProblemKind::kReferenceNotLevel, cells.name());
      problem.choice = StudyChoicePart::kReferences;
      problem.value = reference->level;
      for (const std::size_t level : order) problem.texts.push_back(levels.texts()[level]);
      refuse(std::move(problem));
    }
    std::rotate(order.begin(), chosen, std::next(chosen));
  }
  std::vector<double> rank(order.size());
  for (std::size_t r = 0; r < order.size(); ++r) {
    covariate.levels.push_back(levels.texts()[order[r]]);
    rank[order[r]] = static_cast<double>(r);
  }
  std::vector<double> values;
  values.reserve(rows_.size());
  for (const std::size_t level : levelOfRow) values.push_back(rank[level]);
  return values;
}

// The case weights and clusters of the rows used (in rows_' order, which
// `groupOf` follows), the rows of weight 0 taken out of both.
void Builder::readWeightsAndClusters(StudyTable& table, std::vector<int>& groupOf) {
  std::vector<double> weights;
  if (columns_.weights) {
    const Cells cells(*columns_.weights, columns_.rows, comma());
    table.weightsName = cells.name();
    std::vector<std::uint32_t> kept;
    std::vector<int> keptGroups;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      const std::size_t i = rows_[r];
      if (cells.missing(i)) {
        refuse(problemOf(StudyProblemKind::kMissingWeight, cells.name(), cells.row(i)));
      }
      double value = 0.0;
      bool outOfRange = false;
      if (!cells.number(i, value, outOfRange)) {
        if (undeclaredDecimalComma(cells, i)) refuseAt(StudyProblemKind::kDecimalComma, cells, i);
        refuseAt(
            outOfRange ? StudyProblemKind::kNotFinite : StudyProblemKind::kNotNumber, cells, i);
      }
      if (value < 0.0) {
        // The weight read as a number may have no text of its own: its
        // shortest text names it.
        StudyProblem problem =
            problemOf(StudyProblemKind::kNegativeWeight, cells.name(), cells.row(i));
        problem.value = text::shortestText(value);
        refuse(std::move(problem));
      }
      if (value == 0.0) {
        ++table.rowsZeroWeight;
        continue;
      }
      kept.push_back(rows_[r]);
      keptGroups.push_back(groupOf[r]);
      weights.push_back(value);
    }
    table.rowsLeftOut += table.rowsZeroWeight;
    rows_ = std::move(kept);
    groupOf = std::move(keptGroups);
  }
  std::vector<int> clusters;
  if (columns_.cluster) {
    const Cells cells(*columns_.cluster, columns_.rows, comma());
    table.clusterName = cells.name();
    std::unordered_map<std::string, int> numbers;
    for (const std::size_t i : rows_) {
      if (cells.missing(i)) {
        refuse(problemOf(StudyProblemKind::kMissingCluster, cells.name(), cells.row(i)));
      }
      const auto [found, added] = numbers.emplace(cells.text(i), static_cast<int>(numbers.size()));
      clusters.push_back(found->second);
    }
    table.clusterCount = static_cast<int>(numbers.size());
  }
  // In the table's order: group 1's rows first, each group's in order.
  for (int g = 0; g < 2; ++g) {
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      if (groupOf[r] != g) continue;
      if (!weights.empty()) table.weights.push_back(weights[r]);
      if (!clusters.empty()) table.clusters.push_back(clusters[r]);
    }
  }
}

// Whether `code`, a status code of a row left out, would be read as
// censored by the reading of the rows used: one of their censored codes,
// or when they have none (every row used is an event), the censored code
// of their reading (0, 1 for 1/2, FALSE), of --censored-values, or any code
// but the event's.
bool Builder::censoredCode(const StatusCodes& codes, const std::string& code) const {
  const auto among = [&](const std::vector<std::string>& listed) {
    return std::any_of(listed.begin(), listed.end(), [&](const std::string& c) {
      return sameCode(c, code, comma());
    });
  };
  if (!codes.censored.empty()) return among(codes.censored);
  switch (codes.reading) {
    case StatusReading::kZeroOne:
      return sameCode(code, "0", comma());
    case StatusReading::kOneTwo:
      return sameCode(code, "1", comma());
    case StatusReading::kLogical:
      return std::find(kFalseCodes.begin(), kFalseCodes.end(), code) != kFalseCodes.end();
    case StatusReading::kGiven:
      break;
  }
  return choice_.censoredValues.empty() ? !among(codes.event) : among(choice_.censoredValues);
}

// The warnings of a selection the user may not see: many rows left out for
// missing values, and rows left out that differ from those used in their
// share of events (the flchain study's `chapter`, missing for survivors,
// leaves the deaths alone).
void Builder::selectionWarnings(const StudyTable& table,
                                const std::array<std::string, 2>& chosen,
                                std::vector<StudyProblem>& warnings) const {
  // The rows left out for missing values (those of weight 0 were chosen so).
  const int leftOut = table.rowsLeftOut - table.rowsZeroWeight;
  if (leftOut == 0) return;
  std::vector<std::size_t> usable(columns_.rows.size(), 0);
  for (const std::size_t i : usable_) usable[i] = 1;
  std::vector<std::size_t> missing(used_.size(), 0);
  std::size_t eventsLeftOut = 0;
  std::size_t knownLeftOut = 0;
  const Cells& status = used_[kStatusColumn];
  const Cells& group = used_[kGroupColumn];
  const auto among = [&](const std::vector<std::string>& codes, const std::string& code) {
    return std::any_of(codes.begin(), codes.end(), [&](const std::string& c) {
      return sameCode(c, code, comma());
    });
  };
  for (std::size_t i = 0; i < usable.size(); ++i) {
    if (usable[i] != 0) continue;
    for (std::size_t k = 0; k < used_.size(); ++k) {
      if (used_[k].missing(i)) ++missing[k];
    }
    if (status.missing(i) || group.missing(i)) continue;
    if (group.text(i) != chosen[0] && group.text(i) != chosen[1]) continue;
    const std::string& code = status.text(i);
    if (among(table.statusCodes.event, code)) {
      ++eventsLeftOut;
      ++knownLeftOut;
    } else if (censoredCode(table.statusCodes, code)) {
      ++knownLeftOut;
    }
  }
  if (static_cast<double>(leftOut) > kManyLeftOutShare * table.rowsRead) {
    StudyProblem warning = problemOf(StudyProblemKind::kManyRowsLeftOut);
    warning.count = static_cast<std::size_t>(leftOut);
    warning.rowsRead = table.rowsRead;
    std::vector<std::size_t> order(used_.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return missing[a] > missing[b];
    });
    for (const std::size_t k : order) {
      if (missing[k] == 0) continue;
      warning.texts.push_back(used_[k].name());
      warning.counts.push_back(missing[k]);
    }
    warnings.push_back(std::move(warning));
  }
  std::size_t eventsUsed = 0;
  for (const GroupCount& count : table.groups) eventsUsed += static_cast<std::size_t>(count.events);
  const auto rowsUsed = static_cast<std::size_t>(table.rowsUsed);
  if (knownLeftOut == 0 || rowsUsed == 0) return;
  const double shareUsed = static_cast<double>(eventsUsed) / static_cast<double>(rowsUsed);
  const double shareLeftOut =
      static_cast<double>(eventsLeftOut) / static_cast<double>(knownLeftOut);
  const bool censoredOnlyLeftOut = eventsUsed == rowsUsed && eventsLeftOut < knownLeftOut;
  const bool shareDiffers = knownLeftOut >= kFewestLeftOutCompared &&
                            std::abs(shareUsed - shareLeftOut) >= kEventShareDifference;
  if (censoredOnlyLeftOut || shareDiffers) {
    StudyProblem warning = problemOf(StudyProblemKind::kLeftOutDifferInEvents);
    warning.counts = {eventsUsed, rowsUsed, eventsLeftOut, knownLeftOut};
    warnings.push_back(std::move(warning));
  }
}

StudyTable Builder::build(std::vector<StudyProblem>& warnings) {
  if (columns_.rows.empty()) refuse(problemOf(StudyProblemKind::kNoRows));
  checkLabels();
  leaveOutMissing();
  StudyTable table;
  table.rowsRead = static_cast<int>(columns_.rows.size());
  table.rowsLeftOut = table.rowsRead - static_cast<int>(usable_.size());

  // The groups decide which rows are used; the rows of other labels take
  // no part in what follows.
  const Cells& group = used_[kGroupColumn];
  std::vector<std::string> labels;
  std::unordered_set<std::string_view> seen;
  // The pooled labels already seen, by code.
  std::vector<bool> seenCode(group.pooledTexts() + 1, false);
  for (const std::size_t i : usable_) {
    const auto code = static_cast<std::size_t>(group.pooledTextCode(i));
    if (code > 0 && seenCode[code]) continue;
    if (code > 0) seenCode[code] = true;
    const std::string& label = group.text(i);
    if (seen.insert(label).second) labels.push_back(label);
  }
  const std::array<std::string, 2> chosen = chooseGroups(labels);
  std::vector<int> groupOf;
  rows_.reserve(usable_.size());
  groupOf.reserve(usable_.size());
  const auto groupIndex = [&chosen](const std::string& label) {
    return label == chosen[0] ? 0 : label == chosen[1] ? 1 : -1;
  };
  std::vector<int> groupOfCode(group.pooledTexts() + 1, 0);
  for (std::size_t code = 1; code < groupOfCode.size(); ++code) {
    groupOfCode[code] = groupIndex(columns_.group.labels[code - 1]);
  }
  for (const std::size_t i : usable_) {
    const auto code = static_cast<std::size_t>(group.pooledTextCode(i));
    const int g = code > 0 ? groupOfCode[code] : groupIndex(group.text(i));
    if (g < 0) {
      ++table.rowsOtherGroups;
      continue;
    }
    rows_.push_back(static_cast<std::uint32_t>(i));
    groupOf.push_back(g);
  }
  readWeightsAndClusters(table, groupOf);
  const int nrow = static_cast<int>(rows_.size());
  table.rowsUsed = nrow;

  const std::vector<double> status = statusValues(table.statusCodes);
  // Group 1's rows first, each group's in the producer's order: row
  // order[p] used is row p (0-based) of the data matrix, whose columns are
  // added one at a time, so that no column is held twice, and written once.
  std::vector<std::uint32_t> order;
  order.reserve(static_cast<std::size_t>(nrow));
  for (int g = 0; g < 2; ++g) {
    for (int r = 0; r < nrow; ++r) {
      if (groupOf[static_cast<std::size_t>(r)] == g) order.push_back(static_cast<std::uint32_t>(r));
    }
  }
  std::vector<double>& data = table.data;
  const std::size_t height = static_cast<std::size_t>(nrow);
  data.reserve(height * (kFirstCovariateColumn + columns_.covariates.size()));
  const auto addColumn = [&](const auto& valueOf) {
    for (const std::uint32_t r : order) data.push_back(valueOf(r));
  };
  const auto addValues = [&](const std::vector<double>& values) {
    addColumn([&](std::size_t r) { return values[r]; });
  };
  const std::vector<double> times = numbers(kTimeColumn);
  for (std::size_t r = 0; r < times.size(); ++r) {
    // Times are durations from the start of follow-up; the curves start
    // at 1 at time 0.
    if (times[r] < 0.0) {
      const Cells& cells = used_[kTimeColumn];
      StudyProblem problem =
          problemOf(StudyProblemKind::kNegativeTime, cells.name(), cells.row(rows_[r]));
      problem.value = text::shortestText(times[r]);
      refuse(std::move(problem));
    }
  }
  addValues(times);
  addValues(status);
  addColumn([&](std::size_t r) { return groupOf[r] + 1.0; });
  for (std::size_t k = kFirstCovariateColumn; k < used_.size(); ++k) {
    StudyCovariate covariate;
    covariate.name = used_[k].name();
    covariate.firstColumn = static_cast<int>(table.covariateNames.size());
    const std::vector<double> values = readCovariate(k, covariate);
    if (covariate.levels.size() > kManyFactorLevels) {
      StudyProblem warning = problemOf(StudyProblemKind::kManyLevels, covariate.name);
      warning.count = covariate.levels.size();
      warning.rowsUsed = nrow;
      warnings.push_back(std::move(warning));
    }
    if (!covariate.isFactor()) {
      table.covariateNames.push_back(covariate.name);
      addValues(values);
    }
    for (std::size_t level = 1; level < covariate.levels.size(); ++level) {
      table.covariateNames.push_back(covariate.name + "=" + covariate.levels[level]);
      const double code = static_cast<double>(level);
      addColumn([&](std::size_t r) { return values[r] == code ? 1.0 : 0.0; });
    }
    table.covariates.push_back(std::move(covariate));
  }

  for (std::size_t g = 0; g < 2; ++g) {
    GroupCount& count = table.groups[g];
    count.label = chosen[g];
    for (int r = 0; r < nrow; ++r) {
      if (groupOf[static_cast<std::size_t>(r)] != static_cast<int>(g)) continue;
      ++count.rows;
      if (status[static_cast<std::size_t>(r)] == 1.0) ++count.events;
    }
    if (count.events == 0) {
      StudyProblem problem = problemOf(StudyProblemKind::kNoEvents);
      problem.value = count.label;
      refuse(std::move(problem));
    }
  }
  table.timeName = used_[kTimeColumn].name();
  selectionWarnings(table, chosen, warnings);

  const int ncol = static_cast<int>(data.size() / std::max<std::size_t>(height, 1));
  if (height == 0) data.clear();
  ColMajor<double> matrix(data.data(), std::max(nrow, 1));
  table.lines.resize(height);
  for (std::size_t p = 0; p < height; ++p) table.lines[p] = columns_.rows[rows_[order[p]]];
  // Each group's sum on its own, then the two added: the same bits
  // whichever group comes first.
  const int rows1 = table.groups[0].rows;
  for (int j = static_cast<int>(kFirstCovariateColumn) + 1; j <= ncol && !table.weights.empty();
       ++j) {
    // The weighted means, as the fit's centre.
    double sum1 = 0.0;
    double sum2 = 0.0;
    double total1 = 0.0;
    double total2 = 0.0;
    for (int r = 1; r <= nrow; ++r) {
      const double w = table.weights[static_cast<std::size_t>(r - 1)];
      (r <= rows1 ? sum1 : sum2) += w * matrix(r, j);
      (r <= rows1 ? total1 : total2) += w;
    }
    table.means.push_back((sum1 + sum2) / (total1 + total2));
  }
  for (int j = static_cast<int>(kFirstCovariateColumn) + 1; j <= ncol && table.weights.empty();
       ++j) {
    double sum1 = 0.0;
    double sum2 = 0.0;
    for (int r = 1; r <= rows1; ++r) sum1 += matrix(r, j);
    for (int r = rows1 + 1; r <= nrow; ++r) sum2 += matrix(r, j);
    table.means.push_back((sum1 + sum2) / nrow);
  }
  return table;
}

}  // namespace

std::size_t StudyColumn::size() const {
  switch (form) {
    case CellForm::kTexts:
      return texts.size();
    case CellForm::kNumbers:
      return numbers.size();
    case CellForm::kCodes:
      return codes.size();
    case CellForm::kPooledTexts:
      return codes.empty() ? numbers.size() : codes.size();
  }
  return 0;
}

bool isMissingText(std::string_view text) {
  const std::string_view value = trimmedView(text);
  return value.empty() || equalsInAnyCase(value, "na") || equalsInAnyCase(value, "nan") ||
         value == ".";
}

bool cellNumber(std::string_view text, bool decimalComma, double& value, bool& outOfRange) {
  return parseNumber(text, decimalComma, value, outOfRange);
}

bool sameCode(const std::string& first, const std::string& second, bool decimalComma) {
  if (first == second) return true;
  double a = 0.0;
  double b = 0.0;
  bool outOfRange = false;
  return parseNumber(first, decimalComma, a, outOfRange) &&
         parseNumber(second, decimalComma, b, outOfRange) && a == b;
}

std::optional<StudyProblem> checkStudyChoice(const StudyChoice& choice,
                                             const std::vector<std::string>& covariates,
                                             bool decimalComma) {
  const auto ofChoice = [](StudyProblemKind kind, StudyChoicePart part, std::string value = {}) {
    StudyProblem problem = problemOf(kind);
    problem.choice = part;
    problem.value = std::move(value);
    return problem;
  };
  if (covariates.empty() && !choice.unadjusted) {
    return ofChoice(StudyProblemKind::kNoCovariate, StudyChoicePart::kCovariates);
  }
  for (const std::string& factor : choice.factors) {
    if (std::find(covariates.begin(), covariates.end(), factor) == covariates.end()) {
      return ofChoice(StudyProblemKind::kFactorNotCovariate, StudyChoicePart::kFactors, factor);
    }
  }
  for (const FactorReference& reference : choice.references) {
    if (std::find(covariates.begin(), covariates.end(), reference.column) == covariates.end()) {
      return ofChoice(
          StudyProblemKind::kReferenceNotCovariate, StudyChoicePart::kReferences, reference.column);
    }
  }
  if (choice.eventValue && choice.eventValue->empty()) {
    return ofChoice(StudyProblemKind::kEmptyCode, StudyChoicePart::kEventValue);
  }
  const std::string event = choice.eventValue.value_or(kDefaultEventCode);
  for (const std::string& code : choice.censoredValues) {
    if (code.empty())
      return ofChoice(StudyProblemKind::kEmptyCode, StudyChoicePart::kCensoredValues);
    if (sameCode(code, event, decimalComma)) {
      return ofChoice(StudyProblemKind::kCensoredIsEvent, StudyChoicePart::kCensoredValues, code);
    }
  }
  const std::vector<std::string>& groups = choice.groups;
  if (!groups.empty() &&
      (groups.size() != 2 || groups[0].empty() || groups[1].empty() || groups[0] == groups[1])) {
    return ofChoice(StudyProblemKind::kGroupsNotTwo, StudyChoicePart::kGroups);
  }
  return std::nullopt;
}

StudyBuild buildStudy(const StudyColumns& columns, const StudyChoice& choice) {
  StudyBuild build;
  std::vector<std::string> covariates;
  for (const StudyColumn& covariate : columns.covariates) covariates.push_back(covariate.name);
  build.refusal = checkStudyChoice(choice, covariates, columns.decimalComma);
  if (build.refusal) return build;
  try {
    build.table = Builder(columns, choice).build(build.warnings);
  } catch (Refused& refused) {
    build.refusal = std::move(refused.problem);
    build.warnings.clear();
  }
  return build;
}

}  // namespace pctdiff
