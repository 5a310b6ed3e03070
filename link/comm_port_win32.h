#pragma once

// The one way this system opens a COM port on Windows, shared by the serial transport and the
// port probe, so a port is listed exactly when SerialLink could open it. Windows only.
#include <windows.h>

#include <string>

// CreateFileW on "\\.\" + name: read and write, no sharing, open-existing, overlapped. The
// invalid handle value when the port cannot be opened (absent, or held by another program).
HANDLE OpenCommPort(const std::string& portName);

// The system's text of a GetLastError value (FormatMessageW, in the language of the system),
// UTF-8, without the line break the system ends it with; empty for a value without a text.
std::string SystemErrorText(DWORD error);
