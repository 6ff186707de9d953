// The analyse command as a whole: the table of bad inputs, the warnings of
// the fit, a stop by the error stack, and where results and messages go.

#include "batch/analyse_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "batch/analyse_options.h"
#include "command_runner.h"
#include "dialogue/error_stack.h"
#include "support/scratch_folder.h"
#include "support/test_support.h"

namespace pctdiff::batch {
namespace {

using testing::CommandRun;
using testing::runAnalyse;
using testing::writeDataFile;

// Names five columns, so a case that expects a record of 6 or 3 fields, or one that is missing
// "age", is counted against this header. The header is the first record of a data file, which the
// ":12:" and ":4:" in the expected messages depend on.
const std::string kHeader = "time,status,trt,age,score\n";
// Ten rows, five to a group, with one censored row (code 1) in each. Expected texts rest on these
// values: the ages sum to 517 and the scores to 19, hence the "51.7,1.9" of the mean profile. With
// the header before them they end at record 11, so a row appended to them is reported at ":12:".
// Changing a row here means going through those texts too.
const std::string kRows =
    "5,2,a,40,1\n3,1,a,50,2\n8,2,a,45,3\n4,2,b,60,2\n6,1,b,55,1\n7,2,b,65,3\n"
    "9,2,a,52,2\n2,2,b,48,3\n10,2,a,44,1\n11,2,b,58,1\n";

// The columns of kHeader as the command names them, without an event code.
std::vector<std::string> columnsOf(const std::string& path) {
  // The options and their values are separate arguments here. An option given again later in the
  // list replaces the one here, which is how a case changes --time, --group or --covariates
  // without building a list of its own.
  return {
      path, "--time", "time", "--status", "status", "--group", "trt", "--covariates", "age,score"};
}

// The event code is put before the extra options, so that a case can give another --event-value
// and have its own take effect. Tests that need the status read without an event code start from
// columnsOf instead.
std::vector<std::string> withData(const std::string& path, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = columnsOf(path);
  args.insert(args.end(), {"--event-value", "2"});
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// Stands for the data file's path in an expected message.
const std::string kPathMark = "<path>";

// Rows whose score is a text of `levels` levels, three rows each (fewer
// levels than half the rows), with events in both groups.
std::string manyLevels(int levels) {
  // Returns rows without a header, to be put after kHeader. With age beside it, a factor of 13
  // levels makes 12 indicators and so 13 covariates, one more than the dialogue's engine takes; 12
  // levels make 12 covariates in 36 rows, which it accepts.
  std::string rows;
  // Times run from 1 without ties and each status is an event. The group follows the parity of i,
  // so three successive rows of one level hold both groups: rows 0, 1 and 2 are level0 in groups
  // b, a and b.
  for (int i = 0; i < 3 * levels; ++i) {
    rows += std::to_string(i + 1) + ",2," + (i % 2 ? "a" : "b") + "," + std::to_string(40 + i) +
            ",level" + std::to_string(i / 3) + "\n";
  }
  return rows;
}

// Rows whose score is an identifier, id1, id2, ...
std::string identifiers(int rows) {
  // As many levels as rows, which breaks the rule that a factor needs fewer levels than half the
  // rows: 10 rows give 10 levels where fewer than 5 would do. Groups alternate and each row is an
  // event, so that nothing else is wrong with the data.
  std::string text;
  for (int i = 1; i <= rows; ++i) {
    text += std::to_string(i) + ",2," + (i % 2 ? "a" : "b") + "," + std::to_string(40 + i) + ",id" +
            std::to_string(i) + "\n";
  }
  return text;
}

// `text` (ASCII) in UTF-16LE with its byte-order mark.
std::string utf16(const std::string& text) {
  // The mark FF FE announces the low byte first, so each character below is written as its own
  // byte followed by a zero byte.
  std::string wide = "\xFF\xFE";
  for (const char c : text) {
    wide += c;
    // Appended as a character: the string literal "\0" would count as empty and add nothing,
    // leaving the text in single bytes.
    wide += '\0';
  }
  return wide;
}

// Rows of the labels c1, c2, ...
std::string manyLabels(int labels) {
  std::string rows;
  // These labels come on top of the "a" and "b" of kRows. Ten of them make 12 labels, of which a
  // message lists ten and counts "2 more".
  for (int i = 1; i <= labels; ++i) rows += "9,2,c" + std::to_string(i) + ",50,1\n";
  return rows;
}

// Unlike the other generators of rows this one puts kHeader in front itself, so its result is a
// complete file and further rows can be appended. A count of 2001 is one row over the limit of the
// dialogue's engine.
std::string manyRows(int count) {
  std::string rows = kHeader;
  // The columns cycle with periods 50, 3, 2, 17 and 5, so they don't move in step and the
  // covariates vary within both groups. A third of the rows are censored. Row 1, for instance, is
  // "2,2,a,41,1", and row 3 is "4,1,a,43,3".
  for (int i = 1; i <= count; ++i) {
    // Times of few distinct values keep the grid of differences small.
    rows += std::to_string(i % 50 + 1) + "," + (i % 3 == 0 ? "1" : "2") + "," +
            (i % 2 ? "a" : "b") + "," + std::to_string(40 + i % 17) + "," + std::to_string(i % 5) +
            "\n";
  }
  return rows;
}

// Each case is one run of the command on its own data and options. The checks after the table are
// common to the cases, so a new bad input needs a row in the table and no code. Every run is given
// an --output, which makes it possible to see that a refused run creates no file.
TEST(AnalyseCommand, BadInputsExitOneWithOneMessageNamingTheCulpritAndNothingOnStdout) {
  // A case passes when `message` occurs somewhere in standard error, so it may be the start or the
  // middle of the full text. `usage` also fixes the number of lines expected there: two with the
  // hint, one without.
  struct Case {
    const char* name;
    std::string data;  // empty: the file is not written
    std::vector<std::string> extra;
    std::string message;  // what the message holds after "pctdiff analyse: "
    bool usage;           // followed by the hint to --help
  };
  // Thirteen names, one more than the dialogue's engine takes. The list serves twice, as part of
  // the header and as the value of --covariates, so the two can't drift apart.
  const std::string covariates13 = "a1,a2,a3,a4,a5,a6,a7,a8,a9,a10,a11,a12,a13";
  std::string thirteenCovariates = "time,status,trt,age,score," + covariates13 + "\n";
  // The values only have to be numbers, because the count of covariates is refused whatever they
  // hold. The products (i * k) % 7 vary from row to row for most k, but a7 is 0 throughout. The
  // constant "1,1" fills age and score, which this case doesn't use.
  for (int i = 0; i < 12; ++i) {
    thirteenCovariates += std::to_string(i + 1) + ",2," + (i % 2 ? "a" : "b") + ",1,1";
    for (int k = 1; k <= 13; ++k) thirteenCovariates += "," + std::to_string((i * k) % 7);
    thirteenCovariates += "\n";
  }
  const std::vector<Case> cases = {
      {"unknown column",
       kHeader + kRows,
       {"--time", "tme"},
       "--time: no column \"tme\" in the header of ",
       true},
      {"an unknown column close to one by its edits",
       kHeader + kRows,
       {"--status", "stauts"},
       "--status: no column \"stauts\" in the header of " + kPathMark +
           "; its columns are \"time\", \"status\", \"trt\", \"age\" and \"score\" (did you "
           "mean \"status\"?)",
       true},
      {"a reference level that is not a level",
       kHeader + manyLevels(3),
       {"--reference", "score=Level1"},
       "--reference: \"Level1\" is not a level of column \"score\" (did you mean \"level1\"?); "
       "its levels are \"level0\", \"level1\" and \"level2\"",
       true},
      {"a reference for a numeric covariate",
       kHeader + kRows,
       {"--reference", "age=40"},
       "--reference: column \"age\" holds numbers, not the levels of a factor (--factors age "
       "reads its values as levels)",
       true},
      {"a reference for a column that is no covariate",
       kHeader + kRows,
       {"--reference", "trt=a"},
       "--reference: \"trt\" is not one of the --covariates",
       true},
      {"a reference without its level",
       kHeader + kRows,
       {"--reference", "score"},
       "--reference \"score\": not COL=LEVEL, a factor and its level",
       true},
      {"a list option's items separated by blanks",
       kHeader + kRows,
       {"--covariates", "age", "score"},
       "--covariates: \"score\" was not expected after \"age\"; the items of a list are "
       "separated by commas, without blanks: --covariates age,score",
       true},
      {"levels separated by blanks, in the order written",
       kHeader + kRows,
       {"--p=0.25", "0.5", "0.75"},
       "--p: \"0.5\" and \"0.75\" were not expected after \"0.25\"; the items of a list are "
       "separated by commas, without blanks: --p 0.25,0.5,0.75",
       true},
      {"a list option without its value: the next option is no item of it",
       kHeader + kRows,
       {"--covariates", "--p", "0.25,0.5"},
       "The following argument was not expected: 0.25,0.5",
       true},
      {"a word after a flag, in the order written",
       kHeader + kRows,
       {"--simultaneous", "all", "levels"},
       "The following arguments were not expected: all levels",
       true},
      {"an unknown column differing in case only",
       kHeader + kRows,
       {"--group", "Trt"},
       "--group: no column \"Trt\" in the header of " + kPathMark +
           "; its columns are \"time\", \"status\", \"trt\", \"age\" and \"score\" (did you "
           "mean \"trt\"?)",
       true},
      {"three group labels",
       kHeader + kRows + "9,2,c,50,1\n",
       {},
       ": column \"trt\" holds 3 labels, \"a\", \"b\" and \"c\"; --groups LABEL1,LABEL2 chooses "
       "two of them",
       false},
      {"many group labels, the first ten listed",
       kHeader + kRows + manyLabels(10),
       {},
       ": column \"trt\" holds 12 labels, \"a\", \"b\", \"c1\", \"c2\", \"c3\", \"c4\", \"c5\", "
       "\"c6\", \"c7\", \"c8\" and 2 more; --groups",
       false},
      {"a label with a line end, in a message of one line",
       kHeader + kRows + "9,2,\"c\nd\",50,1\n",
       {},
       "holds 3 labels, \"a\", \"b\" and \"c\\nd\";",
       false},
      {"a long label, cut in the message",
       kHeader + kRows + "9,2," + std::string(70, 'x') + ",50,1\n",
       {},
       "\"b\" and \"" + std::string(60, 'x') + "\u2026\";",
       false},
      {"a third status code",
       kHeader + "5,2,a,40,1\n3,1,a,50,2\n8,3,b,45,3\n" + kRows,
       {},
       ":4: column \"status\": a third status code \"3\" (the event code is \"2\" and the "
       "censored code \"1\", from line 3); --censored-values names several censored codes",
       false},
      {"a code that is not among --censored-values",
       kHeader + "5,2,a,40,1\n3,0,a,50,2\n8,3,b,45,3\n" + kRows,
       {"--censored-values", "0,1"},
       ":4: column \"status\": the code \"3\" is neither the event code \"2\" nor one of the "
       "--censored-values \"0\" and \"1\"",
       false},
      {"an event code that does not occur",
       kHeader + kRows,
       {"--event-value", "9"},
       ": column \"status\": the event code \"9\" does not occur; the codes found are \"2\" and "
       "\"1\" (--event-value names the event code)",
       false},
      {"the event code among --censored-values",
       kHeader + kRows,
       {"--censored-values", "1,2.0"},
       "--censored-values: \"2.0\" is the --event-value too",
       true},
      {"a record with more fields than the header",
       kHeader + kRows + "9,2,New York, NY,50,1\n",
       {},
       ":12: the record has 6 fields but the header has 5; a field that holds a comma must be "
       "quoted",
       false},
      {"text in a numeric covariate",
       kHeader + kRows + "9,2,a,abc,1\n",
       {},
       ":12: column \"age\": \"abc\" is not a number, and the column holds numbers elsewhere "
       "(--factors age reads every value as a level)",
       false},
      {"text as a time",
       kHeader + kRows + "soon,2,a,1,1\n",
       {},
       ":12: column \"time\": \"soon\" is not a number",
       false},
      // The curves start at 1 at time 0: a negative time would be read
      // before the start of follow-up.
      {"a negative time",
       kHeader + kRows + "-0.5,2,a,1,1\n",
       {},
       ":12: column \"time\": the time \"-0.5\" is negative; survival times are durations from "
       "the start of follow-up, at least 0",
       false},
      {"a factor with one level",
       kHeader + "5,2,a,40,x\n3,1,a,50,x\n8,2,b,45,x\n4,2,b,60,x\n",
       {},
       ": column \"score\": a factor needs two levels or more, and the rows used hold only \"x\"",
       false},
      {"a factor whose second level is only in a row left out",
       kHeader + "5,2,a,40,x\n3,1,a,50,x\n8,2,b,45,x\n4,2,b,NA,y\n",
       {},
       ": column \"score\": a factor needs two levels or more, and the rows used hold only \"x\"",
       false},
      {"a factor of too many levels for the dialogue's engine",
       kHeader + manyLevels(13),
       {"--as-dialogue"},
       "--covariates: 13 covariates; the dialogue's engine (--as-dialogue) takes at most 12",
       true},
      {"--factors naming a column that is not a covariate",
       kHeader + kRows,
       {"--factors", "trt"},
       "--factors: \"trt\" is not one of the --covariates",
       true},
      {"--decimal-comma with --delimiter comma",
       kHeader + kRows,
       {"--decimal-comma", "--delimiter", "comma"},
       "--decimal-comma: the comma cannot mark decimals under --delimiter comma",
       true},
      {"--decimal-comma on a file of commas",
       kHeader + kRows,
       {"--decimal-comma"},
       ": --decimal-comma: the first line separates its fields by commas",
       false},
      {"a decimal point under --decimal-comma",
       "time;status;trt;age;score\n5;2;a;40,5;1\n3;1;b;50.5;2\n",
       {"--decimal-comma"},
       ":3: column \"age\": \"50.5\" is not a number",
       false},
      {"decimal commas without --decimal-comma",
       "time;status;trt;age;score\n5;2;a;40,5;1\n3;1;a;50;2\n8;2;b;45,25;3\n4;2;b;60;2\n",
       {},
       ":2: column \"age\": \"40,5\" is not a number with a decimal point; --decimal-comma "
       "reads the file's numbers with a decimal comma",
       false},
      {"a file in UTF-16",
       utf16(kHeader + kRows),
       {},
       ": the file is in UTF-16LE (byte-order mark FF FE), not UTF-8; convert it first, e.g. "
       "iconv -f UTF-16 -t UTF-8 ",
       false},
      {"an identifier as a factor",
       kHeader + identifiers(10),
       {},
       ": column \"score\": a factor of 10 levels in 10 rows used; a factor needs fewer levels "
       "than half the rows",
       false},
      {"infinity in a covariate",
       kHeader + kRows + "9,2,a,Inf,1\n",
       {},
       ":12: column \"age\": \"Inf\" is not a finite number",
       false},
      {"a number beyond double precision",
       kHeader + kRows + "1e309,2,a,1,1\n",
       {},
       ":12: column \"time\": \"1e309\" is not a finite number",
       false},
      {"p of 1",
       kHeader + kRows,
       {"--p", "0.5,1"},
       "--p: \"1\" is not a level between 0 and 1",
       true},
      {"p of 0", kHeader + kRows, {"--p", "0"}, "--p: \"0\" is not a level between 0 and 1", true},
      {"p below 0", kHeader + kRows, {"--p", "-0.2"}, "--p: \"-0.2\" is not a level", true},
      {"p not a number", kHeader + kRows, {"--p", "half"}, "--p: \"half\" is not a number", true},
      {"profile naming an unknown covariate",
       kHeader + kRows,
       {"--at", "agee=60"},
       "--at \"agee=60\": no covariate \"agee\" (did you mean \"age\"?) (the covariates are "
       "age, score)",
       true},
      {"profile giving a non-number",
       kHeader + kRows,
       {"--at", "age=sixty"},
       "--at \"age=sixty\": the value \"sixty\" of \"age\" is not a number",
       true},
      {"profile item without a value",
       kHeader + kRows,
       {"--at", "age"},
       "--at \"age\": \"age\" is not NAME=VALUE",
       true},
      {"too many rows for the dialogue's engine",
       manyRows(2001),
       {"--as-dialogue"},
       ": 2001 usable rows; the dialogue's engine (--as-dialogue) takes at most 2000",
       false},
      {"too many covariates for the dialogue's engine",
       thirteenCovariates,
       {"--covariates", covariates13, "--as-dialogue"},
       "--covariates: 13 covariates; the dialogue's engine (--as-dialogue) takes at most 12",
       true},
      {"an empty file", std::string(" \n\n"), {}, ": the file is empty", false},
      {"a header only", kHeader, {}, ": the file has no data rows", false},
      {"a missing file",
       "",
       {},
       "cannot open /nonexistent/study.csv: No such file or directory",
       false},
      {"--groups naming an absent label",
       kHeader + "5,2,a,40,1\n3,1,a,50,2\n",
       {"--groups", "a,zzz"},
       "--groups: the label \"zzz\" does not occur in column \"trt\", whose labels are \"a\"",
       false},
      {"one label only",
       kHeader + "5,2,a,40,1\n3,1,a,50,2\n",
       {},
       ": column \"trt\" holds only the label \"a\"; two groups are needed",
       false},
      {"a group without events",
       kHeader + "5,2,a,40,1\n3,1,a,50,2\n4,1,b,60,2\n6,1,b,55,1\n",
       {},
       ": group \"b\" has no observed event",
       false},
      {"a group whose rows all have missing values",
       kHeader + kRows + "5,2,c,NA,1\n",
       {"--groups", "a,c"},
       ": group \"c\" has no usable rows: each of its rows has a missing value in a used column",
       false},
      {"every row with a missing value",
       kHeader + "5,2,a,NA,1\n3,1,b,50,NA\n",
       {},
       ": no row is usable: every row has a missing value in a used column",
       false},
      {"no header and a column beyond the first record",
       kRows,
       {"--no-header", "--time=1", "--status=2", "--group=3", "--covariates=4,6"},
       "--covariates: column 6 is beyond the 5 fields of the first record of ",
       true},
      {"a short row",
       kHeader + kRows + "9,2,a\n",
       {},
       ":12: the record has 3 fields, so column \"age\" is missing",
       false},
      {"an unclosed quote",
       kHeader + kRows + "\"9,2,a,1,1\n",
       {},
       ":12: a quoted field is malformed",
       false},
      {"a column named twice",
       kHeader + kRows,
       {"--covariates", "age,age"},
       "--covariates: column \"age\" is named more than once",
       true},
      {"an unknown format", kHeader + kRows, {"--format", "xml"}, "--format: xml not in", true},
      {"no header and a column name",
       kHeader + kRows,
       {"--no-header"},
       "--time: \"time\" is not a column number",
       true},
      {"an unknown option", kHeader + kRows, {"--colour"}, "--colour", true},
      {"an empty --output", kHeader + kRows, {"--output", ""}, "--output: an empty path", true},
      {"an empty --plot", kHeader + kRows, {"--plot", ""}, "--plot: an empty path", true},
      {"--output naming a folder",
       kHeader + kRows,
       {"--output", "."},
       "--output \".\": it is a folder",
       false},
      {"--output naming a file that cannot be replaced",
       kHeader + kRows,
       {"--output", "/proc/version"},
       "--output \"/proc/version\": it cannot be replaced: cannot create a file in the folder "
       "\"/proc\"",
       false},
      {"--output in a missing folder",
       kHeader + kRows,
       {"--output", "/nonexistent/out.csv"},
       "--output \"/nonexistent/out.csv\": the folder \"/nonexistent\" does not exist",
       false},
      {"--output naming the data file",
       kHeader + kRows,
       {"--output", kPathMark},
       "--output \"" + kPathMark + "\" names the data file",
       true},
      {"--output and --plot naming one file",
       kHeader + kRows,
       {"--output", ::testing::TempDir() + "same.pdf", "--plot", ::testing::TempDir() + "same.pdf"},
       "--output and --plot name the same file",
       true},
  };
  for (const Case& c : cases) {
    // Empty data stands for a file that doesn't exist, so the case of an empty file has to write
    // blanks and line ends instead. The missing path is fixed, because the expected message spells
    // it out. The other cases share one file name and are written and run one at a time.
    const std::string path =
        c.data.empty() ? "/nonexistent/study.csv" : writeDataFile("bad.csv", c.data);
    // A case's own --output comes later and wins.
    const std::string output = ::testing::TempDir() + "pctdiff_batch_not_written.csv";
    // A file left by an earlier run would make the check for an unwritten output fail, so it is
    // removed before each run.
    std::remove(output.c_str());
    std::vector<std::string> extra = {"--output", output};
    // The mark is replaced where it is the whole argument, as in the case whose --output names the
    // data file. Inside a longer option it would be passed on as it stands.
    for (const std::string& option : c.extra) extra.push_back(option == kPathMark ? path : option);
    const CommandRun run = runAnalyse(withData(path, extra));
    EXPECT_EQ(run.status, 1) << c.name << "\n" << run.err;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_FALSE(std::ifstream(output).good()) << c.name;
    const std::string hint = "Try 'pctdiff analyse --help' for more information.\n";
    // Counting line ends proves that a message stays on one line even when it quotes data that
    // holds one: the label of "c", a line end and "d" has to appear with the two characters \n.
    const std::size_t lines =
        static_cast<std::size_t>(std::count(run.err.begin(), run.err.end(), '\n'));
    EXPECT_EQ(lines, c.usage ? 2u : 1u) << c.name << "\n" << run.err;
    // rfind with position 0 can match at the start of the text and nowhere else, so this tests the
    // prefix without searching the rest.
    EXPECT_EQ(run.err.rfind("pctdiff analyse: ", 0), 0u) << c.name << "\n" << run.err;
    std::string message = c.message;
    // The path is known only after the file is written, hence the mark in the table. One
    // occurrence is replaced, so an expected message may hold the mark once at most.
    if (message.find(kPathMark) != std::string::npos) {
      message.replace(message.find(kPathMark), kPathMark.size(), path);
    }
    EXPECT_NE(run.err.find(message), std::string::npos) << c.name << "\n" << run.err;
    // Compared with the flag in both directions: the hint must be there for a mistake of usage and
    // must be absent otherwise.
    EXPECT_EQ(run.err.find(hint) != std::string::npos, c.usage) << c.name << "\n" << run.err;
  }
}

// Within each group the covariate falls as the time rises: the likelihood
// grows without bound and the fit forms additional strata.
std::string perfectlyOrdered() {
  std::string data = "time;status;arm;x\n";
  for (const char* arm : {"one", "two"}) {
    for (int time = 1; time <= 6; ++time) {
      // The covariate is 6 at time 1 and falls to 1 at time 6, in both groups alike. With no
      // censored row, the five events before time 6 are what the strata warnings count.
      data += std::to_string(time) + ";1;" + arm + ";" + std::to_string(7 - time) + "\n";
    }
  }
  return data;
}

// The text as the JSON lists it. On standard error the same warning follows " *** ", so tests of
// that stream look for the longer form.
const char* const kStrataWarning =
    "WARNING  ERROR 3 from P3GLM.  One or more groups have been detected in the failure times.  "
    "Additional strata have been formed.";

// Without --event-value the codes 1/2 are read as R's Surv reads them, and
// the report, the JSON and one line on standard error say so; the results
// are those of --event-value 2.
TEST(AnalyseCommand, StatusCodesWithoutEventValueAreReadAsRReadsThemAndSaidSo) {
  const std::string path = writeDataFile("codes.csv", kHeader + kRows);
  // Starts from columnsOf, so the event code is missing unless `extra` gives it. That lets one
  // helper make both the run that has to read the codes by itself and the one that is told.
  const auto run = [&path](const std::string& format, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = columnsOf(path);
    args.insert(args.end(), {"--format", format});
    args.insert(args.end(), extra.begin(), extra.end());
    return runAnalyse(args);
  };
  const std::string said =
      "pctdiff analyse: " + path +
      ": column \"status\": \"2\" = event, \"1\" = censored (codes 1/2 read as R's Surv "
      "reads them); --event-value names the event code\n";
  const CommandRun text = run("text");
  ASSERT_EQ(text.status, 0) << text.err;
  // The whole of standard error is compared, so a text report of complete data prints this one
  // line and nothing more.
  EXPECT_EQ(text.err, said);
  EXPECT_NE(text.out.find("  group 2: \"b\", 5 rows, 4 events\n  status: \"2\" = event, \"1\" = "
                          "censored (codes 1/2 read as R's Surv reads them)\n\nFit:"),
            std::string::npos)
      << text.out;
  // The two runs differ in --event-value alone. Their results must be the same to the byte, which
  // shows that the automatic reading changes the messages and not the analysis. For CSV the line
  // comes first on standard error and other text may follow, so only the start is compared.
  const CommandRun csv = run("csv");
  const CommandRun given = run("csv", {"--event-value", "2"});
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(csv.out, given.out);
  EXPECT_EQ(csv.err.rfind(said, 0), 0u) << csv.err;
  EXPECT_EQ(given.err.find("R's Surv"), std::string::npos) << given.err;
  const nlohmann::json json = nlohmann::json::parse(run("json").out);
  // The object is compared as a whole, so an additional key in it would fail the test. With the
  // code given by the caller the key has to be absent, not empty.
  EXPECT_EQ(json["data"]["status_codes"],
            nlohmann::json::parse(R"({"reading": "1/2", "event": ["2"], "censored": ["1"]})"));
  EXPECT_FALSE(nlohmann::json::parse(run("json", {"--event-value", "2"}).out)["data"].contains(
      "status_codes"));

  // A code 0 beside 1 and 2 fits neither 0/1 nor 1/2, so the command must refuse instead of
  // choosing. The new row stands first, which is why the message lists "0", then the "2" of the
  // next row and then "1": the codes are in order of appearance.
  const std::string other = writeDataFile("codes.csv", kHeader + "7,0,a,41,2\n" + kRows);
  const CommandRun refused = runAnalyse(columnsOf(other));
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            "pctdiff analyse: " + other +
                ": column \"status\": the codes found are \"0\", \"2\" and \"1\"; without "
                "--event-value the status is read as R's Surv reads it, coded 0/1 or 1/2 "
                "(censored/event) or TRUE/FALSE (TRUE = event); --event-value names the event "
                "code\n");
}

// A factor of 60 levels, three rows each, whose levels other than every
// third have censored rows only: 40 of its indicator columns separate. The
// factor's size is warned once, and their separation once, not per column.
TEST(AnalyseCommand, AFactorOfManyLevelsIsWarnedOnceAndItsColumnsWarningsFolded) {
  // The group alternates with i and a level takes three successive rows, so both groups occur in
  // each site. Levels divisible by 3 are events, 20 of the 60, and the other 40 are censored
  // throughout. s0 is the reference and has events, so the 40 levels that separate all have an
  // indicator among the 59.
  std::string data = "time,status,trt,age,site\n";
  for (int i = 0; i < 180; ++i) {
    const int level = i / 3;
    // The factor 37 modulo 101 scatters the times over 1 to 101, so that time doesn't rise with
    // the level: rows 0, 1, 2 and 3 get the times 1, 38, 75 and 11.
    data += std::to_string((i * 37) % 101 + 1) + "," + (level % 3 == 0 ? "2" : "1") + "," +
            (i % 2 ? "b" : "a") + "," + std::to_string(40 + i % 13) + ",s" + std::to_string(level) +
            "\n";
  }
  const std::string path = writeDataFile("sites.csv", data);
  const CommandRun run =
      runAnalyse(withData(path, {"--covariates", "age,site", "--format", "csv"}));
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> warnings;
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);) {
    // 26 is the length of the prefix tested here, so what is kept is the bare text of the warning.
    // Other lines, such as the count of rows that goes with CSV output, are passed over.
    if (line.rfind("pctdiff analyse: warning: ", 0) == 0) warnings.push_back(line.substr(26));
  }
  // Room is left for one warning beyond the two looked for below. Without folding, the 40
  // separating columns would bring a warning each and exceed this by far.
  ASSERT_LE(warnings.size(), 3u) << run.err;
  EXPECT_EQ(warnings[0],
            "column \"site\": a factor of 60 levels (59 indicator columns) in 180 rows used");
  // Looked up by its beginning, because its position among the warnings isn't part of what is
  // tested. Levels are in the order of text, so s1 is followed by s10 and s11; s12 is missing
  // because 12 is divisible by 3 and that level has events.
  const auto folded = std::find_if(warnings.begin(), warnings.end(), [](const std::string& w) {
    return w.rfind(
               "the estimates of 40 of the 59 indicator columns of factor \"site\" "
               "(\"site=s1\", \"site=s10\", \"site=s11\", ",
               0) == 0;
  });
  // This has to be an ASSERT, since the next check reads through the iterator. Ten columns are
  // named, s1 to s20 in text order, and "30 more" makes up the 40.
  ASSERT_NE(folded, warnings.end()) << run.err;
  EXPECT_NE(folded->find(", \"site=s2\", \"site=s20\" and 30 more) grow without bound"),
            std::string::npos)
      << *folded;
}

TEST(AnalyseCommand, FitWarningsGoToStderrAndIntoTheJsonNotIntoTheResults) {
  const std::string path = writeDataFile("ordered.csv", perfectlyOrdered());
  const std::vector<std::string> columns = {
      path, "--time=time", "--status=status", "--group=arm", "--covariates=x"};
  // The data is separated by semicolons and coded 1 for events, so this test builds its own
  // arguments and can't use withData, which would name 2 as the event code.
  const auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = columns;
    args.insert(args.end(), extra.begin(), extra.end());
    return runAnalyse(args);
  };
  // Group "one" has an event at each of the times 1 to 6, of which five come before time 6. The
  // text is the beginning of a longer warning and is searched for as such in each format.
  const char* const strata = "in group \"one\", the 5 events before time 6 reached risk scores";
  const CommandRun run = with({"--at", "x=3", "--format", "json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find(std::string("pctdiff analyse: warning: ") + strata), std::string::npos)
      << run.err;
  const nlohmann::json json = nlohmann::json::parse(run.out);
  // Three warnings: one for the stratum of each group and one for the covariate that is left out.
  // The query is still answered with status "ok", so a warning of the fit doesn't make the run
  // fail.
  ASSERT_EQ(json["fit"]["warnings"].size(), 3u);
  EXPECT_EQ(json["fit"]["warnings"][0].get<std::string>().rfind(strata, 0), 0u);
  EXPECT_EQ(json["queries"][0]["status"], "ok");

  // CSV has no place for warnings, so they must be kept off standard output, where a program
  // reading the table would take them for rows. The text report has a section for them instead.
  const CommandRun csv = with({"--format=csv"});
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.out.find(strata), std::string::npos);
  EXPECT_NE(csv.err.find(strata), std::string::npos);
  const CommandRun text = with({});
  EXPECT_NE(text.out.find(std::string("Warnings of the fit:\n  ") + strata), std::string::npos)
      << text.out;

  // The dialogue's engine reports through its error stack, as the dialogue
  // prints it.
  const CommandRun dialogue = with({"--at", "x=3", "--format", "json", "--as-dialogue"});
  EXPECT_EQ(dialogue.status, 0) << dialogue.err;
  // The same data under the other engine gives a single message for both groups. Standard error
  // shows it with its stars, while the JSON holds the bare text, which the last check confirms by
  // finding no "***" in the results.
  EXPECT_NE(dialogue.err.find(" *** WARNING  ERROR 3 from P3GLM.  One or more groups have been"),
            std::string::npos)
      << dialogue.err;
  const nlohmann::json dialogueJson = nlohmann::json::parse(dialogue.out);
  EXPECT_EQ(dialogueJson["fit"]["warnings"], nlohmann::json::array({kStrataWarning}));
  EXPECT_EQ(dialogue.out.find("***"), std::string::npos);
}

// The detection of dominating events, with tied event times and without:
// the warning says which events of which group formed a stratum of their
// own, and why, whether their times are tied or not.
TEST(AnalyseCommand, TheStrataWarningSaysWhichEventsDominatedWithOrWithoutTies) {
  struct Case {
    const char* name;
    std::string data;
    std::vector<std::string> warnings;
  };
  // Builds the full sentence, so that the lists of warnings can be compared for equality. `events`
  // counts the rows before `time`, the last event time of the group: 5 before time 6 in the untied
  // data and 4 before time 3 in the tied.
  const auto dominated = [](const char* group, int events, int time) {
    const std::string at = std::to_string(time);
    return std::string("in group \"") + group + "\", the " + std::to_string(events) +
           " events before time " + at +
           " reached risk scores more than 10000 times those of every row at risk at time " + at +
           " (as when a covariate separates the early events from the later ones); they were "
           "fitted as a stratum of their own";
  };
  const std::string leftOut =
      "covariate \"x\" does not vary within the strata of the fit (the groups, and the strata "
      "formed for their early events), so the model cannot estimate it; it is left out "
      "(estimate 0)";
  // Tied: in each group two events at each of the times 1, 2, 3.
  std::string tied = "time;status;arm;x\n";
  // Integer division by 2 pairs the rows: rows 0 to 5 get the times 1, 1, 2, 2, 3, 3 and x = 3, 3,
  // 2, 2, 1, 1. The covariate still falls as the time rises, as in the untied data.
  for (const char* arm : {"one", "two"}) {
    for (int row = 0; row < 6; ++row) {
      tied += std::to_string(1 + row / 2) + ";1;" + arm + ";" + std::to_string(3 - row / 2) + "\n";
    }
  }
  const Case cases[] = {
      {"untied", perfectlyOrdered(), {dominated("one", 5, 6), dominated("two", 5, 6), leftOut}},
      {"tied", tied, {dominated("one", 4, 3), dominated("two", 4, 3), leftOut}},
  };
  for (const Case& c : cases) {
    const std::string path = writeDataFile("dominated.csv", c.data);
    const CommandRun run = runAnalyse(
        {path, "--time=time", "--status=status", "--group=arm", "--covariates=x", "--format=json"});
    std::remove(path.c_str());
    ASSERT_EQ(run.status, 0) << c.name << "\n" << run.err;
    const nlohmann::json json = nlohmann::json::parse(run.out);
    // Comparing the whole array fixes the number and the order of the warnings as well as their
    // words: group one, group two, then the covariate left out.
    EXPECT_EQ(json["fit"]["warnings"], nlohmann::json(c.warnings)) << c.name;
    EXPECT_EQ(run.err.find("tied"), std::string::npos) << c.name << "\n" << run.err;
  }
}

TEST(AnalyseCommand, AStopByTheErrorStackExitsTwoWithTheMessagesOnStderrOnly) {
  // The strata warning is made to stop the run, as a fatal message does.
  const std::string path = writeDataFile("ordered.csv", perfectlyOrdered());
  // The file is given contents before the run, so the last check can tell an output left alone
  // from one that was emptied, replaced or removed.
  const std::string output = ::testing::TempDir() + "pctdiff_batch_stopped.json";
  std::ofstream(output) << "earlier results\n";
  // The state of the error stack outlives a call, so the test resets it before changing how
  // messages are handled and again after the run. Without the second reset, a later test in the
  // same process could be stopped by a mere warning.
  resetErrorState();
  std::ostringstream out;
  std::ostringstream err;
  // The pointers reach into `path` and `output`, which must therefore stay unchanged until the
  // command has returned. The first entry takes the place of the program name.
  const std::vector<const char*> argv = {"analyse",
                                         path.c_str(),
                                         "--time=time",
                                         "--status=status",
                                         "--group=arm",
                                         "--covariates=x",
                                         "--format=json",
                                         "--as-dialogue",
                                         "--output",
                                         output.c_str()};
  int print = -1;
  int stop = 1;
  E1ATTR(6, print, stop);
  // The command is called directly with streams of its own, between the two resets, so that it
  // runs under the handling of messages set just above.
  const int status = runAnalyseCommand(static_cast<int>(argv.size()), argv.data(), out, err);
  resetErrorState();
  // The status tells the causes apart: 2 for a stop by the error stack, 1 for bad input and 3 for
  // a failed write.
  EXPECT_EQ(status, 2);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find(" *** WARNING  ERROR 3 from P3GLM."), std::string::npos) << err.str();
  EXPECT_EQ(pctdiff::testing::readFile(output), "earlier results\n");
}

TEST(AnalyseCommand, ResultsGoToTheOutputFileAndTheLeftOutCountToStderrForCsv) {
  const std::string path = writeDataFile("study.csv", kHeader + kRows + "9,2,a,NA,1\n");
  const std::string output = ::testing::TempDir() + "pctdiff_batch_results.csv";
  // Here the run succeeds, so the earlier contents must be gone afterwards; the check on the first
  // line of the file shows that they were replaced and not appended to.
  std::ofstream(output) << "earlier results\n";
  const CommandRun run = runAnalyse(withData(path, {"--format", "csv", "--output", output}));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(
      run.err,
      "pctdiff analyse: " + path + ": 11 rows read, 10 used, 1 left out for missing values\n");
  struct stat status {};
  ASSERT_EQ(::stat(output.c_str(), &status), 0);
  // The mask can be read only by setting it, so it is set to 0 and put back at once. Under a mask
  // of 022 the output should have mode 0644, as a file created in the ordinary way has, and not
  // the narrower mode of a private temporary file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
  const std::string written = pctdiff::testing::readFile(output);
  EXPECT_EQ(written.rfind("profile,p,survival_level,age,score,time_group1,", 0), 0u) << written;
  // Two line ends are the header and one answer, since without --at and --p there is one profile,
  // the mean, and one level, 0.5.
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2);

  // JSON has a field for the rows left out, so nothing goes to standard error. It is for CSV,
  // whose table has no place for the count, that the message exists.
  const CommandRun json = runAnalyse(withData(path, {"--format=json"}));
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(nlohmann::json::parse(json.out)["data"]["rows_left_out"], 1);
  const CommandRun text = runAnalyse(withData(path));
  EXPECT_NE(text.out.find("11 read, 10 used, 1 left out"), std::string::npos) << text.out;
}

TEST(AnalyseCommand, TheRowLimitCountsUsableRowsOnly) {
  // The file holds 2002 rows, and the last two lack an age, one written as "NA" and the other as a
  // lone point. Both spellings count as missing, so 2000 rows remain and the run succeeds.
  const std::string path = writeDataFile("limit.csv", manyRows(2000) + "1,2,a,NA,1\n2,2,b,.,1\n");
  const CommandRun run = runAnalyse(withData(path, {"--format=json"}));
  EXPECT_EQ(run.status, 0) << run.err;
  const nlohmann::json json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["data"]["rows_used"], 2000);
  EXPECT_EQ(json["data"]["rows_left_out"], 2);
}

TEST(AnalyseCommand, FilesAsPeopleHaveThemAreRead) {
  const std::string sexHeader = "time,status,trt,age,sex\n";
  const std::string sexRows =
      "5,2,a,40,F\n3,1,a,50,M\n8,2,a,45,F\n4,2,b,60,M\n6,1,b,55,F\n7,2,b,65,M\n";
  // The expected fragments carry worked values. A code 9 in a row left out for its time isn't
  // refused as a third code, and the mean stays 51.7. With decimal commas each age gains ",5",
  // which moves the mean age to 52.2. In the numerically coded factor "3.0" finds the level "3" by
  // value, so the indicators of 2 and 3 are 0 and 1. A row of a third group is counted apart from
  // the rows with missing values.
  const struct {
    const char* name;
    std::string data;
    std::vector<std::string> options;
    std::string out;  // found in the CSV
    std::string err;  // found on standard error
  } cases[] = {
      {"a row left out for its time decides no status code",
       kHeader + "NA,9,a,40,1\n" + kRows,
       {},
       "\nmean,0.5,0.5,51.7,1.9,",
       "11 rows read, 10 used, 1 left out for missing values\n"},
      {"lines ended by CR alone",
       std::regex_replace(kHeader + kRows, std::regex("\n"), "\r"),
       {},
       "\nmean,0.5,0.5,",
       "10 rows read, 10 used"},
      {"a text covariate",
       sexHeader + sexRows,
       {"--covariates", "age,sex", "--at", "sex=M"},
       "profile,p,survival_level,age,sex=M,time_group1,",
       ""},
      {"two groups of three",
       kHeader + kRows + "9,2,c,50,1\n",
       {"--groups", "b,a"},
       "\nmean,0.5,0.5,",
       "11 rows read, 10 used, 0 left out for missing values, 1 of other groups\n"},
      {"a numerically coded factor, its level named by value",
       kHeader + kRows,
       {"--factors", "score", "--at", "score=3.0"},
       "profile,p,survival_level,age,score=2,score=3,time_group1,time_group2,difference,lower95,"
       "upper95,lower90,upper90,status,difference_in95,difference_in90,interval,bootstrap,seed,"
       "replicates_kept,replicates_left_out,crit95,crit90,estimand,lower95_open,upper95_open,"
       "lower90_open,upper90_open,null_difference,p_value,p_value_bound,null_in_gap95,"
       "null_in_gap90,crit95_lower,crit95_upper,crit90_lower,crit90_upper,wider_than_test95,"
       "wider_than_test90\nscore=3.0,0.5,0.5,51.7,0,1,",
       ""},
      {"a factor of twelve levels and a number: twelve columns, the most of --as-dialogue",
       kHeader + manyLevels(12),
       {"--as-dialogue"},
       "profile,p,survival_level,age,score=level1,",
       "36 rows read, 36 used"},
      {"several censored codes",
       kHeader + kRows + "12,0,a,41,2\n13,3,b,42,1\n",
       {"--censored-values", "0,1,3"},
       "\nmean,0.5,0.5,",
       "12 rows read, 12 used"},
      {"decimal commas",
       "time;status;trt;age;score\n" +
           std::regex_replace(std::regex_replace(kRows, std::regex(","), ";"),
                              std::regex(";(4|5|6)([0-9]);"),
                              ";$1$2,5;"),
       {"--decimal-comma"},
       "\nmean,0.5,0.5,52.2,1.9,",
       "10 rows read, 10 used"},
  };
  for (const auto& c : cases) {
    const std::string path = writeDataFile("study.csv", c.data);
    // The format comes first and the options of the case after it. As withData has already given
    // --covariates, a case such as the one with the column "sex" replaces that list by giving its
    // own.
    std::vector<std::string> options = {"--format=csv"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    const CommandRun run = runAnalyse(withData(path, options));
    EXPECT_EQ(run.status, 0) << c.name << "\n" << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << c.name << "\n" << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.name << "\n" << run.err;
  }
}

TEST(AnalyseCommand, AFactorsProfileSetsItsIndicatorsAndTheMeanProfileTheirShares) {
  const std::string path =
      writeDataFile("sex.csv",
                    "time,status,trt,age,sex\n"
                    "5,2,a,40,F\n3,1,a,50,M\n8,2,a,45,X\n4,2,b,60,M\n6,1,b,55,F\n7,2,b,65,M\n"
                    "9,2,b,52.5,F\n");
  // Three profiles are asked for in one run, and the answers come back in the order of the --at
  // options, which the indices below rely on.
  const CommandRun run = runAnalyse(withData(path,
                                             {"--covariates",
                                              "age,sex",
                                              "--at",
                                              "mean",
                                              "--at",
                                              "age=50,sex=X",
                                              "--at",
                                              "sex=F",
                                              "--format=json"}));
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json json = nlohmann::json::parse(run.out);
  // The first level listed is the reference and has no indicator. "F" therefore shows up below as
  // sex=M and sex=X both 0.
  EXPECT_EQ(json["data"]["factors"][0]["levels"], nlohmann::json::array({"F", "M", "X"}));
  const nlohmann::json& queries = json["queries"];
  ASSERT_EQ(queries.size(), 3u);
  // The dialogue's engine answers at single-precision covariates.
  EXPECT_EQ(queries[0]["covariates"]["age"], 52.5);
  // Of the seven rows three are M and one is X, so the mean profile holds the shares 3/7 and 1/7
  // and not a level. The seven ages sum to 367.5, which gives a mean of exactly 52.5.
  EXPECT_EQ(queries[0]["covariates"]["sex=M"], 3.0 / 7.0);
  EXPECT_EQ(queries[0]["covariates"]["sex=X"], 1.0 / 7.0);
  EXPECT_EQ(queries[1]["covariates"],
            nlohmann::json::parse(R"({"age": 50, "sex=M": 0, "sex=X": 1})"));
  // A covariate that the profile doesn't name takes its mean: "sex=F" leaves age at 52.5.
  EXPECT_EQ(queries[2]["covariates"],
            nlohmann::json::parse(R"({"age": 52.5, "sex=M": 0, "sex=X": 0})"));
  EXPECT_EQ(json["fit"]["coefficients"][1]["name"], "sex=M");

  // Levels are matched with regard to case, so "m" isn't taken for "M". The message lists the
  // levels, from which a reader can see the difference.
  const CommandRun unknown =
      runAnalyse(withData(path, {"--covariates", "age,sex", "--at", "sex=m"}));
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("--at \"sex=m\": \"m\" is not a level of \"sex\" (its levels are "
                             "\"F\", \"M\", \"X\")"),
            std::string::npos)
      << unknown.err;
}

// Rows left out silently are warned of on standard error, in the text
// report and in the JSON: many of them, by column, and a left-out part that
// differs in events (here every censored row has a missing age).
TEST(AnalyseCommand, ManyRowsLeftOutAndRowsLeftOutOfOtherEventsAreWarned) {
  std::string events = kRows;
  // Turns every censored status into an event by replacing the digit throughout the text. Times
  // and scores change with it: 10 becomes 20, 11 becomes 22 and a score of 1 becomes 2. None of
  // the ages holds a 1. The three rows added below are written afterwards and keep their code 1.
  std::replace(events.begin(), events.end(), '1', '2');
  const std::string path =
      writeDataFile("missing.csv", kHeader + events + "5,1,a,NA,1\n6,1,b,NA,NA\n7,1,a,50,NA\n");
  // Three of 13 rows are 23.1 %. The counts by column add up to four, because the second of the
  // added rows lacks both age and score and counts under each.
  const std::string many = path +
                           ": 3 of 13 rows (23.1 %) are left out for a missing value: column "
                           "\"age\" in 2 rows, column \"score\" in 2 rows";
  const std::string differ = path +
                             ": the rows left out for a missing value differ in events from "
                             "those used: every one of the 10 used is an event, 0 of the 3 left "
                             "out (0.0 %); the analysis describes the rows used only";
  const CommandRun text = runAnalyse(withData(path));
  ASSERT_EQ(text.status, 0) << text.err;
  // Equality shows that there are these two warnings and no others, in this order. The report and
  // the JSON below must hold the same sentences, so the wording is the same in all three places.
  EXPECT_EQ(text.err,
            "pctdiff analyse: warning: " + many + "\npctdiff analyse: warning: " + differ + "\n");
  EXPECT_NE(text.out.find("Warnings of the fit:\n  " + many + "\n  " + differ + "\n"),
            std::string::npos)
      << text.out;
  const CommandRun json = runAnalyse(withData(path, {"--format", "json"}));
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(nlohmann::json::parse(json.out)["fit"]["warnings"],
            nlohmann::json::array({many, differ}));
  // Two rows of twelve left out, events among the rows kept and left out
  // alike: no warning.
  const std::string few = writeDataFile("few.csv", kHeader + kRows + "5,2,a,NA,1\n6,1,b,NA,2\n");
  // Two of twelve rows are 16.7 %, and one of those two is an event, beside 8 of the 10 rows used.
  // Neither warning applies, and a text report then leaves standard error empty.
  const CommandRun quiet = runAnalyse(withData(few));
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

// Another reference level is the same model in other coordinates: each
// indicator's coefficient is its difference from the new reference's, the
// likelihood and the answers at the means are the same, and the report
// names the reference.
TEST(AnalyseCommand, AnotherReferenceLevelReparametrizesTheSameModel) {
  const std::string path = std::string(PCTDIFF_EXAMPLES_DIR) + "/veteran.csv";
  // The lambda returns a value, so it can't use ASSERT, which returns without one; a failed run is
  // reported by EXPECT, with its messages, before the output is parsed.
  const auto run = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {path,
                                     "--time=time",
                                     "--status=status",
                                     "--group=trt",
                                     "--event-value=2",
                                     "--covariates=karno,prior",
                                     "--factors=prior",
                                     "--format=json"};
    args.insert(args.end(), extra.begin(), extra.end());
    const CommandRun done = runAnalyse(args);
    EXPECT_EQ(done.status, 0) << done.err;
    return nlohmann::json::parse(done.out);
  };
  const nlohmann::json byDefault = run({});
  // The blanks around the column and the level are deliberate: they have to be ignored, or the
  // column wouldn't be found.
  const nlohmann::json ten = run({"--reference", " prior = 10 "});
  EXPECT_EQ(byDefault["data"]["factors"][0]["reference"], "0");
  EXPECT_EQ(ten["data"]["factors"][0]["reference"], "10");
  // The chosen reference moves to the front of the list, ahead of the order in which the levels
  // would stand by default.
  EXPECT_EQ(ten["data"]["factors"][0]["levels"], nlohmann::json::array({"10", "0"}));
  const nlohmann::json& before = byDefault["fit"]["coefficients"];
  const nlohmann::json& after = ten["fit"]["coefficients"];
  EXPECT_EQ(before[1]["name"], "prior=10");
  EXPECT_EQ(after[1]["name"], "prior=0");
  // With two levels the new indicator is 1 minus the old one. The coefficient changes its sign and
  // keeps its standard error, while the constant goes into the baseline. The coefficient of karno,
  // the likelihood and the times aren't affected beyond rounding, hence the small tolerances.
  EXPECT_NEAR(after[1]["estimate"].get<double>(), -before[1]["estimate"].get<double>(), 1e-10);
  EXPECT_NEAR(after[1]["se"].get<double>(), before[1]["se"].get<double>(), 1e-10);
  EXPECT_NEAR(after[0]["estimate"].get<double>(), before[0]["estimate"].get<double>(), 1e-10);
  EXPECT_NEAR(ten["fit"]["loglik"].get<double>(), byDefault["fit"]["loglik"].get<double>(), 1e-9);
  EXPECT_NEAR(ten["queries"][0]["time_group1"].get<double>(),
              byDefault["queries"][0]["time_group1"].get<double>(),
              1e-8);
  EXPECT_EQ(ten["queries"][0]["ci95"], byDefault["queries"][0]["ci95"]);
}

// A fresh folder for the outputs of one test, removed afterwards.
class AnalyseOutputs : public pctdiff::testing::ScratchFolderTest {
 protected:
  // The scratch folder is set up by the base class first. The data file is written outside the
  // list that entries() gives, so the tests can state exactly which outputs the folder should
  // hold.
  void SetUp() override {
    ScratchFolderTest::SetUp();
    data_ = writeDataFile("study.csv", kHeader + kRows);
  }

  std::string data_;
};

TEST_F(AnalyseOutputs, AFifoIsWrittenThroughAndALinksTargetReplacedKeepingItsMode) {
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
  // The reader is opened before the command runs, in the same thread. Without O_NONBLOCK this open
  // would wait for a writer; without a reader, the command's own open for writing could wait for
  // ever. What the command writes stays in the pipe until it is read below, so it must fit into
  // the pipe's buffer.
  const int reader = ::open(at("pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const CommandRun piped = runAnalyse(withData(data_, {"--format=csv", "--output", at("pipe")}));
  EXPECT_EQ(piped.status, 0) << piped.err;
  char buffer[4096] = {};
  // One byte fewer than the buffer holds is read, so the zero that ends the text is still there
  // when it is turned into a string.
  const ssize_t count = ::read(reader, buffer, sizeof buffer - 1);
  ::close(reader);
  EXPECT_GT(count, 0);
  EXPECT_EQ(std::string(buffer).rfind("profile,p,survival_level,", 0), 0u) << buffer;
  // A result moved into place over the pipe would leave a regular file here, and the reader would
  // have received nothing.
  EXPECT_TRUE(std::filesystem::is_fifo(at("pipe")));

  std::ofstream(at("kept.csv")) << "earlier results\n";
  ::chmod(at("kept.csv").c_str(), 0604);
  // The target is relative, so it is resolved from the folder of the link. The mode 0604 given to
  // the target is an unusual one that a newly created file would hardly have, which makes it a
  // good sign that the mode was carried over.
  std::filesystem::create_symlink("kept.csv", at("link.csv"));
  const CommandRun linked =
      runAnalyse(withData(data_, {"--format=csv", "--output", at("link.csv")}));
  EXPECT_EQ(linked.status, 0) << linked.err;
  EXPECT_TRUE(std::filesystem::is_symlink(at("link.csv")));
  EXPECT_EQ(pctdiff::testing::readFile(at("kept.csv")).rfind("profile,p,", 0), 0u);
  struct stat status {};
  ASSERT_EQ(::stat(at("kept.csv").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0604u);
  // The exact list shows that no temporary file stays behind next to the outputs.
  EXPECT_EQ(entries(), (std::set<std::string>{"kept.csv", "link.csv", "pipe"}));
}

// A stream buffer that takes no byte, as a full disk does.
class FullBuffer : public std::streambuf {
 protected:
  // The buffer has no room of its own, so each character put into it ends up here and is refused.
  // The stream that uses it then goes into a failed state, which is what the command has to
  // notice.
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST_F(AnalyseOutputs, AFailedWriteExitsThreeNamingItAndLeavesNoOtherOutputBehind) {
  // Standard output that takes nothing.
  resetErrorState();
  FullBuffer full;
  std::ostream out(&full);
  std::ostringstream err;
  // The strings are kept in a named list because argv below stores pointers into them, and they
  // have to live until the command returns.
  const std::vector<std::string> args = withData(data_);
  std::vector<const char*> argv = {"analyse"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  EXPECT_EQ(runAnalyseCommand(static_cast<int>(argv.size()), argv.data(), out, err), 3);
  EXPECT_EQ(err.str(), "pctdiff analyse: cannot write the results to standard output\n");

  // Results and plots through links to a device that takes nothing: the
  // other output, already drawn or written, is not put in place and not
  // reported.
  std::filesystem::create_symlink("/dev/full", at("full.csv"));
  // Every write to /dev/full fails with ENOSPC, so the error text is the system's for a full disk.
  // The links give the device a path inside the scratch folder, where they can also be seen to
  // survive the run.
  std::filesystem::create_symlink("/dev/full", at("full.pdf"));
  std::ofstream(at("earlier.csv")) << "earlier results\n";
  // Each case makes one output fail beside another that could succeed: the results fail with a
  // good plot, the plot fails with good results in a file, and the plot fails with results on
  // standard output. The outputs have to appear together or not at all.
  const struct {
    std::vector<std::string> outputs;
    std::string message;
  } cases[] = {
      {{"--output", at("full.csv"), "--plot", at("curves.pdf")},
       "pctdiff analyse: --output: cannot write \"" + at("full.csv") +
           "\": " + std::strerror(ENOSPC) + "\n"},
      {{"--output", at("earlier.csv"), "--plot", at("full.pdf")},
       "pctdiff analyse: --plot: cannot write \"" + at("full.pdf") +
           "\": " + std::strerror(ENOSPC) + "\n"},
      // Results on standard output, which list the plot, do not go out.
      {{"--format=json", "--plot", at("full.pdf")},
       "pctdiff analyse: --plot: cannot write \"" + at("full.pdf") +
           "\": " + std::strerror(ENOSPC) + "\n"},
  };
  for (const auto& c : cases) {
    const CommandRun run = runAnalyse(withData(data_, c.outputs));
    EXPECT_EQ(run.status, 3);
    // The whole text is compared, so a line that reports the other output as written would fail
    // the test.
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
    // The list has no "curves.pdf", which the first case asks for, and no temporary file. The
    // earlier results must still be readable, as the second case names that file for its results.
    EXPECT_EQ(entries(), (std::set<std::string>{"earlier.csv", "full.csv", "full.pdf"}));
    EXPECT_EQ(pctdiff::testing::readFile(at("earlier.csv")), "earlier results\n");
  }
}

TEST(AnalyseCommand, HelpShowsEveryOptionWithItsTextOnStdout) {
  const CommandRun run = runAnalyse({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The options come from the table that analyseOptionTexts returns, so an option added there is
  // covered without a change here.
  for (const OptionText& option : analyseOptionTexts()) {
    EXPECT_NE(run.out.find(std::string(option.name) + " " + std::string(option.value)),
              std::string::npos)
        << option.name;
    // The help text is searched for as one piece, so it must be printed as it stands in the table:
    // a line break put into it for the width of a terminal would fail this check.
    EXPECT_NE(run.out.find(option.help), std::string::npos) << option.name;
  }
}

}  // namespace
}  // namespace pctdiff::batch
