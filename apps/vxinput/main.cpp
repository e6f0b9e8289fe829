// vxinput: program entry.
#include <QApplication>
#include <QScreen>
#include <cstdio>
#include <cstring>

#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "platform/ui/InputFilter.h"
#include "platform/ui/MessageBoxUi.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("vxinput %s\n", VX_VERSION);
      return 0;
    }
  }
  ProgramKind = 1;
  QApplication app(argc, argv);
  InstallQtMessageBoxHook();
  InstallInputEventFilter(&app);
  // The language table comes before any window; a missing table ends the
  // program here.
  LoadStringTable();
  // The application object has taken the user's locale; numbers stay with ".".
  if (!EnsureDecimalSettings()) return 1;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect r = screen->geometry();
    SetScreenScale(r.width(), r.height());
  }
  return 0;
}
