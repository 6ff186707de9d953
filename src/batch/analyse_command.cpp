#include "batch/analyse_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "batch/analysis_run.h"
#include "batch/batch_error.h"
#include "batch/csv_writer.h"
#include "batch/json_writer.h"
#include "batch/plot_writer.h"
#include "batch/study_table.h"
#include "batch/text_writer.h"
#include "plot/plot_files.h"

namespace pctdiff::batch {

namespace {

constexpr const char* kProgram = "pctdiff analyse";

struct CommandOptions {
  std::string data;
  ColumnChoice columns;
  std::string covariates;
  std::string groups;
  std::string delimiter;
  std::string levels = "0.5";
  std::vector<std::string> profiles;
  std::string format = "text";
  std::string output;
  std::string plot;
  std::string plotBands = "pointwise";
};

// The items of a comma-separated list.
std::vector<std::string> listItems(const std::string& list) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    items.push_back(list.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

void defineOptions(CLI::App& app, CommandOptions& options) {
  ColumnChoice& columns = options.columns;
  // As with other utilities, an option given twice takes its last value;
  // only --at gathers every occurrence.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("DATA", options.data, "The study: a delimited text file, one row per subject")
      ->required();
  app.add_option("--time", columns.time, "Column of the survival or censoring times")
      ->required()
      ->type_name("COL");
  app.add_option("--status", columns.status, "Column of the status codes (event or censored)")
      ->required()
      ->type_name("COL");
  app.add_option("--group", columns.group, "Column of the group labels (exactly two)")
      ->required()
      ->type_name("COL");
  app.add_option("--covariates", options.covariates, "Covariate columns, 1 to 12, comma-separated")
      ->required()
      ->type_name("COL[,COL...]");
  app.add_option("--event-value",
                 columns.eventValue,
                 "Status code of an event; the one other code means censored (default 1)")
      ->type_name("V");
  app.add_option("--groups",
                 options.groups,
                 "Labels of group 1 and group 2 (default: in order of first appearance)")
      ->type_name("LABEL1,LABEL2");
  app.add_flag_function(
      "--no-header",
      [&columns](std::int64_t) { columns.header = false; },
      "The file has no header line; COL is then a 1-based column number");
  app.add_option("--delimiter",
                 options.delimiter,
                 "Field delimiter (default: detected from the first line)")
      ->check(CLI::IsMember({"comma", "semicolon", "tab", "space"}))
      ->type_name("D");
  app.add_option("--p",
                 options.levels,
                 "Levels 0 < p < 1, comma-separated; FROM:TO:STEP for a range (default 0.5)")
      ->type_name("P[,P...]");
  app.add_option("--at",
                 options.profiles,
                 "Covariate profile, repeatable: mean (the default) or NAME=VALUE,...; "
                 "covariates not named are at their means")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("PROFILE");
  app.add_option("--format", options.format, "Output format (default text)")
      ->check(CLI::IsMember({"text", "csv", "json"}))
      ->type_name("FORMAT");
  app.add_option("--output", options.output, "Write the results to FILE instead of standard output")
      ->type_name("FILE");
  CLI::Option* plot =
      app.add_option("--plot",
                     options.plot,
                     "Draw each query's curves and test statistic, and each profile's difference "
                     "across levels, into PATH (.png, .svg or .pdf; several PNG or SVG pages are "
                     "numbered name-1.png, name-2.png, ...)")
          ->type_name("PATH");
  app.add_option("--plot-bands",
                 options.plotBands,
                 "The curves' confidence bands: pointwise 95 % (the default) or none")
      ->check(CLI::IsMember({"pointwise", "none"}))
      ->needs(plot)
      ->type_name("pointwise|none");
}

std::optional<Delimiter> delimiterNamed(const std::string& name) {
  if (name == "comma") return Delimiter::kComma;
  if (name == "semicolon") return Delimiter::kSemicolon;
  if (name == "tab") return Delimiter::kTab;
  if (name == "space") return Delimiter::kSpace;
  return std::nullopt;
}

std::string resultText(const AnalysisResult& result, const std::string& format) {
  std::ostringstream text;
  if (format == "csv") {
    writeCsv(result, text);
  } else if (format == "json") {
    writeJson(result, text);
  } else {
    writeText(result, text);
  }
  return text.str();
}

// Writes `text` to a new file beside `path` and renames it to `path`.
void writeOutputFile(const std::string& path, const std::string& text) {
  std::string temporary = path + ".XXXXXX";
  const int descriptor = ::mkstemp(temporary.data());
  if (descriptor < 0) {
    throw InputProblem("--output: cannot write " + path + ": " + std::strerror(errno));
  }
  // mkstemp creates the file for its owner only; the results get the mode
  // of any new file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const int modeError = ::fchmod(descriptor, 0666 & ~mask) == 0 ? 0 : errno;
  std::size_t written = 0;
  while (modeError == 0 && written < text.size()) {
    const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    written += static_cast<std::size_t>(count);
  }
  const int writeError = modeError != 0 ? modeError : written == text.size() ? 0 : errno;
  const bool closed = ::close(descriptor) == 0;
  if (writeError != 0 || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = writeError != 0 ? writeError : errno;
    std::remove(temporary.c_str());
    throw InputProblem("--output: cannot write " + path + ": " + std::strerror(error));
  }
}

int analyse(const CommandOptions& options, std::ostream& out, std::ostream& err) {
  ColumnChoice columns = options.columns;
  columns.covariates = listItems(options.covariates);
  if (!options.groups.empty()) columns.groups = listItems(options.groups);
  columns.delimiter = delimiterNamed(options.delimiter);
  checkColumnChoice(columns);
  const std::vector<double> levels = parseLevels(listItems(options.levels));
  if (!options.plot.empty()) {
    if (const std::optional<std::string> problem = plot::plotPathError(options.plot)) {
      throw InputProblem("--plot: " + *problem);
    }
  }

  std::ifstream file(options.data, std::ios::binary);
  if (!file) {
    throw InputProblem("cannot open " + options.data + ": " + std::strerror(errno));
  }
  StudyTable table = readStudyTable(file, options.data, columns);
  std::vector<std::string> profileTexts = options.profiles;
  if (profileTexts.empty()) profileTexts.emplace_back(kMeanProfile);
  const std::vector<Profile> profiles =
      parseProfiles(profileTexts, table.covariateNames, table.means);

  std::string messages;
  AnalysisResult result;
  try {
    result = runAnalysis(std::move(table), profiles, levels, RunOptions{}, messages);
  } catch (const FitStopped& stopped) {
    err << stopped.messages;
    return kAnalyseStopped;
  }
  err << messages;
  if (!options.plot.empty()) {
    try {
      result.plots =
          plot::writePlots(analysisPlotPages(result, PlotChoices{options.plotBands != "none"}),
                           options.plot,
                           plotDocument(result));
    } catch (const plot::PlotError& error) {
      throw InputProblem(std::string("--plot: ") + error.what());
    }
  }
  const std::string text = resultText(result, options.format);
  if (options.format == "csv") {
    err << kProgram << ": " << result.table.file << ": " << result.table.rowsRead << " rows read, "
        << result.table.rowsUsed << " used, " << result.table.rowsLeftOut
        << " left out for missing values\n";
  }
  if (!result.plots.empty() && options.format != "json") {
    err << kProgram << ": plot written to ";
    for (std::size_t i = 0; i < result.plots.size(); ++i) {
      err << (i == 0 ? "" : ", ") << result.plots[i];
    }
    err << '\n';
  }
  if (options.output.empty()) {
    out << text;
  } else {
    try {
      writeOutputFile(options.output, text);
    } catch (const InputProblem&) {
      // A run that fails leaves nothing behind, its plots included.
      for (const std::string& file : result.plots) std::remove(file.c_str());
      throw;
    }
  }
  return kAnalyseSucceeded;
}

}  // namespace

int runAnalyseCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{
      "Fits a Cox model stratified by group to a two-group study in a delimited text "
      "file and answers percentile queries: each group's p-th percentile survival "
      "time, their difference (group 1 - group 2) and its 95% and 90% confidence "
      "intervals.",
      kProgram};
  CommandOptions options;
  defineOptions(app, options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return kAnalyseSucceeded;
  } catch (const CLI::ParseError& error) {
    err << kProgram << ": " << error.what() << "\nTry '" << kProgram
        << " --help' for more information.\n";
    return kAnalyseInputError;
  }
  try {
    return analyse(options, out, err);
  } catch (const UsageProblem& problem) {
    err << kProgram << ": " << problem.what() << "\nTry '" << kProgram
        << " --help' for more information.\n";
  } catch (const InputProblem& problem) {
    err << kProgram << ": " << problem.what() << '\n';
  } catch (const std::bad_alloc&) {
    err << kProgram << ": not enough memory for the computation\n";
  }
  return kAnalyseInputError;
}

}  // namespace pctdiff::batch
