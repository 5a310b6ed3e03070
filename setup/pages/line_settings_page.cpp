#include "setup/pages/setting_pages.h"

CComInit::CComInit(SetupValues& values, const PageServices& services, QWidget* parent)
    : SetupPage(SetupWindow::kLineSettings, {452, 124}, services, parent) {
  namespace c = setup_ctl;
  LineSettingsPageValues& v = values.lineSettings;
  // No validation: the engine reads the four positions once the device has answered.
  LayOut(
      {{"通信設定　変更",
        {7, 4, 438, 114},
        "実行結果",
        {c::kResult, c::kWriteButton, 0},
        {ComboRow("ボーレート", 48, "bps", c::kLineBaudInput, BaudItems(), v.baud, c::kLineBaud),
         ComboRow("データ", 48, "bit", c::kLineDataBitsInput, DataBitsItems(), v.dataBits,
                  c::kLineDataBits),
         ComboRow("パリティ", 48, "", c::kLineParityInput, ParityItems(), v.parity, c::kLineParity),
         ComboRow("ストップ", 48, "bit", c::kLineStopBitsInput, StopBitsItems(), v.stopBits,
                  c::kLineStopBits)}}});
}
