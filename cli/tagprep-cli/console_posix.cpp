#include <signal.h>
#include <unistd.h>

#include <csignal>

#include "cli/tagprep-cli/console.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int sig) {
  interrupted = 1;
  // The second one ends the program.
  signal(sig, SIG_DFL);
}

}  // namespace

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }
bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }
bool EnableColour() { return true; }

void CatchInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read of the serial prompt returns, so the session ends there.
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

bool Interrupted() { return interrupted != 0; }
