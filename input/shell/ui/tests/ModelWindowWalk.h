// The common ground of the walks through VxInput's forms: the shown main
// window, a model opened in its model window in front, keys sent to the
// widget with the focus, and the table a form is walked by (what the user
// does, and whether the model took it).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "input/forms/ui/DListFrm.h"
#include "input/shell/ui/WizFrmN.h"
#include "input/shell/ui/tests/MainWindowFixture.h"
#include "model/VXObject.h"

class TModelWindowWalk : public TMainWindowFixture {
 protected:
  // The model window of a copy of an example, in front.
  void Open(const std::string& Example) { OpenAt(CopyExample(Example)); }
  // The model window of the model in Folder, in front.
  void OpenAt(const std::filesystem::path& Folder) {
    Model = OpenFolder(Folder);
    ASSERT_NE(Model, nullptr);
    Window = Main->WindowOf(Model);
    ASSERT_NE(Window, nullptr);
    Activate(Window);
  }
  // W made the active window (skipped when the display will not).
  static void Activate(QWidget* W) {
    W->activateWindow();
    QApplication::setActiveWindow(W);
    QElapsedTimer T;
    T.start();
    while (QApplication::activeWindow() != W && T.elapsed() < 5000)
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (QApplication::activeWindow() != W) GTEST_SKIP() << "no active window";
  }
  // A key pressed and released in the widget with the focus.
  static void Key(int K, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    QWidget* W = QApplication::focusWidget();
    ASSERT_NE(W, nullptr);
    QKeyEvent Down(QEvent::KeyPress, K, Mods);
    QApplication::sendEvent(W, &Down);
    QKeyEvent Up(QEvent::KeyRelease, K, Mods);
    QApplication::sendEvent(W, &Up);
    QApplication::processEvents();
  }
  // The focus given to a list box (a click would open its list), its
  // window made the active one as a click would.
  static void FocusOn(QWidget* W) {
    ASSERT_TRUE(W->isVisible() && W->isEnabled()) << W->objectName().toStdString();
    if (QApplication::activeWindow() != W->window()) {
      W->window()->activateWindow();
      QApplication::setActiveWindow(W->window());
      QApplication::processEvents();
    }
    W->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), W);
  }
  // The element named Name of page Page opened with a click on its node in
  // the tree, as a form of class T (null when it is not shown so).
  template <class T = TDataListForm>
  T* OpenElement(int32_t Page, const std::string& Name) {
    QTreeWidgetItem* N = Window->CategoryNode(Page);
    if (N == nullptr) return nullptr;
    N->setExpanded(true);
    for (int i = 0; i < N->childCount(); ++i)
      if (N->child(i)->text(0).toStdString() == Name) {
        QTreeWidget* Tree = Window->Tree;
        Tree->scrollToItem(N->child(i));
        QApplication::processEvents();
        const QPoint At = Tree->visualItemRect(N->child(i)).center();
        QCursor::setPos(Tree->viewport()->mapToGlobal(At));
        QTest::mouseClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, At);
        QApplication::processEvents();
        TDataListForm* L = Window->ListPage();
        if (L == nullptr || L->CurrentData == nullptr || L->CurrentData->GetName() != Name)
          return nullptr;
        return dynamic_cast<T*>(L);
      }
    return nullptr;
  }
  // A row of a form's table: what the user does, and whether it took.
  // Changed: whether the model must then count as changed.
  struct TRow {
    const char* Control;
    std::function<void()> Do;
    std::function<bool()> Took;
    bool Changed = true;
  };
  void Walk(const std::vector<TRow>& Rows) {
    for (const TRow& R : Rows) {
      SCOPED_TRACE(R.Control);
      if (Model != nullptr) Model->IsChanged = false;
      R.Do();
      if (HasFatalFailure()) return;
      // What comes through the window system (the pointer's hints and
      // cursors) may take a moment on a loaded machine.
      QElapsedTimer Waited;
      Waited.start();
      bool Took = R.Took();
      while (!Took && Waited.elapsed() < 3000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        Took = R.Took();
      }
      EXPECT_TRUE(Took);
      if (Model != nullptr) {
        EXPECT_EQ(Model->IsChanged, R.Changed);
      }
    }
  }
  TVXSimpleObject* Model = nullptr;
  TVXWizardForm* Window = nullptr;
};
