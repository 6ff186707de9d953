#include "batch/study_table.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>
#include <string_view>

#include "analysis/console_reader.h"
#include "batch/batch_error.h"
#include "numeric/column_major.h"

namespace pctdiff::batch {

namespace {

// The used columns of a record in the order of the data matrix: the time
// (column 0), status, group, covariates 1..NEF.
constexpr int kStatusColumn = 1;
constexpr int kGroupColumn = 2;
constexpr int kFirstCovariateColumn = 3;

std::string trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

bool sameCode(const std::string& first, const std::string& second) {
  if (first == second) return true;
  double a = 0.0;
  double b = 0.0;
  bool outOfRange = false;
  return parseReal(first, a, outOfRange) && parseReal(second, b, outOfRange) && a == b;
}

// A column number of --no-header: a positive decimal integer.
std::optional<int> columnNumber(const std::string& text) {
  int number = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  if (error != std::errc() || stop != end || number < 1) return std::nullopt;
  return number;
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

// Finds each column's field in the header record, or takes its number.
void locateUsedColumns(std::vector<UsedColumn>& used,
                       const CsvRecord* header,
                       const std::string& file) {
  for (UsedColumn& column : used) {
    if (header == nullptr) {
      column.index = static_cast<std::size_t>(*columnNumber(column.name)) - 1;
      column.shown = "column " + column.name;
      continue;
    }
    int found = 0;
    for (std::size_t i = 0; i < header->fields.size(); ++i) {
      if (trimmed(header->fields[i].text) == column.name) {
        if (found == 0) column.index = i;
        ++found;
      }
    }
    if (found == 0) {
      throw UsageProblem(column.option + ": no column " + quoted(column.name) +
                         " in the header of " + file);
    }
    if (found > 1) {
      throw UsageProblem(column.option + ": column " + quoted(column.name) + " occurs " +
                         std::to_string(found) + " times in the header of " + file);
    }
    column.shown = "column " + quoted(column.name);
  }
}

// Gathers the usable rows of each group while the records are read.
class RowCollector {
 public:
  RowCollector(const std::string& file, const ColumnChoice& choice, std::vector<UsedColumn> used)
      : file_(file), choice_(choice), used_(std::move(used)) {
    for (std::size_t g = 0; g < choice.groups.size(); ++g) labels_.push_back(choice.groups[g]);
    seen_.assign(2, false);
  }

  void add(const CsvRecord& record);
  StudyTable finish();

 private:
  [[noreturn]] void fail(const CsvField& field,
                         const UsedColumn& column,
                         const std::string& what) const {
    throw InputProblem(file_ + ":" + std::to_string(field.line) + ": " + column.shown + ": " +
                       what);
  }
  double number(const CsvField& field, const std::string& text, const UsedColumn& column) const;
  bool isEvent(const CsvField& field, const std::string& text, const UsedColumn& column);
  int groupOf(const CsvField& field, const std::string& text, const UsedColumn& column);

  const std::string& file_;
  const ColumnChoice& choice_;
  std::vector<UsedColumn> used_;
  std::vector<std::string> labels_;
  std::vector<bool> seen_;
  std::optional<std::string> censoredCode_;
  int censoredLine_ = 0;
  int rowsRead_ = 0;
  int rowsUsed_ = 0;
  // Row-major usable rows of each group, NEF + 3 values each.
  std::vector<double> rows_[2];
  GroupSummary summaries_[2];
};

double RowCollector::number(const CsvField& field,
                            const std::string& text,
                            const UsedColumn& column) const {
  double value = 0.0;
  bool outOfRange = false;
  if (!parseReal(text, value, outOfRange)) {
    fail(field, column, quoted(text) + " is not " + (outOfRange ? "a finite number" : "a number"));
  }
  return value;
}

bool RowCollector::isEvent(const CsvField& field,
                           const std::string& text,
                           const UsedColumn& column) {
  if (sameCode(text, choice_.eventValue)) return true;
  if (!censoredCode_) {
    censoredCode_ = text;
    censoredLine_ = field.line;
    return false;
  }
  if (sameCode(text, *censoredCode_)) return false;
  fail(field,
       column,
       "a third status code " + quoted(text) + " (the event code is " + quoted(choice_.eventValue) +
           " and the censored code " + quoted(*censoredCode_) + ", from line " +
           std::to_string(censoredLine_) + ")");
}

int RowCollector::groupOf(const CsvField& field,
                          const std::string& text,
                          const UsedColumn& column) {
  for (std::size_t g = 0; g < labels_.size(); ++g) {
    if (labels_[g] == text) {
      seen_[g] = true;
      return static_cast<int>(g);
    }
  }
  if (!choice_.groups.empty()) {
    fail(field,
         column,
         "the label " + quoted(text) + " is neither of the --groups labels " + quoted(labels_[0]) +
             " and " + quoted(labels_[1]));
  }
  if (labels_.size() == 2) {
    fail(field,
         column,
         "a third group label " + quoted(text) + " (the others are " + quoted(labels_[0]) +
             " and " + quoted(labels_[1]) + ")");
  }
  labels_.push_back(text);
  seen_[labels_.size() - 1] = true;
  return static_cast<int>(labels_.size()) - 1;
}

void RowCollector::add(const CsvRecord& record) {
  ++rowsRead_;
  const std::size_t ncol = used_.size();
  std::vector<double> row(ncol, 0.0);
  bool usable = true;
  int group = -1;
  for (std::size_t k = 0; k < ncol; ++k) {
    const UsedColumn& column = used_[k];
    if (column.index >= record.fields.size()) {
      throw InputProblem(file_ + ":" + std::to_string(record.line) + ": the record has " +
                         std::to_string(record.fields.size()) + " fields, so " + column.shown +
                         " is missing");
    }
    const CsvField& field = record.fields[column.index];
    const std::string text = trimmed(field.text);
    if (isMissing(text)) {
      usable = false;
      continue;
    }
    const int kind = static_cast<int>(k);
    if (kind == kStatusColumn) {
      row[k] = isEvent(field, text, column) ? 1.0 : 0.0;
    } else if (kind == kGroupColumn) {
      group = groupOf(field, text, column);
      row[k] = static_cast<double>(group + 1);
    } else {
      row[k] = number(field, text, column);
    }
  }
  if (!usable) return;
  ++rowsUsed_;
  GroupSummary& summary = summaries_[group];
  ++summary.rows;
  if (row[kStatusColumn] == 1.0) ++summary.events;
  rows_[group].insert(rows_[group].end(), row.begin(), row.end());
}

StudyTable RowCollector::finish() {
  const UsedColumn& groupPart = used_[kGroupColumn];
  if (rowsRead_ == 0) throw InputProblem(file_ + ": the file has no data rows");
  for (std::size_t g = 0; g < labels_.size(); ++g) {
    if (!seen_[g]) {
      throw InputProblem(file_ + ": --groups: the label " + quoted(labels_[g]) +
                         " does not occur in " + groupPart.shown);
    }
  }
  if (labels_.empty()) throw InputProblem(file_ + ": " + groupPart.shown + " holds no labels");
  if (labels_.size() == 1) {
    throw InputProblem(file_ + ": " + groupPart.shown + " holds only the label " +
                       quoted(labels_[0]) + "; two groups are needed");
  }
  StudyTable table;
  table.file = file_;
  table.rowsRead = rowsRead_;
  table.rowsUsed = rowsUsed_;
  table.rowsLeftOut = rowsRead_ - rowsUsed_;
  for (int g = 0; g < 2; ++g) {
    summaries_[g].label = labels_[static_cast<std::size_t>(g)];
    const std::string group = "group " + quoted(summaries_[g].label);
    if (summaries_[g].rows == 0) {
      throw InputProblem(file_ + ": " + group + " has no usable rows");
    }
    if (summaries_[g].events == 0) {
      throw InputProblem(file_ + ": " + group +
                         " has no observed event, so its survival curve cannot be estimated");
    }
    table.groups[g] = summaries_[g];
  }
  for (std::size_t k = kFirstCovariateColumn; k < used_.size(); ++k) {
    table.covariateNames.push_back(used_[k].name);
  }
  table.timeName = choice_.header ? used_[0].name : "column " + used_[0].name;

  const int ncol = static_cast<int>(used_.size());
  const int nrow = rowsUsed_;
  table.data.assign(static_cast<std::size_t>(nrow) * static_cast<std::size_t>(ncol), 0.0);
  ColMajor<double> data(table.data.data(), nrow);
  int i = 0;
  for (const std::vector<double>& rows : rows_) {
    for (std::size_t start = 0; start < rows.size(); start += static_cast<std::size_t>(ncol)) {
      ++i;
      for (int j = 1; j <= ncol; ++j) data(i, j) = rows[start + static_cast<std::size_t>(j - 1)];
    }
  }
  for (int j = kFirstCovariateColumn + 1; j <= ncol; ++j) {
    double sum = 0.0;
    for (int r = 1; r <= nrow; ++r) sum += data(r, j);
    table.means.push_back(sum / nrow);
  }
  return table;
}

// The choice with the blanks around every name, code and label removed.
ColumnChoice trimmedChoice(const ColumnChoice& given) {
  ColumnChoice choice = given;
  for (std::string* text : {&choice.time, &choice.status, &choice.group, &choice.eventValue}) {
    *text = trimmed(*text);
  }
  for (std::string& name : choice.covariates) name = trimmed(name);
  for (std::string& label : choice.groups) label = trimmed(label);
  return choice;
}

}  // namespace

bool isMissing(const std::string& text) {
  std::string lower = trimmed(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return static_cast<char>(std::tolower(c));
  });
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
  if (choice.eventValue.empty()) throw UsageProblem("--event-value: an empty code");
  if (!choice.groups.empty()) {
    if (choice.groups.size() != 2 || choice.groups[0].empty() || choice.groups[1].empty() ||
        choice.groups[0] == choice.groups[1]) {
      throw UsageProblem("--groups: two different labels are needed, as LABEL1,LABEL2");
    }
  }
}

StudyTable readStudyTable(std::istream& in, const std::string& file, const ColumnChoice& given) {
  const ColumnChoice choice = trimmedChoice(given);
  checkColumnChoice(choice);
  CsvReader reader(in, file, choice.delimiter);
  CsvRecord record;
  std::vector<UsedColumn> used = usedColumnsOf(choice);
  if (choice.header) {
    if (!reader.next(record)) throw InputProblem(file + ": the file is empty");
    locateUsedColumns(used, &record, file);
  } else {
    locateUsedColumns(used, nullptr, file);
  }
  RowCollector rows(file, choice, std::move(used));
  bool any = false;
  while (reader.next(record)) {
    rows.add(record);
    any = true;
  }
  if (!any && !choice.header) throw InputProblem(file + ": the file is empty");
  return rows.finish();
}

}  // namespace pctdiff::batch
