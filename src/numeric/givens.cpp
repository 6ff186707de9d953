#include "numeric/givens.h"

#include <cmath>

#include "numeric/column_major.h"
#include "numeric/strided_vector.h"

namespace pctdiff {

namespace {

// The weights are kept between 1/gamma^2 and gamma^2; a weight that leaves
// that range is brought back by a factor gamma^2, and the matching rows of
// H by gamma, which is exact in binary arithmetic.
constexpr float kGamma = 4096.0f;
constexpr float kGammaSquared = kGamma * kGamma;
constexpr float kReciprocalGammaSquared = 1.0f / kGammaSquared;

}  // namespace

void SROTMG(float& SD1, float& SD2, float& SX1, float SY1, float* SPARAM) {
  const Vec1<float> param(SPARAM);
  float flag = 0.0f;
  float h11 = 0.0f;
  float h12 = 0.0f;
  float h21 = 0.0f;
  float h22 = 0.0f;

  // Zeroes the weights and the transformation: no rotation can be formed.
  auto zeroAll = [&]() {
    flag = -1.0f;
    h11 = h12 = h21 = h22 = 0.0f;
    SD1 = SD2 = SX1 = 0.0f;
  };

  if (SD1 < 0.0f) {
    zeroAll();
  } else {
    const float p2 = SD2 * SY1;
    if (p2 == 0.0f) {
      // The second component is already zero: H is the identity.
      param(1) = -2.0f;
      return;
    }
    const float p1 = SD1 * SX1;
    const float q2 = p2 * SY1;
    const float q1 = p1 * SX1;
    if (std::fabs(q1) > std::fabs(q2)) {
      // H = [1 h12; h21 1]
      h21 = -SY1 / SX1;
      h12 = p2 / p1;
      const float u = 1.0f - h12 * h21;
      if (u > 0.0f) {
        flag = 0.0f;
        SD1 /= u;
        SD2 /= u;
        SX1 *= u;
      } else {
        // Only rounding can bring u to zero or below here.
        zeroAll();
      }
    } else if (q2 < 0.0f) {
      zeroAll();
    } else {
      // H = [h11 1; -1 h22], which also swaps the roles of the two rows.
      flag = 1.0f;
      h11 = p1 / p2;
      h22 = SX1 / SY1;
      const float u = 1.0f + h11 * h22;
      const float newD1 = SD2 / u;
      SD2 = SD1 / u;
      SD1 = newD1;
      SX1 = SY1 * u;
    }

    // Before rescaling, the implicit ones of flags 0 and 1 become explicit
    // elements of a full H (flag -1).
    auto makeFull = [&]() {
      if (flag == 0.0f) {
        h11 = 1.0f;
        h22 = 1.0f;
      } else if (flag == 1.0f) {
        h21 = -1.0f;
        h12 = 1.0f;
      }
      flag = -1.0f;
    };
    // An infinite weight cannot be brought back into range; the loops skip
    // it instead of running forever. The new first weight is negative when
    // the rows swap roles with a negative second weight whose product with
    // the second component underflowed; like the second weight it is then
    // judged by its magnitude, as a signed test would never end.
    if (SD1 != 0.0f && std::isfinite(SD1)) {
      while (std::fabs(SD1) <= kReciprocalGammaSquared || std::fabs(SD1) >= kGammaSquared) {
        makeFull();
        if (std::fabs(SD1) <= kReciprocalGammaSquared) {
          SD1 *= kGammaSquared;
          SX1 /= kGamma;
          h11 /= kGamma;
          h12 /= kGamma;
        } else {
          SD1 /= kGammaSquared;
          SX1 *= kGamma;
          h11 *= kGamma;
          h12 *= kGamma;
        }
      }
    }
    if (SD2 != 0.0f && std::isfinite(SD2)) {
      while (std::fabs(SD2) <= kReciprocalGammaSquared || std::fabs(SD2) >= kGammaSquared) {
        makeFull();
        if (std::fabs(SD2) <= kReciprocalGammaSquared) {
          SD2 *= kGammaSquared;
          h21 /= kGamma;
          h22 /= kGamma;
        } else {
          SD2 /= kGammaSquared;
          h21 *= kGamma;
          h22 *= kGamma;
        }
      }
    }
  }

  if (flag < 0.0f) {
    param(2) = h11;
    param(3) = h21;
    param(4) = h12;
    param(5) = h22;
  } else if (flag == 0.0f) {
    param(3) = h21;
    param(4) = h12;
  } else {
    param(2) = h11;
    param(5) = h22;
  }
  param(1) = flag;
}

void SROTM(int N, float* SX, int INCX, float* SY, int INCY, const float* SPARAM) {
  const Vec1<const float> param(SPARAM);
  const float flag = param(1);
  if (N <= 0 || flag == -2.0f) return;
  const StridedVec<float> x(SX, N, INCX);
  const StridedVec<float> y(SY, N, INCY);
  const float h11 = param(2);
  const float h21 = param(3);
  const float h12 = param(4);
  const float h22 = param(5);
  for (int i = 1; i <= N; ++i) {
    const float w = x(i);
    const float z = y(i);
    if (flag < 0.0f) {
      x(i) = w * h11 + z * h12;
      y(i) = w * h21 + z * h22;
    } else if (flag == 0.0f) {
      x(i) = w + z * h12;
      y(i) = w * h21 + z;
    } else {
      x(i) = w * h11 + z;
      y(i) = -w + h22 * z;
    }
  }
}

}  // namespace pctdiff
