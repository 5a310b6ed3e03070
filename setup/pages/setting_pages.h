#pragma once

#include "setup/pages/setup_page.h"

struct SetupValues;

// The eight setting pages of the main dialog's tab control, in tab order. Each builds its
// layout, binds its controls to its part of SetupValues, validates before it writes and posts
// the request of each button to the main dialog.

// Tab 0, "通信設定 変更": the line settings to change the device to.
class CComInit : public SetupPage {
 public:
  CComInit(SetupValues& values, const PageServices& services, QWidget* parent);
};

// Tab 1, "装置ID 変更".
class CIdInit : public SetupPage {
 public:
  CIdInit(SetupValues& values, const PageServices& services, QWidget* parent);
};

// Tab 2, "RF設定": RX input and air protocol.
class CRfInit : public SetupPage {
 public:
  CRfInit(SetupValues& values, const PageServices& services, QWidget* parent);
};

// Tab 3, "ISO15693-1": Inventory and general command time-outs.
class CIso15693 : public SetupPage {
 public:
  CIso15693(SetupValues& values, const PageServices& services, QWidget* parent);
};

// Tab 4, "ISO15693-2": RF power off/on timing.
class CIso2 : public SetupPage {
 public:
  CIso2(SetupValues& values, const PageServices& services, QWidget* parent);
};

// Tab 5, "ホスト設定": response sending and command receiving of the host line.
class CHostInit : public SetupPage {
 public:
  CHostInit(SetupValues& values, const PageServices& services, QWidget* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* mainUnitTimeout_ = nullptr;
  QWidget* lineFeedTimeout_ = nullptr;
};

// Tab 6, "その他": LED hold time and RSSI result selection.
class CEtcInit : public SetupPage {
 public:
  CEtcInit(SetupValues& values, const PageServices& services, QWidget* parent);
};

// Tab 7, "出荷設定": factory settings.
class CShip : public SetupPage {
 public:
  CShip(SetupValues& values, const PageServices& services, QWidget* parent);
};
