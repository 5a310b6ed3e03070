#pragma once

// Whether standard output is a terminal (the progress bar is drawn only there).
bool StdoutIsTerminal();

// The requests to stop that the platform delivers as signals (POSIX: SIGINT, SIGTERM, SIGHUP;
// Windows: SIGINT, SIGBREAK, SIGTERM) go to `handler`. RestoreStopSignals gives them their
// default action back, so that a second request ends the program at once.
void InstallStopSignals(void (*handler)(int));
void RestoreStopSignals();

// POSIX: SIGXFSZ is ignored, so that a write beyond the file-size limit fails like any other
// (EFBIG) and takes the program's failure path. Nothing to do on Windows.
void IgnoreFileSizeSignal();
