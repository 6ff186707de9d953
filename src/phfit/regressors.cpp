// Placeholder definitions; replaced by the real implementation.
#include "phfit/regressors.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace pctdiff {

// Both routines return without touching their arguments, so the counts PHGLM tests after calling
// them are those its own caller supplied.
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
           int* NCLMISS) {}
// PHGLM passes NCOEF as NREG: 0 on entry stays 0 and raises its error 5, while 3 stays 3 and gives
// WKINFO 9 elements.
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
           int& NREGMISS) {}

}  // namespace pctdiff
