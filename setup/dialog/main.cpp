#include "setup/dialog/app.h"

int main(int argc, char** argv) {
  CvelsetApp app(argc, argv);
  return app.Run();
}
