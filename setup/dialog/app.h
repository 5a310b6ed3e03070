#pragma once

#include <QApplication>

// The setting program's application object: installs the program's texts, runs the main dialog
// modally and ends the program when it closes.
class CvelsetApp : public QApplication {
 public:
  CvelsetApp(int& argc, char** argv);
  int Run();
};
