#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/study.h"

namespace pctdiff {

// The study as its producer hands it over: the cells of each used column,
// before anything about them is decided. The builder (buildStudy) decides
// the rest: which rows are missing a value, the status codes, the groups,
// numbers or factors, the levels, the means and the data matrix.
//
// A column's cells come in one of three forms, one cell per row:
//   kTexts    texts as a file holds them, the blanks around them removed;
//             a missing value is spelled (isMissingText). Numbers are read
//             from the texts, and a covariate without a number is a factor.
//   kNumbers  numbers; NaN is a missing value, an infinity no finite
//             number. A number used as a code or a label (status, group)
//             stands as its shortest text ("2", "0.5").
//   kCodes    labels by code: cell i has label labels[codes[i] - 1], and a
//             code outside 1..labels.size() is a missing value (R's factor,
//             or a character or logical vector coded by its producer). Such
//             a column is always read as labels (a factor, a status code, a
//             group label), and a used label spelled as a missing value is
//             refused, since the same data in a file would lose the row.
//   kPooledTexts  texts as kTexts, held the way a large file's reader
//             holds them: cell i's text is labels[codes[i] - 1] for a code
//             of 1 or more; a cell of code 0 (every cell, when codes is
//             empty) is a text that reads as a finite number (cellNumber),
//             held as numbers[i] without its text (numbers holds one
//             entry per cell, or none when every cell is held by code).
//             Read exactly as kTexts:
//             a column whose cells are read as labels (a status, a group,
//             a factor) must therefore hold every cell by code.
enum class CellForm { kTexts, kNumbers, kCodes, kPooledTexts };

struct StudyColumn {
  // The column as its producer names it: a header name, a column number, a
  // data frame's column name. A covariate keeps it as its name.
  std::string name;
  CellForm form = CellForm::kTexts;
  std::vector<std::string> texts;
  std::vector<double> numbers;
  std::vector<int> codes;
  std::vector<std::string> labels;
  // kCodes only: a factor's levels in the order of `labels` (those in use),
  // the first the reference level, as a producer's own level order gives
  // them (a pandas category, an R factor); otherwise sorted as a file's are.
  bool labelOrder = false;
  // The producer's row number of each cell, for a cell whose number is not
  // its row's (a field of a file that ends on a later line than its record
  // starts on); empty: StudyColumns::rows.
  std::vector<int> cellRows;

  std::size_t size() const;
};

// The used columns of a study, each of the same number of cells, and the
// producer's number of each row (a file's line, a data frame's row), which
// problems name and StudyTable::lines keeps.
struct StudyColumns {
  StudyColumn time;
  StudyColumn status;
  StudyColumn group;
  std::vector<StudyColumn> covariates;
  // The case weights and the cluster identifiers, when the producer's user
  // chose such columns (read as numbers >= 0, and as labels).
  std::optional<StudyColumn> weights;
  std::optional<StudyColumn> cluster;
  std::vector<int> rows;
  // Numbers in texts have a decimal comma ("13,1") instead of a point; a
  // point then makes a text no number.
  bool decimalComma = false;
  // Without decimalComma, a text that would be a number with a decimal
  // comma is refused as kDecimalComma (the producer has a way to read it)
  // rather than as no number.
  bool tellDecimalComma = false;
};

// A factor's reference level as a user chose it: the level of covariate
// `column` that the model leaves out (its indicator columns are those of
// the other levels).
struct FactorReference {
  std::string column;
  std::string level;
};

// What the producer's user chose about the columns.
struct StudyChoice {
  // The covariates read as factors although their values are numbers.
  std::vector<std::string> factors;
  // The status code that means an event. Without it and without
  // censoredValues the codes are read as R's Surv reads a status column:
  // 0/1 or 1/2 (censored/event), or TRUE/FALSE (TRUE, or T, is the event);
  // with censoredValues alone the event code is kDefaultEventCode.
  std::optional<std::string> eventValue;
  // The codes that mean censored. Empty: the one code other than the event
  // code, whichever it is.
  std::vector<std::string> censoredValues;
  // Group 1's label and group 2's; the rows of other labels are left out.
  // Empty: the only two labels, in order of first appearance.
  std::vector<std::string> groups;
  // No covariates on purpose: each group's curve is its own, unadjusted.
  // Without it a choice of no covariates is refused (kNoCovariate); with
  // it the covariates are expected to be none.
  bool unadjusted = false;
  // The reference levels chosen, at most one per factor (of two for the
  // same column, the last). A level is named as the column holds it; a
  // number matches a level of the same value.
  std::vector<FactorReference> references = {};
};

// The event code when censoredValues are given without eventValue.
inline constexpr const char* kDefaultEventCode = "1";

// A factor of more levels than this is built with a warning; one of half as
// many levels as rows used, or more, is refused.
inline constexpr std::size_t kManyFactorLevels = 50;

// More than this share of the rows left out for a missing value is
// warned of (kManyRowsLeftOut), naming the columns responsible.
inline constexpr double kManyLeftOutShare = 0.20;

// The rows left out for a missing value (of the groups compared, their
// status known) are compared with the rows used in their share of events:
// a difference of at least this much is warned of (kLeftOutDifferInEvents)
// once at least kFewestLeftOutCompared rows are left out; so is any
// censored row left out when every row used is an event.
inline constexpr double kEventShareDifference = 0.20;
inline constexpr std::size_t kFewestLeftOutCompared = 10;

// What went wrong, or what is worth a warning, with a study's columns.
enum class StudyProblemKind {
  // The choice on its own (StudyProblem::choice says which part).
  kNoCovariate,            // no covariate chosen
  kFactorNotCovariate,     // value: a factor that is none of the covariates
  kEmptyCode,              // an empty event value or censored value
  kCensoredIsEvent,        // value: a censored value that is the event value
  kGroupsNotTwo,           // not two different group labels
  kReferenceNotCovariate,  // value: a reference's column that is none of the covariates
  // The cells.
  kNoRows,              // no row at all
  kLabelReadAsMissing,  // value: a kCodes label spelled as a missing value
  kNoUsableRow,         // every row has a missing value
  kGroupOnlyLeftOut,    // value: a chosen label whose rows all have a missing value
  kGroupLabelAbsent,    // value: a chosen label; texts: the labels found
  kOneGroup,            // value: the only label
  kManyGroups,          // texts: the labels found (more than two)
  kEventCodeAbsent,     // value: the event code; texts: the codes found
  kCodeNotListed,       // value: a code neither the event's nor censored; texts: censoredValues
  kThirdCode,           // value: a second non-event code; other: the first; otherRow its row
  kStatusNotSurv,       // texts: the codes found, read as R's Surv reads none
  kDecimalComma,        // value: a number with a decimal comma, not read as one
  kNotNumber,           // value: no number
  kNotFinite,           // value: a number out of range or an infinity
  kMixedCovariate,      // value: a text in a covariate that holds numbers elsewhere
  kOneLevel,            // value: the one level of a factor
  kTooManyLevels,       // count: levels; rowsUsed
  kNoEvents,            // value: a group's label
  kNegativeWeight,      // value: a negative case weight
  kNegativeTime,        // value: a negative time
  kMissingWeight,       // a case weight missing in a row otherwise used
  kMissingCluster,      // a cluster identifier missing in a row otherwise used
  // A reference level that cannot be one (StudyProblem::choice is
  // kReferences).
  kReferenceNotFactor,  // column: a reference's column read as numbers
  kReferenceNotLevel,   // column, value: a reference level absent; texts: the levels
  // A warning, not a refusal.
  kManyLevels,  // count: levels; rowsUsed
  // count: rows left out for a missing value; rowsRead; texts: the columns
  // with a missing value, most first, counts: the rows missing each
  kManyRowsLeftOut,
  // counts: events and rows of the rows used, then events and rows of the
  // rows left out whose status is known (of the groups compared)
  kLeftOutDifferInEvents,
};

// Which part of the choice a problem of the choice is about.
enum class StudyChoicePart {
  kNone,
  kCovariates,
  kFactors,
  kEventValue,
  kCensoredValues,
  kGroups,
  kReferences
};

// A problem as data: what it is, where (the column by name, empty for the
// study as a whole; the producer's row, 0 for none) and its details.
struct StudyProblem {
  StudyProblemKind kind = StudyProblemKind::kNoRows;
  StudyChoicePart choice = StudyChoicePart::kNone;
  // Which column: the group, status, time or a covariate; its name.
  std::string column;
  int row = 0;
  // The offending value, as its column holds it.
  std::string value;
  // kEventCodeAbsent, kCodeNotListed, kThirdCode: the event code.
  std::string event;
  // kThirdCode: the code first read as censored, and its row.
  std::string other;
  int otherRow = 0;
  // The texts a message lists (labels, codes).
  std::vector<std::string> texts;
  std::size_t count = 0;
  int rowsUsed = 0;
  int rowsRead = 0;
  std::vector<std::size_t> counts;

  // A problem of the choice (an option, an argument), not of the data.
  bool aboutChoice() const { return choice != StudyChoicePart::kNone; }
};

// The study, or the problem that stops it, with the warnings of building.
struct StudyBuild {
  StudyTable table;
  std::optional<StudyProblem> refusal;
  std::vector<StudyProblem> warnings;
};

// True for the texts that stand for a missing value: empty, NA, NaN or "."
// in any case, after the blanks around them are removed.
bool isMissingText(std::string_view text);

// The number of a cell's text as the builder reads it (a text that is no
// missing value): false for no number, with `outOfRange` for a number out
// of range or a spelling of infinity. With `decimalComma` the comma is the
// decimal mark and a point makes the text no number.
bool cellNumber(std::string_view text, bool decimalComma, double& value, bool& outOfRange);

// Codes and levels are the same when their texts are, or when both are
// numbers of the same value ("2" and "2.0"), numbers as `decimalComma`
// says.
bool sameCode(const std::string& first, const std::string& second, bool decimalComma);

// The first problem of the choice on its own, given the covariates' names:
// at least one covariate, the factors among them, the references' columns
// among them, no empty code, no censored value that is the event value, two
// different group labels.
std::optional<StudyProblem> checkStudyChoice(const StudyChoice& choice,
                                             const std::vector<std::string>& covariates,
                                             bool decimalComma);

// Builds the study of `columns` under `choice` (checked by
// checkStudyChoice first). A row with a missing value in a used column is
// left out and decides nothing (not the status codes, not the group labels
// or their order, not a factor's levels). The usable rows are then
// classified: the groups (the rows of other labels left out), the status
// codes, the covariates as numbers or factors. The table's file, header
// and timeName are the producer's to set (timeName is the time column's
// name); its warnings are empty, and StudyBuild::warnings hold them as data.
//
// Refusals, in the order found: the choice's; no rows; a used kCodes label
// spelled as a missing value (the first in row order, then column order);
// no usable row; the groups (a chosen label absent, or only in rows left
// out; one label, or more than two without a choice); the status codes
// (without eventValue and censoredValues, codes that are none of 0/1, 1/2
// and TRUE/FALSE; an event code that does not occur; a second non-event
// code without censoredValues, or with them a code that is neither); the
// time (also a negative one), then each covariate in turn (no number, no finite number, a
// decimal comma; text among numbers; a reference for a covariate read as
// numbers; a factor of one level, or of half as many levels as rows used or
// more; a reference level that is not among the levels of the rows used); a
// group without events.
//
// A factor's levels are those of the rows used, sorted (by value when every
// level is a number, else by bytes), or in the producer's order
// (StudyColumn::labelOrder); the first is the reference, unless the
// choice names another (StudyChoice::references).
//
// With case weights, each row otherwise used must have one: a missing one,
// no number, not a finite number or a negative one is refused at its row;
// a row of weight 0 is left out afterwards (counted in rowsLeftOut and
// rowsZeroWeight) and decides nothing, like a row with a missing value.
// With clusters, each row otherwise used must have an identifier (its text
// is the cluster's label). The weights are checked first, then the
// clusters, both right after the groups.
StudyBuild buildStudy(const StudyColumns& columns, const StudyChoice& choice);

}  // namespace pctdiff
