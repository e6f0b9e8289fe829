#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>

#include "foundation/LangTable.h"
#include "platform/ui/tests/UiTestApp.h"

// The widget application of the test process, with the language table.
inline QApplication* EnsureUiTestApp() {
  QApplication* app = EnsureWidgetApp();
  static bool loaded =
      LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
  (void)loaded;
  return app;
}

// Runs step on the modal window of type T once it is shown.
template <typename T>
void WhenModal(std::function<void(T*)> step) {
  QTimer::singleShot(0, [step] {
    auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!w) {
      WhenModal<T>(step);
      return;
    }
    step(w);
  });
}

// Saves a picture of the window for a look at it.
inline void SaveShot(QWidget* w, const std::string& name) {
  w->grab().save(QString::fromStdString("/tmp/vx_" + name + ".png"));
}
