#pragma once

#include "setup/pages/setup_page.h"

class QComboBox;
struct PanelValues;

// The current-settings panel: the port of the RS485 adapter, the device ID and line settings of
// every exchange, and the auto-search with its button, status label and low-baud flag. It stays
// visible on every tab.
class CComAll : public SetupPage {
 public:
  CComAll(PanelValues& values, const PageServices& services, QWidget* parent);

  // Fills the port list from the values' entries (after PanelValues::SetPorts) and shows the
  // values.
  void ShowPorts();
  // The selection of the baud list, 0 when nothing is selected (the pages' panel baud position).
  int BaudPosition() const;

 private:
  PanelValues& values_;
  QComboBox* ports_ = nullptr;
  QComboBox* baud_ = nullptr;
};
