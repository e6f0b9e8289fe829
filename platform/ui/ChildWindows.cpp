#include "platform/ui/ChildWindows.h"

#include "platform/ui/TabKeys.h"

#include <QAction>
#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <utility>

namespace {

TChildWindowHost ChildWindowHost;

// The markers a kept sub-window carries: adopted, placed once, and the size
// and place its window gave itself before it was added.
constexpr const char* KeptProperty = "vxKeptChild";
constexpr const char* PlacedProperty = "vxPlacedChild";
constexpr const char* OwnSizeProperty = "vxOwnSize";
constexpr const char* OwnPlaceProperty = "vxOwnPlace";
// Set on a window or frame while its close event is being delivered.
constexpr const char* DeliveringProperty = "vxClosing";

// G moved (and, where it is larger, shrunk) into Room.
QRect FitInto(QRect G, const QRect& Room) {
  G.setWidth(std::min(G.width(), Room.width()));
  G.setHeight(std::min(G.height(), Room.height()));
  G.moveLeft(std::clamp(G.left(), Room.left(), Room.left() + Room.width() - G.width()));
  G.moveTop(std::clamp(G.top(), Room.top(), Room.top() + Room.height() - G.height()));
  return G;
}

QRect ScreenRoom(const QWidget& W) {
  QScreen* S = W.screen();
  if (S == nullptr) S = QGuiApplication::primaryScreen();
  return S != nullptr ? S->availableGeometry() : QRect();
}

// The enabled action of the window in Sub whose shortcut is the key.
QAction* OwnShortcut(const QMdiSubWindow& Sub, const QKeyEvent& Key) {
  const QWidget* W = Sub.widget();
  if (W == nullptr || Key.key() == 0 || Key.key() == Qt::Key_unknown) return nullptr;
  const QKeySequence Pressed(Key.keyCombination());
  for (QAction* A : W->actions())
    if (A->isEnabled() && A->shortcut() == Pressed) return A;
  return nullptr;
}

class TChildWindowKeeper : public QObject {
 public:
  explicit TChildWindowKeeper(QMdiArea* Area)
      : QObject(Area), FArea(Area), FViewport(Area->viewport()) {
    FViewport->installEventFilter(this);
    for (QMdiSubWindow* S : Area->subWindowList()) Adopt(S);
    connect(Area, &QMdiArea::subWindowActivated, this, [this] { RaiseStaysOnTop(); });
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // The viewport as it was kept: while the area is destroyed its children
    // still send events, and the area is no scroll area any more.
    if (Watched == FViewport) {
      // A new sub-window is polished as it is first shown, complete and with
      // its window set, before its layout sizes the window.
      if (Event->type() == QEvent::ChildPolished)
        if (auto* S = qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(Event)->child()))
          Adopt(S);
      return false;
    }
    if (auto* S = qobject_cast<QMdiSubWindow*>(Watched)) return SubWindowEvent(*S, Event);
    // A window of a sub-window closed: its frame goes with it.
    if (Event->type() == QEvent::Close)
      if (auto* W = qobject_cast<QWidget*>(Watched))
        if (auto* S = qobject_cast<QMdiSubWindow*>(W->parentWidget()); S && S->widget() == W)
          return WindowClose(*S, *W, Event);
    return false;
  }

 private:
  void Adopt(QMdiSubWindow* S) {
    if (S->property(KeptProperty).toBool()) return;
    S->setProperty(KeptProperty, true);
    S->setAttribute(Qt::WA_DeleteOnClose);
    S->installEventFilter(this);
    QWidget* W = S->widget();
    if (W == nullptr) return;
    if (W->testAttribute(Qt::WA_Resized)) S->setProperty(OwnSizeProperty, W->size());
    if (W->testAttribute(Qt::WA_Moved)) S->setProperty(OwnPlaceProperty, W->pos());
    W->installEventFilter(this);
    // A window deleted by its own code leaves no empty frame either.
    connect(W, &QObject::destroyed, S, [S] { S->deleteLater(); });
    if (S->isVisible()) Place(S);
  }

  // The close event is handed on here, so that the window's answer is
  // known before its frame is dealt with: a window that asks whether to save
  // runs a nested event loop, and nothing may decide for it meanwhile.
  static bool Deliver(QWidget& W, QEvent* Event) {
    if (W.property(DeliveringProperty).toBool()) return false;
    QPointer<QWidget> Alive(&W);
    W.setProperty(DeliveringProperty, true);
    QCoreApplication::sendEvent(&W, Event);
    if (Alive) Alive->setProperty(DeliveringProperty, QVariant());
    return true;
  }

  // The window agreed to close: its frame goes too, unless the frame's own
  // close asked it (the frame then goes by itself).
  static bool WindowClose(QMdiSubWindow& S, QWidget& W, QEvent* Event) {
    QPointer<QMdiSubWindow> Sub(&S);
    if (!Deliver(W, Event)) return false;
    if (Event->isAccepted() && Sub && !Sub->property(DeliveringProperty).toBool()) {
      Sub->hide();
      Sub->deleteLater();
    }
    return true;
  }

  bool SubWindowEvent(QMdiSubWindow& S, QEvent* Event) {
    switch (Event->type()) {
      case QEvent::Close:
        return Deliver(S, Event);
      case QEvent::Show:
        if (!S.property(PlacedProperty).toBool()) {
          S.setProperty(PlacedProperty, true);
          // After the code that showed it has set it up.
          QTimer::singleShot(0, &S, [this, Sub = &S] { Place(Sub); });
        }
        return false;
      case QEvent::ZOrderChange:
        // Another window raised (a click on it) goes below those that stay
        // on top.
        if (!StaysOnTop(S)) RaiseStaysOnTop();
        return false;
      case QEvent::ShortcutOverride:
        if (OwnShortcut(S, *static_cast<QKeyEvent*>(Event)) != nullptr) {
          Event->accept();
          return true;
        }
        return false;
      case QEvent::KeyPress:
        if (QAction* A = OwnShortcut(S, *static_cast<QKeyEvent*>(Event))) {
          A->trigger();
          return true;
        }
        return false;
      default:
        return false;
    }
  }

  static bool StaysOnTop(const QMdiSubWindow& S) {
    return S.windowFlags().testFlag(Qt::WindowStaysOnTopHint) && S.isVisible() && !S.isMinimized();
  }

  // The windows whose frames ask to stay on top (the pause window of a run)
  // raised over the others of the area.
  void RaiseStaysOnTop() {
    if (FRaising) return;
    FRaising = true;
    for (QMdiSubWindow* S : FArea->subWindowList(QMdiArea::StackingOrder))
      if (StaysOnTop(*S)) S->raise();
    FRaising = false;
  }

  void Place(QMdiSubWindow* S) {
    QWidget* W = S->widget();
    if (W != nullptr) {
      // The frame around the window's own size and at its own place.
      const QSize Frame = S->size() - W->size();
      const QVariant Size = S->property(OwnSizeProperty), Pos = S->property(OwnPlaceProperty);
      if (Size.isValid()) S->resize(S->size().expandedTo(Size.toSize() + Frame));
      if (Pos.isValid()) S->move(Pos.toPoint());
    }
    // Never smaller than what its controls need to show their texts whole
    // (a size set by the code that opened it may be), its pages' tabs
    // included (a tab bar's least size is that of its shortened tabs); the
    // area's edges still bound it.
    int Tabs = 0;
    for (const QTabBar* T : S->findChildren<QTabBar*>())
      if (T->isVisibleTo(S) && T->elideMode() != Qt::ElideNone)
        Tabs = std::max(Tabs, T->sizeHint().width() - T->width());
    S->resize(QSize(S->width() + Tabs, S->height()).expandedTo(S->minimumSizeHint()));
    PlaceSubWindowInside(*S);
  }

  QMdiArea* FArea;
  QObject* FViewport;
  bool FRaising = false;
};

}  // namespace

QRect VisibleAreaRect(const QMdiArea& Area) {
  const QWidget* V = Area.viewport();
  if (!V->isVisible()) return {};
  return QRect(V->mapToGlobal(QPoint(0, 0)), V->size()) & ScreenRoom(*V);
}

void PlaceWindowInside(QWidget& Window, const QRect& Room) {
  if (Room.width() <= 0 || Room.height() <= 0) return;
  const QRect Frame = Window.frameGeometry();
  const QSize Border = Frame.size() - Window.size();
  const QRect G = FitInto(Frame, Room);
  if (G.size() != Frame.size()) Window.resize(G.size() - Border);
  if (G.topLeft() != Frame.topLeft()) Window.move(G.topLeft());
}

void PlaceSubWindowInside(QMdiSubWindow& Sub) {
  QMdiArea* Area = Sub.mdiArea();
  if (Area == nullptr) return;
  const QRect Global = VisibleAreaRect(*Area);
  if (Global.width() <= 0 || Global.height() <= 0) return;
  const QRect Room(Area->viewport()->mapFromGlobal(Global.topLeft()), Global.size());
  const QRect G = FitInto(Sub.geometry(), Room);
  if (G != Sub.geometry()) Sub.setGeometry(G);
}

QWidget* WindowFrame(QWidget* Window) {
  if (Window == nullptr) return nullptr;
  if (auto* S = qobject_cast<QMdiSubWindow*>(Window->parentWidget()))
    if (S->widget() == Window) return S;
  return Window;
}

bool CloseWindowWithFrame(QWidget* Window) {
  QWidget* F = WindowFrame(Window);
  return F == nullptr || F->close();
}

void BringWindowToFront(QWidget* Window) {
  QWidget* F = WindowFrame(Window);
  if (F == nullptr) return;
  if (auto* S = qobject_cast<QMdiSubWindow*>(F)) {
    if (S->isMinimized()) S->showNormal();
    if (QMdiArea* A = S->mdiArea()) A->setActiveSubWindow(S);
    S->raise();
    return;
  }
  if (F->isMinimized()) F->showNormal();
  F->raise();
  F->activateWindow();
}

void KeepChildWindows(QMdiArea* Area) {
  if (Area == nullptr || Area->property(KeptProperty).toBool()) return;
  Area->setProperty(KeptProperty, true);
  new TChildWindowKeeper(Area);
  // Ctrl+Tab steps the pages of a child window's tab widget before the area
  // takes it to step through its child windows.
  if (QCoreApplication::instance() != nullptr &&
      QCoreApplication::instance()->property("vxTabKeys").toBool())
    InstallTabKeys(QCoreApplication::instance());
}

void SetChildWindowHost(TChildWindowHost Host) { ChildWindowHost = std::move(Host); }

void ShowChildWindow(QWidget* Window, Qt::WindowFlags Flags) {
  if (Window == nullptr) return;
  if (ChildWindowHost.Show && ChildWindowHost.Show(Window, Flags)) return;
  Window->show();
}

QWidget* ChildWindowOwner() { return ChildWindowHost.Owner ? ChildWindowHost.Owner() : nullptr; }

void ShowOverMainWindow(QWidget& Window) {
  const bool First = !Window.property(PlacedProperty).toBool();
  Window.setProperty(PlacedProperty, true);
  Window.show();
  const QRect Room = ChildWindowHost.Room ? ChildWindowHost.Room() : QRect();
  if (Room.width() <= 0 || Room.height() <= 0) return;
  if (First) {
    QRect G = Window.frameGeometry();
    G.moveCenter(Room.center());
    Window.move(G.topLeft());
  }
  PlaceWindowInside(Window, Room);
}
