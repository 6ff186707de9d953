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

// Layout choices of this implementation:
// - Option 2 = 0 prints all columns as one block; a row (and each heading
//   line) that does not fit the page width continues on further lines that
//   start under the first value. The chosen column formats are then stored
//   in CHWK, 10 characters per column. Option 2 = n > 0 cuts the rows of
//   every column block into groups of n, each with its own headings.
// - Option 3 = -1 means no paging (and, like 0, no leading empty line in
//   WRRRN and WRIRN). From 0 upward it counts the records of the page; the
//   record that would pass the page length is preceded by "1" (and by the
//   title again when option 5 is 1).
// - A title or label line longer than its limit with no blank in the break
//   window is cut at the limit exactly.
// - Every block is shifted like the first one, so blocks stay aligned.
// - An empty (or blank) title prints one empty line; with no columns only
//   the title is printed.
// - A V or W descriptor asking for 0 significant digits chooses with 1.
// - The row-label area is the widest label line, widened when a row's values
//   join an indented continuation line that is wider still, so that the
//   values stay in their columns.
// - Records are written without trailing blanks, except that a row line
//   keeps the full field of its last printed value.

using Labels = std::vector<std::string>;

// The printer options of WROPT, by number, with the values WROPT accepts
// when one is set (a value outside is a terminal error, code 2).
enum PrinterOption : int {
  kCentreOnPage = 1,             // 0..1; 1: centre on the page width, 0: on the table
  kRowsPerBlock = 2,             // 0 or more; n > 0: row groups of n rows; 0: one wrapped block
  kPageLineCount = 3,            // -2 or more; -1, -2: no paging; 0 and up: records on the page
  kNonFiniteDisplay = 4,         // 0..3; how NaN and the infinities are shown
  kRepeatTitle = 5,              // 0..1; 1: the title again after a page eject
  kAutomaticRealFormat = 6,      // 0..5; the format chosen for a blank FMT
  kColumnGap = 7,                // 0..5; blanks between columns
  kRowLabelLimit = 8,            // 0..255; row-label line length (0: from the page width)
  kRowLabelIndent = 9,           // 0..10; indent of a row label's continuation lines
  kRowLabelWindow = 10,          // 0..50; break window of row labels (0: a third of the limit)
  kColumnLabelLimit = 11,        // 0..255; column-heading line length (0: from the field width)
  kColumnLabelWindow = 12,       // 0..50; break window of column headings (0: a third)
  kTitleWindow = 13,             // 1..50; break window of the title
  kCornerHeading = 14,           // 0..1; 1: WRRRN and WRIRN head the row labels
  kNoLeadingEmptyLine = 15,      // 0..1; 1: WRRRN and WRIRN write no leading empty line
  kValuesOnFirstLabelLine = 16,  // 0..1; 1: values beside a label's first line, else its last
};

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
