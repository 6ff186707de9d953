// Placeholder definitions; replaced by the real implementation.
#include "phfit/column_sort.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace pctdiff {

void S2OLR(int NRX,
           int NCX,
           float* X,
           int LDX,
           int ICOMP,
           int IORDR,
           int IRET,
           int NKEY,
           const int* INDKEY,
           int* IPERM,
           int& NGRP,
           int* IGRPSZ,
           float* WK,
           int* IWK) {}

}  // namespace pctdiff
