#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "monitor/settings/device_page_model.h"

class CStaticEx;
class Host;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
struct DialogBaseUnits;

// "機器設定": the device page of the parameter dialog: port, line settings, device ID, RX input
// and protocol, and the auto-search group. Its fields are moved to and from its controls by
// ShowFields and TakeFields; the search button asks the dialog to start or stop the search.
class CDevice : public QWidget {
 public:
  // `ports`: the ports present; `portName`: the working copy's name, or the adapter's port when
  // that is empty.
  CDevice(QWidget* parent, const DialogBaseUnits& units, const std::vector<std::string>& ports,
          const std::string& portName);

  DevicePageFields fields;

  // Fields into the controls. The port list then selects the first entry beginning with the
  // port name (ignoring case), or keeps its selection.
  void ShowFields();
  // Controls into the fields. False after the device-ID message (focus on the edit).
  bool TakeFields(Host& host, const std::string& caption);
  // Only the low-bit-rate check box into its field.
  bool TakeLowBaud();

  QComboBox* List(int id) const;
  QLineEdit* DeviceIdEdit() const { return deviceId_; }
  QCheckBox* LowBaudBox() const { return lowBaud_; }
  QPushButton* SearchButton() const { return search_; }
  CStaticEx* StatusLabel() const { return status_; }

  std::function<void()> onSearchRequest;

 private:
  std::map<int, QComboBox*> lists_;
  QLineEdit* deviceId_ = nullptr;
  QCheckBox* lowBaud_ = nullptr;
  QPushButton* search_ = nullptr;
  CStaticEx* status_ = nullptr;
};
