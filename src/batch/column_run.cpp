/*
 * Carries one analysis from option texts and in-memory columns to a finished report. runColumns
 * checks the choice and the levels, builds the table and hands it to answerStudy, which parses the
 * remaining texts, some of them against that table, then runs the engine and builds the report. A
 * caller with a table of its own calls checkedLevels first and passes the result to answerStudy.
 * The request is never modified: parsed values go into local copies. Failures leave as exceptions,
 * and withOptionWords rewords option names in a message.
 */
#include "batch/column_run.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "batch/profiles.h"
#include "batch/run_messages.h"
#include "batch/target_rows.h"

namespace pctdiff::batch {

namespace {

StudyColumnsProblem columnsProblem(const StudyProblem& problem, const StudyWords& words) {
  return StudyColumnsProblem(studyProblemText(problem, words), problem.aboutChoice());
}

}  // namespace

std::vector<double> checkedLevels(const ColumnRun& request) {
  std::vector<double> levels = parseLevels(request.levelTexts);
  if (request.run.simultaneous) {
    // The band's check takes a whole request, and request.run does not hold the parsed levels, so
    // they are set in a copy.
    AnalysisRequest asked = request.run;
    asked.levels = levels;
    checkSimultaneous(asked);
  }
  return levels;
}

AnalysisReport runColumns(const ColumnRun& request,
                          const ColumnRunWords& words,
                          const std::function<void(int, int)>& progress) {
  std::vector<std::string> covariates;
  for (const StudyColumn& covariate : request.columns.covariates) {
    covariates.push_back(covariate.name);
  }
  const StudyWords studyWords = words.study(request.dataName);
  const std::optional<StudyProblem> choiceProblem =
      checkStudyChoice(request.choice, covariates, request.columns.decimalComma);
  if (choiceProblem) throw columnsProblem(*choiceProblem, studyWords);
  const std::vector<double> levels = checkedLevels(request);
  StudyBuild build = buildStudy(request.columns, request.choice);
  if (build.refusal) throw columnsProblem(*build.refusal, studyWords);
  StudyTable table = std::move(build.table);
  table.file = request.dataName;
  for (const StudyProblem& warning : build.warnings) {
    table.warnings.push_back(studyProblemText(warning, studyWords));
  }
  return answerStudy(std::move(table), levels, request, words, progress);
}

AnalysisReport answerStudy(StudyTable table,
                           const std::vector<double>& levels,
                           const ColumnRun& request,
                           const ColumnRunWords& words,
                           const std::function<void(int, int)>& progress) {
  AnalysisRequest run = request.run;
  if (request.survivalTexts)
    run.survivalTimes = parseTimes("--survival-at", *request.survivalTexts);
  if (request.rmstTexts) run.rmstHorizons = parseTimes("--rmst", *request.rmstTexts);
  std::optional<TargetRequest> targetRows;
  if (request.target) {
    const std::vector<std::string>& texts = request.profileTexts;
    if (std::none_of(texts.begin(), texts.end(), isStudyMarginalText)) {
      throw UsageProblem(words.targetWithoutMarginal);
    }
    // Comes before the profiles because parseProfiles takes these rows; without a target it gets
    // an empty optional.
    targetRows = batch::targetRows(*request.target, table, words.study(request.targetName)).request;
  }
  run.profiles = parseProfiles(request.profileTexts, table, targetRows);
  // Names pair with profiles by position, and surplus names are ignored. With three profiles and
  // the names "" and "old", the second becomes "old" while the first and third keep the name that
  // parsing gave them.
  for (std::size_t k = 0; k < run.profiles.size() && k < request.profileNames.size(); ++k) {
    if (!request.profileNames[k].empty()) run.profiles[k].name = request.profileNames[k];
  }
  run.levels = levels;
  run.bootstrap.progress = progress;
  AnalysisResult analysis;
  try {
    analysis = runAnalysis(table, run);
  } catch (const AnalysisRefusal& refusal) {
    const std::string text = refusalText(refusal, table);
    // NothingToFit is itself an InputProblem, so a caller that tells the two apart must catch it
    // first.
    if (refusal.kind == RefusalKind::kNothingToFit) throw NothingToFit(text);
    throw InputProblem(text);
  }
  // The table is given away only here, since the engine and the refusal text above still read it.
  AnalysisReport report = reportOf(std::move(table), std::move(analysis));
  report.targetWords = targetTexts(report, run.profiles, request.targetName);
  return report;
}

std::string withOptionWords(const std::string& message, std::span<const OptionWords> options) {
  std::string text;
  for (std::size_t i = 0; i < message.size();) {
    bool replaced = false;
    for (const auto& [option, words] : options) {
      const std::size_t end = i + option.size();
      // Keeps a short option from matching the start of a longer one: "--p" is not replaced in
      // "--profile", where an "r" follows, but is in "--p must" or at the end of the message.
      const bool wordEnds =
          end >= message.size() ||
          !(std::isalnum(static_cast<unsigned char>(message[end])) || message[end] == '-');
      if (message.compare(i, option.size(), option) == 0 && wordEnds) {
        text += words;
        i = end;
        replaced = true;
        break;
      }
    }
    if (!replaced) text += message[i++];
  }
  return text;
}

}  // namespace pctdiff::batch
