// The compiled part of the Python package pctdiff (pctdiff._core): it turns
// the request that pctdiff/_analysis.py builds from a data frame (typed
// columns: float64 numbers, or labels by code) into the engine's study
// columns, runs the same run as the R package and `pctdiff analyse`
// (batch::runColumns, or readStudyTable for a path), with the interpreter
// lock released, and hands back the report, which the batch layer's
// writers write as `pctdiff analyse` does. No C++ exception leaves this
// file: every refusal is a pctdiff.Error (a ValueError), every failure of
// the program a RuntimeError.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "batch/analysis_result.h"
#include "batch/batch_error.h"
#include "batch/column_run.h"
#include "batch/csv_writer.h"
#include "batch/curve_table.h"
#include "batch/json_writer.h"
#include "batch/option_values.h"
#include "batch/plot_options.h"
#include "batch/plot_writer.h"
#include "batch/study_problem_text.h"
#include "batch/study_table.h"
#include "batch/text_writer.h"
#include "engine/analysis.h"
#include "engine/study_columns.h"
#include "plot/plot_files.h"
#include "text/shortest_text.h"

namespace py = pybind11;

namespace pctdiff::python {

namespace {

// Why a run gave no result, in words for the Python user; raised as
// pctdiff.Error. `interrupted` for a run the user interrupted (raised as
// KeyboardInterrupt).
struct Refusal {
  std::string message;
  bool interrupted = false;
};

// The options of `pctdiff analyse` that the messages of the profiles, the
// levels, the times, the intervals and a file's reading name, and the
// keyword arguments of pctdiff.analyse() that give them.
constexpr batch::OptionWords kArgumentOfOption[] = {
    {"--at", "at"},
    {"--p", "p"},
    {"--covariates none", "covariates=[]"},
    {"--target", "target"},
    {"--survival-at", "survival_at"},
    {"--rmst", "rmst"},
    {"--null", "null"},
    {"--simultaneous", "simultaneous"},
    {"--interval calibrated", "interval=\"calibrated\""},
    // A file's columns and their reading.
    {"--time", "time"},
    {"--status", "status"},
    {"--group", "group"},
    {"--covariates", "covariates"},
    {"--factors", "factors"},
    {"--event-value", "event_value"},
    {"--censored-values", "censored_values"},
    {"--groups", "groups"},
    {"--delimiter", "delimiter"},
    {"--decimal-comma", "decimal_comma"},
    // The model.
    {"--ties efron", "ties=\"efron\""},
    {"--ties", "ties"},
    {"--weights", "weights"},
    {"--cluster", "cluster"},
};

std::string withArguments(const std::string& message) {
  return batch::withOptionWords(message, kArgumentOfOption);
}

// The look options of `pctdiff analyse --plot` and the keyword arguments of
// Result.plot() that give them.
constexpr batch::OptionWords kLookOptions[] = {
    {"--plot-bands", "bands"},
    {"--plot-size", "size"},
    {"--plot-dpi", "dpi"},
    {"--group-names", "group_names"},
    {"--time-label", "time_label"},
    {"--plot-ylim", "ylim"},
    {"--plot-censor-marks", "censor_marks"},
    {"--plot-panels", "panels"},
};
const std::pair<const char*, std::optional<std::string> batch::PlotLookTexts::*> kLookArguments[] =
    {
        {"bands", &batch::PlotLookTexts::bands},
        {"size", &batch::PlotLookTexts::size},
        {"dpi", &batch::PlotLookTexts::dpi},
        {"group_names", &batch::PlotLookTexts::groupNames},
        {"time_label", &batch::PlotLookTexts::timeLabel},
        {"ylim", &batch::PlotLookTexts::ylim},
        {"censor_marks", &batch::PlotLookTexts::censorMarks},
        {"panels", &batch::PlotLookTexts::panels},
};

// How the package's messages name things: the data and its rows by
// position (as data.iloc numbers them, with the index label when the
// index is not the positions), the columns by name, and the keyword
// arguments that make the choice. Row r of the study is position r - 1.
batch::StudyWords frameWords(const std::string& data,
                             const std::shared_ptr<std::vector<std::string>>& index) {
  batch::StudyWords words;
  words.source = data;
  const auto position = [index](int row) {
    const auto at = static_cast<std::size_t>(row - 1);
    std::string text = std::to_string(row - 1);
    if (index && at < index->size()) text += " (index " + (*index)[at] + ")";
    return text;
  };
  words.at = [data, position](int row) { return data + ", row " + position(row); };
  words.rowNumber = position;
  words.column = [](const std::string& name) { return "column " + batch::quoted(name); };
  words.rowWord = "row";
  words.choice = [](StudyChoicePart part) -> std::string {
    switch (part) {
      case StudyChoicePart::kCovariates:
        return "covariates";
      case StudyChoicePart::kFactors:
        return "factors";
      case StudyChoicePart::kEventValue:
        return "event_value";
      case StudyChoicePart::kCensoredValues:
        return "censored_values";
      case StudyChoicePart::kGroups:
        return "groups";
      case StudyChoicePart::kReferences:
        // The package has no reference argument: a category's own order
        // gives the reference.
        return "the reference level";
      case StudyChoicePart::kNone:
        break;
    }
    return "";
  };
  words.groupsHint = "groups=(LABEL1, LABEL2)";
  words.groupsForm = "(LABEL1, LABEL2)";
  words.survReading = "without event_value the status is read as R's Surv reads it, coded";
  words.eventHint = "event_value=CODE names the event code";
  words.decimalCommaHint = "the data frame holds it as a text";
  words.noRows = "the data frame has no rows";
  return words;
}

// ------------------------------------------------------------ Python to C++

template <class Value>
Value item(const py::dict& request, const char* key) {
  return request[key].cast<Value>();
}

bool isNone(const py::dict& request, const char* key) {
  return !request.contains(key) || request[key].is_none();
}

// A column of the request, (name, kind, values, labels, label_order): kind
// "numbers" with float64 values (NaN missing), or "codes" with int32 codes
// (1-based, 0 missing) of `labels`, kept in their order when label_order.
StudyColumn studyColumn(const py::tuple& column) {
  StudyColumn cells;
  cells.name = column[0].cast<std::string>();
  const auto kind = column[1].cast<std::string>();
  if (kind == "numbers") {
    const auto values =
        column[2].cast<py::array_t<double, py::array::c_style | py::array::forcecast>>();
    cells.form = CellForm::kNumbers;
    cells.numbers.assign(values.data(), values.data() + values.size());
  } else {
    const auto codes =
        column[2].cast<py::array_t<std::int32_t, py::array::c_style | py::array::forcecast>>();
    cells.form = CellForm::kCodes;
    cells.codes.assign(codes.data(), codes.data() + codes.size());
    cells.labels = column[3].cast<std::vector<std::string>>();
    cells.labelOrder = column[4].cast<bool>();
  }
  return cells;
}

std::vector<int> rowNumbers(std::size_t rows) {
  std::vector<int> numbers(rows);
  for (std::size_t i = 0; i < rows; ++i) numbers[i] = static_cast<int>(i) + 1;
  return numbers;
}

StudyColumns studyColumns(const py::list& columns, std::size_t parts) {
  StudyColumns study;
  std::vector<StudyColumn> cells;
  for (const py::handle column : columns) cells.push_back(studyColumn(column.cast<py::tuple>()));
  if (parts == 3) {
    study.time = std::move(cells[0]);
    study.status = std::move(cells[1]);
    study.group = std::move(cells[2]);
  }
  for (std::size_t k = parts; k < cells.size(); ++k)
    study.covariates.push_back(std::move(cells[k]));
  const std::size_t rows = parts == 3                 ? study.time.size()
                           : study.covariates.empty() ? 0
                                                      : study.covariates.front().size();
  study.rows = rowNumbers(rows);
  return study;
}

std::vector<std::string> texts(const py::handle numbers) {
  std::vector<std::string> result;
  for (const py::handle value : numbers) result.push_back(text::shortestText(value.cast<double>()));
  return result;
}

// The request as the run takes it, read with the interpreter lock held.
// The bootstrap's numbers are checked by the Python part.
struct Request {
  batch::ColumnRun run;
  std::shared_ptr<std::vector<std::string>> index;
  std::shared_ptr<std::vector<std::string>> targetIndex;
  std::optional<std::string> path;
  batch::ColumnChoice fileChoice;
  bool watchSignals = false;
};

Request readRequest(const py::dict& request) {
  Request r;
  batch::ColumnRun& run = r.run;
  run.dataName = item<std::string>(request, "data_name");
  const auto covariates = item<std::vector<std::string>>(request, "covariates");
  run.choice.unadjusted = covariates.empty();
  run.choice.factors = item<std::vector<std::string>>(request, "factors");
  if (!isNone(request, "event_value"))
    run.choice.eventValue = item<std::string>(request, "event_value");
  run.choice.censoredValues = item<std::vector<std::string>>(request, "censored_values");
  if (!isNone(request, "groups"))
    run.choice.groups = item<std::vector<std::string>>(request, "groups");
  if (!isNone(request, "path")) {
    r.path = item<std::string>(request, "path");
    batch::ColumnChoice& file = r.fileChoice;
    file.time = item<std::string>(request, "time");
    file.status = item<std::string>(request, "status");
    file.group = item<std::string>(request, "group");
    file.covariates = covariates;
    file.unadjusted = run.choice.unadjusted;
    file.factors = run.choice.factors;
    file.eventValue = run.choice.eventValue;
    file.censoredValues = run.choice.censoredValues;
    file.groups = run.choice.groups;
    if (!isNone(request, "delimiter")) {
      file.delimiter = batch::delimiterNamed(item<std::string>(request, "delimiter"));
    }
    file.decimalComma = item<bool>(request, "decimal_comma");
    if (!isNone(request, "weights_name")) file.weights = item<std::string>(request, "weights_name");
    if (!isNone(request, "cluster_name")) file.cluster = item<std::string>(request, "cluster_name");
  } else {
    run.columns = studyColumns(item<py::list>(request, "columns"), 3);
    if (!isNone(request, "weights")) {
      run.columns.weights = studyColumn(request["weights"].cast<py::tuple>());
    }
    if (!isNone(request, "cluster")) {
      run.columns.cluster = studyColumn(request["cluster"].cast<py::tuple>());
    }
  }
  if (!isNone(request, "index")) {
    r.index = std::make_shared<std::vector<std::string>>(
        item<std::vector<std::string>>(request, "index"));
  }
  run.levelTexts = texts(request["p"]);
  run.profileNames = item<std::vector<std::string>>(request, "profile_names");
  run.profileTexts = item<std::vector<std::string>>(request, "profile_texts");
  if (!isNone(request, "target")) {
    run.target = studyColumns(item<py::list>(request, "target"), 0);
    run.targetName = item<std::string>(request, "target_name");
    if (!isNone(request, "target_index")) {
      r.targetIndex = std::make_shared<std::vector<std::string>>(
          item<std::vector<std::string>>(request, "target_index"));
    }
  }
  if (!isNone(request, "survival_at")) run.survivalTexts = texts(request["survival_at"]);
  if (!isNone(request, "rmst")) run.rmstTexts = texts(request["rmst"]);
  AnalysisRequest& options = run.run;
  options.form = *batch::curveFormNamed(item<std::string>(request, "curve"));
  options.interval = *batch::intervalMethodNamed(item<std::string>(request, "interval"));
  options.bootstrap.replicates = item<int>(request, "bootstrap");
  options.bootstrap.seed = item<std::uint64_t>(request, "seed");
  options.bootstrap.threads = item<int>(request, "threads");
  options.threads = options.bootstrap.threads;
  options.nullDifference = item<double>(request, "null");
  options.simultaneous = item<bool>(request, "simultaneous");
  options.ties = *batch::tiesNamed(item<std::string>(request, "ties"));
  r.watchSignals = item<bool>(request, "watch_signals");
  return r;
}

// ------------------------------------------------------------ the engine's run

// The run of the request, with the interpreter lock released; the
// bootstrap's progress takes it back now and then to look for a signal
// (Ctrl-C) when the run is on the main thread.
batch::AnalysisReport runRequest(const Request& r) {
  std::function<void(int, int)> progress;
  if (r.watchSignals) {
    progress = [](int, int) {
      const py::gil_scoped_acquire lock;
      if (PyErr_CheckSignals() != 0) throw Refusal{"the run was interrupted", true};
    };
  }
  const std::string target = r.run.targetName;
  const auto targetIndex = r.targetIndex;
  const auto index = r.index;
  const batch::ColumnRunWords words{
      [index, targetIndex, target](const std::string& data) {
        return frameWords(data, data == target && !target.empty() ? targetIndex : index);
      },
      "target: no at=\"marginal\" profile averages over its rows"};
  try {
    if (!r.path) return batch::runColumns(r.run, words, progress);
    const std::vector<double> levels = batch::checkedLevels(r.run);
    std::ifstream file(*r.path, std::ios::binary);
    if (!file) throw batch::InputProblem("cannot open " + *r.path + ": " + std::strerror(errno));
    StudyTable table = batch::readStudyTable(file, *r.path, r.fileChoice);
    return batch::answerStudy(std::move(table), levels, r.run, words, progress);
  } catch (const batch::StudyColumnsProblem& problem) {
    throw Refusal{problem.what()};
  } catch (const batch::NothingToFit& problem) {
    throw Refusal{std::string("nothing to fit: ") + problem.what()};
  } catch (const batch::UsageProblem& problem) {
    throw Refusal{withArguments(problem.what())};
  } catch (const batch::InputProblem& problem) {
    throw Refusal{withArguments(problem.what())};
  }
}

// Runs `work` without the interpreter lock and raises what it threw in
// Python's terms, once the lock is held again.
template <class Work>
auto unlocked(Work work) -> decltype(work()) {
  std::optional<decltype(work())> result;
  std::optional<Refusal> refusal;
  std::string failure;
  bool outOfMemory = false;
  {
    const py::gil_scoped_release release;
    try {
      result.emplace(work());
    } catch (const Refusal& r) {
      refusal = r;
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    } catch (const std::exception& error) {
      failure = std::string("internal error: ") + error.what();
    } catch (...) {
      failure = "internal error: an exception of unknown type";
    }
  }
  if (refusal && refusal->interrupted) throw py::error_already_set();
  if (refusal) throw batch::UsageProblem(refusal->message);
  if (outOfMemory) throw std::bad_alloc();
  if (!result) throw std::runtime_error(failure);
  return std::move(*result);
}

std::string written(const batch::AnalysisReport& report,
                    void (*writer)(const batch::AnalysisReport&, std::ostream&)) {
  std::ostringstream text;
  writer(report, text);
  return text.str();
}

// A run's report as Python holds it.
class Report {
 public:
  explicit Report(batch::AnalysisReport report)
      : report_(std::make_shared<const batch::AnalysisReport>(std::move(report))) {}

  std::string csv() const { return written(*report_, batch::writeCsv); }
  std::string json() const { return written(*report_, batch::writeJson); }
  std::string text() const { return written(*report_, batch::writeText); }
  std::string survivalCsv() const { return written(*report_, batch::writeSurvivalCsv); }
  std::string rmstCsv() const { return written(*report_, batch::writeRmstCsv); }
  // Each profile's two curves (`pctdiff analyse --curves`) as CSV, made on
  // `threads` threads (0: one per processor).
  std::string curvesCsv(int threads) const {
    const auto report = report_;
    return unlocked([report, threads] {
      std::ostringstream text;
      batch::writeCurvesCsv(batch::curveTable(*report, threads), text);
      return text.str();
    });
  }
  std::vector<std::string> warnings() const { return report_->warningTexts; }
  std::string statusReading() const { return batch::statusReadingText(report_->table.statusCodes); }

  // The pages of `pctdiff analyse --plot` in the files of `path`, looking
  // as `look` says: a dict of texts (or None) by the look options' keyword
  // arguments (kLookArguments), each text as its option takes it.
  std::vector<std::string> plot(const std::string& path, const py::dict& look, int threads) const {
    batch::PlotLookTexts texts;
    for (const auto& [argument, field] : kLookArguments) {
      if (look.contains(argument) && !look[argument].is_none()) {
        texts.*field = look[argument].cast<std::string>();
      }
    }
    batch::PlotChoices choices;
    try {
      choices = batch::plotChoicesOf(texts);
    } catch (const batch::UsageProblem& problem) {
      throw batch::UsageProblem(batch::withOptionWords(problem.what(), kLookOptions));
    }
    const batch::AnalysisReport& study = *report_;
    if (const std::optional<std::string> problem = batch::groupNamesProblem(
            choices.groupNames, study.table.groups[0].label, study.table.groups[1].label)) {
      throw batch::UsageProblem("group_names: " + *problem);
    }
    choices.threads = threads;
    const auto report = report_;
    return unlocked([report, path, choices] {
      std::vector<plot::Page> pages = batch::analysisPlotPages(*report, choices);
      if (const std::optional<std::string> problem = plot::plotPagesError(path, pages.size())) {
        throw Refusal{"path: " + *problem};
      }
      try {
        return plot::writePlots(pages, path, batch::plotDocument(*report), choices.format);
      } catch (const plot::PlotError& error) {
        throw Refusal{std::string("path: ") + error.what()};
      }
    });
  }

 private:
  std::shared_ptr<const batch::AnalysisReport> report_;
};

Report run(const py::dict& request) {
  const Request r = readRequest(request);
  return Report(unlocked([&r] { return runRequest(r); }));
}

}  // namespace

}  // namespace pctdiff::python

PYBIND11_MODULE(_core, module) {
  using pctdiff::python::Report;
  module.doc() = "The engine of pctdiff analyse, for the Python package pctdiff.";
  // Refusals of the run reach Python as pctdiff.Error, a ValueError.
  py::register_exception<pctdiff::batch::UsageProblem>(module, "Error", PyExc_ValueError);
  py::class_<Report>(module, "Report")
      .def("csv", &Report::csv)
      .def("json", &Report::json)
      .def("text", &Report::text)
      .def("survival_csv", &Report::survivalCsv)
      .def("rmst_csv", &Report::rmstCsv)
      .def("curves_csv", &Report::curvesCsv)
      .def("warnings", &Report::warnings)
      .def("status_reading", &Report::statusReading)
      .def("plot", &Report::plot);
  // The bounds and words the Python part checks the arguments against, from
  // the tables `pctdiff analyse` checks its options against.
  module.attr("MIN_REPLICATES") = pctdiff::kMinimumReplicatesKept;
  module.attr("MAX_REPLICATES") = pctdiff::kMaxBootstrapReplicates;
  module.attr("MAX_THREADS") = pctdiff::kMaxThreads;
  module.attr("CURVES") = pctdiff::batch::curveFormWords();
  module.attr("TIES") = pctdiff::batch::tiesWords();
  module.attr("INTERVALS") = pctdiff::batch::intervalMethodWords();
  module.attr("DELIMITERS") = pctdiff::batch::delimiterWords();
  module.def("run", &pctdiff::python::run, "Runs the study of a request (see pctdiff._analysis).");
}
