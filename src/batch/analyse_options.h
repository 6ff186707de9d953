#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pctdiff::batch {

// The usage text of `pctdiff analyse`, kept in one place: `--help` shows
// it, the manual page's option list is made from it when the program is
// built, and a test checks that the README names the same options.

// One option: its name ("--time", or "DATA" for the data file), the name of
// its value ("COL"; empty for a flag) and what it does, in sentences.
struct OptionText {
  std::string_view name;
  std::string_view value;
  std::string_view help;
};

// Every option in the order --help lists them, DATA first.
const std::vector<OptionText>& analyseOptionTexts();

// The option named `name`; it must be one of analyseOptionTexts().
const OptionText& analyseOption(std::string_view name);

// The one-paragraph description --help starts with.
std::string_view analyseDescription();

// The options after DATA as the manual page lists them: for each, a roff
// tagged paragraph (.TP) with the option in bold and its value in italics,
// then its help. The texts are escaped for roff: a backslash as \e, the
// hyphens of option names as \-, and a line that would start with a
// control character guarded by \&.
std::string analyseOptionsRoff();

}  // namespace pctdiff::batch
