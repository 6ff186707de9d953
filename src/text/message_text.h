#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pctdiff::text {

// Texts from a file or a command line as one-line messages show them.

// A text in a message is cut after this many characters (UTF-8 code
// points), and "…" marks the cut: a label of a thousand characters would
// hide the rest of its message.
inline constexpr std::size_t kExcerptCharacters = 60;

// `text` with every control character escaped, so that a message stays on
// one line: a line feed as \n, a carriage return as \r, a tab as \t, any
// other byte below 0x20 and 0x7F as \xHH. Everything else is kept, bytes
// that are not UTF-8 included.
std::string escaped(std::string_view text);

// escaped(text) in double quotes, as messages and reports show names,
// labels and paths in full. (A std::string argument, so that the call
// prefers this function to std::quoted, which argument-dependent lookup
// also finds.)
std::string quoted(const std::string& text);

// The same for a text read from a data file, a value or a label: its first
// kExcerptCharacters characters and "…" when it is longer.
std::string quotedExcerpt(const std::string& text);

}  // namespace pctdiff::text
