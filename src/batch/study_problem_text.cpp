/*
 * Words a StudyProblem as one line of text in the vocabulary of a StudyWords, so that one problem
 * can be told in command-line options or in R arguments. studyProblemText chooses the opening of
 * the line (an option, a column, a row or the source) and takes the rest from one of the helpers
 * above it. The helpers for the choice, a row and the study return an empty text for a kind they
 * do not know, so a new kind needs both a case in the right helper and a route to it, or its
 * message ends after the opening. Texts that may be long or many pass through quotedExcerpt and
 * textList, which keep the line short.
 */
#include "batch/study_problem_text.h"

#include <algorithm>
#include <cstdio>

#include "batch/batch_error.h"
#include "text/closest_names.h"

namespace pctdiff::batch {

namespace {

using Kind = StudyProblemKind;

// The words of a problem of the choice, after "CHOICE: ".
std::string choiceText(const StudyProblem& problem, const StudyWords& words) {
  switch (problem.kind) {
    case Kind::kNoCovariate:
      return "no covariate given";
    case Kind::kFactorNotCovariate:
      return quoted(problem.value) + " is not one of the " +
             words.choice(StudyChoicePart::kCovariates);
    case Kind::kEmptyCode:
      return "an empty code";
    case Kind::kCensoredIsEvent:
      return quoted(problem.value) + " is the " + words.choice(StudyChoicePart::kEventValue) +
             " too";
    case Kind::kGroupsNotTwo:
      return "two different labels are needed, as " + words.groupsForm;
    case Kind::kReferenceNotCovariate:
      return quoted(problem.value) + " is not one of the " +
             words.choice(StudyChoicePart::kCovariates);
    // The column is named twice, first as words.column shows it and then bare after the option, so
    // that the hint reads like something to type: "--factors age reads its values as levels".
    case Kind::kReferenceNotFactor:
      return words.column(problem.column) + " holds numbers, not the levels of a factor (" +
             words.choice(StudyChoicePart::kFactors) + " " + problem.column +
             " reads its values as levels)";
    // problem.texts holds the column's levels and serves twice: as the names to look for a close
    // match in, and as the list shown. The suggestion comes first because the list can be long.
    case Kind::kReferenceNotLevel:
      return quotedExcerpt(problem.value) + " is not a level of " + words.column(problem.column) +
             didYouMeanText(problem.value, problem.texts) + "; its levels are " +
             textList(problem.texts);
    default:
      return "";
  }
}

// The words of a problem at a row, after "AT: COLUMN: ".
std::string rowText(const StudyProblem& problem, const StudyWords& words) {
  // Made for every kind, though the kinds for a missing weight or cluster have no value to show
  // and do not use it.
  const std::string value = quotedExcerpt(problem.value);
  switch (problem.kind) {
    case Kind::kLabelReadAsMissing:
      return "the label " + value +
             " would be read as a missing value; give it another label, or NA";
    case Kind::kCodeNotListed:
      return "the code " + value + " is neither the event code " + quotedExcerpt(problem.event) +
             " nor one of the " + words.choice(StudyChoicePart::kCensoredValues) + " " +
             textList(problem.texts);
    case Kind::kThirdCode:
      return "a third status code " + value + " (the event code is " +
             quotedExcerpt(problem.event) + " and the censored code " +
             quotedExcerpt(problem.other) + ", from " + words.rowWord + " " +
             (words.rowNumber ? words.rowNumber(problem.otherRow)
                              : std::to_string(problem.otherRow)) +
             "); " + words.choice(StudyChoicePart::kCensoredValues) +
             " names several censored codes";
    case Kind::kDecimalComma:
      return value + " is not a number with a decimal point; " + words.decimalCommaHint;
    case Kind::kNegativeWeight:
      return "the weight " + value + " is negative; case weights are numbers >= 0";
    case Kind::kNegativeTime:
      return "the time " + value +
             " is negative; survival times are durations from the start of follow-up, at "
             "least 0";
    case Kind::kMissingWeight:
      return "the weight is missing; every row used needs a case weight (0 leaves a row out)";
    case Kind::kMissingCluster:
      return "the cluster identifier is missing; every row used needs one";
    case Kind::kNotNumber:
      return value + " is not a number";
    case Kind::kNotFinite:
      return value + " is not a finite number";
    case Kind::kMixedCovariate:
      return value + " is not a number, and the column holds numbers elsewhere (" +
             words.choice(StudyChoicePart::kFactors) + " " + problem.column +
             " reads every value as a level)";
    default:
      return "";
  }
}

// The words of a problem of the study as a whole, after "SOURCE: ".
std::string studyText(const StudyProblem& problem, const StudyWords& words) {
  // Both texts are made before the kind is known, so words.column is called even for a problem
  // that names no column and has to accept an empty name.
  const std::string column = words.column(problem.column);
  const std::string value = quotedExcerpt(problem.value);
  switch (problem.kind) {
    case Kind::kNoRows:
      return words.noRows;
    case Kind::kNoUsableRow:
      return "no row is usable: every row has a missing value in a used column";
    case Kind::kGroupOnlyLeftOut:
      return "group " + value +
             " has no usable rows: each of its rows has a missing value in a used column";
    // The clause about the labels is dropped when there are none, since textList gives an empty
    // text for an empty list and the sentence would break off after "are".
    case Kind::kGroupLabelAbsent:
      return words.choice(StudyChoicePart::kGroups) + ": the label " + value +
             " does not occur in " + column +
             (problem.texts.empty() ? std::string()
                                    : ", whose labels are " + textList(problem.texts));
    case Kind::kOneGroup:
      return column + " holds only the label " + value + "; two groups are needed";
    // The number counts all the labels, while textList shows at most kListedTexts of them: with 12
    // labels the message says 12, lists ten and ends in "and 2 more".
    case Kind::kManyGroups:
      return column + " holds " + std::to_string(problem.texts.size()) + " labels, " +
             textList(problem.texts) + "; " + words.groupsHint + " chooses two of them";
    case Kind::kEventCodeAbsent:
      return column + ": the event code " + quotedExcerpt(problem.event) +
             " does not occur; the codes found are " + textList(problem.texts) + " (" +
             words.eventHint + ")";
    case Kind::kStatusNotSurv:
      return column + ": the codes found are " + textList(problem.texts) + "; " +
             words.survReading + " 0/1 or 1/2 (censored/event) or TRUE/FALSE (TRUE = event); " +
             words.eventHint;
    case Kind::kOneLevel:
      return column + ": a factor needs two levels or more, and the rows used hold only " + value;
    case Kind::kTooManyLevels:
      return column + ": a factor of " + std::to_string(problem.count) + " levels in " +
             std::to_string(problem.rowsUsed) +
             " rows used; a factor needs fewer levels than half the rows (an identifier is no "
             "covariate)";
    case Kind::kNoEvents:
      return "group " + value + " has no observed event, so its survival curve cannot be estimated";
    default:
      return "";
  }
}

// "72.5 %": the share `part` of `whole`, to one decimal.
std::string percentText(std::size_t part, std::size_t whole) {
  // A share of at most 100 % needs 8 bytes with its end, well within the buffer. A `whole` of 0
  // gives "0.0 %" instead of a division by zero; 29 of 40 gives "72.5 %".
  char text[32];
  std::snprintf(text,
                sizeof text,
                "%.1f %%",
                whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

// The words of a warning about the rows left out, after "SOURCE: ".
std::string selectionText(const StudyProblem& problem, const StudyWords& words) {
  if (problem.kind == Kind::kManyRowsLeftOut) {
    const auto read = static_cast<std::size_t>(problem.rowsRead);
    std::string text = std::to_string(problem.count) + " of " + std::to_string(read) + " rows (" +
                       percentText(problem.count, read) + ") are left out for a missing value: ";
    // Here `texts` holds column names, not values, and counts[k] belongs to texts[k], so `counts`
    // must be at least as long. The names age and stage with the counts 1 and 4 give "column "age"
    // in 1 row, column "stage" in 4 rows".
    for (std::size_t k = 0; k < problem.texts.size(); ++k) {
      text += (k == 0 ? "" : ", ") + words.column(problem.texts[k]) + " in " +
              std::to_string(problem.counts[k]) + (problem.counts[k] == 1 ? " row" : " rows");
    }
    return text;
  }
  // For this kind `counts` holds four numbers in a fixed order: events and rows among the used,
  // then events and rows among those left out. They are read by position, so the producer of the
  // problem must fill all four in this order.
  const std::size_t eventsUsed = problem.counts[0];
  const std::size_t used = problem.counts[1];
  const std::size_t eventsLeftOut = problem.counts[2];
  const std::size_t leftOut = problem.counts[3];
  // When all the used rows are events the share is left unsaid. Otherwise 30 events in 40 used
  // rows and 2 in 10 left out give "30 of the 40 used are events (75.0 %), 2 of the 10 left out
  // (20.0 %)".
  return "the rows left out for a missing value differ in events from those used: " +
         (eventsUsed == used ? "every one of the " + std::to_string(used) + " used is an event"
                             : std::to_string(eventsUsed) + " of the " + std::to_string(used) +
                                   " used are events (" + percentText(eventsUsed, used) + ")") +
         ", " + std::to_string(eventsLeftOut) + " of the " + std::to_string(leftOut) +
         " left out (" + percentText(eventsLeftOut, leftOut) +
         "); the analysis describes the rows used only";
}

}  // namespace

// The order of the tests matters: the warnings are picked out by kind before the row is looked at,
// because neither rowText nor studyText has words for them.
std::string studyProblemText(const StudyProblem& problem, const StudyWords& words) {
  if (problem.aboutChoice()) {
    return words.choice(problem.choice) + ": " + choiceText(problem, words);
  }
  if (problem.kind == Kind::kManyLevels) {
    // One level is the reference and has no indicator column, so a factor of 12 levels is told as
    // 11 columns.
    return words.column(problem.column) + ": a factor of " + std::to_string(problem.count) +
           " levels (" + std::to_string(problem.count - 1) + " indicator columns) in " +
           std::to_string(problem.rowsUsed) + " rows used";
  }
  if (problem.kind == Kind::kManyRowsLeftOut || problem.kind == Kind::kLeftOutDifferInEvents) {
    return words.source + ": " + selectionText(problem, words);
  }
  // Rows count from 1, and 0 marks a problem that belongs to no single row.
  if (problem.row > 0) {
    return words.at(problem.row) + ": " + words.column(problem.column) + ": " +
           rowText(problem, words);
  }
  return words.source + ": " + studyText(problem, words);
}

std::string textList(const std::vector<std::string>& texts) {
  const std::size_t shown = std::min(texts.size(), kListedTexts);
  std::string list;
  for (std::size_t i = 0; i < shown; ++i) {
    // " and " stands before the last text only when the list is complete, as in "a", "b" and "c".
    // In a shortened list commas separate all the shown texts, and the " and " belongs to the
    // number of the rest.
    if (i > 0) list += i + 1 == shown && shown == texts.size() ? " and " : ", ";
    list += quotedExcerpt(texts[i]);
  }
  if (shown < texts.size()) list += " and " + std::to_string(texts.size() - shown) + " more";
  return list;
}

std::string didYouMeanText(const std::string& word, const std::vector<std::string>& names) {
  const std::vector<std::string> close = text::closestNames(word, names);
  // The result begins with a blank and is empty without a close name, so callers can append it to
  // a message without a test of their own. Unlike textList it sets no limit on the names shown.
  if (close.empty()) return "";
  std::string text = " (did you mean ";
  for (std::size_t i = 0; i < close.size(); ++i) {
    if (i > 0) text += i + 1 == close.size() ? " or " : ", ";
    text += quotedExcerpt(close[i]);
  }
  return text + "?)";
}

std::string statusReadingText(const StatusCodes& codes) {
  // A null pointer marks the readings that need no explanation, and the function then returns an
  // empty text.
  const char* reading = codes.reading == StatusReading::kOneTwo    ? "codes 1/2 read as R's Surv"
                        : codes.reading == StatusReading::kLogical ? "logical codes read as R"
                                                                   : nullptr;
  if (reading == nullptr) return "";
  std::string text = textList(codes.event) + " = event";
  // The censored half is left out when no code means censored, which would otherwise read as " =
  // censored" with nothing before it.
  if (!codes.censored.empty()) text += ", " + textList(codes.censored) + " = censored";
  return text + " (" + reading + " reads them)";
}

}  // namespace pctdiff::batch
