#include "setup/pages/setting_pages.h"

CIdInit::CIdInit(SetupValues& values, const PageServices& services, QWidget* parent)
    : SetupPage(SetupWindow::kId, {452, 86}, services, parent) {
  namespace c = setup_ctl;
  LayOut({{"装置ID 変更",
           {7, 4, 438, 66},
           "実行結果",
           {c::kResult, c::kWriteButton, 0},
           {EditRow("装置ID", 30, "", values.id.newId, c::kIdShown)}}});
}
