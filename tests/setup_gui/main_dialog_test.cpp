// The main dialog's start-up, its tabs and the keyboard: what a person sees before any exchange.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

#include "controls/edit_ex.h"
#include "setup/pages/com_all.h"
#include "setup_gui_rig.h"

namespace {

using W = SetupWindow;

// One expected text of a control. The id needs its window beside it because ids repeat between
// windows: 1012 is on several pages, and 1034 is on both the RF and the host page. The text is
// UTF-8 and is compared through QString::fromUtf8. The tables of limits and labels reuse the type
// for window and id alone and leave the text empty.
struct Shown {
  W window;
  int id;
  const char* text;
};

TEST(MainDialog, StartsWithTitleTabsAndTheDefaultsOfEveryPage) {
  GuiRig rig;
  CvelsetDlg& dlg = *rig.dialog;
  EXPECT_EQ(dlg.windowTitle(), Qs(LoadText(186) + " 1.25"));

  // These captions are written out in Japanese, so the test needs the Japanese texts that main
  // installs before the tests run.
  const char* captions[] = {"通信設定 変更", "装置ID 変更", "RF設定", "ISO15693-1",
                            "ISO15693-2",    "ホスト設定",  "その他", "出荷設定"};
  ASSERT_EQ(dlg.Tabs()->count(), 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(dlg.Tabs()->tabText(i), QString::fromUtf8(captions[i]));
    // Tab i and Page(i) must be the same widget, since other tests use one index for both.
    EXPECT_EQ(dlg.Tabs()->widget(i), dlg.Page(i));
  }
  EXPECT_EQ(dlg.CurrentTab(), 0);

  // Without an INI folder every page and the panel show their defaults.
  const Shown defaults[] = {
      {W::kPanel, 1001, "COM3"},
      {W::kPanel, 1006, "0"},
      {W::kPanel, 1002, "115,200"},
      {W::kPanel, 1003, "8"},
      {W::kPanel, 1004, "none"},
      {W::kPanel, 1005, "1"},
      {W::kPanel, 1065, "実行"},
      {W::kLineSettings, 1008, "115,200"},
      {W::kLineSettings, 1009, "8"},
      {W::kLineSettings, 1010, "none"},
      {W::kLineSettings, 1011, "1"},
      {W::kId, 1020, "0"},
      {W::kRf, 1043, "ON"},
      {W::kRf, 1034, "RX_IN1"},
      {W::kRf, 1038, "ISO15693, high, single 1/4"},
      {W::kIso15693, 1051, "3"},
      {W::kIso15693, 1049, "7"},
      {W::kIso15693, 1050, "7"},
      {W::kIso2, 1076, "1"},
      {W::kIso2, 1077, "1"},
      {W::kHost, 1023, "0"},
      {W::kHost, 1024, "0"},
      {W::kHost, 1025, "0"},
      {W::kHost, 1026, "0"},
      {W::kHost, 1033, "0"},
      {W::kHost, 1034, "0"},
      {W::kEtc, 1068, "250"},
      {W::kEtc, 1081, "Selected"},
  };
  for (const Shown& s : defaults)
    EXPECT_EQ(rig.Text(s.window, s.id), QString::fromUtf8(s.text)) << s.id;
  EXPECT_FALSE(qobject_cast<QCheckBox*>(rig.Widget(W::kPanel, 1064))->isChecked());

  // Length limits of the number boxes: typing stops at the limit (the ISO15693-2 boxes have
  // none).
  const std::pair<Shown, int> limits[] = {{{W::kPanel, 1006, ""}, 3},    {{W::kId, 1020, ""}, 3},
                                          {{W::kIso15693, 1051, ""}, 2}, {{W::kHost, 1023, ""}, 4},
                                          {{W::kHost, 1033, ""}, 8},     {{W::kEtc, 1068, ""}, 5},
                                          {{W::kIso2, 1076, ""}, 10}};
  for (const auto& [control, length] : limits) {
    // Ten digits are typed and the first `length` of them must remain: a limit of 3 leaves "123".
    // The row with 10 keeps all ten, so it shows only that the box takes at least that many.
    auto* edit = qobject_cast<CEditEx*>(rig.Widget(control.window, control.id));
    ASSERT_NE(edit, nullptr) << control.id;  // digits-only
    const QString before = edit->text();
    edit->clear();
    QTest::keyClicks(edit, "1234567890");
    EXPECT_EQ(edit->text(), QStringLiteral("1234567890").left(length)) << control.id;
    // The default goes back in, so the checks further down see the dialog as it started.
    edit->setText(before);
  }

  // Result labels, the status label and the firmware label: empty, black frame on white.
  const Shown labels[] = {{W::kLineSettings, 1013, ""}, {W::kHost, 1040, ""},
                          {W::kRf, 1042, ""},           {W::kShip, 1013, ""},
                          {W::kPanel, 1082, ""},        {W::kMain, 1086, ""}};
  for (const Shown& s : labels) {
    auto* label = qobject_cast<CStaticEx*>(rig.Widget(s.window, s.id));
    ASSERT_NE(label, nullptr) << s.id;
    EXPECT_TRUE(label->text().isEmpty());
    EXPECT_TRUE(label->HasBorder());
    EXPECT_EQ(label->BorderColor(), 0x000000u);
    EXPECT_EQ(label->BkColor(), 0xFFFFFFu);
  }
  // With no folder given, the path is the bare file name, and the missing settings must not raise
  // a message.
  EXPECT_EQ(dlg.SettingsFile().Path(), "TAGPREP.ini");
  EXPECT_TRUE(rig.host.messages.empty());
  EXPECT_EQ(dlg.Panel()->pos(), QPoint(8, 56));
}

TEST(MainDialog, SelectsTheAdapterPortOrElseTheFirstPort) {
  struct Case {
    std::vector<std::string> ports;
    std::string adapter;
    int selected;
  };
  // "COM5" is found at index 2. An empty adapter name falls back to index 0, and so does "com5",
  // because the comparison is case-sensitive. With no ports the index is -1, Qt's value for an
  // empty combo box.
  const Case cases[] = {{{"COM1", "COM3", "COM5"}, "COM5", 2},
                        {{"COM1", "COM3", "COM5"}, "", 0},
                        {{"COM1", "COM3", "COM5"}, "com5", 0},
                        {{}, "", -1}};
  for (const Case& c : cases) {
    GuiRig rig({}, c.ports, c.adapter);
    auto* ports = qobject_cast<QComboBox*>(rig.Widget(W::kPanel, 1001));
    EXPECT_EQ(ports->count(), static_cast<int>(c.ports.size()));
    EXPECT_EQ(ports->currentIndex(), c.selected) << c.adapter;
  }
}

TEST(MainDialog, EveryTabShowsExactlyItsPageAndThePanel) {
  GuiRig rig;
  CvelsetDlg& dlg = *rig.dialog;
  // The dialog has to be on screen first, because isVisible() is false for every child of a hidden
  // window.
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  // The order starts away from tab 0 and jumps both ways, so each step is a real change of page.
  // Checking all pages each time catches one left visible from the step before.
  for (int tab : {3, 7, 0, 5, 1, 6, 2, 4}) {
    dlg.Tabs()->setCurrentIndex(tab);
    EXPECT_EQ(dlg.CurrentTab(), tab);
    for (int i = 0; i < CvelsetDlg::kPageCount; ++i)
      EXPECT_EQ(dlg.Page(i)->isVisible(), i == tab) << "tab " << tab << " page " << i;
    EXPECT_TRUE(dlg.Panel()->isVisible());
    // The panel and the page do not cover each other.
    const QRect page(dlg.Page(tab)->mapTo(&dlg, QPoint(0, 0)), dlg.Page(tab)->size());
    // The page's corner was mapped into the dialog because it lies inside the tab widget. The
    // panel's geometry is relative to its own parent, so the comparison relies on the panel lying
    // directly in the dialog.
    EXPECT_FALSE(page.intersects(dlg.Panel()->geometry())) << tab;
  }
}

TEST(MainDialog, EnterAndEscapeNeitherPressAButtonNorCloseTheWindow) {
  GuiRig rig;
  CvelsetDlg& dlg = *rig.dialog;
  dlg.show();
  dlg.activateWindow();
  // Keyboard focus takes effect only in the active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));

  int clicks = 0;
  for (QPushButton* b : dlg.findChildren<QPushButton*>())
    QObject::connect(b, &QPushButton::clicked, [&clicks] { ++clicks; });

  // The list mixes number boxes and a button because a QDialog treats them differently: Enter in a
  // box goes to the default button, while a focused auto-default button takes it itself.
  const std::pair<W, int> focused[] = {{W::kId, 1020},  {W::kHost, 1033}, {W::kPanel, 1006},
                                       {W::kId, 1012},  {W::kRf, 1038},   {W::kMain, 1019},
                                       {W::kShip, 1012}};
  for (const auto& [window, id] : focused) {
    // A control on a hidden page cannot take the focus, so its tab comes to the front first.
    if (window != W::kPanel && window != W::kMain) rig.ShowTab(window);
    QWidget* w = rig.Widget(window, id);
    w->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) QTest::keyClick(w, key);
    rig.Settle();
  }
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(dlg.isVisible());
  // A rejected dialog also has result 0, so this rules out only an accept; the visibility check
  // above covers Escape.
  EXPECT_EQ(dlg.result(), 0);
  EXPECT_TRUE(rig.link.sentFrames.empty());
  EXPECT_TRUE(rig.host.messages.empty());

  // The program closes by "終了".
  QTest::mouseClick(rig.Widget(W::kMain, 2), Qt::LeftButton);
  EXPECT_FALSE(dlg.isVisible());
}

// Tab walks a page's inputs and buttons in the order of its layout: the inputs, then the buttons
// of each group, except on the host page, whose groups start with their buttons.
TEST(MainDialog, TabWalksEveryPageInTheOrderOfItsLayout) {
  GuiRig rig;
  // A row's position is its tab index.
  const std::vector<int> orders[] = {
      {1008, 1009, 1010, 1011, 1012},
      {1020, 1012},
      {1043, 1034, 1033, 1035, 1038, 1039, 1040},
      {1051, 1038, 1043, 1049, 1050, 1045, 1046},
      {1076, 1077, 1012, 1078},
      {1028, 1027, 1023, 1024, 1025, 1035, 1036, 1026, 1033, 1034},
      {1068, 1069, 1070, 1081, 1074, 1075},
      {1012},
  };
  for (int tab = 0; tab < 8; ++tab) {
    SetupPage* page = rig.dialog->Page(tab);
    std::vector<int> walked;
    // The focus chain is a ring through the whole window. The walk starts after the page and ends
    // at the first widget outside it; the page is not its own ancestor, so a full circle ends too.
    // Only direct children that accept Tab count, which leaves out inner parts of compound
    // controls. The object name holds the id as a decimal number.
    for (QWidget* w = page->nextInFocusChain(); page->isAncestorOf(w); w = w->nextInFocusChain())
      if ((w->focusPolicy() & Qt::TabFocus) != 0 && w->parentWidget() == page)
        walked.push_back(w->objectName().toInt());
    EXPECT_EQ(walked, orders[tab]) << "tab " << tab;
  }
}

}  // namespace
