#include "protocol/config_commands.h"
#include "setup/engine/setting_rows.h"
#include "setup/pages/setting_pages.h"

CRfInit::CRfInit(SetupValues& values, const PageServices& services, QWidget* parent)
    : SetupPage(SetupWindow::kRf, {472, 179}, services, parent) {
  namespace c = setup_ctl;
  RfPageValues& v = values.rf;
  const SettingRow& rx = *FindSettingRow(kSettingRxInput);
  // The RF page is wider than the others: its protocol names need a wide list and wide labels.
  PageColumns columns;
  columns.textWidth = 66;
  columns.inputLeft = 90;
  columns.buttonLeft = 212;
  columns.outTextLeft = 276;
  columns.labelLeft = 344;
  columns.labelWidth = 108;
  columns.inBoxWidth = 248;
  columns.outBoxLeft = 268;
  columns.outBoxWidth = 190;
  LayOut(
      {
          {"機器本体 RX Input 設定",
           {7, 4, 458, 82},
           "状態",
           {c::kRfRxResult, c::kRfRxWriteButton, c::kRfRxReadButton},
           {ComboRow("RX Input 動的切替", 50, "", c::kRfDynamic, rx.ListTexts(0),
                     v.dynamicSwitching, c::kRfDynamicShown),
            ComboRow("RX Input 経路選択", 50, "", c::kRfInputPath, rx.ListTexts(1), v.inputPath,
                     c::kRfInputPathShown)}},
          {"機器本体 プロトコル設定",
           {7, 92, 458, 66},
           "状態",
           {c::kRfProtocolResult, c::kRfProtocolWriteButton, c::kRfProtocolReadButton},
           {ComboRow("プロトコル", 118, "", c::kRfProtocol,
                     FindSettingRow(kSettingProtocol)->ListTexts(0), v.protocol,
                     c::kRfProtocolShown)}},
      },
      columns);
}
