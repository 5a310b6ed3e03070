#pragma once

#include <cstdint>
#include <string>

// The face of a window as an engine sees it: controls named by their ids in the dialog layouts.
// The Qt windows map ids to widgets; the console programs and tests keep their own small views.
// Colours are 0xBBGGRR.
class View {
 public:
  virtual ~View() = default;
  virtual void SetText(int id, const std::string& text) = 0;
  virtual void SetTextColor(int /*id*/, uint32_t /*bgr*/) {}
  virtual void SetBackColor(int /*id*/, uint32_t /*bgr*/) {}
  virtual void SetEnabled(int /*id*/, bool /*enabled*/) {}
  virtual void SetVisible(int /*id*/, bool /*visible*/) {}
  // Image buttons: resource numbers of the normal, pressed and disabled images.
  virtual void SetImages(int /*id*/, int /*normal*/, int /*pressed*/, int /*disabled*/) {}
};
