#include "apps/common/AppStart.h"

#include <QScreen>

#include "apps/common/ProgramStart.h"
#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "foundation/Rotations.h"
#include "graphics3d/elements/Material.h"
#include "model/ModelServices.h"
#include "model/ui/ModelIdentHooks.h"
#include "platform/VectorState.h"
#include "platform/ui/PlatformUiStart.h"

TProgramStart StartProgram(int& argc, char** argv, const char* Name, int32_t Kind) {
  TProgramStart Start;
  if (!BeginProgramStart(argc, argv, Name, Kind)) return Start;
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
  if (!LoadProgramTexts(Start)) return Start;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect r = screen->geometry();
    SetScreenScale(r.width(), r.height());
  }
  // The shared pictures before any window, and the program's own picture on
  // every window it opens.
  Start.Icons = std::make_unique<TIconsDataModule>();
  QApplication::setWindowIcon(TIconsDataModule::ProgramIcon(Kind));
  // The display platform may leave the upper halves of the vector registers
  // in use (an X display does): every model computed after it would pay the
  // SSE transition penalty.
  ClearUpperVectorState();
  return Start;
}
