/*
 * Checks the values behind the setting pages without a window or a device: how edit text becomes a
 * number, which keystrokes a field takes, the defaults and the range checks. Fields hold text, and
 * a validation returns either success or a message with the control to focus. Each table case
 * changes a fresh set of defaults and runs one validation; the save test then runs the pages
 * together through ValidateAll. The host page's smallest time-out depends on the panel's baud
 * position, so those cases set both.
 */
#include "setup/engine/page_values.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "setup_test_support.h"

namespace {

// Leading blanks and a sign are taken, parsing stops at the first other character, and text
// without digits gives 0. An empty field therefore parses like a typed 0, so a check that allows 0
// but refuses an empty field has to look at the text itself.
TEST(EditText, ParsesLikeTheDialogsAndSaturates) {
  EXPECT_EQ(IntFromEditText("  12ab"), 12);
  EXPECT_EQ(IntFromEditText("-5"), -5);
  EXPECT_EQ(IntFromEditText("+7"), 7);
  EXPECT_EQ(IntFromEditText("abc"), 0);
  EXPECT_EQ(IntFromEditText(""), 0);
  // 2^32 + 33 would wrap to 33 in 32 bits and pass the time-out check at 230,400 bit/s.
  EXPECT_EQ(IntFromEditText("4294967329"), INT_MAX);
  EXPECT_EQ(IntFromEditText("-99999999999"), INT_MIN);
}

TEST(EditText, DigitsOnlyTypingWithLengthLimit) {
  // The second argument is the length limit: with 3, "25" takes one more digit and "254" takes
  // none.
  NumberField id(1020, 3, 0);
  id.text = "25";
  EXPECT_TRUE(id.AcceptsTyped('4'));
  EXPECT_FALSE(id.AcceptsTyped('a'));
  EXPECT_FALSE(id.AcceptsTyped('-'));
  id.text = "254";
  EXPECT_FALSE(id.AcceptsTyped('1'));
  // Backspace has to pass in a full field too, or the text could not be corrected with it.
  EXPECT_TRUE(id.AcceptsTyped('\b'));
  // A limit of 0 means no limit, so a tenth digit is accepted.
  NumberField unlimited(1076, 0, 1);
  unlimited.text = "123456789";
  EXPECT_TRUE(unlimited.AcceptsTyped('0'));
}

TEST(PageDefaults, AsShownWithoutAnyFile) {
  SetupValues v;
  EXPECT_EQ(v.id.newId.text, "0");
  EXPECT_EQ(v.iso15693.inventoryTimeout.text, "3");
  EXPECT_EQ(v.iso15693.generalTimeout.text, "7");
  EXPECT_EQ(v.iso15693.eofWait.text, "7");
  EXPECT_EQ(v.iso2.rfOffTime.text, "1");
  EXPECT_EQ(v.iso2.rfOnWait.text, "1");
  EXPECT_EQ(v.etc.ledHoldTime.text, "250");
  for (const NumberField* f :
       {&v.host.waitTime, &v.host.dummyBytes, &v.host.idleTime, &v.host.flashBytes,
        &v.host.mainUnitTimeout, &v.host.lineFeedTimeout})
    EXPECT_EQ(f->text, "0");
  EXPECT_EQ(v.panel.deviceIdText.text, "0");
  // A list position, not a rate. It gives the time-out minimum of 52 that table cases without a
  // baud of their own expect.
  EXPECT_EQ(v.panel.baud, 8);
  EXPECT_EQ(v.panel.dataBits, 1);
  EXPECT_EQ(v.panel.parity, 0);
  EXPECT_EQ(v.panel.stopBits, 0);
  EXPECT_EQ(v.rf.dynamicSwitching, 1);
  EXPECT_EQ(v.rf.inputPath, 0);
  EXPECT_EQ(v.rf.protocol, 3);
  EXPECT_EQ(v.etc.rssiSelection, 0);
}

// One validation case: change the default values, run one button's validation, expect its
// message (text id with %d filled, or 0 for success) and focus target.
struct ValidationCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::function<void(SetupValues&)> edit;
  std::function<Validation(SetupValues&)> validate;
  // With 0 here, number and focus are not compared.
  int textId;
  int number;  // replaces %d of the text
  // 0 expects a failure that names no control to focus.
  int focus;
};

// These wrappers give the validations one signature, so a table row can hold any of them.
Validation Id(SetupValues& v) { return v.id.Validate(); }
Validation Inventory(SetupValues& v) { return v.iso15693.ValidateInventory(); }
Validation General(SetupValues& v) { return v.iso15693.ValidateGeneral(); }
Validation Iso2(SetupValues& v) { return v.iso2.Validate(); }
Validation Response(SetupValues& v) { return v.host.ValidateResponseSending(); }
// The smallest time-out depends on the line speed, so the panel's baud position is passed along.
Validation Receiving(SetupValues& v) { return v.host.ValidateCommandReceiving(v.panel.baud); }
Validation Led(SetupValues& v) { return v.etc.ValidateLed(); }
Validation Panel(SetupValues& v) { return v.panel.Validate(); }

// Returns an edit step for the table. The text is captured as a pointer, so it must outlive the
// table, as a string literal does.
auto MainTimeout(int baud, const char* text) {
  return [=](SetupValues& v) {
    v.panel.baud = baud;
    v.host.mainUnitTimeout.text = text;
  };
}

// Limits are held from both sides: 254 passes as an ID and 255 fails; at baud position 4, 481
// fails and 482 passes. The overlong paste saturates to INT_MAX, above the largest time-out of
// 16777214, and so gets the range message.
const ValidationCase kValidationCases[] = {
    {"IdPastedMinusFive", [](SetupValues& v) { v.id.newId.text = "-5"; }, Id, 213, 0, 1020},
    {"Id255", [](SetupValues& v) { v.id.newId.text = "255"; }, Id, 213, 0, 1020},
    {"IdEmpty", [](SetupValues& v) { v.id.newId.text = ""; }, Id, 213, 0, 0},
    {"Id254", [](SetupValues& v) { v.id.newId.text = "254"; }, Id, 0, 0, 0},
    {"Timeout481At9600", MainTimeout(4, "481"), Receiving, 221, 482, 1033},
    {"Timeout0At9600", MainTimeout(4, "0"), Receiving, 0, 0, 0},
    {"Timeout482At9600", MainTimeout(4, "482"), Receiving, 0, 0, 0},
    {"Timeout32At230400", MainTimeout(9, "32"), Receiving, 221, 33, 1033},
    {"Timeout33At230400", MainTimeout(9, "33"), Receiving, 0, 0, 0},
    {"TimeoutEmpty", MainTimeout(8, ""), Receiving, 221, 52, 1033},
    {"TimeoutOverlongPaste", MainTimeout(9, "4294967329"), Receiving, 221, 33, 1033},
    {"LineFeed16777215", [](SetupValues& v) { v.host.lineFeedTimeout.text = "16777215"; },
     Receiving, 222, 52, 1034},
    {"LineFeed16777214", [](SetupValues& v) { v.host.lineFeedTimeout.text = "16777214"; },
     Receiving, 0, 0, 0},
    {"FlashBytes33", [](SetupValues& v) { v.host.flashBytes.text = "33"; }, Receiving, 220, 0,
     1026},
    {"ReceivingEmptiesBeforeRanges",
     [](SetupValues& v) {
       // 99 is out of range, yet the empty line-feed field is what gets reported (222, not 220):
       // empty fields are looked for before ranges.
       v.host.flashBytes.text = "99";
       v.host.lineFeedTimeout.text = "";
     },
     Receiving, 222, 52, 1034},
    {"Wait6251", [](SetupValues& v) { v.host.waitTime.text = "6251"; }, Response, 217, 0, 1023},
    {"Dummy33", [](SetupValues& v) { v.host.dummyBytes.text = "33"; }, Response, 218, 0, 1024},
    {"Idle2501", [](SetupValues& v) { v.host.idleTime.text = "2501"; }, Response, 219, 0, 1025},
    {"ResponseEmptyIdleBeforeWaitRange",
     [](SetupValues& v) {
       // The same order when sending responses: the empty idle time (219) wins over the wait
       // time's range (217).
       v.host.waitTime.text = "7000";
       v.host.idleTime.text = "";
     },
     Response, 219, 0, 1025},
    {"Inventory0", [](SetupValues& v) { v.iso15693.inventoryTimeout.text = "0"; }, Inventory, 214,
     0, 1051},
    {"Inventory21", [](SetupValues& v) { v.iso15693.inventoryTimeout.text = "21"; }, Inventory, 214,
     0, 1051},
    {"InventoryEmpty", [](SetupValues& v) { v.iso15693.inventoryTimeout.text = ""; }, Inventory,
     214, 0, 1051},
    {"EmptyEofWaitBeforeGeneralRange",
     [](SetupValues& v) {
       v.iso15693.generalTimeout.text = "0";
       v.iso15693.eofWait.text = "";
     },
     General, 216, 0, 1050},
    {"General21", [](SetupValues& v) { v.iso15693.generalTimeout.text = "21"; }, General, 215, 0,
     1049},
    {"EofWait20", [](SetupValues& v) { v.iso15693.eofWait.text = "20"; }, General, 0, 0, 0},
    {"RfOff101", [](SetupValues& v) { v.iso2.rfOffTime.text = "101"; }, Iso2, 230, 0, 1076},
    {"RfOnEmptyBeforeOffRange",
     [](SetupValues& v) {
       // The empty second field (231) is reported before the first field's 101 (230).
       v.iso2.rfOffTime.text = "101";
       v.iso2.rfOnWait.text = "";
     },
     Iso2, 231, 0, 1077},
    {"RfOn0And100",
     [](SetupValues& v) {
       // Both ends are allowed: 100 for the off time and 0 for the on wait.
       v.iso2.rfOffTime.text = "100";
       v.iso2.rfOnWait.text = "0";
     },
     Iso2, 0, 0, 0},
    {"Led65535", [](SetupValues& v) { v.etc.ledHoldTime.text = "65535"; }, Led, 223, 0, 1068},
    {"LedEmpty", [](SetupValues& v) { v.etc.ledHoldTime.text = ""; }, Led, 223, 0, 0},
    {"Led65534", [](SetupValues& v) { v.etc.ledHoldTime.text = "65534"; }, Led, 0, 0, 0},
    {"PanelEmpty", [](SetupValues& v) { v.panel.deviceIdText.text = ""; }, Panel, 227, 0, 0},
    {"Panel255", [](SetupValues& v) { v.panel.deviceIdText.text = "255"; }, Panel, 227, 0, 0},
};

class ValidationTable : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(ValidationTable, MessageAndFocus) {
  const ValidationCase& c = GetParam();
  SetupValues v;
  c.edit(v);
  const Validation r = c.validate(v);
  if (c.textId == 0) {
    EXPECT_TRUE(r.ok) << r.message;
    return;
  }
  // Fatal, since a success has no message or focus to compare.
  ASSERT_FALSE(r.ok);
  std::string expected = Text(c.textId);
  // Texts without %d stay as they are. For 481 at baud position 4, 482 goes in and the whole
  // sentence is compared.
  if (const auto at = expected.find("%d"); at != std::string::npos)
    expected.replace(at, 2, std::to_string(c.number));
  EXPECT_EQ(r.message, expected);
  EXPECT_EQ(r.focusId, c.focus);
}

INSTANTIATE_TEST_SUITE_P(Pages, ValidationTable, ::testing::ValuesIn(kValidationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostPage, MinimumTableAndTooltip) {
  const int expected[10] = {7513, 3763, 1888, 950, 482, 247, 130, 91, 52, 33};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(HostPageValues::TimeoutMinimum(i), expected[i]);
  // Positions outside 0 to 9 fall back to 52, the minimum of position 8.
  EXPECT_EQ(HostPageValues::TimeoutMinimum(-1), 52);
  EXPECT_EQ(HostPageValues::TimeoutMinimum(10), 52);
  EXPECT_EQ(HostPageValues::TimeoutTooltip(4),
            "機能OFFにするときは0、機能ONにするときは482～16777214の範囲で入力して下さい。");
}

TEST(SaveValidation, RunsPanelThenPagesInOrderAndCountsAnEmptyPanelIdAsZero) {
  SetupValues v;
  v.panel.deviceIdText.text = "";
  // The panel's own validation refuses the same empty ID with 227; the save path takes it as 0.
  EXPECT_TRUE(v.ValidateAll().ok);
  EXPECT_EQ(v.panel.deviceId, 0);

  v.etc.ledHoldTime.text = "70000";
  // Two pages are wrong now. ISO2 is checked before ETC, so 231 comes back although the LED time
  // is too large as well.
  v.iso2.rfOnWait.text = "500";
  Validation r = v.ValidateAll();
  EXPECT_EQ(r.message, Text(231));
  EXPECT_EQ(r.window, SetupWindow::kIso2);
  EXPECT_EQ(r.focusId, 1077);

  // The page errors are still in place, so getting 227 shows that the panel is checked first.
  v.panel.deviceIdText.text = "300";
  r = v.ValidateAll();
  EXPECT_EQ(r.message, Text(227));
  EXPECT_EQ(r.window, SetupWindow::kPanel);
}

TEST(Panel, PortSelection) {
  PanelValues p;
  p.SetPorts({"COM1", "COM3", "COM5"}, "COM5");
  EXPECT_EQ(p.portSelection, 2);
  // Without a name to look for, the first port is selected.
  p.SetPorts({"COM1", "COM3", "COM5"}, "");
  EXPECT_EQ(p.portSelection, 0);
  // The match ignores case; a port that is not in the list leaves the selection alone.
  p.SelectPortByPrefix("com3");
  EXPECT_EQ(p.portSelection, 1);
  p.SelectPortByPrefix("COM9");
  EXPECT_EQ(p.portSelection, 1);
  p.Take();
  EXPECT_EQ(p.portName, "COM3");
  // With no ports, Take must clear the name rather than keep COM3.
  p.SetPorts({}, "");
  p.Take();
  EXPECT_EQ(p.portName, "");
}

}  // namespace
