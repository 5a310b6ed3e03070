/*
 * Appends the reason after a newline, or returns text unchanged.
 */
#include "link/port_error.h"

std::string WithOsReason(const std::string& text, const std::string& reason) {
  if (reason.empty()) return text;
  return text + "\n" + reason;
}
