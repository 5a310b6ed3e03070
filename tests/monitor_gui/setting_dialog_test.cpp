/*
 * Exercises the settings dialog through its real Qt widgets and checks what reaches the main
 * window, the settings files and the recorded message boxes. Most tests build a TagscopeRig, press
 * the settings button and run their steps from a hook called while the dialog is modal; the
 * effects on the main window are checked after that click has returned. Message boxes and file
 * choices are answered by the rig, so expected texts and paths are compared in the order they
 * occurred. The last tests construct the dialog alone, on a simulated link with a given port list,
 * to check how ports are chosen, shown and collected.
 */
#include "monitor/shell/setting_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "base/profile_file.h"
#include "link/port_discovery.h"
#include "monitor/engine/control_ids.h"
#include "monitor/shell/device_page_dialog.h"
#include "monitor/shell/iso_page_dialog.h"
#include "tagscope_rig.h"

namespace {

using namespace iso_ids;

// Gives null when the control with this ID is not a line edit, so it suits only the text fields of
// the ISO15693 page.
QLineEdit* Edit(CSetting& d, int isoId) {
  return qobject_cast<QLineEdit*>(d.IsoTab()->Control(isoId));
}

// Opens the parameter dialog from the main window and runs `body` inside its modal loop; the
// body ends the dialog.
void WithDialog(TagscopeRig& rig, const std::function<void(CSetting&)>& body) {
  // Proves that the click really opened the dialog. Without it, a disabled settings button would
  // skip the body, and with it all the expectations inside, and the test would still pass.
  bool ran = false;
  rig.window->onSettingsDialog = [&](CSetting& d) {
    ran = true;
    body(d);
    // A failed ASSERT inside the body returns from that lambda only, leaving the dialog open.
    // Rejecting it here ends the modal loop, so the click can return and the test goes on instead
    // of hanging.
    if (d.isVisible()) d.reject();
  };
  rig.Click(ctl::kSettings);
  ASSERT_TRUE(ran);
}

// The folder is created first because QPixmap::save does not make missing folders; mkpath also
// succeeds when the folder already exists.
void Shot(QWidget* w, const QString& name) {
  QDir().mkpath(CORVANE_SCREENSHOT_DIR);
  w->grab().save(QString(CORVANE_SCREENSHOT_DIR) + "/" + name);
}

TEST(ParameterDialog, OpensWithTheLiveSettingsAndWritesBothScreenshots) {
  TagscopeRig rig;
  WithDialog(rig, [&](CSetting& d) {
    EXPECT_EQ(d.windowTitle(), QString("パラメータ設定"));
    EXPECT_EQ(d.Tabs()->currentIndex(), 0);
    EXPECT_EQ(d.Tabs()->tabText(0), QString("機器設定"));
    EXPECT_EQ(d.Tabs()->tabText(1), QString("ISO15693"));
    CDevice* page = d.DeviceTab();
    EXPECT_EQ(page->List(device_ids::kPort)->currentText(), QString("COM3"));
    EXPECT_EQ(page->List(device_ids::kBaud)->currentText(), QString("115,200"));
    EXPECT_EQ(page->List(device_ids::kProtocol)->currentIndex(), 2);
    EXPECT_EQ(page->DeviceIdEdit()->text(), QString("0"));
    EXPECT_FALSE(page->LowBaudBox()->isChecked());
    EXPECT_EQ(d.CurrentPath(), rig.folder.File("INI/TAGSCOPE.ini"));
    EXPECT_FALSE(rig.window->MainLink().IsOpen());  // closed while the dialog is open
    Shot(&d, "tagscope_param_device.png");
    d.Tabs()->setCurrentIndex(1);
    // Widgets on a tab page that is not current are not visible, so this wait confirms that the
    // page switch has taken effect before its fields are read and the screenshot is taken.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Edit(d, kNextWait)->isVisible(); }, 5000));
    EXPECT_EQ(Edit(d, kNextWait)->text(), QString("0"));
    EXPECT_EQ(Edit(d, iso_ids::kRead.byte)->text(), QString("8"));
    Shot(&d, "tagscope_param_iso.png");
  });
  EXPECT_TRUE(rig.window->MainLink().IsOpen());  // reopened after キャンセル too
  EXPECT_TRUE(rig.Enabled(ctl::kStart));
}

// Tries one number above the range, one text that is not a number and one valid ID. The first two
// must each raise a box and leave the dialog open; 12 must close it and reach both the settings
// and the main window.
TEST(ParameterDialog, DeviceIdValidationsKeepTheDialogOpen) {
  TagscopeRig rig;
  WithDialog(rig, [&](CSetting& d) {
    QLineEdit* id = d.DeviceTab()->DeviceIdEdit();
    // 255 is one past the accepted maximum of 254, so it gets the range message, while "abc" below
    // gets the separate not-an-integer message.
    id->setText("255");
    d.Button(1)->click();
    EXPECT_TRUE(d.isVisible());
    id->setText("abc");
    QTest::keyClick(id, Qt::Key_Return);  // Enter acts as "適用"
    EXPECT_TRUE(d.isVisible());
    id->setText("12");
    QTest::keyClick(id, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_EQ(rig.boxes.Texts(),
            (std::vector<std::string>{"0 から 254 までの整数を入力してください。",
                                      "整数を入力してください。"}));
  EXPECT_EQ(rig.boxes.boxes[0].caption, "tagscope");
  EXPECT_EQ(rig.boxes.boxes[0].icon, MsgIcon::kWarning);
  EXPECT_EQ(rig.window->Settings().id, 12);
  EXPECT_EQ(rig.Text(ctl::kDeviceId), "12");
}

TEST(ParameterDialog, AnInvalidFieldOnTheHiddenPageStopsSavingBeforeTheFileDialog) {
  TagscopeRig rig;
  // The two sizes lie just outside either end of the range 1 to 32.
  for (const char* size : {"0", "33"}) {
    // Starts each pass with no recorded boxes, so the two texts expected below come from this pass
    // alone: one from saving (1033) and one from applying (1).
    rig.boxes.boxes.clear();
    WithDialog(rig, [&](CSetting& d) {
      Edit(d, kBlockBytes)->setText(size);
      d.Button(1033)->click();
      EXPECT_EQ(d.Tabs()->currentIndex(), 0);  // the tab is not switched
      // A widget reports focus only while its window is active, which a test run cannot guarantee.
      // The focus is therefore checked only when the dialog is the active window.
      EXPECT_TRUE(Edit(d, kBlockBytes)->hasFocus() || !d.isActiveWindow());
      d.Button(1)->click();
      EXPECT_TRUE(d.isVisible());
    });
    EXPECT_EQ(rig.boxes.Texts(),
              (std::vector<std::string>{"ブロックサイズは1～32の範囲で入力して下さい。",
                                        "ブロックサイズは1～32の範囲で入力して下さい。"}));
    // No file dialog was requested, so the field check runs before a path is asked for. The
    // requests are not cleared between passes, so this covers both sizes by the end.
    EXPECT_TRUE(rig.boxes.fileRequests.empty());
  }
}

// Verify is available only while Read is on and both groups cover the same blocks. The steps break
// the match, restore it, then switch Read off, and finish with an extended write that is applied.
TEST(ParameterDialog, VerifyFollowsTheReadAndWriteBlocks) {
  TagscopeRig rig;
  WithDialog(rig, [&](CSetting& d) {
    d.Tabs()->setCurrentIndex(1);
    auto* verify = qobject_cast<QCheckBox*>(d.IsoTab()->Control(kVerify));
    ASSERT_TRUE(verify->isEnabled());
    verify->setChecked(true);
    // Moving only the write start to 3 makes the ranges differ, so Verify must lose its tick as
    // well as become disabled. setText emits textChanged but not textEdited, so a refresh tied to
    // textEdited alone would fail here.
    Edit(d, iso_ids::kWrite.start[0])->setText("3");  // typing refreshes
    EXPECT_FALSE(verify->isChecked());
    EXPECT_FALSE(verify->isEnabled());
    Edit(d, iso_ids::kRead.start[0])->setText("3");
    EXPECT_TRUE(verify->isEnabled());
    // Unchecking Read "発行" disables the Read group.
    qobject_cast<QCheckBox*>(d.IsoTab()->Control(iso_ids::kRead.enable))->click();
    EXPECT_FALSE(verify->isEnabled());
    EXPECT_FALSE(d.IsoTab()->Control(iso_ids::kRead.kind[0])->isEnabled());
    EXPECT_FALSE(d.IsoTab()->Control(iso_ids::kRead.start[0])->isEnabled());
    EXPECT_FALSE(d.IsoTab()->Control(iso_ids::kRead.timeout)->isEnabled());
    // Extended write over 10 blocks of 4 bytes.
    qobject_cast<QAbstractButton*>(d.IsoTab()->Control(iso_ids::kWrite.kind[2]))->click();
    EXPECT_TRUE(d.IsoTab()->Control(iso_ids::kWrite.cmdBlock)->isEnabled());
    // The byte count is derived rather than typed: 10 blocks of 4 bytes must show 40, and the same
    // 40 must arrive in the applied settings below.
    Edit(d, kBlockBytes)->setText("4");
    Edit(d, iso_ids::kWrite.count[2])->setText("10");
    EXPECT_EQ(Edit(d, iso_ids::kWrite.byte)->text(), QString("40"));
    d.Button(1)->click();
  });
  EXPECT_TRUE(rig.boxes.boxes.empty());
  // The command is stored as the index of the chosen kind, so clicking kind[2] gives 2.
  EXPECT_EQ(rig.window->Settings().write.cmd, 2);
  EXPECT_EQ(rig.window->Settings().write.byte, 40);
  EXPECT_EQ(rig.window->Settings().read.enable, 0);
}

TEST(ParameterDialog, LoadAndSaveSettingsFiles) {
  TagscopeRig rig;
  const std::string other = rig.folder.File("other.ini");
  // SPEED=12345 is not a listed speed, yet this file is expected to load, with the speed staying
  // at 115,200. The port is not given either, so COM3 must remain selected.
  rig.folder.Write("other.ini",
                   "[BASE]\r\nVERSION=127\r\nID=9\r\nPROTOCOL=7\r\nTEST_COUNT=7\r\n[COM]\r\n"
                   "SPEED=12345\r\n");
  rig.folder.Write("old.ini", "[BASE]\r\nVERSION=109\r\n");
  // ID=5 is valid in itself. It is there to show that a refused file changes nothing: the dialog
  // must still show ID 0 after this load.
  rig.folder.Write("unlisted.ini",
                   "[BASE]\r\nVERSION=127\r\nID=5\r\nPROTOCOL=9\r\n[WRITE]\r\nCMD=7\r\n");
  const std::string saved = rig.folder.File("INI/saved.ini");
  // Answers to the file dialogs, used in order: the three loads take the first three paths and the
  // save takes the last. Adding or dropping a click on 1032 or 1033 shifts all later answers.
  rig.boxes.paths = {rig.folder.File("old.ini"), rig.folder.File("unlisted.ini"), other, saved};
  WithDialog(rig, [&](CSetting& d) {
    d.Button(1032)->click();  // refused: no settings file
    EXPECT_EQ(d.DeviceTab()->DeviceIdEdit()->text(), QString("0"));
    d.Button(1032)->click();  // refused: choices outside their lists
    EXPECT_EQ(d.DeviceTab()->DeviceIdEdit()->text(), QString("0"));
    EXPECT_EQ(d.DeviceTab()->List(device_ids::kProtocol)->currentIndex(), 2);
    d.Button(1032)->click();
    EXPECT_EQ(d.DeviceTab()->DeviceIdEdit()->text(), QString("9"));
    EXPECT_EQ(d.DeviceTab()->List(device_ids::kBaud)->currentText(), QString("115,200"));
    EXPECT_EQ(d.DeviceTab()->List(device_ids::kProtocol)->currentIndex(), 7);
    EXPECT_EQ(d.DeviceTab()->List(device_ids::kPort)->currentText(), QString("COM3"));
    // Saves before applying, so the file is written from the dialog's own values while the main
    // window still has its old ones.
    d.Button(1033)->click();
    EXPECT_EQ(d.CurrentPath(), saved);
    d.Button(1)->click();
  });
  ASSERT_EQ(rig.boxes.fileRequests.size(), 4u);
  // The first member of a request tells loading (false) from saving (true); requests 0 to 2 are
  // loads and request 3 is the save.
  EXPECT_FALSE(rig.boxes.fileRequests[0].first);
  EXPECT_EQ(rig.boxes.fileRequests[0].second.filter, "設定ファイル(*.ini)|*.ini|");
  EXPECT_EQ(rig.boxes.fileRequests[0].second.defaultExt, "ini");
  EXPECT_EQ(rig.boxes.fileRequests[0].second.initialFolder, rig.folder.File("INI"));
  EXPECT_TRUE(rig.boxes.fileRequests[3].first);
  // One box per refused file, in load order. The second names both offending entries, so checking
  // goes on past the first bad value.
  EXPECT_EQ(rig.boxes.Texts(),
            (std::vector<std::string>{
                "Corvane R/W の設定ファイルではありません",
                "設定ファイルに一覧にない値があります。このファイルは読み込みませんでした。\n"
                "[BASE] PROTOCOL=9\n[WRITE] CMD=7"}));
  EXPECT_EQ(rig.window->Settings().speed, 115200);
  EXPECT_EQ(rig.window->Settings().protocol, 7);
  EXPECT_EQ(rig.window->CurrentSettingsPath(), saved);
  EXPECT_EQ(rig.Text(ctl::kCountBox), "7");
  // Reads the file back from disk, which checks what was written rather than what the dialog
  // holds. TEST_COUNT=7 came in with the loaded file and must survive the round trip.
  ProfileDocument doc;
  ASSERT_TRUE(doc.Load(saved));
  EXPECT_EQ(doc.GetInt("BASE", "VERSION", 0), 127);
  EXPECT_EQ(doc.GetInt("BASE", "ID", 0), 9);
  EXPECT_EQ(doc.GetInt("BASE", "TEST_COUNT", 0), 7);
}

// Without an INI folder the save dialog would open in the working folder, and the next start,
// which reads the INI folder only, would not find the file: the folder is made and proposed.
TEST(ParameterDialog, SaveProposesTheSettingsFolderAndMakesIt) {
  TagscopeRig rig("");
  const std::string ini = rig.folder.File("INI");
  std::filesystem::remove_all(ini);
  QtHost::fileHook() = nullptr;  // the platform's dialog itself, answered unseen
  // Qt's own dialog: Windows' native one reports its selection only after it has run.
  const bool native = !QApplication::testAttribute(Qt::AA_DontUseNativeDialogs);
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
  QString folder, proposed;
  WithDialog(rig, [&](CSetting& d) {
    // Stands in for running the file dialog: it notes the proposed folder and file, then accepts
    // them unchanged. Any other kind of dialog gets 0, which is QDialog::Rejected.
    d.Host().runDialog = [&](QDialog& dialog) {
      auto* files = qobject_cast<QFileDialog*>(&dialog);
      if (files == nullptr) return 0;
      folder = files->directory().absolutePath();
      proposed = files->selectedFiles().value(0);
      return int(QDialog::Accepted);
    };
    d.Button(1033)->click();
    d.Button(1)->click();
  });
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, !native);
  // Brings both sides of a comparison to absolute form, since the rig's path and the one Qt
  // reports may be spelled differently. absoluteFilePath does not need the file to exist.
  auto absolute = [](const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
  };
  EXPECT_EQ(folder.toStdString(), absolute(ini));
  EXPECT_EQ(absolute(proposed.toStdString()), absolute(rig.folder.File("INI/TAGSCOPE.ini")));
  EXPECT_EQ(rig.window->CurrentSettingsPath(), proposed.toStdString());
  // Looks the file up again by folder, which shows that the accepted proposal was really written
  // there and can be found without knowing its name.
  EXPECT_EQ(absolute(NewestSettingsFile(ini)), absolute(proposed.toStdString()));
}

TEST(ParameterDialog, CancelKeepsTheLiveSettings) {
  TagscopeRig rig;
  const std::string other = rig.folder.File("other.ini");
  rig.folder.Write("other.ini", "[BASE]\r\nVERSION=127\r\nID=9\r\nTEST_COUNT=7\r\n");
  // The first file dialog is answered as cancelled (no path), the second with other.ini.
  rig.boxes.paths = {std::nullopt, other};
  WithDialog(rig, [&](CSetting& d) {
    d.DeviceTab()->DeviceIdEdit()->setText("44");
    d.Button(1032)->click();  // cancelled file dialog: nothing changes
    EXPECT_EQ(d.DeviceTab()->DeviceIdEdit()->text(), QString("44"));
    d.Button(1032)->click();  // a loaded file reaches only the dialog
    EXPECT_EQ(d.DeviceTab()->DeviceIdEdit()->text(), QString("9"));
    EXPECT_EQ(d.CurrentPath(), other);
    QTest::keyClick(d.DeviceTab()->DeviceIdEdit(), Qt::Key_Escape);  // Esc acts as "キャンセル"
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
  });
  // The dialog had shown ID 9 from the file, whose test count is 7; after Esc the main window must
  // still have ID 0, count 4 and its former settings path.
  EXPECT_EQ(rig.window->Settings().id, 0);
  EXPECT_EQ(rig.Text(ctl::kDeviceId), "0");
  EXPECT_EQ(rig.Text(ctl::kCountBox), "4");
  EXPECT_EQ(rig.window->CurrentSettingsPath(), rig.folder.File("INI/TAGSCOPE.ini"));
}

TEST(ParameterDialog, NoPortAfterApplyReportsIt) {
  TagscopeRig rig;
  // Sets the hook directly because the body closes the dialog itself with button 1; no fallback
  // rejection is needed.
  rig.window->onSettingsDialog = [&](CSetting& d) {
    // Index -1 leaves no entry selected, so applying has no port name to hand over.
    d.DeviceTab()->List(device_ids::kPort)->setCurrentIndex(-1);
    d.Button(1)->click();
  };
  rig.Click(ctl::kSettings);
  EXPECT_EQ(rig.boxes.Texts(), std::vector<std::string>{"COMポートが指定されていません。"});
  EXPECT_FALSE(rig.Enabled(ctl::kStart));
}

TEST(ParameterDialog, FirmwareQueryShowsTheVersionOrItsFailure) {
  TagscopeRig rig;
  WithDialog(rig, [&](CSetting& d) {
    d.Button(1065)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.FirmwareLabel()->text().isEmpty(); }, 3000));
    EXPECT_EQ(d.FirmwareLabel()->text(), QString("CVRW-1.05"));
    // Waited for separately, since the label may be filled a moment before the query has finished
    // and the button is enabled again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.Button(1065)->isEnabled(); }, 3000));
    // The query uses the ID now in the field, without applying it first. No device answers to 5
    // here, so the query must fail, clear the version shown before and report once.
    d.DeviceTab()->DeviceIdEdit()->setText("5");
    d.Button(1065)->click();
    EXPECT_FALSE(d.Button(1065)->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.boxes.boxes.empty(); }, 3000));
    EXPECT_TRUE(d.FirmwareLabel()->text().isEmpty());
    EXPECT_TRUE(d.Button(1065)->isEnabled());
  });
  ASSERT_EQ(rig.boxes.boxes.size(), 1u);
  EXPECT_EQ(rig.boxes.boxes[0].text,
            "Corvane R/WからのFW情報取得に失敗しました。\n"
            "装置ID/通信設定に間違いがないか確認してください。");
}

TEST(ParameterDialog, AutoSearchFindsTheDeviceAndApplyStoresIt) {
  TagscopeRig rig;
  DeviceConfig config = TagscopeRig::Config();
  config.deviceId = 5;
  // The device now answers to ID 5 while the live setting is still 0, so a 5 in the dialog can
  // only have come from the search.
  rig.device = DeviceModel(config);
  // "キャンセル" after a successful search discards what it found.
  WithDialog(rig, [&](CSetting& d) {
    d.DeviceTab()->SearchButton()->click();
    // The search must be seen running before waiting for its end. Otherwise the second wait could
    // succeed at once, before the search had even begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.Search().Searching(); }, 1000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.Search().Searching(); }, 10000));
    EXPECT_EQ(d.DeviceTab()->DeviceIdEdit()->text(), QString("5"));
    d.Button(2)->click();
  });
  EXPECT_EQ(rig.window->Settings().id, 0);
  EXPECT_EQ(rig.Text(ctl::kDeviceId), "0");
  WithDialog(rig, [&](CSetting& d) {
    d.DeviceTab()->SearchButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.Search().Searching(); }, 1000));
    // The same button starts and stops the search, so its caption changes while one runs and
    // returns to 実行 afterwards. The firmware query stays disabled meanwhile.
    EXPECT_EQ(d.DeviceTab()->SearchButton()->text(), QString("中止"));
    EXPECT_FALSE(d.Button(1065)->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.Search().Searching(); }, 10000));
    EXPECT_EQ(d.DeviceTab()->StatusLabel()->text(), QString("Finish(OK)"));
    EXPECT_EQ(d.Search().ProbeCount(), 13);  // 115,200 bit/s, the first combination
    EXPECT_EQ(d.FirmwareLabel()->text(), QString("CVRW-1.05"));
    EXPECT_EQ(d.DeviceTab()->SearchButton()->text(), QString("実行"));
    EXPECT_EQ(d.DeviceTab()->List(device_ids::kBaud)->currentText(), QString("115,200"));
    d.Button(1)->click();
  });
  EXPECT_TRUE(rig.boxes.boxes.empty());
  EXPECT_TRUE(rig.Enabled(ctl::kStart));
  EXPECT_EQ(rig.window->Settings().id, 5);
  EXPECT_EQ(rig.Text(ctl::kDeviceId), "5");
}

}  // namespace

namespace {

// A port the list does not show is typed in: 適用 takes it (blanks dropped), and the main window
// opens it or says why it cannot, with the system's reason on its own line.
TEST(ParameterDialog, APortTypedIntoThePortBoxIsOpenedAfterApply) {
  TagscopeRig rig;
  rig.sim.failingPorts = {"/dev/ttyAMA1"};
  rig.sim.failingPortReason = "Permission denied";
  auto typeAndApply = [&](const char* typed) {
    WithDialog(rig, [&](CSetting& d) {
      QComboBox* box = d.DeviceTab()->List(device_ids::kPort);
      ASSERT_TRUE(box->isEditable());
      // Selects the present text so that the typed name replaces it instead of being added to it.
      box->lineEdit()->selectAll();
      QTest::keyClicks(box->lineEdit(), typed);
      EXPECT_EQ(box->count(), 2);  // a typed name does not become an entry
      d.Button(1)->click();
    });
  };
  typeAndApply(" /dev/ttyAMA1 ");
  // The name is stored even though the port could not be opened, so the failure is reported after
  // the settings have been taken over.
  EXPECT_EQ(rig.window->Settings().name, "/dev/ttyAMA1");
  EXPECT_EQ(rig.boxes.Texts(),
            std::vector<std::string>{"/dev/ttyAMA1がオープンできません\nPermission denied"});
  EXPECT_FALSE(rig.Enabled(ctl::kStart));

  typeAndApply("/dev/ttyAMA0");
  EXPECT_EQ(rig.sim.openedPorts.back(), "/dev/ttyAMA0");
  EXPECT_TRUE(rig.Enabled(ctl::kStart));
  // The count is still the one box from the first attempt, so the second port opened without a
  // message.
  EXPECT_EQ(rig.boxes.boxes.size(), 1u);
}

TEST(ParameterDialog, CancelStillReopensTheLinkAndReportsAPortThatIsGone) {
  TagscopeRig rig;
  // Set after the rig was built, so the port opened normally at first and only the reopening after
  // the dialog fails. With no reason given, the message has no second line.
  rig.sim.failingPorts = {"COM3"};  // the adapter was unplugged meanwhile
  rig.window->onSettingsDialog = [](CSetting& d) { d.reject(); };
  rig.Click(ctl::kSettings);
  EXPECT_EQ(rig.boxes.Texts(), std::vector<std::string>{"COM3がオープンできません"});
  EXPECT_FALSE(rig.Enabled(ctl::kStart));
  // The one close is the one made for opening the dialog; the failed reopening must not add
  // another.
  EXPECT_EQ(rig.sim.closeCount, 1);
}

}  // namespace

namespace {

// The dialog on its own, with the ports and the adapter's port given.
std::string SelectedPort(const std::vector<std::string>& ports, const std::string& adapter,
                         const std::string& name) {
  // The services below capture these locals by reference, so they are declared before the dialog.
  // Locals are destroyed in reverse order, which ends the dialog while they still exist.
  CapturedBoxes boxes;
  VirtualLoop loop;
  DeviceModel device;
  SimLink sim(loop, device);
  SettingsDialogServices services;
  services.makeLink = [&] { return std::make_unique<ImmediateSimLink>(loop, sim); };
  services.listPorts = [&] { return ports; };
  services.adapterPort = [&](const std::vector<std::string>&) { return adapter; };
  SettingsWorkingCopy copy;
  copy.values.name = name;
  CSetting dialog(nullptr, services, "", "", copy);
  EXPECT_EQ(dialog.CurrentPath(), "TAGSCOPE.ini");
  return dialog.DeviceTab()->List(device_ids::kPort)->currentText().toStdString();
}

// Entries show the name that fits the box (Linux: without /dev/); the full name is the entry's
// tooltip and the box's own, and it is what the page collects.
TEST(ParameterDialog, PortEntriesShowTheirDisplayNameAndTheFullNameAsTooltip) {
  CapturedBoxes boxes;
  VirtualLoop loop;
  DeviceModel device;
  SimLink sim(loop, device);
  const std::vector<std::string> ports = {"/dev/pts/2", "/dev/ttyUSB0"};
  SettingsDialogServices services;
  services.makeLink = [&] { return std::make_unique<ImmediateSimLink>(loop, sim); };
  services.listPorts = [&] { return ports; };
  services.adapterPort = [](const std::vector<std::string>&) {
    return std::string("/dev/ttyUSB0");
  };
  CSetting dialog(nullptr, services, "", "", SettingsWorkingCopy{});
  QComboBox* box = dialog.DeviceTab()->List(device_ids::kPort);
  for (int i = 0; i < 2; ++i) {
    // Compared through PortDisplayName rather than a fixed text, so the check holds on each
    // platform whether or not the name is shortened there.
    EXPECT_EQ(box->itemText(i).toStdString(), PortDisplayName(ports[i]));
    EXPECT_EQ(box->itemData(i, Qt::ToolTipRole).toString().toStdString(), ports[i]);
  }
  // The adapter's port is the second entry, so index 1 shows that it was preferred over simply
  // taking the first.
  EXPECT_EQ(box->currentIndex(), 1);
  EXPECT_EQ(box->toolTip(), QString("/dev/ttyUSB0"));
  CDevice& page = *dialog.DeviceTab();
  QtHost host(&dialog);
  // Collects the page's fields as applying would need them; the result must be the full name, not
  // the shorter text the entry may show.
  ASSERT_TRUE(page.TakeFields(host, "tagscope"));
  EXPECT_EQ(page.fields.portName, "/dev/ttyUSB0");
}

// Each call builds a new dialog, so no selection carries over from one rule to the next. The
// arguments are the listed ports, the adapter's port and the stored name. For COM1, both COM10 and
// COM11 begin with it, and the earlier one wins; com7 selects the entry in the list's own
// spelling, COM7.
TEST(ParameterDialog, PortListRules) {
  EXPECT_EQ(SelectedPort({"COM3", "COM7"}, "COM7", ""), "COM7");  // the adapter's port
  EXPECT_EQ(SelectedPort({"COM3", "COM7"}, "", ""), "COM3");
  EXPECT_EQ(SelectedPort({"COM10", "COM11"}, "", "COM1"), "COM10");  // first that begins so
  EXPECT_EQ(SelectedPort({"COM3", "COM7"}, "", "com7"), "COM7");     // case ignored
  EXPECT_EQ(SelectedPort({}, "", "COM3"), "");
}

// The closed port box keeps its layout width; its open list is wide enough for the longest name,
// so "/dev/pts/2" and "/dev/pts/20" do not look alike.
TEST(ParameterDialog, PortDropDownShowsTheLongestNameWhole) {
  CapturedBoxes boxes;
  VirtualLoop loop;
  DeviceModel device;
  SimLink sim(loop, device);
  std::vector<std::string> ports = {"/dev/pts/2", "/dev/pts/20",
                                    "/dev/serial/by-id/usb-Corvane_RS485_Adapter-if00-port0"};
  // Brings the list to 33 entries, more than it shows at once, so that it needs a scroll bar. The
  // bar takes width from the text, which is the harder case for the longest name.
  for (int i = 0; i < 30; ++i) ports.push_back("/dev/ttyUSB" + std::to_string(i));
  SettingsDialogServices services;
  services.makeLink = [&] { return std::make_unique<ImmediateSimLink>(loop, sim); };
  services.listPorts = [&] { return ports; };
  services.adapterPort = [](const std::vector<std::string>&) { return std::string(); };
  SettingsWorkingCopy copy;
  CSetting dialog(nullptr, services, "", "", copy);
  dialog.show();
  // The widths compared below are meaningful only once the dialog has been laid out and shown.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QComboBox* list = dialog.DeviceTab()->List(device_ids::kPort);
  QComboBox* baud = dialog.DeviceTab()->List(device_ids::kBaud);
  const int closedWidth = list->width();
  ASSERT_GT(list->count(), list->maxVisibleItems());  // the open list scrolls
  list->showPopup();
  QAbstractItemView* view = list->view();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 2000));
  const QFontMetrics metrics(view->font());
  // Entry 2 is the long by-id path, measured as displayed and in the open list's own font.
  const int longest = metrics.horizontalAdvance(QString::fromStdString(PortDisplayName(ports[2])));
  // The text area of the open list: the list's viewport, less the item's own margins.
  EXPECT_GE(view->viewport()->width(), longest);
  EXPECT_GT(view->viewport()->width(), closedWidth);
  QDir().mkpath(CORVANE_SCREENSHOT_DIR);
  // The open list is a top-level window of its own, so grabbing the dialog would not include it.
  view->window()->grab().save(QString(CORVANE_SCREENSHOT_DIR) + "/tagscope_param_port_list.png");
  list->hidePopup();
  EXPECT_EQ(list->width(), closedWidth);
  // The port box must either end before the speed box begins or sit at a different height; both
  // conditions failing would mean that they overlap in one row.
  EXPECT_EQ(list->geometry().right() < baud->geometry().left() ||
                list->geometry().top() != baud->geometry().top(),
            true);
}

}  // namespace
