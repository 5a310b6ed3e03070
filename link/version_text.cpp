// The version compiled into the executable. Kept apart from the other helpers: only programs that
// show their version need to define CompiledProductVersion, and a static library pulls in this
// file only for them. (Windows reads the version resource instead: version_text_win32.cpp.)
#include "link/port_discovery.h"

std::string VersionText() { return FormatVersionText(CompiledProductVersion()); }

int VersionNumber() { return VersionNumberOf(CompiledProductVersion()); }
