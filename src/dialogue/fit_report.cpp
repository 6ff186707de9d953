/*
 * Prints the results of a fit as a fixed sequence of tables, each handed to a matrix printer with
 * its title, format and labels. The report level cuts the sequence short: 0 returns before
 * anything is printed, and a value other than 2 stops after the coefficient table. The tables
 * drawn through W2RRL borrow one static character buffer, so two reports must not be printed at
 * the same time.
 */
#include "dialogue/fit_report.h"

#include <array>
#include <string>

#include "dialogue/matrix_printer.h"
#include "numeric/column_major.h"

namespace pctdiff {

namespace {

// Title and row-label texts live in a buffer of this many characters.
constexpr std::size_t kTitleWidth = 25;

// The printer's character workspace: ten characters for each column of the
// widest table (the case analysis has five, the coefficient table four, the
// covariance NCOEF); shared by every table of the report.
std::array<char, 10 * 256> printerWorkspace;

// The buffer holds 256 columns at ten characters each, so a wider table gets a null pointer
// instead of a buffer that is too short. NCOEF above 256 leads here, and so does a class variable
// with more than 256 distinct values.
char* workspaceFor(int columns) {
  return columns <= 256 ? printerWorkspace.data() : nullptr;
}

// "Variable " in positions 1-9, the number right-aligned in 10-11, ":" in 12,
// blanks up to the buffer's width.
std::string classVariableLabel(int variable) {
  std::string number = std::to_string(variable);
  // Variable 3 gives "Variable  3:", twelve characters, followed by thirteen blanks. The layout
  // holds for numbers of one or two digits; the caller prints these labels only for fewer than 100
  // class variables.
  if (number.size() < 2) number.insert(0, 2 - number.size(), ' ');
  std::string label = "Variable " + number + ":";
  if (label.size() < kTitleWidth) label.append(kTitleWidth - label.size(), ' ');
  return label;
}

}  // namespace

void printFitReport(int IPRINT,
                    int MAXIT,
                    int NROW,
                    int NCLVAR,
                    const int* NCLVAL,
                    const float* CLVAL,
                    int NCOEF,
                    const float* COEF,
                    int LDCOEF,
                    float LOGLIK,
                    const float* COV,
                    int LDCOV,
                    const float* XBAR,
                    const float* CASE,
                    int LDCASE,
                    const float* STEP,
                    const int* ISTRNUM,
                    int NMISSROW) {
  if (IPRINT == 0) return;

  const float loglik = LOGLIK;
  W2RRL("%/",
        1,
        1,
        &loglik,
        1,
        0,
        "(g18.7)",
        Labels{"Log-likelihood"},
        Labels{"NONE"},
        workspaceFor(1));

  W2RRL("%/Coefficient Statistics%/",
        NCOEF,
        4,
        COEF,
        LDCOEF,
        0,
        "(w12.4)",
        Labels{"NUMBER"},
        Labels{" ",
               "%/Coefficient",
               "Standard%/error",
               "Asymptotic%/z-statistic",
               "Asymptotic%/p-value"},
        workspaceFor(4));
  if (IPRINT != 2) return;

  W2RRL("%/Asymptotic Coefficient Covariance",
        NCOEF,
        NCOEF,
        COV,
        LDCOV,
        1,
        "(g12.4)",
        Labels{"NUMBER"},
        Labels{"NUMBER"},
        workspaceFor(NCOEF));

  if (MAXIT > 0) {
    W2RRL("%/Case Analysis%/",
          NROW,
          5,
          CASE,
          LDCASE,
          0,
          "(w12.4)",
          Labels{"NUMBER"},
          Labels{" ",
                 "Survival%/Probability",
                 "%/Influence",
                 "%/Residual",
                 "Cumulative%/hazard",
                 "Proportionality%/constant"},
          workspaceFor(5));
  }

  WRRRN(MAXIT > 0 ? "Last Coefficient Update" : "Newton-Raphson Step", 1, NCOEF, STEP, 1, 0);
  WRRRN("Covariate Means", 1, NCOEF, XBAR, 1, 0);

  // The first call passes no rows and no columns, so it serves as a heading for the tables that
  // follow, one per class variable.
  if (NCLVAR > 0 && NCLVAR < 100) {
    WRIRL("%/Distinct Values For Each Class Variable",
          0,
          0,
          NCLVAL,
          1,
          0,
          "(i1)",
          Labels{"NONE"},
          Labels{"NONE"});
    Vec1<const int> counts(NCLVAL);
    int first = 1;
    // CLVAL holds the variables' values end to end, and first is the 1-based start of the current
    // block. With counts 2 and 3, variable 1 prints CLVAL[0] and CLVAL[1], first becomes 3, and
    // variable 2 prints CLVAL[2] to CLVAL[4].
    for (int variable = 1; variable <= NCLVAR; ++variable) {
      W2RRL(" ",
            1,
            counts(variable),
            CLVAL + (first - 1),
            1,
            0,
            "(g10.2)",
            Labels{classVariableLabel(variable)},
            Labels{"NONE"},
            workspaceFor(counts(variable)));
      first += counts(variable);
    }
  }

  WRIRN("Stratum Numbers For Each Observation", 1, NROW, ISTRNUM, 1, 0);
  const int missingRows = NMISSROW;
  WRIRL(
      "%/", 1, 1, &missingRows, 1, 0, "(i10)", Labels{"Number of Missing Values"}, Labels{"NONE"});
}

}  // namespace pctdiff
