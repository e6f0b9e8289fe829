#include "platform/ui/PlatformUiStart.h"

#include <QApplication>

#include "platform/Beep.h"
#include "platform/ui/InputFilter.h"
#include "platform/ui/MessageBoxUi.h"
#include "platform/ui/TabKeys.h"

void InstallPlatformUiServices(QCoreApplication* app) {
  InstallQtMessageBoxHook();
  InstallInputEventFilter(app);
  // Hidden pages of tab widgets are passed over by the keys and the wheel.
  InstallTabKeys(app);
  SetBeepHook([] { QApplication::beep(); });
}
