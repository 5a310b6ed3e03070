#pragma once

#include <filesystem>
#include <string>

// Path texts in this system are UTF-8 on every platform (the settings, the dialogs, the command
// lines). A std::filesystem::path built from a narrow string, and its string(), use the ANSI code
// page on Windows instead, which breaks every name outside it (a folder with a Japanese name on a
// Western system, or any name the code page cannot spell). These two cross between the texts and
// std::filesystem in UTF-8.
std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string Utf8FromPath(const std::filesystem::path& path);
