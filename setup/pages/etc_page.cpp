#include "base/string_table.h"
#include "protocol/config_commands.h"
#include "setup/engine/setting_rows.h"
#include "setup/pages/setting_pages.h"

using namespace page_grid;

CEtcInit::CEtcInit(SetupValues& values, const PageServices& services, QWidget* parent)
    : SetupPage(SetupWindow::kEtc, {452, 161}, services, parent) {
  EtcPageValues& v = values.etc;

  Group("機器本体 LED設定", {7, 4, 438, 66});
  Group("変更値", InBox(16, 2));
  Group("実行結果", OutBox(16, 2));
  Text("結果保持時間", InText(30));
  Edit(InEdit(30, 34), v.ledHoldTime);
  Text("ms", InUnit(30, 138));
  DeviceButton(setup_ctl::kEtcLedWriteButton, ButtonAt(30), "機器書込");
  DeviceButton(setup_ctl::kEtcLedReadButton, ButtonAt(46), "機器読出");
  Text("状態", OutText(30));
  Result(setup_ctl::kEtcLedResult, OutLabel(30));
  Text("結果保持時間", OutText(46));
  Result(setup_ctl::kEtcLedShown, OutLabel(46));
  Text("ms", OutUnit(46));

  Group("機器本体 RX Input 動的切替時 RSSI 結果表示設定", {7, 76, 438, 66});
  Group("変更値", InBox(88, 2));
  Group("実行結果", OutBox(88, 2));
  Text("RSSI 結果表示選択", InText(102));
  Combo(setup_ctl::kEtcRssi, InEdit(102, 56), FindSettingRow(kSettingRssiSelection)->ListTexts(0),
        v.rssiSelection);
  DeviceButton(setup_ctl::kEtcRssiWriteButton, ButtonAt(102), "機器書込");
  DeviceButton(setup_ctl::kEtcRssiReadButton, ButtonAt(118), "機器読出");
  Text("状態", OutText(102));
  Result(setup_ctl::kEtcRssiResult, OutLabel(102));
  Text("RSSI レポート選択", OutText(118));
  Result(setup_ctl::kEtcRssiShown, OutLabel(118));
}
