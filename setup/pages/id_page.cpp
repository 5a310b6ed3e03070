/*
 * Builds the device ID page in its constructor: one input tied to the ID part of the shared
 * values, a write button, and labels for the outcome and the ID.
 */
#include "setup/pages/setting_pages.h"

using namespace page_grid;

CIdInit::CIdInit(SetupValues& values, const PageServices& services, QWidget* parent)
    : SetupPage(SetupWindow::kId, {452, 86}, services, parent) {
  IdPageValues& v = values.id;
  Group("装置ID 変更", {7, 4, 438, 66});
  Group("変更値", InBox(16, 2));
  Group("実行結果", OutBox(16, 2));
  Text("装置ID", InText(30));
  Edit(InEdit(30, 30), v.newId);
  DeviceButton(setup_ctl::kWriteButton, ButtonAt(30), "機器書込");
  Text("実行結果", OutText(30));
  Result(setup_ctl::kResult, OutLabel(30));
  Text("装置ID", OutText(46));
  Result(setup_ctl::kIdShown, OutLabel(46));
}
