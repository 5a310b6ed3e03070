#pragma once

#include <string>

// True when `folder` exists and is a directory (Windows: or a drive that answers, "D:" or
// "D:\"). One trailing separator is ignored; an empty text is false.
bool IsUsableFolder(const std::string& folder);
