#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pctdiff {

// Inline forms of the vector kernels for contiguous vectors, for loops that
// run them for every row of a data set, where a call of the library kernel
// costs more than its arithmetic. Each one rounds exactly as the kernel it
// stands for: a product of two single-precision numbers is exact in double
// precision, so an element's result depends only on its own operands and
// several elements may be worked on at once; the one sum that runs over the
// elements (the dot product) is added in element order. X, Y and the target
// must not overlap.

// The number of elements of one block of the block kernels below.
inline constexpr int kKernelBlock = 4;

// Y(1..4) := A * X(1..4) + Y(1..4), each element formed in double precision
// and rounded once to single, as SAXPY forms it.
inline void addScaledBlock(double A, const float* X, float* Y) {
#if defined(__SSE2__)
  // Two elements per register: each pair is widened, multiplied, added and
  // rounded back exactly as the scalar code does it.
  auto widen = [](const float* p) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
  };
  const __m128d a = _mm_set1_pd(A);
  const __m128d low = _mm_add_pd(widen(Y), _mm_mul_pd(a, widen(X)));
  const __m128d high = _mm_add_pd(widen(Y + 2), _mm_mul_pd(a, widen(X + 2)));
  _mm_storeu_ps(Y, _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)));
#else
  for (int i = 0; i < kKernelBlock; ++i) Y[i] = static_cast<float>(Y[i] + A * X[i]);
#endif
}

// T(1..4) := (T + A * X) + B * Y, each of the two additions rounded to
// single precision as addScaledBlock rounds it.
inline void addTwoScaledBlock(double A, const float* X, double B, const float* Y, float* T) {
#if defined(__SSE2__)
  auto widen = [](const float* p) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
  };
  auto rounded = [](__m128d v) { return _mm_cvtps_pd(_mm_cvtpd_ps(v)); };
  const __m128d a = _mm_set1_pd(A);
  const __m128d b = _mm_set1_pd(B);
  const __m128d firstLow = rounded(_mm_add_pd(widen(T), _mm_mul_pd(a, widen(X))));
  const __m128d firstHigh = rounded(_mm_add_pd(widen(T + 2), _mm_mul_pd(a, widen(X + 2))));
  const __m128d low = _mm_add_pd(firstLow, _mm_mul_pd(b, widen(Y)));
  const __m128d high = _mm_add_pd(firstHigh, _mm_mul_pd(b, widen(Y + 2)));
  _mm_storeu_ps(T, _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)));
#else
  for (int i = 0; i < kKernelBlock; ++i) {
    const float first = static_cast<float>(T[i] + A * X[i]);
    T[i] = static_cast<float>(first + B * Y[i]);
  }
#endif
}

// Y(1..N) := A * X(1..N) + Y(1..N), each element formed in double precision
// and rounded once to single, as SAXPY forms it. Unlike SAXPY, A = 0 is not
// passed over: the caller that needs SAXPY's early return makes it.
inline void addScaledExact(int N, float A, const float* X, float* Y) {
  const double a = A;
  int i = 0;
  for (; i + kKernelBlock <= N; i += kKernelBlock) addScaledBlock(a, X + i, Y + i);
  for (; i < N; ++i) Y[i] = static_cast<float>(Y[i] + a * X[i]);
}

// T(1..N) := (T + A * X) + B * Y, element by element, each of the two
// additions rounded to single precision as addScaledExact rounds it: the
// result of addScaledExact(N, A, X, T) followed by addScaledExact(N, B, Y, T)
// in one walk over T.
inline void addTwoScaledExact(int N, float A, const float* X, float B, const float* Y, float* T) {
  const double a = A;
  const double b = B;
  int i = 0;
  for (; i + kKernelBlock <= N; i += kKernelBlock) addTwoScaledBlock(a, X + i, b, Y + i, T + i);
  for (; i < N; ++i) {
    const float first = static_cast<float>(T[i] + a * X[i]);
    T[i] = static_cast<float>(first + b * Y[i]);
  }
}

// The dot product of X(1..N) and Y(1..N) as SDOT forms it: the products
// added in double precision from the first element to the last, the sum
// rounded once to single.
inline float dotExact(int N, const float* X, const float* Y) {
  double sum = 0.0;
  for (int i = 0; i < N; ++i) sum += static_cast<double>(X[i]) * Y[i];
  return static_cast<float>(sum);
}

}  // namespace pctdiff
