#include "controls/port_list.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>

#include "link/port_discovery.h"

namespace {

QString Qt8(const std::string& text) { return QString::fromStdString(text); }

// Full names are longer than the box is wide: the open list is made wide enough for the longest.
void ShowEntriesWhole(QComboBox* box) {
  QAbstractItemView* view = box->view();
  int width = view->sizeHintForColumn(0) + 8;
  // A list longer than the open list shows scrolls, and its scroll bar takes from the entries.
  if (box->count() > box->maxVisibleItems()) {
    width += view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
  }
  view->setMinimumWidth(width);
}

}  // namespace

void MakePortBox(QComboBox* box) {
  box->setEditable(true);
  // A typed name is used as it is; it does not become an entry.
  box->setInsertPolicy(QComboBox::NoInsert);
  // Completing to an entry while typing would turn "COM2" into "COM20" under the user's hands.
  box->setCompleter(nullptr);
  QObject::connect(box, &QComboBox::editTextChanged, box,
                   [box] { box->setToolTip(Qt8(PortOfBox(box))); });
}

void FillPortBox(QComboBox* box, const std::vector<std::string>& ports) {
  box->clear();
  for (const std::string& port : ports) {
    box->addItem(Qt8(PortDisplayName(port)), Qt8(port));
    box->setItemData(box->count() - 1, Qt8(port), Qt::ToolTipRole);
  }
  ShowEntriesWhole(box);
}

std::vector<std::string> PortBoxEntries(const QComboBox* box) {
  std::vector<std::string> ports;
  for (int i = 0; i < box->count(); ++i) ports.push_back(box->itemData(i).toString().toStdString());
  return ports;
}

int PortBoxEntryOf(const QComboBox* box, const std::string& text) {
  return box->findText(Qt8(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

std::string PortOfBox(const QComboBox* box) {
  const std::string text = box->currentText().toStdString();
  const int entry = PortBoxEntryOf(box, text);
  if (entry >= 0) return box->itemData(entry).toString().toStdString();
  return PortFromName(text);
}
