// The study table: which rows are used, how groups and status codes become
// the engine's layout, and the means of the rows used.

#include "batch/study_table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "numeric/column_major.h"

namespace pctdiff::batch {
namespace {

// The base choice that most tests alter. It sets no group order and no censored codes, so those
// come from the rows unless a test adds them.
ColumnChoice veteranColumns() {
  ColumnChoice choice;
  choice.time = "time";
  choice.status = "status";
  choice.group = "arm";
  choice.covariates = {"age", "score"};
  choice.eventValue = "2";
  return choice;
}

// The text is read from memory; "study.csv" is only the name handed to the reader, and no such
// file is opened.
StudyTable read(const std::string& text, const ColumnChoice& choice) {
  std::istringstream in(text);
  return readStudyTable(in, "study.csv", choice);
}

// The data matrix row by row.
std::vector<std::vector<double>> rowsOf(const StudyTable& table) {
  const int n = table.rowsUsed;
  // Three columns come before the covariates: time, event (1 or 0) and group (1 or 2).
  const int ncol = table.nef() + 3;
  // The matrix is stored by columns and indexed from 1, hence the loops from 1 to n. With 4 rows,
  // the group of row 2 is data(2, 3), element 2 * 4 + 1 = 9 of the vector.
  ColMajor<const double> data(table.data.data(), n);
  std::vector<std::vector<double>> rows;
  for (int i = 1; i <= n; ++i) {
    std::vector<double> row;
    for (int j = 1; j <= ncol; ++j) row.push_back(data(i, j));
    rows.push_back(row);
  }
  return rows;
}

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
  // The times of the rows used are 5, 3, 4 and 7. The others lack, in file order, an age, a score,
  // a status, a time and an arm. The first row used is in arm b, which makes b group 1.
  const StudyTable table = read(text, veteranColumns());
  EXPECT_EQ(table.rowsRead, 9);
  EXPECT_EQ(table.rowsUsed, 4);
  EXPECT_EQ(table.rowsLeftOut, 5);
  EXPECT_EQ(table.groups[0].label, "b");
  EXPECT_EQ(table.groups[1].label, "a");
  EXPECT_EQ(table.groups[0].rows, 2);
  EXPECT_EQ(table.groups[0].events, 1);
  EXPECT_EQ(table.groups[1].rows, 2);
  EXPECT_EQ(table.groups[1].events, 1);
  const std::vector<std::vector<double>> expected = {
      {5, 1, 1, 40, 1.5}, {7, 0, 1, 42, 2}, {3, 0, 2, 50, 2.5}, {4, 1, 2, 70, 3.5}};
  EXPECT_EQ(rowsOf(table), expected);
  ASSERT_EQ(table.means.size(), 2u);
  // (40 + 42 + 50 + 70) / 4 = 50.5 and (1.5 + 2 + 2.5 + 3.5) / 4 = 2.375; the ages and scores of
  // rows left out don't enter.
  EXPECT_DOUBLE_EQ(table.means[0], 50.5);
  EXPECT_DOUBLE_EQ(table.means[1], 2.375);
  EXPECT_EQ(table.covariateNames, (std::vector<std::string>{"age", "score"}));
}

TEST(StudyTable, GroupsOptionSetsTheOrderAndCodesCompareAsNumbers) {
  ColumnChoice choice = veteranColumns();
  choice.groups = {"a", "b"};
  // "2.0" has to match both "2" and "02" in the file, which a comparison of texts would miss.
  choice.eventValue = "2.0";
  const StudyTable table =
      read("time,status,arm,age,score\n5,2,b,1,1\n3,1,a,2,2\n4,02,a,3,3\n", choice);
  // The file starts with arm b, so only the groups option can put a first.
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
  // Covariates keep the order chosen, not that of the file: the first row ends in 60 7 and gives
  // 7, 60. Without a header the column numbers also serve as names.
  choice.covariates = {"5", "4"};
  choice.header = false;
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
      "6,1,b,55,F\n";
  // Had the 9 counted as a status code, the rows would hold three codes with no way to tell which
  // ones mean censored. Of the rows used, sex has the levels F and M, so the one indicator is
  // sex=M.
  ColumnChoice choice = veteranColumns();
  choice.covariates = {"age", "sex"};
  const StudyTable table = read(text, choice);
  EXPECT_EQ(table.rowsLeftOut, 2);
  EXPECT_EQ(table.groups[0].label, "a");
  EXPECT_EQ(table.covariateNames, (std::vector<std::string>{"age", "sex=M"}));
  const std::vector<std::vector<double>> expected = {
      {5, 1, 1, 41, 0}, {3, 0, 1, 50, 1}, {4, 1, 2, 60, 1}, {6, 0, 2, 55, 0}};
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
      "4,2,y,b,2.0\n";
  ColumnChoice choice = veteranColumns();
  choice.group = "arm";
  choice.covariates = {"grade", "stage"};
  choice.factors = {"stage"};
  const StudyTable table = read(text, choice);
  EXPECT_EQ(table.covariateNames,
            (std::vector<std::string>{"grade=a", "grade=b", "stage=2", "stage=10"}));
  ASSERT_EQ(table.covariates.size(), 2u);
  EXPECT_EQ(table.covariates[0].levels, (std::vector<std::string>{"B", "a", "b"}));
  // Ordered by value; sorting by bytes would put "10" before "2".
  EXPECT_EQ(table.covariates[1].levels, (std::vector<std::string>{"1", "2", "10"}));
  // Counted from 0 among the covariate columns: grade takes columns 0 and 1, so stage starts at 2.
  EXPECT_EQ(table.covariates[1].firstColumn, 2);
  // The reference levels B and 1 have no column, so a row that has them holds zeros there. The
  // first row, grade b and stage 10, becomes 0, 1, 0, 1.
  const std::vector<std::vector<double>> expected = {
      {5, 1, 1, 0, 1, 0, 1}, {3, 0, 1, 0, 0, 1, 0}, {8, 1, 2, 1, 0, 0, 0}, {4, 1, 2, 0, 1, 1, 0}};
  EXPECT_EQ(rowsOf(table), expected);
  // The mean of an indicator is the share of rows at its level: one row of four has grade a,
  // giving 0.25.
  EXPECT_EQ(table.means, (std::vector<double>{0.25, 0.5, 0.5, 0.25}));
}

TEST(StudyTable, GroupsChooseTwoOfSeveralLabelsAndTheOthersAreCounted) {
  ColumnChoice choice = veteranColumns();
  choice.groups = {"c", "a"};
  const StudyTable table = read(
      "time,status,arm,age,score\n"
      "5,2,a,1,1\n3,1,b,2,2\n4,2,c,3,3\n6,2,b,NA,1\n7,1,a,4,4\n9,2,c,5,5\n",
      choice);
  // Each row is counted once: 4 used + 1 left out + 1 of another group = 6. The arm b row with a
  // missing age counts as left out, not as another group.
  EXPECT_EQ(table.rowsRead, 6);
  EXPECT_EQ(table.rowsUsed, 4);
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
  choice.censoredValues = {"censored", "transplant"};
  // With the comma as decimal sign the fields are split at semicolons. Exponents still work, so
  // "1,5e1" is 15. The two empty fields after -0,25 lie beyond the header and are accepted.
  choice.decimalComma = true;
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

TEST(StudyTable, MissingSpellings) {
  // Blanks around a spelling are ignored, but the whole field must match: "." is missing, while
  // ".." and "NA1" are values.
  for (const char* text : {"", "  ", "NA", "na", "NaN", "nan", "NAN", ".", " . "}) {
    EXPECT_TRUE(isMissing(text)) << '"' << text << '"';
  }
  for (const char* text : {"0", "N", "..", "NA1", "-", "none"}) {
    EXPECT_FALSE(isMissing(text)) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace pctdiff::batch
