// vxinput: program entry.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "platform/ui/InputFilter.h"
#include "platform/ui/MessageBoxUi.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("vxinput %s\n", VX_VERSION);
      return 0;
    }
  }
  QApplication app(argc, argv);
  InstallQtMessageBoxHook();
  InstallInputEventFilter(&app);
  return 0;
}
