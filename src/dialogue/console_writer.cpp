/*
 * Lays out console lines as strings and passes each finished one to writeRecord. A free-form
 * record gathers items in line_ until a full line or finish writes it, while the other writers
 * build a whole line at once. Only reals can break a line; text is appended whatever the length.
 */
#include "dialogue/console_writer.h"

#include "dialogue/console.h"
#include "dialogue/edit_descriptors.h"

namespace pctdiff {

FreeFormRecord& FreeFormRecord::text(std::string_view item) {
  if (line_.empty()) {
    line_ = " ";
  } else if (lastWasNumber_) {
    line_ += ' ';
  }
  line_ += item;
  lastWasNumber_ = false;
  return *this;
}

FreeFormRecord& FreeFormRecord::real(float value) {
  const std::string field = editFreeReal(value);
  // With fields of 15 characters, five reals fill 75 and a sixth would reach 90, so the 75 are
  // written first.
  if (!line_.empty() && line_.size() + field.size() > kLineLimit) {
    writeRecord(line_);
    line_.clear();
  }
  line_ += field;
  lastWasNumber_ = true;
  return *this;
}

void FreeFormRecord::finish() {
  writeRecord(line_);
  line_.clear();
  lastWasNumber_ = false;
}

void writeSpacerLine() {
  FreeFormRecord().text(" ").finish();
}

std::string textField(std::string_view text, int width) {
  const int length = static_cast<int>(text.size());
  if (length >= width) return std::string(text.substr(0, static_cast<std::size_t>(width)));
  return std::string(static_cast<std::size_t>(width - length), ' ') + std::string(text);
}

std::string fixedField(float value, int width, int decimals) {
  return editF(value, width, decimals);
}

void writeMessageWithEmptyLine(std::string_view text) {
  writeRecord(" " + std::string(text));
  writeRecord("");
}

void writePrompt(std::string_view text) {
  writeRecord(" " + std::string(text));
}

}  // namespace pctdiff
