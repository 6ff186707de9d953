// Placeholder definitions; replaced by the real implementation.
#include "diagnostics/error_stack.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace pctdiff {

// Keeps no state: names, messages and placeholder values are dropped. The int queries return 0, so
// a test such as N1RTY(0) != 0 is false.
void E1PSH(std::string_view NAME) {}
void E1POP(std::string_view NAME) {}
void E1MES(int IERTYP, int IERCOD, std::string_view MSGPKD) {}
void E1PARI(int IPOS, int IVALUE) {}
void E1PARR(int IPOS, float RVALUE) {}
void E1PARL(int IPOS, std::string_view MSG) {}
int N1RTY(int IOPT) { return {}; }
int N1RCD(int IOPT) { return {}; }
// IPATT and ISATT are not assigned, so the caller's variables keep their earlier values; the same
// holds for NUNIT in UMACH.
void E1ATTR(int ISEV, int& IPATT, int& ISATT) {}
void UMACH(int N, int& NUNIT) {}
int IMACH(int N) { return {}; }
void E1PRNT() {}
void resetErrorState() {}

}  // namespace pctdiff
