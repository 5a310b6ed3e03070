#pragma once

#include <QString>
#include <string_view>

#include "base/string_table.h"

// A caption of a dialog layout, written in the layout's Japanese, in the installed language.
inline QString LayoutCaption(std::string_view japanese) {
  return QString::fromStdString(LayoutText(japanese));
}
