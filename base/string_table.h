#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// User texts by number, UTF-8. Each program has its own table (resources/string_tables.h) and
// installs it at start-up; tests install the table of the program they test.
struct StringEntry {
  int id;
  const char* text;
};

struct StringTable {
  const StringEntry* entries;  // sorted by id
  std::size_t count;
};

// The captions of the dialog layouts are written in Japanese where the layout builds its
// controls; another language gives each its text by the Japanese one.
struct LayoutEntry {
  const char* japanese;
  const char* text;
};

struct LayoutTable {
  const LayoutEntry* entries;  // sorted by the bytes of `japanese`
  std::size_t count;
};

// Makes `table` the one LoadText reads. The table must outlive every LoadText call.
void SetStringTable(const StringTable* table);

// The text of the installed string table, or an empty text when the id is missing.
std::string LoadText(int id);

// The text of `id` with its "%s" and "%d" filled with `values`, in the order given.
std::string FilledText(int id, const std::vector<std::string>& values);

// Makes `table` the one LayoutText reads; nullptr (the default) keeps the layouts' Japanese.
void SetLayoutTable(const LayoutTable* table);

// The caption a layout writes as `japanese`, in the installed language: `japanese` itself when
// no layout table is installed or the table lacks it.
std::string LayoutText(std::string_view japanese);

// The languages of the user interface. Japanese is the default; English is the second table of
// the same ids.
enum class TextLanguage { kJapanese, kEnglish };

// "ja" or "en" (any case, a region such as "en_US" allowed); nothing for any other name.
std::optional<TextLanguage> ParseTextLanguage(std::string_view name);

// The language of a start: the command line's choice (--lang) before the environment's
// (CORVANE_LANG) before debug.ini's [DEBUG] LANG; an empty or unknown name passes to the next,
// and Japanese stands when none names a language.
TextLanguage ChooseTextLanguage(std::string_view option, std::string_view environment,
                                std::string_view debugIni);

// ChooseTextLanguage with CORVANE_LANG and the LANG of `debugIniPath` read here.
TextLanguage TextLanguageAtStart(std::string_view option, const std::string& debugIniPath);

// Takes "--lang NAME" or "--lang=NAME" out of a console program's arguments into `name`. False,
// with `error` set, when the name is missing or names no language.
bool TakeLanguageOption(std::vector<std::string>& args, std::string& name, std::string& error);

// The language the program installed its texts in (Japanese until one is installed).
TextLanguage CurrentTextLanguage();
void SetCurrentTextLanguage(TextLanguage language);
