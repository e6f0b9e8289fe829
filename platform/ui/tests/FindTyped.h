// Widgets found by their C++ type.
#pragma once

#include <QObject>

// The descendants of Parent of class T, found by their C++ type: a class
// without a meta-object of its own is taken by Qt's findChild for its
// nearest base that has one, so findChild<T*> would hand out any widget.
template <class T>
QList<T*> FindTyped(const QObject* Parent) {
  QList<T*> Found;
  for (QObject* O : Parent->findChildren<QObject*>())
    if (auto* X = dynamic_cast<T*>(O)) Found.append(X);
  return Found;
}
