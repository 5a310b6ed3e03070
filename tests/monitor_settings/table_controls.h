/*
 * Lets page code run without a dialog: setters store into maps keyed by control id, which a test
 * can fill or inspect directly. Getters look up with find, so asking for an unknown id gives a
 * default and adds no entry.
 */
#pragma once

#include <map>
#include <string>

#include "monitor/settings/iso_page_rules.h"

// Page controls kept in tables, as a dialog's widgets would hold them.
class TableControls : public PageControls {
 public:
  std::string Text(int id) const override {
    auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
  }
  void SetText(int id, const std::string& text) override {
    texts[id] = text;
    // Counts each SetText call, even with unchanged text; assigning to texts directly is not
    // counted.
    ++writes[id];
  }
  int Selection(int id) const override {
    auto it = selections.find(id);
    return it == selections.end() ? -1 : it->second;
  }
  void SetSelection(int id, int position) override { selections[id] = position; }
  bool Checked(int id) const override {
    auto it = checks.find(id);
    return it != checks.end() && it->second;
  }
  void SetChecked(int id, bool checked) override { checks[id] = checked; }
  void SetEnabled(int id, bool enabled) override { enabled_[id] = enabled; }
  void SetFocus(int id) override { focus = id; }

  // A control is enabled until SetEnabled(id, false), whereas Checked starts out false.
  bool Enabled(int id) const {
    auto it = enabled_.find(id);
    return it == enabled_.end() || it->second;
  }

  std::map<int, std::string> texts;
  std::map<int, int> writes;
  std::map<int, int> selections;
  std::map<int, bool> checks;
  int focus = 0;

 private:
  std::map<int, bool> enabled_;
};
