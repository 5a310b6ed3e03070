// The pages' buttons against the simulated device: what each read and write shows, the busy
// state, the validations with their focus, the factory reset, the auto-search and the tooltip.
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QPushButton>

#include "setup/engine/page_values.h"
#include "setup_gui_rig.h"

namespace {

using W = SetupWindow;

// The text one control must show after an action. The window belongs to the key because ids
// repeat: 1040 is a button on the RF page and a result label on the host page.
struct Expect {
  W window;
  int id;
  const char* text;
};

// One button press with what precedes and follows it: input fills the controls, or is null where a
// read needs none, then button is clicked on window, and every entry of shown must match,
// including those on the panel.
struct PageCase {
  const char* name;
  W window;
  std::function<void(GuiRig&)> input;
  int button;
  std::vector<Expect> shown;
};

// Each case runs against a new device, so the reads expect its initial values, while the writes
// choose other values; a label left over from the defaults could not pass for a written one.
const PageCase kPageCases[] = {
    {"LineSettingsWrite",
     W::kLineSettings,
     [](GuiRig& r) {
       // The numbers are list positions, and the expected texts below tell what they stand for:
       // entry 4 is "9,600", then "7", "odd" and "2". After the write the panel must show the same
       // four values, since the next exchange has to reach the device with its new line settings.
       r.Select(W::kLineSettings, 1008, 4);
       r.Select(W::kLineSettings, 1009, 0);
       r.Select(W::kLineSettings, 1010, 1);
       r.Select(W::kLineSettings, 1011, 1);
     },
     1012,
     {{W::kLineSettings, 1013, "OK"},
      {W::kLineSettings, 1014, "9,600"},
      {W::kLineSettings, 1015, "7"},
      {W::kLineSettings, 1016, "odd"},
      {W::kLineSettings, 1017, "2"},
      {W::kPanel, 1002, "9,600"},
      {W::kPanel, 1003, "7"},
      {W::kPanel, 1004, "odd"},
      {W::kPanel, 1005, "2"}}},
    {"IdWrite",
     W::kId,
     [](GuiRig& r) { r.SetEdit(W::kId, 1020, "5"); },
     1012,
     {{W::kId, 1013, "OK"}, {W::kId, 1022, "5"}, {W::kPanel, 1006, "5"}}},
    {"RxInputRead",
     W::kRf,
     nullptr,
     1035,
     {{W::kRf, 1036, "OK(RD)"}, {W::kRf, 1044, "ON"}, {W::kRf, 1037, "RX_IN1"}}},
    {"RxInputWrite",
     W::kRf,
     [](GuiRig& r) {
       // Both lists are moved off their defaults, "ON" and "RX_IN1", because one button writes the
       // two together.
       r.Select(W::kRf, 1043, 0);
       r.Select(W::kRf, 1034, 1);
     },
     1033,
     {{W::kRf, 1036, "OK(WR)"}, {W::kRf, 1044, "OFF"}, {W::kRf, 1037, "RX_IN2"}}},
    {"ProtocolRead",
     W::kRf,
     nullptr,
     1040,
     {{W::kRf, 1041, "OK(RD)"}, {W::kRf, 1042, "ISO15693, high, single 1/4"}}},
    {"ProtocolWrite",
     W::kRf,
     [](GuiRig& r) { r.Select(W::kRf, 1038, 8); },
     1039,
     {{W::kRf, 1041, "OK(WR)"}, {W::kRf, 1042, "ISO15693, high, double 1/256"}}},
    {"InventoryRead",
     W::kIso15693,
     nullptr,
     1043,
     {{W::kIso15693, 1073, "OK(RD)"}, {W::kIso15693, 1044, "3"}}},
    {"InventoryWrite",
     W::kIso15693,
     [](GuiRig& r) { r.SetEdit(W::kIso15693, 1051, "12"); },
     1038,
     {{W::kIso15693, 1073, "OK(WR)"}, {W::kIso15693, 1044, "12"}}},
    {"GeneralRead",
     W::kIso15693,
     nullptr,
     1046,
     {{W::kIso15693, 1075, "OK(RD)"}, {W::kIso15693, 1047, "7"}, {W::kIso15693, 1048, "7"}}},
    {"GeneralWrite",
     W::kIso15693,
     [](GuiRig& r) {
       // Two different numbers, so that a swap of the two values on their way to the device or
       // back would show.
       r.SetEdit(W::kIso15693, 1049, "20");
       r.SetEdit(W::kIso15693, 1050, "1");
     },
     1045,
     {{W::kIso15693, 1075, "OK(WR)"}, {W::kIso15693, 1047, "20"}, {W::kIso15693, 1048, "1"}}},
    {"RfPowerRead",
     W::kIso2,
     nullptr,
     1078,
     {{W::kIso2, 1013, "OK(RD)"}, {W::kIso2, 1079, "1"}, {W::kIso2, 1080, "1"}}},
    {"RfPowerWrite",
     W::kIso2,
     [](GuiRig& r) {
       r.SetEdit(W::kIso2, 1076, "0");
       r.SetEdit(W::kIso2, 1077, "100");
     },
     1012,
     {{W::kIso2, 1013, "OK(WR)"}, {W::kIso2, 1079, "0"}, {W::kIso2, 1080, "100"}}},
    {"ResponseSendingRead",
     W::kHost,
     nullptr,
     1027,
     {{W::kHost, 1029, "OK(RD)"},
      {W::kHost, 1030, "0"},
      {W::kHost, 1031, "0"},
      {W::kHost, 1032, "0"}}},
    {"ResponseSendingWrite",
     W::kHost,
     [](GuiRig& r) {
       // 32 is the highest value that 1024 accepts; the validation test below has 33 refused.
       r.SetEdit(W::kHost, 1023, "6250");
       r.SetEdit(W::kHost, 1024, "32");
       r.SetEdit(W::kHost, 1025, "2500");
     },
     1028,
     {{W::kHost, 1029, "OK(WR)"},
      {W::kHost, 1030, "6250"},
      {W::kHost, 1031, "32"},
      {W::kHost, 1032, "2500"}}},
    {"CommandReceivingRead",
     W::kHost,
     nullptr,
     1036,
     {{W::kHost, 1037, "OK(RD)"},
      {W::kHost, 1038, "0"},
      {W::kHost, 1039, "0"},
      {W::kHost, 1040, "0"}}},
    {"CommandReceivingWrite",
     W::kHost,
     [](GuiRig& r) {
       // 1033 and 1034 accept 0 although their minimum at the panel's default speed is 52, so 0
       // stands outside the minimum. 16777214 is the top of the range: 16777215 is refused in the
       // validation test.
       r.SetEdit(W::kHost, 1026, "5");
       r.SetEdit(W::kHost, 1033, "0");
       r.SetEdit(W::kHost, 1034, "16777214");
     },
     1035,
     {{W::kHost, 1037, "OK(WR)"},
      {W::kHost, 1038, "5"},
      {W::kHost, 1039, "0"},
      {W::kHost, 1040, "16777214"}}},
    {"LedRead", W::kEtc, nullptr, 1070, {{W::kEtc, 1071, "OK(RD)"}, {W::kEtc, 1072, "250"}}},
    {"LedWrite",
     W::kEtc,
     [](GuiRig& r) { r.SetEdit(W::kEtc, 1068, "65534"); },
     1069,
     {{W::kEtc, 1071, "OK(WR)"}, {W::kEtc, 1072, "65534"}}},
    {"RssiRead", W::kEtc, nullptr, 1075, {{W::kEtc, 1076, "OK(RD)"}, {W::kEtc, 1077, "Selected"}}},
    {"RssiWrite",
     W::kEtc,
     [](GuiRig& r) { r.Select(W::kEtc, 1081, 1); },
     1074,
     {{W::kEtc, 1076, "OK(WR)"}, {W::kEtc, 1077, "Maximum"}}},
};

// Runs the whole table with a new rig for each row, so no row depends on what an earlier one
// wrote.
TEST(PageExchanges, EveryReadAndWriteFillsItsResultLabels) {
  for (const PageCase& c : kPageCases) {
    SCOPED_TRACE(c.name);
    GuiRig rig;
    // Calling an empty std::function throws, and the read cases carry none.
    if (c.input) c.input(rig);
    rig.Click(c.window, c.button);
    // The click merely starts the exchange; Settle lets it run to its end, and before that the
    // result labels are not yet filled.
    rig.Settle();
    EXPECT_TRUE(rig.Messages().empty()) << (rig.Messages().empty() ? "" : rig.Messages()[0]);
    for (const Expect& e : c.shown)
      EXPECT_EQ(rig.Text(e.window, e.id), QString::fromUtf8(e.text)) << e.id;
  }
}

// Every page once with its groups read (or written, where a page only writes), for a person to
// look at beside the layouts.
TEST(PageExchanges, ScreenshotOfEveryPageWithItsResults) {
  // One rig serves all the pages, so the results gather in one dialog.
  GuiRig rig;
  CvelsetDlg& dlg = *rig.dialog;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  const std::pair<W, std::vector<int>> pages[] = {
      {W::kLineSettings, {1012}},   {W::kId, {1012}},   {W::kRf, {1035, 1040}},
      {W::kIso15693, {1043, 1046}}, {W::kIso2, {1078}}, {W::kHost, {1027, 1036}},
      {W::kEtc, {1070, 1075}},      {W::kShip, {1012}}};
  // The firmware check comes first, so that its label is filled in every picture.
  rig.Click(W::kMain, 1065);
  rig.Settle();
  for (const auto& [window, buttons] : pages) {
    for (int b : buttons) {
      // Where a page has two reads, the first must have ended before the second click, because the
      // device buttons are disabled during an exchange and the click would be lost.
      rig.Click(window, b);
      rig.Settle();
    }
    EXPECT_TRUE(SaveScreenshot(dlg, QStringLiteral("tagprep_tab%1").arg(static_cast<int>(window))));
  }
  EXPECT_TRUE(rig.Messages().empty());
}

// Stops an exchange half-way, after the request and before the answer, and looks at the buttons in
// that state and again once it has ended.
TEST(PageExchanges, BusyStateDisablesExactlyTheDeviceButtons) {
  GuiRig rig;
  // The buttons that start an exchange, from the dialog itself and from every page.
  const std::pair<W, int> device[] = {
      {W::kMain, 1065},     {W::kLineSettings, 1012}, {W::kId, 1012},       {W::kRf, 1033},
      {W::kRf, 1035},       {W::kRf, 1039},           {W::kRf, 1040},       {W::kIso15693, 1038},
      {W::kIso15693, 1043}, {W::kIso15693, 1045},     {W::kIso15693, 1046}, {W::kIso2, 1012},
      {W::kIso2, 1078},     {W::kHost, 1027},         {W::kHost, 1028},     {W::kHost, 1035},
      {W::kHost, 1036},     {W::kEtc, 1069},          {W::kEtc, 1070},      {W::kEtc, 1074},
      {W::kEtc, 1075},      {W::kShip, 1012}};
  // 1065 is in both lists and means two controls: the dialog's own button is disabled, while the
  // panel's search button stays usable.
  const std::pair<W, int> stayEnabled[] = {{W::kMain, 1018},  {W::kMain, 1019},  {W::kMain, 2},
                                           {W::kPanel, 1001}, {W::kPanel, 1002}, {W::kPanel, 1003},
                                           {W::kPanel, 1004}, {W::kPanel, 1005}, {W::kPanel, 1006},
                                           {W::kPanel, 1064}, {W::kPanel, 1065}, {W::kHost, 1023}};

  rig.Click(W::kHost, 1027);
  QCoreApplication::processEvents();  // the request reaches the dialog; no answer yet
  // Without a running exchange the checks below would say nothing, so the test stops here if it
  // has already ended.
  ASSERT_TRUE(rig.dialog->Engine().Busy());
  for (const auto& [w, id] : device) EXPECT_FALSE(rig.Widget(w, id)->isEnabled()) << id;
  for (const auto& [w, id] : stayEnabled) EXPECT_TRUE(rig.Widget(w, id)->isEnabled()) << id;
  // A disabled button cannot start a second exchange.
  rig.Click(W::kEtc, 1070);
  rig.Settle();
  // These three frames belong to the one read on the host page. Had the click on the other page
  // started a read, there would be more, and its label, checked last, would not be empty.
  EXPECT_EQ(rig.link.sentFrames.size(), 3u);
  for (const auto& [w, id] : device) EXPECT_TRUE(rig.Widget(w, id)->isEnabled()) << id;
  EXPECT_EQ(rig.Text(W::kHost, 1029), "OK(RD)");
  EXPECT_EQ(rig.Text(W::kEtc, 1071), "");
}

// Values that must be refused, and how. panelBaud is a list position in the panel's bit rate box,
// button the one clicked, and focus the id, on the same window, of the edit that must have the
// focus afterwards.
struct ValidationCase {
  const char* name;
  W window;
  std::vector<std::pair<int, const char*>> edits;
  int panelBaud;  // -1: as it is
  int button;
  std::string message;
  int focus;
};

// The refusal must come before anything is sent: one warning, the focus in the edit at fault, and
// no frame on the link.
TEST(PageExchanges, AFailedValidationShowsItsMessageAndFocusesItsEdit) {
  // The table is built inside the test because its texts come from LoadText, and main installs the
  // Japanese ones after static objects have been built. At namespace scope it would be filled too
  // early.
  const ValidationCase cases[] = {
      {"Id255", W::kId, {{1020, "255"}}, -1, 1012, LoadText(213), 1020},
      {"IdPastedNegative", W::kId, {{1020, "-5"}}, -1, 1012, LoadText(213), 1020},
      {"Inventory21", W::kIso15693, {{1051, "21"}}, -1, 1038, LoadText(214), 1051},
      {"EofEmptyBeforeGeneral",
       W::kIso15693,
       {{1049, "50"}, {1050, ""}},
       -1,
       1045,
       LoadText(216),
       1050},
      {"RfOff101", W::kIso2, {{1076, "101"}}, -1, 1012, LoadText(230), 1076},
      {"Dummy33", W::kHost, {{1024, "33"}}, -1, 1028, LoadText(218), 1024},
      {"MainUnitBelowMinimumAt9600",
       W::kHost,
       {{1033, "481"}},
       4,
       1035,
       TextWithNumber(221, 482),
       1033},
      {"LineFeedBeyondMaximum",
       W::kHost,
       {{1034, "16777215"}},
       -1,
       1035,
       TextWithNumber(222, 52),
       1034},
      {"Led65535", W::kEtc, {{1068, "65535"}}, -1, 1069, LoadText(223), 1068},
  };
  for (const ValidationCase& c : cases) {
    SCOPED_TRACE(c.name);
    GuiRig rig;
    CvelsetDlg& dlg = *rig.dialog;
    dlg.show();
    // QApplication::focusWidget() names a widget of the active window, so without activation the
    // focus check below could not succeed.
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    for (const auto& [id, text] : c.edits) rig.SetEdit(c.window, id, QString::fromUtf8(text));
    // Set before the click, because the minimum is taken from the panel's speed: at entry 4, which
    // is 9,600, it is 482, and so 481 is refused. A -1 leaves the default speed, where the message
    // names 52.
    if (c.panelBaud >= 0) rig.Select(W::kPanel, 1002, c.panelBaud);
    rig.Click(c.window, c.button);
    rig.Settle();
    // Exactly one message is asserted, since the lines below read the first entry and a second
    // warning for the same click would be wrong.
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.messages[0].text, c.message);
    EXPECT_EQ(rig.host.messages[0].caption, LoadText(138));
    EXPECT_EQ(rig.host.messages[0].icon, MsgIcon::kWarning);
    EXPECT_EQ(QApplication::focusWidget(), rig.Widget(c.window, c.focus));
    EXPECT_TRUE(rig.link.sentFrames.empty());
  }
}

// Takes up where the refusal of 481 at 9,600 ends: 482 must pass, and the tooltip must name the
// limit that holds for the speed now selected.
TEST(PageExchanges, TheTimeoutMinimumFollowsThePanelsBitRate) {
  GuiRig rig;
  // Accepted at the minimum: the exchange starts.
  rig.Select(W::kPanel, 1002, 4);
  // The lowest value accepted at entry 4; one less gives the warning tested above.
  rig.SetEdit(W::kHost, 1033, "482");
  rig.Click(W::kHost, 1035);
  QCoreApplication::processEvents();
  EXPECT_TRUE(rig.host.messages.empty());
  EXPECT_FALSE(rig.link.sentFrames.empty());

  // The tooltip of both time-outs names the minimum of the moment it shows.
  for (int id : {1033, 1034}) {
    QWidget* edit = rig.Widget(W::kHost, id);
    // The speeds go up and down, with minimums of 482, 33 and 7513, so a text worked out once and
    // kept would fail at the second step.
    for (const auto& [baud, minimum] : {std::pair{4, 482}, std::pair{9, 33}, std::pair{0, 7513}}) {
      rig.Select(W::kPanel, 1002, baud);
      // Sending the event directly spares the wait for the mouse to rest on the edit. sendEvent
      // returns after the handler has run, so the tooltip can be read straight away.
      QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
      QApplication::sendEvent(edit, &tip);
      EXPECT_EQ(edit->toolTip(), Qs(TextWithNumber(212, minimum)));
    }
  }
  // An edit of the same page without this limit has no tooltip, even after the speed has changed.
  EXPECT_TRUE(rig.Widget(W::kHost, 1023)->toolTip().isEmpty());
}

// Starts from a device whose id and speed both differ from the defaults, so the reset has
// something to undo on the device and on the panel.
TEST(PageExchanges, FactoryResetRunsWithoutAQuestionAndResetsThePanel) {
  DeviceConfig config;
  config.deviceId = 7;
  config.line.baud = 16;  // 9,600 bit/s
  GuiRig rig(config);
  // The panel must match the device before the click: with another speed there is no answer, as
  // the last test here shows, and the reset would end in a time-out.
  rig.SetEdit(W::kPanel, 1006, "7");
  rig.Select(W::kPanel, 1002, 4);
  rig.Click(W::kShip, 1012);
  rig.Settle();
  // An empty list proves two things at once, that no question was asked and that no error was
  // reported.
  EXPECT_TRUE(rig.host.messages.empty());
  EXPECT_EQ(rig.Text(W::kShip, 1013), "OK");
  // Read from the simulated device itself, so an "OK" in the label is not the sole evidence of the
  // reset.
  EXPECT_EQ(rig.device.DeviceId(), 0);
  const Expect panel[] = {{W::kPanel, 1006, "0"},
                          {W::kPanel, 1002, "115,200"},
                          {W::kPanel, 1003, "8"},
                          {W::kPanel, 1004, "none"},
                          {W::kPanel, 1005, "1"}};
  for (const Expect& e : panel) EXPECT_EQ(rig.Text(e.window, e.id), QString::fromUtf8(e.text));
}

// The device has id 5 and 9,600, while the panel starts with 0 and 115,200; the values found at
// the end can therefore come from the search alone.
TEST(PageExchanges, AutoSearchFillsThePanelAndTheFirmwareLabel) {
  DeviceConfig config;
  config.deviceId = 5;
  config.line.baud = 16;  // 9,600 bit/s
  GuiRig rig(config);
  rig.Click(W::kPanel, 1065);
  // One round of events starts the search without finishing it, which leaves time to look at the
  // interim texts before Settle.
  QCoreApplication::processEvents();
  EXPECT_EQ(rig.Text(W::kPanel, 1065), Qs(LoadText(226)));
  EXPECT_EQ(rig.Text(W::kPanel, 1082), "Searching");
  EXPECT_FALSE(rig.Widget(W::kMain, 1065)->isEnabled());
  // The panel's button stays enabled under its other caption while the dialog's device button is
  // locked.
  EXPECT_TRUE(rig.Widget(W::kPanel, 1065)->isEnabled());
  rig.Settle();

  // The search button has its first caption again, and the panel holds what the device answered
  // to.
  const Expect shown[] = {{W::kPanel, 1006, "5"},   {W::kPanel, 1002, "9,600"},
                          {W::kPanel, 1003, "8"},   {W::kPanel, 1004, "none"},
                          {W::kPanel, 1005, "1"},   {W::kPanel, 1082, "Finish(OK)"},
                          {W::kPanel, 1065, "実行"}};
  for (const Expect& e : shown) EXPECT_EQ(rig.Text(e.window, e.id), QString::fromUtf8(e.text));
  EXPECT_EQ(rig.Text(W::kMain, 1086), Qs(rig.device.Firmware()));
  EXPECT_TRUE(rig.host.messages.empty());

  // The next page exchange uses the link as the search left it.
  const std::size_t opened = rig.link.openedPorts.size();
  // Each opening of a port adds an entry to openedPorts, so an unchanged size after this read
  // means the link was not opened anew.
  rig.Click(W::kEtc, 1070);
  rig.Settle();
  EXPECT_EQ(rig.Text(W::kEtc, 1071), "OK(RD)");
  EXPECT_EQ(rig.link.openedPorts.size(), opened);
}

// A port the list does not show is typed into the panel's port box: the exchanges use it, a
// search that finds the device keeps it in the box, and picking an entry again uses the entry.
TEST(PageExchanges, ATypedPortIsUsedUntilAnEntryIsPickedAgain) {
  GuiRig rig;
  // The simulated link refuses this port and gives the reason, which must appear as the second
  // line of the message.
  rig.link.failingPorts = {"/dev/ttyAMA1"};
  rig.link.failingPortReason = "Permission denied";
  auto* box = qobject_cast<QComboBox*>(rig.Widget(W::kPanel, 1001));
  ASSERT_TRUE(box->isEditable());
  // Selecting all first makes the first key replace the old text. Keys are sent one by one, as a
  // person types, and no Enter follows, so the text must count without being confirmed.
  auto type = [&](const char* text) {
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
  };
  type("/dev/ttyAMA1");
  rig.Click(W::kMain, 1065);
  rig.Settle();
  EXPECT_EQ(rig.Messages(),
            std::vector<std::string>{"/dev/ttyAMA1がオープンできません\nPermission denied"});

  // The leading space is deliberate: the link must get the name without it, while the box keeps
  // the text as typed.
  type(" /dev/ttyAMA0");
  rig.Click(W::kPanel, 1065);
  rig.Settle();
  EXPECT_EQ(rig.Text(W::kPanel, 1082), "Finish(OK)");
  EXPECT_EQ(rig.link.openedPorts.back(), "/dev/ttyAMA0");
  EXPECT_EQ(rig.Text(W::kPanel, 1001), " /dev/ttyAMA0");  // shown as typed after the search
  // Still the one entry it began with: neither a typed port nor a successful search adds to the
  // list.
  EXPECT_EQ(box->count(), 1);

  box->setCurrentIndex(0);
  // QComboBox emits activated when a person picks an entry, not when code sets the index, so the
  // test emits it itself.
  emit box->activated(0);  // picked from the open list
  rig.Click(W::kEtc, 1070);
  rig.Settle();
  EXPECT_EQ(rig.link.openedPorts.back(), "COM3");
  // The list of messages grows over the whole test, so one entry means that nothing after the
  // refused port raised another.
  EXPECT_EQ(rig.Messages().size(), 1u);
}

TEST(PageExchanges, EngineMessagesCarryCaption138) {
  // No device answers: the firmware check and a page read end in their time-out messages.
  DeviceConfig config;
  // The device's speed is moved to another value and the panel stays at its default, so the
  // requests go out at a speed the device does not listen to.
  config.line.baud = 16;
  GuiRig rig(config);
  rig.Click(W::kMain, 1065);
  rig.Settle();
  rig.Click(W::kRf, 1035);
  rig.Settle();
  // The exchanges end one after the other, each with a message of its own: 194 for the firmware
  // check, then 211 for the page read.
  ASSERT_EQ(rig.host.messages.size(), 2u);
  EXPECT_EQ(rig.host.messages[0].text, LoadText(194));
  EXPECT_EQ(rig.host.messages[1].text, LoadText(211));
  for (const auto& m : rig.host.messages) EXPECT_EQ(m.caption, LoadText(138));
  // A read that timed out leaves its result label empty; the message alone reports it.
  EXPECT_EQ(rig.Text(W::kRf, 1036), "");
}

}  // namespace
