// The program as its main starts it, shared by the test files of the
// program: its one start per test program, the main window opened on a
// model folder, and the mouse and menu helpers its tests drive it with.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/vxsimul/program/SimulProgram.h"
#include "apps/vxsimul/program/tests/SimProgStart.h"
#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/Rotations.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "graphics3d/elements/Material.h"
#include "graphics3d/view/ui/ObjectView.h"
#include "graphs/plot/GraphRes.h"
#include "model/ModelServices.h"
#include "model/ui/ModelIdentHooks.h"
#include "multivariant/ui/NewProjectDialog.h"
#include "platform/ui/PlatformUiStart.h"
#include "platform/ui/tests/UiTestApp.h"
#include "railway/tests/RailModelSupport.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/ui/IntegrationForm.h"
#include "sim/solvers/ui/PauseForm.h"
#include "sim/variables/ui/windows/VarListForm.h"

namespace fs = std::filesystem;

// The model folder a row opens: the generated pendulum or the coned
// wheelset (a railway vehicle with its profiles and configuration).
enum class TSimProgModel { Pendulum, Railway };

// Messages run until Done holds or Ms milliseconds have passed, deferred
// deletions included.
inline bool SimProgPumpUntil(const std::function<bool()>& Done, int Ms = 20000) {
  QElapsedTimer T;
  T.start();
  for (;;) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (Done()) return true;
    if (T.elapsed() > Ms) return false;
  }
}

inline void SimProgPump() {
  SimProgPumpUntil([] { return false; }, 100);
}

// Runs Command; every modal window that comes up meanwhile is handed to
// Answer once (which must close it).
inline void SimProgAnswerModals(const std::function<void()>& Command,
                                const std::function<void(QWidget*)>& Answer) {
  QTimer T;
  T.setInterval(20);
  QPointer<QWidget> Last;
  QObject::connect(&T, &QTimer::timeout, [&] {
    QWidget* M = QApplication::activeModalWidget();
    if (M == nullptr || M == Last.data() || !M->isVisible()) return;
    Last = M;
    Answer(M);
  });
  T.start();
  Command();
  T.stop();
}

inline void SimProgDismiss(QWidget* M) {
  if (auto* D = qobject_cast<QDialog*>(M))
    D->reject();
  else
    M->close();
}

// Answers the new-project dialog N with the folder Project; a dialog that
// stays open (the folder refused) is cancelled.
inline void SimProgCreateProject(TFormNewMVCProject& N, const fs::path& Project) {
  N.DirectoryEdit->setText(QString::fromStdString(Project.string()));
  N.btnCreateClick();
  if (N.isVisible()) N.reject();
}

// The focus given to W as a user gives it, its window made the active one;
// the window system may deliver it late on a loaded machine, so it is
// waited for (3 s at most).
inline bool SimProgFocus(QWidget* W) {
  auto Has = [W] { return W->hasFocus() || W->isAncestorOf(QApplication::focusWidget()); };
  QElapsedTimer T;
  T.start();
  do {
    if (!W->window()->isActiveWindow()) {
      W->window()->activateWindow();
      QApplication::setActiveWindow(W->window());
    }
    W->setFocus();
    if (SimProgPumpUntil(Has, 300)) return true;
  } while (T.elapsed() < 3000);
  return false;
}

// A test of the started program with the helpers of its main window.
class SimulProgramBase : public SimulProgramTestBase {
 protected:
  void TearDown() override {
    MainObject.CloseModel();
    ModelsFolder.clear();
    CurrentModelName.clear();
    ProjectWindowOpen = false;
    TRegistryTestFixture::TearDown();
  }

  // A copy of the row's model folder under the test's folder.
  fs::path CopyModel(TSimProgModel Model) {
    const fs::path From =
        Model == TSimProgModel::Pendulum ? GeneratedExample("pendulum") : railtest::BuiltModel();
    const fs::path To = Dir / "Models" / From.filename();
    fs::remove_all(To);
    fs::create_directories(To.parent_path());
    fs::copy(From, To, fs::copy_options::recursive);
    return To;
  }

  // The interactive start: the main window with the model folder Model as
  // argument 1 (resized to Size, when given, before it shows), opened at its
  // first activation; modal windows meanwhile are refused. Opened, when
  // given, tells whether the model opened.
  std::unique_ptr<TSimulationForm> StartWindow(const fs::path& Model, bool* Opened = nullptr,
                                               const QSize& Size = QSize()) {
    std::unique_ptr<TSimulationForm> Form;
    SimProgAnswerModals(
        [&] {
          Form = std::make_unique<TSimulationForm>(std::vector<std::string>{Model.string()});
          if (Size.isValid()) Form->resize(Size);
          Form->show();
          const bool Open = SimProgPumpUntil([] { return MainObject.IsOpen(); });
          if (Opened != nullptr) *Opened = Open;
          SimProgPump();
        },
        [&](QWidget* M) { Refuse(M); });
    return Form;
  }

  // A BDF run of End s with outputs every Step s, started from the
  // inspector of F's "miSymulation"; it has ended once Ran holds and the
  // run is over. The box that tells of the end is closed and the end-of-run
  // pause window left at once; any other modal window is refused.
  void RunFromInspector(TSimulationForm& F, double End, double Step,
                        const std::function<bool()>& Ran) {
    IntegrationSettings.EndTime = End;
    IntegrationSettings.OutputStep = Step;
    IntegrationSettings.Method = MethodBDF;
    F.Item("miSymulation")->trigger();
    ASSERT_NE(IntegrationForm, nullptr);
    QTimer Leave;
    QObject::connect(&Leave, &QTimer::timeout, [] {
      if (PauseForm != nullptr && PauseForm->isVisible()) PauseForm->btnInterrupt->click();
    });
    Leave.start(10);
    bool Told = false;
    SimProgAnswerModals(
        [&] {
          QCoreApplication::postEvent(&F, new TRunRequestEvent(RunRequest::FullRun));
          EXPECT_TRUE(SimProgPumpUntil([&] { return Ran() && !RunState.Running; }, 60000));
        },
        [&](QWidget* M) {
          if (auto* B = qobject_cast<QMessageBox*>(M); B != nullptr && !Told) {
            Told = true;
            SimProgDismiss(M);
            return;
          }
          Refuse(M);
        });
    Leave.stop();
  }

  // Runs Start and waits up to Ms milliseconds for Done: the box that says
  // the end time is reached is closed, any other modal window refused.
  void RunToTheEndTime(const std::function<void()>& Start, const std::function<bool()>& Done,
                       int Ms) {
    const QString EndOfTime = QString::fromStdString(GetErrorText(22));
    SimProgAnswerModals(
        [&] {
          Start();
          EXPECT_TRUE(SimProgPumpUntil(Done, Ms));
        },
        [&](QWidget* W) {
          if (auto* B = qobject_cast<QMessageBox*>(W); B != nullptr && B->text() == EndOfTime)
            SimProgDismiss(W);
          else
            Refuse(W);
        });
  }

  // Closes the main window Form as the user does (any modal window that
  // comes up refused), then its model; no modal window came up that the
  // test did not answer.
  void CloseProgram(std::unique_ptr<TSimulationForm>& Form) {
    SimProgAnswerModals([&] { Form->close(); }, [&](QWidget* M) { Refuse(M); });
    Form.reset();
    MainObject.CloseModel();
    EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
  }

  // The modal windows no row asks for, by class and caption.
  std::vector<std::string> Unexpected;
  void Refuse(QWidget* M) {
    std::string What =
        std::string(M->metaObject()->className()) + " \"" + M->windowTitle().toStdString() + "\"";
    if (auto* B = qobject_cast<QMessageBox*>(M)) What += ": " + B->text().toStdString();
    Unexpected.push_back(What);
    SimProgDismiss(M);
  }
};

// A caption as the menu shows it, without its mnemonic marks.
inline QString SimProgShownCaption(QString T) { return T.remove('&'); }

// Path chosen with the mouse in F's menu bar, as a user chooses it: a click
// on the menu's title opens it, a click on a sub-menu's item opens the
// sub-menu, a click on the last item chooses it. (The clicks go to the
// widgets; the display's pointer is not moved, so tests sharing the display
// are not disturbed.) Path[0] is a title of the
// menu bar, each next one an item of the menu before.
inline void SimProgChoosePath(QMainWindow& F, const std::vector<QAction*>& Path) {
  ASSERT_GE(Path.size(), 2u);
  QMenuBar* Bar = F.menuBar();
  QTest::mouseClick(Bar, Qt::LeftButton, {}, Bar->actionGeometry(Path[0]).center());
  QMenu* Menu = Path[0]->menu();
  ASSERT_NE(Menu, nullptr);
  ASSERT_TRUE(SimProgPumpUntil([&] { return Menu->isVisible(); }, 2000))
      << "the menu " << Path[0]->text().toStdString() << " did not open";
  for (size_t i = 1; i < Path.size(); ++i) {
    QAction* A = Path[i];
    ASSERT_TRUE(A->isEnabled() && A->isVisible()) << A->text().toStdString();
    const QPoint At = Menu->actionGeometry(A).center();
    // (A chosen item may be gone once it has run: a recent list is made
    // again.)
    QMenu* Sub = A->menu();
    const std::string Caption = A->text().toStdString();
    QTest::mouseClick(Menu, Qt::LeftButton, {}, At);
    if (Sub == nullptr) break;
    Menu = Sub;
    ASSERT_TRUE(SimProgPumpUntil([&] { return Menu->isVisible(); }, 2000))
        << "the sub-menu " << Caption << " did not open";
  }
  SimProgPump();
}

// The item of Captions (as shown, without "&", the menu bar's title first)
// chosen with the mouse in F's menu bar.
inline void SimProgChooseInMenus(QMainWindow& F, const std::vector<QString>& Captions) {
  std::vector<QAction*> Path;
  QList<QAction*> Level = F.menuBar()->actions();
  for (const QString& C : Captions) {
    QAction* Found = nullptr;
    for (QAction* A : Level)
      if (SimProgShownCaption(A->text()) == C) Found = A;
    ASSERT_NE(Found, nullptr) << C.toStdString();
    Path.push_back(Found);
    if (Found->menu() != nullptr) Level = Found->menu()->actions();
  }
  SimProgChoosePath(F, Path);
}

// The way from F's menu bar to A through menus a user can open (shown and
// enabled), A itself shown and enabled; empty when there is none.
inline std::vector<QAction*> SimProgMenuPath(QMainWindow& F, QAction* A) {
  std::function<bool(QMenu*, std::vector<QAction*>&)> Down = [&](QMenu* M,
                                                                 std::vector<QAction*>& P) {
    for (QAction* X : M->actions()) {
      if (!X->isVisible() || !X->isEnabled()) continue;
      P.push_back(X);
      if (X == A || (X->menu() != nullptr && Down(X->menu(), P))) return true;
      P.pop_back();
    }
    return false;
  };
  for (QAction* T : F.menuBar()->actions()) {
    std::vector<QAction*> P{T};
    if (T->isVisible() && T->isEnabled() && T->menu() != nullptr && Down(T->menu(), P)) return P;
  }
  return {};
}

// A clicked with the mouse in the pop-up menu that comes up next (a tool
// button's menu runs its own loop).
inline void SimProgClickWhenItPopsUp(QAction* A) {
  auto* T = new QTimer;
  T->setInterval(20);
  QObject::connect(T, &QTimer::timeout, [T, A] {
    for (QWidget* W : QApplication::topLevelWidgets())
      if (auto* M = qobject_cast<QMenu*>(W);
          M != nullptr && M->isVisible() && M->actions().contains(A)) {
        T->stop();
        T->deleteLater();
        const QPoint At = M->actionGeometry(A).center();
        QTest::mouseClick(M, Qt::LeftButton, {}, At);
        return;
      }
  });
  T->start();
  QTimer::singleShot(5000, T, [T] { T->deleteLater(); });
}

// A given as a user gives it in F: chosen in the menus when they reach it,
// else with a click on the tool button that carries it, else with a click
// on the tool button whose menu holds it and then on the item. The way
// taken, or empty when the user cannot reach A.
inline std::string SimProgChooseAction(TSimulationForm& F, QAction* A) {
  if (const std::vector<QAction*> Path = SimProgMenuPath(F, A); !Path.empty()) {
    SimProgChoosePath(F, Path);
    return "menu";
  }
  for (QToolBar* Bar : F.findChildren<QToolBar*>()) {
    if (!Bar->isVisible()) continue;
    for (QAction* B : Bar->actions()) {
      auto* Button = qobject_cast<QToolButton*>(Bar->widgetForAction(B));
      if (Button == nullptr || !Button->isVisible() || !Button->isEnabled()) continue;
      const bool Carries = B == A;
      const bool Holds = B->menu() != nullptr && B->menu()->actions().contains(A);
      if (!Carries && !Holds) continue;
      if (Holds) SimProgClickWhenItPopsUp(A);
      QTest::mouseClick(Button, Qt::LeftButton, {}, Button->rect().center());
      SimProgPump();
      return Carries ? "tool button" : "tool button's menu";
    }
  }
  return {};
}

// A drag made with the mouse: pressed on the item rows Rows of Source (all
// selected first), moved past the drag distance, and, while the drag runs,
// moved over At of Target and released there.
inline void SimProgDragWithMouse(QAbstractItemView* Source, const std::vector<int>& Rows,
                                 QWidget* Target, QPoint At) {
  Source->clearSelection();
  QModelIndex Pressed;
  for (int R : Rows) {
    const QModelIndex I = Source->model()->index(R, 0);
    Source->selectionModel()->select(I, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!Pressed.isValid()) Pressed = I;
  }
  QWidget* VP = Source->viewport();
  const QPoint P = Source->visualRect(Pressed).center();
  auto Send = [](QWidget* W, QEvent::Type T, QPoint Local, Qt::MouseButton Button,
                 Qt::MouseButtons Held) {
    QMouseEvent E(T, QPointF(Local), W->mapToGlobal(QPointF(Local)), Button, Held, Qt::NoModifier);
    QApplication::sendEvent(W, &E);
  };
  QTimer::singleShot(50, [=] {
    for (int k = 0; k < 3; ++k) {
      Send(Target, QEvent::MouseMove, At + QPoint(k, 0), Qt::NoButton, Qt::LeftButton);
      QApplication::processEvents();
    }
    Send(Target, QEvent::MouseButtonRelease, At + QPoint(2, 0), Qt::LeftButton, Qt::NoButton);
  });
  Send(VP, QEvent::MouseButtonPress, P, Qt::LeftButton, Qt::LeftButton);
  Send(VP, QEvent::MouseMove, P + QPoint(4, 0), Qt::NoButton, Qt::LeftButton);
  // Past the drag distance: the list starts its drag, which returns when
  // the mouse is released.
  Send(VP, QEvent::MouseMove, P + QPoint(60, 40), Qt::NoButton, Qt::LeftButton);
  SimProgPump();
}

// A drag whose drop did not arrive is made again, three times at most: on a
// loaded X server a drag can end before its target window takes part.
template <class F>
inline void SimProgDragUntil(QAbstractItemView* Source, const std::vector<int>& Rows,
                             QWidget* Target, QPoint At, F Done) {
  for (int k = 0; k < 3 && !Done(); ++k) SimProgDragWithMouse(Source, Rows, Target, At);
}

template <class T>
inline T* SimProgChild(const TSimulationForm& F) {
  for (QMdiSubWindow* S : F.MdiArea->subWindowList())
    if (auto* W = dynamic_cast<T*>(S->widget())) return W;
  return nullptr;
}

// A click with the left button at At of W, as the mouse makes it.
inline void SimProgClick(QWidget* W, QPoint At) {
  for (const QEvent::Type T : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent E(T, QPointF(At), W->mapToGlobal(QPointF(At)), Qt::LeftButton,
                  T == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(W, &E);
  }
}

// The answer Which ("Yes", "No", ...) to a message box, by a click on its
// button; a box without that button is closed and the test fails.
inline void SimProgAnswerBox(QWidget* M, const char* Which) {
  auto* Button = M->findChild<QPushButton*>(QString::fromUtf8(Which));
  if (qobject_cast<QMessageBox*>(M) == nullptr || Button == nullptr) {
    ADD_FAILURE() << "no button " << Which << " in " << M->metaObject()->className() << " \""
                  << M->windowTitle().toStdString() << "\"";
    SimProgDismiss(M);
    return;
  }
  SimProgClick(Button, Button->rect().center());
}

// A copy of examples/Name with the library vxinput built for it, under
// Dir/Models.
inline fs::path SimProgExample(const fs::path& Dir, const std::string& Name) {
  const fs::path Gen = GeneratedExample(Name);
  const fs::path Model = Dir / "Models" / Name;
  fs::remove_all(Model);
  fs::create_directories(Model.parent_path());
  fs::copy(Gen, Model, fs::copy_options::recursive);
  for (const auto& E : fs::directory_iterator(fs::path(VX_SOURCE_ROOT) / "examples" / Name))
    if (E.path().filename() != "input.dat")
      fs::copy_file(E.path(), Model / E.path().filename(), fs::copy_options::overwrite_existing);
  return Model;
}

// The button of the main window's tool bars that carries the action Name.
inline QWidget* SimProgToolButton(const TSimulationForm& F, const char* Name) {
  for (QToolBar* B : F.findChildren<QToolBar*>())
    for (QAction* A : B->actions())
      if (A->objectName() == Name) return B->widgetForAction(A);
  return nullptr;
}

// Clicks the tab of Page in Tabs.
inline void SimProgClickTab(QTabWidget* Tabs, QWidget* Page) {
  QTabBar* B = Tabs->tabBar();
  SimProgClick(B, B->tabRect(Tabs->indexOf(Page)).center());
  QApplication::processEvents();
}

// The result list window of the recorded run Tgr, opened from F's
// "miListOfComutedVars" with Tgr chosen in its file dialog; any other modal
// window goes to Other. Null when no such window opened.
inline TVarListForm* SimProgOpenResultList(TSimulationForm& F, const fs::path& Tgr,
                                           const std::function<void(QWidget*)>& Other) {
  SimProgAnswerModals([&] { F.Item("miListOfComutedVars")->trigger(); },
                      [&](QWidget* M) {
                        auto* D = qobject_cast<QFileDialog*>(M);
                        if (D == nullptr) return Other(M);
                        D->selectFile(QString::fromStdString(Tgr.string()));
                        QMetaObject::invokeMethod(D, "accept");
                      });
  SimProgPump();
  return SimProgChild<TVarListForm>(F);
}
