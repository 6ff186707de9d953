/*
 * Applies elementwise updates, reductions and searches to strided float and int vectors. Each
 * routine first returns on a length below 1, then wraps its raw pointers in StridedVec views,
 * which turn the 1-based loop index into a strided position. The floating-point sums are
 * accumulated in double and rounded to float on return. No state is kept between calls.
 */
#include "numeric/vector_kernels.h"

#include <cmath>

#include "numeric/machine.h"
#include "numeric/strided_vector.h"

namespace pctdiff {

void SCOPY(int N, const float* SX, int INCX, float* SY, int INCY) {
  if (N <= 0) return;
  const StridedVec<const float> x(SX, N, INCX);
  const StridedVec<float> y(SY, N, INCY);
  for (int i = 1; i <= N; ++i) y(i) = x(i);
}

void SSET(int N, float SA, float* SX, int INCX) {
  if (N <= 0) return;
  const StridedVec<float> x(SX, N, INCX);
  for (int i = 1; i <= N; ++i) x(i) = SA;
}

void ISET(int N, int IA, int* IX, int INCX) {
  if (N <= 0) return;
  const StridedVec<int> x(IX, N, INCX);
  for (int i = 1; i <= N; ++i) x(i) = IA;
}

void SSCAL(int N, float SA, float* SX, int INCX) {
  if (N <= 0) return;
  const StridedVec<float> x(SX, N, INCX);
  // A factor of 0 is still multiplied in, so a NaN or infinite element becomes NaN rather than 0.
  for (int i = 1; i <= N; ++i) x(i) = SA * x(i);
}

void SAXPY(int N, float SA, const float* SX, int INCX, float* SY, int INCY) {
  // A zero SA leaves y untouched and x unread, so a NaN or infinity in x does not reach y.
  if (N <= 0 || SA == 0.0f) return;
  const StridedVec<const float> x(SX, N, INCX);
  const StridedVec<float> y(SY, N, INCY);
  for (int i = 1; i <= N; ++i) y(i) = static_cast<float>(y(i) + static_cast<double>(SA) * x(i));
}

float SDOT(int N, const float* SX, int INCX, const float* SY, int INCY) {
  if (N <= 0) return 0.0f;
  const StridedVec<const float> x(SX, N, INCX);
  const StridedVec<const float> y(SY, N, INCY);
  double sum = 0.0;
  // The product of two floats is exact in double, so only the additions and the final conversion
  // round.
  for (int i = 1; i <= N; ++i) sum += static_cast<double>(x(i)) * y(i);
  return static_cast<float>(sum);
}

float SDOTAB(int N, const float* SX, int INCX, const float* SY, int INCY) {
  if (N <= 0) return 0.0f;
  const StridedVec<const float> x(SX, N, INCX);
  const StridedVec<const float> y(SY, N, INCY);
  double sum = 0.0;
  for (int i = 1; i <= N; ++i) sum += std::fabs(static_cast<double>(x(i)) * y(i));
  return static_cast<float>(sum);
}

float SNRM2(int N, const float* SX, int INCX) {
  if (N <= 0) return 0.0f;
  const StridedVec<const float> x(SX, N, INCX);
  // The sum of squares is kept as scale^2 * ssq with scale the largest
  // magnitude seen so far, so no square is formed of a value that could
  // overflow or underflow, whatever the magnitudes.
  // A NaN element makes the norm NaN; otherwise an infinite element makes it
  // infinite.
  double scale = 0.0;
  double ssq = 1.0;
  bool infinite = false;
  for (int i = 1; i <= N; ++i) {
    if (IFNAN(x(i))) return x(i);
    const double magnitude = std::fabs(static_cast<double>(x(i)));
    if (std::isinf(magnitude)) infinite = true;
    // After an infinity the loop goes on only to look for a NaN, which takes precedence. Skipping
    // zeros also avoids 0 / 0 in the ratio while scale is still 0.
    if (magnitude == 0.0 || infinite) continue;
    if (scale < magnitude) {
      const double ratio = scale / magnitude;
      // Re-expresses the old sum at the new largest magnitude: for 3 then 4, ssq is 1 at scale 3,
      // then 1 + 0.75^2 = 1.5625 at scale 4, and the norm is 4 * 1.25 = 5.
      ssq = 1.0 + ssq * ratio * ratio;
      scale = magnitude;
    } else {
      const double ratio = magnitude / scale;
      ssq += ratio * ratio;
    }
  }
  if (infinite) return HUGE_VALF;
  return static_cast<float>(scale * std::sqrt(ssq));
}

float SXYZ(int N, const float* SX, int INCX, const float* SY, int INCY, const float* SZ, int INCZ) {
  if (N <= 0) return 0.0f;
  const StridedVec<const float> x(SX, N, INCX);
  const StridedVec<const float> y(SY, N, INCY);
  const StridedVec<const float> z(SZ, N, INCZ);
  double sum = 0.0;
  for (int i = 1; i <= N; ++i) sum += static_cast<double>(x(i)) * y(i) * z(i);
  return static_cast<float>(sum);
}

int IIMAX(int N, const int* IX, int INCX) {
  if (N <= 0) return 0;
  const StridedVec<const int> x(IX, N, INCX);
  int largestAt = 1;
  for (int i = 2; i <= N; ++i) {
    // The strict comparison keeps the earliest of equal maxima: 2, 7, 7 gives 2.
    if (x(i) > x(largestAt)) largestAt = i;
  }
  return largestAt;
}

int ISANAN(int N, const float* SX, int INCX) {
  if (N <= 0) return 0;
  const StridedVec<const float> x(SX, N, INCX);
  for (int i = 1; i <= N; ++i) {
    if (IFNAN(x(i))) return i;
  }
  return 0;
}

}  // namespace pctdiff
