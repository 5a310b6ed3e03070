/*
 * Asks the C runtime whether output is a character device, and sets or resets the three stop
 * signals one by one.
 */
#include <io.h>

#include <csignal>
#include <cstdio>

#include "cli/tagscope-cli/terminal.h"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGBREAK, SIGTERM};

}  // namespace

bool StdoutIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

void InstallStopSignals(void (*handler)(int)) {
  for (int s : kStopSignals) std::signal(s, handler);
}

void RestoreStopSignals() {
  // The runtime resets only the signal it delivers, so the others are reset here.
  for (int s : kStopSignals) std::signal(s, SIG_DFL);
}

void IgnoreFileSizeSignal() {}
