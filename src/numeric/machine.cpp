/*
 * Looks up a machine constant by index; an index outside 1 to 8 leaves the switch and is reported,
 * and NaN is returned if the report returns.
 */
#include "numeric/machine.h"

#include <limits>

#include "numeric/error_hooks.h"

namespace pctdiff {

float AMACH(int N) {
  switch (N) {
    case 1:
      return std::numeric_limits<float>::min();
    case 2:
      return std::numeric_limits<float>::max();
    case 3:
      // Half the gap between 1 and the next float; case 4 is the whole gap.
      return 0x1p-24f;
    case 4:
      return 0x1p-23f;
    case 5:
      return 0.30102999566398119521f;
    case 6:
      return std::numeric_limits<float>::quiet_NaN();
    case 7:
      return std::numeric_limits<float>::infinity();
    case 8:
      return -std::numeric_limits<float>::infinity();
    default:
      break;
  }
  report::push("AMACH");
  report::parI(1, N);
  report::mes(5, 5, "The argument must be between 1 and 8 inclusive. N = %(I1)");
  report::pop("AMACH");
  return std::numeric_limits<float>::quiet_NaN();
}

}  // namespace pctdiff
