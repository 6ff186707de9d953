#include "dialogue/information_kernels.h"

#include <algorithm>
#include <cstddef>

#include "numeric/inline_kernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PCTDIFF_WIDE_KERNELS 1
#endif

namespace pctdiff {

namespace {

// Elements of a block: the padded lengths are multiples of it.
constexpr int kBlock = kKernelBlock;
// Columns whose scale factors are formed at once, in a buffer on the stack.
constexpr int kColumnChunk = 64;

float* columnAt(float* M, int LDM, int j) {
  return M + static_cast<std::ptrdiff_t>(j) * LDM;
}
const float* columnAt(const float* M, int LDM, int j) {
  return M + static_cast<std::ptrdiff_t>(j) * LDM;
}

// Both updates walk the padded triangle block row by block row: rows r..r+3
// (r a multiple of four, 0-based) of every column j >= r, which is where
// column j's padded length reaches; the rows of a last, partial block row
// (N not a multiple of four) are updated one by one in columns j >= r. The
// block row's part of Z or V is widened once and the columns' scale factors
// are formed once per chunk of columns. The order in which elements are
// updated does not matter: each is updated once.
template <class Block, class Single>
void walkPaddedTriangle(int N, int firstColumn, int endColumn, Block block, Single single) {
  const int fullRows = N / kBlock * kBlock;
  for (int r = 0; r < fullRows && r < endColumn; r += kBlock) {
    block(r, std::max(r, firstColumn), endColumn);
  }
  for (int r = fullRows; r < N; ++r) {
    for (int j = std::max(fullRows, firstColumn); j < endColumn; ++j) single(r, j);
  }
}

}  // namespace

int paddedLength(int j, int N) {
  return std::min((j + kBlock - 1) / kBlock * kBlock, N);
}

namespace information_kernels {

void addOuterProductPortable(int N, float W, const float* Z, float* M, int LDM) {
  double scale[kColumnChunk];
  for (int first = 0; first < N; first += kColumnChunk) {
    const int end = std::min(first + kColumnChunk, N);
    for (int j = first; j < end; ++j) scale[j - first] = W * Z[j];
    walkPaddedTriangle(
        N,
        first,
        end,
        [&](int r, int from, int to) {
          for (int j = from; j < to; ++j) {
            addScaledBlock(scale[j - first], Z + r, columnAt(M, LDM, j) + r);
          }
        },
        [&](int r, int j) {
          float& element = columnAt(M, LDM, j)[r];
          element = static_cast<float>(element + scale[j - first] * Z[r]);
        });
  }
}

void addFailureInformationPortable(
    int N, float SHARE, const float* S, int LDS, const float* V, float D, float* C, int LDC) {
  const double share = SHARE;
  double scale[kColumnChunk];
  for (int first = 0; first < N; first += kColumnChunk) {
    const int end = std::min(first + kColumnChunk, N);
    for (int j = first; j < end; ++j) scale[j - first] = -SHARE * (V[j] / D);
    walkPaddedTriangle(
        N,
        first,
        end,
        [&](int r, int from, int to) {
          for (int j = from; j < to; ++j) {
            addTwoScaledBlock(
                share, columnAt(S, LDS, j) + r, scale[j - first], V + r, columnAt(C, LDC, j) + r);
          }
        },
        [&](int r, int j) {
          float& element = columnAt(C, LDC, j)[r];
          const float partial = static_cast<float>(element + share * columnAt(S, LDS, j)[r]);
          element = static_cast<float>(partial + scale[j - first] * V[r]);
        });
  }
}

}  // namespace information_kernels

namespace {

#if defined(PCTDIFF_WIDE_KERNELS)

// The same updates with four elements to a register (AVX): each element
// goes through the same widening, multiplication, addition and rounding as
// in the portable form, in the same order. The walk of walkPaddedTriangle
// is written out, as a lambda would not inherit the target of its function.

[[gnu::target("avx")]] inline __m256d widen4(const float* p) {
  return _mm256_cvtps_pd(_mm_loadu_ps(p));
}

[[gnu::target("avx")]] void addOuterProductWide(int N, float W, const float* Z, float* M, int LDM) {
  const int fullRows = N / kBlock * kBlock;
  double scale[kColumnChunk];
  for (int first = 0; first < N; first += kColumnChunk) {
    const int end = std::min(first + kColumnChunk, N);
    for (int j = first; j < end; ++j) scale[j - first] = W * Z[j];
    for (int r = 0; r < fullRows && r < end; r += kBlock) {
      const __m256d z = widen4(Z + r);
      for (int j = std::max(r, first); j < end; ++j) {
        float* column = columnAt(M, LDM, j) + r;
        const __m256d product = _mm256_mul_pd(_mm256_broadcast_sd(&scale[j - first]), z);
        _mm_storeu_ps(column, _mm256_cvtpd_ps(_mm256_add_pd(widen4(column), product)));
      }
    }
    for (int r = fullRows; r < N; ++r) {
      for (int j = std::max(fullRows, first); j < end; ++j) {
        float& element = columnAt(M, LDM, j)[r];
        element = static_cast<float>(element + scale[j - first] * Z[r]);
      }
    }
  }
}

[[gnu::target("avx")]] void addFailureInformationWide(
    int N, float SHARE, const float* S, int LDS, const float* V, float D, float* C, int LDC) {
  const int fullRows = N / kBlock * kBlock;
  const double share = SHARE;
  const __m256d shares = _mm256_set1_pd(share);
  double scale[kColumnChunk];
  for (int first = 0; first < N; first += kColumnChunk) {
    const int end = std::min(first + kColumnChunk, N);
    for (int j = first; j < end; ++j) scale[j - first] = -SHARE * (V[j] / D);
    for (int r = 0; r < fullRows && r < end; r += kBlock) {
      const __m256d v = widen4(V + r);
      for (int j = std::max(r, first); j < end; ++j) {
        float* column = columnAt(C, LDC, j) + r;
        const __m256d moments = widen4(columnAt(S, LDS, j) + r);
        const __m256d partial = _mm256_cvtps_pd(
            _mm256_cvtpd_ps(_mm256_add_pd(widen4(column), _mm256_mul_pd(shares, moments))));
        const __m256d product = _mm256_mul_pd(_mm256_broadcast_sd(&scale[j - first]), v);
        _mm_storeu_ps(column, _mm256_cvtpd_ps(_mm256_add_pd(partial, product)));
      }
    }
    for (int r = fullRows; r < N; ++r) {
      for (int j = std::max(fullRows, first); j < end; ++j) {
        float& element = columnAt(C, LDC, j)[r];
        const float partial = static_cast<float>(element + share * columnAt(S, LDS, j)[r]);
        element = static_cast<float>(partial + scale[j - first] * V[r]);
      }
    }
  }
}

bool wideAvailable() {
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
  }();
  return available;
}

#else

bool wideAvailable() {
  return false;
}

#endif

}  // namespace

bool information_kernels::wideInstructionsUsed() {
  return wideAvailable();
}

void addOuterProduct(int N, float W, const float* Z, float* M, int LDM) {
#if defined(PCTDIFF_WIDE_KERNELS)
  if (wideAvailable()) {
    addOuterProductWide(N, W, Z, M, LDM);
    return;
  }
#endif
  information_kernels::addOuterProductPortable(N, W, Z, M, LDM);
}

void addFailureInformation(
    int N, float SHARE, const float* S, int LDS, const float* V, float D, float* C, int LDC) {
#if defined(PCTDIFF_WIDE_KERNELS)
  if (wideAvailable()) {
    addFailureInformationWide(N, SHARE, S, LDS, V, D, C, LDC);
    return;
  }
#endif
  information_kernels::addFailureInformationPortable(N, SHARE, S, LDS, V, D, C, LDC);
}

}  // namespace pctdiff
