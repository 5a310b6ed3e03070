#pragma once

// The monitoring program's application: installs the locale and the string table, shows the
// main window modally and ends the process when it closes.
class CvelkorApp {
 public:
  int Run(int argc, char** argv);
};
