/*
 * Runs the console conversation from the sample sizes to the last query. Sizes and covariate count
 * are asked for until they fit the limits; then the data file is loaded, checked and fitted once,
 * and the resulting study serves each query in the loop that follows. A query reads covariate
 * values and p, gets its outcome from answerQuery, and prints as much of the answer as that
 * outcome allows. Refused queries return to the covariate prompt, while unusable data, too wide a
 * grid, input errors and lack of memory end the run with status 1.
 */
#include "dialogue/driver.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

#include "dialogue/console.h"
#include "dialogue/console_reader.h"
#include "dialogue/console_writer.h"
#include "dialogue/data_file.h"
#include "dialogue/group_values.h"
#include "dialogue/query.h"
#include "numeric/column_major.h"

namespace pctdiff {

namespace {

constexpr const char* kSuitableValueRefusal = "Enter the suitable value of p or covariates";

// True when the typed counts are usable: none negative, the number of
// observations fits a 32-bit integer and at most 2000, NEF + 3 at most 15.
bool countsWithinLimits(int nobs1, int nobs2, int nef) {
  if (nobs1 < 0 || nobs2 < 0 || nef < 0) return false;
  // The sum is formed in 64 bits because two large typed counts, such as 2000000000 and
  // 2000000000, would overflow an int before the limit could reject them.
  const std::int64_t total = static_cast<std::int64_t>(nobs1) + nobs2;
  const std::int64_t columns = static_cast<std::int64_t>(nef) + 3;
  return total <= INT_MAX && total <= kMaxObservations && columns <= kMaxColumns;
}

// Why a group cannot give a survival curve, or an empty text when it can.
std::string unusableGroup(int group, int n, const float* A) {
  const std::string name = "group " + std::to_string(group);
  // An empty group returns here, before a matrix view with a leading dimension of zero is built.
  if (n <= 0) return name + " has no observations, so its survival curve cannot be estimated";
  ColMajor<const float> a(A, n);
  for (int j = 1; j <= n; ++j) {
    // A zero in column 2 marks an observed event, and one such row is enough, so the scan stops at
    // the first.
    if (a(j, 2) == 0.0f) return {};
  }
  return name + " has no observed event, so its survival curve cannot be estimated";
}

// The line that ends a run whose range of differences DLO .. DHI needs more
// grid points than a 32-bit count holds.
std::string gridTooLargeLine(const DifferenceGrid& grid) {
  // Each %g of a single-precision value takes at most 12 characters, as in -3.40282e+38, so the
  // range fits easily.
  char range[64];
  std::snprintf(range,
                sizeof range,
                "%g to %g",
                static_cast<double>(grid.DLO),
                static_cast<double>(grid.DHI));
  return std::string("pctdiff: the differences of the event times range from ") + range +
         ", too wide for a grid of steps of 0.1 (more than 2147483647 points)";
}

void writeCovariatesLine(int nef, const float* z) {
  FreeFormRecord record;
  record.text("COVARIATES VALUES:");
  for (int k = 0; k < nef; ++k) record.real(z[k]);
  record.finish();
}

// The heading shows 100(1 - p), not 100p: p = 0.25 is announced as the 75th percentile.
void writeTimesLines(float p, float Q1, float Q2) {
  writeSpacerLine();
  FreeFormRecord()
      .text("The")
      .real(static_cast<float>(100.0 * (1.0 - static_cast<double>(p))))
      .text("th percentile survival times for group1 and group2 are")
      .finish();
  writeRecord(" " + fixedField(Q1, 10, 4) + textField(",", 4) + "  " + fixedField(Q2, 10, 4));
  writeSpacerLine();
}

void writeIntervalLines(float Q1, float Q2, const DifferenceIntervals& intervals) {
  const float difference = Q1 - Q2;
  writeRecord("  " + textField("difference (group1- group2)=", 30) + "  " +
              fixedField(difference, 12, 6));
  writeSpacerLine();
  FreeFormRecord().text("      95% (LCI, UCI)").text(",         ").text("90% (LCI, UCI)").finish();
  writeRecord(" (" + fixedField(intervals.lower95, 10, 6) + "," +
              fixedField(intervals.upper95, 10, 6) + "),(" + fixedField(intervals.lower90, 10, 6) +
              "," + fixedField(intervals.upper90, 10, 6) + ")");
  writeSpacerLine();
}

int runDialogue(FreeFormReader& reader, const std::string& dataPath) {
  int nobs1 = 0;
  int nobs2 = 0;
  int nef = 0;
  for (;;) {
    writePrompt("Enter sample sizes for two groups: NOBS1, NOBS2");
    // The prompt is flushed before the read blocks, so that the user sees the question first.
    consoleOut().flush();
    int sizes[2] = {0, 0};
    const std::string_view sizeNames[2] = {"NOBS1", "NOBS2"};
    reader.readIntegers(2, sizes, sizeNames, "");
    nobs1 = sizes[0];
    nobs2 = sizes[1];
    writePrompt("Enter number of covariates: NEF");
    consoleOut().flush();
    const std::string_view nefName[1] = {"NEF"};
    reader.readIntegers(1, &nef, nefName, "");
    if (countsWithinLimits(nobs1, nobs2, nef)) break;
    writeMessageWithEmptyLine("Dimension limits exceeded");
  }

  // These depend on neither p nor the covariates, so one pair serves all queries.
  const auto [crit95, crit90] = dialogueCriticalValues();

  Study loaded;
  loadStudy(dataPath, nobs1, nobs2, nef, loaded);
  requireOwnGroupValues(dataPath, loaded);
  fitStudy(loaded);
  const FittedStudy study = makeFittedStudy(loaded);
  // Group 1 is tested first, so when both groups are unusable only its reason is printed.
  for (int group = 1; group <= 2; ++group) {
    const std::string reason = group == 1 ? unusableGroup(1, loaded.nobs1, loaded.group1.data())
                                          : unusableGroup(2, loaded.nobs2, loaded.group2.data());
    if (!reason.empty()) {
      writeRecord("pctdiff: " + reason);
      return 1;
    }
  }
  writeSpacerLine();

  // The accepted nef is at most kMaxColumns - 3, so the typed covariates always fit.
  float z[kMaxColumns] = {};
  for (;;) {
    writePrompt("Specify the covariates under which the CIs are constructed");
    consoleOut().flush();
    reader.readReals(nef, z, "covariate value");
    writePrompt("Specify teh percentile of interest: p (0 < p < 1)");
    consoleOut().flush();
    float p = 0.0f;
    reader.readReals(1, &p, "p");
    // The negated comparisons also reject NaN, which a plain p >= 1 or p <= 0 test would let
    // through. The covariates are then asked for again along with p.
    if (!(p < 1.0f) || !(p > 0.0f)) {
      writeMessageWithEmptyLine("The value of p should between 0 and 1");
      continue;
    }

    const QueryAnswer answer = answerQuery(study, z, p, crit95, crit90);
    // The covariates are echoed whatever the outcome. The tests below follow the order of the
    // printed lines: a refusal for group 1 comes before the spacer, one for group 2 after it, and
    // the last two failures only after both percentile times are shown.
    writeCovariatesLine(nef, z);
    if (answer.outcome == QueryOutcome::kRefusedGroup1) {
      writeMessageWithEmptyLine(kSuitableValueRefusal);
      continue;
    }
    writeSpacerLine();
    if (answer.outcome == QueryOutcome::kRefusedGroup2) {
      writeMessageWithEmptyLine(kSuitableValueRefusal);
      continue;
    }
    writeTimesLines(p, answer.Q1, answer.Q2);
    if (answer.outcome == QueryOutcome::kGridTooLarge) {
      // The range depends on the event times only, so no other query can do
      // better: the run ends like one on unusable data.
      writeRecord(gridTooLargeLine(answer.intervals.grid));
      return 1;
    }
    if (answer.outcome == QueryOutcome::kNoDifference) {
      writeMessageWithEmptyLine(kSuitableValueRefusal);
      continue;
    }
    writeIntervalLines(answer.Q1, answer.Q2, answer.intervals);

    writePrompt("Construct CIs for different p or other values of covariates (1=YES, 0=NO)?");
    consoleOut().flush();
    int repeat = 0;
    const std::string_view repeatName[1] = {"the answer to the repeat question"};
    reader.readIntegers(1, &repeat, repeatName, "");
    // Any answer other than 1, not just 0, ends the run normally.
    if (repeat != 1) return 0;
  }
}

}  // namespace

int runDriver(std::istream& in, const std::string& dataPath) {
  FreeFormReader reader(in);
  try {
    return runDialogue(reader, dataPath);
  } catch (const InputError& error) {
    writeRecord(std::string("pctdiff: ") + error.what());
    consoleOut().flush();
    return 1;
  } catch (const std::bad_alloc&) {
    // Storage for the matrices or the grid of a query could not be obtained.
    writeRecord("pctdiff: not enough memory for the computation");
    consoleOut().flush();
    return 1;
  }
}

}  // namespace pctdiff
