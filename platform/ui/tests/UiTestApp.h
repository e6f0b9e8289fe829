#pragma once

#include <QApplication>

// One widget application for the tests of this process.
inline QApplication* EnsureWidgetApp() {
  if (!QApplication::instance()) {
    static int argc = 1;
    static char name[] = "vx_platform_ui_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  return qobject_cast<QApplication*>(QApplication::instance());
}
