#include "setup/pages/com_all.h"

#include <QComboBox>
#include <QLineEdit>

#include "base/string_table.h"
#include "controls/port_list.h"
#include "setup/engine/page_values.h"
#include "setup/engine/setup_text_ids.h"

CComAll::CComAll(PanelValues& values, const PageServices& services, QWidget* parent)
    : SetupPage(SetupWindow::kPanel, {452, 124}, services, parent), values_(values) {
  using namespace setup_ids;
  Group("現在の設定", {7, 4, 438, 114});

  Group("RS485アダプタ", {14, 16, 102, 96});
  Text("ポート", {22, 34, 24, 8});
  ports_ = Combo(kPanelPort, {48, 32, 62, 12}, {}, values.portSelection);
  // A port the list does not show can be typed in. What the user types or picks reaches the
  // values at once; the box shows a typed name again whenever the values are shown.
  MakePortBox(ports_);
  QObject::connect(ports_->lineEdit(), &QLineEdit::textEdited, [this](const QString& text) {
    const int entry = PortBoxEntryOf(ports_, text.toStdString());
    if (entry >= 0) values_.portSelection = entry;
    values_.typedPort = entry >= 0 ? std::string() : text.toStdString();
  });
  QObject::connect(ports_, &QComboBox::activated, [this] { values_.typedPort.clear(); });
  AlsoShow([this] {
    if (!values_.typedPort.empty()) ports_->setEditText(QString::fromStdString(values_.typedPort));
  });

  Group("機器本体 装置ID/通信設定", {122, 16, 316, 96});
  Text("装置ID", {130, 34, 40, 8});
  Edit({172, 32, 30, 12}, values.deviceIdText);
  Text("ボーレート", {130, 54, 40, 8});
  baud_ = Combo(kPanelBaud, {172, 52, 50, 12}, BaudItems(), values.baud);
  Text("bps", {225, 54, 16, 8});
  Text("データ", {130, 74, 40, 8});
  Combo(kPanelDataBits, {172, 72, 50, 12}, DataBitsItems(), values.dataBits);
  Text("bit", {225, 74, 16, 8});
  Text("パリティ", {246, 54, 32, 8});
  Combo(kPanelParity, {280, 52, 44, 12}, ParityItems(), values.parity);
  Text("ストップ", {246, 74, 32, 8});
  Combo(kPanelStopBits, {280, 72, 44, 12}, StopBitsItems(), values.stopBits);
  Text("bit", {327, 74, 12, 8});

  Group("オートサーチ", {344, 26, 88, 80});
  DeviceButton(kPanelSearchButton, {352, 40, 44, 14}, LoadText(setup_str::kSearchStart).c_str());
  Text("状態", {352, 62, 18, 8});
  // The status label has the black frame of the result labels.
  Result(kPanelStatus, {372, 60, 54, 12});
  Check(kPanelLowBaud, {352, 82, 78, 10}, "低ボーレートの検索", values.lowBaud);
}

void CComAll::ShowPorts() {
  // Rebuilding the list moves the selection about; the values' selection is shown afterwards.
  const int selection = values_.portSelection;
  FillPortBox(ports_, values_.ports);
  values_.portSelection = selection;
  ShowValues();
}

int CComAll::BaudPosition() const {
  const int index = baud_->currentIndex();
  return index < 0 ? 0 : index;
}
