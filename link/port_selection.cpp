/*
 * Looks up a port list entry by whole name or by prefix, trying the text as given before the
 * spelling PortFromName returns.
 */
#include "link/port_selection.h"

#include <cctype>
#include <cstddef>

#include "link/port_discovery.h"

namespace {

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Without the casts, a negative char would be undefined behaviour in tolower.
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

bool SamePort(const std::string& entry, const std::string& name) {
  // An empty name is not converted, so it matches only an empty entry.
  return entry == name || (!name.empty() && entry == PortFromName(name));
}

bool BeginsWithPort(const std::string& entry, const std::string& prefix) {
  if (StartsWithNoCase(entry, prefix)) return true;
  const std::string path = PortFromName(prefix);
  // An empty path would be a prefix of every entry, hence the check.
  return !path.empty() && StartsWithNoCase(PortFromName(entry), path);
}

}  // namespace

int InitialPortSelection(const std::vector<std::string>& ports, const std::string& name) {
  if (ports.empty()) return -1;
  int selection = 0;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    // No early exit: a name equal to entries 0 and 2 gives 2.
    if (SamePort(ports[i], name)) selection = static_cast<int>(i);
  }
  return selection;
}

int FirstPortWithPrefix(const std::vector<std::string>& ports, const std::string& prefix) {
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (BeginsWithPort(ports[i], prefix)) return static_cast<int>(i);
  }
  return -1;
}
