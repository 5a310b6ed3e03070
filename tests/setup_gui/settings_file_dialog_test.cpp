// The file buttons and the start-up load, through the recorded file dialogs.
#include <gtest/gtest.h>

#include <QFile>
#include <filesystem>
#include <fstream>

#include "base/profile_file.h"
#include "setup_gui_rig.h"

namespace {

using W = SetupWindow;

TEST(SettingsFileButtons, SaveAndLoadThroughTheFileDialogs) {
  GuiRig rig;
  const std::string file = rig.dir.filePath("prepared.ini").toStdString();
  // Select takes list positions, while the file holds values: position 4 of 1002 is saved as SPEED
  // 9600 and position 1 of 1005 as STOP 2. For 1038 on the RF page the position itself, 9, is
  // saved.
  rig.Select(W::kPanel, 1002, 4);
  rig.Select(W::kPanel, 1003, 0);
  rig.Select(W::kPanel, 1004, 1);
  rig.Select(W::kPanel, 1005, 1);
  rig.SetEdit(W::kPanel, 1006, "12");
  rig.SetEdit(W::kId, 1020, "9");
  rig.SetEdit(W::kIso15693, 1051, "12");
  rig.Select(W::kRf, 1038, 9);

  // The virtual host answers file dialogs from this queue, so the reply must be there before the
  // click.
  rig.host.paths.push_back(file);
  rig.Click(W::kMain, 1019);
  ASSERT_EQ(rig.host.fileDialogs.size(), 1u);
  EXPECT_EQ(rig.host.fileDialogs[0].filter, LoadText(208));
  EXPECT_EQ(rig.host.fileDialogs[0].defaultExt, "ini");
  // With no settings file in use yet, a bare default name is proposed. After the save, the load
  // dialog further down proposes the saved file instead.
  EXPECT_EQ(rig.host.fileDialogs[0].initialPath, "TAGPREP.ini");
  EXPECT_EQ(rig.Messages(), std::vector<std::string>{LoadText(210)});
  const std::pair<const char*, int> com[] = {
      {"SPEED", 9600}, {"DATA", 7}, {"PARITY", 1}, {"STOP", 2}};
  // The default of -1 differs from every expected number, so a missing key cannot pass.
  for (const auto& [key, value] : com) EXPECT_EQ(GetProfileInt("COM", key, -1, file), value);
  EXPECT_EQ(GetProfileInt("BASE", "INIT_VER", -1, file), 125);
  EXPECT_EQ(GetProfileInt("BASE", "ID", -1, file), 12);
  EXPECT_EQ(GetProfileString("COM", "NAME", "", file), "COM3");
  EXPECT_EQ(GetProfileInt("ID", "ID", -1, file), 9);
  EXPECT_EQ(GetProfileInt("RF", "PROTOCOL", -1, file), 9);

  // Other values in the windows; loading brings the saved ones back into every control.
  rig.Select(W::kPanel, 1002, 8);
  rig.Select(W::kPanel, 1005, 0);
  rig.SetEdit(W::kPanel, 1006, "0");
  rig.SetEdit(W::kId, 1020, "1");
  rig.SetEdit(W::kIso15693, 1051, "");
  rig.Select(W::kRf, 1038, 0);
  rig.host.paths.push_back(file);
  rig.Click(W::kMain, 1018);
  ASSERT_EQ(rig.host.fileDialogs.size(), 2u);
  EXPECT_EQ(rig.host.fileDialogs[1].filter, LoadText(185));
  EXPECT_EQ(rig.host.fileDialogs[1].initialPath, file);
  // Messages add up over the life of the rig, so only the last one belongs to the load.
  EXPECT_EQ(rig.Messages().back(), LoadText(209));
  EXPECT_EQ(rig.Text(W::kPanel, 1002), "9,600");
  EXPECT_EQ(rig.Text(W::kPanel, 1005), "2");
  EXPECT_EQ(rig.Text(W::kPanel, 1006), "12");
  EXPECT_EQ(rig.Text(W::kId, 1020), "9");
  EXPECT_EQ(rig.Text(W::kIso15693, 1051), "12");
  EXPECT_EQ(rig.Text(W::kRf, 1038), "ISO14443A, 106kbps");
}

TEST(SettingsFileButtons, ACancelledDialogOrAFailedValidationWritesNothing) {
  GuiRig rig;
  const std::string file = rig.dir.filePath("never.ini").toStdString();
  // 50 is refused when saving, although the start-up test below loads and shows the same number
  // without a message: the range is checked on saving, not on loading.
  rig.SetEdit(W::kIso15693, 1051, "50");
  rig.host.paths.push_back(file);
  rig.Click(W::kMain, 1019);
  // Validation comes before the file dialog, so a refused value opens none and the queued path
  // stays unused. That is why the queue is cleared before the cancel is queued.
  EXPECT_TRUE(rig.host.fileDialogs.empty());
  EXPECT_EQ(rig.Messages(), std::vector<std::string>{LoadText(214)});

  rig.SetEdit(W::kIso15693, 1051, "5");
  rig.host.paths.clear();
  rig.host.paths.push_back(std::nullopt);  // the person cancels
  rig.Click(W::kMain, 1019);
  EXPECT_EQ(rig.host.fileDialogs.size(), 1u);
  // The one message is still the refusal from the first click; cancelling adds none.
  EXPECT_EQ(rig.Messages().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(SettingsFileButtons, StartUpLoadsTheNewestFileOfTheIniFolder) {
  struct Case {
    const char* text;
    std::vector<std::string> messages;
    const char* inventory;
    const char* panelBaud;
  };
  // The two files differ in INIT_VER: 125 is loaded silently, while 109 brings text 237 and leaves
  // the inventory at 3 despite the 50 in the file.
  const Case cases[] = {
      {"[BASE]\r\nINIT_VER=125\r\n[COM]\r\nSPEED=9600\r\n[ISO]\r\nINVENTORY=50\r\n",
       {},
       "50",
       "9,600"},
      {"[BASE]\r\nINIT_VER=109\r\n[ISO]\r\nINVENTORY=50\r\n", {LoadText(237)}, "3", "115,200"},
  };
  for (const Case& c : cases) {
    std::string path;
    // The file must exist before the dialog is constructed, because that is when the folder is
    // searched. The temporary stream closes at the end of its statement, so the text is on disk by
    // then.
    GuiRig rig({}, {"COM3"}, "", [&](const std::string& dir) {
      std::filesystem::create_directories(std::filesystem::path(dir) / "INI");
      path = (std::filesystem::path(dir) / "INI" / "prepared.ini").string();
      std::ofstream(path) << c.text;
    });
    EXPECT_EQ(rig.Messages(), c.messages);
    // The path is kept for the refused file too.
    EXPECT_EQ(rig.dialog->SettingsFile().Path(), path);
    EXPECT_EQ(rig.Text(W::kIso15693, 1051), c.inventory);
    EXPECT_EQ(rig.Text(W::kPanel, 1002), c.panelBaud);
  }
}

// The length limit of a box holds what can be typed; a loaded value is shown whole, so the
// page's validation sees the number from the file and not its first digits.
TEST(SettingsFileButtons, LoadedValuesLongerThanTheirBoxesAreShownWholeAndRefused) {
  GuiRig rig;
  const std::string file = rig.dir.filePath("long.ini").toStdString();
  std::ofstream(file) << "[BASE]\r\nINIT_VER=125\r\n[ID]\r\nID=1000\r\n[ISO]\r\nINVENTORY=123\r\n"
                         "[HOST]\r\nTIMEOUT=123456789\r\n";
  rig.host.paths.push_back(file);
  rig.Click(W::kMain, 1018);
  EXPECT_EQ(rig.Text(W::kId, 1020), "1000");
  EXPECT_EQ(rig.Text(W::kIso15693, 1051), "123");
  EXPECT_EQ(rig.Text(W::kHost, 1033), "123456789");

  const std::pair<W, int> writes[] = {{W::kId, 1012}, {W::kIso15693, 1038}, {W::kHost, 1035}};
  for (const auto& [window, button] : writes) rig.Click(window, button);
  // Text 209 comes from the load, and the other three follow in the order of the clicks, one
  // refusal for each page.
  EXPECT_EQ(rig.Messages(), (std::vector<std::string>{LoadText(209), LoadText(213), LoadText(214),
                                                      TextWithNumber(221, 52)}));
  // Refused values must not reach the device.
  EXPECT_TRUE(rig.link.sentFrames.empty());

  // Such a text can be shortened but not lengthened.
  auto* id = qobject_cast<QLineEdit*>(rig.Widget(W::kId, 1020));
  // With the cursor at the end, an accepted key would give 10001. The key press and the insert are
  // both tried, since the limit has to hold for typing and pasting alike.
  QTest::keyClick(id, Qt::Key_End);
  QTest::keyClick(id, Qt::Key_1);
  id->insert("2");  // as pasted
  EXPECT_EQ(rig.Text(W::kId, 1020), "1000");
  QTest::keyClick(id, Qt::Key_Backspace);
  EXPECT_EQ(rig.Text(W::kId, 1020), "100");

  // Pasted text is cut to what still fits, wherever it goes in.
  auto* wait = qobject_cast<QLineEdit*>(rig.Widget(W::kHost, 1023));
  wait->selectAll();
  wait->insert("123456");
  EXPECT_EQ(rig.Text(W::kHost, 1023), "1234");
  // The box is full with four digits, so 99 finds no room and must not push 34 out.
  wait->setCursorPosition(1);
  wait->insert("99");
  EXPECT_EQ(rig.Text(W::kHost, 1023), "1234");
  // Replacing the selected 23 frees two places, so 567 is cut to 56: 1, 56 and 4 make 1564, with
  // the cursor behind the 6 at position 3.
  wait->setSelection(1, 2);
  wait->insert("567");
  EXPECT_EQ(rig.Text(W::kHost, 1023), "1564");
  EXPECT_EQ(wait->cursorPosition(), 3);
  wait->setCursorPosition(0);
  // Comparing 11564 with 1564 cannot tell which 1 is new, so this case checks that the full box
  // still drops the right digit and keeps its text.
  wait->insert("1");  // the same digit as the one after it
  EXPECT_EQ(rig.Text(W::kHost, 1023), "1564");
}

TEST(SettingsFileButtons, DebugSwitchesTurnTheTraceOnForExchanges) {
  std::string traceFolder;
  GuiRig rig({}, {"COM3"}, "", [&](const std::string& dir) {
    traceFolder = dir;
    std::ofstream(std::filesystem::path(dir) / "debug.ini")
        << "[DEBUG]\r\nLOG=1\r\nPATH=" << dir << "\r\n";
  });
  // The switch is already set after construction, before any exchange.
  EXPECT_EQ(rig.dialog->TraceSwitch(), 1);
  rig.Click(W::kEtc, 1070);
  // The click only starts the exchange; the link's trace settings are checked once it is over.
  rig.Settle();
  EXPECT_TRUE(rig.link.traceEnabled);
  EXPECT_EQ(rig.link.traceFolder, traceFolder);
}

}  // namespace
