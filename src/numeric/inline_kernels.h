#pragma once

namespace pctdiff {

// Inline forms of the vector kernels for contiguous vectors, for loops that
// run them for every row of a data set, where a call of the library kernel
// costs more than its arithmetic. Each one rounds exactly as the kernel it
// stands for: a product of two single-precision numbers is exact in double
// precision, so an element's result depends only on its own operands and the
// compiler may work on several elements at once; the one sum that runs over
// the elements (the dot product) is added in element order. X, Y and the
// target must not overlap.

// Y(1..N) := A * X(1..N) + Y(1..N), each element formed in double precision
// and rounded once to single, as SAXPY forms it. Unlike SAXPY, A = 0 is not
// passed over: the caller that needs SAXPY's early return makes it.
inline void addScaledExact(int N, float A, const float* __restrict X, float* __restrict Y) {
  const double a = A;
  for (int i = 0; i < N; ++i) Y[i] = static_cast<float>(Y[i] + a * X[i]);
}

// T(1..N) := (T + A * X) + B * Y, element by element, each of the two
// additions rounded to single precision as addScaledExact rounds it: the
// result of addScaledExact(N, A, X, T) followed by addScaledExact(N, B, Y, T)
// in one walk over T.
inline void addTwoScaledExact(int N,
                              float A,
                              const float* __restrict X,
                              float B,
                              const float* __restrict Y,
                              float* __restrict T) {
  const double a = A;
  const double b = B;
  for (int i = 0; i < N; ++i) {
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
