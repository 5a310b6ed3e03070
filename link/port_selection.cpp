#include "link/port_selection.h"

#include <cctype>
#include <cstddef>

namespace {

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

int InitialPortSelection(const std::vector<std::string>& ports, const std::string& name) {
  if (ports.empty()) return -1;
  int selection = 0;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (ports[i] == name) selection = static_cast<int>(i);
  }
  return selection;
}

int FirstPortWithPrefix(const std::vector<std::string>& ports, const std::string& prefix) {
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (StartsWithNoCase(ports[i], prefix)) return static_cast<int>(i);
  }
  return -1;
}
