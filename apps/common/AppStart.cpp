#include "apps/common/AppStart.h"

#include <QScreen>
#include <cstdio>
#include <cstring>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/Rotations.h"
#include "graphics3d/elements/Material.h"
#include "model/ModelServices.h"
#include "model/ui/ModelIdentHooks.h"
#include "platform/Messages.h"
#include "platform/VectorState.h"
#include "platform/ui/PlatformUiStart.h"
#include "platform/ui/QtTranslation.h"

namespace {

constexpr int32_t TextNoQtTranslation = 91102;

}  // namespace

TProgramStart StartProgram(int& argc, char** argv, const char* Name, int32_t Kind) {
  TProgramStart Start;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s %s\n", Name, VX_VERSION);
      return Start;
    }
  }
  ProgramKind = Kind;
  // Batch (/b) and silent server (/s) runs have nobody to answer a box, not
  // even the one of a broken installation below. Argument 1 is the model.
  for (int i = 2; i < argc; ++i) {
    const char* a = argv[i];
    if ((a[0] == '/' || a[0] == '-') && (a[1] == 'b' || a[1] == 'B' || a[1] == 's' || a[1] == 'S'))
      SetSilentMessageBoxes(true);
  }
  Start.App = std::make_unique<QApplication>(argc, argv);
  // Every hook by which a lower target reaches a higher one, one start-up
  // routine per target, lowest first (docs/hooks.md).
  InstallPlatformUiServices(Start.App.get());
  InstallVectorServices();
  InstallMessageLogHooks();
  InstallMeshDisplayListDeleter();
  InstallModelServices();
  InstallModelIdentifierHooks();
  // The language table comes before any window; a missing table ends the
  // program here.
  LoadStringTable();
  // Qt's own texts (standard buttons, file dialogs) follow the table: the
  // table names its language. A language whose translation Qt lacks leaves
  // them English, and the log says so.
  const std::string Language = TableLanguage();
  if (!Language.empty() && Language != "en" && !InstallQtTranslation(Language))
    AddLogLine(FormatText(LoadString(TextNoQtTranslation), {Language, QtTranslationFolder()}));
  // The application object has taken the user's locale; numbers stay with ".".
  if (!EnsureDecimalSettings()) {
    Start.App.reset();
    Start.ExitCode = 1;
    return Start;
  }
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect r = screen->geometry();
    SetScreenScale(r.width(), r.height());
  }
  // The display platform may leave the upper halves of the vector registers
  // in use (an X display does): every model computed after it would pay the
  // SSE transition penalty.
  ClearUpperVectorState();
  return Start;
}
