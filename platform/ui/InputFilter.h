// The application event filter that fills the key and mouse buffer
// (platform/KeyBuffer.h) while ProcessMessages runs.
#pragma once

#include <QObject>
#include <cstdint>

class QCoreApplication;

// Windows virtual-key code of a Qt key (letters and digits as their upper-
// case ASCII codes, keypad digits as digits); 255 for a key without one.
int32_t VirtualKeyOfQtKey(int qtKey);

class TInputEventFilter : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs one filter on the application (again: nothing happens). Input
// that nobody polled is dropped when the program next waits idle.
void InstallInputEventFilter(QCoreApplication* app);
