/*
 * Orders the columns of a column-major matrix by chosen key rows and finds the runs of columns
 * with equal keys. S2OLR checks its arguments, copies the keys into SortKeys as unsigned integers,
 * and derives the permutation and the groups from that copy alone. The matrix itself is rearranged
 * last, and only on request, by following the cycles of the permutation. Column and key numbers
 * are 1-based, while the raw arrays beneath them start at 0.
 */
#include "dialogue/column_sort.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dialogue/error_stack.h"
#include "numeric/column_major.h"
#include "numeric/machine.h"
#include "numeric/sorting.h"

namespace pctdiff {

namespace {

// The NKEY keys of the NCX columns, read once: key k of every column side
// by side, as an unsigned integer that ascends with the key value (by
// magnitude when asked), or descends with it for a descending sort.
class SortKeys {
 public:
  // Needs NCX and NKEY of at least 1 and INDKEY entries within the rows of x, which S2OLR checks
  // beforehand. The keys are copied, so later changes to X don't affect order or equal.
  SortKeys(int NCX,
           const ColMajor<float>& x,
           int NKEY,
           const Vec1<const int>& indkey,
           bool byMagnitude,
           bool descending)
      : ncx_(NCX),
        nkey_(NKEY),
        keys_(static_cast<std::size_t>(NCX) * static_cast<std::size_t>(NKEY)) {
    for (int k = 1; k <= NKEY; ++k) {
      std::uint32_t* key = of(k);
      for (int column = 1; column <= NCX; ++column) {
        const float value = x(indkey(k), column);
        // By magnitude, -3 and 3 get the same integer, so they tie in the sort and fall into one
        // group.
        const std::uint32_t ascending = ascendingBits(byMagnitude ? std::fabs(value) : value);
        // Complementing reverses unsigned order (2 < 5 but ~2 > ~5) and keeps equal keys equal.
        // Reversing the finished permutation instead would also reverse tied columns.
        key[column - 1] = descending ? ~ascending : ascending;
      }
    }
  }

  // The columns 1..NCX in sorted order into IPERM, equal ones in input
  // order: stable sorts by the keys from the last to the first.
  void order(int* IPERM, int* work) const {
    for (int k = 1; k <= ncx_; ++k) IPERM[k - 1] = k;
    // The first key is sorted last, so it dominates, and stability keeps the order of the later
    // keys within its ties. For key pairs (2,1), (1,2), (1,1), key 2 gives columns 1, 3, 2 and key
    // 1 then gives 3, 2, 1.
    for (int k = nkey_; k >= 1; --k) stableOrderByKey(ncx_, IPERM, of(k), work);
  }

  // Whether columns a and b (1-based) have all their keys equal.
  bool equal(int a, int b) const {
    for (int k = 1; k <= nkey_; ++k) {
      if (of(k)[a - 1] != of(k)[b - 1]) return false;
    }
    return true;
  }

 private:
  const std::uint32_t* of(int k) const {
    // The factors are widened before multiplying so that a large table can't overflow int. With 3
    // columns, key 2 starts at element 3.
    return keys_.data() + static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(ncx_);
  }
  std::uint32_t* of(int k) {
    return keys_.data() + static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(ncx_);
  }

  int ncx_;
  int nkey_;
  std::vector<std::uint32_t> keys_;
};

// Rearranges the columns of X so that column k receives input column
// IPERM(k), following the cycles of the permutation with one column buffer.
// IWK(1..NCX) marks the columns already in place.
void permuteColumns(
    int NRX, int NCX, const ColMajor<float>& x, const Vec1<const int>& iperm, float* WK, int* IWK) {
  Vec1<float> wk(WK);
  Vec1<int> placed(IWK);
  for (int k = 1; k <= NCX; ++k) placed(k) = 0;
  for (int start = 1; start <= NCX; ++start) {
    // Skips columns moved as part of an earlier cycle and columns that already stand in their
    // place.
    if (placed(start) != 0 || iperm(start) == start) continue;
    // The first column of the cycle is overwritten first, so it is saved here for the position
    // that needs it last. With IPERM = (3, 1, 2), column 1 is saved, 3 goes to 1, 2 goes to 3, and
    // the saved column goes to 2.
    for (int i = 1; i <= NRX; ++i) wk(i) = x(i, start);
    int target = start;
    while (true) {
      const int source = iperm(target);
      placed(target) = 1;
      if (source == start) {
        for (int i = 1; i <= NRX; ++i) x(i, target) = wk(i);
        break;
      }
      for (int i = 1; i <= NRX; ++i) x(i, target) = x(i, source);
      target = source;
    }
  }
}

}  // namespace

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
           int* IWK) {
  E1PSH("S2OLR");
  // NRX is compared with LDX only once LDX is itself valid. The checks after this pair run
  // regardless of its outcome.
  if (LDX < 1) {
    E1PARI(1, LDX);
    E1MES(5, 1, "LDX = %(I1).  The leading dimension of X, must be greater than 0.");
  } else if (NRX < 1 || NRX > LDX) {
    E1PARI(1, NRX);
    E1PARI(2, LDX);
    E1MES(5,
          2,
          "NRX = %(I1). LDX = %(I2).  The number of rows of X, NRX, must be greater than zero "
          "and less or equal to the leading dimension, LDX.");
  }
  if (NCX < 1) {
    E1PARI(1, NCX);
    E1MES(5, 4, "NCX = %(I1).  The number of columns of X, NCX, must be greater than 0.");
  }
  if (ICOMP != 0 && ICOMP != 1) {
    E1PARI(1, ICOMP);
    E1MES(5,
          5,
          "ICOMP = %(I1).  ICOMP is an unknown method for comparison.  ICOMP = 0 is for "
          "comparison by algebraic values, and ICOMP = 1 is for comparison by absolute values.");
  }
  if (IORDR != 0 && IORDR != 1) {
    E1PARI(1, IORDR);
    E1MES(5,
          6,
          "IORDR = %(I1).  IORDR is an unknown sorting order.  IORDR = 0 is to sort a matrix "
          "into its ascending sequence, and IORDR = 1 is to sort a matrix into its descending "
          "sequence.");
  }
  if (IRET != 0 && IRET != 1) {
    E1PARI(1, IRET);
    E1MES(5,
          7,
          "IRET = %(I1).  IRET is an unknown indicator.  IRET = 0 indicates the rows of the "
          "matrix X are sorted.  IRET = 1 indicates rows of the matrix are unchanged, detached "
          "key sort.");
  }
  if (NKEY < 1) {
    E1PARI(1, NKEY);
    E1MES(5, 8, "NKEY = %(I1).  The number of keys, NKEY, must be greater than 0.");
  } else {
    Vec1<const int> indkey(INDKEY);
    // Only the first offending position and the total are kept, so a long list of bad keys gives
    // at most two messages.
    int firstBad = 0;
    int badCount = 0;
    for (int k = 1; k <= NKEY; ++k) {
      if (indkey(k) < 1 || indkey(k) > NRX) {
        if (badCount == 0) firstBad = k;
        ++badCount;
      }
    }
    if (badCount > 0) {
      E1PARL(1, "INDKEY");
      E1PARI(1, firstBad);
      E1PARI(2, indkey(firstBad));
      E1PARL(2, "NRX");
      E1PARI(3, NRX);
      E1MES(5,
            9,
            "%(L1)(%(I1)) = %(I2) and %(L2) = %(I3).  %(L1)(%(I1)) must be between 1 and "
            "%(L2), inclusive.");
    }
    if (badCount > 1) {
      E1PARI(1, badCount);
      E1PARL(1, "INDKEY");
      E1PARL(2, "NRX");
      E1MES(5,
            10,
            "There are %(I1) elements of %(L1) out of range.  Elements must be between 1 and "
            "%(L2), inclusive.");
    }
  }
  // Leaves before any output argument or X is touched. E1POP must match the E1PSH above on this
  // path too.
  if (N1RTY(0) != 0) {
    E1POP("S2OLR");
    return;
  }

  const ColMajor<float> x(X, LDX);
  const Vec1<const int> indkey(INDKEY);
  const SortKeys keys(NCX, x, NKEY, indkey, ICOMP == 1, IORDR == 1);
  // The sort gets its own scratch array, which leaves IWK untouched when IRET = 1.
  std::vector<int> work(static_cast<std::size_t>(NCX));
  keys.order(IPERM, work.data());

  Vec1<const int> iperm(IPERM);
  Vec1<int> igrpsz(IGRPSZ);
  // NCX is at least 1 here, so a first group exists. Equal columns are adjacent after the sort, so
  // comparing neighbours is enough: sorted keys 1, 1, 4 give NGRP = 2 with sizes 2 and 1. IGRPSZ
  // needs room for NCX entries, for the case that no keys are equal.
  NGRP = 1;
  igrpsz(1) = 1;
  for (int k = 2; k <= NCX; ++k) {
    if (keys.equal(iperm(k - 1), iperm(k))) {
      ++igrpsz(NGRP);
    } else {
      ++NGRP;
      igrpsz(NGRP) = 1;
    }
  }

  if (IRET == 0) permuteColumns(NRX, NCX, x, Vec1<const int>(IPERM), WK, IWK);
  E1POP("S2OLR");
}

}  // namespace pctdiff
