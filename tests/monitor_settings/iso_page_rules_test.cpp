/*
 * Drives the page rules through a table of control states instead of a real dialog. A test writes
 * texts and checks into the table, runs a refresh, and then reads back the enabled states, the
 * derived byte counts and the page's fields. Collect validates the texts and reports the first
 * problem through the virtual host, and CopyTo then moves the collected fields into the settings
 * record. Writing to the table alone changes nothing on the page: a refresh or a collect has to
 * follow.
 */
#include "monitor/settings/iso_page_rules.h"

#include <gtest/gtest.h>

#include "base/string_table.h"
#include "base/virtual_host.h"
#include "monitor/settings/monitor_settings.h"
#include "resources/string_tables.h"
#include "table_controls.h"

namespace {

using namespace iso_ids;

// The range messages carry this caption, while the integer message carries the program name given
// to the page.
const char kCaption[] = "Corvane R/W Monitoring Software";

// The page filled with the program defaults, as the dialog shows it after opening.
class IsoPageTest : public testing::Test {
 protected:
  // The string table comes first because the messages are compared as texts. The fields are set
  // before they are shown, and the group refreshes run last, since they work from the checks and
  // texts then in the controls.
  IsoPageTest() {
    SetStringTable(MonitorStringTable());
    page.SetFrom(MonitorSettings{});
    page.ShowTransfer();
    page.ReadGroupRefresh();
    page.WriteGroupRefresh();
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& m : host.messages) out.push_back(m.text);
    return out;
  }
  // Stands for a user's edit: the text changes and the refresh follows at once. Tests that write
  // to the table directly put off that refresh on purpose.
  void Type(int id, const std::string& text) {
    controls.texts[id] = text;
    page.EditRefresh();
  }
  // Checks exactly one of the three kinds, 0 Single, 1 Multiple or 2 extended. It does not
  // refresh, so the caller must run the group's refresh before looking at enabled states.
  void Kind(const CommandIds& ids, int kind) {
    for (int k = 0; k < 3; ++k) controls.checks[ids.kind[k]] = k == kind;
  }

  // The order of these members matters: the host is built on the loop, and the page on the
  // controls and the host.
  VirtualLoop loop;
  VirtualHost host{loop};
  TableControls controls;
  IsoPage page{controls, host, "tagscope"};
};

// Both commands must be issued, and in the allowed rows the start and the count agree even where
// the kinds differ. A Single read of block 0 therefore verifies a Multiple write of one block, but
// not of two.
TEST(VerifyRule, AllowsOnlyWhenTheReadCoversTheWrittenBlocks) {
  struct Case {
    bool readOn, writeOn;
    int readKind, writeKind, rs, rc, ws, wc;
    bool allowed;
  } cases[] = {
      {true, true, 0, 0, 5, 1, 5, 1, true},    // both Single, same block
      {true, true, 0, 0, 5, 1, 6, 1, false},   // Single, other block
      {true, true, 1, 1, 0, 2, 0, 3, false},   // Multiple 2 against 3
      {true, true, 1, 1, 0, 2, 0, 2, true},    // Multiple 2 and 2
      {true, true, 2, 1, 4, 3, 4, 3, true},    // extended read of a Multiple write
      {true, true, 0, 1, 0, 1, 0, 1, true},    // Single read, Multiple write of one block
      {true, true, 0, 1, 0, 1, 0, 2, false},   // ... of two blocks
      {false, true, 0, 0, 0, 1, 0, 1, false},  // read not issued
      {true, false, 0, 0, 0, 1, 0, 1, false},  // write not issued
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VerifyAllowed(c.readOn, c.writeOn, c.readKind, c.writeKind, c.rs, c.rc, c.ws, c.wc),
              c.allowed)
        << c.readKind << "/" << c.writeKind << " " << c.rs << "," << c.rc << " " << c.ws << ","
        << c.wc;
  }
}

// LeadingNumber always yields a number, 0 without leading digits and INT_MAX on overflow.
// ParseEditInteger also accepts leading blanks and a sign, and yields nothing when no digit
// follows, so a caller can tell "0" from an empty edit.
TEST(LeadingNumbers, DigitsAtTheStartAndEditIntegers) {
  EXPECT_EQ(LeadingNumber("12ab"), 12);
  EXPECT_EQ(LeadingNumber("ab"), 0);
  EXPECT_EQ(LeadingNumber(""), 0);
  EXPECT_EQ(LeadingNumber("99999999999999"), INT_MAX);
  EXPECT_EQ(ParseEditInteger(" -12x"), -12);
  EXPECT_EQ(ParseEditInteger("+7"), 7);
  EXPECT_FALSE(ParseEditInteger(""));
  EXPECT_FALSE(ParseEditInteger("abc"));
  EXPECT_FALSE(ParseEditInteger("-"));
}

// One block of the default 8 bytes gives the byte count 8. The Multiple count shows its default 2
// even though its edit is disabled.
TEST_F(IsoPageTest, OpeningEnablesTheSelectedKindsOnlyAndShowsTheByteCounts) {
  EXPECT_TRUE(controls.Enabled(kRead.start[0]));
  EXPECT_FALSE(controls.Enabled(kRead.start[1]));
  EXPECT_FALSE(controls.Enabled(kRead.count[1]));
  EXPECT_FALSE(controls.Enabled(kRead.cmdBlock));
  EXPECT_FALSE(controls.Enabled(kWrite.start[2]));
  EXPECT_TRUE(controls.Enabled(kVerify));  // both Single from block 0
  EXPECT_EQ(controls.Text(kRead.byte), "8");
  EXPECT_EQ(controls.Text(kWrite.byte), "8");
  EXPECT_EQ(controls.Text(kRead.count[1]), "2");
  EXPECT_TRUE(controls.checks[kRead.kind[0]]);
}

// Both commands start at block 0, so verification can be switched on. Moving the write to block 3
// leaves the read on another block, and the refresh must clear the field and the check as well as
// disable the box.
TEST_F(IsoPageTest, ChangingTheWriteStartClearsAndDisablesVerification) {
  controls.checks[kVerify] = true;
  page.EditRefresh();
  EXPECT_EQ(page.fields.verify, 1);
  Type(kWrite.start[0], "3");
  EXPECT_EQ(page.fields.verify, 0);
  EXPECT_FALSE(controls.checks[kVerify]);
  EXPECT_FALSE(controls.Enabled(kVerify));
}

TEST_F(IsoPageTest, ExtendedReadOverTenBlocksOfFourBytes) {
  Kind(kRead, 2);
  page.ReadGroupRefresh();
  EXPECT_TRUE(controls.Enabled(kRead.start[2]));
  EXPECT_TRUE(controls.Enabled(kRead.count[2]));
  EXPECT_TRUE(controls.Enabled(kRead.cmdBlock));
  EXPECT_FALSE(controls.Enabled(kRead.start[0]));
  // Written without a refresh, so the Type call below takes in both texts at once: 10 blocks of 4
  // bytes give 40.
  controls.texts[kBlockBytes] = "4";
  Type(kRead.count[2], "10");
  EXPECT_EQ(controls.Text(kRead.byte), "40");
  EXPECT_EQ(page.fields.read.byte, 40);
}

// The write group keeps its kind buttons, but verification goes because nothing is read back to
// compare with.
TEST_F(IsoPageTest, UncheckingReadIssueDisablesTheReadGroup) {
  controls.checks[kVerify] = true;
  controls.checks[kRead.enable] = false;
  page.ReadGroupRefresh();
  page.WriteGroupRefresh();
  for (int k = 0; k < 3; ++k) {
    EXPECT_FALSE(controls.Enabled(kRead.kind[k]));
    EXPECT_FALSE(controls.Enabled(kRead.start[k]));
    EXPECT_TRUE(controls.Enabled(kWrite.kind[k]));
  }
  EXPECT_FALSE(controls.Enabled(kRead.timeout));
  EXPECT_FALSE(controls.Enabled(kVerify));
  EXPECT_EQ(page.fields.verify, 0);
}

TEST_F(IsoPageTest, UnchangedTextsAreNotRewritten) {
  // The count is taken after the constructor has filled the page, so only writes made by the
  // refresh below could raise it.
  const int before = controls.writes[kBlockBytes];
  page.EditRefresh();
  EXPECT_EQ(controls.writes[kBlockBytes], before);
}

// One field is spoiled at a time, just outside its range or empty. An empty size or count gets the
// range message too, in line with LeadingNumber turning it into 0.
TEST_F(IsoPageTest, CollectValidatesEveryBlockField) {
  struct Case {
    int id;
    std::string text;
    std::string message;
    int focus;
  } cases[] = {
      {kBlockBytes, "0", "ブロックサイズは1～32の範囲で入力して下さい。", kBlockBytes},
      {kBlockBytes, "33", "ブロックサイズは1～32の範囲で入力して下さい。", kBlockBytes},
      {kBlockBytes, "", "ブロックサイズは1～32の範囲で入力して下さい。", kBlockBytes},
      {kNextWait, "10001", "次のコマンドまでのウェイトは0～10000の範囲で入力して下さい。",
       kNextWait},
      {kRead.cmdBlock, "257", "ブロック数は1～256の範囲で入力して下さい。", kRead.cmdBlock},
      {kWrite.cmdBlock, "0", "ブロック数は1～256の範囲で入力して下さい。", kWrite.cmdBlock},
      // The extended kind is checked while Single is selected and its edits are disabled.
      {kWrite.start[2], "256", "開始ブロックは0～255の範囲で入力して下さい。", kWrite.start[2]},
      {kRead.count[1], "257", "ブロック数は1～256の範囲で入力して下さい。", kRead.count[1]},
      {kWrite.count[2], "", "ブロック数は1～256の範囲で入力して下さい。", kWrite.count[2]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string old = controls.texts[c.id];
    controls.texts[c.id] = c.text;
    host.messages.clear();
    EXPECT_FALSE(page.Collect());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, c.message);
    EXPECT_EQ(host.messages[0].caption, kCaption);
    EXPECT_EQ(host.messages[0].icon, MsgIcon::kWarning);
    EXPECT_EQ(controls.focus, c.id);
    // Restoring the text keeps each case to a single fault; otherwise the next collect could stop
    // at the earlier field.
    controls.texts[c.id] = old;
  }
  // With every text restored the collect passes, which shows that the failures came from the
  // spoiled fields alone.
  host.messages.clear();
  EXPECT_TRUE(page.Collect());
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(IsoPageTest, ABlockTextThatStartsWithDigitsPassesWithItsNumber) {
  controls.texts[kBlockBytes] = "16x";
  ASSERT_TRUE(page.Collect());
  MonitorSettings s;
  page.CopyTo(s);
  EXPECT_EQ(s.blockByte, 16);
}

// The edit of the block size is only the trigger: its refresh reads the other edits as well and
// stops at the empty time-out, which gets the focus.
TEST_F(IsoPageTest, AnEmptyIntegerEditStopsTheReadingWithTheIntegerMessage) {
  controls.texts[kRead.timeout] = "";
  Type(kBlockBytes, "4");
  ASSERT_FALSE(host.messages.empty());
  EXPECT_EQ(host.messages[0].text, "整数を入力してください。");
  EXPECT_EQ(host.messages[0].caption, "tagscope");
  EXPECT_EQ(controls.focus, kRead.timeout);

  // The refresh puts the field's previous value back into the edit.
  EXPECT_EQ(controls.Text(kRead.timeout), "5000");

  // Without a refresh in between, the collect fails after that message even though every
  // block field is fine.
  controls.texts[kRead.timeout] = "x";
  // Drops the messages of the refresh above, so the exact comparison sees those of the collect
  // only.
  host.messages.clear();
  EXPECT_FALSE(page.Collect());
  EXPECT_EQ(Messages(), std::vector<std::string>{"整数を入力してください。"});
}

// Three blocks of 8 bytes give the 24 in the record. The Single count stays 1 whatever the
// Multiple count says, and the verify flag stays 0 because its box was not checked.
TEST_F(IsoPageTest, CollectedFieldsReachTheRecordWithSingleCountsOfOne) {
  Kind(kWrite, 1);
  page.WriteGroupRefresh();
  controls.texts[kWrite.start[1]] = "4";
  controls.texts[kWrite.count[1]] = "3";
  controls.texts[kNextWait] = "0";
  controls.texts[kInventoryTimeout] = "150";
  controls.selections[kSubCarrier] = 1;
  page.EditRefresh();
  ASSERT_TRUE(page.Collect());
  MonitorSettings s;
  page.CopyTo(s);
  EXPECT_EQ(s.write.cmd, 1);
  EXPECT_EQ(s.write.multipleStart, 4);
  EXPECT_EQ(s.write.multipleBlock, 3);
  EXPECT_EQ(s.write.byte, 24);
  EXPECT_EQ(s.nextWait, 0);
  EXPECT_EQ(s.inventoryTimeout, 150);
  EXPECT_EQ(s.subCarrier, 1);
  EXPECT_EQ(s.readVerify, 0);
  EXPECT_EQ(page.fields.write.count[0], 1);
}

}  // namespace
