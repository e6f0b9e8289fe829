// The rules of a main window's child windows: placed wholly inside the
// visible part of the area at their own size, gone with their frame, their
// own shortcuts first; and the page keys of tab widgets passing over hidden
// pages.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>
#include <memory>
#include <set>

#include "UiTestApp.h"
#include "platform/ui/ChildWindows.h"
#include "platform/ui/TabKeys.h"

namespace {

void PumpChildWindows() {
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

class ChildWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    Main = std::make_unique<QMainWindow>();
    Area = new QMdiArea;
    Main->setCentralWidget(Area);
    Main->resize(700, 500);
    Main->move(0, 0);
    KeepChildWindows(Area);
    KeepChildWindows(Area);  // once only
    Main->show();
    PumpChildWindows();
  }
  // The visible part of the area in the area's viewport coordinates.
  QRect Room() const {
    const QWidget* V = Area->viewport();
    const QRect Global =
        QRect(V->mapToGlobal(QPoint(0, 0)), V->size()) & V->screen()->availableGeometry();
    return QRect(V->mapFromGlobal(Global.topLeft()), Global.size());
  }
  QMdiSubWindow* Add(QWidget* W) {
    QMdiSubWindow* S = Area->addSubWindow(W);
    W->show();
    PumpChildWindows();
    return S;
  }
  std::unique_ptr<QMainWindow> Main;
  QMdiArea* Area = nullptr;
};

// Windows that sized or placed themselves before they were added keep that
// where the area has room, and every window ends wholly inside the visible
// part of the area: one moved out past an edge comes back, one larger than
// the area is made smaller.
TEST_F(ChildWindowsTest, WindowsOpenWhollyInsideTheAreaAtTheirOwnSize) {
  struct TCase {
    QSize Own;     // resized before it was added (empty: not)
    QPoint Place;  // moved before it was added (-1: not)
    QPoint After;  // the frame moved after the area placed it (-1: not)
  };
  const TCase Cases[] = {
      {{400, 250}, {-1, -1}, {-1, -1}},     {{}, {30, 40}, {-1, -1}},
      {{}, {-1, -1}, {600, 420}},           {{2000, 1500}, {-1, -1}, {-1, -1}},
      {{300, 200}, {5000, 5000}, {-1, -1}},
  };
  const QRect R = Room();
  ASSERT_GT(R.width(), 300);
  for (const TCase& C : Cases) {
    auto* W = new QLabel("window");
    if (C.Own.isValid()) W->resize(C.Own);
    if (C.Place.x() >= 0) W->move(C.Place);
    QMdiSubWindow* S = Area->addSubWindow(W);
    if (C.After.x() >= 0) S->move(C.After);
    W->show();
    PumpChildWindows();
    EXPECT_TRUE(R.contains(S->geometry()))
        << S->geometry().x() << "," << S->geometry().y() << " " << S->width() << "x" << S->height();
    if (C.Own.isValid() && C.Own.width() < R.width() && C.Own.height() < R.height()) {
      EXPECT_GE(W->width(), C.Own.width());
      EXPECT_GE(W->height(), C.Own.height());
    }
    if (C.Place == QPoint(30, 40)) {
      EXPECT_EQ(S->pos(), C.Place);
    }
    S->close();
    PumpChildWindows();
  }
}

// A window closed by its own code, or deleted, takes its frame along; a
// window that refuses to close keeps it; closing with the frame asks the
// window once.
TEST_F(ChildWindowsTest, ClosingAWindowClosesItsFrame) {
  QPointer<QMdiSubWindow> Closed = Add(new QLabel("closed"));
  Closed->widget()->close();
  PumpChildWindows();
  EXPECT_TRUE(Closed.isNull());

  auto* Deleted = new QLabel("deleted");
  QPointer<QMdiSubWindow> Frame = Add(Deleted);
  delete Deleted;
  PumpChildWindows();
  EXPECT_TRUE(Frame.isNull());

  struct TRefusing : QLabel {
    int Asked = 0;
    bool Allow = false;
    void closeEvent(QCloseEvent* E) override {
      ++Asked;
      if (Allow)
        E->accept();
      else
        E->ignore();
    }
  };
  auto* R = new TRefusing;
  QPointer<QMdiSubWindow> Kept = Add(R);
  R->close();
  PumpChildWindows();
  ASSERT_FALSE(Kept.isNull());
  EXPECT_TRUE(Kept->isVisible());
  EXPECT_FALSE(CloseWindowWithFrame(R));
  EXPECT_EQ(R->Asked, 2);
  R->Allow = true;
  EXPECT_TRUE(CloseWindowWithFrame(R));
  PumpChildWindows();
  EXPECT_TRUE(Kept.isNull());
  EXPECT_TRUE(Area->subWindowList().isEmpty());
}

// F9 of a child window (the pause window's "continue") comes before the
// main window's F9 while the focus is inside the child (two window
// shortcuts of one key are otherwise ambiguous and neither runs); a disabled
// action of the child leaves the key to the main window. The key goes
// through the application's shortcut handling as a typed key does.
TEST_F(ChildWindowsTest, TheWindowsOwnShortcutComesFirst) {
  int MainHits = 0, ChildHits = 0;
  auto* MainAction = new QAction("main", Main.get());
  MainAction->setShortcut(Qt::Key_F9);
  Main->addAction(MainAction);
  QObject::connect(MainAction, &QAction::triggered, [&] { ++MainHits; });
  auto* W = new QWidget;
  auto* Edit = new QLineEdit(W);
  auto* Own = new QAction("own", W);
  Own->setShortcut(Qt::Key_F9);
  W->addAction(Own);
  QObject::connect(Own, &QAction::triggered, [&] { ++ChildHits; });
  Add(W);
  Main->activateWindow();
  Edit->setFocus();
  PumpChildWindows();
  auto Press = [&] {
    QKeyEvent Key(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
    QApplication::sendEvent(Edit, &Key);
  };
  Press();
  EXPECT_EQ(ChildHits, 1);
  EXPECT_EQ(MainHits, 0);
  Own->setEnabled(false);
  Press();
  EXPECT_EQ(ChildHits, 1);
  EXPECT_EQ(MainHits, 1);
}

// The host shows a window in the area; without a host, or when it declines
// (the main window not on screen), the window is shown on its own. A window
// of its own shown over the main window lies inside the host's room.
TEST_F(ChildWindowsTest, TheHostShowsChildWindowsAndPlacesWindowsOfTheirOwn) {
  auto* Alone = new QLabel("alone");
  Alone->setAttribute(Qt::WA_DeleteOnClose);
  ShowChildWindow(Alone);
  EXPECT_TRUE(Alone->isWindow());
  EXPECT_TRUE(Alone->isVisible());
  Alone->close();
  bool OnScreen = true;
  SetChildWindowHost({[&](QWidget* W, Qt::WindowFlags Flags) {
                        if (!OnScreen) return false;
                        Area->addSubWindow(W, Flags);
                        W->show();
                        return true;
                      },
                      [&]() -> QWidget* { return Main.get(); },
                      [&] { return VisibleAreaRect(*Area); }});
  auto* Child = new QLabel("child");
  ShowChildWindow(Child, Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* S = qobject_cast<QMdiSubWindow*>(Child->parentWidget());
  ASSERT_NE(S, nullptr);
  EXPECT_FALSE(S->windowFlags() & Qt::WindowCloseButtonHint);
  OnScreen = false;
  auto* Declined = new QLabel("declined");
  Declined->setAttribute(Qt::WA_DeleteOnClose);
  ShowChildWindow(Declined);
  EXPECT_TRUE(Declined->isWindow());
  Declined->close();

  EXPECT_EQ(ChildWindowOwner(), Main.get());
  QWidget Own(ChildWindowOwner(), Qt::Window);
  Own.resize(5000, 120);
  Own.move(-400, -300);
  ShowOverMainWindow(Own);
  PumpChildWindows();
  const QRect R = VisibleAreaRect(*Area);
  EXPECT_TRUE(R.contains(Own.frameGeometry()))
      << Own.frameGeometry().x() << "," << Own.frameGeometry().y() << " in " << R.x() << ","
      << R.y() << " " << R.width() << "x" << R.height();
  SetChildWindowHost({});
  EXPECT_EQ(ChildWindowOwner(), nullptr);
}

// A window whose frame asks to stay on top stays above the others of the
// area: a click on another window's title, or that window brought to the
// front, makes it the active one but leaves it below; minimised, the window
// that stays on top lets the others be raised.
TEST_F(ChildWindowsTest, AWindowThatStaysOnTopStaysAboveTheOthers) {
  QMdiSubWindow* Other = Add(new QLabel("other"));
  auto* Above = new QLabel("above");
  QMdiSubWindow* A = Area->addSubWindow(
      Above, Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  Above->show();
  PumpChildWindows();
  const auto Top = [&] { return Area->subWindowList(QMdiArea::StackingOrder).last(); };
  ASSERT_EQ(Top(), A);
  // (A click activates a window of the active main window.)
  Main->activateWindow();
  QApplication::setActiveWindow(Main.get());
  PumpChildWindows();
  const int Border = Other->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
  QTest::mouseClick(Other, Qt::LeftButton, {}, QPoint(Other->width() / 3, Border + 4));
  PumpChildWindows();
  EXPECT_EQ(Area->activeSubWindow(), Other);
  EXPECT_EQ(Top(), A);
  BringWindowToFront(Other->widget());
  PumpChildWindows();
  EXPECT_EQ(Area->activeSubWindow(), Other);
  EXPECT_EQ(Top(), A);
  A->showMinimized();
  PumpChildWindows();
  Other->raise();
  PumpChildWindows();
  EXPECT_EQ(Top(), Other);
}

// Ctrl+Tab, Ctrl+Shift+Tab, the arrow keys and the wheel step over the
// hidden pages of a tab widget (and over disabled ones, as Qt does).
TEST(TabKeys, TheKeysAndTheWheelPassOverHiddenPages) {
  InstallTabKeys(EnsureWidgetApp());
  QTabWidget T;
  for (const char* P : {"0", "1", "2", "3", "4"}) T.addTab(new QLabel(P), P);
  T.setTabVisible(1, false);
  T.setTabVisible(3, false);
  T.show();
  PumpChildWindows();
  QTabBar* Bar = T.tabBar();
  auto Key = [](QWidget* To, int K, Qt::KeyboardModifiers M) {
    QKeyEvent E(QEvent::KeyPress, K, M);
    QApplication::sendEvent(To, &E);
  };
  auto Wheel = [&](int Delta) {
    QWheelEvent E(QPointF(5, 5), Bar->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, Delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Bar, &E);
  };
  std::vector<int> Seen;
  for (int i = 0; i < 4; ++i) {
    Key(&T, Qt::Key_Tab, Qt::ControlModifier);
    Seen.push_back(T.currentIndex());
  }
  EXPECT_EQ(Seen, (std::vector<int>{2, 4, 0, 2}));
  Key(&T, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(T.currentIndex(), 0);
  Key(&T, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(T.currentIndex(), 4);
  Key(Bar, Qt::Key_Left, Qt::NoModifier);
  EXPECT_EQ(T.currentIndex(), 2);
  Key(Bar, Qt::Key_Left, Qt::NoModifier);
  EXPECT_EQ(T.currentIndex(), 0);
  Key(Bar, Qt::Key_Left, Qt::NoModifier);  // no wrap at the first page
  EXPECT_EQ(T.currentIndex(), 0);
  Key(Bar, Qt::Key_Right, Qt::NoModifier);
  EXPECT_EQ(T.currentIndex(), 2);
  Wheel(-120);
  EXPECT_EQ(T.currentIndex(), 4);
  Wheel(120);
  EXPECT_EQ(T.currentIndex(), 2);
  T.setTabEnabled(4, false);
  Key(&T, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(T.currentIndex(), 0);
  EXPECT_EQ(NextShownTab(*Bar, 2, 1, false), -1);
}

}  // namespace

namespace {

// In a child window of an area (which takes Ctrl+Tab for stepping through
// its windows) Ctrl+Tab from a page's field steps the window's pages, over
// the hidden one, and the window stays the active one.
TEST(TabKeys, CtrlTabStepsThePagesOfAChildWindow) {
  QApplication* App = EnsureWidgetApp();
  InstallTabKeys(App);
  QMainWindow Main;
  auto* Area = new QMdiArea;
  Main.setCentralWidget(Area);
  Main.resize(700, 500);
  KeepChildWindows(Area);  // after the area: the page keys first again
  Main.show();
  auto* Pages = new QTabWidget;
  auto* Field = new QLineEdit;
  Pages->addTab(Field, "0");
  Pages->addTab(new QLabel("1"), "1");
  Pages->addTab(new QLabel("2"), "2");
  Pages->setTabVisible(1, false);
  Area->addSubWindow(Pages);
  Pages->show();
  auto* Plain = new QLineEdit;
  Area->addSubWindow(Plain);
  Plain->show();
  PumpChildWindows();
  Area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Pages->parentWidget()));
  Field->setFocus();
  QKeyEvent Key(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
  QApplication::sendEvent(Field, &Key);
  EXPECT_EQ(Pages->currentIndex(), 2);
  EXPECT_EQ(Area->activeSubWindow()->widget(), Pages);
}

}  // namespace
