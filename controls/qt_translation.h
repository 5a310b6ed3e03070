#pragma once

#include "base/string_table.h"

// Qt's own texts (message-box buttons, file dialogs, the edit boxes' context menus) in the
// language of the program's texts: Japanese from Qt's translation compiled into the program;
// English is Qt's own. Call once the application object exists. False when Japanese was asked
// for and the program was built without the translation.
bool InstallQtTranslation(TextLanguage language);
