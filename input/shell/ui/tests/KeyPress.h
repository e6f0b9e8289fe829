// Keys and typing as the platform delivers them to VxInput's windows: a key
// offered to the shortcuts of the active window first, and text typed into
// the widget that has the focus.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
// Declares qt_sendShortcutOverrideEvent, which offers a key to the
// shortcuts of the active window as the platform does before it delivers
// the key (QtGui).
#include <QTest>
#include <QWidget>

namespace KeyPress {

// Key (with Mods) pressed in Window: the shortcuts of the active window
// first; a key no shortcut takes goes to the focus widget (Window when the
// focus is elsewhere), with the Text the platform gives the key (X11 gives
// Alt+X the text "x"). True when a shortcut took it.
inline bool Press(QWidget* Window, int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier,
                  const QString& Text = QString()) {
  QApplication::processEvents();
  QApplication::setActiveWindow(Window);
  QWidget* Focus = QApplication::focusWidget();
  QObject* Target = Focus != nullptr && Window->isAncestorOf(Focus) ? Focus : Window;
  if (qt_sendShortcutOverrideEvent(Target, 0, Key, Mods, Text)) return true;
  QKeyEvent Down(QEvent::KeyPress, Key, Mods, Text);
  QApplication::sendEvent(Target, &Down);
  QKeyEvent Up(QEvent::KeyRelease, Key, Mods, Text);
  QApplication::sendEvent(Target, &Up);
  return false;
}

// Text typed into Field, which has the focus, over what it shows selected.
inline void Type(QWidget* Field, const QString& Text) {
  for (const QChar C : Text) {
    QKeyEvent Down(QEvent::KeyPress, 0, Qt::NoModifier, QString(C));
    QApplication::sendEvent(Field, &Down);
    QKeyEvent Up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(C));
    QApplication::sendEvent(Field, &Up);
  }
}

}  // namespace KeyPress
