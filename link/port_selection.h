#pragma once

#include <string>
#include <vector>

// Choosing an entry of a port list by name, as both programs' port lists do. A name stands for
// the same port in every spelling PortFromName knows (on Linux, ttyUSB0 is /dev/ttyUSB0).

// The entry to select among `ports` for `name` (e.g. the adapter's port): the last one that
// equals it exactly (letter case counts), else the first; -1 for an empty list.
int InitialPortSelection(const std::vector<std::string>& ports, const std::string& name);

// The first entry that begins with `prefix`, letters compared without regard to case (an empty
// prefix matches the first entry); -1 when none does.
int FirstPortWithPrefix(const std::vector<std::string>& ports, const std::string& prefix);
