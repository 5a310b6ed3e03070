#include "base/string_table.h"

#include <algorithm>
#include <atomic>

namespace {
// Installed once at start-up and read from the GUI thread; atomic so that a test installing
// its table while another thread reads is still well defined.
std::atomic<const StringTable*> g_table{nullptr};
}  // namespace

void SetStringTable(const StringTable* table) { g_table.store(table); }

std::string LoadText(int id) {
  const StringTable* table = g_table.load();
  if (table == nullptr || table->entries == nullptr) return std::string();
  const StringEntry* begin = table->entries;
  const StringEntry* end = begin + table->count;
  const StringEntry* it =
      std::lower_bound(begin, end, id, [](const StringEntry& e, int v) { return e.id < v; });
  if (it == end || it->id != id || it->text == nullptr) return std::string();
  return it->text;
}
