#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pctdiff {

// Matrix printers. Each prints a centred title, column headings and one line
// per row (a row label and the values), in blocks of columns that fit the
// page width, on the console output unit. Arrays are column-major.
//
// Row labels: {"NONE"} (no labels), {"NUMBER"} (row numbers) or one text per
// row. Column labels: {"NONE"}, {"NUMBER"}, or the heading over the row
// labels followed by one heading per column; a second element "NONE" or
// "NUMBER" gives the columns no headings or their numbers. The words are
// recognised in any letter case. "%/" in a title or label breaks the line.
//
// ITRING: 0 whole matrix, 1 upper triangle with diagonal, 2 strict upper,
// -1 lower with diagonal, -2 strict lower.

using Labels = std::vector<std::string>;

void WRRRN(std::string_view TITLE, int NRA, int NCA, const float* A, int LDA, int ITRING);
// A blank FMT asks for the automatic format of option 6. CHWK holds 10
// characters per column (used only in the block mode of option 2 = 0); it may
// be nullptr.
void W2RRL(std::string_view TITLE,
           int NRA,
           int NCA,
           const float* A,
           int LDA,
           int ITRING,
           std::string_view FMT,
           const Labels& RLABEL,
           const Labels& CLABEL,
           char* CHWK);
void WRIRN(std::string_view TITLE, int NRMAT, int NCMAT, const int* MAT, int LDMAT, int ITRING);
void WRIRL(std::string_view TITLE,
           int NRMAT,
           int NCMAT,
           const int* MAT,
           int LDMAT,
           int ITRING,
           std::string_view FMT,
           const Labels& RLABEL,
           const Labels& CLABEL);

// Page width (IOPT -1 sets, 1 returns) and page length (-2 sets, 2 returns).
void PGOPT(int IOPT, int& IPAGE);
// Printer option k: IOPT = -k sets it to ISET (ISCOPE 0 current printout
// only, 1 also the lasting value), IOPT = k returns it, IOPT = 0 copies the
// lasting values into the current ones.
void WROPT(int IOPT, int& ISET, int ISCOPE);

// Returns the page settings and printer options to their defaults. For tests.
void resetPrinterOptions();

}  // namespace pctdiff
