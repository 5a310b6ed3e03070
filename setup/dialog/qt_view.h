#pragma once

#include <map>
#include <string>

#include "base/view.h"

class QWidget;

// The View of the setting program: the engine names controls by number (ControlOf), the
// windows register their widgets under those numbers. Unknown numbers are ignored.
class QtView : public View {
 public:
  void Register(int control, QWidget* widget) { widgets_[control] = widget; }
  QWidget* Widget(int control) const;
  const std::map<int, QWidget*>& Widgets() const { return widgets_; }

  void SetText(int id, const std::string& text) override;
  void SetTextColor(int id, uint32_t bgr) override;
  void SetBackColor(int id, uint32_t bgr) override;
  void SetEnabled(int id, bool enabled) override;
  void SetVisible(int id, bool visible) override;

 private:
  std::map<int, QWidget*> widgets_;
};
