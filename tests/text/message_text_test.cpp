// Texts quoted for one-line messages: control characters escaped, long
// texts cut at a character boundary, everything else kept.

#include "text/message_text.h"

#include <gtest/gtest.h>

#include <string>

namespace pctdiff::text {
namespace {

TEST(MessageText, ControlCharactersAreEscapedAndTheRestKept) {
  const struct {
    std::string text;
    const char* shown;
  } cases[] = {
      {"New York, NY", "\"New York, NY\""},
      {"two\nlines", "\"two\\nlines\""},
      {"a\r\nb\tc", "\"a\\r\\nb\\tc\""},
      {std::string("nul\0bell\a", 9), "\"nul\\x00bell\\x07\""},
      {"del\x7F", "\"del\\x7F\""},
      {"say \"hi\" \\ caf\u00e9", "\"say \"hi\" \\ caf\u00e9\""},
      {"\xff\xfe", "\"\xff\xfe\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quoted(c.text), c.shown);
    EXPECT_EQ(quotedExcerpt(c.text), c.shown);
  }
}

TEST(MessageText, AnExcerptIsCutAfterSixtyCharactersNotBytes) {
  const std::string sixty(kExcerptCharacters, 'x');
  EXPECT_EQ(quotedExcerpt(sixty), "\"" + sixty + "\"");
  EXPECT_EQ(quotedExcerpt(sixty + "y"), "\"" + sixty + "\u2026\"");
  // Sixty two-byte characters are not cut; a sixty-first is, whole.
  std::string accented;
  for (std::size_t i = 0; i < kExcerptCharacters; ++i) accented += "\u00e9";
  EXPECT_EQ(quotedExcerpt(accented), "\"" + accented + "\"");
  EXPECT_EQ(quotedExcerpt(accented + "\u00e9\u00e9"), "\"" + accented + "\u2026\"");
  // An escape counts as the one character it stands for.
  const std::string lines = std::string(kExcerptCharacters - 1, 'x') + "\n\n";
  EXPECT_EQ(quotedExcerpt(lines), "\"" + std::string(kExcerptCharacters - 1, 'x') + "\\n\u2026\"");
  // The full text for names and paths.
  EXPECT_EQ(quoted(sixty + "y"), "\"" + sixty + "y\"");
}

}  // namespace
}  // namespace pctdiff::text
