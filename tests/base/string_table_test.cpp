#include "base/string_table.h"

#include <gtest/gtest.h>

#include "resources/string_tables.h"

namespace {

const StringEntry kEntries[] = {{1, "one"}, {5, "five"}, {9, "\xE5\x85\xAD\nline"}, {200, ""}};
const StringTable kTable{kEntries, 4};

class StringTableTest : public ::testing::Test {
 protected:
  void TearDown() override { SetStringTable(nullptr); }
};

TEST_F(StringTableTest, FindsTextsByNumber) {
  SetStringTable(&kTable);
  EXPECT_EQ(LoadText(1), "one");
  EXPECT_EQ(LoadText(5), "five");
  EXPECT_EQ(LoadText(9), "\xE5\x85\xAD\nline");
  for (int missing : {-1, 0, 2, 6, 10, 199, 201}) {
    SCOPED_TRACE(missing);
    EXPECT_EQ(LoadText(missing), "");
  }
}

TEST_F(StringTableTest, NoTableGivesEmptyTexts) {
  EXPECT_EQ(LoadText(1), "");
  const StringTable empty{kEntries, 0};
  SetStringTable(&empty);
  EXPECT_EQ(LoadText(1), "");
}

TEST_F(StringTableTest, ReadsTheGeneratedMonitorTable) {
  SetStringTable(MonitorStringTable());
  EXPECT_EQ(LoadText(131), "Corvane R/W Monitoring Software");
  EXPECT_EQ(LoadText(150), "がオープンできません");
}

}  // namespace
