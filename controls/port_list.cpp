#include "controls/port_list.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyle>

void ShowEntriesWhole(QComboBox* list) {
  QAbstractItemView* view = list->view();
  int width = view->sizeHintForColumn(0) + 8;
  // A list longer than the open list shows scrolls, and its scroll bar takes from the entries.
  if (list->count() > list->maxVisibleItems()) {
    width += view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
  }
  view->setMinimumWidth(width);
}
