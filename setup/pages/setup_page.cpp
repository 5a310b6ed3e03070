#include "setup/pages/setup_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "base/host.h"
#include "controls/edit_ex.h"
#include "controls/layout_caption.h"
#include "controls/static_ex.h"
#include "protocol/line_lists.h"
#include "setup/engine/page_buttons.h"

namespace {

// The layouts' captions are written in Japanese; the page shows them in the installed language.
QString Qt8(const char* text) { return LayoutCaption(text); }

std::vector<std::string> Texts(int count, std::string (*text)(int)) {
  std::vector<std::string> items;
  for (int i = 0; i < count; ++i) items.push_back(text(i));
  return items;
}

}  // namespace

// 8 point at 96 dots per inch: a character height of 11 pixels.
QFont PageFont() { return DialogFont("MS Shell Dlg", 8); }

std::vector<std::string> BaudItems() { return Texts(kBaudCount, BaudText); }
std::vector<std::string> DataBitsItems() { return Texts(kDataBitsCount, DataBitsText); }
std::vector<std::string> ParityItems() { return Texts(kParityCount, ParityText); }
std::vector<std::string> StopBitsItems() { return Texts(kStopBitsCount, StopBitsText); }

SetupPage::SetupPage(SetupWindow window, QSize sizeDu, const PageServices& services,
                     QWidget* parent)
    : QWidget(parent), window_(window), services_(services) {
  // The font comes first: the base units are measured from it, and the rectangles placed later are
  // scaled by them. Changing the font afterwards would leave base_ and the finished geometry as
  // they were.
  setFont(PageFont());
  base_ = BaseUnitsOf(font());
  resourceSize_ = MapDialogSize(sizeDu, base_);
  resize(resourceSize_);
}

// Gives nullptr for a number that was not registered; group boxes and plain texts never are.
QWidget* SetupPage::Control(int layoutId) const {
  auto it = controls_.find(layoutId);
  return it == controls_.end() ? nullptr : it->second;
}

// A number used twice on one page leaves only the later widget in the map; the earlier one stays a
// child of the page, but Control no longer finds it.
void SetupPage::Register(int id, QWidget* widget) {
  widget->setObjectName(QString::number(id));
  controls_[id] = widget;
}

// Runs in the order of creation, so an AlsoShow entry finds the controls added before it already
// updated. Result labels have no entry here and keep their text.
void SetupPage::ShowValues() {
  for (const auto& show : showers_) show();
}

QGroupBox* SetupPage::Group(const char* title, QRect du) {
  auto* box = new QGroupBox(Qt8(title), this);
  box->setGeometry(MapDialogRect(du, base_));
  // Group boxes only frame; the controls inside are the page's own children, as in a layout.
  box->lower();
  return box;
}

QLabel* SetupPage::Text(const char* text, QRect du, Qt::Alignment align) {
  auto* label = new QLabel(Qt8(text), this);
  label->setGeometry(MapDialogRect(du, base_));
  label->setAlignment(align | Qt::AlignVCenter);
  return label;
}

CEditEx* SetupPage::Edit(QRect du, NumberField& field) {
  auto* edit = new CEditEx(this);
  edit->setGeometry(MapDialogRect(du, base_));
  Register(field.controlId, edit);
  // A value loaded from a file is shown whole, so the page's validation judges the number itself.
  edit->SetTextLimit(field.maxLength);
  QObject::connect(edit, &QLineEdit::textChanged,
                   [&field](const QString& text) { field.text = text.toStdString(); });
  showers_.push_back([edit, &field] { edit->setText(QString::fromStdString(field.text)); });
  return edit;
}

QComboBox* SetupPage::Combo(int id, QRect du, const std::vector<std::string>& items, int& value) {
  auto* combo = new QComboBox(this);
  combo->setGeometry(MapDialogRect(du, base_));
  for (const std::string& item : items) combo->addItem(QString::fromStdString(item));
  Register(id, combo);
  // Connected after the items went in, so filling the list does not overwrite the default.
  QObject::connect(combo, &QComboBox::currentIndexChanged, [&value](int index) { value = index; });
  showers_.push_back([combo, &value] { combo->setCurrentIndex(value); });
  return combo;
}

QPushButton* SetupPage::Button(int id, QRect du, const char* caption,
                               std::function<void()> onClick) {
  auto* button = new QPushButton(Qt8(caption), this);
  button->setGeometry(MapDialogRect(du, base_));
  // Enter never presses a button of this program.
  button->setAutoDefault(false);
  button->setDefault(false);
  Register(id, button);
  QObject::connect(button, &QPushButton::clicked, [onClick = std::move(onClick)] { onClick(); });
  return button;
}

CStaticEx* SetupPage::Result(int id, QRect du) {
  auto* label = new CStaticEx(this);
  label->setGeometry(MapDialogRect(du, base_));
  label->setAlignment(Qt::AlignCenter);
  label->SetBorder(0x000000);
  label->SetBkColor(0xFFFFFF);
  Register(id, label);
  return label;
}

QCheckBox* SetupPage::Check(int id, QRect du, const char* caption, bool& value) {
  auto* check = new QCheckBox(Qt8(caption), this);
  check->setGeometry(MapDialogRect(du, base_));
  Register(id, check);
  QObject::connect(check, &QCheckBox::toggled, [&value](bool on) { value = on; });
  showers_.push_back([check, &value] { check->setChecked(value); });
  return check;
}

QPushButton* SetupPage::DeviceButton(int id, QRect du, const char* caption) {
  return Button(id, du, caption, [this, id] { Press(id); });
}

void SetupPage::LayOut(const std::vector<GroupLayout>& groups, const PageColumns& c) {
  constexpr int kRowStep = 16;
  for (const GroupLayout& g : groups) {
    // Each box holds the result label's row and one row per setting.
    const int boxTop = g.frame.top() + 12;
    const int boxHeight = static_cast<int>(g.rows.size() + 1) * kRowStep + 16;
    Group(g.title, g.frame);
    Group("変更値", {14, boxTop, c.inBoxWidth, boxHeight});
    Group("実行結果", {c.outBoxLeft, boxTop, c.outBoxWidth, boxHeight});
    const int first = boxTop + 14;
    Text(g.resultText, {c.outTextLeft, first + 2, c.textWidth, 8});
    Result(g.controls.resultLabel, {c.labelLeft, first, c.labelWidth, 12});
    const auto buttons = [&] {
      DeviceButton(g.controls.writeButton, {c.buttonLeft, first - 1, 44, 14}, "機器書込");
      if (g.controls.readButton != 0)
        DeviceButton(g.controls.readButton, {c.buttonLeft, first + kRowStep - 1, 44, 14},
                     "機器読出");
    };
    if (g.buttonsFirst) buttons();
    int y = first;
    for (const GroupRow& r : g.rows) {
      const bool unit = *r.unit != '\0';
      Text(r.text, {22, y + 2, c.textWidth, 8});
      const QRect input{c.inputLeft, y, r.inputWidth, 12};
      if (r.number != nullptr)
        Edit(input, *r.number);
      else
        Combo(r.comboId, input, r.items, *r.position);
      if (unit) Text(r.unit, {c.inputLeft + r.inputWidth + 3, y + 2, 20, 8});
      y += kRowStep;
      Text(r.shownText != nullptr ? r.shownText : r.text, {c.outTextLeft, y + 2, c.textWidth, 8});
      Result(r.shownLabel, {c.labelLeft, y, c.labelWidth, 12});
      if (unit) Text(r.unit, {c.unitLeft, y + 2, 20, 8});
    }
    if (!g.buttonsFirst) buttons();
  }
}

void SetupPage::Press(int id) {
  if (services_.host == nullptr || services_.values == nullptr) return;
  // Pages share ids such as kWriteButton, so the id alone does not identify the button and the
  // window goes with it. The bound values are already current, since each input stores its change
  // at once.
  const ButtonPress press =
      PressButton(window_, id, *services_.values, *services_.host, services_.postRequest);
  const Validation& v = press.validation;
  // A failed check with focusId 0 names no control, so the focus stays where it is.
  if (v.ok || v.focusId == 0) return;
  if (QWidget* target = Control(v.focusId)) target->setFocus(Qt::OtherFocusReason);
}

// Falls back to position 0 when the page was given no function to ask.
int SetupPage::PanelBaudPosition() const {
  return services_.panelBaudPosition ? services_.panelBaudPosition() : 0;
}
