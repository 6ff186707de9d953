// The analyse command as a user runs it: beside the dialogue on every
// reference query, with numbers readable where the dialogue's fields
// overflow, and the conventions of a command-line utility.

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue/console_writer.h"
#include "reference_study.h"
#include "run_analyse.h"
#include "run_pctdiff.h"
#include "support/test_support.h"

namespace pctdiff::e2e {
namespace {

// The answer's fields of a CSV line, from the time of group 1 to the status.
std::vector<std::string> answerFields(const std::vector<std::string>& header,
                                      const std::string& line) {
  // Fields are looked up by their header names, so the columns may stand anywhere in the line. The
  // result has a fixed order that callers index: 0 and 1 are the times, 2 the difference, 3 to 6
  // the limits and 7 the status. A line shorter than its header makes at() throw.
  const std::vector<std::string> fields = pctdiff::testing::csvFields(line);
  std::vector<std::string> answer;
  for (const char* name : {"time_group1",
                           "time_group2",
                           "difference",
                           "lower95",
                           "upper95",
                           "lower90",
                           "upper90",
                           "status"}) {
    answer.push_back(fields.at(pctdiff::testing::csvColumn(header, name)));
  }
  return answer;
}

// Puts the same queries to analyse and to the dialogue, then writes the CSV's numbers in the
// dialogue's field layout and compares the text. A field too narrow for its number shows asterisks
// on both sides of that comparison, so those limits are also checked against the reference list.
TEST(Analyse,
     AsDialogueAnswersEveryReferenceQueryAsTheDialogueDoesAndReadablyWhereItShowsAsterisks) {
  const std::vector<ListedQuery> queries = listedQueries();
  ASSERT_EQ(queries.size(), 15u);
  int answered = 0;
  int overflowing = 0;
  for (const char* dataSet : kReferenceSets) {
    // The list asks each data set at one covariate vector and several levels:
    // one analyse run and one dialogue session (the answered levels, asked
    // again and again) per data set.
    std::vector<ListedQuery> asked;
    std::string levels;
    std::string sessionQueries;
    for (const ListedQuery& query : queries) {
      if (query.dataSet != dataSet) continue;
      // The analyse run below takes a single --at, from the first query, so the data set's other
      // queries must ask for the same covariates.
      if (!asked.empty()) {
        ASSERT_EQ(query.covariates, asked.front().covariates);
      }
      asked.push_back(query);
      // Refused levels are put to analyse too, so its answers follow the order of asked one for
      // one.
      levels += (levels.empty() ? "" : ",") + query.p;
      // The dialogue is asked the answered queries only. Each query after the first is preceded by
      // a 1 to go on, and the 0 added at the end of the input closes the session.
      if (!query.refused) {
        sessionQueries +=
            (sessionQueries.empty() ? "" : "1\n") + query.covariates + "\n" + query.p + "\n";
      }
    }
    ASSERT_FALSE(asked.empty()) << dataSet;
    const std::string csvPath =
        writeTempFile(std::string(dataSet) + ".csv", referenceStudyCsv(dataSet));
    std::vector<std::string> args = {"analyse", csvPath};
    for (const std::string& arg : referenceColumns(dataSet)) args.push_back(arg);
    args.insert(args.end(),
                {"--at",
                 profileOf(asked.front().covariates),
                 "--p",
                 levels,
                 "--format=csv",
                 "--as-dialogue"});
    const CommandOutput analyse = runWithArguments(args);
    std::remove(csvPath.c_str());
    ASSERT_EQ(analyse.status, 0) << dataSet << "\n" << analyse.err;
    // The CSV must give every number in full, even where the dialogue's fixed-width field
    // overflows.
    EXPECT_EQ(analyse.out.find('*'), std::string::npos) << dataSet;
    std::vector<std::string> csvLines;
    std::istringstream csvText(analyse.out);
    for (std::string line; std::getline(csvText, line);) csvLines.push_back(line);
    // One header line and one line for each query; the loop below relies on this when it reads
    // line q + 1.
    ASSERT_EQ(csvLines.size(), asked.size() + 1) << dataSet;

    ProgramRun dialogue;
    // When every level of a data set is refused there is no session, and dialogue.lines stays
    // empty; the loop below then passes over each query before it looks for a line.
    if (!sessionQueries.empty()) {
      const ReferenceSizes sizes = referenceSizes(dataSet);
      dialogue = runPctdiff(referenceFile(std::string(dataSet) + ".txt"),
                            std::to_string(sizes.nobs1) + " " + std::to_string(sizes.nobs2) + "\n" +
                                std::to_string(sizes.nef) + "\n" + sessionQueries + "0\n");
      EXPECT_EQ(dialogue.status, 0) << dataSet << "\n" << dialogue.output;
    }
    // Position in the dialogue's output. It moves forward only, across all queries of the data
    // set, so the answers must come in the order in which they were asked.
    std::size_t label = 0;
    for (std::size_t q = 0; q < asked.size(); ++q) {
      const ListedQuery& query = asked[q];
      const std::string name = query.dataSet + " z=" + query.covariates + " p=" + query.p;
      const std::vector<std::string> fields =
          answerFields(pctdiff::testing::csvFields(csvLines[0]), csvLines[q + 1]);
      if (query.refused) {
        // rfind with position 0 tests for a prefix, so the status may go on after these words.
        EXPECT_EQ(fields[7].rfind("not_reached_group", 0), 0u) << name;
        continue;
      }
      ++answered;
      ASSERT_EQ(fields[7], "ok") << name;
      // The numbers are read back as floats, not doubles, because the dialogue's text is matched
      // digit for digit and the fields must be formatted from the same single-precision values.
      float value[7];
      for (int i = 0; i < 7; ++i) {
        value[i] = std::strtof(fields[static_cast<std::size_t>(i)].c_str(), nullptr);
      }
      // Finds the heading of the next answer. The lines compared below are counted from it: the
      // times are 1 line down, the difference 3 and the limits 6.
      while (label < dialogue.lines.size() &&
             dialogue.lines[label].find("th percentile survival times") == std::string::npos) {
        ++label;
      }
      // This guards the furthest line read, and it also fails when no heading was found, as label
      // then equals the number of lines.
      ASSERT_LT(label + 6, dialogue.lines.size()) << name;
      // The dialogue's lines, written from the floats analyse gave.
      EXPECT_EQ(dialogue.lines[label + 1],
                " " + fixedField(value[0], 10, 4) + textField(",", 4) + "  " +
                    fixedField(value[1], 10, 4))
          << name;
      // The number starts at column 34, after the line's wording, and must be the last thing on
      // the line.
      EXPECT_EQ(dialogue.lines[label + 3].substr(34), fixedField(value[2], 12, 6)) << name;
      const std::string& limits = dialogue.lines[label + 6];
      EXPECT_EQ(limits,
                " (" + fixedField(value[3], 10, 6) + "," + fixedField(value[4], 10, 6) + "),(" +
                    fixedField(value[5], 10, 6) + "," + fixedField(value[6], 10, 6) + ")")
          << name;
      // Where a field shows asterisks, the CSV holds the reference value.
      const std::size_t limitColumns[4] = {2, 13, 26, 37};
      for (std::size_t i = 0; i < 4; ++i) {
        if (limits.substr(limitColumns[i], 10).find('*') == std::string::npos) continue;
        ++overflowing;
        // The limits begin at index 3 in both arrays, so the same offset pairs a CSV value with
        // its reference value.
        EXPECT_NEAR(value[3 + i], query.values[3 + i], 0.1 + 1e-6) << name << " limit " << i;
      }
      // Steps past the current heading; otherwise the next query would find the same answer again.
      ++label;
    }
  }
  // Of the 15 queries listed, 11 are answered and 4 refused. A changed count means that some query
  // moved from one kind to the other.
  EXPECT_EQ(answered, 11);
  // The reference list holds limits beyond the dialogue's fields.
  EXPECT_GT(overflowing, 0);
}

TEST(Analyse, VersionAliasAndStreamsFollowUtilityConventions) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, std::vector<std::string>{"analyse", "--version"}}) {
    const CommandOutput version = runWithArguments(args);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "pctdiff 1.1.0\n");
    EXPECT_EQ(version.err, "");
  }

  const std::string veteran = std::string(PCTDIFF_EXAMPLES_DIR) + "/veteran.csv";
  const std::vector<std::string> columns = {"--time=time",
                                            "--status=status",
                                            "--group=trt",
                                            "--covariates=karno,diagtime,age,prior",
                                            "--event-value=2",
                                            "--format=csv"};
  std::vector<std::string> args = {"analyze", veteran};
  args.insert(args.end(), columns.begin(), columns.end());
  const CommandOutput alias = runWithArguments(args);
  EXPECT_EQ(alias.status, 0) << alias.err;
  // The covariates' columns follow survival_level in the order given to --covariates.
  EXPECT_EQ(alias.out.rfind("profile,p,survival_level,karno,diagtime,age,prior,", 0), 0u);
  // The message says analyse although the command was typed as analyze. The row count goes to
  // standard error, which keeps standard output pure CSV.
  EXPECT_EQ(
      alias.err,
      "pctdiff analyse: " + veteran + ": 137 rows read, 137 used, 0 left out for missing values\n");

  // Only the data path changes, so the failure can come from nothing but the file that cannot be
  // opened.
  args[1] = "/nonexistent/study.csv";
  const CommandOutput missing = runWithArguments(args);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err,
            "pctdiff analyse: cannot open /nonexistent/study.csv: No such file or directory\n");

  // With none of the required column options, the run must fail and point to --help on standard
  // error. Help that was asked for, below, goes to standard output with status 0.
  const CommandOutput usage = runWithArguments({"analyse", veteran});
  EXPECT_EQ(usage.status, 1);
  EXPECT_EQ(usage.out, "");
  EXPECT_NE(usage.err.find("--help"), std::string::npos) << usage.err;

  const CommandOutput help = runWithArguments({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: pctdiff analyse DATA --time COL"), std::string::npos);
  EXPECT_NE(help.out.find("usage: pctdiff --version"), std::string::npos);
}

// The JSON names the program's version, the one --version prints, which
// is the project's version in CMake, whichever engine answered.
TEST(Analyse, TheJsonCarriesTheVersionThatVersionPrints) {
  const std::string veteran = std::string(PCTDIFF_EXAMPLES_DIR) + "/veteran.csv";
  // The two options select different ways of computing the answer, and the version must be the
  // same for both.
  for (const char* engine : {"--interval=test", "--as-dialogue"}) {
    const CommandOutput json = runWithArguments({"analyse",
                                                 veteran,
                                                 "--time=time",
                                                 "--status=status",
                                                 "--group=trt",
                                                 "--covariates=karno",
                                                 "--event-value=2",
                                                 engine,
                                                 "--format=json"});
    ASSERT_EQ(json.status, 0) << json.err;
    // The macro is a string literal, joined to its neighbours at compile time. The match is at
    // position 0, so version has to be the first member and data the second, with this exact
    // spacing.
    EXPECT_EQ(
        json.out.rfind("{\n  \"version\": \"" PCTDIFF_PROJECT_VERSION "\",\n  \"data\": {", 0), 0u)
        << engine << ": " << json.out.substr(0, 80);
  }
  EXPECT_EQ(runWithArguments({"--version"}).out, "pctdiff " PCTDIFF_PROJECT_VERSION "\n");
}

// The example file codes 1 = censored, 2 = died; a new user's run without
// --event-value reads it as R's Surv does, says so, and answers as the run
// that names the event code.
TEST(Analyse, TheExampleFileWithoutEventValueIsReadAsRReadsIt) {
  const std::string veteran = std::string(PCTDIFF_EXAMPLES_DIR) + "/veteran.csv";
  // Options and values are separate arguments here, where most other runs in these tests join them
  // with an equals sign.
  std::vector<std::string> args = {"analyse",
                                   veteran,
                                   "--time",
                                   "time",
                                   "--status",
                                   "status",
                                   "--group",
                                   "trt",
                                   "--covariates",
                                   "karno"};
  const CommandOutput read = runWithArguments(args);
  ASSERT_EQ(read.status, 0) << read.err;
  // The group sizes add up to the 137 rows of the study: 69 + 68.
  EXPECT_NE(read.out.find("  group 1: \"standard\", 69 rows, 64 events\n"
                          "  group 2: \"test\", 68 rows, 64 events\n"
                          "  status: \"2\" = event, \"1\" = censored (codes 1/2 read as R's Surv "
                          "reads them)\n"),
            std::string::npos)
      << read.out;
  // The whole of standard error is compared, so the notice on how the codes were read must be the
  // only thing there.
  EXPECT_EQ(read.err,
            "pctdiff analyse: " + veteran +
                ": column \"status\": \"2\" = event, \"1\" = censored (codes 1/2 read as R's "
                "Surv reads them); --event-value names the event code\n");
  // The argument list grows between the runs: first the CSV format alone, then the event code as
  // well, so that --event-value is the only difference between the two outputs compared.
  args.insert(args.end(), {"--format", "csv"});
  const CommandOutput csv = runWithArguments(args);
  args.insert(args.end(), {"--event-value", "2"});
  const CommandOutput given = runWithArguments(args);
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(csv.out, given.out);
}

TEST(Analyse, AFullStandardOutputExitsThreeAndTheTopLevelHelpPointsToAllOptions) {
  const std::string veteran = std::string(PCTDIFF_EXAMPLES_DIR) + "/veteran.csv";
  const std::string errPath = writeTempFile("full_stderr.txt", "");
  // The system's text for ENOSPC, the error that Linux returns for every write to /dev/full.
  const std::string full = ": No space left on device\n";
  // Messages begin with "pctdiff analyse:" when the command was given and with "pctdiff:" for the
  // top-level options.
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {" analyse '" + veteran +
           "' --time=time --status=status --group=trt --covariates=karno --event-value=2",
       "pctdiff analyse: cannot write the results to standard output" + full},
      {" analyse --help",
       "pctdiff analyse: cannot write the option list to standard output" + full},
      {" analyse --version", "pctdiff analyse: cannot write the version to standard output" + full},
      {" --help", "pctdiff: cannot write the usage to standard output" + full},
      {" -h", "pctdiff: cannot write the usage to standard output" + full},
      {" --version", "pctdiff: cannot write the version to standard output" + full},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // The shell is needed for the redirections. Each run truncates the error file, so it holds the
    // messages of one case only.
    const std::string command =
        std::string("'") + PCTDIFF_BINARY + "'" + c.args + " >/dev/full 2>'" + errPath + "'";
    const int raw = std::system(command.c_str());
    // std::system returns a wait status, and WEXITSTATUS has a meaning only if the process ended
    // normally.
    ASSERT_TRUE(WIFEXITED(raw));
    // Status 3 sets a failed write apart from the status 1 that refused input gives in the other
    // tests.
    EXPECT_EQ(WEXITSTATUS(raw), 3);
    std::ifstream err(errPath);
    std::stringstream text;
    text << err.rdbuf();
    EXPECT_EQ(text.str(), c.message);
  }
  std::remove(errPath.c_str());

  const CommandOutput help = runWithArguments({"--help"});
  EXPECT_NE(help.out.find("'pctdiff analyse --help' lists all its options"), std::string::npos)
      << help.out;
  for (const char* required : {"--time COL", "--status COL", "--group COL", "--covariates COL"}) {
    EXPECT_NE(help.out.find(required), std::string::npos) << required;
  }
}

// The names in a folder, sorted.
std::vector<std::string> folderEntries(const std::string& folder) {
  // A folder that cannot be opened gives an empty list. readdir promises no order, so the names
  // are sorted to make two listings comparable.
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AnalysePlots, PagesAreListedWhereTheResultsSayAndBadPathsWriteNothing) {
  // mkdtemp overwrites the six X characters in place, so folder cannot be const. The new folder is
  // empty, which lets the test compare whole listings.
  std::string folder = ::testing::TempDir() + "pctdiff_plots_XXXXXX";
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const std::string veteran = std::string(PCTDIFF_EXAMPLES_DIR) + "/veteran.csv";
  // The results file is named after the format, so the JSON and CSV runs do not overwrite each
  // other's.
  const auto run = [&](const std::string& plot, const std::string& format) {
    return runWithArguments({"analyse",
                             veteran,
                             "--time=time",
                             "--status=status",
                             "--group=trt",
                             "--covariates=karno,diagtime,age,prior",
                             "--event-value=2",
                             "--p=0.25,0.5,0.75",
                             "--format=" + format,
                             "--output=" + folder + "/results." + format,
                             "--plot=" + plot});
  };

  // Three queries and the profile's summary: four numbered PNG pages, named
  // in the JSON; with CSV, on one line of standard error.
  const CommandOutput json = run(folder + "/curves.png", "json");
  ASSERT_EQ(json.status, 0) << json.err;
  const std::vector<std::string> pages = {
      "curves-1.png", "curves-2.png", "curves-3.png", "curves-4.png"};
  // Appending keeps the list in the sorted order that folderEntries returns, as "curves" comes
  // before "results".
  std::vector<std::string> expected = pages;
  expected.emplace_back("results.json");
  EXPECT_EQ(folderEntries(folder), expected);
  std::ifstream results(folder + "/results.json");
  std::stringstream text;
  text << results.rdbuf();
  // Rebuilds the JSON array as printed: each path on its own line, indented by four spaces, with a
  // comma before the line break for all but the first.
  std::string listed = "\"plots\": [";
  for (std::size_t i = 0; i < pages.size(); ++i) {
    listed += std::string(i == 0 ? "" : ",") + "\n    \"" + folder + "/" + pages[i] + "\"";
  }
  EXPECT_NE(text.str().find(listed + "\n  ]"), std::string::npos) << text.str();

  // A PDF holds all pages in one file, so its name gets no page number.
  const CommandOutput csv = run(folder + "/all.pdf", "csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_NE(csv.err.find("pctdiff analyse: plot written to " + folder + "/all.pdf\n"),
            std::string::npos)
      << csv.err;

  // A path that cannot be written is refused before any work: exit 1,
  // nothing on standard output, neither results nor pages written.
  struct BadPath {
    std::string path;
    std::string named;
  };
  // Each path fails for a different reason: its folder does not exist, its extension is not
  // accepted, or its folder exists but takes no new files.
  const BadPath bad[] = {
      {folder + "/no-such-folder/curves.png", "no-such-folder"},
      {folder + "/curves.gif", ".gif"},
      {"/proc/pctdiff-curves.svg", "/proc"},
  };
  for (const BadPath& c : bad) {
    SCOPED_TRACE(c.path);
    // The listing is taken before results.csv is deleted, and that name is dropped from the
    // expected list below. A refused run that still wrote results would therefore bring it back
    // and fail the comparison. From the second round on the file is already gone, and both
    // removals do nothing.
    const std::vector<std::string> before = folderEntries(folder);
    std::remove((folder + "/results.csv").c_str());
    const CommandOutput refused = run(c.path, "csv");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("--plot"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find(c.named), std::string::npos) << refused.err;
    std::vector<std::string> after = before;
    after.erase(std::remove(after.begin(), after.end(), "results.csv"), after.end());
    EXPECT_EQ(folderEntries(folder), after);
  }
  // rmdir removes only an empty folder, so the files go first.
  for (const std::string& name : folderEntries(folder)) std::remove((folder + "/" + name).c_str());
  ::rmdir(folder.c_str());
}

}  // namespace
}  // namespace pctdiff::e2e
