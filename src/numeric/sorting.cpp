// Placeholder definitions; replaced by the real implementation.
#include "numeric/sorting.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace pctdiff {

void SVRGN(int N, const float* RA, float* RB) {}
void SVIGN(int N, const int* IA, int* IB) {}
void SVRBP(int N, const float* RA, float* RB, int* IPERM) {}
void PERMU(int N, const float* X, const int* IPERMU, int IPATH, float* XPERMU) {}
void P2RMA(int NRA,
           int NCA,
           const float* A,
           int LDA,
           const int* IPERMU,
           int IPATH,
           float* APER,
           int LDAPER,
           float* WORK) {}

}  // namespace pctdiff
