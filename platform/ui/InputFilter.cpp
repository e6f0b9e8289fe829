#include "platform/ui/InputFilter.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>

#include "platform/KeyBuffer.h"

int32_t VirtualKeyOfQtKey(int k) {
  if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return k;
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return VK_F1 + (k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Shift:
      return VK_SHIFT;
    case Qt::Key_Control:
      return VK_CONTROL;
    case Qt::Key_Alt:
      return VK_MENU;
    case Qt::Key_Pause:
      return VK_PAUSE;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Delete:
      return VK_DELETE;
    default:
      return 255;
  }
}

bool TInputEventFilter::eventFilter(QObject* watched, QEvent* event) {
  TKeyBuffer& buf = TKeyBuffer::Instance();
  const int32_t level = buf.CaptureLevel();
  if (level < 0 || QThread::currentThread() != thread() ||
      QThread::currentThread()->loopLevel() != level)
    return QObject::eventFilter(watched, event);

  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // Taken as an ordinary key, so that no shortcut fires meanwhile.
      event->accept();
      return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      // Seen first at the window; kept here and not delivered further.
      const auto* ke = static_cast<QKeyEvent*>(event);
      buf.PushKey(VirtualKeyOfQtKey(ke->key()), event->type() == QEvent::KeyPress);
      return true;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress: {
      // Mouse events are still delivered (a Stop button must work); they are
      // noted once, at the window that receives them first.
      if (!watched->isWindowType()) break;
      const auto* me = static_cast<QMouseEvent*>(event);
      if (event->type() == QEvent::MouseButtonPress && me->button() != Qt::LeftButton) break;
      const QPoint p = me->position().toPoint();
      buf.Push(
          {event->type() == QEvent::MouseMove ? TInputKind::MouseMove : TInputKind::MouseLeftDown,
           0, p.x(), p.y()});
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void InstallInputEventFilter(QCoreApplication* app) {
  static QPointer<TInputEventFilter> filter;
  if (!app || filter) return;
  filter = new TInputEventFilter(app);
  app->installEventFilter(filter);
  // Input kept during one stretch of long work belongs to it: once the
  // program waits idle again, what was not polled is dropped, so that a key
  // pressed long ago does not stop the next run at once.
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(app->thread())) {
    QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, filter, [] {
      TKeyBuffer& buf = TKeyBuffer::Instance();
      if (buf.CaptureLevel() < 0) buf.Clear();
    });
  }
}
