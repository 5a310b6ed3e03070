// The Qt host: window timers, message boxes and file dialogs as the desktop shows them.
#include "controls/qt_host.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include "controls/qt_translation.h"
#include "setup_gui_rig.h"

namespace {

TEST(QtHost, WindowTimersRepeatUntilKilled) {
  QtHost host(nullptr);
  int expiries = 0;
  host.onTimer = [&](int id) {
    if (id == 2) ++expiries;
  };
  host.StartTimer(2, 1);
  // This waits on real time, so the deadline is needed: a timer that does not repeat ends the loop
  // after five seconds and fails the check below instead of hanging the test.
  const QDeadlineTimer deadline(5000);
  while (expiries < 3 && !deadline.hasExpired()) QTest::qWait(2);
  EXPECT_GE(expiries, 3);
  host.KillTimer(2);
  EXPECT_FALSE(host.TimerRunning(2));
  // The count is taken after the kill and compared once events have been processed for another 20
  // ms, so a timer still running would raise it.
  const int seen = expiries;
  QTest::qWait(20);
  EXPECT_EQ(expiries, seen);
}

TEST(QtHost, MessageBoxShowsCaptionTextIconAndButtons) {
  QtHost host(nullptr);
  struct Seen {
    QString title, text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
  } seen{};
  // The hook captures this by reference, so assigning a new value later changes the reply to the
  // next box.
  int answer = QMessageBox::Ok;
  // The host hands over the finished box here, and the returned int is read as the button pressed.
  // The properties are copied out during the call, so the checks do not need the box afterwards.
  host.runDialog = [&](QDialog& dialog) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    if (box == nullptr) return 0;
    seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
    return answer;
  };
  EXPECT_EQ(host.MessageBox(LoadText(213), LoadText(138), MsgButtons::kOk, MsgIcon::kWarning),
            MsgResult::kOk);
  EXPECT_EQ(seen.title, Qs(LoadText(138)));
  EXPECT_EQ(seen.text, Qs(LoadText(213)));
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

  answer = QMessageBox::No;
  EXPECT_EQ(host.MessageBox("?", "c", MsgButtons::kYesNoCancel, MsgIcon::kQuestion),
            MsgResult::kNo);
  EXPECT_EQ(seen.icon, QMessageBox::Question);
  // No standard button has this value, so the host has to map it to kCancel itself.
  answer = -1;  // closed without a button
  EXPECT_EQ(host.MessageBox("?", "c", MsgButtons::kYesNoCancel, MsgIcon::kNone),
            MsgResult::kCancel);
}

// Qt's own texts follow the program's language: the save question's buttons, the edit boxes'
// menu.
TEST(QtHost, QtsOwnTextsInTheProgramsLanguage) {
  QtHost host(nullptr);
  QStringList buttons;
  host.runDialog = [&](QDialog& dialog) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    if (box == nullptr) return 0;
    buttons.clear();
    // Asking for the buttons by kind keeps the list in this order whatever the platform's layout.
    // button() gives null for a button the box lacks, so this hook fits only boxes with all three.
    for (auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
      // The mnemonic as Japanese writes it, "はい(&Y)", or as English does, "&Yes".
      buttons << box->button(b)->text().remove(QRegularExpression(R"(\(&.\))")).remove('&');
    }
    return int(QMessageBox::Cancel);
  };
  // Each call builds a new edit box and menu, so the text comes from the translation installed at
  // that moment. The caller owns the menu, hence the unique_ptr.
  auto firstMenuEntry = [] {
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    return menu->actions().value(0) ? menu->actions()[0]->text() : QString();
  };

  ASSERT_TRUE(InstallQtTranslation(TextLanguage::kJapanese))
      << "built without Qt's qtbase_ja.qm (Debian package qt6-translations-l10n)";
  host.MessageBox("?", "c", MsgButtons::kYesNoCancel, MsgIcon::kQuestion);
  EXPECT_EQ(buttons, (QStringList{"はい", "いいえ", "キャンセル"}));
  EXPECT_TRUE(firstMenuEntry().startsWith("元に戻す")) << firstMenuEntry().toStdString();

  // Switching after Japanese was in use shows that a second install replaces the first.
  InstallQtTranslation(TextLanguage::kEnglish);
  host.MessageBox("?", "c", MsgButtons::kYesNoCancel, MsgIcon::kQuestion);
  EXPECT_EQ(buttons, (QStringList{"Yes", "No", "Cancel"}));
  // The entry can carry its shortcut after a tab, so "&Undo\tCtrl+Z" is reduced to "Undo".
  EXPECT_EQ(firstMenuEntry().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0), "Undo");
  // The translation outlasts this test's host, so Japanese is put back for whatever runs next in
  // the process.
  InstallQtTranslation(TextLanguage::kJapanese);
}

TEST(QtHost, FileDialogsTakeTheFilterTheExtensionAndTheProposedName) {
  // Filters are description and pattern pairs divided by bars. Text 208 must give its description
  // unchanged as the only entry; in the next check the semicolon becomes a space inside added
  // brackets, and the closing bar adds no empty entry.
  EXPECT_EQ(QtHost::NameFilters(LoadText(208)), QStringList{Qs(LoadText(208)).section('|', 0, 0)});
  EXPECT_EQ(QtHost::NameFilters("Text|*.txt;*.log|All|*.*|"),
            (QStringList{"Text (*.txt *.log)", "All (*.*)"}));

  QtHost host(nullptr);
  QTemporaryDir dir;
  FileDialogRequest request;
  request.filter = LoadText(208);
  request.defaultExt = "ini";
  request.initialPath = dir.filePath("TAGPREP.ini").toStdString();
  bool accept = true;
  QFileDialog::AcceptMode mode{};
  QString suffix, proposed;
  QStringList filters;
  host.runDialog = [&](QDialog& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    if (files == nullptr) return 0;
    mode = files->acceptMode();
    suffix = files->defaultSuffix();
    filters = files->nameFilters();
    proposed = files->selectedFiles().value(0);
    return accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
  };
  // The hook accepts without changing the selection, so the proposed path itself must come back.
  EXPECT_EQ(host.SaveFileDialog(request), request.initialPath);
  EXPECT_EQ(mode, QFileDialog::AcceptSave);
  EXPECT_EQ(suffix, "ini");
  EXPECT_EQ(filters, QtHost::NameFilters(LoadText(208)));
  EXPECT_EQ(proposed, Qs(request.initialPath));

  // The same request now goes to the open dialog and is rejected, which must give nullopt and not
  // an empty path. The changed mode proves that the hook ran again.
  accept = false;
  EXPECT_EQ(host.OpenFileDialog(request), std::nullopt);
  EXPECT_EQ(mode, QFileDialog::AcceptOpen);
}

// env.host stays unset here, unlike in GuiRig, which makes the dialog create its own QtHost.
TEST(QtHost, TheDialogsOwnHostShowsValidationsWithCaption138) {
  VirtualLoop loop;
  DeviceModel device;
  SimLink link(loop, device, 300);
  QTemporaryDir dir;
  SetupDialogEnvironment env;
  env.link = &link;
  env.listPorts = [] { return std::vector<std::string>{"COM3"}; };
  env.findAdapterPort = [](const std::vector<std::string>&) { return std::string(); };
  env.currentDir = dir.path().toStdString();
  CvelsetDlg dialog(env);
  ASSERT_NE(dialog.OwnHost(), nullptr);
  std::vector<std::pair<QString, QString>> boxes;
  // The hook has to be in place before the click, so that the box is recorded and answered at
  // once.
  dialog.OwnHost()->runDialog = [&](QDialog& d) {
    if (auto* box = qobject_cast<QMessageBox*>(&d))
      boxes.emplace_back(box->windowTitle(), box->text());
    return int(QMessageBox::Ok);
  };
  dialog.Tabs()->setCurrentIndex(1);
  // 255 is refused as an ID, with text 213 as the message.
  qobject_cast<QLineEdit*>(dialog.Control(ControlOf(SetupWindow::kId, 1020)))->setText("255");
  QTest::mouseClick(dialog.Control(ControlOf(SetupWindow::kId, 1012)), Qt::LeftButton);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, Qs(LoadText(138)));
  EXPECT_EQ(boxes[0].second, Qs(LoadText(213)));
}

}  // namespace
