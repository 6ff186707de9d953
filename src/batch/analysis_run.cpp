#include "batch/analysis_run.h"

#include <cmath>
#include <sstream>
#include <utility>

#include "analysis/data_file.h"
#include "analysis/fit_options.h"
#include "diagnostics/console.h"
#include "diagnostics/error_stack.h"
#include "numeric/column_major.h"
#include "numeric/distributions.h"

namespace pctdiff::batch {

namespace {

constexpr std::string_view kMessageStart = " *** ";
constexpr std::string_view kMessageContinued = " ***   ";

// Sends the console to `stream` while it lives, then back where it went.
class ConsoleRedirect {
 public:
  explicit ConsoleRedirect(std::ostream& stream) : previous_(&consoleOut()) {
    setConsoleOut(&stream);
  }
  ~ConsoleRedirect() { setConsoleOut(previous_); }
  ConsoleRedirect(const ConsoleRedirect&) = delete;
  ConsoleRedirect& operator=(const ConsoleRedirect&) = delete;

 private:
  std::ostream* previous_;
};

std::string afterBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

}  // namespace

std::vector<std::string> printedMessages(const std::string& printed) {
  std::vector<std::string> messages;
  std::istringstream lines(printed);
  std::string line;
  bool open = false;
  while (std::getline(lines, line)) {
    const std::string_view view = line;
    if (open && view.substr(0, kMessageContinued.size()) == kMessageContinued) {
      messages.back() += " " + afterBlanks(view.substr(kMessageStart.size() - 1));
    } else if (view.substr(0, kMessageStart.size()) == kMessageStart) {
      messages.push_back(afterBlanks(view.substr(kMessageStart.size())));
      open = true;
    } else {
      open = false;
    }
  }
  return messages;
}

AnalysisResult runAnalysis(StudyTable table,
                           const std::vector<Profile>& profiles,
                           const std::vector<float>& levels,
                           std::string& messages) {
  AnalysisResult result;
  const int nef = table.nef();
  Study study;
  buildStudy(table.groups[0].rows, table.groups[1].rows, nef, table.data.data(), study);
  FitOptions options;
  options.IPRINT = 0;
  std::ostringstream printed;
  float crit95 = 0.0f;
  float crit90 = 0.0f;
  try {
    const ConsoleRedirect redirect(printed);
    fitStudy(study, options);
    // The dialogue's critical values, computed the same way.
    crit95 = CHIIN(0.95f, 1.0f);
    crit90 = CHIIN(0.90f, 1.0f);
  } catch (const RunStopped&) {
    throw FitStopped{printed.str()};
  }
  messages = printed.str();
  result.warnings = printedMessages(messages);

  result.loglik = study.loglik;
  ColMajor<const float> coef(study.coef.data(), nef);
  for (int k = 1; k <= nef; ++k) {
    Coefficient row;
    row.name = table.covariateNames[static_cast<std::size_t>(k - 1)];
    row.estimate = coef(k, 1);
    row.se = coef(k, 2);
    row.z = coef(k, 3);
    row.pValue = coef(k, 4);
    row.hazardRatio = static_cast<float>(std::exp(static_cast<double>(row.estimate)));
    result.coefficients.push_back(row);
  }

  result.fitted = makeFittedStudy(study);
  for (const Profile& profile : profiles) {
    for (const float p : levels) {
      QueryResult query;
      query.profile = profile.name;
      query.covariates = profile.values;
      query.p = p;
      query.survivalLevel = static_cast<float>(1.0 - static_cast<double>(p));
      query.answer = answerQuery(result.fitted, query.covariates.data(), p, crit95, crit90);
      result.queries.push_back(std::move(query));
    }
  }
  result.table = std::move(table);
  return result;
}

}  // namespace pctdiff::batch
