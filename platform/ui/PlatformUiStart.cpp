#include "platform/ui/PlatformUiStart.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include "platform/Beep.h"
#include "platform/Desktop.h"
#include "platform/ui/FileDialogFit.h"
#include "platform/ui/InputFilter.h"
#include "platform/ui/MessageBoxUi.h"
#include "platform/ui/NearestShortcut.h"
#include "platform/ui/TabKeys.h"

void InstallPlatformUiServices(QCoreApplication* app) {
  InstallQtMessageBoxHook();
  InstallInputEventFilter(app);
  // Hidden pages of tab widgets are passed over by the keys and the wheel.
  InstallTabKeys(app);
  // A key held twice goes to the action nearest the focus.
  InstallNearestShortcut(app);
  // Qt's file dialogs with columns as wide as their texts and dates in the
  // language of the translation.
  InstallFileDialogFit(app);
  SetBeepHook([] { QApplication::beep(); });
  // Files and folders by their paths, addresses as they are written.
  SetDesktopOpener([](const std::string& Target) {
    const QString T = QString::fromStdString(Target);
    return QDesktopServices::openUrl(T.startsWith('/') ? QUrl::fromLocalFile(T) : QUrl(T));
  });
}
