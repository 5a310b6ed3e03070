#include <QEvent>
#include <QWidget>

#include "setup/pages/setting_pages.h"

CHostInit::CHostInit(SetupValues& values, const PageServices& services, QWidget* parent)
    : SetupPage(SetupWindow::kHost, {452, 206}, services, parent) {
  namespace c = setup_ctl;
  HostPageValues& v = values.host;
  // The buttons of these groups come before their inputs.
  LayOut({
      {"レスポンス送出設定　変更／読み出し",
       {7, 4, 438, 94},
       "実行結果",
       {c::kHostResponseResult, c::kHostResponseWriteButton, c::kHostResponseReadButton},
       {EditRow("待ち時間", 30, "* 8us", v.waitTime, c::kHostWaitShown),
        EditRow("ダミーバイト", 30, "bytes", v.dummyBytes, c::kHostDummyShown),
        EditRow("アイドル時間", 30, "* 8us", v.idleTime, c::kHostIdleShown)},
       true},
      {"コマンド受信設定　変更／読み出し",
       {7, 104, 438, 94},
       "実行結果",
       {c::kHostReceivingResult, c::kHostReceivingWriteButton, c::kHostReceivingReadButton},
       {EditRow("フラッシュバイト", 30, "bytes", v.flashBytes, c::kHostFlashShown),
        EditRow("本体タイムアウト", 40, "* 8us", v.mainUnitTimeout, c::kHostMainTimeoutShown),
        EditRow("改行タイムアウト", 40, "* 8us", v.lineFeedTimeout, c::kHostLineFeedTimeoutShown)},
       true},
  });

  mainUnitTimeout_ = Control(v.mainUnitTimeout.controlId);
  lineFeedTimeout_ = Control(v.lineFeedTimeout.controlId);
  mainUnitTimeout_->installEventFilter(this);
  lineFeedTimeout_->installEventFilter(this);
}

bool CHostInit::eventFilter(QObject* watched, QEvent* event) {
  // The tooltip text is made when it is about to show, with the minimum for the panel's bit
  // rate at that moment.
  if (event->type() == QEvent::ToolTip &&
      (watched == mainUnitTimeout_ || watched == lineFeedTimeout_)) {
    static_cast<QWidget*>(watched)->setToolTip(
        QString::fromStdString(HostPageValues::TimeoutTooltip(PanelBaudPosition())));
  }
  // The tooltip event is passed on instead of being consumed here, so that the box can still show
  // the text just set.
  return SetupPage::eventFilter(watched, event);
}
