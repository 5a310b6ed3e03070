#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "controls/dialog_units.h"
#include "setup/engine/control_ids.h"
#include "setup/engine/page_values.h"

class CEditEx;
class CStaticEx;
class Host;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What a page needs of the main dialog: the message boxes, the way to post an exchange request
// and the panel's baud position.
struct PageServices {
  Host* host = nullptr;
  SetupValues* values = nullptr;
  std::function<void(int request)> postRequest;
  std::function<int()> panelBaudPosition;
};

// The font of the pages and of the current-settings panel ("MS Shell Dlg" 8 point), with a
// Japanese face standing in where the described one is missing.
QFont PageFont();

// One child window of the setting program's main dialog: a setting page or the current-settings
// panel. It builds its controls from their dialog-unit rectangles in the page font, keeps them
// by layout number, binds the input controls to the values they edit, and forwards its buttons.
// Every value change in a control reaches its value at once, so the values always hold what the
// controls show; ShowValues does the other direction.
class SetupPage : public QWidget {
 public:
  SetupPage(SetupWindow window, QSize sizeDu, const PageServices& services, QWidget* parent);

  SetupWindow Window() const { return window_; }
  // The controls by layout number.
  QWidget* Control(int layoutId) const;
  const std::map<int, QWidget*>& Controls() const { return controls_; }
  // Size of the page's resource in pixels.
  QSize ResourceSize() const { return resourceSize_; }
  // Data exchange to the controls: every input control shows its value.
  void ShowValues();

 protected:
  QGroupBox* Group(const char* title, QRect du);
  QLabel* Text(const char* text, QRect du, Qt::Alignment align = Qt::AlignLeft);
  CEditEx* Edit(QRect du, NumberField& field);
  QComboBox* Combo(int id, QRect du, const std::vector<std::string>& items, int& value);
  QPushButton* Button(int id, QRect du, const char* caption, std::function<void()> onClick);
  // A button that runs its validation and posts its request (the engine's table of buttons).
  QPushButton* DeviceButton(int id, QRect du, const char* caption);
  CStaticEx* Result(int id, QRect du);
  QCheckBox* Check(int id, QRect du, const char* caption, bool& value);

  // Shows more of the values after the controls above have shown theirs (ShowValues).
  void AlsoShow(std::function<void()> show) { showers_.push_back(std::move(show)); }

  // The click of a device button: its validation (message box, focus on the control it names),
  // then its request posted to the main dialog.
  void Press(int id);
  int PanelBaudPosition() const;

 private:
  void Register(int id, QWidget* widget);

  SetupWindow window_;
  PageServices services_;
  DialogBaseUnits base_;
  QSize resourceSize_;
  std::map<int, QWidget*> controls_;
  std::vector<std::function<void()>> showers_;
};

// Columns and rows shared by the groups of the pages, in dialog units: each group has a "変更値"
// box (texts, inputs, units, buttons) on the left and a "実行結果" box (texts, result labels,
// units) on the right; rows are 16 units apart, `y` is the top of a row's input control.
namespace page_grid {
inline constexpr int kRowStep = 16;
inline QRect InText(int y) { return {22, y + 2, 80, 8}; }
inline QRect InEdit(int y, int width = 40) { return {104, y, width, 12}; }
inline QRect InUnit(int y, int right) { return {right + 3, y + 2, 20, 8}; }
inline QRect ButtonAt(int y) { return {170, y - 1, 44, 14}; }
inline QRect OutText(int y) { return {234, y + 2, 80, 8}; }
inline QRect OutLabel(int y) { return {316, y, 64, 12}; }
inline QRect OutUnit(int y) { return {383, y + 2, 20, 8}; }
// The "変更値" and "実行結果" boxes of a group whose boxes start at `top` and hold `rows` rows.
inline QRect InBox(int top, int rows) { return {14, top, 206, rows * kRowStep + 16}; }
inline QRect OutBox(int top, int rows) { return {226, top, 212, rows * kRowStep + 16}; }
}  // namespace page_grid

// The combo-box items of the line settings: "600" ... "230,400", "7"/"8", "none"/"odd"/"even",
// "1"/"2".
std::vector<std::string> BaudItems();
std::vector<std::string> DataBitsItems();
std::vector<std::string> ParityItems();
std::vector<std::string> StopBitsItems();
