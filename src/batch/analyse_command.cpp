#include "batch/analyse_command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "batch/analyse_options.h"
#include "batch/analysis_result.h"
#include "batch/batch_error.h"
#include "batch/byte_source.h"
#include "batch/csv_writer.h"
#include "batch/curve_table.h"
#include "batch/dialogue_run.h"
#include "batch/json_writer.h"
#include "batch/option_numbers.h"
#include "batch/option_values.h"
#include "batch/plot_options.h"
#include "batch/plot_writer.h"
#include "batch/profiles.h"
#include "batch/run_messages.h"
#include "batch/run_progress.h"
#include "batch/study_table.h"
#include "batch/text_writer.h"
#include "files/file_replacement.h"
#include "plot/drawn_page.h"
#include "plot/page_layout.h"
#include "plot/plot_files.h"

namespace pctdiff::batch {

namespace {

constexpr const char* kProgram = "pctdiff analyse";

struct CommandOptions {
  std::string data;
  ColumnChoice columns;
  std::string covariates;
  std::string factors;
  std::vector<std::string> references;
  std::string censoredValues;
  std::string groups;
  std::string delimiter;
  std::string levels = "0.5";
  std::vector<std::string> profiles;
  std::optional<std::string> target;
  std::optional<std::string> survivalAt;
  std::optional<std::string> rmst;
  std::optional<std::string> survivalCsv;
  std::optional<std::string> rmstCsv;
  std::optional<std::string> curves;
  std::optional<std::string> nullDifference;
  // The words of --format, --plot-bands, --curve and --interval, when given.
  std::optional<std::string> format;
  std::optional<std::string> output;
  std::optional<std::string> plot;
  std::optional<std::string> plotBands;
  // How the plot looks; read into PlotChoices by parseCommand.
  std::optional<std::string> plotSize;
  std::optional<std::string> plotDpi;
  std::optional<std::string> groupNames;
  std::optional<std::string> timeLabel;
  std::optional<std::string> plotCensorMarks;
  std::optional<std::string> plotYlim;
  std::optional<std::string> plotPanels;
  bool asDialogue = false;
  bool simultaneous = false;
  std::optional<std::string> curve;
  std::optional<std::string> interval;
  std::optional<std::string> ties;
  // The numbers are read by wholeNumberOption, not by the option parser,
  // so that each refusal says what is wrong with the text.
  std::optional<std::string> bootstrap;
  std::optional<std::string> seed;
  std::optional<std::string> threads;
  bool quiet = false;
};

// A failed write of results: the message names the output and the reason.
struct WriteFailed {
  // This type does not derive from std::exception, so the general handler in runAnalyseCommand
  // does not catch it. Each call that may throw it needs its own handler.
  std::string message;
};

// The items of a comma-separated list; none for an empty text.
std::vector<std::string> listItems(const std::string& list) {
  // Empty items are kept: "a,,b" gives "a", "" and "b", and "a," gives "a" and "". Judging them is
  // left to the code that uses the list.
  std::vector<std::string> items;
  if (list.empty()) return items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    // Without a further comma the length is npos, which takes the rest of the text.
    items.push_back(list.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

// Adds an option with its value's name and help from the one usage text.
template <class Value>
CLI::Option* addOption(CLI::App& app, std::string_view name, Value& value) {
  // The parser keeps a reference to value and writes to it during the parse, so the variable must
  // outlive the app's use.
  const OptionText& text = analyseOption(name);
  CLI::Option* option = app.add_option(std::string(name), value, std::string(text.help));
  if (!text.value.empty()) option->type_name(std::string(text.value));
  return option;
}

void defineOptions(CLI::App& app, CommandOptions& options) {
  ColumnChoice& columns = options.columns;
  // As with other utilities, an option given twice takes its last value;
  // only --at and --reference gather every occurrence.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  addOption(app, "DATA", options.data)->required();
  addOption(app, "--time", columns.time)->required();
  addOption(app, "--status", columns.status)->required();
  addOption(app, "--group", columns.group)->required();
  addOption(app, "--covariates", options.covariates)->required();
  addOption(app, "--factors", options.factors);
  addOption(app, "--reference", options.references)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  addOption(app, "--event-value", columns.eventValue);
  addOption(app, "--censored-values", options.censoredValues);
  addOption(app, "--groups", options.groups);
  app.add_flag_function(
      "--no-header",
      [&columns](std::int64_t) { columns.header = false; },
      std::string(analyseOption("--no-header").help));
  addOption(app, "--delimiter", options.delimiter)->check(CLI::IsMember(delimiterWords()));
  app.add_flag_function(
      "--decimal-comma",
      [&columns](std::int64_t) { columns.decimalComma = true; },
      std::string(analyseOption("--decimal-comma").help));
  addOption(app, "--ties", options.ties)->check(CLI::IsMember(tiesWords()));
  addOption(app, "--weights", columns.weights);
  addOption(app, "--cluster", columns.cluster);
  addOption(app, "--p", options.levels);
  addOption(app, "--at", options.profiles)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  addOption(app, "--target", options.target);
  addOption(app, "--survival-at", options.survivalAt);
  addOption(app, "--rmst", options.rmst);
  addOption(app, "--null", options.nullDifference);
  addOption(app, "--curve", options.curve)->check(CLI::IsMember(curveFormWords()));
  addOption(app, "--interval", options.interval)->check(CLI::IsMember(intervalMethodWords()));
  addOption(app, "--bootstrap", options.bootstrap);
  addOption(app, "--seed", options.seed);
  addOption(app, "--threads", options.threads);
  app.add_flag(
      "--simultaneous", options.simultaneous, std::string(analyseOption("--simultaneous").help));
  app.add_flag(
      "--as-dialogue", options.asDialogue, std::string(analyseOption("--as-dialogue").help));
  app.add_flag("--quiet", options.quiet, std::string(analyseOption("--quiet").help));
  addOption(app, "--format", options.format)->check(CLI::IsMember(outputFormatWords()));
  addOption(app, "--output", options.output);
  addOption(app, "--survival-csv", options.survivalCsv);
  addOption(app, "--rmst-csv", options.rmstCsv);
  addOption(app, "--curves", options.curves);
  CLI::Option* plot = addOption(app, "--plot", options.plot);
  addOption(app, "--plot-bands", options.plotBands)
      ->check(CLI::IsMember(plotBandsWords()))
      ->needs(plot);
  for (const auto& [name, value] : {std::pair{"--plot-size", &options.plotSize},
                                    std::pair{"--plot-dpi", &options.plotDpi},
                                    std::pair{"--group-names", &options.groupNames},
                                    std::pair{"--time-label", &options.timeLabel},
                                    std::pair{"--plot-ylim", &options.plotYlim}}) {
    addOption(app, name, *value)->needs(plot);
  }
  addOption(app, "--plot-censor-marks", options.plotCensorMarks)
      ->check(CLI::IsMember(plotCensorMarksWords()))
      ->needs(plot);
  addOption(app, "--plot-panels", options.plotPanels)
      ->check(CLI::IsMember(plotPanelsWords()))
      ->needs(plot);
  app.set_version_flag("--version",
                       std::string("pctdiff ") + PCTDIFF_VERSION,
                       std::string(analyseOption("--version").help));
}

// The options as typed values, each word turned into its value once. The
// profiles are parsed once the study's covariates are known.
struct ParsedCommand {
  ColumnChoice columns;
  std::vector<double> levels;
  AnalysisRequest request;
  bool asDialogue = false;
  OutputFormat format = OutputFormat::kText;
  PlotChoices plot;
};

std::string resultText(const AnalysisReport& report, OutputFormat format) {
  std::ostringstream text;
  switch (format) {
    case OutputFormat::kCsv:
      writeCsv(report, text);
      break;
    case OutputFormat::kJson:
      writeJson(report, text);
      break;
    case OutputFormat::kText:
      writeText(report, text);
      break;
  }
  return text.str();
}

// The files of the results, each written in place of its path, by the
// option that names it: --output, --survival-csv, --rmst-csv, --curves.
struct ResultFile {
  std::string option;
  std::string path;
};

std::vector<ResultFile> resultFiles(const CommandOptions& options) {
  std::vector<ResultFile> files;
  for (const auto& [option, path] : {std::pair{"--output", &options.output},
                                     std::pair{"--survival-csv", &options.survivalCsv},
                                     std::pair{"--rmst-csv", &options.rmstCsv},
                                     std::pair{"--curves", &options.curves}}) {
    if (*path) files.push_back({option, **path});
  }
  return files;
}

// The checks of the output paths, made before any work. The plot is
// checked for `plotPages` pages, the most the run can draw, so that every
// file a page may go to is checked against the inputs (the data file and
// the --target file) and the results files.
void checkOutputPaths(const CommandOptions& options, std::size_t plotPages) {
  const std::vector<ResultFile> files = resultFiles(options);
  for (const ResultFile& file : files) {
    if (file.path.empty()) throw UsageProblem(file.option + ": an empty path");
    if (std::optional<std::string> problem = files::replacementProblem(file.path)) {
      throw InputProblem(file.option + " " + quoted(file.path) + ": " + *problem);
    }
  }
  std::vector<std::string> pages;
  if (options.plot) {
    if (options.plot->empty()) throw UsageProblem("--plot: an empty path");
    if (std::optional<std::string> problem = plot::plotPagesError(*options.plot, plotPages)) {
      throw InputProblem("--plot: " + *problem);
    }
    pages = plot::plotFileNames(*options.plot, plotPages);
  }
  // The results files and the plot.
  std::vector<ResultFile> outputs = files;
  if (options.plot) outputs.push_back({"--plot", *options.plot});
  std::vector<ResultFile> inputs = {{"data", options.data}};
  if (options.target) inputs.push_back({"--target", *options.target});
  for (const ResultFile& output : outputs) {
    for (const ResultFile& input : inputs) {
      if (files::sameFile(output.path, input.path)) {
        throw UsageProblem(output.option + " " + quoted(output.path) + " names the " +
                           (input.option == "data" ? "data" : input.option) + " file");
      }
    }
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      if (files::sameFile(outputs[i].path, outputs[j].path)) {
        throw UsageProblem(outputs[i].option + " and " + outputs[j].option +
                           " name the same file, " + text::quoted(outputs[i].path));
      }
    }
  }
  if (pages.size() < 2) return;  // the plot path itself, checked above
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::string page = "--plot " + quoted(*options.plot) + ": page " + std::to_string(i + 1) +
                             ", " + text::quoted(pages[i]) + ", is the ";
    for (const ResultFile& input : inputs) {
      if (!files::sameFile(pages[i], input.path)) continue;
      if (input.option != "data") throw UsageProblem(page + "--target file " + quoted(input.path));
      throw UsageProblem(
          page + "data file" +
          (pages[i] == options.data ? std::string() : " " + text::quoted(options.data)));
    }
    for (const ResultFile& file : files) {
      if (files::sameFile(pages[i], file.path)) {
        throw UsageProblem(page + file.option + " file " + quoted(file.path));
      }
    }
  }
}

// Writes `text`, which is `what` ("the results"), to standard output and
// flushes it; throws WriteFailed naming `what` and the reason when it fails.
void writeStandardOutput(const std::string& text, const char* what, std::ostream& out) {
  errno = 0;
  out << text;
  out.flush();
  if (!out) {
    const int error = errno;
    throw WriteFailed{std::string("cannot write ") + what + " to standard output" +
                      (error != 0 ? std::string(": ") + std::strerror(error) : std::string())};
  }
}

// Goes to the error stream, so that standard output carries the results alone.
void reportPlots(const std::vector<std::string>& files, std::ostream& err) {
  err << kProgram << ": plot written to ";
  for (std::size_t i = 0; i < files.size(); ++i) err << (i == 0 ? "" : ", ") << files[i];
  err << '\n';
}

// A results file's option and its text.
struct ResultText {
  ResultFile file;
  std::string text;
};

// Writes the results and the plot. The results files are complete (in
// their temporary files) before the plot is drawn and put in place after
// it, so that a failure of any replaces no file; results on standard
// output come after the plot, so that the plot files a JSON lists exist.
// `text` goes to --output, or to standard output without it. Throws
// WriteFailed naming the option; `plotsWritten` tells whether the plot
// files were put in place before a later failure.
void writeOutputs(const CommandOptions& options,
                  const std::vector<ResultText>& results,
                  const std::string& text,
                  const std::vector<plot::Page>& pages,
                  const plot::PlotDocument& document,
                  const plot::PageFormat& format,
                  std::ostream& out,
                  bool& plotsWritten) {
  std::vector<std::unique_ptr<files::ReplacementFile>> written;
  std::string option;
  try {
    for (const ResultText& result : results) {
      option = result.file.option;
      written.push_back(std::make_unique<files::ReplacementFile>(result.file.path));
      written.back()->write(result.text.data(), result.text.size());
      written.back()->finish();
    }
    if (options.plot) {
      try {
        plot::writePlots(pages, *options.plot, document, format);
      } catch (const plot::PlotError& error) {
        throw WriteFailed{std::string("--plot: ") + error.what()};
      }
      plotsWritten = true;
    }
    for (std::size_t i = 0; i < written.size(); ++i) {
      option = results[i].file.option;
      written[i]->commit();
    }
    if (!options.output) writeStandardOutput(text, "the results", out);
  } catch (const files::FileError& error) {
    throw WriteFailed{option + ": " + error.what()};
  }
}

// The bootstrap's numbers as given, or their defaults.
BootstrapOptions bootstrapOptions(const CommandOptions& options) {
  BootstrapOptions bootstrap;
  if (options.bootstrap) {
    bootstrap.replicates = static_cast<int>(wholeNumberOption(
        "--bootstrap", *options.bootstrap, kMinimumReplicatesKept, kMaxBootstrapReplicates));
  }
  if (options.seed) {
    bootstrap.seed = wholeNumberOption(
        "--seed", *options.seed, 0, std::numeric_limits<std::uint64_t>::max(), "2^64 - 1");
  }
  if (options.threads) {
    bootstrap.threads =
        static_cast<int>(wholeNumberOption("--threads", *options.threads, 1, kMaxThreads));
  }
  return bootstrap;
}

// The plot's options as PlotChoices. Throws UsageProblem naming the option
// whose text is wrong.
PlotChoices plotChoices(const CommandOptions& options) {
  return plotChoicesOf({options.plotBands,
                        options.plotSize,
                        options.plotDpi,
                        options.groupNames,
                        options.timeLabel,
                        options.plotYlim,
                        options.plotCensorMarks,
                        options.plotPanels});
}

// The option parser has checked every word against its table (IsMember),
// so each names a value. Throws UsageProblem for a number or a list that
// is wrong, naming the option.
ParsedCommand parseCommand(const CommandOptions& options) {
  ParsedCommand parsed;
  parsed.request.bootstrap = bootstrapOptions(options);
  parsed.request.threads = parsed.request.bootstrap.threads;
  ColumnChoice& columns = parsed.columns;
  columns = options.columns;
  columns.unadjusted = options.covariates == kNoCovariatesWord;
  if (!columns.unadjusted) columns.covariates = listItems(options.covariates);
  columns.factors = listItems(options.factors);
  for (const std::string& text : options.references) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) {
      throw UsageProblem("--reference " + quoted(text) + ": not COL=LEVEL, a factor and its level");
    }
    columns.references.push_back({text.substr(0, equals), text.substr(equals + 1)});
  }
  columns.censoredValues = listItems(options.censoredValues);
  columns.groups = listItems(options.groups);
  columns.delimiter = delimiterNamed(options.delimiter);
  checkColumnChoice(columns);
  parsed.levels = parseLevels(listItems(options.levels));
  parsed.request.levels = parsed.levels;
  if (options.curve) parsed.request.form = *curveFormNamed(*options.curve);
  if (options.interval) parsed.request.interval = *intervalMethodNamed(*options.interval);
  if (options.ties) parsed.request.ties = *tiesNamed(*options.ties);
  parsed.request.simultaneous = options.simultaneous;
  checkSimultaneous(parsed.request);
  parsed.asDialogue = options.asDialogue;
  if (options.format) parsed.format = *outputFormatNamed(*options.format);
  if (options.survivalAt) {
    parsed.request.survivalTimes = parseTimes("--survival-at", listItems(*options.survivalAt));
  }
  if (options.rmst) parsed.request.rmstHorizons = parseTimes("--rmst", listItems(*options.rmst));
  if (options.nullDifference) {
    const std::string& text = *options.nullDifference;
    if (const std::optional<std::string> problem =
            realNumberProblem(text, parsed.request.nullDifference)) {
      throw UsageProblem("--null: " + quoted(text) + " " + *problem);
    }
  }
  parsed.plot = plotChoices(options);
  parsed.plot.threads = parsed.request.threads;
  return parsed;
}

// The checks of the marginal profiles and the answers at fixed times
// against the other options, made before any work.
void checkEstimandOptions(const CommandOptions& options, const ParsedCommand& parsed) {
  const std::vector<std::string>& profiles = options.profiles;
  const bool marginal = std::any_of(profiles.begin(), profiles.end(), isMarginalText);
  if (parsed.asDialogue && marginal) {
    throw UsageProblem(
        "--at marginal: the dialogue's engine (--as-dialogue) answers covariate profiles only, "
        "not marginal ones");
  }
  // The dialogue's engine fits Breslow's likelihood, unweighted, with the
  // model-based variance.
  for (const auto& [option, asked] :
       {std::pair{"--weights", options.columns.weights.has_value()},
        std::pair{"--cluster", options.columns.cluster.has_value()},
        std::pair{"--ties efron", parsed.request.ties == CoxTies::kEfron}}) {
    if (parsed.asDialogue && asked) {
      throw UsageProblem(std::string(option) +
                         ": the dialogue's engine (--as-dialogue) fits Breslow's likelihood "
                         "without weights or clusters");
    }
  }
  if (parsed.asDialogue && options.nullDifference) {
    throw UsageProblem("--null: the dialogue's engine (--as-dialogue) gives no p-values");
  }
  for (const auto& [option, asked] : {std::pair{"--survival-at", options.survivalAt.has_value()},
                                      std::pair{"--rmst", options.rmst.has_value()}}) {
    if (parsed.asDialogue && asked) {
      throw UsageProblem(std::string(option) +
                         ": the dialogue's engine (--as-dialogue) answers percentile queries only");
    }
  }
  if (options.target) {
    if (options.target->empty()) throw UsageProblem("--target: an empty path");
    if (std::none_of(profiles.begin(), profiles.end(), isStudyMarginalText)) {
      throw UsageProblem("--target: no --at marginal profile averages over its rows");
    }
  }
  for (const auto& [file, option, asked] :
       {std::tuple{"--survival-csv", "--survival-at", &options.survivalAt},
        std::tuple{"--rmst-csv", "--rmst", &options.rmst}}) {
    const bool fileGiven = std::string(file) == "--survival-csv" ? options.survivalCsv.has_value()
                                                                 : options.rmstCsv.has_value();
    if (fileGiven && !*asked) {
      throw UsageProblem(std::string(file) + ": no " + option + " answers to write");
    }
    if (!fileGiven && *asked && parsed.format == OutputFormat::kCsv) {
      throw UsageProblem(std::string(option) + ": with --format csv its answers go to a file of " +
                         "their own, " + file + " FILE");
    }
  }
}

int analyse(const CommandOptions& options, std::ostream& out, std::ostream& err) {
  ParsedCommand parsed = parseCommand(options);
  const ColumnChoice& columns = parsed.columns;
  const std::vector<double>& levels = parsed.levels;
  AnalysisRequest& run = parsed.request;
  const std::size_t profileCount = options.profiles.empty() ? 1 : options.profiles.size();
  checkEstimandOptions(options, parsed);
  checkOutputPaths(options, mostPlotPages(profileCount, levels.size(), run.rmstHorizons.size()));
  if (parsed.asDialogue && run.interval != IntervalMethod::kTest) {
    throw UsageProblem(
        "--interval calibrated: the dialogue's engine (--as-dialogue) has the test interval only");
  }
  if (parsed.asDialogue && columns.unadjusted) {
    throw UsageProblem(
        "--covariates none: the dialogue's engine (--as-dialogue) fits one covariate or more");
  }
  if (parsed.asDialogue && options.curves) {
    throw UsageProblem(
        "--curves: the curves are the default engine's; they are not written with --as-dialogue");
  }
  if (parsed.asDialogue && options.plot) {
    throw UsageProblem(
        "--plot: the plots draw the default engine's curves; they are not drawn with "
        "--as-dialogue");
  }

  // Standard input is read once.
  if (options.target && *options.target == kStandardInput && options.data == kStandardInput) {
    throw UsageProblem("--target: - names standard input, which the study (DATA -) is read from");
  }
  // What a long run is doing, on standard error (a terminal's line
  // rewritten in place).
  const bool terminal = &err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
  RunProgress progress(err, terminal, options.quiet, ProgressTiming{}, true);
  FileReading reading;
  const auto readingOf = [&progress](const std::string& file) {
    return [&progress, file](std::size_t bytes) {
      progress.set("reading", "reading " + file + ": " + std::to_string(bytes >> 20) + " MB");
    };
  };
  reading.progress = readingOf(options.data);
  const std::unique_ptr<ByteSource> file = openSource(options.data, "");
  StudyTable table = readStudyTable(*file, options.data, columns, reading);
  // The display names name groups the study has, before any work.
  if (const std::optional<std::string> problem =
          groupNamesProblem(parsed.plot.groupNames, table.groups[0].label, table.groups[1].label)) {
    throw InputProblem("--group-names: " + *problem);
  }
  const std::string statusReading = statusReadingText(table.statusCodes);
  if (!statusReading.empty()) {
    err << kProgram << ": " << options.data << ": column "
        << (columns.header ? batch::quoted(columns.status) : columns.status) << ": "
        << statusReading << "; --event-value names the event code\n";
  }
  // The reading's warnings come before the fit, which a factor of many
  // levels makes long; the fit's come after it.
  for (const std::string& warning : table.warnings) {
    err << kProgram << ": warning: " << warning << '\n';
  }
  const std::size_t readingWarnings = table.warnings.size();
  std::vector<std::string> profileTexts = options.profiles;
  if (profileTexts.empty()) profileTexts.emplace_back(kMeanProfile);
  std::optional<TargetRequest> targetRows;
  if (options.target) {
    reading.progress = readingOf(*options.target);
    const std::unique_ptr<ByteSource> target = openSource(*options.target, "--target");
    const TargetRows read = readTargetRows(*target, *options.target, columns, table, reading);
    if (read.rowsLeftOut > 0) {
      err << kProgram << ": " << *options.target << ": " << read.rowsRead << " rows read, "
          << read.rowsRead - read.rowsLeftOut << " used, " << read.rowsLeftOut
          << " left out for missing values\n";
    }
    targetRows = read.request;
  }
  run.profiles = parseProfiles(profileTexts, table, targetRows);
  run.bootstrap.progress = [&progress](int done, int total) {
    progress.set(
        "bootstrap",
        "bootstrap: " + std::to_string(done) + " of " + std::to_string(total) + " replicates done");
  };
  // The results do not depend on the threads: a run goes on with those
  // that could be started, and says so.
  run.bootstrap.shortfall = [&](int started, int wanted, const std::string& reason) {
    err << kProgram << ": warning: "
        << (options.threads ? "--threads " + std::to_string(run.bootstrap.threads) + ": " : "")
        << "only " << started << " of " << wanted << " threads could be started (" << reason
        << "); the bootstrap runs on " << started << (started == 1 ? " thread" : " threads")
        << ", with the same results\n";
  };
  std::string messages;
  AnalysisReport result;
  progress.set("fitting", "fitting the model and answering the queries");
  try {
    if (parsed.asDialogue) {
      result = runDialogueEngine(std::move(table), run.profiles, levels, messages);
    } else {
      AnalysisResult analysis = runAnalysis(table, run);
      result = reportOf(std::move(table), std::move(analysis));
      result.targetWords = targetTexts(result, run.profiles, options.target.value_or(""));
      result.survivalInText = !options.survivalCsv;
      result.rmstInText = !options.rmstCsv;
    }
  } catch (const FitStopped& stopped) {
    progress.finish();
    err << stopped.messages;
    return kAnalyseStopped;
  } catch (const AnalysisRefusal& refusal) {
    // A refusal of the request or of the data is an input error, as the
    // reading's refusal of a study with nothing to fit is.
    const std::string reason = refusalText(refusal, table);
    throw InputProblem(refusal.kind == RefusalKind::kNothingToFit ? options.data + ": " + reason
                                                                  : reason);
  }
  progress.finish();
  err << messages;
  if (result.engine == Engine::kAdjusted) {
    for (std::size_t w = readingWarnings; w < result.warningTexts.size(); ++w) {
      err << kProgram << ": warning: " << result.warningTexts[w] << '\n';
    }
  }
  std::vector<plot::Page> pages;
  if (options.plot) {
    pages = analysisPlotPages(result, parsed.plot);
    // A page too small for its heading still draws, its panels at their
    // least height running off its foot; the warning says which.
    std::string cramped;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (!plot::pageFits(plot::drawnPage(pages[i]))) {
        cramped += (cramped.empty() ? "" : ", ") + std::to_string(i + 1);
      }
    }
    if (!cramped.empty()) {
      const bool one = cramped.find(',') == std::string::npos;
      err << kProgram << ": warning: --plot: " << (one ? "page " : "pages ") << cramped
          << (one ? " does not hold its panels under its heading"
                  : " do not hold their panels under their headings")
          << " at this size; a larger --plot-size, or --plot-panels curves, gives them room\n";
    }
    result.plots = plot::plotFileNames(*options.plot, pages.size());
  }
  const std::string text = resultText(result, parsed.format);
  std::vector<ResultText> results;
  for (const ResultFile& file : resultFiles(options)) {
    std::ostringstream written;
    if (file.option == "--output") {
      written << text;
    } else if (file.option == "--survival-csv") {
      writeSurvivalCsv(result, written);
    } else if (file.option == "--curves") {
      writeCurvesCsv(curveTable(result, parsed.request.threads), written);
    } else {
      writeRmstCsv(result, written);
    }
    results.push_back({file, written.str()});
  }
  if (parsed.format == OutputFormat::kCsv) {
    const StudyTable& read = result.table;
    err << kProgram << ": " << read.file << ": " << read.rowsRead << " rows read, " << read.rowsUsed
        << " used, " << leftOutText(read) << '\n';
  }
  bool plotsWritten = false;
  try {
    writeOutputs(
        options, results, text, pages, plotDocument(result), parsed.plot.format, out, plotsWritten);
  } catch (const WriteFailed& failure) {
    if (plotsWritten) reportPlots(result.plots, err);
    err << kProgram << ": " << failure.message << '\n';
    return kAnalyseWriteFailed;
  }
  if (!result.plots.empty() && parsed.format != OutputFormat::kJson) reportPlots(result.plots, err);
  return kAnalyseSucceeded;
}

// An option whose value is a comma-separated list: its value's name has a
// comma ("COL[,COL...]", "LABEL1,LABEL2").
bool isListOption(std::string_view name) {
  const std::vector<OptionText>& options = analyseOptionTexts();
  const auto found = std::find_if(
      options.begin(), options.end(), [name](const OptionText& o) { return o.name == name; });
  return found != options.end() && found->value.find(',') != std::string_view::npos;
}

bool takesValue(std::string_view name) {
  const std::vector<OptionText>& options = analyseOptionTexts();
  return std::any_of(options.begin(), options.end(), [name](const OptionText& o) {
    return o.name == name && !o.value.empty();
  });
}

// A word the option parser reads as an option, not as a value: "-x",
// "--name", but not a negative number ("-0.5").
bool looksLikeOption(std::string_view word) {
  return word.size() > 1 && word[0] == '-' &&
         !(std::isdigit(static_cast<unsigned char>(word[1])) || word[1] == '.');
}

bool isRegularFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return file.good() && !std::filesystem::is_directory(path);
}

// The words of the command line that the parser did not expect, `extras`,
// explained. A list option's items written with blanks between them
// (`--covariates age kappa lambda`) is the usual cause: the message then
// names the first such option and shows it with commas, the items in the
// order written. Otherwise it lists the words in the order written.
std::string unexpectedWordsText(int argc,
                                const char* const* argv,
                                const std::vector<std::string>& extras) {
  // Each list option given, with its value and the bare words after it.
  struct ListGiven {
    std::string option;
    std::string value;
    std::vector<std::string> following;
  };
  std::vector<ListGiven> lists;
  bool inList = false;
  bool dataBeforeLists = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--") break;
    if (looksLikeOption(word)) {
      const std::size_t equals = word.find('=');
      const std::string name = word.substr(0, equals);
      std::string value;
      const bool hasValue = takesValue(name);
      if (hasValue && equals != std::string::npos) {
        value = word.substr(equals + 1);
      } else if (hasValue && i + 1 < argc && !looksLikeOption(argv[i + 1])) {
        value = argv[++i];
      }
      inList = isListOption(name);
      if (inList) lists.push_back({name, value, {}});
      continue;
    }
    if (inList) {
      lists.back().following.push_back(word);
    } else {
      dataBeforeLists = true;
    }
  }
  for (ListGiven& list : lists) {
    // Without a data file elsewhere, the last word after a list that names
    // a file is the data file.
    if (!dataBeforeLists && !list.following.empty()) {
      auto data = std::find_if(list.following.rbegin(), list.following.rend(), isRegularFile);
      if (data != list.following.rend()) {
        list.following.erase(std::next(data).base());
        dataBeforeLists = true;
      }
    }
  }
  for (const ListGiven& list : lists) {
    if (list.following.empty()) continue;
    std::string items = list.value;
    for (const std::string& word : list.following) items += "," + word;
    return list.option + ": " + textList(list.following) +
           (list.following.size() == 1 ? " was" : " were") + " not expected after " +
           quoted(list.value) +
           "; the items of a list are separated by commas, without blanks: " + list.option + " " +
           items;
  }
  std::string text = extras.size() == 1 ? "The following argument was not expected:"
                                        : "The following arguments were not expected:";
  for (const std::string& word : extras) text += " " + word;
  return text;
}

// Writes the help or the version text; returns the exit status.
int writtenOrFailed(const std::string& text,
                    const char* what,
                    std::ostream& out,
                    std::ostream& err) {
  try {
    writeStandardOutput(text, what, out);
  } catch (const WriteFailed& failure) {
    err << kProgram << ": " << failure.message << '\n';
    return kAnalyseWriteFailed;
  }
  return kAnalyseSucceeded;
}

}  // namespace

int runAnalyseCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app{std::string(analyseDescription()), kProgram};
  CommandOptions options;
  defineOptions(app, options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return writtenOrFailed(app.help(), "the option list", out, err);
  } catch (const CLI::CallForVersion& version) {
    return writtenOrFailed(std::string(version.what()) + "\n", "the version", out, err);
  } catch (const CLI::ExtrasError&) {
    err << kProgram << ": " << unexpectedWordsText(argc, argv, app.remaining()) << "\nTry '"
        << kProgram << " --help' for more information.\n";
    return kAnalyseInputError;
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
  } catch (const std::exception& failure) {
    // A fault of the program itself, not of the input: said, not hidden.
    err << kProgram << ": internal error: " << failure.what() << '\n';
    return kAnalyseStopped;
  }
  return kAnalyseInputError;
}

}  // namespace pctdiff::batch
