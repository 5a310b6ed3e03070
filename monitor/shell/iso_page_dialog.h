#pragma once

#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "monitor/settings/iso_page_rules.h"

class Host;
class QAbstractButton;
class QComboBox;
class QLineEdit;
struct DialogBaseUnits;

// "ISO15693": the command page of the parameter dialog. Its rules (refreshes, byte counts,
// verification, validation) are IsoPage's; this page owns the widgets and forwards their events.
class CIso : public QWidget, public PageControls {
 public:
  CIso(QWidget* parent, const DialogBaseUnits& units, Host& host,
       const std::string& integerCaption);
  ~CIso() override;

  IsoPage& Page() { return *page_; }
  QWidget* Control(int id) const;

  // PageControls over the widgets.
  std::string Text(int id) const override;
  void SetText(int id, const std::string& text) override;
  int Selection(int id) const override;
  void SetSelection(int id, int position) override;
  bool Checked(int id) const override;
  void SetChecked(int id, bool checked) override;
  void SetEnabled(int id, bool enabled) override;
  void SetFocus(int id) override;

 private:
  std::map<int, QWidget*> controls_;
  std::unique_ptr<IsoPage> page_;
};
