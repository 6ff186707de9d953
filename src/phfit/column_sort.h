#pragma once

namespace pctdiff {

// Orders the NCX columns of the NRX by NCX matrix X(LDX,NCX) by their key
// rows INDKEY(1..NKEY), lexicographically: algebraically (ICOMP 0) or by
// absolute value (ICOMP 1), ascending (IORDR 0) or descending (IORDR 1).
// IPERM(k) is the input index of the column standing k-th; NGRP and
// IGRPSZ(1..NGRP) describe the groups of equal keys. IRET 0 leaves the
// columns of X sorted, IRET 1 returns X unchanged. WK holds NRX reals, IWK
// 3*max(NRX, NCX) integers.
void S2OLR(int NRX,
           int NCX,
           float* X,
           int LDX,
           int ICOMP,
           int IORDR,
           int IRET,
           int NKEY,
           const int* INDKEY,
           int* IPERM,
           int& NGRP,
           int* IGRPSZ,
           float* WK,
           int* IWK);

}  // namespace pctdiff
