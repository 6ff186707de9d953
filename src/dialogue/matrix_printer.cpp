#include "dialogue/matrix_printer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "dialogue/argument_checks.h"
#include "dialogue/console.h"
#include "dialogue/error_stack.h"
#include "dialogue/format_validation.h"
#include "dialogue/number_format.h"
#include "numeric/column_major.h"
#include "numeric/machine.h"

namespace pctdiff {

namespace {

// Page settings and printer options: process-wide, like the error state,
// because the option routines set them for later printouts. Index 0 of the
// option arrays is unused so that option k is element k.
constexpr int kOptionCount = 16;
constexpr int kDefaultOptions[kOptionCount + 1] = {
    0, 0, 1000000, -2, 2, 0, 3, 2, 0, 3, 0, 0, 0, 10, 0, 0, 0};
// Allowed values when an option is set; a high below the low means no upper bound.
constexpr int kOptionLow[kOptionCount + 1] = {0, 0, 0, -2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
constexpr int kOptionHigh[kOptionCount + 1] = {
    0, 1, -1, -3, 3, 1, 5, 5, 255, 10, 50, 255, 50, 50, 1, 1, 1};

struct PrinterSettings {
  int pageWidth = 78;
  int pageLength = 60;
  int current[kOptionCount + 1];
  int lasting[kOptionCount + 1];
  PrinterSettings() {
    std::copy(std::begin(kDefaultOptions), std::end(kDefaultOptions), current);
    std::copy(std::begin(kDefaultOptions), std::end(kDefaultOptions), lasting);
  }
};

PrinterSettings& settings() {
  static PrinterSettings state;
  return state;
}

int option(PrinterOption k) {
  return settings().current[k];
}

// The end of a printout: the lasting values become current, except that a
// running page count (option 3 at 0 or more) is kept unless the lasting
// value of option 3 is negative.
void restoreLastingOptions() {
  PrinterSettings& s = settings();
  for (int k = 1; k <= kOptionCount; ++k) {
    if (k == kPageLineCount && s.lasting[kPageLineCount] >= 0) continue;
    s.current[k] = s.lasting[k];
  }
}

// ---------------------------------------------------------------- records

// Writes the printer's records: one blank, then the text; an empty line is
// the record of two blanks. With option 3 at 0 or more every record counts
// a line on the page; the record that would pass the page length is
// preceded by the page-eject record "1" (and by the title again when option
// 5 is 1), and the count starts again with it. Option 3 at -1 or -2 means no
// paging.
class RecordWriter {
 public:
  void write(const std::string& text) {
    if (option(kPageLineCount) >= 0) {
      if (option(kPageLineCount) + 1 > settings().pageLength) {
        writeRecord("1");
        settings().current[kPageLineCount] = 0;
        if (option(kRepeatTitle) == 1 && !repeatingTitle_) {
          repeatingTitle_ = true;
          for (const std::string& line : titleRecords_) write(line);
          repeatingTitle_ = false;
        }
      }
      settings().current[kPageLineCount] += 1;
    }
    writeRecord(text.empty() ? std::string("  ") : " " + text);
  }
  void setTitle(std::vector<std::string> lines) { titleRecords_ = std::move(lines); }

 private:
  std::vector<std::string> titleRecords_;
  bool repeatingTitle_ = false;
};

// ------------------------------------------------------------------ texts

std::string trimRight(const std::string& text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string trimBoth(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return trimRight(text.substr(first));
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

enum class LabelKind { None, Number, Text };

// "NONE" and "NUMBER" in any letter case, padded with blanks.
LabelKind wordOf(const std::string& text) {
  const std::string word = upper(trimBoth(text));
  if (word == "NONE") return LabelKind::None;
  if (word == "NUMBER") return LabelKind::Number;
  return LabelKind::Text;
}

// Cuts a text into lines: "%/" ends a line (a final "%/" opens no further
// line), trailing blanks are ignored, and a line longer than maxWidth is
// broken at the last blank inside the last `window` positions, the blank
// being dropped. Without such a blank the line is cut at maxWidth exactly.
std::vector<std::string> splitLines(const std::string& text, int maxWidth, int window) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (true) {
    const std::size_t mark = text.find("%/", start);
    if (mark == std::string::npos) {
      segments.push_back(text.substr(start));
      break;
    }
    segments.push_back(text.substr(start, mark - start));
    start = mark + 2;
  }
  if (segments.size() > 1 && trimRight(segments.back()).empty()) segments.pop_back();

  std::vector<std::string> lines;
  maxWidth = std::max(maxWidth, 1);
  for (std::string segment : segments) {
    segment = trimRight(segment);
    while (static_cast<int>(segment.size()) > maxWidth) {
      int cut = -1;
      for (int pos = maxWidth; pos >= maxWidth - window && pos >= 1; --pos) {
        if (segment[pos] == ' ') {
          cut = pos;
          break;
        }
      }
      if (cut > 0) {
        lines.push_back(trimRight(segment.substr(0, cut)));
        segment = segment.substr(cut + 1);
      } else {
        lines.push_back(segment.substr(0, maxWidth));
        segment = segment.substr(maxWidth);
      }
      segment = trimRight(segment);
    }
    lines.push_back(segment);
  }
  return lines;
}

int widest(const std::vector<std::string>& lines) {
  int width = 0;
  for (const std::string& line : lines) width = std::max(width, static_cast<int>(line.size()));
  return width;
}

int digitCount(int n) {
  return static_cast<int>(std::to_string(n).size());
}

std::string rightIn(const std::string& text, int width) {
  if (static_cast<int>(text.size()) >= width) return text;
  return std::string(width - text.size(), ' ') + text;
}

std::string leftIn(const std::string& text, int width) {
  if (static_cast<int>(text.size()) >= width) return text;
  return text + std::string(width - text.size(), ' ');
}

// ------------------------------------------------------------------ table

// Rows of column j inside the triangle.
bool insideTriangle(int ITRING, int i, int j) {
  switch (ITRING) {
    case 1:
      return i <= j;
    case 2:
      return i < j;
    case -1:
      return i >= j;
    case -2:
      return i > j;
    default:
      return true;
  }
}

// Everything the layout needs from a printer call.
struct Table {
  std::string_view routine;
  std::string_view title;
  int rows = 0;
  int columns = 0;
  int triangle = 0;
  std::vector<EditDescriptor> formats;  // one per column
  std::function<std::string(int, int)> valueText;
  const Labels* rowLabels = nullptr;
  const Labels* columnLabels = nullptr;
  bool leadingEmptyLine = false;
  char* formatWork = nullptr;  // 10 characters per column, block mode 0 only
};

// Checks the page width against the table and records the width messages
// under the printer's name. Returns false when a message was recorded.
bool pageWidthFits(
    const Table& t, int gap, int rowLabelWidth, LabelKind columnKind, int columnLabelLimit) {
  const int pageWidth = settings().pageWidth;
  if (pageWidth >= 256) {
    E1PARI(1, pageWidth);
    E1MES(5,
          38,
          "A page width of %(I1) was retrieved via routine PGOPT.  The page width must be reset "
          "to no greater than 255 by a call to PGOPT.");
    return false;
  }
  for (int j = 1; j <= t.columns; ++j) {
    const int w = t.formats[j - 1].w;
    int estimate = w;
    if (columnKind == LabelKind::Number) estimate = std::max(w, digitCount(t.columns));
    if (columnKind == LabelKind::Text) {
      estimate = columnLabelLimit > 0 ? columnLabelLimit : std::min(40, std::max(15, w + w / 2));
      estimate = std::max(estimate, w);
    }
    const int needed = gap + rowLabelWidth + estimate + 4;
    if (pageWidth < needed) {
      E1PARI(1, pageWidth);
      E1PARI(2, needed);
      if (w < 12) {
        E1MES(5,
              37,
              "A page width of %(I1) was retrieved via routine PGOPT.  The page width must be "
              "increased to at least %(I2) by a call to PGOPT.");
      } else {
        E1PARI(3, w);
        E1MES(5,
              36,
              "A page width of %(I1) was retrieved via routine PGOPT.  The format FMT contains a "
              "field width of %(I3).  Either the largest field width in FMT must be decreased or "
              "the page width increased to at least %(I2) by a call to PGOPT.");
      }
      return false;
    }
  }
  return true;
}

// The layout of one table, worked out before anything is written.
struct TableLayout {
  int pageWidth = 0;
  int gap = 0;  // blanks between columns
  LabelKind rowKind = LabelKind::None;
  LabelKind columnKind = LabelKind::None;
  std::string cornerHeading;             // the text over the row labels
  std::vector<std::string> cornerLines;  // ... cut into lines
  // Lines of each text row label (index 0 unused), the width of the
  // row-label area and the indent of a label's continuation lines.
  std::vector<std::vector<std::string>> rowLabelLines;
  int rowLabelWidth = 0;
  int indent = 0;
  // Lines of each column heading and each column's width (index 0 unused);
  // whether there are heading lines at all.
  std::vector<std::vector<std::string>> headingLines;
  std::vector<int> columnWidth;
  bool anyHeading = false;
  // Block mode 0 wraps one block of all columns; otherwise the columns are
  // cut into blocks (first and last column) of the given widths.
  bool wrapMode = false;
  int start = 0;  // width of the row-label area, -gap without row labels
  std::vector<std::pair<int, int>> blocks;
  std::vector<int> blockWidth;
  // The centred title records, and the shift that centres the first block.
  std::vector<std::string> titleRecords;
  int shift = 0;
};

// The kinds of the row and column labels, and the heading over the row labels.
void classifyLabels(const Table& t, TableLayout& l) {
  if (t.rowLabels != nullptr && !t.rowLabels->empty()) l.rowKind = wordOf((*t.rowLabels)[0]);
  if (t.columnLabels != nullptr && !t.columnLabels->empty()) {
    const Labels& labels = *t.columnLabels;
    l.columnKind = wordOf(labels[0]);
    if (l.columnKind == LabelKind::Text) {
      l.cornerHeading = labels[0];
      if (labels.size() >= 2) {
        const LabelKind second = wordOf(labels[1]);
        if (second != LabelKind::Text) l.columnKind = second;
      }
    }
  }
}

// The lines of the corner heading and of the row labels, and the width of
// the row-label area.
void layOutRowLabels(const Table& t, TableLayout& l) {
  const int rowLabelLimit = option(kRowLabelLimit) > 0
                                ? option(kRowLabelLimit)
                                : (t.columns == 1 ? 2 * l.pageWidth / 3 : l.pageWidth / 4);
  const int rowWindow = option(kRowLabelWindow) > 0 ? option(kRowLabelWindow) : rowLabelLimit / 3;
  l.indent = option(kRowLabelIndent);
  if (!trimRight(l.cornerHeading).empty()) {
    l.cornerLines = splitLines(l.cornerHeading, rowLabelLimit, rowWindow);
  }
  l.rowLabelLines.assign(t.rows + 1, {});
  if (l.rowKind == LabelKind::None) return;
  l.rowLabelWidth = widest(l.cornerLines);
  if (l.rowKind == LabelKind::Number) {
    l.rowLabelWidth = std::max(l.rowLabelWidth, digitCount(t.rows));
    return;
  }
  // The widest line of any label. The line that carries the values is
  // printed indented when it is a continuation line; the area is widened to
  // hold it so that the values of that row stay in their columns.
  const Labels& labels = *t.rowLabels;
  for (int i = 1; i <= t.rows; ++i) {
    const std::string label =
        i - 1 < static_cast<int>(labels.size()) ? labels[i - 1] : std::string();
    const std::vector<std::string>& lines = l.rowLabelLines[i] =
        splitLines(label, rowLabelLimit, rowWindow);
    l.rowLabelWidth = std::max(l.rowLabelWidth, widest(lines));
    const std::size_t valueLine = option(kValuesOnFirstLabelLine) == 1 ? 0 : lines.size() - 1;
    if (valueLine > 0 && !lines[valueLine].empty()) {
      l.rowLabelWidth =
          std::max(l.rowLabelWidth, static_cast<int>(lines[valueLine].size()) + l.indent);
    }
  }
}

// The lines of the column headings and the width of every column. Heading
// lines exist for numbered columns, and otherwise when some heading (or the
// heading over the row labels) is not blank.
void layOutColumnHeadings(const Table& t, TableLayout& l) {
  l.headingLines.assign(t.columns + 1, {});
  l.columnWidth.assign(t.columns + 1, 0);
  l.anyHeading = l.columnKind == LabelKind::Number || widest(l.cornerLines) > 0;
  for (int j = 1; j <= t.columns; ++j) {
    const int w = t.formats[j - 1].w;
    l.columnWidth[j] = w;
    if (l.columnKind == LabelKind::Number) {
      l.headingLines[j] = {std::to_string(j)};
      l.columnWidth[j] = std::max(w, digitCount(j));
    } else if (l.columnKind == LabelKind::Text) {
      const Labels& labels = *t.columnLabels;
      const std::string label = j < static_cast<int>(labels.size()) ? labels[j] : std::string();
      const int limit = option(kColumnLabelLimit) > 0 ? option(kColumnLabelLimit)
                                                      : std::min(40, std::max(15, w + w / 2));
      const int window = option(kColumnLabelWindow) > 0 ? option(kColumnLabelWindow) : limit / 3;
      l.headingLines[j] = splitLines(label, limit, window);
      l.columnWidth[j] = std::max(w, widest(l.headingLines[j]));
      if (widest(l.headingLines[j]) > 0) l.anyHeading = true;
    }
  }
}

// Block mode 0: one block of all columns, as wide as its widest wrapped line.
// Otherwise blocks of as many columns as fit the page width.
void cutColumnBlocks(const Table& t, TableLayout& l) {
  l.wrapMode = option(kRowsPerBlock) == 0;
  l.start = l.rowKind != LabelKind::None ? l.rowLabelWidth : -l.gap;
  if (l.wrapMode) {
    if (t.columns == 0) return;
    l.blocks.push_back({1, t.columns});
    int width = l.start;
    int lineWidth = l.start;
    for (int j = 1; j <= t.columns; ++j) {
      if (lineWidth + l.gap + l.columnWidth[j] > l.pageWidth && lineWidth > l.start) {
        lineWidth = l.start;
      }
      lineWidth += l.gap + l.columnWidth[j];
      width = std::max(width, lineWidth);
    }
    l.blockWidth.push_back(std::max(width, 0));
    return;
  }
  int j = 1;
  while (j <= t.columns) {
    const int first = j;
    int width = l.start + l.gap + l.columnWidth[j];
    ++j;
    while (j <= t.columns && width + l.gap + l.columnWidth[j] <= l.pageWidth) {
      width += l.gap + l.columnWidth[j];
      ++j;
    }
    l.blocks.push_back({first, j - 1});
    l.blockWidth.push_back(width);
  }
}

// Block mode 0 stores the chosen column formats in the work array, 10
// characters per column.
void storeColumnFormats(const Table& t) {
  if (t.formatWork == nullptr) return;
  for (int j = 1; j <= t.columns; ++j) {
    const EditDescriptor& f = t.formats[j - 1];
    char text[64];
    if (f.kind == 'I') {
      std::snprintf(text, sizeof text, "(I%d)", f.w);
    } else {
      std::snprintf(text, sizeof text, "(%dP%c%2d.%2d)", f.scale, f.kind, f.w, f.d);
    }
    std::string padded(text);
    padded.resize(10, ' ');
    std::copy(padded.begin(), padded.end(), t.formatWork + 10 * (j - 1));
  }
}

// The title records, centred on the page (option 1 = 1) or over the wider
// of the title and the first block, and the shift that centres that block.
void centreTitle(const Table& t, TableLayout& l) {
  const std::vector<std::string> titleLines =
      splitLines(std::string(t.title), l.pageWidth, option(kTitleWindow));
  const int tableWidth = l.blockWidth.empty() ? std::max(l.start, 0) : l.blockWidth[0];
  const int centre =
      option(kCentreOnPage) == 1 ? l.pageWidth / 2 : std::max(widest(titleLines), tableWidth) / 2;
  l.shift = std::max(0, centre - tableWidth / 2);
  for (const std::string& line : titleLines) {
    const int lead = std::max(0, centre - static_cast<int>(line.size()) / 2);
    l.titleRecords.push_back(line.empty() ? std::string() : std::string(lead, ' ') + line);
  }
}

// Writes a laid-out table: title, then per block and row group the headings
// and the rows.
class TableWriter {
 public:
  TableWriter(const Table& t, const TableLayout& l)
      : t_(t), l_(l), indentText_(static_cast<std::size_t>(l.shift), ' ') {}

  void write() {
    if (t_.leadingEmptyLine) out_.write("");
    for (const std::string& record : l_.titleRecords) out_.write(record);
    out_.setTitle(l_.titleRecords);
    if (t_.columns == 0) return;
    if (t_.rows == 0) {
      for (std::size_t b = 0; b < l_.blocks.size(); ++b) {
        if (b > 0 && l_.anyHeading) out_.write("");
        writeHeadings(l_.blocks[b].first, l_.blocks[b].second);
      }
      return;
    }
    const int rowsPerGroup = option(kRowsPerBlock) > 0 ? option(kRowsPerBlock) : t_.rows;
    bool firstGroup = true;
    for (const auto& [first, last] : l_.blocks) {
      for (int groupStart = 1; groupStart <= t_.rows; groupStart += rowsPerGroup) {
        if (!firstGroup) out_.write("");
        firstGroup = false;
        writeHeadings(first, last);
        const int groupEnd = std::min(t_.rows, groupStart + rowsPerGroup - 1);
        for (int i = groupStart; i <= groupEnd; ++i) writeRow(i, first, last);
      }
    }
  }

 private:
  // Writes one line made of the row-label area and the given cells of a
  // block, wrapping in block mode 0. `keep` marks cells whose text is kept
  // in full at the end of a line (printed values).
  void writeLine(const std::string& labelArea,
                 const std::vector<std::string>& cells,
                 const std::vector<bool>& keep,
                 int firstColumn) {
    std::string line = indentText_;
    std::size_t keepEnd = 0;
    if (l_.rowKind != LabelKind::None) line += leftIn(labelArea, l_.rowLabelWidth);
    int lineWidth = l_.start;
    bool firstCell = true;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const int j = firstColumn + static_cast<int>(c);
      if (l_.wrapMode && !firstCell && lineWidth + l_.gap + l_.columnWidth[j] > l_.pageWidth) {
        out_.write(trimRight(line).size() >= keepEnd ? trimRight(line) : line.substr(0, keepEnd));
        line = indentText_ + std::string(std::max(l_.rowLabelWidth, 0), ' ');
        if (l_.rowKind == LabelKind::None) line = indentText_;
        lineWidth = l_.start;
        keepEnd = 0;
        firstCell = true;
      }
      if (!(l_.rowKind == LabelKind::None && firstCell)) line += std::string(l_.gap, ' ');
      line += rightIn(cells[c], l_.columnWidth[j]);
      if (keep[c]) keepEnd = line.size();
      lineWidth += l_.gap + l_.columnWidth[j];
      firstCell = false;
    }
    const std::string trimmed = trimRight(line);
    out_.write(trimmed.size() >= keepEnd ? trimmed : line.substr(0, keepEnd));
  }

  void writeHeadings(int first, int last) {
    if (!l_.anyHeading) return;
    std::size_t lineCount = l_.cornerLines.size();
    for (int j = first; j <= last; ++j) lineCount = std::max(lineCount, l_.headingLines[j].size());
    for (std::size_t k = 0; k < lineCount; ++k) {
      std::vector<std::string> cells;
      std::vector<bool> keep;
      for (int j = first; j <= last; ++j) {
        cells.push_back(k < l_.headingLines[j].size() ? l_.headingLines[j][k] : std::string());
        keep.push_back(false);
      }
      writeLine(k < l_.cornerLines.size() ? l_.cornerLines[k] : std::string(), cells, keep, first);
    }
  }

  // Row i of the columns first..last: its label lines, the values beside the
  // first or the last of them (option 16).
  void writeRow(int i, int first, int last) {
    std::vector<std::string> labelLines;
    if (l_.rowKind == LabelKind::Number) {
      labelLines = {rightIn(std::to_string(i), l_.rowLabelWidth)};
    } else if (l_.rowKind == LabelKind::Text) {
      labelLines = l_.rowLabelLines[i];
      for (std::size_t k = 1; k < labelLines.size(); ++k) {
        if (!labelLines[k].empty()) labelLines[k] = std::string(l_.indent, ' ') + labelLines[k];
      }
    }
    if (labelLines.empty()) labelLines.push_back(std::string());
    const std::size_t valueLine = option(kValuesOnFirstLabelLine) == 1 ? 0 : labelLines.size() - 1;
    std::vector<std::string> cells;
    std::vector<bool> keep;
    for (int j = first; j <= last; ++j) {
      const bool shown = insideTriangle(t_.triangle, i, j);
      cells.push_back(shown ? t_.valueText(i, j) : std::string());
      keep.push_back(shown);
    }
    for (std::size_t k = 0; k < labelLines.size(); ++k) {
      if (k == valueLine) {
        writeLine(labelLines[k], cells, keep, first);
      } else {
        out_.write(trimRight(indentText_ + labelLines[k]));
      }
    }
  }

  const Table& t_;
  const TableLayout& l_;
  const std::string indentText_;
  RecordWriter out_;
};

// Lays the table out and writes it. Returns false when a width message was
// recorded (nothing is printed then).
//
// Block modes. With option 2 = n > 0 the columns are cut into blocks that fit
// the page width, and the rows of each block into groups of n rows; every
// group gets its own headings and groups and blocks are separated by an
// empty line. With option 2 = 0 there is one block of all columns: a row's
// values that do not fit the page width continue on further lines, each
// starting under the first value; the headings wrap the same way. In that
// mode the formats of the columns are also stored in the work array, 10
// characters per column.
//
// Every block is shifted by the amount that centres the first block, so the
// blocks stay aligned with each other.
bool printTable(const Table& t) {
  TableLayout layout;
  layout.pageWidth = settings().pageWidth;
  layout.gap = option(kColumnGap);
  classifyLabels(t, layout);
  layOutRowLabels(t, layout);
  layOutColumnHeadings(t, layout);
  if (!pageWidthFits(
          t, layout.gap, layout.rowLabelWidth, layout.columnKind, option(kColumnLabelLimit))) {
    return false;
  }
  cutColumnBlocks(t, layout);
  if (layout.wrapMode) storeColumnFormats(t);
  centreTitle(t, layout);
  TableWriter(t, layout).write();
  return true;
}

// The first checks of every printer, under its own names for the sizes.
void checkPrinterArguments(int NRA,
                           std::string_view nraName,
                           int NCA,
                           std::string_view ncaName,
                           int LDA,
                           std::string_view ldaName,
                           int ITRING) {
  int ICODE = 1;
  CHKRNG(NRA, nraName, 0, -1, ICODE);
  CHKRNG(LDA, ldaName, 1, -1, ICODE);
  if (NCA != 0 && LDA >= 1) {
    CHKORD(NRA, nraName, LDA, ldaName, ICODE);
  } else {
    ++ICODE;
  }
  CHKRNG(NCA, ncaName, 0, -1, ICODE);
  CHKRNG(ITRING, "ITRING", -2, 2, ICODE);
}

bool isBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// The automatic real format of option 6, chosen from the printed part of A.
std::string automaticRealFormat(int NRA, int NCA, const float* A, int LDA, int ITRING) {
  std::string fmt;
  switch (option(kAutomaticRealFormat)) {
    case 0:
      FMTRR(fmt, NRA, NCA, A, LDA, ITRING, 10, 4);
      break;
    case 1:
      FMTRR(fmt, NRA, NCA, A, LDA, ITRING, 12, 6);
      break;
    case 2:
      fmt = "(1PE12. 5)";
      break;
    case 4:
      FMTRR(fmt, NRA, NCA, A, LDA, ITRING, -12, -6);
      break;
    case 5: {
      const int d = static_cast<int>(0.05 - std::log10(static_cast<double>(AMACH(4)))) - 1;
      char text[64];
      std::snprintf(text, sizeof text, "(1PE%2d.%2d)", d + 7, d);
      fmt = text;
      break;
    }
    case 3:
    default:
      FMTRR(fmt, NRA, NCA, A, LDA, ITRING, -10, -4);
      break;
  }
  return fmt;
}

// A V or W item replaced by the format FMTRR chooses for the given part of
// the matrix. A request for no significant digits is taken as one, the
// least that a format can show.
EditDescriptor chosenDescriptor(
    const EditDescriptor& item, int NRA, int NCA, const float* A, int LDA, int ITRING) {
  const int digits = std::max(item.d, 1);
  std::string fmt;
  FMTRR(fmt, NRA, NCA, A, LDA, ITRING, item.w, item.kind == 'W' ? digits : -digits);
  return descriptorOfChosenFormat(fmt);
}

// The per-column descriptors of a real printout. Returns false when a
// message was recorded.
bool columnFormats(int NRA,
                   int NCA,
                   const float* A,
                   int LDA,
                   int ITRING,
                   std::string_view FMT,
                   std::vector<EditDescriptor>& formats) {
  formats.assign(NCA, EditDescriptor{});
  if (isBlank(FMT)) {
    if (NCA == 0) return true;
    const EditDescriptor chosen =
        descriptorOfChosenFormat(automaticRealFormat(NRA, NCA, A, LDA, ITRING));
    std::fill(formats.begin(), formats.end(), chosen);
    return true;
  }
  MatrixFormat parsed;
  if (!parseRealMatrixFormat(FMT, parsed)) return false;
  if (parsed.wholeMatrixChooser) {
    std::fill(formats.begin(),
              formats.end(),
              chosenDescriptor(parsed.items[0], NRA, NCA, A, LDA, ITRING));
    return true;
  }
  ColMajor<const float> a(A, LDA);
  for (int j = 1; j <= NCA; ++j) {
    const EditDescriptor& item = parsed.items[(j - 1) % parsed.items.size()];
    if (item.kind == 'V' || item.kind == 'W') {
      // The column's own printed rows.
      int first = 1;
      int last = NRA;
      if (ITRING == 1) last = std::min(j, NRA);
      if (ITRING == 2) last = std::min(j - 1, NRA);
      if (ITRING == -1) first = std::max(j, 1);
      if (ITRING == -2) first = j + 1;
      const int count = std::max(0, last - first + 1);
      const float* column = count > 0 ? a.at(first, j) : A;
      formats[j - 1] = chosenDescriptor(item, count, 1, column, std::max(count, 1), 0);
    } else {
      formats[j - 1] = item;
    }
  }
  return true;
}

// The per-column descriptors of an integer printout; a blank FMT gives every
// column the width of the largest printed magnitude. Returns false when a
// message was recorded.
bool columnFormats(int NRA,
                   int NCA,
                   const int* MAT,
                   int LDMAT,
                   int ITRING,
                   std::string_view FMT,
                   std::vector<EditDescriptor>& formats) {
  formats.assign(NCA, EditDescriptor{});
  if (isBlank(FMT)) {
    double largest = 1.0;
    if (MAT != nullptr) {
      ColMajor<const int> m(MAT, LDMAT);
      for (int j = 1; j <= NCA; ++j) {
        for (int i = 1; i <= NRA; ++i) {
          if (insideTriangle(ITRING, i, j)) {
            largest = std::max(largest, std::fabs(static_cast<double>(m(i, j))));
          }
        }
      }
    }
    const int w = static_cast<int>(std::log10(largest)) + 2;
    std::fill(formats.begin(), formats.end(), EditDescriptor{'I', w, 0, 0});
    return true;
  }
  MatrixFormat parsed;
  if (!parseIntegerMatrixFormat(FMT, parsed)) return false;
  for (int j = 1; j <= NCA; ++j) formats[j - 1] = parsed.items[(j - 1) % parsed.items.size()];
  return true;
}

// The default labels of WRRRN and WRIRN.
void defaultLabels(int rows, int columns, Labels& rowLabels, Labels& columnLabels) {
  const bool heading = option(kCornerHeading) == 1;
  if (rows >= 2 && columns >= 2) {
    rowLabels = {"NUMBER"};
    columnLabels = heading ? Labels{"Row/Column", "NUMBER"} : Labels{"NUMBER"};
  } else if (rows == 1 && columns >= 2) {
    rowLabels = {"NONE"};
    columnLabels = heading ? Labels{" Component", "NUMBER"} : Labels{"NUMBER"};
  } else if (rows >= 2 && columns == 1) {
    rowLabels = {"NUMBER"};
    columnLabels = heading ? Labels{" Component", "NONE"} : Labels{"NONE"};
  } else {
    rowLabels = {"NONE"};
    columnLabels = {"NONE"};
  }
}

bool leadingEmptyLineWanted() {
  return option(kNoLeadingEmptyLine) != 1 && option(kPageLineCount) != -1 &&
         option(kPageLineCount) != 0;
}

// The names under which a printer's sizes appear in its messages.
struct SizeNames {
  std::string_view rows;
  std::string_view columns;
  std::string_view leading;
};
constexpr SizeNames kRealSizeNames{"NRA", "NCA", "LDA"};
constexpr SizeNames kIntegerSizeNames{"NRMAT", "NCMAT", "LDMAT"};

std::string cellText(float value, const EditDescriptor& format, int nonFiniteDisplay) {
  return valueText(value, format, nonFiniteDisplay);
}
// Integers are written as they are: going through the real conversion would
// turn the most negative integer into asterisks.
std::string cellText(int value, const EditDescriptor& format, int /*nonFiniteDisplay*/) {
  return editI(value, format.w, format.d);
}

// The body of every printer, for a real or an integer matrix: the argument
// checks, the column formats, then the table; the lasting options become
// current again after a table was printed. CHWK is used only by the real
// printers and may be nullptr.
template <typename Value>
void printMatrix(std::string_view name,
                 const SizeNames& sizeNames,
                 std::string_view TITLE,
                 int rows,
                 int columns,
                 const Value* matrix,
                 int leading,
                 int ITRING,
                 std::string_view FMT,
                 const Labels& RLABEL,
                 const Labels& CLABEL,
                 char* CHWK,
                 bool leadingEmptyLine) {
  checkPrinterArguments(
      rows, sizeNames.rows, columns, sizeNames.columns, leading, sizeNames.leading, ITRING);
  if (N1RTY(0) != 0) return;
  Table t;
  t.routine = name;
  t.title = TITLE;
  t.rows = rows;
  t.columns = columns;
  t.triangle = ITRING;
  if (!columnFormats(rows, columns, matrix, leading, ITRING, FMT, t.formats)) return;
  if (N1RTY(0) != 0) return;
  const int nonFiniteDisplay = option(kNonFiniteDisplay);
  ColMajor<const Value> values(matrix, leading);
  t.valueText = [&](int i, int j) {
    return cellText(values(i, j), t.formats[j - 1], nonFiniteDisplay);
  };
  t.rowLabels = &RLABEL;
  t.columnLabels = &CLABEL;
  t.leadingEmptyLine = leadingEmptyLine;
  t.formatWork = CHWK;
  if (printTable(t)) restoreLastingOptions();
}

// WRRRN and WRIRN: printMatrix with the default labels of the matrix's shape
// and the automatic format.
template <typename Value>
void printWithDefaultLabels(std::string_view name,
                            const SizeNames& sizeNames,
                            std::string_view TITLE,
                            int rows,
                            int columns,
                            const Value* matrix,
                            int leading,
                            int ITRING) {
  Labels rowLabels;
  Labels columnLabels;
  defaultLabels(rows, columns, rowLabels, columnLabels);
  printMatrix(name,
              sizeNames,
              TITLE,
              rows,
              columns,
              matrix,
              leading,
              ITRING,
              "",
              rowLabels,
              columnLabels,
              nullptr,
              leadingEmptyLineWanted());
}

}  // namespace

void WRRRN(std::string_view TITLE, int NRA, int NCA, const float* A, int LDA, int ITRING) {
  E1PSH("WRRRN");
  printWithDefaultLabels("WRRRN", kRealSizeNames, TITLE, NRA, NCA, A, LDA, ITRING);
  E1POP("WRRRN");
}

void W2RRL(std::string_view TITLE,
           int NRA,
           int NCA,
           const float* A,
           int LDA,
           int ITRING,
           std::string_view FMT,
           const Labels& RLABEL,
           const Labels& CLABEL,
           char* CHWK) {
  E1PSH("W2RRL");
  printMatrix(
      "W2RRL", kRealSizeNames, TITLE, NRA, NCA, A, LDA, ITRING, FMT, RLABEL, CLABEL, CHWK, false);
  E1POP("W2RRL");
}

void WRIRN(std::string_view TITLE, int NRMAT, int NCMAT, const int* MAT, int LDMAT, int ITRING) {
  E1PSH("WRIRN");
  printWithDefaultLabels("WRIRN", kIntegerSizeNames, TITLE, NRMAT, NCMAT, MAT, LDMAT, ITRING);
  E1POP("WRIRN");
}

void WRIRL(std::string_view TITLE,
           int NRMAT,
           int NCMAT,
           const int* MAT,
           int LDMAT,
           int ITRING,
           std::string_view FMT,
           const Labels& RLABEL,
           const Labels& CLABEL) {
  E1PSH("WRIRL");
  printMatrix("WRIRL",
              kIntegerSizeNames,
              TITLE,
              NRMAT,
              NCMAT,
              MAT,
              LDMAT,
              ITRING,
              FMT,
              RLABEL,
              CLABEL,
              nullptr,
              false);
  E1POP("WRIRL");
}

void PGOPT(int IOPT, int& IPAGE) {
  E1PSH("PGOPT");
  int ICODE = 1;
  CHKRNG(std::abs(IOPT), "IABS(IOPT)", 1, 2, ICODE);
  if (N1RTY(0) == 0) {
    if (IOPT == -1 || IOPT == -2) {
      if (IPAGE < 10) {
        E1PARI(1, IPAGE);
        if (IOPT == -1) {
          E1MES(5, 2, "IPAGE = %(I1).  Page width must be greater than or equal to 10.");
        } else {
          E1MES(5, 3, "IPAGE = %(I1).  Page length must be greater than or equal to 10.");
        }
      } else if (IOPT == -1) {
        settings().pageWidth = IPAGE;
      } else {
        settings().pageLength = IPAGE;
      }
    } else {
      IPAGE = IOPT == 1 ? settings().pageWidth : settings().pageLength;
    }
  }
  E1POP("PGOPT");
}

void WROPT(int IOPT, int& ISET, int ISCOPE) {
  E1PSH("WROPT");
  const int k = std::abs(IOPT);
  int ICODE = 1;
  CHKRNG(k, "IABS(IOPT)", 0, kOptionCount, ICODE);
  if (IOPT < 0 && k <= kOptionCount) {
    CHKRNG(ISET, "ISET", kOptionLow[k], kOptionHigh[k], ICODE);
  } else {
    ++ICODE;
  }
  if (IOPT != 0) CHKRNG(ISCOPE, "ISCOPE", 0, 1, ICODE);
  if (N1RTY(0) == 0) {
    PrinterSettings& s = settings();
    if (IOPT == 0) {
      restoreLastingOptions();
    } else if (IOPT < 0) {
      s.current[k] = ISET;
      if (ISCOPE == 1) s.lasting[k] = ISET;
    } else {
      ISET = ISCOPE == 0 ? s.current[k] : s.lasting[k];
    }
  }
  E1POP("WROPT");
}

void resetPrinterOptions() {
  settings() = PrinterSettings();
}

}  // namespace pctdiff
