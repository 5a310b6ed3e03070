#pragma once

#include <cstddef>
#include <string>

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

// Makes `table` the one LoadText reads. The table must outlive every LoadText call.
void SetStringTable(const StringTable* table);

// The text of the installed string table, or an empty text when the id is missing.
std::string LoadText(int id);
