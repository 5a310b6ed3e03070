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

// The columns of a page's groups, in dialog units: each group has a "変更値" box (texts, inputs,
// units, buttons) on the left and a "実行結果" box (texts, result labels, units) on the right.
struct PageColumns {
  int textWidth = 80;  // the texts before the inputs and the result labels
  int inputLeft = 104;
  int buttonLeft = 170;
  int outTextLeft = 234;
  int labelLeft = 316;
  int labelWidth = 64;
  int unitLeft = 383;  // the units after the result labels
  int inBoxWidth = 206;
  int outBoxLeft = 226;
  int outBoxWidth = 212;
};

// One setting of a group: its text, its input and unit in the "変更値" box, and the same text with
// the value label that shows the device's value and the unit one row lower in the "実行結果" box.
struct GroupRow {
  const char* text;
  int inputWidth;
  const char* unit;  // "" when the setting has none
  int shownLabel;
  NumberField* number = nullptr;  // an edit box; without one, a combo box:
  int comboId = 0;
  std::vector<std::string> items = {};
  int* position = nullptr;
  const char* shownText = nullptr;  // the text in the "実行結果" box where it differs
};

inline GroupRow EditRow(const char* text, int width, const char* unit, NumberField& field,
                        int shownLabel) {
  return {text, width, unit, shownLabel, &field};
}
inline GroupRow ComboRow(const char* text, int width, const char* unit, int id,
                         std::vector<std::string> items, int& position, int shownLabel) {
  return {text, width, unit, shownLabel, nullptr, id, std::move(items), &position};
}

// One group of a page: its frame, the result label with the text before it, the write button,
// the read button (0 for none) and its settings. The first row is 26 units below the frame's
// top, with the result label on the right; rows are 16 units apart.
struct GroupControls {
  int resultLabel;
  int writeButton;
  int readButton;
};
struct GroupLayout {
  const char* title;
  QRect frame;
  const char* resultText;
  GroupControls controls;
  std::vector<GroupRow> rows;
  bool buttonsFirst = false;  // the buttons come before the inputs in the tab order
};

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
  // Builds the groups, one after the other, in the columns given.
  void LayOut(const std::vector<GroupLayout>& groups, const PageColumns& columns = {});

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

// The combo-box items of the line settings: "600" ... "230,400", "7"/"8", "none"/"odd"/"even",
// "1"/"2".
std::vector<std::string> BaudItems();
std::vector<std::string> DataBitsItems();
std::vector<std::string> ParityItems();
std::vector<std::string> StopBitsItems();
