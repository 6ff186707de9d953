#pragma once

namespace pctdiff {

// Orders the NCX columns of the NRX by NCX matrix X(LDX,NCX) by their key
// rows INDKEY(1..NKEY), compared lexicographically in key order (the first
// unequal key decides): algebraically when ICOMP = 0, by absolute value when
// ICOMP = 1; ascending when IORDR = 0, descending when IORDR = 1. A key value
// that is not a number compares above every number and equal to any other
// such value, so the order is always well defined.
//
// On return IPERM(k) is the input index of the column standing k-th in sorted
// order; NGRP is the number of groups of adjacent columns whose keys are all
// equal and IGRPSZ(1..NGRP) their sizes in sorted order. Columns whose keys
// are all equal may stand in any order among themselves. With IRET = 0 the
// columns of X are left in sorted order; with IRET = 1 X is returned
// unchanged (a detached key sort) and only IPERM and the groups describe the
// order.
//
// WK holds NRX reals and IWK 3 * max(NRX, NCX) integers of work space. With
// IRET = 1 neither is used, so a caller may keep data in them across the
// call.
//
// Checks (terminal errors; when any fails nothing is sorted): LDX < 1 (code
// 1); otherwise NRX outside 1..LDX (code 2); NCX < 1 (code 4); ICOMP,
// IORDR, IRET not 0 or 1 (codes 5, 6, 7); NKEY < 1 (code 8); an INDKEY
// element outside 1..NRX (code 9 for the first, code 10 counting them when
// more than one offends).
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
