// A modal window answered while the command that opens it runs, as a user
// answers it.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs Command; the first shown window of class T that comes up meanwhile
// is made the active window and handed to Answer (which must close it).
// False when none came.
template <class T>
bool WithModal(const std::function<void()>& Command, const std::function<void(T*)>& Answer) {
  bool Came = false;
  QTimer Poll;
  QObject::connect(&Poll, &QTimer::timeout, [&] {
    if (Came) return;
    for (QWidget* W : QApplication::topLevelWidgets())
      if (auto* D = dynamic_cast<T*>(W); D != nullptr && D->isVisible()) {
        Came = true;
        D->activateWindow();
        QApplication::setActiveWindow(D);
        QElapsedTimer Settle;
        Settle.start();
        do QApplication::processEvents(QEventLoop::AllEvents, 10);
        while (Settle.elapsed() < 10);
        Answer(D);
        return;
      }
  });
  Poll.start(15);
  Command();
  Poll.stop();
  return Came;
}
