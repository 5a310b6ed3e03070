/*
 * Builds a page with two separate groups, Inventory time-out above, general time-out and EOF wait
 * below. The inputs edit the ISO15693 part of the shared values; each group has its own write and
 * read buttons and status label.
 */
#include "setup/pages/setting_pages.h"

using namespace page_grid;

CIso15693::CIso15693(SetupValues& values, const PageServices& services, QWidget* parent)
    : SetupPage(SetupWindow::kIso15693, {453, 159}, services, parent) {
  Iso15693PageValues& v = values.iso15693;

  Group("機器本体 ISO15693 Inventory コマンド関連設定", {7, 4, 438, 66});
  Group("変更値", InBox(16, 2));
  Group("実行結果", OutBox(16, 2));
  Text("タイムアウト", InText(30));
  // The input starts at 104 and is 24 wide, so it ends at 128, the edge the unit text is placed
  // from.
  Edit(InEdit(30, 24), v.inventoryTimeout);
  Text("ms", InUnit(30, 128));
  DeviceButton(setup_ctl::kIsoInventoryWriteButton, ButtonAt(30), "機器書込");
  DeviceButton(setup_ctl::kIsoInventoryReadButton, ButtonAt(46), "機器読出");
  Text("状態", OutText(30));
  Result(setup_ctl::kIsoInventoryResult, OutLabel(30));
  Text("タイムアウト", OutText(46));
  Result(setup_ctl::kIsoInventoryShown, OutLabel(46));
  Text("ms", OutUnit(46));

  Group("機器本体 ISO15693 汎用コマンド関連設定", {7, 76, 438, 82});
  // The height is 3 * 16 + 16 = 64, so the box ends at 152, inside the group's 158.
  Group("変更値", InBox(88, 3));
  Group("実行結果", OutBox(88, 3));
  Text("タイムアウト", InText(102));
  Edit(InEdit(102, 24), v.generalTimeout);
  Text("ms", InUnit(102, 128));
  Text("単一EOFウェイト", InText(118));
  Edit(InEdit(118, 24), v.eofWait);
  Text("ms", InUnit(118, 128));
  DeviceButton(setup_ctl::kIsoGeneralWriteButton, ButtonAt(102), "機器書込");
  DeviceButton(setup_ctl::kIsoGeneralReadButton, ButtonAt(118), "機器読出");
  Text("状態", OutText(102));
  Result(setup_ctl::kIsoGeneralResult, OutLabel(102));
  Text("タイムアウト", OutText(118));
  Result(setup_ctl::kIsoGeneralShown, OutLabel(118));
  Text("ms", OutUnit(118));
  Text("単一EOFウェイト", OutText(134));
  Result(setup_ctl::kIsoEofWaitShown, OutLabel(134));
  Text("ms", OutUnit(134));
}
