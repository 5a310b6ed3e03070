/*
 * Keeps, per control id, the last text, colours, images and flags an engine pushed through View,
 * so that they can be read back later. Setters create a record on first use; reads go through Get
 * and add none.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/view.h"

// A view that remembers the last state of every control; used by tests and the console programs.
class RecordingView : public View {
 public:
  struct Control {
    std::string text;
    uint32_t textColor = 0;
    uint32_t backColor = 0xFFFFFF;
    bool enabled = true;
    bool visible = true;
    int images[3] = {0, 0, 0};
    int textChanges = 0;  // how often SetText changed the text
  };

  void SetText(int id, const std::string& text) override {
    Control& c = controls_[id];
    // Compared before the assignment: "A", "A", "B" on a fresh control counts 2, and a first ""
    // counts 0.
    if (c.text != text) ++c.textChanges;
    c.text = text;
  }
  void SetTextColor(int id, uint32_t bgr) override { controls_[id].textColor = bgr; }
  void SetBackColor(int id, uint32_t bgr) override { controls_[id].backColor = bgr; }
  void SetEnabled(int id, bool enabled) override { controls_[id].enabled = enabled; }
  void SetVisible(int id, bool visible) override { controls_[id].visible = visible; }
  void SetImages(int id, int normal, int pressed, int disabled) override {
    Control& c = controls_[id];
    c.images[0] = normal;
    c.images[1] = pressed;
    c.images[2] = disabled;
  }

  const Control& Get(int id) const {
    // An id that no setter touched reads as a default control; the static lets a reference be
    // returned without inserting.
    static const Control kEmpty{};
    auto it = controls_.find(id);
    return it == controls_.end() ? kEmpty : it->second;
  }
  const std::string& Text(int id) const { return Get(id).text; }
  bool Enabled(int id) const { return Get(id).enabled; }

 private:
  std::map<int, Control> controls_;
};
