/*
 * Lays out the controls of the device page at fixed dialog-unit positions and carries values
 * between them and `fields`. The lists are registered by ID in `lists_`, and both directions of
 * the transfer find them there, so the constructor creates them all before it ends with
 * ShowFields. A list's position is itself the stored value, which makes the order of its entries
 * part of the meaning of the fields. Edits by the user reach `fields` only when TakeFields or
 * TakeLowBaud is called.
 */
#include "monitor/shell/device_page_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "base/host.h"
#include "base/string_table.h"
#include "controls/port_list.h"
#include "controls/static_ex.h"
#include "monitor/settings/settings_text_ids.h"
#include "monitor/shell/page_layout_dialog.h"

namespace {

// The frame is a child of the page and a sibling of the controls drawn inside it, so their
// coordinates all count from the page, not from the frame.
QGroupBox* Group(QWidget* parent, const DialogBaseUnits& u, const char* title, int x, int y, int w,
                 int h) {
  auto* g = new QGroupBox(LayoutCaption(title), parent);
  PlaceAt(g, u, x, y, w, h);
  return g;
}

}  // namespace

CDevice::CDevice(QWidget* parent, const DialogBaseUnits& u, const std::vector<std::string>& ports,
                 const std::string& portName)
    : QWidget(parent) {
  using namespace device_ids;
  // The frames come first because Qt stacks later siblings above earlier ones; a frame created
  // after its controls would lie over them and take their clicks.
  Group(this, u, "RS485アダプタ", 7, 7, 113, 95);
  Group(this, u, "通信設定", 129, 7, 298, 95);
  Group(this, u, "オートサーチ", 140, 18, 92, 73);
  Group(this, u, "基本設定", 7, 108, 420, 69);

  // Creates a list and registers it under `id`. ShowFields and TakeFields use the result of List
  // without a null check, so an ID they name must be created here.
  auto list = [&](int id, int x, int y, int w, const std::vector<std::string>& items) {
    auto* c = new QComboBox(this);
    for (const std::string& item : items) c->addItem(QString::fromStdString(item));
    PlaceAt(c, u, x, y, w, kListHeightDu);
    lists_[id] = c;
    return c;
  };

  StaticText(this, u, QString::fromUtf8("ポート"), 19, 22, 20, 8);
  // A port the list does not show can be typed in.
  QComboBox* portList = list(kPort, 63, 20, 48, {});
  MakePortBox(portList);
  // The entries must be in the box before a position is selected, as setCurrentIndex works on the
  // entries present.
  FillPortBox(portList, ports);
  portList->setCurrentIndex(InitialPortSelection(ports, portName));
  // Set before the ShowFields at the end, which compares the box with this name and selects again
  // if they differ.
  fields.portName = portName;

  search_ = new QPushButton(QString::fromStdString(LoadText(settings_str::kSearchRun)), this);
  PlaceAt(search_, u, 161, 31, 50, 14);
  // Push buttons in a QDialog are auto-default, so without this Enter could start the search
  // instead of pressing the dialog's default button.
  search_->setAutoDefault(false);
  connect(search_, &QPushButton::clicked, this, [this] {
    // The callback is looked up at the click, so it may be assigned after construction; while it
    // is empty a click does nothing.
    if (onSearchRequest) onSearchRequest();
  });
  StaticText(this, u, QString::fromUtf8("状態"), 148, 55, 17, 8);
  status_ = new CStaticEx(this);
  status_->setAlignment(Qt::AlignCenter);
  PlaceAt(status_, u, 175, 52, 48, 12);
  status_->SetBorder(0x000000);
  status_->SetBkColor(0xFFFFFF);
  lowBaud_ = new QCheckBox(LayoutCaption("低ボーレートの検索"), this);
  PlaceAt(lowBaud_, u, 147, 73, 78, 10);
  lowBaud_->adjustSize();

  StaticText(this, u, QString::fromUtf8("装置ID"), 239, 22, 24, 8);
  deviceId_ = new QLineEdit(this);
  PlaceAt(deviceId_, u, 266, 20, 40, 14);
  StaticText(this, u, QString::fromUtf8("ボーレート"), 311, 22, 42, 8, true);
  list(kBaud, 356, 20, 48, BaudListTexts());
  StaticText(this, u, "bps", 408, 22, 12, 8);
  StaticText(this, u, QString::fromUtf8("データ"), 311, 40, 42, 8, true);
  list(kDataBits, 356, 38, 48, {"7-bit", "8-bit"});
  StaticText(this, u, QString::fromUtf8("パリティ"), 311, 58, 42, 8, true);
  list(kParity, 356, 56, 48, {"none", "odd", "even"});
  StaticText(this, u, QString::fromUtf8("ストップ"), 311, 76, 42, 8, true);
  list(kStopBits, 356, 74, 48, {"1-bit", "2-bit"});

  StaticText(this, u, QString::fromUtf8("RX Input 動的切替"), 19, 122, 63, 8);
  list(kRxInputAuto, 93, 119, 48, {"OFF", "ON"});
  StaticText(this, u, QString::fromUtf8("RX Input 経路選択"), 19, 140, 63, 8);
  list(kRxInput, 93, 138, 48, {"RX_IN1", "RX_IN2"});
  StaticText(this, u, QString::fromUtf8("プロトコル選択"), 19, 158, 46, 8);
  list(kProtocol, 93, 156, 313, ProtocolListTexts());
  ShowFields();
}

// Uses find, so that asking for an unknown ID gives nullptr and leaves no empty entry in the map.
QComboBox* CDevice::List(int id) const {
  auto it = lists_.find(id);
  return it == lists_.end() ? nullptr : it->second;
}

// Overwrites what the user has changed in the lists and the ID edit since the last TakeFields. The
// low-bit-rate box is not touched: its value goes only from the control to the field.
void CDevice::ShowFields() {
  using namespace device_ids;
  QComboBox* port = List(kPort);
  // A box that names the port already stays as it is: a name typed in, collected before the
  // search and shown again when the search has found the device, is not replaced by an entry.
  if (PortOfBox(port) != fields.portName) {
    // The current position is handed over as the fallback for a name that no entry matches.
    port->setCurrentIndex(
        PrefixPortSelection(PortBoxEntries(port), fields.portName, port->currentIndex()));
  }
  // The stored position is checked against the number of entries, since a value from a settings
  // file may lie outside the list.
  auto set = [&](int id, int position) {
    QComboBox* c = List(id);
    c->setCurrentIndex(ListPositionOrNone(position, c->count()));
  };
  set(kBaud, fields.baud);
  set(kDataBits, fields.dataBits);
  set(kParity, fields.parity);
  set(kStopBits, fields.stopBits);
  set(kRxInput, fields.rxInput);
  set(kRxInputAuto, fields.rxInputAuto);
  set(kProtocol, fields.protocol);
  deviceId_->setText(QString::number(fields.id));
}

// Works from top to bottom and stops at a bad device ID. By then the port and the line settings
// are already in `fields`, while the RX input, the protocol and the low-bit-rate flag still hold
// their earlier values, so after false the fields are a mixture. A list with nothing selected
// yields -1.
bool CDevice::TakeFields(Host& host, const std::string& caption) {
  using namespace device_ids;
  fields.portName = PortOfBox(List(kPort));
  fields.baud = List(kBaud)->currentIndex();
  fields.dataBits = List(kDataBits)->currentIndex();
  fields.parity = List(kParity)->currentIndex();
  fields.stopBits = List(kStopBits)->currentIndex();
  const DeviceIdCheck check = ConvertDeviceId(deviceId_->text().toStdString(), fields.id);
  if (check != DeviceIdCheck::kOk) {
    ShowDeviceIdMessage(check, caption, host);
    // With the whole text selected, the next key typed replaces the refused entry.
    deviceId_->setFocus();
    deviceId_->selectAll();
    return false;
  }
  fields.rxInput = List(kRxInput)->currentIndex();
  fields.rxInputAuto = List(kRxInputAuto)->currentIndex();
  fields.protocol = List(kProtocol)->currentIndex();
  fields.lowBaud = lowBaud_->isChecked();
  return true;
}

// The result is the state of the box, not success as with TakeFields: false means that the box is
// unchecked.
bool CDevice::TakeLowBaud() {
  fields.lowBaud = lowBaud_->isChecked();
  return fields.lowBaud;
}
