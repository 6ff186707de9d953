#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/study.h"
#include "engine/study_columns.h"

namespace pctdiff::batch {

// In messages, a list of labels or codes from the file shows at most this
// many of them, and how many more there are.
inline constexpr std::size_t kListedTexts = 10;

// "a", "b" and "c": texts of the file in a message, each as quotedExcerpt
// gives it, at most kListedTexts of them and then how many more there are.
std::string textList(const std::vector<std::string>& texts);

// " (did you mean \"futime\"?)", or with several " (did you mean \"rtime\"
// or \"dtime\"?)": the names of `names` closest to `word`, a name that
// was not found (text::closestNames); empty when none is close.
std::string didYouMeanText(const std::string& word, const std::vector<std::string>& names);

// What a reader is told of a reading it may not expect, 1/2 or logical
// codes: "\"2\" = event, \"1\" = censored (codes 1/2 read as R's Surv reads
// them)"; empty for the others.
std::string statusReadingText(const StatusCodes& codes);

// How a producer of study columns names things in its messages: the
// command line its options and file lines, the R package its arguments and
// data-frame rows.
struct StudyWords {
  // The study's name (a file, the data), which messages without a row
  // begin with.
  std::string source;
  // Where a row is: "study.csv:12", "veteran, row 11".
  std::function<std::string(int row)> at;
  // A column by its name: "column \"age\"", "column 4".
  std::function<std::string(const std::string& name)> column;
  // The word for a row in the middle of a message ("from line 3"), and
  // the row's number there (empty: the producer's row number itself).
  std::string rowWord;
  std::function<std::string(int row)> rowNumber;
  // What names each part of the choice: "--groups", "'groups'".
  std::function<std::string(StudyChoicePart part)> choice;
  // The hints: how to choose two groups ("--groups LABEL1,LABEL2") and its
  // form ("LABEL1,LABEL2"); how the status is read without an event code
  // ("without --event-value the status is read as R's Surv reads it,
  // coded"); how to name the event code ("--event-value names the event
  // code"); how a decimal comma is read ("--decimal-comma reads the file's
  // numbers with a decimal comma").
  std::string groupsHint;
  std::string groupsForm;
  std::string survReading;
  std::string eventHint;
  std::string decimalCommaHint;
  // The refusal of a study without rows ("the file has no data rows").
  std::string noRows;
};

// The one-line message of `problem` in the producer's words: a problem of
// the choice as "CHOICE: ...", one at a row as "AT: COLUMN: ...", another
// as "SOURCE: ...", and a warning (kManyLevels) as "COLUMN: ...".
std::string studyProblemText(const StudyProblem& problem, const StudyWords& words);

}  // namespace pctdiff::batch
