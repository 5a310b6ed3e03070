/*
 * Builds a page of a warning text, one button and a result label; it ignores the setup values
 * because the factory exchange carries no settings.
 */
#include "setup/pages/setting_pages.h"

CShip::CShip(SetupValues&, const PageServices& services, QWidget* parent)
    : SetupPage(SetupWindow::kShip, {452, 85}, services, parent) {
  Group("機器本体 出荷設定", {7, 4, 438, 74});
  Text(
      "機器本体の EEPROM を全て出荷用の設定にします。\n"
      "この操作を行うと、全ての設定が出荷設定値となります。\n"
      "注意して、実行して下さい。",
      {18, 18, 300, 30});
  // The factory reset starts at once, without a question.
  DeviceButton(setup_ctl::kWriteButton, {18, 54, 60, 14}, "出荷設定");
  Text("実行結果", {240, 56, 40, 8});
  Result(setup_ctl::kResult, {282, 54, 64, 12});
}
