// Placeholder definitions; replaced by the real implementation.
#include "numeric/vector_kernels.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace pctdiff {

void SCOPY(int N, const float* SX, int INCX, float* SY, int INCY) {}
void ICOPY(int N, const int* IX, int INCX, int* IY, int INCY) {}
void SSET(int N, float SA, float* SX, int INCX) {}
void ISET(int N, int IA, int* IX, int INCX) {}
void SSCAL(int N, float SA, float* SX, int INCX) {}
void SAXPY(int N, float SA, const float* SX, int INCX, float* SY, int INCY) {}
float SDOT(int N, const float* SX, int INCX, const float* SY, int INCY) { return {}; }
float SDOTAB(int N, const float* SX, int INCX, const float* SY, int INCY) { return {}; }
float SNRM2(int N, const float* SX, int INCX) { return {}; }
float SXYZ(int N,
           const float* SX,
           int INCX,
           const float* SY,
           int INCY,
           const float* SZ,
           int INCZ) { return {}; }
int IIMAX(int N, const int* IX, int INCX) { return {}; }
int ISANAN(int N, const float* SX, int INCX) { return {}; }

}  // namespace pctdiff
