/*
 * Renders text for one-line messages: control bytes become escapes, the result goes between double
 * quotes, and the excerpt form cuts the source text before escaping it.
 */
#include "text/message_text.h"

#include <cstdio>

namespace pctdiff::text {

namespace {

constexpr std::string_view kCutMark = "\u2026";

bool startsCharacter(char byte) {
  // UTF-8 continuation bytes are 10xxxxxx.
  return (static_cast<unsigned char>(byte) & 0xC0u) != 0x80u;
}

}  // namespace

std::string escaped(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    // A plain char may be signed, and a UTF-8 byte such as 0xE2 would then be negative and pass
    // for a control byte below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (byte < 0x20u || byte == 0x7Fu) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(byte));
      shown += code;
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string quoted(const std::string& text) {
  return "\"" + escaped(text) + "\"";
}

std::string quotedExcerpt(const std::string& text) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!startsCharacter(text[i])) continue;
    // The cut waits for the start of character 61, so a text of exactly 60 comes back whole and no
    // character is split.
    if (characters == kExcerptCharacters) {
      return "\"" + escaped(std::string_view(text).substr(0, i)) + std::string(kCutMark) + "\"";
    }
    ++characters;
  }
  return quoted(text);
}

}  // namespace pctdiff::text
