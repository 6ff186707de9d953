#pragma once

#include <string>

namespace pctdiff {

// Checks of the model description, the gathering of classification values
// and the checks of the coefficient count, made identically by the fit's
// entry and again by its preparation stage (the model checks with their own
// message codes). Messages are recorded at the caller's level; the caller
// decides when to return.

// Records a terminal message with code CODE for every classification
// column INDCL(i), i = 1..NCLVAR, outside 1..NCOL.
void checkClassColumns(int NCLVAR, const int* INDCL, int NCOL, int CODE);

// Records a terminal message with code CODE for every entry of the column
// list NAME(1..N) outside 1..NCOL, naming the list, then advances CODE by one.
void checkColumnList(const std::string& name, int N, const int* list, int NCOL, int& code);

// Walks the effects in order: the first effect with fewer than one variable
// (code NVEFCODE) or with a variable whose INDEF entry lies outside 1..NCOL
// (code INDEFCODE) records its terminal message, and false is returned.
// INDEF holds the columns of effect 1's variables, then effect 2's, and so on.
bool checkEffects(
    int NEF, const int* NVEF, const int* INDEF, int NCOL, int NVEFCODE, int INDEFCODE);

// Gathers the distinct values of each classification variable over rows
// 1..NROW of X(LDX,NCOL) with GCLAS, variable after variable into the free
// part of CLVAL(MAXCL), and writes NCLVAL. Returns false after recording the
// fatal message when the capacity MAXCL is exceeded (code 4) or a variable
// has fewer than two values (code 8).
bool gatherClassValues(int NROW,
                       int NCOL,
                       const float* X,
                       int LDX,
                       int NCLVAR,
                       const int* INDCL,
                       int MAXCL,
                       int* NCLVAL,
                       float* CLVAL);

// Checks the coefficient count NCOEF of the model against what the fit
// needs: at least one coefficient (fatal, code 5, naming NCLVAR and NEF),
// and otherwise LDCOV and then LDCOEF, the leading dimensions of COV and
// COEF, at least NCOEF (fatal, code 9 each; when both fall short, the
// LDCOEF message is the one left pending). Returns false when a message was
// recorded.
bool checkCoefficientCount(int NCOEF, int NCLVAR, int NEF, int LDCOEF, int LDCOV);

// Records the terminal message (code 11, after an empty one with the same
// code) that the work storage, sized for NROW rows, NCOEF coefficients, NCOL
// columns and NCLVAR classification variables, cannot be obtained.
void reportStorageFailure(int NROW, int NCOEF, int NCOL, int NCLVAR);

}  // namespace pctdiff
