/*
 * Closes the sub-window W sits in, or W itself without one.
 */
#include "platform/ui/HostedWindow.h"

#include <QMdiSubWindow>
#include <QWidget>

void CloseHostedWindow(QWidget* W) {
  if (auto* Sub = qobject_cast<QMdiSubWindow*>(W->parentWidget()))
    Sub->close();
  else
    W->close();
}
