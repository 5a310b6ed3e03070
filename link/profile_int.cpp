// Kept apart from the other helpers so that programs which never write INI files do not pull in
// the profile file.
#include <string>

#include "base/profile_file.h"
#include "link/port_discovery.h"

void WriteProfileInt(const std::string& section, const std::string& key, int value,
                     const std::string& path) {
  WriteProfileString(section, key, std::to_string(value), path);
}
