/*
 * Answers whether output goes to a terminal, and sets the action of the three stop signals through
 * one helper shared by installing and restoring.
 */
#include <signal.h>
#include <unistd.h>

#include "cli/tagscope-cli/terminal.h"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void SetAction(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Each stop signal is held back while the handler runs for another, so the handler is never
  // entered twice at once.
  for (int s : kStopSignals) sigaddset(&action.sa_mask, s);
  for (int s : kStopSignals) sigaction(s, &action, nullptr);
}

}  // namespace

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void InstallStopSignals(void (*handler)(int)) { SetAction(handler); }

// sigaction may be called from a signal handler.
void RestoreStopSignals() { SetAction(SIG_DFL); }

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }
