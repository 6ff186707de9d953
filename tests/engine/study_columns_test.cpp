/*
 * Builds small studies by hand, passes them with a StudyChoice to buildStudy, and checks either
 * the refusal or the table and warnings that come back. Helpers make columns in the different cell
 * forms, study() joins them, and many tests start from eightRows() and change a cell or a column.
 * The choice is checked before the cells; then rows with missing values drop out, and the rest
 * decide groups, status codes and factor levels. The table's data is stored column after column
 * with the first group's rows first, so the expected values are indexed by column times rows used.
 */
#include "engine/study_columns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace pctdiff {
namespace {

using Kind = StudyProblemKind;

// R's NA among a factor's codes.
constexpr int kRMissingCode = std::numeric_limits<int>::min();

// A column of texts as a file holds them.
StudyColumn texts(const std::string& name, std::vector<std::string> cells) {
  // The form is left at its default, which therefore has to mean cells held as texts.
  StudyColumn column;
  column.name = name;
  column.texts = std::move(cells);
  return column;
}

// The form has to name the vector that is filled, here the numbers; the other cell vectors stay
// empty.
StudyColumn numbers(const std::string& name, std::vector<double> cells) {
  StudyColumn column;
  column.name = name;
  column.form = CellForm::kNumbers;
  column.numbers = std::move(cells);
  return column;
}

// Codes count from 1: {1, 2, 1} with labels {"a", "b"} reads a, b, a. A code outside the labels,
// such as 0 or kRMissingCode, is a missing cell.
StudyColumn codes(const std::string& name,
                  std::vector<int> cells,
                  std::vector<std::string> labels) {
  StudyColumn column;
  column.name = name;
  column.form = CellForm::kCodes;
  column.codes = std::move(cells);
  column.labels = std::move(labels);
  return column;
}

// Rows numbered as a file's lines after its header: 2, 3, ...
StudyColumns study(StudyColumn time,
                   StudyColumn status,
                   StudyColumn group,
                   std::vector<StudyColumn> covariates) {
  StudyColumns columns;
  // This has to come before the moves below, since the row count is taken from the time column.
  for (std::size_t i = 0; i < time.size(); ++i) columns.rows.push_back(static_cast<int>(i) + 2);
  columns.time = std::move(time);
  columns.status = std::move(status);
  columns.group = std::move(group);
  columns.covariates = std::move(covariates);
  return columns;
}

// Eight rows, two groups of four, each with events; `x` a number.
StudyColumns eightRows() {
  // Group a holds the rows at index 0, 2, 4 and 6, all events; group b the others, with events at
  // 3 and 7. Changing one of b's cells can therefore leave it short of rows or events.
  return study(texts("t", {"1", "2", "3", "4", "5", "6", "7", "8"}),
               texts("s", {"1", "0", "1", "1", "1", "0", "1", "1"}),
               texts("g", {"a", "b", "a", "b", "a", "b", "a", "b"}),
               {texts("x", {"10", "20", "30", "40", "50", "60", "70", "80"})});
}

// The columns with one text of a column replaced.
StudyColumns withText(StudyColumns columns, int column, std::size_t row, const std::string& text) {
  // Columns are numbered 0 time, 1 status, 2 group and from 3 on the covariates. The study is
  // taken by value, so the caller's copy stays as it was. The row is a 0-based index: index 3 is
  // reported as row 5.
  StudyColumn& cells = column == 0   ? columns.time
                       : column == 1 ? columns.status
                       : column == 2 ? columns.group
                                     : columns.covariates[static_cast<std::size_t>(column - 3)];
  cells.texts[row] = text;
  return columns;
}

TEST(StudyColumns, EachProblemNamesItsKindColumnRowAndValue) {
  StudyChoice none;
  StudyChoice eventTwo;
  // The rows hold only the codes 0 and 1, so this event value is valid in itself but matches no
  // cell.
  eventTwo.eventValue = "2";
  StudyChoice listed;
  listed.eventValue = "1";
  listed.censoredValues = {"0"};
  StudyChoice groupsAC;
  groupsAC.groups = {"a", "c"};
  StudyChoice asFactor;
  asFactor.factors = {"x"};
  StudyColumns oneLevel = eightRows();
  oneLevel.covariates[0].texts.assign(8, "u");
  StudyColumns threeGroups = withText(eightRows(), 2, 5, "c");
  StudyColumns allMissing = eightRows();
  allMissing.time.texts.assign(8, "NA");
  // The only row of group c has an empty time, so c is present in the file but not among the rows
  // used.
  StudyColumns leftOutC = withText(withText(eightRows(), 2, 5, "c"), 0, 5, "");
  StudyColumns noEvents = eightRows();
  // Every row of group a is an event and none of group b, so the refusal has to name b.
  noEvents.status.texts = {"1", "0", "1", "0", "1", "0", "1", "0"};
  StudyColumns multiLine = withText(eightRows(), 3, 4, "abc");
  // Gives this column's cells row numbers of their own. The text "abc" at index 4 stands in row 6
  // by the study's numbering but is reported as row 7 from this list.
  multiLine.covariates[0].cellRows = {2, 3, 4, 5, 7, 8, 9, 10};
  struct Case {
    const char* name;
    StudyColumns columns;
    StudyChoice choice;
    Kind kind;
    std::string column;
    // Stays 0 where the problem concerns a whole column or study rather than one cell.
    int row;
    std::string value;
  };
  // Each entry spoils one thing and expects one kind. The same stray status "9" at index 3 gives
  // three different outcomes elsewhere in the list depending on what the choice says: not listed
  // when both sides are given, a third code when only the event is.
  const std::vector<Case> cases = {
      {"no rows",
       study(texts("t", {}), texts("s", {}), texts("g", {}), {texts("x", {})}),
       none,
       Kind::kNoRows,
       "",
       0,
       ""},
      {"no usable row", allMissing, none, Kind::kNoUsableRow, "", 0, ""},
      {"absent label", eightRows(), groupsAC, Kind::kGroupLabelAbsent, "g", 0, "c"},
      {"label only in rows left out", leftOutC, groupsAC, Kind::kGroupOnlyLeftOut, "g", 0, "c"},
      {"one group",
       withText(
           withText(withText(withText(eightRows(), 2, 1, "a"), 2, 3, "a"), 2, 5, "a"), 2, 7, "a"),
       none,
       Kind::kOneGroup,
       "g",
       0,
       "a"},
      {"three groups", threeGroups, none, Kind::kManyGroups, "g", 0, ""},
      {"event code absent", eightRows(), eventTwo, Kind::kEventCodeAbsent, "s", 0, ""},
      {"code not listed",
       withText(eightRows(), 1, 3, "9"),
       listed,
       Kind::kCodeNotListed,
       "s",
       5,
       "9"},
      {"third code",
       withText(eightRows(), 1, 3, "9"),
       StudyChoice{{}, "1", {}, {}},
       Kind::kThirdCode,
       "s",
       5,
       "9"},
      {"no Surv coding", withText(eightRows(), 1, 3, "3"), none, Kind::kStatusNotSurv, "s", 0, ""},
      {"time no number",
       withText(eightRows(), 0, 2, "soon"),
       none,
       Kind::kNotNumber,
       "t",
       4,
       "soon"},
      {"time infinite",
       withText(eightRows(), 0, 6, "-Inf"),
       none,
       Kind::kNotFinite,
       "t",
       8,
       "-Inf"},
      {"covariate of numbers and text", multiLine, none, Kind::kMixedCovariate, "x", 7, "abc"},
      {"factor of one level", oneLevel, none, Kind::kOneLevel, "x", 0, "u"},
      {"identifier as a factor", eightRows(), asFactor, Kind::kTooManyLevels, "x", 0, ""},
      {"group without events", noEvents, none, Kind::kNoEvents, "", 0, "b"},
  };
  for (const Case& c : cases) {
    const StudyBuild build = buildStudy(c.columns, c.choice);
    // Stops the test here, because the lines below dereference the refusal.
    ASSERT_TRUE(build.refusal.has_value()) << c.name;
    EXPECT_EQ(build.refusal->kind, c.kind) << c.name;
    // These choices are sound in themselves and fail only against the cells, which sets them apart
    // from what checkStudyChoice refuses.
    EXPECT_FALSE(build.refusal->aboutChoice()) << c.name;
    EXPECT_EQ(build.refusal->column, c.column) << c.name;
    EXPECT_EQ(build.refusal->row, c.row) << c.name;
    EXPECT_EQ(build.refusal->value, c.value) << c.name;
  }
}

TEST(StudyColumns, ProblemsCarryTheDetailsTheirMessagesNeed) {
  StudyChoice eventOnly;
  eventOnly.eventValue = "1";
  // The event is given as 1 but no censored values, so the first other code read, "0.0" at index
  // 1, is taken as censored, and the "9" at index 3 is one code too many.
  const StudyBuild third =
      buildStudy(withText(withText(eightRows(), 1, 3, "9"), 1, 1, "0.0"), eventOnly);
  ASSERT_TRUE(third.refusal);
  EXPECT_EQ(third.refusal->event, "1");
  // "0.0" stands for the code 0 of row 3, first read as censored.
  EXPECT_EQ(third.refusal->other, "0.0");
  EXPECT_EQ(third.refusal->otherRow, 3);
  const StudyBuild many = buildStudy(withText(eightRows(), 2, 5, "c"), {});
  ASSERT_TRUE(many.refusal);
  // The message has to list all the labels found, which a single value could not hold.
  EXPECT_EQ(many.refusal->texts, (std::vector<std::string>{"a", "b", "c"}));
  StudyChoice asFactor;
  asFactor.factors = {"x"};
  const StudyBuild levels = buildStudy(eightRows(), asFactor);
  ASSERT_TRUE(levels.refusal);
  // Eight different numbers in eight rows give as many levels as rows, and both counts are carried
  // so that a message can compare them.
  EXPECT_EQ(levels.refusal->count, 8u);
  EXPECT_EQ(levels.refusal->rowsUsed, 8);
}

TEST(StudyColumns, TheChoiceIsCheckedOnItsOwn) {
  // The braces in the calls fill the choice in the order factors, event value, censored values,
  // groups. The covariate names default to x alone, so that a case can leave them out.
  const auto problem = [](StudyChoice choice, std::vector<std::string> covariates = {"x"}) {
    return checkStudyChoice(choice, covariates, false);
  };
  EXPECT_FALSE(problem({}));
  EXPECT_EQ(problem({}, {})->kind, Kind::kNoCovariate);
  // A factor has to be among the covariates, and y is not.
  EXPECT_EQ(problem({{"y"}, {}, {}, {}})->choice, StudyChoicePart::kFactors);
  // An event value given as an empty text is refused, while one not given at all, as in the first
  // call, is accepted.
  EXPECT_EQ(problem({{}, "", {}, {}})->choice, StudyChoicePart::kEventValue);
  EXPECT_EQ(problem({{}, {}, {""}, {}})->choice, StudyChoicePart::kCensoredValues);
  // Without an event value the event code is 1, and "1.0" is that code.
  EXPECT_EQ(problem({{}, {}, {"1.0"}, {}})->kind, Kind::kCensoredIsEvent);
  // Two entries are not enough; the labels have to differ.
  EXPECT_EQ(problem({{}, {}, {}, {"a", "a"}})->kind, Kind::kGroupsNotTwo);
  EXPECT_EQ(problem({{}, {}, {}, {"a"}})->choice, StudyChoicePart::kGroups);
  // A build refuses the choice before it looks at the cells.
  const StudyBuild build = buildStudy(eightRows(), {{"y"}, {}, {}, {}});
  ASSERT_TRUE(build.refusal);
  EXPECT_TRUE(build.refusal->aboutChoice());
}

TEST(StudyColumns, StatusCodesAreReadAsSurvReadsThemUnlessGiven) {
  struct Case {
    std::vector<std::string> codes;
    StudyChoice choice;
    StatusReading reading;
    // Expected events in the order of the input rows; the table's order is applied when comparing.
    std::vector<double> status;
  };
  // Without a choice the set of codes decides the reading: 0 and 1, 1 and 2, or logical words,
  // whose spellings may be mixed. With an event value the reading is "given", and the censored
  // codes may be listed, as c and x are, or left to be the one other code.
  const std::vector<Case> cases = {
      {{"1", "0", "1", "1", "1", "0", "1", "1"},
       {},
       StatusReading::kZeroOne,
       {1, 0, 1, 1, 1, 0, 1, 1}},
      {{"2", "1", "2", "2", "2", "1", "2", "2"},
       {},
       StatusReading::kOneTwo,
       {1, 0, 1, 1, 1, 0, 1, 1}},
      {{"TRUE", "F", "T", "TRUE", "TRUE", "FALSE", "T", "T"},
       {},
       StatusReading::kLogical,
       {1, 0, 1, 1, 1, 0, 1, 1}},
      // Every code an event: 1 alone is read 0/1.
      {{"1", "1", "1", "1", "1", "1", "1", "1"},
       {},
       StatusReading::kZeroOne,
       {1, 1, 1, 1, 1, 1, 1, 1}},
      {{"d", "c", "d", "d", "d", "x", "d", "d"},
       {{}, "d", {"c", "x"}, {}},
       StatusReading::kGiven,
       {1, 0, 1, 1, 1, 0, 1, 1}},
      {{"dead", "alive", "dead", "dead", "dead", "alive", "dead", "dead"},
       {{}, "dead", {}, {}},
       StatusReading::kGiven,
       {1, 0, 1, 1, 1, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    StudyColumns columns = eightRows();
    columns.status.texts = c.codes;
    const StudyBuild build = buildStudy(columns, c.choice);
    ASSERT_FALSE(build.refusal) << c.codes[0];
    EXPECT_EQ(build.table.statusCodes.reading, c.reading) << c.codes[0];
    // Group a's rows (0, 2, 4, 6) first, then group b's.
    const std::vector<std::size_t> order = {0, 2, 4, 6, 1, 3, 5, 7};
    // Status is the table's second column, so it starts at 8 with eight rows. Table row 4 is input
    // row 1, group b's first, and is censored in most of these cases.
    for (std::size_t r = 0; r < 8; ++r) {
      EXPECT_EQ(build.table.data[8 + r], c.status[order[r]]) << c.codes[0] << " row " << r;
    }
  }
}

TEST(StudyColumns, FactorsAreCodedAlikeFromTextsAndFromLabelsByCode) {
  // Levels in byte order (numbers by value), the first the reference; the
  // group labels in order of first appearance.
  StudyColumns fromTexts = eightRows();
  // The cells of "cell" are words and make it a factor by themselves; "dose" holds numbers and
  // becomes one only because the choice names it.
  fromTexts.covariates = {
      texts("cell", {"small", "large", "adeno", "small", "large", "adeno", "small", "large"}),
      texts("dose", {"10", "2", "2", "10", "2", "10", "2", "10"})};
  StudyChoice choice;
  choice.factors = {"dose"};
  // The same study by code: 3 in "cell" is its third label, small, and the label orders differ
  // from the expected level orders on purpose for "dose", where "10" comes before "2".
  StudyColumns fromCodes =
      study(numbers("t", {1, 2, 3, 4, 5, 6, 7, 8}),
            numbers("s", {1, 0, 1, 1, 1, 0, 1, 1}),
            codes("g", {1, 2, 1, 2, 1, 2, 1, 2}, {"a", "b"}),
            {codes("cell", {3, 2, 1, 3, 2, 1, 3, 2}, {"adeno", "large", "small"}),
             codes("dose", {1, 2, 2, 1, 2, 1, 2, 1}, {"10", "2"})});
  for (const StudyColumns* columns : {&fromTexts, &fromCodes}) {
    const StudyBuild build = buildStudy(*columns, choice);
    ASSERT_FALSE(build.refusal);
    const StudyTable& table = build.table;
    // A factor of k levels gives k - 1 columns; adeno and dose 2 are the references and get none.
    EXPECT_EQ(table.covariateNames,
              (std::vector<std::string>{"cell=large", "cell=small", "dose=10"}));
    EXPECT_EQ(table.covariates[0].levels, (std::vector<std::string>{"adeno", "large", "small"}));
    // Bytes would put "10" before "2"; as every level is a number, value decides.
    EXPECT_EQ(table.covariates[1].levels, (std::vector<std::string>{"2", "10"}));
    EXPECT_EQ(table.groups[0].label, "a");
    EXPECT_EQ(table.lines, (std::vector<int>{2, 4, 6, 8, 3, 5, 7, 9}));
    // cell=small in group a's rows 0, 2, 4, 6 and group b's 1, 3, 5, 7.
    const std::vector<double> small = {1, 0, 0, 1, 0, 1, 0, 0};
    // Covariate columns begin at column 3, so cell=large is column 3 and cell=small column 4.
    for (std::size_t r = 0; r < 8; ++r) EXPECT_EQ(table.data[4 * 8 + r], small[r]) << r;
    // Means are in the order of the covariate names: small fills 3 of the 8 rows, and dose 10
    // fills 4.
    EXPECT_DOUBLE_EQ(table.means[1], 3.0 / 8.0);
    EXPECT_DOUBLE_EQ(table.means[2], 4.0 / 8.0);
  }
}

// A factor's levels in the producer's order (R's levels(), so that
// relevel() is heard) and a chosen reference first, the others in their
// order; the indicator columns follow the levels.
TEST(StudyColumns, AProducersLevelOrderAndAChosenReferenceDecideTheIndicators) {
  // Builds the same rows each time, varying only whether the order of the labels counts and which
  // references are chosen.
  const auto built = [](bool inOrder, std::vector<FactorReference> references) {
    StudyColumn cell =
        codes("cell", {3, 2, 1, 3, 2, 1, 3, 2, 4}, {"small", "large", "adeno", "squamous"});
    // The ninth cell, the only one with code 4, goes, which brings the column back to eight cells
    // and leaves its label behind.
    cell.codes.pop_back();  // "squamous" is a level without rows
    cell.labelOrder = inOrder;
    StudyColumns columns = eightRows();
    columns.covariates = {cell, texts("dose", {"10", "2", "2", "10", "2", "10", "2", "10"})};
    StudyChoice choice;
    choice.factors = {"dose"};
    choice.references = std::move(references);
    return buildStudy(columns, choice);
  };
  // A chosen reference moves to the front and the rest keep their order: adeno, large, small with
  // reference small becomes small, adeno, large. In the last case "10.0" selects the level written
  // "10" and overrides the earlier choice of "2".
  const struct {
    const char* name;
    bool inOrder;
    std::vector<FactorReference> references;
    std::vector<std::string> cellLevels;
    std::vector<std::string> doseLevels;
  } cases[] = {
      {"sorted", false, {}, {"adeno", "large", "small"}, {"2", "10"}},
      {"the producer's order", true, {}, {"small", "large", "adeno"}, {"2", "10"}},
      {"a reference among sorted levels",
       false,
       {{"cell", "small"}},
       {"small", "adeno", "large"},
       {"2", "10"}},
      {"a reference in the producer's order",
       true,
       {{"cell", "adeno"}},
       {"adeno", "small", "large"},
       {"2", "10"}},
      {"a number matches a level of its value, the last choice counts",
       false,
       {{"dose", "2"}, {"dose", "10.0"}},
       {"adeno", "large", "small"},
       {"10", "2"}},
  };
  for (const auto& c : cases) {
    const StudyBuild build = built(c.inOrder, c.references);
    ASSERT_FALSE(build.refusal) << c.name;
    EXPECT_EQ(build.table.covariates[0].levels, c.cellLevels) << c.name;
    EXPECT_EQ(build.table.covariates[1].levels, c.doseLevels) << c.name;
    // Level 0 is the reference, so the first indicator column is named after level 1.
    EXPECT_EQ(build.table.covariateNames[0], "cell=" + c.cellLevels[1]) << c.name;
    // Row 0 is "adeno" (code 3 of the labels).
    for (std::size_t l = 1; l < 3; ++l) {
      // Level l has column 3 + l - 1, and the index is that column's first row. When adeno is the
      // reference, both indicators are 0 there.
      EXPECT_EQ(build.table.data[(3 + l - 1) * 8], c.cellLevels[l] == "adeno" ? 1.0 : 0.0)
          << c.name << " " << l;
    }
  }

  // With an unknown covariate the refusal's value is the name that was asked for and its column is
  // empty. With an unknown level the value is that level, and the texts list the levels in use, so
  // a label without rows is not offered.
  const struct {
    const char* name;
    std::vector<FactorReference> references;
    Kind kind;
    std::string column;
    std::string value;
    std::vector<std::string> levels;
  } refused[] = {
      {"no covariate", {{"size", "x"}}, Kind::kReferenceNotCovariate, "", "size", {}},
      {"a level without rows",
       {{"cell", "squamous"}},
       Kind::kReferenceNotLevel,
       "cell",
       "squamous",
       {"adeno", "large", "small"}},
      {"a level in another case",
       {{"cell", "Adeno"}},
       Kind::kReferenceNotLevel,
       "cell",
       "Adeno",
       {"adeno", "large", "small"}},
  };
  for (const auto& c : refused) {
    const StudyBuild build = built(false, c.references);
    ASSERT_TRUE(build.refusal) << c.name;
    EXPECT_EQ(build.refusal->kind, c.kind) << c.name;
    EXPECT_EQ(build.refusal->choice, StudyChoicePart::kReferences) << c.name;
    EXPECT_EQ(build.refusal->column, c.column) << c.name;
    EXPECT_EQ(build.refusal->value, c.value) << c.name;
    EXPECT_EQ(build.refusal->texts, c.levels) << c.name;
  }
  // The cells of x are numbers and the choice does not name x as a factor, so it has no levels,
  // even though 10 is one of its values.
  StudyColumns numeric = eightRows();
  StudyChoice choice;
  choice.references = {{"x", "10"}};
  const StudyBuild build = buildStudy(numeric, choice);
  ASSERT_TRUE(build.refusal);
  EXPECT_EQ(build.refusal->kind, Kind::kReferenceNotFactor);
  EXPECT_EQ(build.refusal->column, "x");
}

TEST(StudyColumns, LabelsByCodeMayKeepTheirOwnOrder) {
  // A producer's own level order (a pandas category): the first label in
  // use is the reference, a label not in use is no level, and the levels
  // are not sorted, neither by bytes nor by value.
  struct Case {
    std::vector<int> codes;
    std::vector<std::string> labels;
    std::vector<std::string> levels;
  };
  // In the second case the first label has no rows, so "10" becomes the reference. In the third
  // "a" is met first in the rows but "b" still leads, because the labels' order counts; its last
  // code, 0, is a missing cell and leaves that row out.
  const std::vector<Case> cases = {
      {{1, 2, 3, 1, 2, 3, 1, 2}, {"small", "large", "adeno"}, {"small", "large", "adeno"}},
      {{2, 3, 2, 3, 2, 3, 2, 3}, {"unused", "10", "2"}, {"10", "2"}},
      {{3, 1, 3, 1, 3, 1, 3, 0}, {"b", "unused", "a"}, {"b", "a"}},
  };
  for (const Case& c : cases) {
    StudyColumns columns = eightRows();
    columns.covariates = {codes("f", c.codes, c.labels)};
    columns.covariates[0].labelOrder = true;
    const StudyBuild build = buildStudy(columns, StudyChoice{});
    ASSERT_FALSE(build.refusal) << c.labels[0];
    EXPECT_EQ(build.table.covariates[0].levels, c.levels);
    // The reference level has no column.
    EXPECT_EQ(build.table.covariateNames[0], "f=" + c.levels[1]);
  }
}

TEST(StudyColumns, RowsWithAMissingValueAreLeftOutAndDecideNothing) {
  // Row 1 has a time NA and the only "z" group label and status 7: it
  // decides neither the groups nor the status codes.
  StudyColumns columns =
      withText(withText(withText(eightRows(), 0, 1, " na "), 2, 1, "z"), 1, 1, "7");
  // A missing covariate cell drops the row just as a missing time does.
  columns.covariates[0].texts[3] = ".";
  const StudyBuild build = buildStudy(columns, {});
  ASSERT_FALSE(build.refusal);
  EXPECT_EQ(build.table.rowsRead, 8);
  EXPECT_EQ(build.table.rowsLeftOut, 2);
  EXPECT_EQ(build.table.rowsUsed, 6);
  // Group b had the rows at index 1, 3, 5 and 7; the first two are left out.
  EXPECT_EQ(build.table.groups[1].rows, 2);
  // Numbers: NaN is missing; labels by code: a code out of range, as R's
  // NA_integer_ is.
  StudyColumns typed = study(numbers("t", {1, std::nan(""), 3, 4, 5, 6, 7, 8}),
                             numbers("s", {1, 0, 1, 1, 1, 0, 1, 1}),
                             codes("g", {1, 2, 1, 2, 1, 2, 1, kRMissingCode}, {"a", "b"}),
                             {numbers("x", {1, 2, 3, 4, 5, 6, 7, 8})});
  const StudyBuild fromTyped = buildStudy(typed, {});
  ASSERT_FALSE(fromTyped.refusal);
  // The NaN time at index 1 and the missing group code at index 7.
  EXPECT_EQ(fromTyped.table.rowsLeftOut, 2);
  // Surrounding blanks and the case of the letters make no difference, but the whole text has to
  // match, as the second list shows.
  for (const char* text : {"", " ", "NA", "na", "NaN", "nan", ".", " NA "}) {
    EXPECT_TRUE(isMissingText(text)) << '"' << text << '"';
  }
  for (const char* text : {"N/A", "0", "-", "..", "NAN1", "none"}) {
    EXPECT_FALSE(isMissingText(text)) << '"' << text << '"';
  }
}

TEST(StudyColumns, TypedCellsHaveProblemsOfTheirOwn) {
  // A label spelled as a missing value, in the first row that has one.
  StudyColumns spelled = study(numbers("t", {1, 2, 3, 4, 5, 6, 7, 8}),
                               numbers("s", {1, 0, 1, 1, 1, 0, 1, 1}),
                               codes("g", {1, 2, 1, 2, 1, 2, 3, 2}, {"a", "b", "NA"}),
                               {codes("cell", {1, 1, 2, 1, 2, 1, 2, 1}, {"u", "."})});
  // Both columns have such a label: "NA" first appears in the group at index 6, "." in the
  // covariate at index 2. The earlier row is reported, which is row 4, although the group column
  // comes first in the study.
  const StudyBuild labels = buildStudy(spelled, {});
  ASSERT_TRUE(labels.refusal);
  EXPECT_EQ(labels.refusal->kind, Kind::kLabelReadAsMissing);
  EXPECT_EQ(labels.refusal->column, "cell");
  EXPECT_EQ(labels.refusal->row, 4);
  EXPECT_EQ(labels.refusal->value, ".");
  // An infinity among numbers, named as R prints it.
  StudyColumns infinite = spelled;
  infinite.group.labels = {"a", "b", "c"};
  // Index 6 was the only cell with code 3, so the third label is now unused and the infinity is
  // the one problem left.
  infinite.group.codes[6] = 1;
  infinite.covariates = {numbers("x", {1, 2, 3, INFINITY, 5, 6, 7, 8})};
  const StudyBuild numbersBuild = buildStudy(infinite, {});
  ASSERT_TRUE(numbersBuild.refusal);
  EXPECT_EQ(numbersBuild.refusal->kind, Kind::kNotFinite);
  EXPECT_EQ(numbersBuild.refusal->row, 5);
  EXPECT_EQ(numbersBuild.refusal->value, "Inf");
}

TEST(StudyColumns, ADecimalCommaIsToldApartWhereTheProducerCanReadIt) {
  StudyColumns columns = withText(eightRows(), 3, 2, "30,5");
  // Asks for a number with a decimal comma to be refused under its own kind, not merely as a text
  // among numbers.
  columns.tellDecimalComma = true;
  const StudyBuild told = buildStudy(columns, {});
  ASSERT_TRUE(told.refusal);
  EXPECT_EQ(told.refusal->kind, Kind::kDecimalComma);
  EXPECT_EQ(told.refusal->row, 4);
  // Now the comma is accepted as the decimal sign, and this takes precedence over the setting
  // above, which is still on.
  columns.decimalComma = true;
  const StudyBuild read = buildStudy(columns, {});
  ASSERT_FALSE(read.refusal);
  // The first covariate column, second table row; that is input index 2, the second row of group
  // a.
  EXPECT_DOUBLE_EQ(read.table.data[3 * 8 + 1], 30.5);
}

TEST(StudyColumns, AFactorOfManyLevelsIsAWarningAsData) {
  // One level more than the limit, the smallest number that has to bring the warning.
  const std::size_t levels = kManyFactorLevels + 1;
  // Each level gets four rows, enough here for the factor to be accepted with a warning instead of
  // refused for having too many levels.
  const std::size_t rows = 4 * levels;
  StudyColumns columns;
  for (std::size_t i = 0; i < rows; ++i) {
    columns.rows.push_back(static_cast<int>(i) + 1);
    columns.time.texts.push_back(std::to_string(i + 1));
    columns.status.texts.push_back("1");
    columns.group.texts.push_back(i % 2 == 0 ? "a" : "b");
  }
  StudyColumn site;
  site.name = "site";
  // The letter in front keeps the cells from being read as numbers, so the column is a factor
  // without being named in the choice.
  for (std::size_t i = 0; i < rows; ++i) site.texts.push_back("s" + std::to_string(i % levels));
  columns.covariates = {site};
  const StudyBuild build = buildStudy(columns, {});
  ASSERT_FALSE(build.refusal);
  ASSERT_EQ(build.warnings.size(), 1u);
  EXPECT_EQ(build.warnings[0].kind, Kind::kManyLevels);
  EXPECT_EQ(build.warnings[0].column, "site");
  EXPECT_EQ(build.warnings[0].count, levels);
  // The warning is carried by the build result; the table's own list stays empty.
  EXPECT_TRUE(build.table.warnings.empty());
}

// Many rows left out for missing values, and rows left out that differ
// from those used in their share of events, are warnings as data: the
// columns by their counts, the events of both sides.
TEST(StudyColumns, SilentSelectionsOfRowsAreWarningsAsData) {
  // 40 rows in groups a and b; `censored` says which rows are censored,
  // `xMissing` and `yMissing` which have a missing x or y.
  const auto study = [](const std::function<bool(int)>& censored,
                        const std::function<bool(int)>& xMissing,
                        const std::function<bool(int)>& yMissing) {
    // The numbers made below only need to vary; the three functions alone decide which rows are
    // left out and which are events.
    StudyColumns columns;
    columns.time.name = "t";
    columns.status.name = "s";
    columns.group.name = "g";
    StudyColumn x;
    x.name = "x";
    StudyColumn y;
    y.name = "y";
    for (int i = 0; i < 40; ++i) {
      columns.rows.push_back(i + 2);
      columns.time.texts.push_back(std::to_string(i % 13 + 1));
      columns.status.texts.push_back(censored(i) ? "0" : "1");
      columns.group.texts.push_back(i % 2 == 0 ? "a" : "b");
      x.texts.push_back(xMissing(i) ? "NA" : std::to_string(i % 7));
      y.texts.push_back(yMissing(i) ? "." : std::to_string(i % 5));
    }
    columns.covariates = {x, y};
    return buildStudy(columns, {});
  };
  const auto none = [](int) { return false; };
  const auto everyThird = [](int i) { return i % 3 == 0; };
  {
    SCOPED_TRACE("4 rows of 40 left out, like the others in events: no warning");
    // The rows left out are 36 to 39, with 2 events in 4; those used have 24 in 36. The shares are
    // close enough, and 4 rows too few, for a warning.
    const StudyBuild build = study(
        everyThird, [](int i) { return i >= 36; }, none);
    ASSERT_FALSE(build.refusal);
    EXPECT_TRUE(build.warnings.empty());
  }
  {
    SCOPED_TRACE("12 of 40 left out: the columns, most missing first");
    // x is missing in row 30 and rows 32 to 39, 9 cells, and y in rows 28 to 31, 4 cells. Row 30
    // lacks both, so 12 rows are left out although the cell counts add up to 13.
    const StudyBuild build = study(
        everyThird,
        [](int i) { return i >= 30 && i != 31; },
        [](int i) { return i >= 28 && i < 32; });
    ASSERT_FALSE(build.refusal);
    ASSERT_EQ(build.warnings.size(), 1u);
    const StudyProblem& warning = build.warnings[0];
    EXPECT_EQ(warning.kind, Kind::kManyRowsLeftOut);
    EXPECT_EQ(warning.count, 12u);
    EXPECT_EQ(warning.rowsRead, 40);
    EXPECT_EQ(warning.texts, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(warning.counts, (std::vector<std::size_t>{9, 4}));
  }
  {
    SCOPED_TRACE("every row used an event, 2 censored rows left out");
    const StudyBuild build =
        study([](int i) { return i >= 38; }, [](int i) { return i >= 38; }, none);
    ASSERT_FALSE(build.refusal);
    ASSERT_EQ(build.warnings.size(), 1u);
    EXPECT_EQ(build.warnings[0].kind, Kind::kLeftOutDifferInEvents);
    // The order is events and rows among those used, then events and rows among those left out.
    // Two rows suffice for this warning because the rows used hold no censored one at all.
    EXPECT_EQ(build.warnings[0].counts, (std::vector<std::size_t>{38, 38, 0, 2}));
  }
  {
    SCOPED_TRACE("10 censored rows left out of 40, two thirds of those used events");
    const StudyBuild build =
        study([](int i) { return i >= 30 || i % 3 == 0; }, [](int i) { return i >= 30; }, none);
    ASSERT_FALSE(build.refusal);
    // The warning about the number of rows comes before the one about their events.
    ASSERT_EQ(build.warnings.size(), 2u);
    EXPECT_EQ(build.warnings[0].kind, Kind::kManyRowsLeftOut);
    EXPECT_EQ(build.warnings[1].kind, Kind::kLeftOutDifferInEvents);
    // Rows 0 to 29 are used, and 10 of them are censored, which leaves 20 events in 30; the 10
    // rows left out have none.
    EXPECT_EQ(build.warnings[1].counts, (std::vector<std::size_t>{20, 30, 0, 10}));
  }
  {
    SCOPED_TRACE("9 censored rows left out: under ten compared, no warning of their events");
    // Rows 31 to 39 are left out, all censored. One row fewer than in the block above removes the
    // warning about events but not the one about the number of rows.
    const StudyBuild build =
        study([](int i) { return i >= 31 || i % 3 == 0; }, [](int i) { return i >= 31; }, none);
    ASSERT_FALSE(build.refusal);
    ASSERT_EQ(build.warnings.size(), 1u);
    EXPECT_EQ(build.warnings[0].kind, Kind::kManyRowsLeftOut);
  }
}

}  // namespace
}  // namespace pctdiff

namespace pctdiff {
namespace {

// A column of pooled texts: each cell's text by code, or with code 0 (or
// no codes) a number held without its text.
StudyColumn pooled(const std::string& name,
                   std::vector<double> cellNumbers,
                   std::vector<int> cellCodes,
                   std::vector<std::string> labels) {
  // Either vector may be empty: the numbers when every cell has a code, the codes when every cell
  // is a number. Where both are filled they run in parallel, one entry for each cell.
  StudyColumn column;
  column.name = name;
  column.form = CellForm::kPooledTexts;
  column.numbers = std::move(cellNumbers);
  column.codes = std::move(cellCodes);
  column.labels = std::move(labels);
  return column;
}

TEST(StudyColumns, PooledTextsBuildTheStudyOfTheirTexts) {
  // The time at index 2 and the x at index 7 are missing, which makes the two rows left out below.
  // Status code 1 is also written "1.0", so two spellings have to count as one code.
  const StudyColumns asTexts =
      study(texts("t", {"5", "8", "NA", "3", "9", "4", "7", "2", "6"}),
            texts("d", {"1", "0", "1", "1", "1.0", "1", "0", "1", "1"}),
            texts("g", {"a", "a", "a", "a", "b", "b", "b", "b", "b"}),
            {texts("x", {"0.5", "1.5", "2", "-1", "0.25", "3", "1", ".", "2.5"}),
             texts("site", {"n", "s", "n", "s", "n", "s", "n", "s", "n"})});
  // Where a cell has a nonzero code its number is only a filler: the 0 at index 2 of t is not a
  // time of 0, because code 1 says the text is "NA".
  const StudyColumns asPooled =
      study(pooled("t", {5, 8, 0, 3, 9, 4, 7, 2, 6}, {0, 0, 1, 0, 0, 0, 0, 0, 0}, {"NA"}),
            pooled("d", {}, {1, 2, 1, 1, 3, 1, 2, 1, 1}, {"1", "0", "1.0"}),
            pooled("g", {}, {1, 1, 1, 1, 2, 2, 2, 2, 2}, {"a", "b"}),
            {pooled("x", {0.5, 1.5, 2, -1, 0.25, 3, 1, 0, 2.5}, {0, 0, 0, 0, 0, 0, 0, 1, 0}, {"."}),
             pooled("site", {}, {1, 2, 1, 2, 1, 2, 1, 2, 1}, {"n", "s"})});
  const StudyBuild fromTexts = buildStudy(asTexts, StudyChoice{});
  const StudyBuild fromPooled = buildStudy(asPooled, StudyChoice{});
  ASSERT_FALSE(fromTexts.refusal);
  ASSERT_FALSE(fromPooled.refusal);
  // Compared exactly, so a number held as such has to equal the same number read from its text.
  EXPECT_EQ(fromPooled.table.data, fromTexts.table.data);
  EXPECT_EQ(fromPooled.table.lines, fromTexts.table.lines);
  EXPECT_EQ(fromPooled.table.rowsLeftOut, 2);
  EXPECT_EQ(fromPooled.table.covariates[1].levels, fromTexts.table.covariates[1].levels);
  EXPECT_EQ(fromPooled.table.statusCodes.event, fromTexts.table.statusCodes.event);
  // A column read as labels must hold each cell by code.
  StudyColumns faulty = asPooled;
  faulty.group = pooled("g", {1, 1, 1, 1, 2, 2, 2, 2, 2}, {}, {});
  // Group labels need the text of each cell, which a bare number no longer has. This is an error
  // of the code that made the column, not of the data, so it is thrown and not returned as a
  // refusal.
  EXPECT_THROW(buildStudy(faulty, StudyChoice{}), std::logic_error);
}

}  // namespace
}  // namespace pctdiff
