/*
 * Replaces Qt's English captions in sub-window menus: at once for windows already in the area, and
 * through an event filter on its viewport for later ones. Both paths end in WordWindowMenu.
 */
#include "platform/ui/MdiWindowMenu.h"

#include <QAction>
#include <QChildEvent>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QString>

namespace {

// Qt's captions of the window menu and the programs' ones.
struct TMenuWord {
  const char* Qt;
  const char* Caption;
};
constexpr TMenuWord MdiMenuWords[] = {
    {"&Restore", "&Восстановить"}, {"&Move", "&Переместить"},
    {"&Size", "&Размер"},          {"Mi&nimize", "&Свернуть"},
    {"Ma&ximize", "Р&азвернуть"},  {"Stay on &Top", "&Поверх других окон"},
    {"&Close", "&Закрыть"},
};

class TMdiMenuFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* Watched, QEvent* E) override {
    // ChildAdded can arrive while the child is still being constructed, when the cast fails;
    // ChildPolished follows once it is complete.
    if (E->type() == QEvent::ChildAdded || E->type() == QEvent::ChildPolished)
      if (auto* W = qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(E)->child()))
        WordWindowMenu(W);
    return QObject::eventFilter(Watched, E);
  }
};

}  // namespace

void WordWindowMenu(QMdiSubWindow* Window) {
  if (Window == nullptr || Window->systemMenu() == nullptr) return;
  // Texts match whole, ampersand included, so "&Close" is replaced once and a repeated call finds
  // nothing to change.
  for (QAction* A : Window->systemMenu()->actions())
    for (const TMenuWord& W : MdiMenuWords)
      if (A->text() == QLatin1String(W.Qt)) A->setText(QString::fromUtf8(W.Caption));
}

void UseRussianWindowMenus(QMdiArea* Area) {
  // Sub-windows are children of the viewport, not of Area itself.
  Area->viewport()->installEventFilter(new TMdiMenuFilter(Area));
  for (QMdiSubWindow* W : Area->subWindowList()) WordWindowMenu(W);
}
