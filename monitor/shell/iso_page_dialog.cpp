/*
 * Builds the controls for the inventory, write and read commands and gives the page logic in
 * IsoPage access to them by ID. IsoPage receives this widget and works through the accessors at
 * the end (Text, Selection, Checked and their setters), which look the control up in `controls_`.
 * User actions go the other way: Qt signals call the refresh methods of IsoPage, unless it reports
 * that it is writing itself. The constructor therefore keeps to an order: controls, then IsoPage,
 * then the connections, then the first transfer and refresh.
 */
#include "monitor/shell/iso_page_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include "base/string_table.h"
#include "controls/edit_ex.h"
#include "monitor/settings/settings_text_ids.h"
#include "monitor/shell/page_layout_dialog.h"

CIso::CIso(QWidget* parent, const DialogBaseUnits& u, Host& host, const std::string& integerCaption)
    : QWidget(parent) {
  using namespace iso_ids;
  // Called before the other helpers, so that the frames are stacked below the controls, which are
  // their siblings and not their children.
  auto group = [&](const char* title, int x, int y, int w, int h) {
    auto* g = new QGroupBox(LayoutCaption(title), this);
    PlaceAt(g, u, x, y, w, h);
  };
  auto text = [&](const char* t, int x, int y, int w) {
    StaticText(this, u, QString::fromUtf8(t), x, y, w, 8);
  };
  auto list = [&](int id, int x, int y, std::initializer_list<const char*> items) {
    auto* c = new QComboBox(this);
    for (const char* item : items) c->addItem(item);
    PlaceAt(c, u, x, y, 48, kListHeightDu);
    controls_[id] = c;
  };
  // `alwaysDisabled` is used for the byte edits of both commands, which the user cannot type into.
  auto edit = [&](int id, int x, int y, bool alwaysDisabled = false) {
    auto* e = new CEditEx(this);
    PlaceAt(e, u, x, y, 40, 14);
    if (alwaysDisabled) e->setEnabled(false);
    controls_[id] = e;
    return e;
  };
  auto check = [&](int id, const char* t, int x, int y, int w) {
    auto* c = new QCheckBox(LayoutCaption(t), this);
    PlaceAt(c, u, x, y, w, 10);
    // Takes the size from the control's own size hint, so that the caption is not cut by the width
    // given in dialog units.
    c->adjustSize();
    controls_[id] = c;
    return c;
  };

  group("コマンド 共通設定", 7, 7, 421, 93);
  group("要求フラグ設定", 17, 19, 399, 57);
  group("Inventoryコマンド設定", 7, 103, 421, 30);
  group("Writeコマンド設定", 7, 136, 421, 77);
  group("Readコマンド設定", 7, 216, 421, 79);

  text("Sub_Carrier", 78, 35, 39);
  list(kSubCarrier, 127, 33, {"Single", "Double"});
  text("Data Rate", 78, 53, 34);
  list(kDataRate, 127, 52, {"Low", "High"});
  text("Option Flag @ Write", 197, 35, 66);
  list(kOptionWrite, 274, 33, {"Off", "On"});
  text("1ブロック単位のバイト数", 37, 83, 76);
  edit(kBlockBytes, 127, 81)
      ->setToolTip(QString::fromStdString(LoadText(settings_str::kTipBlockBytes)));
  text("次のコマンドまでのウェイト", 269, 83, 80);
  edit(kNextWait, 363, 81);
  text("タイムアウト", 324, 116, 36);
  text("ms", 409, 115, 10);
  edit(kInventoryTimeout, 363, 113);

  // The Write and the Read group share one layout, the Read group's a unit or two apart.
  struct GroupLayout {
    // The control IDs of one command; the same loop body builds either group from them.
    const CommandIds* ids;
    int top;  // y of the 発行 check box and the texts beside it
    int checkX;
    int radioX;
    int radioY;  // the first radio button; the others follow 16 units apart
    // y of the start and count edits of each row, their texts 3 units lower; the third also places
    // the edit for the blocks per command.
    int editY[3];
    int editShift;  // the Read group's byte and count edits sit one unit further right
    int msY;
    int perCmdTextY;
  };
  // The radio buttons and the edits have separate positions because their steps differ: the Write
  // radios stand at 164, 180 and 196, its edits at 160, 177 and 194.
  const GroupLayout groups[2] = {{&kWrite, 149, 17, 16, 164, {160, 177, 194}, 0, 148, 196},
                                 {&kRead, 229, 18, 17, 245, {242, 259, 276}, 1, 227, 277}};
  const QString blockCountTip = QString::fromStdString(LoadText(settings_str::kTipBlockCount));
  for (const GroupLayout& g : groups) {
    const CommandIds& ids = *g.ids;
    check(ids.enable, "発行", g.checkX, g.top, 32);
    text("バイト数", 187, g.top, 27);
    edit(ids.byte, 224 + g.editShift, g.top - 3, true);
    text("タイムアウト", 324, g.top, 36);
    text("ms", 409, g.msY, 10);
    edit(ids.timeout, 363, g.top - 3);
    // All six radio buttons have the page as parent, and Qt would treat them as one exclusive set.
    // A button group for each command keeps the choice for Write independent of the one for Read.
    auto* buttons = new QButtonGroup(this);
    const char* kinds[3] = {"標準Single", "標準Multiple", "拡張"};
    for (int k = 0; k < 3; ++k) {
      auto* radio = new QRadioButton(LayoutCaption(kinds[k]), this);
      PlaceAt(radio, u, g.radioX, g.radioY + 16 * k, 52, 10);
      radio->adjustSize();
      buttons->addButton(radio, k);
      controls_[ids.kind[k]] = radio;
      text("開始ブロック", 76, g.editY[k] + 3, 42);
      edit(ids.start[k], 121, g.editY[k]);
      // An ID of 0 marks a row without a count edit; nothing is registered for it.
      if (ids.count[k] != 0) {
        text("ブロック数", 187, g.editY[k] + 3, 34);
        QLineEdit* e = edit(ids.count[k], 224 + g.editShift, g.editY[k]);
        if (k == 1) e->setToolTip(blockCountTip);
      }
    }
    text("1CMD当りのブロック数", 289, g.perCmdTextY, 70);
    edit(ids.cmdBlock, 363, g.editY[2])->setToolTip(blockCountTip);
  }
  check(kVerify, "ベリファイ", 77, 229, 43);

  // Made only now because it reaches the controls through `controls_`, and before the connections
  // because the handlers use `page_` unchecked.
  page_ = std::make_unique<IsoPage>(*this, host, integerCaption);

  // While IsoPage fills the controls itself, the handlers do nothing; otherwise each text it sets
  // would start a refresh in the middle of the transfer.
  auto onRead = [this] {
    if (!page_->Writing()) page_->ReadGroupRefresh();
  };
  auto onWrite = [this] {
    if (!page_->Writing()) page_->WriteGroupRefresh();
  };
  // Switching either command on or off refreshes both groups, not just its own.
  auto onIssue = [this] {
    if (page_->Writing()) return;
    page_->ReadGroupRefresh();
    page_->WriteGroupRefresh();
  };
  auto onEdit = [this] {
    if (!page_->Writing()) page_->EditRefresh();
  };
  for (int k = 0; k < 3; ++k) {
    // The cast is unchecked: the ID must have been registered above with a control of exactly this
    // kind.
    connect(static_cast<QRadioButton*>(Control(kRead.kind[k])), &QRadioButton::clicked, this,
            onRead);
    connect(static_cast<QRadioButton*>(Control(kWrite.kind[k])), &QRadioButton::clicked, this,
            onWrite);
  }
  for (int id : {kRead.enable, kWrite.enable}) {
    connect(static_cast<QCheckBox*>(Control(id)), &QCheckBox::clicked, this, onIssue);
  }
  // The edits whose change calls EditRefresh: block size, start blocks, counts and blocks per
  // command. The timeouts and the wait are left out, and so is count[0]. textChanged also fires
  // when the program sets the text, which is why onEdit needs its check of Writing.
  for (int id : {kBlockBytes, kRead.start[0], kRead.start[1], kRead.start[2], kRead.count[1],
                 kRead.count[2], kRead.cmdBlock, kWrite.start[0], kWrite.start[1], kWrite.start[2],
                 kWrite.count[1], kWrite.count[2], kWrite.cmdBlock}) {
    connect(static_cast<QLineEdit*>(Control(id)), &QLineEdit::textChanged, this, onEdit);
  }

  // Created with the record's defaults in its controls, then both groups refreshed.
  page_->ShowTransfer();
  // Needed explicitly: the radio buttons and check boxes are connected through clicked, which
  // setChecked does not emit, so filling them in runs none of their handlers.
  page_->ReadGroupRefresh();
  page_->WriteGroupRefresh();
}

// Defined here, where IsoPage is a complete type, as the deletion of `page_` requires.
CIso::~CIso() = default;

// Gives nullptr for an ID that was not registered. The accessors below rely on this: a getter then
// returns its neutral value and a setter does nothing.
QWidget* CIso::Control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

// An empty string means either an empty edit or an ID that is not an edit; the caller cannot tell
// them apart.
std::string CIso::Text(int id) const {
  if (auto* e = qobject_cast<QLineEdit*>(Control(id))) return e->text().toStdString();
  return {};
}

// A text that differs from the present one emits textChanged and so reaches onEdit for the
// connected edits.
void CIso::SetText(int id, const std::string& text) {
  if (auto* e = qobject_cast<QLineEdit*>(Control(id))) e->setText(QString::fromStdString(text));
}

// -1 stands both for a list with nothing selected and for an ID that is not a list.
int CIso::Selection(int id) const {
  if (auto* c = qobject_cast<QComboBox*>(Control(id))) return c->currentIndex();
  return -1;
}

// A position outside the list clears the selection: with the two entries of kSubCarrier, 1 selects
// "Double", while 2 or -1 leaves the list blank.
void CIso::SetSelection(int id, int position) {
  if (auto* c = qobject_cast<QComboBox*>(Control(id))) {
    c->setCurrentIndex(position >= 0 && position < c->count() ? position : -1);
  }
}

// QAbstractButton is the common base of check boxes and radio buttons, so one accessor serves
// both.
bool CIso::Checked(int id) const {
  if (auto* b = qobject_cast<QAbstractButton*>(Control(id))) return b->isChecked();
  return false;
}

void CIso::SetChecked(int id, bool checked) {
  auto* b = qobject_cast<QAbstractButton*>(Control(id));
  // Nothing to do if the state is already right, so the group's exclusivity is switched only for a
  // real change.
  if (b == nullptr || b->isChecked() == checked) return;
  // Unchecking the checked radio of an exclusive group needs the group's exclusivity off.
  QButtonGroup* group = b->group();
  if (group != nullptr && !checked) group->setExclusive(false);
  b->setChecked(checked);
  // Restored at once, so that the next click again unchecks the other buttons. Until then the
  // group may stand with no button checked.
  if (group != nullptr && !checked) group->setExclusive(true);
}

void CIso::SetEnabled(int id, bool enabled) {
  if (QWidget* w = Control(id)) w->setEnabled(enabled);
}

void CIso::SetFocus(int id) {
  if (QWidget* w = Control(id)) w->setFocus();
}
