#include "platform/ui/NearestShortcut.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>
#include <QWidget>

namespace {

bool Holds(const QAction& A, const QKeySequence& Key) {
  return A.isEnabled() && A.isVisible() && A.shortcuts().contains(Key);
}

// The action for Key among Actions or in their sub-menus, in menu order.
QAction* InMenu(const QList<QAction*>& Actions, const QKeySequence& Key) {
  for (QAction* A : Actions) {
    if (!A->isEnabled() || !A->isVisible()) continue;
    if (QMenu* Sub = A->menu()) {
      if (QAction* Found = InMenu(Sub->actions(), Key)) return Found;
    } else if (A->shortcuts().contains(Key)) {
      return A;
    }
  }
  return nullptr;
}

// The action for Key that W holds itself or in its own menu bar; a
// widget-only key counts on the focused widget alone.
QAction* OwnAction(const QWidget& W, const QKeySequence& Key, bool Focused) {
  for (QAction* A : W.actions())
    if (Holds(*A, Key) && (Focused || A->shortcutContext() != Qt::WidgetShortcut)) return A;
  for (const QMenuBar* Bar : W.findChildren<QMenuBar*>(Qt::FindDirectChildrenOnly))
    if (QAction* Found = InMenu(Bar->actions(), Key)) return Found;
  return nullptr;
}

class TNearestShortcut : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::Shortcut || qobject_cast<QAction*>(Watched) == nullptr)
      return false;
    const auto* E = static_cast<QShortcutEvent*>(Event);
    if (!E->isAmbiguous()) return false;
    QAction* A = NearestShortcutAction(QApplication::focusWidget(), E->key());
    if (A == nullptr) return false;  // left to Qt, which says it is ambiguous
    A->activate(QAction::Trigger);
    return true;
  }
};

}  // namespace

QAction* NearestShortcutAction(QWidget* Focus, const QKeySequence& Key) {
  for (QWidget* W = Focus; W != nullptr; W = W->parentWidget()) {
    if (QAction* A = OwnAction(*W, Key, W == Focus)) return A;
    if (W->isWindow()) break;
  }
  return nullptr;
}

void InstallNearestShortcut(QCoreApplication* App) {
  static QObject* Installed = nullptr;
  if (Installed != nullptr) return;
  Installed = new TNearestShortcut(App);
  App->installEventFilter(Installed);
}
