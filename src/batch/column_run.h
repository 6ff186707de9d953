#pragma once

#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/analysis_result.h"
#include "batch/batch_error.h"
#include "batch/study_problem_text.h"
#include "engine/analysis.h"
#include "engine/study_columns.h"

namespace pctdiff::batch {

// The run of `pctdiff analyse` for a front end that holds its study as
// columns in memory (the R package's data frame, the Python package's):
// the study's cells, the choice about them, and the options as the command
// line takes them, the levels, profiles, times and horizons still as
// texts, so that they are checked by the same parsers with the same
// messages.
struct ColumnRun {
  // The study's name in messages and in the report (the data, a path).
  std::string dataName;
  StudyColumns columns;
  StudyChoice choice;
  std::vector<std::string> levelTexts;
  // Each profile's name in the result (empty: its text) and its text as
  // --at takes it.
  std::vector<std::string> profileNames;
  std::vector<std::string> profileTexts;
  // The rows of a target of the marginal profiles as study cells (their
  // covariates only, in the study's order), when given, and its name.
  std::optional<StudyColumns> target;
  std::string targetName;
  // The texts of the times (--survival-at) and horizons (--rmst), when
  // asked.
  std::optional<std::vector<std::string>> survivalTexts;
  std::optional<std::vector<std::string>> rmstTexts;
  // The curve, the interval, the bootstrap, the null difference and the
  // threads; the profiles and levels are filled in once the study is built.
  AnalysisRequest run;
};

// How a front end names things in the messages of a run: the study's
// parts (its data and rows, worded for the data named by the argument),
// and the refusal of a target without a marginal profile over the study.
struct ColumnRunWords {
  std::function<StudyWords(const std::string& data)> study;
  std::string targetWithoutMarginal;
};

// A problem of the study's columns or of the choice about them, worded by
// the front end's words (ColumnRunWords::study) already; aboutChoice() as
// StudyProblem::aboutChoice (an argument, not a value in the data).
class StudyColumnsProblem : public std::runtime_error {
 public:
  StudyColumnsProblem(const std::string& message, bool choice)
      : std::runtime_error(message), choice_(choice) {}
  bool aboutChoice() const { return choice_; }

 private:
  bool choice_;
};

// A study the fit found nothing in (no usable row or no event): `reason`
// says which, in one line.
class NothingToFit : public InputProblem {
 public:
  explicit NothingToFit(const std::string& reason) : InputProblem(reason) {}
};

// Runs `request` as `pctdiff analyse` runs its options, in the command's
// order of checks: the choice, the levels, the simultaneous band, the study
// built from the columns (buildStudy; its warnings worded into the table's),
// the times and horizons, the target's rows, the profiles, then the engine.
// The result holds the report of the default engine with the marginal
// profiles' target words. Uses no state of any front end, so that it runs
// on any thread. Throws UsageProblem and InputProblem worded as the command
// line words them (options named as --p, --at, ...; the target's rows
// worded by `words`), NothingToFit for a study without anything to
// fit; StudyColumnsProblem for a problem of the columns or the choice;
// std::bad_alloc passes.
// `progress` (may be empty) is the bootstrap's (BootstrapOptions::progress).
AnalysisReport runColumns(const ColumnRun& request,
                          const ColumnRunWords& words,
                          const std::function<void(int, int)>& progress = {});

// The two stages of runColumns, for a front end that builds its study
// otherwise (from a file, readStudyTable): the levels of `request` checked
// (parseLevels, and the simultaneous band's checks), before the study is
// read; then the answers on `table` of the study of `request` (the
// columns and the choice are not used), from the times and horizons on.
std::vector<double> checkedLevels(const ColumnRun& request);
AnalysisReport answerStudy(StudyTable table,
                           const std::vector<double>& levels,
                           const ColumnRun& request,
                           const ColumnRunWords& words,
                           const std::function<void(int, int)>& progress = {});

// An option of `pctdiff analyse` and the words of a front end that stand
// for it in a message ("--p" and "'p'").
using OptionWords = std::pair<std::string_view, std::string_view>;

// The message with every option of `options` that stands as a word of its
// own (not followed by a letter, digit or "-") replaced by its words,
// earlier entries first where two begin at the same place.
std::string withOptionWords(const std::string& message, std::span<const OptionWords> options);

}  // namespace pctdiff::batch
