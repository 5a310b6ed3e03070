#include "controls/port_list.h"

#include <QAbstractItemView>
#include <QComboBox>

void ShowEntriesWhole(QComboBox* list) {
  list->view()->setMinimumWidth(list->view()->sizeHintForColumn(0) + 8);
}
