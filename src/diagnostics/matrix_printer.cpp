// Placeholder definitions; replaced by the real implementation.
#include "diagnostics/matrix_printer.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace pctdiff {

// Writes nothing and returns. A is not dereferenced, here or in the other matrix routines, so the
// sizes and the leading dimension have no effect.
void WRRRN(std::string_view TITLE, int NRA, int NCA, const float* A, int LDA, int ITRING) {}
void W2RRL(std::string_view TITLE,
           int NRA,
           int NCA,
           const float* A,
           int LDA,
           int ITRING,
           std::string_view FMT,
           const Labels& RLABEL,
           const Labels& CLABEL,
           char* CHWK) {}
// MAT is left unread.
void WRIRN(std::string_view TITLE, int NRMAT, int NCMAT, const int* MAT, int LDMAT, int ITRING) {}
void WRIRL(std::string_view TITLE,
           int NRMAT,
           int NCMAT,
           const int* MAT,
           int LDMAT,
           int ITRING,
           std::string_view FMT,
           const Labels& RLABEL,
           const Labels& CLABEL) {}
// IPAGE is not assigned even for a query, so the caller must give it a value first; ISET in WROPT
// behaves alike.
void PGOPT(int IOPT, int& IPAGE) {}
void WROPT(int IOPT, int& ISET, int ISCOPE) {}
void resetPrinterOptions() {}

}  // namespace pctdiff
