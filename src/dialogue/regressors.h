#pragma once

namespace pctdiff {

// Regressor machinery of the fit. The model is described by columns of the
// observation matrix: NCLVAR classification variables in columns
// INDCL(1..NCLVAR), and NEF effects, effect e made of the NVEF(e) variables
// whose columns are the next NVEF(e) entries of INDEF. A variable of an
// effect is a classification variable when its column equals some INDCL(p)
// (the first such p); otherwise it is continuous. NCLVAL(p) is the number of
// distinct values of variable p and CLVAL holds them, block after block.

// Gathers the distinct values of the classification variables in columns
// INDCL(1..NCLVAR) of rows 1..NROW of X(LDX,NCOL).
//
// IDO 0: gather from these rows and sort; 1: first of several calls, gather
// without sorting; 2: further call, add to what is gathered; 3: last call,
// add and sort. NCLVAL(NCLVAR) and NCLMISS(NCLVAR) are reset to 0 when IDO
// is 0 or 1. Values are compared exactly; a new value is inserted at the end
// of its variable's block (the later blocks move up by one), so before the
// sort each block holds its values in order of first appearance. A NaN is
// missing: it is counted in NCLMISS and not gathered. Sorting puts every
// block in ascending order.
//
// Checks (terminal): IDO outside 0..3 (code 1); NROW >= 0, LDX >= 1,
// NROW <= LDX (codes 2 to 4); NCOL, NCLVAR, MAXCL >= 0 (codes 5 to 7); each
// INDCL(p) outside 1..NCOL (code 9). When the values would exceed MAXCL
// elements of CLVAL, a fatal error with code 1 is recorded and the gathering
// stops.
void GCLAS(int IDO,
           int NROW,
           int NCOL,
           const float* X,
           int LDX,
           int NCLVAR,
           const int* INDCL,
           int MAXCL,
           int* NCLVAL,
           float* CLVAL,
           int* NCLMISS);

// Counts (IDUMMY < 0) or generates (IDUMMY > 0) the regressors of rows
// 1..NROW of X(LDX,NCOL) for the model NCLVAR..INDEF.
//
// abs(IDUMMY) chooses the coding of a classification variable with m values
// at level L: 1 gives m indicator columns; 2 gives m - 1 columns, all zero at
// level m; 3 gives m - 1 columns, all -1 at level m. The columns of an effect
// are every combination of the codings of its classification variables (the
// variable listed last varying fastest), each times the product of its
// continuous variables. NREG is the total over the effects. REG(LDREG,NREG)
// receives one row per row of X and is not written in counting mode. An
// effect with a NaN variable, or a classification value that is not among
// CLVAL, gives NaN in all its columns; NREGMISS counts the rows where that
// happened (0 in counting mode). INDCL, NCLVAL and CLVAL are not read when
// NCLVAR = 0.
//
// Checks (terminal): NROW >= 1, LDX >= 1, NROW <= LDX (codes 1 to 3);
// abs(IDUMMY) in 1..3 (code 4); LDREG >= 1, NROW <= LDREG (codes 6, 7);
// NCOL >= 1, NCLVAR >= 0, NEF >= 0 (codes 8 to 10); then each INDCL(p) in
// 1..NCOL (code 11), each NVEF(e) >= 1 (code 12), then each INDEF entry in
// 1..NCOL (code 13); each NCLVAL(p) >= 1 (code 14).
//
// The generating mode allocates nothing; it is called once per observation
// per likelihood evaluation.
void GRGLM(int NROW,
           int NCOL,
           const float* X,
           int LDX,
           int NCLVAR,
           const int* INDCL,
           const int* NCLVAL,
           const float* CLVAL,
           int NEF,
           const int* NVEF,
           const int* INDEF,
           int IDUMMY,
           int& NREG,
           float* REG,
           int LDREG,
           int& NREGMISS);

}  // namespace pctdiff
