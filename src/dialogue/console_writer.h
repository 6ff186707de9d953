#pragma once

#include <string>
#include <string_view>

namespace pctdiff {

// Free-form (list-directed) output of one record that may span several
// console lines of at most 80 characters.
//
// A line that starts with a text item begins with one blank. A text item is
// written as is; one blank separates a number from a text item that follows
// it, nothing separates two text items or a text item from a number after
// it. A real occupies the 15 characters of editFreeReal. A number that does
// not fit in the rest of the line ends the line; the next line starts with
// the number's field. `finish` writes the last line; writing the single text
// " " thus gives a line of two blanks (the spacer line).
class FreeFormRecord {
 public:
  static constexpr std::size_t kLineLimit = 80;

  FreeFormRecord& text(std::string_view item);
  FreeFormRecord& real(float value);
  // Writes the pending line on the console.
  void finish();

 private:
  std::string line_;
  bool lastWasNumber_ = false;
};

// Writes the spacer line: the free-form record of the single text " ".
void writeSpacerLine();

// Field builders for fixed-layout lines.
// Text right-aligned in a field of width w (blanks on the left).
std::string textField(std::string_view text, int width);
// Fixed-point field Fw.d.
std::string fixedField(float value, int width, int decimals);

// A message in the fixed layout: one blank, the text, then an empty line.
void writeMessageWithEmptyLine(std::string_view text);
// A prompt line: one blank, then the text.
void writePrompt(std::string_view text);

}  // namespace pctdiff
