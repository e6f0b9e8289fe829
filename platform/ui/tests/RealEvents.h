// Real mouse events for the window tests: clicks where a user clicks.
#pragma once

#include <QCheckBox>
#include <QPoint>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>
#include <QWindow>

// A left click at At of W: by default its middle, on a check or radio box
// its mark (the middle of a wide box may lie beyond its short text).
inline void ClickControl(QWidget* W, QPoint At = {}) {
  if (At.isNull()) {
    const bool Box = qobject_cast<QCheckBox*>(W) || qobject_cast<QRadioButton*>(W);
    At = Box ? QPoint(W->height() / 2, W->height() / 2) : W->rect().center();
  }
  QTest::mouseClick(W, Qt::LeftButton, Qt::NoModifier, At);
}

// A left click at At of W sent to W's window as the window system sends it:
// a window that a modal window blocks does not take it (a click sent to the
// widget itself would reach it all the same).
inline void ClickThroughWindow(QWidget* W, QPoint At = {}) {
  if (At.isNull()) At = W->rect().center();
  QWindow* Win = W->window()->windowHandle();
  if (Win == nullptr) {
    QTest::mouseClick(W, Qt::LeftButton, Qt::NoModifier, At);
    return;
  }
  QTest::mouseClick(Win, Qt::LeftButton, Qt::NoModifier, Win->mapFromGlobal(W->mapToGlobal(At)));
}

// A left click on the tab of page Page of T.
inline void ClickTab(QTabWidget* T, int Page) {
  QTest::mouseClick(T->tabBar(), Qt::LeftButton, Qt::NoModifier,
                    T->tabBar()->tabRect(Page).center());
}
