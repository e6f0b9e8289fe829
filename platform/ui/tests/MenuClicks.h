// A command chosen with the mouse in a main window's menu bar, as a user
// chooses it: a click on the menu's title opens it, a click on a
// sub-menu's item opens the sub-menu, a click on the command runs it. The
// clicks go to the widgets; the display's pointer is not moved.
#pragma once

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <functional>
#include <vector>

// The way from the menu bar of F to A: a title of the bar, then each item
// of the menu before; empty when A is in no menu of the bar.
inline std::vector<QAction*> MenuPathTo(QMainWindow& F, const QAction* A) {
  std::vector<QAction*> Path;
  std::function<bool(const QList<QAction*>&)> Find = [&](const QList<QAction*>& Level) {
    for (QAction* X : Level) {
      Path.push_back(X);
      if (X == A) return true;
      if (X->menu() != nullptr && Find(X->menu()->actions())) return true;
      Path.pop_back();
    }
    return false;
  };
  Find(F.menuBar()->actions());
  return Path;
}

// Chooses A through its menus with the mouse; false when a menu on the way
// did not open or A is in no menu.
inline bool ChooseInMenus(QMainWindow& F, const QAction* A) {
  const std::vector<QAction*> Path = MenuPathTo(F, A);
  if (Path.size() < 2) return false;
  auto Opened = [](QMenu* M) {
    QElapsedTimer T;
    T.start();
    while (!M->isVisible() && T.elapsed() < 2000)
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    return M->isVisible();
  };
  QMenuBar* Bar = F.menuBar();
  QTest::mouseClick(Bar, Qt::LeftButton, {}, Bar->actionGeometry(Path[0]).center());
  QMenu* Menu = Path[0]->menu();
  if (Menu == nullptr || !Opened(Menu)) return false;
  for (size_t i = 1; i < Path.size(); ++i) {
    QMenu* Sub = Path[i]->menu();
    QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(Path[i]).center());
    if (Sub == nullptr) break;
    Menu = Sub;
    if (!Opened(Menu)) return false;
  }
  QApplication::processEvents();
  return true;
}
