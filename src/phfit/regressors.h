#pragma once

namespace pctdiff {

// Gathers the distinct values of the classification variables in columns
// INDCL(1..NCLVAR) of rows 1..NROW of X(LDX,NCOL). IDO 0: gather and sort;
// 1: first of several calls, no sort; 2: further call; 3: last call, sort.
// NCLVAL, CLVAL and NCLMISS are in/out (reset when IDO is 0 or 1).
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
// 1..NROW of X(LDX,NCOL) for the model NCLVAR..INDEF. REG(LDREG,NREG) is not
// written in counting mode; NREGMISS counts rows in which an effect was
// missing (their columns are NaN).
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
