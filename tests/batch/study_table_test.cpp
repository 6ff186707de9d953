// The study table: which rows are used, how groups and status codes become
// the engine's layout, and the means of the rows used.

#include "batch/study_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_error.h"
#include "numeric/column_major.h"

namespace pctdiff::batch {
namespace {

// The choice most tests start from and then alter. It names code 2 as the event, so a test of how
// codes are read without --event-value has to reset that field first.
ColumnChoice veteranColumns() {
  ColumnChoice choice;
  choice.time = "time";
  choice.status = "status";
  choice.group = "arm";
  choice.covariates = {"age", "score"};
  choice.eventValue = "2";
  return choice;
}

StudyTable read(const std::string& text, const ColumnChoice& choice) {
  std::istringstream in(text);
  return readStudyTable(in, "study.csv", choice);
}

// The message of the InputProblem that reading `text` throws; empty when
// the table is read.
std::string problemOf(const std::string& text, const ColumnChoice& choice) {
  // Catches InputProblem alone; an exception of another type passes through and fails the test.
  try {
    read(text, choice);
  } catch (const InputProblem& problem) {
    return problem.what();
  }
  return "";
}

// Empty items between separators are kept, but one after a final separator is lost: "a,,b" gives
// three items and "a,b," two.
std::vector<std::string> splitAt(const std::string& text, char separator) {
  std::vector<std::string> items;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, separator);) items.push_back(item);
  return items;
}

// The data matrix row by row.
std::vector<std::vector<double>> rowsOf(const StudyTable& table) {
  // The matrix is stored by columns with one entry per row used: time, status, group number, then
  // the covariate columns, hence nef + 3. ColMajor is indexed from 1, so data(2, 4) is the second
  // row's first covariate.
  const int n = table.rowsUsed;
  const int ncol = table.nef() + 3;
  ColMajor<const double> data(table.data.data(), n);
  std::vector<std::vector<double>> rows;
  for (int i = 1; i <= n; ++i) {
    std::vector<double> row;
    for (int j = 1; j <= ncol; ++j) row.push_back(data(i, j));
    rows.push_back(row);
  }
  return rows;
}

// Of nine rows five are left out: for an age of NA, a score of ".", a status of nan, an empty time
// and an arm of na. Rows 1, 2, 5 and 7 remain.
TEST(StudyTable, RowsOfAnyOrderGoGroupOneFirstInFileOrderAndMissingRowsAreLeftOut) {
  // Rows of the two arms interleaved; status 2 is an event, 1 censored.
  // Missing values in used columns (every spelling) leave a row out; one in
  // the unused column "note" does not.
  const std::string text =
      "time,status,arm,age,score,note\n"
      "5,2, b ,40,1.5,\n"
      "3,1,a,50,2.5,x\n"
      "8,2,b,NA,3,x\n"
      "9,2,a,60,.,x\n"
      "4,2,\"a\",70,3.5,NA\n"
      "6,nan,b,41,1,x\n"
      "7,1,b,42,2,x\n"
      ",2,a,1,1,x\n"
      "2,2,na,1,1,x\n";
  const StudyTable table = read(text, veteranColumns());
  EXPECT_EQ(table.rowsRead, 9);
  EXPECT_EQ(table.rowsUsed, 4);
  EXPECT_EQ(table.rowsLeftOut, 5);
  // The first row used has the label " b ", which makes b group 1 once its blanks are trimmed. The
  // quoted "a" further down is likewise the same label as the plain one.
  EXPECT_EQ(table.groups[0].label, "b");
  EXPECT_EQ(table.groups[1].label, "a");
  EXPECT_EQ(table.groups[0].rows, 2);
  EXPECT_EQ(table.groups[0].events, 1);
  EXPECT_EQ(table.groups[1].rows, 2);
  EXPECT_EQ(table.groups[1].events, 1);
  // Status is recoded to 1 for an event and 0 for censored, and the label to 1 or 2. Group 1's
  // rows come first, and within a group the file's order is kept: 5 before 7, then 3 before 4.
  const std::vector<std::vector<double>> expected = {
      {5, 1, 1, 40, 1.5}, {7, 0, 1, 42, 2}, {3, 0, 2, 50, 2.5}, {4, 1, 2, 70, 3.5}};
  EXPECT_EQ(rowsOf(table), expected);
  ASSERT_EQ(table.means.size(), 2u);
  // Means run over the four rows used in both groups together: (40 + 42 + 50 + 70) / 4 = 50.5 and
  // (1.5 + 2 + 2.5 + 3.5) / 4 = 2.375.
  EXPECT_DOUBLE_EQ(table.means[0], 50.5);
  EXPECT_DOUBLE_EQ(table.means[1], 2.375);
  EXPECT_EQ(table.covariateNames, (std::vector<std::string>{"age", "score"}));
}

TEST(StudyTable, GroupsOptionSetsTheOrderAndCodesCompareAsNumbers) {
  ColumnChoice choice = veteranColumns();
  // Without this the first row would make b group 1; the option puts a there instead.
  choice.groups = {"a", "b"};
  // Compared as numbers, "2.0" matches both the "2" and the "02" in the file. Compared as text it
  // would match neither, and no row would be an event.
  choice.eventValue = "2.0";
  const StudyTable table =
      read("time,status,arm,age,score\n5,2,b,1,1\n3,1,a,2,2\n4,02,a,3,3\n", choice);
  EXPECT_EQ(table.groups[0].label, "a");
  EXPECT_EQ(table.groups[0].events, 1);
  const std::vector<std::vector<double>> expected = {
      {3, 0, 1, 2, 2}, {4, 1, 1, 3, 3}, {5, 1, 2, 1, 1}};
  EXPECT_EQ(rowsOf(table), expected);
}

TEST(StudyTable, WithoutHeaderColumnsAreNumbersAndTheDialoguesFileReads) {
  ColumnChoice choice;
  choice.time = "1";
  choice.status = "2";
  choice.group = "3";
  // Listed in reverse of the file on purpose: the covariate columns follow this choice, so the
  // first row gives 7 before 60. With no header the column numbers also become the names.
  choice.covariates = {"5", "4"};
  choice.header = false;
  // Fields are separated by runs of blanks, and blanks at the start of a line do not make an empty
  // first field. No event value is given, so 1 is read as the event and 0 as censored.
  const StudyTable table = read("  72  1  1  60  7\n 411  0  2  70  5\n 10 1 2 1 1\n", choice);
  EXPECT_EQ(table.covariateNames, (std::vector<std::string>{"5", "4"}));
  const std::vector<std::vector<double>> expected = {
      {72, 1, 1, 7, 60}, {411, 0, 2, 5, 70}, {10, 1, 2, 1, 1}};
  EXPECT_EQ(rowsOf(table), expected);
}

TEST(StudyTable, RowsLeftOutDecideNeitherCodesNorGroupsNorLevels) {
  // The first data row is left out for its time: its status 9 is not the
  // censored code, its label does not make "b" group 1, and its sex "X" is
  // no level; neither is the "Z" of a row left out for its age.
  const std::string text =
      "time,status,arm,age,sex\n"
      "NA,9,b,40,X\n"
      "5,2,a,41,F\n"
      "3,1,a,50,M\n"
      "8,2,b,,Z\n"
      "4,2,b,60,M\n"
      "6,1,b,55,F\n"
      "7,1,b,58,M\n";
  ColumnChoice choice = veteranColumns();
  choice.covariates = {"age", "sex"};
  const StudyTable table = read(text, choice);
  // The two rows left out are the first, for its time, and the fourth, for its empty age.
  EXPECT_EQ(table.rowsLeftOut, 2);
  EXPECT_EQ(table.groups[0].label, "a");
  // F is the first level and gets no column, so "sex=M" stands alone. Had X or Z counted as a
  // level, there would be further indicators here.
  EXPECT_EQ(table.covariateNames, (std::vector<std::string>{"age", "sex=M"}));
  const std::vector<std::vector<double>> expected = {
      {5, 1, 1, 41, 0}, {3, 0, 1, 50, 1}, {4, 1, 2, 60, 1}, {6, 0, 2, 55, 0}, {7, 0, 2, 58, 1}};
  EXPECT_EQ(rowsOf(table), expected);
}

TEST(StudyTable, FactorsGetOneIndicatorPerLevelButTheFirstInSortedOrder) {
  // Text levels sort by bytes (capitals first); --factors codes by value,
  // "2.0" the same level as "2" and named as it first appears.
  const std::string text =
      "time,status,arm,grade,stage\n"
      "5,2,x,b,10\n"
      "3,1,x,B,2\n"
      "8,2,y,a,1\n"
      "4,2,y,b,2.0\n"
      "9,1,y,a,1\n"
      "10,2,x,B,10\n"
      "11,1,y,b,2\n";
  ColumnChoice choice = veteranColumns();
  choice.group = "arm";
  choice.covariates = {"grade", "stage"};
  // The values of stage look like numbers, so it would be read as a numeric covariate unless it is
  // named as a factor.
  choice.factors = {"stage"};
  const StudyTable table = read(text, choice);
  // The first levels, "B" and "1", have no column: a row at both has zeros in all the indicators
  // of both factors.
  EXPECT_EQ(table.covariateNames,
            (std::vector<std::string>{"grade=a", "grade=b", "stage=2", "stage=10"}));
  ASSERT_EQ(table.covariates.size(), 2u);
  EXPECT_EQ(table.covariates[0].levels, (std::vector<std::string>{"B", "a", "b"}));
  // Sorted by value, 10 comes after 2; sorted as text it would come before. "2.0" adds no fourth
  // level and takes the name "2", which appears first.
  EXPECT_EQ(table.covariates[1].levels, (std::vector<std::string>{"1", "2", "10"}));
  // Counted from 0 among the covariate columns: grade takes 0 and 1, so stage begins at 2.
  EXPECT_EQ(table.covariates[1].firstColumn, 2);
  const std::vector<std::vector<double>> expected = {{5, 1, 1, 0, 1, 0, 1},
                                                     {3, 0, 1, 0, 0, 1, 0},
                                                     {10, 1, 1, 0, 0, 0, 1},
                                                     {8, 1, 2, 1, 0, 0, 0},
                                                     {4, 1, 2, 0, 1, 1, 0},
                                                     {9, 0, 2, 1, 0, 0, 0},
                                                     {11, 0, 2, 0, 1, 1, 0}};
  EXPECT_EQ(rowsOf(table), expected);
  // The mean of an indicator is the share of rows at its level. Two of the seven rows have grade
  // a, three have grade b, three have stage 2 and two have stage 10.
  EXPECT_EQ(table.means, (std::vector<double>{2.0 / 7, 3.0 / 7, 3.0 / 7, 2.0 / 7}));
}

TEST(StudyTable, GroupsChooseTwoOfSeveralLabelsAndTheOthersAreCounted) {
  ColumnChoice choice = veteranColumns();
  // The order is the reverse of the labels' first appearance in the file, so c has to become group
  // 1 although a is met first.
  choice.groups = {"c", "a"};
  const StudyTable table = read(
      "time,status,arm,age,score\n"
      "5,2,a,1,1\n3,1,b,2,2\n4,2,c,3,3\n6,2,b,NA,1\n7,1,a,4,4\n9,2,c,5,5\n",
      choice);
  EXPECT_EQ(table.rowsRead, 6);
  EXPECT_EQ(table.rowsUsed, 4);
  // The row of group b with age NA counts here as left out and not under the other groups, so no
  // row is counted twice: 4 used + 1 left out + 1 of another group = 6 read.
  EXPECT_EQ(table.rowsLeftOut, 1);
  EXPECT_EQ(table.rowsOtherGroups, 1);
  EXPECT_EQ(table.groups[0].label, "c");
  EXPECT_EQ(table.groups[1].label, "a");
  const std::vector<std::vector<double>> expected = {
      {4, 1, 1, 3, 3}, {9, 1, 1, 5, 5}, {5, 1, 2, 1, 1}, {7, 0, 2, 4, 4}};
  EXPECT_EQ(rowsOf(table), expected);
}

TEST(StudyTable, SeveralCensoredCodesDecimalCommasAndEmptyFieldsBeyondTheHeader) {
  ColumnChoice choice = veteranColumns();
  choice.eventValue = "dead";
  // Both codes become status 0. Since the codes are words, nothing but the choice says which of
  // them mean censored.
  choice.censoredValues = {"censored", "transplant"};
  choice.decimalComma = true;
  // The second row ends in two extra empty fields, which are accepted although the header has
  // five. The last row combines a decimal comma with an exponent: "1,5e1" is 15.
  const StudyTable table = read(
      "time;status;arm;age;score\n"
      "13,1;dead;a;40,5;1\n"
      "2;transplant;a;41;-0,25;;\n"
      "7,75;censored;b;42;2\n"
      "1e1;dead;b;43;1,5e1\n",
      choice);
  const std::vector<std::vector<double>> expected = {
      {13.1, 1, 1, 40.5, 1}, {2, 0, 1, 41, -0.25}, {7.75, 0, 2, 42, 2}, {10, 1, 2, 43, 15}};
  EXPECT_EQ(rowsOf(table), expected);
}

// Without --event-value the status codes are read as R's Surv reads a
// column that read.csv has typed: each line of the peer file is four codes
// (rows of groups a, a, b, b) and R's statuses, or "refused" where Surv
// refuses the column or makes a code NA (make_status_reference.R).
TEST(StudyTable, StatusCodesWithoutEventValueAreReadAsRsSurvReadsThem) {
  std::ifstream peer(std::string(PCTDIFF_PEER_DIR) + "/status_codes.txt");
  ASSERT_TRUE(peer) << "no status_codes.txt";
  ColumnChoice choice = veteranColumns();
  // Drops the "2" set by veteranColumns, so that the codes alone decide the reading.
  choice.eventValue.reset();
  choice.covariates = {"age"};
  int cases = 0;
  // The counter sits in the loop header, so refused lines, which leave through continue, are
  // counted as well.
  for (std::string line; std::getline(peer, line); ++cases) {
    const std::vector<std::string> parts = splitAt(line, '|');
    ASSERT_EQ(parts.size(), 2u) << line;
    const std::vector<std::string> codes = splitAt(parts[0], ',');
    ASSERT_EQ(codes.size(), 4u) << line;
    std::string text = "time,status,arm,age\n";
    // Times rise from 1 to 4 and the groups are a, a, b, b, so the table keeps the file's row
    // order and statuses can be compared by position. The ages 40, 43, 52 and 67 do not lie on a
    // line with the times.
    for (int r = 0; r < 4; ++r) {
      text += std::to_string(r + 1) + "," + codes[static_cast<std::size_t>(r)] + "," +
              (r < 2 ? "a" : "b") + "," + std::to_string(40 + 3 * r * r) + "\n";
    }
    if (parts[1] == "refused") {
      const std::string message = problemOf(text, choice);
      EXPECT_NE(message.find("--event-value"), std::string::npos) << line << ": " << message;
      // The message has to quote each distinct code, so that the user can see what to choose from;
      // the set avoids looking for a repeated code twice.
      for (const std::string& code : std::set<std::string>(codes.begin(), codes.end())) {
        EXPECT_NE(message.find("\"" + code + "\""), std::string::npos) << line << ": " << message;
      }
      continue;
    }
    std::vector<double> expected;
    for (const std::string& status : splitAt(parts[1], ' ')) expected.push_back(std::stod(status));
    const std::vector<std::vector<double>> rows = rowsOf(read(text, choice));
    std::vector<double> statuses;
    // Index 1 is the status column of the engine's layout.
    for (const std::vector<double>& row : rows) statuses.push_back(row[1]);
    EXPECT_EQ(statuses, expected) << line;
  }
  // Guards against a truncated peer file, which would otherwise pass by checking fewer lines.
  EXPECT_EQ(cases, 21);
}

TEST(StudyTable, TheStatusReadingIsReportedAndRowsLeftOutDecideNothing) {
  struct Case {
    const char* name;
    std::string rows;
    std::vector<std::string> groups;
    std::optional<std::string> eventValue;
    StatusReading reading;
    // Codes as spelled in the file, in order of first appearance among the rows used. Numerically
    // equal spellings are reported once, so "0" and "0.0" give "0", while logical spellings such
    // as "TRUE" and "T" are both listed.
    std::vector<std::string> event;
    std::vector<std::string> censored;
    // Empty for a 0/1 reading and for a given event value, where there is nothing to tell the
    // user.
    std::string said;  // statusReadingText
  };
  const Case cases[] = {
      {"1/2, a row left out for its age holding 0",
       "1,2,a,1\n2,1,a,2\n3,2,b,4\n4,1,b,3\n5,0,b,NA\n",
       {},
       std::nullopt,
       StatusReading::kOneTwo,
       {"2"},
       {"1"},
       "\"2\" = event, \"1\" = censored (codes 1/2 read as R's Surv reads them)"},
      {"2 only, a row of another group holding 3",
       "1,2,a,1\n2,2,a,2\n3,2,b,4\n4,3,c,3\n",
       {"a", "b"},
       std::nullopt,
       StatusReading::kOneTwo,
       {"2"},
       {},
       "\"2\" = event (codes 1/2 read as R's Surv reads them)"},
      {"0/1, said nowhere",
       "1,1,a,1\n2,0,a,2\n3,1,b,4\n4,0.0,b,3\n",
       {},
       std::nullopt,
       StatusReading::kZeroOne,
       {"1"},
       {"0"},
       ""},
      {"logical, two spellings",
       "1,TRUE,a,1\n2,F,a,2\n3,T,b,4\n4,FALSE,b,3\n",
       {},
       std::nullopt,
       StatusReading::kLogical,
       {"TRUE", "T"},
       {"F", "FALSE"},
       "\"TRUE\" and \"T\" = event, \"F\" and \"FALSE\" = censored (logical codes read as R "
       "reads them)"},
      {"--event-value 1 on codes 1/2 reads 1 as the event, as it always did",
       "1,2,a,1\n2,1,a,2\n3,2,b,4\n4,1,b,3\n",
       {},
       "1",
       StatusReading::kGiven,
       {"1"},
       {"2"},
       ""},
  };
  for (const Case& c : cases) {
    ColumnChoice choice = veteranColumns();
    choice.covariates = {"age"};
    // Replaces the "2" of veteranColumns even when the case holds no value, so nullopt does reach
    // the reader.
    choice.eventValue = c.eventValue;
    choice.groups = c.groups;
    const StudyTable table = read("time,status,arm,age\n" + c.rows, choice);
    EXPECT_EQ(table.statusCodes.reading, c.reading) << c.name;
    EXPECT_EQ(table.statusCodes.event, c.event) << c.name;
    EXPECT_EQ(table.statusCodes.censored, c.censored) << c.name;
    EXPECT_EQ(statusReadingText(table.statusCodes), c.said) << c.name;
  }
}

// A file written with decimal commas, read without --decimal-comma: its
// numbers are refused with the hint before anything is decided, while text
// factors of the same file are read.
TEST(StudyTable, DecimalCommasWithoutTheOptionAreRefusedWithTheHint) {
  // As R's write.csv2 writes a data frame: quoted names and labels, row
  // names first, integer times, a semicolon between fields.
  const std::string csv2 =
      "\"\";\"time\";\"status\";\"arm\";\"hgb\";\"sex\"\n"
      "\"1\";5;1;\"a\";13,1;\"F\"\n"
      "\"2\";3;0;\"a\";12;\"M\"\n"
      "\"3\";8;1;\"b\";9,75;\"F\"\n"
      "\"4\";4;1;\"b\";11,5;\"M\"\n"
      "\"5\";6;1;\"b\";10;\"F\"\n";
  ColumnChoice choice = veteranColumns();
  choice.eventValue.reset();
  // Sex is listed before hgb, yet the refusal names hgb: the text column is a valid factor and is
  // not what stops the reading. The same order shows again in the columns of the table read below.
  choice.covariates = {"sex", "hgb"};
  EXPECT_EQ(problemOf(csv2, choice),
            "study.csv:2: column \"hgb\": \"13,1\" is not a number with a decimal point; "
            "--decimal-comma reads the file's numbers with a decimal comma");
  // The file and the rest of the choice stay the same, so the option alone turns the refusal into
  // a table. Values without a comma, such as 12 and 10, are read as before.
  choice.decimalComma = true;
  const StudyTable table = read(csv2, choice);
  EXPECT_EQ(table.covariateNames, (std::vector<std::string>{"sex=M", "hgb"}));
  const std::vector<std::vector<double>> expected = {{5, 1, 1, 0, 13.1},
                                                     {3, 0, 1, 1, 12},
                                                     {8, 1, 2, 0, 9.75},
                                                     {4, 1, 2, 1, 11.5},
                                                     {6, 1, 2, 0, 10}};
  EXPECT_EQ(rowsOf(table), expected);

  choice.decimalComma = false;
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"every value with a decimal comma",
       "time;status;arm;hgb\n5;1;a;13,1\n3;0;a;12,5\n8;1;b;9,75\n4;1;b;11,5\n",
       "study.csv:2: column \"hgb\": \"13,1\""},
      {"a time with a decimal comma",
       "time;status;arm;hgb\n5;1;a;13\n3,5;0;a;12\n8;1;b;9\n4;1;b;11\n",
       "study.csv:3: column \"time\": \"3,5\" is not a number with a decimal point; "
       "--decimal-comma"},
      {"a decimal comma before other text",
       "time;status;arm;hgb\n5;1;a;13\n3;0;a;high\n8;1;b;9,5\n4;1;b;11\n",
       "study.csv:4: column \"hgb\": \"9,5\" is not a number with a decimal point; "
       "--decimal-comma"},
      {"under tabs",
       "time\tstatus\tarm\thgb\n5\t1\ta\t13\n3\t0\ta\t1,5\n8\t1\tb\t9\n4\t1\tb\t11\n",
       "study.csv:3: column \"hgb\": \"1,5\" is not a number with a decimal point; "
       "--decimal-comma"},
  };
  choice.covariates = {"hgb"};
  for (const Case& c : cases) {
    // rfind with position 0 matches at the start alone, so each message is a required beginning
    // and the rest of the text is left free.
    EXPECT_EQ(problemOf(c.text, choice).rfind(c.message, 0), 0u)
        << c.name << ": " << problemOf(c.text, choice);
  }
}

// Other text in a covariate column makes it a factor, so without a refusal "Inf" could turn age
// into one. The spellings vary the case and the sign, and the message repeats the field as
// written.
TEST(StudyTable, InfinityIsNoFiniteNumberAndNoLevel) {
  ColumnChoice choice = veteranColumns();
  choice.covariates = {"age"};
  for (const char* infinity : {"Inf", "-inf", "INFINITY", "+Inf"}) {
    EXPECT_EQ(
        problemOf(
            "time,status,arm,age\n1,2,a,1\n2,1,a," + std::string(infinity) + "\n3,2,b,4\n4,2,b,3\n",
            choice),
        "study.csv:3: column \"age\": \"" + std::string(infinity) + "\" is not a finite number");
  }
}

// A factor of about as many levels as rows (an identifier) is refused
// before its indicator columns are made; one of many levels is read with
// one warning.
TEST(StudyTable, FactorsOfHalfAsManyLevelsAsRowsAreRefusedAndManyLevelsWarnedOnce) {
  ColumnChoice choice = veteranColumns();
  choice.covariates = {"age", "id"};
  // The id runs through p0, p1 and so on by r % levels, so all the levels occur as long as there
  // are at least as many rows. Both groups and both status codes occur too, which leaves the
  // factor as the one thing that can be refused.
  const auto study = [](int rows, int levels) {
    std::string text = "time,status,arm,age,id\n";
    for (int r = 0; r < rows; ++r) {
      text += std::to_string(r + 1) + "," + (r % 3 == 0 ? "1" : "2") + "," +
              (r % 2 == 0 ? "a" : "b") + "," + std::to_string(r % 7) + ",p" +
              std::to_string(r % levels) + "\n";
    }
    return text;
  };
  // Sits exactly on the limit: 100 levels are not fewer than half of 200 rows. One more row makes
  // the half 100.5, and the same factor is accepted.
  EXPECT_EQ(problemOf(study(200, 100), choice),
            "study.csv: column \"id\": a factor of 100 levels in 200 rows used; a factor needs "
            "fewer levels than half the rows (an identifier is no covariate)");
  EXPECT_EQ(problemOf(study(201, 100), choice), "");
  const StudyTable many = read(study(201, 100), choice);
  EXPECT_EQ(many.warnings,
            (std::vector<std::string>{"column \"id\": a factor of 100 levels (99 indicator "
                                      "columns) in 201 rows used"}));
  // One column for age and 99 for id, whose first level has none.
  EXPECT_EQ(many.nef(), 100);
  // A factor of exactly kManyFactorLevels levels draws no warning yet. The constant must also stay
  // below half of the 201 rows here, or the read would throw instead.
  const StudyTable few = read(study(201, kManyFactorLevels), choice);
  EXPECT_TRUE(few.warnings.empty());
}

// A spelling counts when it is the whole field after blanks are trimmed, so "NA1" and ".." are
// ordinary values. "none" and "-" are not missing either, and a row that holds one of them is not
// left out for it.
TEST(StudyTable, MissingSpellings) {
  for (const char* text : {"", "  ", "NA", "na", "NaN", "nan", "NAN", ".", " . "}) {
    EXPECT_TRUE(isMissing(text)) << '"' << text << '"';
  }
  for (const char* text : {"0", "N", "..", "NA1", "-", "none"}) {
    EXPECT_FALSE(isMissing(text)) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace pctdiff::batch
