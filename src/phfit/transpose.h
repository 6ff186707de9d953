#pragma once

namespace pctdiff {

// B receives the transpose of the NRA by NCA matrix A (leading dimension
// NRA): NCA by NRA with leading dimension NCA. A and B may be the same
// array; the work is done in place by following the permutation cycles.
void M1RAN(int NRA, int NCA, const float* A, float* B);

}  // namespace pctdiff
