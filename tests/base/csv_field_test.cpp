// CSV fields: RFC 4180 quoting for every text, and the outside texts made safe for a spreadsheet.
#include "base/csv_field.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FieldCase {
  const char* text;
  CsvText origin;
  const char* field;   // quoted where needed
  const char* quoted;  // always quoted
};

TEST(CsvFieldTest, QuotesDoubledAndOutsideTextsGuarded) {
  const FieldCase cases[] = {
      {"plain", CsvText::kOwn, "plain", "\"plain\""},
      {"", CsvText::kOwn, "", "\"\""},
      {"a,b", CsvText::kOwn, "\"a,b\"", "\"a,b\""},
      {"say \"hi\"", CsvText::kOwn, "\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
      // The program's own numbers stay as they are, a minus sign included.
      {"-1", CsvText::kOwn, "-1", "\"-1\""},
      {"-47.25", CsvText::kOwn, "-47.25", "\"-47.25\""},
      // Outside texts: formula starts kept as text, line breaks made spaces.
      {"-1", CsvText::kOutside, "'-1", "\"'-1\""},
      {"=2*3", CsvText::kOutside, "'=2*3", "\"'=2*3\""},
      {"+1", CsvText::kOutside, "'+1", "\"'+1\""},
      {"@x,y", CsvText::kOutside, "\"'@x,y\"", "\"'@x,y\""},
      {"\tx", CsvText::kOutside, "'\tx", "\"'\tx\""},
      {"\rx", CsvText::kOutside, "' x", "\"' x\""},
      {"1.05\"\r\n\"[REPORT_EACH]\"", CsvText::kOutside, "\"1.05\"\"  \"\"[REPORT_EACH]\"\"\"",
       "\"1.05\"\"  \"\"[REPORT_EACH]\"\"\""},
      {"COM3", CsvText::kOutside, "COM3", "\"COM3\""},
      {"a'=b", CsvText::kOutside, "a'=b", "\"a'=b\""},
  };
  for (const FieldCase& c : cases) {
    EXPECT_EQ(CsvField(c.text, c.origin), c.field) << c.text;
    EXPECT_EQ(CsvQuotedField(c.text, c.origin), c.quoted) << c.text;
  }
  // Own texts keep a line break, inside the quotes.
  EXPECT_EQ(CsvField("two\nlines"), "\"two\nlines\"");
}

}  // namespace
