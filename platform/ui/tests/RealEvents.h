// Real mouse events for the window tests: clicks where a user clicks.
#pragma once

#include <QCheckBox>
#include <QPoint>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

// A left click at At of W: by default its middle, on a check or radio box
// its mark (the middle of a wide box may lie beyond its short text).
inline void ClickControl(QWidget* W, QPoint At = {}) {
  if (At.isNull()) {
    const bool Box = qobject_cast<QCheckBox*>(W) || qobject_cast<QRadioButton*>(W);
    At = Box ? QPoint(W->height() / 2, W->height() / 2) : W->rect().center();
  }
  QTest::mouseClick(W, Qt::LeftButton, Qt::NoModifier, At);
}

// A left click on the tab of page Page of T.
inline void ClickTab(QTabWidget* T, int Page) {
  QTest::mouseClick(T->tabBar(), Qt::LeftButton, Qt::NoModifier,
                    T->tabBar()->tabRect(Page).center());
}
