#pragma once

namespace pctdiff {

// The two updates of a triangular matrix that the likelihood makes for every
// row and every failure of a pass: the second moments of the rows at risk
// and the information. They work on the upper triangle of an N by N matrix
// stored column by column with leading dimension LD >= N, and update column
// j in its elements 1..paddedLength(j, N): the upper triangle and, below the
// diagonal, as many elements as make the length a multiple of four (never
// past N), so that no column ends in a part of a block of four. The padding
// elements hold nothing meaningful; callers read the upper triangle only.
//
// Every element is rounded as SAXPY rounds y + a * x: the product of two
// single-precision numbers formed in double precision, where it is exact,
// the sum rounded once to single precision. An element's result therefore
// depends on its own operands alone, whatever instructions form it: where
// the processor has them, wider vector instructions are used, with results
// identical to the portable ones bit for bit.

// The padded length of column j (1-based) of an N by N triangle.
int paddedLength(int j, int N);

// M(1..L, j) := float(W * Z(j)) * Z(1..L) + M(1..L, j), L = paddedLength(j,
// N), for j = 1..N: the weighted outer product of Z with itself added to M.
void addOuterProduct(int N, float W, const float* Z, float* M, int LDM);

// For j = 1..N, with L = paddedLength(j, N) and B(j) = -SHARE * (V(j) / D)
// in single precision:
//   C(1..L, j) := (SHARE * S(1..L, j) + C(1..L, j)) + B(j) * V(1..L),
// each of the two additions rounded to single precision: the information
// of one failure, SHARE = f / S0 its share of the risk set, S its second
// moments, V their first moments S1 and D = S0.
void addFailureInformation(
    int N, float SHARE, const float* S, int LDS, const float* V, float D, float* C, int LDC);

// For the tests: the portable forms of the two updates, and whether the
// updates above use the wider instructions instead.
namespace information_kernels {
void addOuterProductPortable(int N, float W, const float* Z, float* M, int LDM);
void addFailureInformationPortable(
    int N, float SHARE, const float* S, int LDS, const float* V, float D, float* C, int LDC);
bool wideInstructionsUsed();
}  // namespace information_kernels

}  // namespace pctdiff
