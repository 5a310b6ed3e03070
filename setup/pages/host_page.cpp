/*
 * Builds two groups of three number boxes, for sending responses and receiving commands, from row
 * tables passed to one shared lambda. The two time-out boxes then get an event filter, so that
 * their tooltip follows the bit rate selected on the panel.
 */
#include <QEvent>
#include <QWidget>

#include "setup/pages/setting_pages.h"

using namespace page_grid;

CHostInit::CHostInit(SetupValues& values, const PageServices& services, QWidget* parent)
    : SetupPage(SetupWindow::kHost, {452, 206}, services, parent) {
  HostPageValues& v = values.host;
  // One value, drawn twice: as an edit box on the input side and as a result label, with the same
  // caption and unit.
  struct Row {
    const char* text;
    NumberField* field;
    int width;
    const char* unit;
    int result;
  };

  // One group: its rows, the write and read buttons, the result label and the value labels.
  const auto group = [this](const char* title, int top, const Row(&rows)[3], int writeId,
                            int readId, int resultId) {
    Group(title, {7, top, 438, 94});
    Group("変更値", InBox(top + 12, 4));
    Group("実行結果", OutBox(top + 12, 4));
    // The exchange's outcome takes the first output row, so each value read is shown one row below
    // its edit box. That is why the boxes are sized for four rows while a group has three values.
    int y = top + 26;
    Text("実行結果", OutText(y));
    Result(resultId, OutLabel(y));
    DeviceButton(writeId, ButtonAt(y), "機器書込");
    DeviceButton(readId, ButtonAt(y + kRowStep), "機器読出");
    for (const Row& r : rows) {
      Text(r.text, InText(y));
      Edit(InEdit(y, r.width), *r.field);
      // The unit moves with the box width, at 134 for a width of 30 and 144 for 40, so a wider box
      // does not cover it.
      Text(r.unit, InUnit(y, 104 + r.width));
      Text(r.text, OutText(y + kRowStep));
      Result(r.result, OutLabel(y + kRowStep));
      Text(r.unit, OutUnit(y + kRowStep));
      y += kRowStep;
    }
  };

  const Row sending[3] = {{"待ち時間", &v.waitTime, 30, "* 8us", setup_ctl::kHostWaitShown},
                          {"ダミーバイト", &v.dummyBytes, 30, "bytes", setup_ctl::kHostDummyShown},
                          {"アイドル時間", &v.idleTime, 30, "* 8us", setup_ctl::kHostIdleShown}};
  group("レスポンス送出設定　変更／読み出し", 4, sending, setup_ctl::kHostResponseWriteButton,
        setup_ctl::kHostResponseReadButton, setup_ctl::kHostResponseResult);

  const Row receiving[3] = {
      {"フラッシュバイト", &v.flashBytes, 30, "bytes", setup_ctl::kHostFlashShown},
      {"本体タイムアウト", &v.mainUnitTimeout, 40, "* 8us", setup_ctl::kHostMainTimeoutShown},
      {"改行タイムアウト", &v.lineFeedTimeout, 40, "* 8us", setup_ctl::kHostLineFeedTimeoutShown}};
  group("コマンド受信設定　変更／読み出し", 104, receiving, setup_ctl::kHostReceivingWriteButton,
        setup_ctl::kHostReceivingReadButton, setup_ctl::kHostReceivingResult);

  // The boxes can be looked up only now, after group() has created them.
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
