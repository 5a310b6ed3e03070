#include "protocol/config_commands.h"
#include "setup/engine/setting_rows.h"
#include "setup/pages/setting_pages.h"

CEtcInit::CEtcInit(SetupValues& values, const PageServices& services, QWidget* parent)
    : SetupPage(SetupWindow::kEtc, {452, 161}, services, parent) {
  namespace c = setup_ctl;
  EtcPageValues& v = values.etc;
  GroupRow rssi = ComboRow("RSSI 結果表示選択", 56, "", c::kEtcRssi,
                           FindSettingRow(kSettingRssiSelection)->ListTexts(0), v.rssiSelection,
                           c::kEtcRssiShown);
  rssi.shownText = "RSSI レポート選択";
  LayOut({
      {"機器本体 LED設定",
       {7, 4, 438, 66},
       "状態",
       {c::kEtcLedResult, c::kEtcLedWriteButton, c::kEtcLedReadButton},
       {EditRow("結果保持時間", 34, "ms", v.ledHoldTime, c::kEtcLedShown)}},
      {"機器本体 RX Input 動的切替時 RSSI 結果表示設定",
       {7, 76, 438, 66},
       "状態",
       {c::kEtcRssiResult, c::kEtcRssiWriteButton, c::kEtcRssiReadButton},
       {rssi}},
  });
}
