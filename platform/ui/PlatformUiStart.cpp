#include "platform/ui/PlatformUiStart.h"

#include <QApplication>

#include "platform/Beep.h"
#include "platform/ui/InputFilter.h"
#include "platform/ui/MessageBoxUi.h"

void InstallPlatformUiServices(QCoreApplication* app) {
  InstallQtMessageBoxHook();
  InstallInputEventFilter(app);
  SetBeepHook([] { QApplication::beep(); });
}
