#include "setup/pages/setting_pages.h"

CIso2::CIso2(SetupValues& values, const PageServices& services, QWidget* parent)
    : SetupPage(SetupWindow::kIso2, {453, 88}, services, parent) {
  namespace c = setup_ctl;
  Iso2PageValues& v = values.iso2;
  // These two boxes take any number of digits; the validation holds them to 0 to 100.
  LayOut({{"機器本体 ISO15693 RF給電OFF/ON制御設定",
           {7, 4, 438, 82},
           "状態",
           {c::kResult, c::kWriteButton, c::kIso2ReadButton},
           {EditRow("RF給電OFF時間", 30, "ms", v.rfOffTime, c::kIso2RfOffShown),
            EditRow("RF給電ON後の待ち時間", 30, "ms", v.rfOnWait, c::kIso2RfOnShown)}}});
}
