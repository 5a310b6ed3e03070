/*
 * Builds the RF power timing page: two inputs tied to their part of the shared values, write and
 * read buttons, and labels for the status and the two times.
 */
#include "setup/pages/setting_pages.h"

using namespace page_grid;

CIso2::CIso2(SetupValues& values, const PageServices& services, QWidget* parent)
    : SetupPage(SetupWindow::kIso2, {453, 88}, services, parent) {
  Iso2PageValues& v = values.iso2;
  Group("機器本体 ISO15693 RF給電OFF/ON制御設定", {7, 4, 438, 82});
  // Two inputs need only two rows; the third matches the result box, whose status line pushes its
  // times one row down.
  Group("変更値", InBox(16, 3));
  Group("実行結果", OutBox(16, 3));
  // These two boxes take any number of digits; the validation holds them to 0 to 100.
  Text("RF給電OFF時間", InText(30));
  Edit(InEdit(30, 30), v.rfOffTime);
  Text("ms", InUnit(30, 134));
  Text("RF給電ON後の待ち時間", InText(46));
  Edit(InEdit(46, 30), v.rfOnWait);
  Text("ms", InUnit(46, 134));
  DeviceButton(setup_ctl::kWriteButton, ButtonAt(30), "機器書込");
  DeviceButton(setup_ctl::kIso2ReadButton, ButtonAt(46), "機器読出");
  Text("状態", OutText(30));
  Result(setup_ctl::kResult, OutLabel(30));
  Text("RF給電OFF時間", OutText(46));
  Result(setup_ctl::kIso2RfOffShown, OutLabel(46));
  Text("ms", OutUnit(46));
  Text("RF給電ON後の待ち時間", OutText(62));
  Result(setup_ctl::kIso2RfOnShown, OutLabel(62));
  Text("ms", OutUnit(62));
}
