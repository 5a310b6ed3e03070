#include "base/string_table.h"
#include "protocol/config_commands.h"
#include "setup/engine/setting_rows.h"
#include "setup/pages/setting_pages.h"

namespace {

// The RF page is wider than the others: its protocol names need a wide list and wide labels.
QRect InText(int y) { return {22, y + 2, 66, 8}; }
QRect ComboAt(int y, int width) { return {90, y, width, 12}; }
QRect ButtonAt(int y) { return {212, y - 1, 44, 14}; }
QRect OutText(int y) { return {276, y + 2, 66, 8}; }
QRect OutLabel(int y) { return {344, y, 108, 12}; }
QRect InBox(int top, int rows) { return {14, top, 248, rows * 16 + 16}; }
QRect OutBox(int top, int rows) { return {268, top, 190, rows * 16 + 16}; }

}  // namespace

CRfInit::CRfInit(SetupValues& values, const PageServices& services, QWidget* parent)
    : SetupPage(SetupWindow::kRf, {472, 179}, services, parent) {
  RfPageValues& v = values.rf;

  Group("機器本体 RX Input 設定", {7, 4, 458, 82});
  Group("変更値", InBox(16, 3));
  Group("実行結果", OutBox(16, 3));
  Text("RX Input 動的切替", InText(30));
  Combo(setup_ctl::kRfDynamic, ComboAt(30, 50), FindSettingRow(kSettingRxInput)->ListTexts(0),
        v.dynamicSwitching);
  Text("RX Input 経路選択", InText(46));
  Combo(setup_ctl::kRfInputPath, ComboAt(46, 50), FindSettingRow(kSettingRxInput)->ListTexts(1),
        v.inputPath);
  DeviceButton(setup_ctl::kRfRxWriteButton, ButtonAt(30), "機器書込");
  DeviceButton(setup_ctl::kRfRxReadButton, ButtonAt(46), "機器読出");
  Text("状態", OutText(30));
  Result(setup_ctl::kRfRxResult, OutLabel(30));
  Text("RX Input 動的切替", OutText(46));
  Result(setup_ctl::kRfDynamicShown, OutLabel(46));
  Text("RX Input 経路選択", OutText(62));
  Result(setup_ctl::kRfInputPathShown, OutLabel(62));

  Group("機器本体 プロトコル設定", {7, 92, 458, 66});
  Group("変更値", InBox(104, 2));
  Group("実行結果", OutBox(104, 2));
  Text("プロトコル", InText(118));
  Combo(setup_ctl::kRfProtocol, ComboAt(118, 118), FindSettingRow(kSettingProtocol)->ListTexts(0),
        v.protocol);
  DeviceButton(setup_ctl::kRfProtocolWriteButton, ButtonAt(118), "機器書込");
  DeviceButton(setup_ctl::kRfProtocolReadButton, ButtonAt(134), "機器読出");
  Text("状態", OutText(118));
  Result(setup_ctl::kRfProtocolResult, OutLabel(118));
  Text("プロトコル", OutText(134));
  Result(setup_ctl::kRfProtocolShown, OutLabel(134));
}
