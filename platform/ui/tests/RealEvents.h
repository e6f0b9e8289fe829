// Real mouse events for the window tests: clicks where a user clicks.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDockWidget>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QObject>
#include <QPoint>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <vector>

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

// The items Path of the pop-up menu that comes up next, picked one level
// at a time by the mouse: a sub-menu's item is clicked and opens it, then
// its own item is clicked. The watch ends with Owner or the last pick.
inline void PickWhenItPopsUp(QObject* Owner, const std::vector<QString>& Path) {
  auto* T = new QTimer(Owner);
  auto Level = std::make_shared<size_t>(0);
  QObject::connect(T, &QTimer::timeout, [T, Path, Level] {
    auto* M = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (M == nullptr || !M->isVisible() || *Level >= Path.size()) return;
    QAction* Hit = nullptr;
    for (QAction* A : M->actions())
      if (A->text() == Path[*Level] && A->isVisible() && A->isEnabled()) Hit = A;
    if (Hit == nullptr) return;  // the upper level's menu, its sub-menu not up yet
    const QPoint At = M->actionGeometry(Hit).center();
    QTest::mouseMove(M, At);
    QTest::mouseClick(M, Qt::LeftButton, Qt::NoModifier, At);
    if (++*Level == Path.size()) T->deleteLater();
  });
  T->start(20);
}

// Name typed into the file-name field of a file dialog D (over what it
// shows), then Key: a completion list that the typing opened is closed
// first, as a user closes it, so that the key reaches the dialog. False
// when D has no such field.
inline bool TypeIntoFileDialog(QDialog* D, const QString& Name, Qt::Key Key) {
  auto* Edit = D->findChild<QLineEdit*>("fileNameEdit");
  if (Edit == nullptr) return false;
  // The field must have the focus, as under the user's keys: the dialog
  // rewrites a field without it from its list's selection while the keys
  // arrive.
  D->activateWindow();
  Edit->setFocus();
  if (!QTest::qWaitFor([Edit] { return Edit->hasFocus(); }, 2000)) return false;
  Edit->selectAll();
  QTest::keyClicks(Edit, Name);
  // The folder's listing comes in the background and may open the
  // completion list late, taking the key: it is closed and the key pressed
  // again, as a user does, for up to five seconds of the clock (the listing
  // is slow on a loaded or instrumented build).
  const QDeadlineTimer Deadline(5000);
  for (int Tries = 0; D->isVisible() && (Tries == 0 || !Deadline.hasExpired()); ++Tries) {
    QTest::qWait(Tries == 0 ? 0 : 100);
    if (QCompleter* C = Edit->completer();
        C != nullptr && C->popup() != nullptr && C->popup()->isVisible())
      QTest::keyClick(C->popup(), Qt::Key_Escape);
    QTest::keyClick(Edit, Key);
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter) break;
  }
  return true;
}

// A click on the close box of Window's frame, where the user clicks it: the
// title bar's close button of its sub-window in an area (the pointer moved
// over it first, as the frame takes a click only on the button it hovers),
// the close button of its dock, or, for a window of its own, the window
// system's request to close it (the window manager draws that box).
inline void ClickCloseBox(QWidget* Window) {
  if (auto* Sub = qobject_cast<QMdiSubWindow*>(Window->parentWidget());
      Sub != nullptr && Sub->widget() == Window) {
    QStyleOptionTitleBar O;
    O.initFrom(Sub);
    O.subControls = QStyle::SC_All;
    O.titleBarFlags = Sub->windowFlags();
    O.titleBarState = Sub->windowState();
    const int Border = Sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, Sub);
    O.rect = QRect(Border, Border, Sub->width() - 2 * Border,
                   Sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &O, Sub));
    const QPoint At =
        Sub->style()
            ->subControlRect(QStyle::CC_TitleBar, &O, QStyle::SC_TitleBarCloseButton, Sub)
            .center();
    QTest::mouseMove(Sub, At);
    QMouseEvent Move(QEvent::MouseMove, QPointF(At), Sub->mapToGlobal(QPointF(At)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Sub, &Move);
    QTest::mouseClick(Sub, Qt::LeftButton, Qt::NoModifier, At);
    return;
  }
  if (auto* Dock = qobject_cast<QDockWidget*>(Window->parentWidget())) Window = Dock;
  if (auto* Dock = qobject_cast<QDockWidget*>(Window)) {
    if (auto* B = Dock->findChild<QAbstractButton*>("qt_dockwidget_closebutton")) {
      QTest::mouseClick(B, Qt::LeftButton, Qt::NoModifier, B->rect().center());
      return;
    }
  }
  if (QWindow* Win = Window->window()->windowHandle()) Win->close();
}
