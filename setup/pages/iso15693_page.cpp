#include "setup/pages/setting_pages.h"

CIso15693::CIso15693(SetupValues& values, const PageServices& services, QWidget* parent)
    : SetupPage(SetupWindow::kIso15693, {453, 159}, services, parent) {
  namespace c = setup_ctl;
  Iso15693PageValues& v = values.iso15693;
  LayOut({
      {"機器本体 ISO15693 Inventory コマンド関連設定",
       {7, 4, 438, 66},
       "状態",
       {c::kIsoInventoryResult, c::kIsoInventoryWriteButton, c::kIsoInventoryReadButton},
       {EditRow("タイムアウト", 24, "ms", v.inventoryTimeout, c::kIsoInventoryShown)}},
      {"機器本体 ISO15693 汎用コマンド関連設定",
       {7, 76, 438, 82},
       "状態",
       {c::kIsoGeneralResult, c::kIsoGeneralWriteButton, c::kIsoGeneralReadButton},
       {EditRow("タイムアウト", 24, "ms", v.generalTimeout, c::kIsoGeneralShown),
        EditRow("単一EOFウェイト", 24, "ms", v.eofWait, c::kIsoEofWaitShown)}},
  });
}
