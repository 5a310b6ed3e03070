#include "base/string_table.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "base/profile_file.h"

namespace {
// Installed once at start-up and read from the GUI thread; atomic so that a test installing
// its table while another thread reads is still well defined.
std::atomic<const StringTable*> g_table{nullptr};
std::atomic<const LayoutTable*> g_layout{nullptr};
std::atomic<TextLanguage> g_language{TextLanguage::kJapanese};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

void SetStringTable(const StringTable* table) { g_table.store(table); }

std::string LoadText(int id) {
  const StringTable* table = g_table.load();
  if (table == nullptr || table->entries == nullptr) return std::string();
  const StringEntry* begin = table->entries;
  const StringEntry* end = begin + table->count;
  // The search stops at the first id not below the wanted one, hence the equality test after it:
  // with ids 10 and 20, asking for 15 lands on 20 and gives an empty text.
  const StringEntry* it =
      std::lower_bound(begin, end, id, [](const StringEntry& e, int v) { return e.id < v; });
  if (it == end || it->id != id || it->text == nullptr) return std::string();
  return it->text;
}

std::string FilledText(int id, const std::vector<std::string>& values) {
  std::string text = LoadText(id);
  std::size_t from = 0;
  for (const std::string& v : values) {
    const std::size_t at = text.find('%', from);
    if (at == std::string::npos || at + 1 >= text.size()) break;
    text.replace(at, 2, v);
    from = at + v.size();
  }
  return text;
}

void SetLayoutTable(const LayoutTable* table) { g_layout.store(table); }

std::string LayoutText(std::string_view japanese) {
  const LayoutTable* table = g_layout.load();
  if (table == nullptr || table->entries == nullptr) return std::string(japanese);
  const LayoutEntry* begin = table->entries;
  const LayoutEntry* end = begin + table->count;
  // The views compare by bytes, which is why the table must be in byte order; no entry's
  // `japanese` may be null, since a view is built from it.
  const LayoutEntry* it = std::lower_bound(
      begin, end, japanese,
      [](const LayoutEntry& e, std::string_view v) { return std::string_view(e.japanese) < v; });
  if (it == end || std::string_view(it->japanese) != japanese || it->text == nullptr) {
    return std::string(japanese);
  }
  return it->text;
}

std::optional<TextLanguage> ParseTextLanguage(std::string_view name) {
  // "en", "EN", "en_US.UTF-8", "en-GB": the language is the part before the region.
  const std::size_t cut = name.find_first_of("_-.@");
  const std::string_view code = name.substr(0, cut);
  if (code.size() != 2) return std::nullopt;
  const char a = Lower(code[0]), b = Lower(code[1]);
  if (a == 'e' && b == 'n') return TextLanguage::kEnglish;
  if (a == 'j' && b == 'a') return TextLanguage::kJapanese;
  return std::nullopt;
}

TextLanguage ChooseTextLanguage(std::string_view option, std::string_view environment,
                                std::string_view debugIni) {
  for (std::string_view name : {option, environment, debugIni}) {
    if (auto language = ParseTextLanguage(name)) return *language;
  }
  return TextLanguage::kJapanese;
}

TextLanguage TextLanguageAtStart(std::string_view option, const std::string& debugIniPath) {
  const char* environment = std::getenv("CORVANE_LANG");
  const std::string ini = GetProfileString("DEBUG", "LANG", "", debugIniPath);
  return ChooseTextLanguage(option, environment != nullptr ? environment : "", ini);
}

bool TakeLanguageOption(std::vector<std::string>& args, std::string& name, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string value;
    std::size_t taken = 1;
    if (args[i] == "--lang") {
      if (i + 1 == args.size()) {
        error = "--lang needs en or ja";
        return false;
      }
      value = args[i + 1];
      taken = 2;
    } else if (args[i].starts_with("--lang=")) {
      value = args[i].substr(7);
    } else if (args[i] == "--") {
      // "--" ends the options: it and everything after it stay in `args`.
      break;
    } else {
      continue;
    }
    if (!ParseTextLanguage(value)) {
      error = "--lang needs en or ja: " + value;
      return false;
    }
    // Stored as typed, not normalised; when the option is repeated, the last one wins.
    name = value;
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
               args.begin() + static_cast<std::ptrdiff_t>(i + taken));
    // Steps back because the next argument has moved into slot i; at i = 0 the unsigned index
    // wraps and the loop's ++i brings it back to 0.
    --i;
  }
  return true;
}

TextLanguage CurrentTextLanguage() { return g_language.load(); }

void SetCurrentTextLanguage(TextLanguage language) { g_language.store(language); }
