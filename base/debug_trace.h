#pragma once

#include <cstddef>
#include <string>

class ProfileDocument;

// The longest text a debug.ini switch takes: both programs read its texts into buffers of 260
// characters, terminator included. A cut never splits a character.
inline constexpr std::size_t kDebugTextBytes = 259;

// [DEBUG] LOG and PATH of debug.ini, which both programs read alike: a non-zero LOG turns the
// frame trace on whenever the link opens, into rs485.log in the folder PATH (empty: the current
// directory).
struct DebugTrace {
  int log = 0;
  std::string folder;
};

// debug.ini in `folder`.
std::string DebugIniPath(const std::string& folder);

// The switch of a debug.ini already read.
DebugTrace DebugTraceOf(const ProfileDocument& debugIni);

// The switch of debug.ini in `folder`; a missing file or key gives the defaults.
DebugTrace ReadDebugTrace(const std::string& folder);
