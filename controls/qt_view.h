#pragma once

#include <QWidget>
#include <map>
#include <string>

#include "base/view.h"

class PaintPacer;

// The View of a Qt window, shared by both programs: control ids mapped to the window's widgets,
// unknown ids ignored. Value labels (CStaticEx) take text and colours, image buttons
// (CImageButton) their images by bitmap number, edits, buttons and labels their text. An edit
// registered as read-only-when-disabled keeps its colours and only refuses typing while the
// engine disables it (the test-count box of a run).
class QtView : public View {
 public:
  void Add(int id, QWidget* widget, bool readOnlyWhenDisabled = false);
  // While `pacer` holds the window's repaint back to the end of its frame, a value label's new
  // text waits for that repaint instead of going to the label at once: a fast run changes the
  // same labels with every answer, and only the last text of a frame is ever seen. Text()
  // answers with the waiting text. The pacer must outlive the view's use.
  void PaceWith(PaintPacer* pacer);
  // Gives every waiting text to its label.
  void ApplyWaitingTexts();
  QWidget* Widget(int id) const;
  template <typename T>
  T* As(int id) const {
    return qobject_cast<T*>(Widget(id));
  }

  void SetText(int id, const std::string& text) override;
  void SetTextColor(int id, uint32_t bgr) override;
  void SetBackColor(int id, uint32_t bgr) override;
  void SetEnabled(int id, bool enabled) override;
  void SetVisible(int id, bool visible) override;
  void SetImages(int id, int normal, int pressed, int disabled) override;

  std::string Text(int id) const;
  bool Enabled(int id) const;
  // The bitmap numbers last given to an image button (0 before any).
  const int* Images(int id) const;

 private:
  struct Entry {
    QWidget* widget = nullptr;
    bool readOnlyWhenDisabled = false;
    int images[3] = {0, 0, 0};
    bool textWaits = false;
    std::string waitingText;
  };
  std::map<int, Entry> entries_;
  PaintPacer* pacer_ = nullptr;
};
