#pragma once

namespace pctdiff {

// B receives the transpose of the NRA by NCA matrix A stored contiguously
// (leading dimension NRA): the result is NCA by NRA with leading dimension
// NCA. A and B may be the same array; the work is then done in place by
// following the permutation cycles of the element positions, with no storage
// proportional to the matrix. A matrix with one row or one column is left as
// it is; a square matrix is transposed by swapping across the diagonal.
//
// NRA < 1 (code 1) and NCA < 1 (code 2) are terminal errors; after either,
// nothing is done.
void M1RAN(int NRA, int NCA, const float* A, float* B);

// The in-place transposition behind M1RAN, without argument checks and
// without touching the error stack: A(NRA,NCA) becomes A(NCA,NRA). Used where
// the error stack has already stopped the run and the caller's layout must
// still be restored.
void transposeInPlace(int NRA, int NCA, float* A);

}  // namespace pctdiff
