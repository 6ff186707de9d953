/*
 * Reads a study, or the rows of a target, from a delimited file. The choice of columns is trimmed,
 * the columns are located in the first record, their cells are read into StudyColumns, and
 * buildStudy or targetRows makes the result from these. Both ways meet in fileColumns, which reads
 * the first record on its own to settle the delimiter and the fields before readFileColumns goes
 * through the records. A study's columns travel as one list in the order time, status, group,
 * covariates, weights, cluster, and later steps tell them apart by position, so a change of the
 * order in usedColumnsOf must be followed in readStudyTable. A wrong choice is thrown as
 * UsageProblem, wrong contents of the file as InputProblem.
 */
#include "batch/study_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "batch/batch_error.h"
#include "batch/byte_source.h"
#include "batch/record_blocks.h"
#include "batch/record_scanner.h"
#include "batch/study_file_columns.h"
#include "batch/study_problem_text.h"
#include "engine/study_columns.h"
#include "numeric/column_major.h"
#include "text/number_parsing.h"

namespace pctdiff::batch {

namespace {

// Works on a view and copies only the part that remains; a text of nothing but blanks becomes
// empty.
std::string trimmed(std::string_view text) {
  // A fixed set of characters, which unlike std::isspace depends neither on the locale nor on the
  // sign of a char.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// A column number of --no-header: a positive decimal integer.
std::optional<int> columnNumber(const std::string& text) {
  // Parsed in 64 bits and then held to the range of int, so that the cast below cannot change the
  // value. "0" is refused, as columns count from 1.
  std::uint64_t number = 0;
  bool outOfRange = false;
  if (!text::parseWholeNumber(text, number, outOfRange) || number < 1 ||
      number > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  return static_cast<int>(number);
}

// The index 0 and the empty text are placeholders that locateColumns fills in; which columns are
// read as labels is decided later, in readStudyTable. With two covariates, weights and a cluster,
// the covariates are at 3 and 4, the weights at 5 and the cluster at 6.
std::vector<FileColumn> usedColumnsOf(const ColumnChoice& choice) {
  std::vector<FileColumn> used = {{"--time", choice.time, 0, ""},
                                  {"--status", choice.status, 0, ""},
                                  {"--group", choice.group, 0, ""}};
  for (const std::string& covariate : choice.covariates) {
    used.push_back({"--covariates", covariate, 0, ""});
  }
  // The weights and clusters come after the covariates, read as they are.
  if (choice.weights) used.push_back({"--weights", *choice.weights, 0, ""});
  if (choice.cluster) used.push_back({"--cluster", *choice.cluster, 0, ""});
  return used;
}

// The choice of the columns in the builder's terms.
StudyChoice studyChoice(const ColumnChoice& choice) {
  // The names of the covariates, the weights and the cluster are not carried over:
  // checkStudyChoice gets the covariates as an argument of its own, and buildStudy finds all three
  // in the StudyColumns.
  StudyChoice study;
  study.factors = choice.factors;
  study.eventValue = choice.eventValue;
  study.censoredValues = choice.censoredValues;
  study.groups = choice.groups;
  study.unadjusted = choice.unadjusted;
  study.references = choice.references;
  return study;
}

// How the messages of `pctdiff analyse` name things: FILE:LINE, the
// columns by header name or number, and the options.
StudyWords fileWords(const std::string& file, bool header) {
  // rowNumber stays empty, because the row numbers of a file are its line numbers already and
  // studyProblemText then prints them as they are. The functions capture by value, so the result
  // may outlive the arguments.
  StudyWords words;
  words.source = file;
  words.at = [file](int line) { return file + ":" + std::to_string(line); };
  // Without a header the name is a number and stands unquoted: column "age", but column 4.
  words.column = [header](const std::string& name) {
    return "column " + (header ? quoted(name) : name);
  };
  words.rowWord = "line";
  words.choice = [](StudyChoicePart part) -> std::string {
    switch (part) {
      case StudyChoicePart::kCovariates:
        return "--covariates";
      case StudyChoicePart::kFactors:
        return "--factors";
      case StudyChoicePart::kEventValue:
        return "--event-value";
      case StudyChoicePart::kCensoredValues:
        return "--censored-values";
      case StudyChoicePart::kGroups:
        return "--groups";
      case StudyChoicePart::kReferences:
        return "--reference";
      // Listed instead of a default, so that a compiler that checks switches can point out a part
      // added later without its option.
      case StudyChoicePart::kNone:
        break;
    }
    return "";
  };
  words.groupsHint = "--groups LABEL1,LABEL2";
  words.groupsForm = "LABEL1,LABEL2";
  words.survReading = "without --event-value the status is read as R's Surv reads it, coded";
  words.eventHint = "--event-value names the event code";
  words.decimalCommaHint = "--decimal-comma reads the file's numbers with a decimal comma";
  words.noRows = "the file has no data rows";
  return words;
}

// The choice with the blanks around every name, code and label removed.
ColumnChoice trimmedChoice(const ColumnChoice& given) {
  // Trimming twice changes nothing, so checkColumnChoice can trim again what readStudyTable has
  // already trimmed.
  ColumnChoice choice = given;
  for (std::string* text : {&choice.time, &choice.status, &choice.group}) *text = trimmed(*text);
  for (std::optional<std::string>* text : {&choice.weights, &choice.cluster}) {
    // The test is for presence only: a column given as blanks becomes an empty name but stays
    // given, and checkColumnChoice then refuses it instead of ignoring the option.
    if (*text) **text = trimmed(**text);
  }
  if (choice.eventValue) choice.eventValue = trimmed(*choice.eventValue);
  for (std::vector<std::string>* list :
       {&choice.covariates, &choice.factors, &choice.censoredValues, &choice.groups}) {
    for (std::string& text : *list) text = trimmed(text);
  }
  for (FactorReference& reference : choice.references) {
    reference.column = trimmed(reference.column);
    reference.level = trimmed(reference.level);
  }
  return choice;
}

// Finds each column's field in the header record.
void locateInHeader(std::vector<FileColumn>& used,
                    const CsvRecord& header,
                    const std::string& file) {
  std::vector<std::string> names;
  // Trimmed like the names of the choice, so that blanks around a name in the file do not prevent
  // a match; otherwise the two must be equal to the letter.
  for (const CsvField& field : header.fields) names.push_back(trimmed(field.text));
  for (FileColumn& column : used) {
    // Counted before it is searched for, since a name that occurs twice would leave open which
    // column is meant. Only the used columns are counted, so repeated names among the others do no
    // harm.
    const auto found = std::count(names.begin(), names.end(), column.name);
    if (found == 0) {
      std::string message = column.option + ": no column " + quoted(column.name) +
                            " in the header of " + file + "; its columns are " + textList(names);
      throw UsageProblem(message + didYouMeanText(column.name, names));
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
void locateByNumber(std::vector<FileColumn>& used,
                    const CsvRecord& first,
                    const std::string& file) {
  for (FileColumn& column : used) {
    // Dereferenced without a test, so each name must already be a valid column number, which
    // checkColumnChoice ensures for a study. Numbers count from 1 and indexes from 0: column 3
    // becomes index 2, and a first record of two fields is refused.
    column.index = static_cast<std::size_t>(*columnNumber(column.name)) - 1;
    column.shown = "column " + column.name;
    if (column.index >= first.fields.size()) {
      throw UsageProblem(column.option + ": column " + column.name + " is beyond the " +
                         std::to_string(first.fields.size()) + " fields of the first record of " +
                         file);
    }
  }
}

}  // namespace

// Fills `index` and `shown` in place and throws at the first column it cannot place, so columns
// before it may be filled already.
void locateColumns(std::vector<FileColumn>& columns,
                   const CsvRecord& first,
                   const std::string& file,
                   bool header) {
  if (header) {
    locateInHeader(columns, first, file);
  } else {
    locateByNumber(columns, first, file);
  }
}

bool isMissing(const std::string& text) {
  return isMissingText(text);
}

void checkColumnChoice(const ColumnChoice& given) {
  const ColumnChoice choice = trimmedChoice(given);
  const std::vector<FileColumn> used = usedColumnsOf(choice);
  // Covers the weights and the cluster as well, so a column that is a covariate cannot also give
  // the clusters.
  std::set<std::string> named;
  for (const FileColumn& column : used) {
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
  // Comes after the checks of the names, so an empty or repeated name is told first. The file name
  // can be empty here because a problem of the choice begins with its option, not with the source.
  const std::optional<StudyProblem> problem =
      checkStudyChoice(studyChoice(choice), choice.covariates, choice.decimalComma);
  if (problem) throw UsageProblem(studyProblemText(*problem, fileWords("", choice.header)));
  // Sees only a delimiter that was given; a comma found in the file itself is refused in
  // fileColumns.
  if (choice.decimalComma && choice.delimiter == Delimiter::kComma) {
    throw UsageProblem("--decimal-comma: the comma cannot mark decimals under --delimiter comma");
  }
}

namespace {

// Keeps the first record of a scan.
class FirstRecord : public RecordSink {
 public:
  // A scan may deliver further records, which are passed over. The texts are copied into strings
  // of the record's own, so it stays usable after the scan.
  void record(std::span<const ScannedField> fields, int line) override {
    if (found) return;
    found = true;
    first.line = line;
    for (const ScannedField& field : fields) {
      first.fields.push_back(CsvField{std::string(field.text), field.line});
    }
  }
  CsvRecord first;
  bool found = false;
};

// The cells of the `used` columns of the file read from `source`, as
// readStudyTable and readTargetRows read them: the first `parts` of them
// the time, status and group, the rest covariates.
StudyColumns fileColumns(ByteSource& source,
                         const std::string& file,
                         const ColumnChoice& choice,
                         std::vector<FileColumn> used,
                         std::size_t parts,
                         const FileReading& reading) {
  RecordBlocks blocks(source, file, choice.delimiter);
  std::vector<RecordPiece> pieces;
  FirstRecord header;
  // If there is nothing to read, the scan is skipped and header.found stays false, which is
  // reported below as an empty file. The delimiter is asked for only after this call, since
  // without --delimiter it comes from the file's own bytes.
  if (blocks.next(pieces, reading.plan.blockSize, 0)) {
    RecordScanner scanner(blocks.delimiter());
    for (const RecordPiece& piece : pieces) {
      const int malformed = scanner.scan(piece.first, piece.last, piece.atEnd, piece.line, header);
      if (malformed > 0) throwMalformedField(file, malformed);
    }
  }
  if (!header.found) throw InputProblem(file + ": the file is empty");
  // Tests the delimiter in force, so it also catches a comma that was detected. It is an
  // InputProblem because here the file, not the options alone, makes the choice impossible.
  if (choice.decimalComma && blocks.delimiter() == Delimiter::kComma) {
    throw InputProblem(file +
                       ": --decimal-comma: the first line separates its fields by commas, "
                       "so a comma cannot mark decimals (--delimiter names another)");
  }
  // Must run before `used` is moved into the layout, which needs the indexes found here.
  locateColumns(used, header.first, file, choice.header);
  ColumnLayout layout;
  layout.file = &file;
  layout.used = std::move(used);
  layout.parts = parts;
  // 0 turns off the comparison of each record's number of fields with the header's.
  layout.headerFields = choice.header ? header.first.fields.size() : 0;
  layout.decimalComma = choice.decimalComma;
  // `blocks` has already moved past the first record, so when that record is data it has to be
  // handed over separately or the first row would be lost. The pointer leads into `pieces`, which
  // must therefore live until readFileColumns returns; a record was found, so `pieces` is not
  // empty.
  const RecordPiece* first = choice.header ? nullptr : &pieces.front();
  StudyColumns columns = readFileColumns(blocks, first, layout, reading.plan, reading.progress);
  // In a file delimited by commas "13,1" is two fields, so advice about a decimal comma would
  // mislead there.
  columns.tellDecimalComma = blocks.delimiter() != Delimiter::kComma;
  return columns;
}

}  // namespace

StudyTable readStudyTable(std::istream& in, const std::string& file, const ColumnChoice& given) {
  // A stream is read through the same path as any other source, with the default FileReading.
  const std::unique_ptr<ByteSource> source = streamSource(in, file);
  return readStudyTable(*source, file, given, FileReading{});
}

StudyTable readStudyTable(ByteSource& source,
                          const std::string& file,
                          const ColumnChoice& given,
                          const FileReading& reading) {
  const ColumnChoice choice = trimmedChoice(given);
  checkColumnChoice(choice);
  std::vector<FileColumn> used = usedColumnsOf(choice);
  // The status, the group, the factors and the cluster are read as labels;
  // the cluster's column is the last (usedColumnsOf).
  for (std::size_t k = 0; k < used.size(); ++k) {
    // Positions 1 and 2 are the status and the group. With one covariate and a cluster the list
    // has five columns, so the cluster is at k = 4. The weights are not among the labels and are
    // read as numbers.
    const std::vector<std::string>& factors = choice.factors;
    const bool cluster = choice.cluster && k + 1 == used.size();
    used[k].texts = k == 1 || k == 2 || cluster ||
                    std::find(factors.begin(), factors.end(), used[k].name) != factors.end();
  }
  // The 3 sets time, status and group apart; all the columns after them arrive in
  // columns.covariates, the weights and the cluster at its end.
  StudyColumns columns = fileColumns(source, file, choice, std::move(used), 3, reading);
  // The columns after the covariates are the weights' and then the cluster's.
  if (choice.cluster) {
    columns.cluster = std::move(columns.covariates.back());
    columns.covariates.pop_back();
  }
  if (choice.weights) {
    columns.weights = std::move(columns.covariates.back());
    columns.covariates.pop_back();
  }
  StudyBuild build = buildStudy(columns, studyChoice(choice));
  const StudyWords words = fileWords(file, choice.header);
  // Some problems of the choice show only against the data, such as a reference that is not a
  // level of its factor. They are still thrown as UsageProblem, like those checkColumnChoice finds
  // before reading.
  if (build.refusal) {
    const std::string message = studyProblemText(*build.refusal, words);
    if (build.refusal->aboutChoice()) throw UsageProblem(message);
    throw InputProblem(message);
  }
  StudyTable& table = build.table;
  table.file = file;
  table.header = choice.header;
  // Without a header the name is a bare number, so "1" becomes "column 1".
  if (!choice.header) table.timeName = "column " + table.timeName;
  for (const StudyProblem& warning : build.warnings) {
    table.warnings.push_back(studyProblemText(warning, words));
  }
  // `table` is a reference into `build`, so a plain return would copy the whole table; the move
  // avoids that.
  return std::move(table);
}

TargetRows readTargetRows(std::istream& in,
                          const std::string& file,
                          const ColumnChoice& given,
                          const StudyTable& study) {
  const std::unique_ptr<ByteSource> source = streamSource(in, file);
  return readTargetRows(*source, file, given, study, FileReading{});
}

TargetRows readTargetRows(ByteSource& source,
                          const std::string& file,
                          const ColumnChoice& given,
                          const StudyTable& study,
                          const FileReading& reading) {
  const ColumnChoice choice = trimmedChoice(given);
  // The columns come from the study and not from the choice, of which only the header, the
  // delimiter and the decimal comma count here. A covariate is read as labels exactly when the
  // study holds it as a factor, whether --factors or its own values made it one.
  std::vector<FileColumn> used;
  for (const StudyCovariate& covariate : study.covariates) {
    used.push_back({"--target", covariate.name, 0, "", covariate.isFactor()});
  }
  // With 0 parts there is no time, status or group, and all the columns arrive as covariates in
  // the order of study.covariates.
  const StudyColumns columns = fileColumns(source, file, choice, std::move(used), 0, reading);
  return targetRows(columns, study, fileWords(file, choice.header));
}

}  // namespace pctdiff::batch
