// Placeholder definitions; replaced by the real implementation.
#include "diagnostics/argument_checks.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace pctdiff {

// Returns at once for every argument, as the other four checks here do: no bound is compared and
// no message is recorded. ICODE comes back as it was passed, so a caller's running code counter
// stays put across the calls.
void CHKRNG(int IVALUE, std::string_view NAME, int LOW, int HIGH, int& ICODE) {}
void CHKORD(int IVALUE1,
            std::string_view NAME1,
            int IVALUE2,
            std::string_view NAME2,
            int& ICODE) {}
void CHKLIM(int LOW,
            int IVALUE,
            std::string_view NAME,
            int IVALUE2,
            std::string_view NAME2,
            int& ICODE) {}
void CHKDIM(int LOW,
            int IVALUE,
            std::string_view NAME,
            int IVALUE2,
            std::string_view NAME2,
            int& ICODE) {}
void CHKNNR(float VALUE, std::string_view NAME, int& ICODE) {}

}  // namespace pctdiff
