/*
 * Solves triangular systems and applies rank-one updates in place on column-major single-precision
 * data. Both routines push their name, run every argument check, and pop and return if a check
 * failed or there is nothing to do. Only then do they build one-based views of the arrays and
 * loop, forming sums in double precision and rounding on each store.
 */
#include "numeric/level2.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "numeric/column_major.h"
#include "numeric/error_hooks.h"
#include "numeric/strided_vector.h"

namespace pctdiff {

namespace {

// Only the given letter is folded, so `option` must be upper case. The cast matters because
// toupper is undefined for negative char values other than EOF.
bool isOption(char given, char option) {
  return std::toupper(static_cast<unsigned char>(given)) == option;
}

// The parameter is set before the message because the template refers to it as %(L1). The view
// carries its length, so the single character needs no terminator.
void reportCharacterOption(int code, char given, std::string_view text) {
  const char value[1] = {given};
  report::parL(1, std::string_view(value, 1));
  report::mes(5, code, text);
}

void reportInteger(int code, int given, std::string_view text) {
  report::parI(1, given);
  report::mes(5, code, text);
}

}  // namespace

void STRSV(char UPLO, char TRANS, char DIAG, int N, const float* A, int LDA, float* X, int INCX) {
  report::push("STRSV");
  bool valid = true;
  if (!isOption(UPLO, 'U') && !isOption(UPLO, 'L')) {
    reportCharacterOption(1, UPLO, "UPLO must be set equal to U or L while %(L1) is given.");
    valid = false;
  }
  if (!isOption(TRANS, 'N') && !isOption(TRANS, 'T') && !isOption(TRANS, 'C')) {
    reportCharacterOption(2, TRANS, "TRANS must be set equal to N or T or C while %(L1) is given.");
    valid = false;
  }
  if (!isOption(DIAG, 'U') && !isOption(DIAG, 'N')) {
    reportCharacterOption(3, DIAG, "DIAG must be set equal to U or N while %(L1) is given.");
    valid = false;
  }
  if (N < 0) {
    reportInteger(4, N, "N must be greater than or equal to zero while %(I1) is given.");
    valid = false;
  }
  // The max keeps the bound at 1 for an empty system: N = 0 with LDA = 0 is still reported.
  if (LDA < std::max(1, N)) {
    report::parI(1, LDA);
    report::parI(2, N);
    report::mes(5,
                5,
                "LDA must be greater than or equal to N and greater than zero while LDA = %(I1) "
                "and N = %(I2) are given.");
    valid = false;
  }
  if (INCX == 0) {
    reportInteger(6, INCX, "INCX must not be equal to zero while %(I1) is given.");
    valid = false;
  }
  if (!valid || N == 0) {
    report::pop("STRSV");
    return;
  }

  const ColMajor<const float> a(A, LDA);
  const StridedVec<float> x(X, N, INCX);
  const bool upper = isOption(UPLO, 'U');
  const bool transposed = !isOption(TRANS, 'N');
  const bool unitDiagonal = isOption(DIAG, 'U');
  // Element (i, k) of op(A): A itself or its transpose.
  auto op = [&](int i, int k) { return transposed ? a(k, i) : a(i, k); };
  // op(A) is upper triangular for U without transposition and for L with
  // it; such a system is solved from the last unknown up, the other from
  // the first down. Each unknown takes one inner product with the unknowns
  // already solved, accumulated in double precision.
  const bool backward = upper != transposed;
  // For N = 3 running backward, i is 3, 2, 1. Step 1 has the empty range 4..3, so x(3) needs only
  // the division; step 2 subtracts op(2, 3) * x(3).
  for (int step = 1; step <= N; ++step) {
    const int i = backward ? N + 1 - step : step;
    const int first = backward ? i + 1 : 1;
    const int last = backward ? N : i - 1;
    double remainder = x(i);
    for (int k = first; k <= last; ++k) remainder -= static_cast<double>(op(i, k)) * x(k);
    if (!unitDiagonal) remainder /= op(i, i);
    // The solution overwrites b here, and later steps read x(i) as a solved unknown, so the order
    // of steps cannot be changed.
    x(i) = static_cast<float>(remainder);
  }
  report::pop("STRSV");
}

void SGER(int M,
          int N,
          float ALPHA,
          const float* X,
          int INCX,
          const float* Y,
          int INCY,
          float* A,
          int LDA) {
  report::push("SGER");
  bool valid = true;
  if (M < 0) {
    reportInteger(1, M, "M must be greater than or equal to zero while %(I1) is given.");
    valid = false;
  }
  if (N < 0) {
    reportInteger(2, N, "N must be greater than or equal to zero while %(I1) is given.");
    valid = false;
  }
  if (INCX == 0) {
    reportInteger(3, INCX, "INCX must not be equal to zero while %(I1) is given.");
    valid = false;
  }
  if (INCY == 0) {
    reportInteger(4, INCY, "INCY must not be equal to zero while %(I1) is given.");
    valid = false;
  }
  if (LDA < std::max(1, M)) {
    report::parI(1, LDA);
    report::parI(2, M);
    report::mes(5,
                5,
                "LDA must be greater than or equal to M and greater than zero while LDA = %(I1) "
                "and M = %(I2) are given.");
    valid = false;
  }
  if (!valid || M == 0 || N == 0 || ALPHA == 0.0f) {
    report::pop("SGER");
    return;
  }

  const StridedVec<const float> x(X, M, INCX);
  const StridedVec<const float> y(Y, N, INCY);
  const ColMajor<float> a(A, LDA);
  for (int j = 1; j <= N; ++j) {
    // The product of two floats is exact in double and cannot underflow, so it is zero only when
    // y(j) is. Such a column is skipped untouched, even where x holds a NaN or infinity.
    const double scaledY = static_cast<double>(ALPHA) * y(j);
    if (scaledY == 0.0) continue;
    for (int i = 1; i <= M; ++i) a(i, j) = static_cast<float>(a(i, j) + x(i) * scaledY);
  }
  report::pop("SGER");
}

}  // namespace pctdiff
