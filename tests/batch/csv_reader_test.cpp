// The delimited-file reader: delimiters, quoting, blank lines, byte-order
// mark, line ends, and the lines that records and errors are placed on.

#include "batch/csv_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_error.h"

namespace pctdiff::batch {
namespace {

// Holds one whole read, flattened for comparison. Entry i of fields and entry i of lines belong to
// the same record, because readAll appends to both in the same pass. Only the text of a field is
// kept, so a quoted empty field and a bare one compare equal here.
struct Records {
  std::vector<std::vector<std::string>> fields;
  std::vector<int> lines;
  Delimiter delimiter = Delimiter::kComma;
};

// Drains the reader until next returns false. Without a forced delimiter the choice is left to the
// reader, and what it settled on is returned with the records. The name study.csv is what the
// expected error messages further down begin with. An InputProblem is not caught here, so the
// tests of bad input can catch it themselves.
Records readAll(const std::string& text, std::optional<Delimiter> forced = std::nullopt) {
  std::istringstream in(text);
  CsvReader reader(in, "study.csv", forced);
  Records records;
  CsvRecord record;
  // The same record object is handed to every call, so its texts and its line are copied out
  // before the next call.
  while (reader.next(record)) {
    std::vector<std::string> fields;
    for (const CsvField& field : record.fields) fields.push_back(field.text);
    records.fields.push_back(fields);
    records.lines.push_back(record.line);
  }
  records.delimiter = reader.delimiter();
  return records;
}

using Fields = std::vector<std::vector<std::string>>;

TEST(CsvReader, ReadsEachDelimiterWithQuotesBlankLinesAndLineEnds) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<Delimiter> forced;
    Delimiter delimiter;
    // The expected texts, after the enclosing quotes are gone and doubled quotes have become one.
    Fields fields;
    std::vector<int> lines;
  };
  const Case cases[] = {
      {"comma, quoted delimiter and doubled quote",
       "a,b\n\"x,1\",\"say \"\"hi\"\"\"\n",
       std::nullopt,
       Delimiter::kComma,
       {{"a", "b"}, {"x,1", "say \"hi\""}},
       {1, 2}},
      {"semicolon with decimal commas",
       "t;g\n1,5;a\n",
       std::nullopt,
       Delimiter::kSemicolon,
       {{"t", "g"}, {"1,5", "a"}},
       {1, 2}},
      {"tab, blanks around fields dropped",
       "t\tg\n 7 \t b\n",
       std::nullopt,
       Delimiter::kTab,
       {{"t", "g"}, {"7", "b"}},
       {1, 2}},
      {"runs of blanks and tabs, quoted blanks kept",
       "   72   1\t\t\"a \tb\"\n\n  5 0 c  \n",
       Delimiter::kSpace,
       Delimiter::kSpace,
       {{"72", "1", "a \tb"}, {"5", "0", "c"}},
       {1, 3}},
      {"byte-order mark, blank lines first, CR LF, no final line end",
       "\xEF\xBB\xBF\n  \r\nx,y\r\n\r\n1,2",
       std::nullopt,
       Delimiter::kComma,
       {{"x", "y"}, {"1", "2"}},
       {3, 5}},
      {"CR alone ends lines, numbered as an editor shows them",
       "x,y\r1,2\r\r3,4\r",
       std::nullopt,
       Delimiter::kComma,
       {{"x", "y"}, {"1", "2"}, {"3", "4"}},
       {1, 2, 4}},
      {"CR, CR LF and LF mixed, a blank CR LF line between",
       "x,y\r1,2\r\n\r\n3,4\n5,6",
       std::nullopt,
       Delimiter::kComma,
       {{"x", "y"}, {"1", "2"}, {"3", "4"}, {"5", "6"}},
       {1, 2, 4, 5}},
      {"the header alone decides the delimiter, whatever the lines after it hold",
       "t,g\r1,a;b;c;d\r2,\"d;e\"\r",
       std::nullopt,
       Delimiter::kComma,
       {{"t", "g"}, {"1", "a;b;c;d"}, {"2", "d;e"}},
       {1, 2, 3}},
      {"line end inside quotes under CR line ends: kept as it is",
       "a,\"two\rlines\"\rb,c\r",
       std::nullopt,
       Delimiter::kComma,
       {{"a", "two\rlines"}, {"b", "c"}},
       {1, 3}},
      {"LF, CR LF and CR inside quotes stay three labels; lines counted as an editor does",
       "g\r\n\"a\nb\"\r\n\"a\r\nb\"\r\n\"a\rb\"\r\nx\r\n",
       Delimiter::kComma,
       Delimiter::kComma,
       {{"g"}, {"a\nb"}, {"a\r\nb"}, {"a\rb"}, {"x"}},
       {1, 2, 4, 6, 8}},
      {"a quoted CR alone before a LF: kept, and a line end as an editor shows it",
       "g\n\"a\r\"\n\"a\"\n",
       Delimiter::kComma,
       Delimiter::kComma,
       {{"g"}, {"a\r"}, {"a"}},
       {1, 2, 4}},
      {"line end inside quotes: the next record is placed after it",
       "a,\"two\nlines\"\nb,c\n",
       std::nullopt,
       Delimiter::kComma,
       {{"a", "two\nlines"}, {"b", "c"}},
       {1, 3}},
      {"empty fields are fields, quoted or not",
       ",\"\",\n",
       std::nullopt,
       Delimiter::kComma,
       {{"", "", ""}},
       {1}},
      {"runs of blanks detected",
       " 1  2 3\n",
       std::nullopt,
       Delimiter::kSpace,
       {{"1", "2", "3"}},
       {1}},
      {"forced comma on a line that looks blank-separated",
       "a b,c\n",
       Delimiter::kComma,
       Delimiter::kComma,
       {{"a b", "c"}},
       {1}},
      {"forced blanks on a line with commas",
       "1,2 3\n",
       Delimiter::kSpace,
       Delimiter::kSpace,
       {{"1,2", "3"}},
       {1}},
  };
  // The expectations do not stop the loop, so each one prints the case's name to tell which input
  // failed.
  for (const Case& c : cases) {
    const Records records = readAll(c.text, c.forced);
    EXPECT_EQ(records.fields, c.fields) << c.name;
    EXPECT_EQ(records.lines, c.lines) << c.name;
    EXPECT_EQ(records.delimiter, c.delimiter) << c.name;
  }
}

// Two semicolons beat one comma, but semicolons inside quotes do not count, which leaves the
// single comma to win. Blanks are chosen for a line that has none of the other three delimiters.
TEST(CsvReader, DetectsTheMostFrequentDelimiterOutsideQuotes) {
  EXPECT_EQ(detectDelimiter("a;b;c,d"), Delimiter::kSemicolon);
  EXPECT_EQ(detectDelimiter("\"a;b;c\",d"), Delimiter::kComma);
  // One comma against one semicolon is a tie, and the comma wins it.
  EXPECT_EQ(detectDelimiter("a,b;c"), Delimiter::kComma);
  EXPECT_EQ(detectDelimiter("a\tb\tc,d"), Delimiter::kTab);
  EXPECT_EQ(detectDelimiter("  1  2  3"), Delimiter::kSpace);
  // Empty input gives no record at all, not one record with an empty field.
  EXPECT_EQ(readAll("").fields, Fields{});
}

TEST(CsvReader, Utf16FilesAreRefusedNamingTheEncoding) {
  // "t,s\n1,0\n" in UTF-16, with and without a byte-order mark.
  const std::string little = std::string("t\0,\0s\0\n\0001\0,\0000\0\n\0", 16);
  // The big-endian text is the little-endian one with the two bytes of each character swapped. The
  // length 16, eight characters of two bytes, has to be given above because the text holds zero
  // bytes, at which a plain C string would end.
  std::string big = little;
  for (std::size_t i = 0; i + 1 < big.size(); i += 2) std::swap(big[i], big[i + 1]);
  struct Case {
    std::string text;
    const char* encoding;
    const char* conversion;
  };
  // With a mark the suggested command says UTF-16, as iconv can take the byte order from the mark.
  // Without one the command has to name the order itself, LE or BE.
  const Case cases[] = {{"\xFF\xFE" + little, "UTF-16LE", "iconv -f UTF-16 -t UTF-8 study.csv"},
                        {"\xFE\xFF" + big, "UTF-16BE", "iconv -f UTF-16 -t UTF-8 study.csv"},
                        {little, "UTF-16LE", "iconv -f UTF-16LE -t UTF-8 study.csv"},
                        {big, "UTF-16BE", "iconv -f UTF-16BE -t UTF-8 study.csv"}};
  for (const Case& c : cases) {
    try {
      readAll(c.text);
      // Reached only if the read did not throw; without it a file that was accepted would pass the
      // test.
      ADD_FAILURE() << "no error for " << c.encoding;
    } catch (const InputProblem& problem) {
      const std::string message = problem.what();
      // Searching backwards from position 0 can match only at the start, so this checks that the
      // message begins with the file's name.
      EXPECT_EQ(message.rfind("study.csv: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.encoding), std::string::npos) << message;
      EXPECT_NE(message.find(c.conversion), std::string::npos) << message;
    }
  }
}

TEST(CsvReader, MalformedQuotesNameTheLine) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"a,b\n\"x\"y,1\n", "study.csv:2: a quoted field is malformed"},
      {"a,b\n1,2\n3,\"open\n4,5\n", "study.csv:4: a quoted field is malformed"},
      {"a,b\r1,2\r\"x\"y,1\r", "study.csv:3: a quoted field is malformed"},
  };
  for (const Case& c : cases) {
    try {
      readAll(c.text);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const InputProblem& problem) {
      // Only the beginning is compared, so the message may go on after these words.
      EXPECT_EQ(std::string(problem.what()).rfind(c.message, 0), 0u) << problem.what();
    }
  }
}

}  // namespace
}  // namespace pctdiff::batch
