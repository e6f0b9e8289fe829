// The optimisation and response-surface windows as a user reaches them: a
// new project made through the main window's command and its dialog, its
// task model chosen with the window's "..." button. Opening the task's
// model closes the main window's model windows, never the project window;
// the window fits the main window's area.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPoint>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QSpinBox>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include <functional>
#include <memory>
#include <type_traits>

#include "apps/common/ui/ElemListFrm.h"
#include "foundation/Identifiers.h"
#include "foundation/ui/FileDialogs.h"
#include "multivariant/ui/NewProjectDialog.h"
#include "multivariant/ui/ProjectWindow.h"
#include "optimisation/hierarchy/ui/newahp_FormAutomaticCriterion.h"
#include "optimisation/hierarchy/ui/newahp_FormWeights.h"
#include "optimisation/hierarchy/ui/newahp_StructureForm.h"
#include "optimisation/project/ui/OptMainForm.h"
#include "optimisation/project/ui/OptParameterForms.h"
#include "optimisation/project/ui/PrelimForm.h"
#include "optimisation/project/ui/SurfaceExport.h"
#include "optimisation/project/ui/tests/TaskWindowFixture.h"
#include "sim/binding/MainObject.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/varmodel/VariableLists.h"

namespace fs = std::filesystem;

namespace {

// A press and a release of the left button in the middle of W.
void ClickWidget(QWidget* W, QPoint At = {}) {
  if (At.isNull()) At = W->rect().center();
  for (const QEvent::Type T : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent E(T, QPointF(At), QPointF(W->mapToGlobal(At)), Qt::LeftButton,
                  T == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(W, &E);
  }
}

class TaskWindowsInMainWindow : public TaskWindowTest {
 protected:
  TaskWindowsInMainWindow() : TaskWindowTest(vPlain) {}
  void SetUp() override {
    TaskWindowTest::SetUp();
    FSavedHooks = SimulationCommandHooks;
    BatchMode = 0;
    // As the program does before it makes its main window.
    InstallOptimisationWindows();
    InstallPreliminaryAnalysisWindows();
  }
  void TearDown() override {
    SimulationCommandHooks = FSavedHooks;
    ProjectWindowOpen = false;
    TaskWindowTest::TearDown();
  }
  // The new-project dialog, once it shows, takes Folder.
  static void AnswerNewProjectDialog(const fs::path& Folder) {
    QTimer::singleShot(0, [Folder] {
      auto* D = dynamic_cast<TFormNewMVCProject*>(QApplication::activeModalWidget());
      ASSERT_NE(D, nullptr);
      D->DirectoryEdit->setText(QString::fromStdString(Folder.string()));
      D->btnCreateClick();
    });
  }
  template <class TWindow>
  static TWindow* HostedWindow(TSimulationForm& F) {
    for (QMdiSubWindow* S : F.MdiArea->subWindowList())
      if (auto* W = dynamic_cast<TWindow*>(S->widget())) return W;
    return nullptr;
  }
  // The main window shown at 1024 x 700; the test display is 800 pixels
  // wide, so the experiments' tool bar gets a row of its own, as a user
  // drags it there, and the projects' buttons show.
  static void ShowWithProjectButtons(TSimulationForm& F) {
    F.show();
    F.resize(1024, 700);
    if (QToolBar* Bar = F.findChild<QToolBar*>("ToolBarExperiments")) F.insertToolBarBreak(Bar);
    QApplication::processEvents();
  }
  // A saved project in its folder Temp/Marker (a response-surface project
  // when Preliminary, else an optimisation project) with its task beside
  // it; no model is open in F afterwards.
  fs::path MakeSavedProject(TSimulationForm& F, const char* Marker, bool Preliminary) {
    const fs::path Folder = Temp.Path / Marker;
    MakeTask(Folder / "task", vPlain);
    if (Preliminary)
      MakePreliminaryProject(Folder);
    else
      MakeOptimumProject(Folder);
    MainObject.CloseModel();
    F.SetObjectOpened(false);
    return Folder;
  }
  // The tool button of F's command Name that shows.
  static QWidget* VisibleButton(TSimulationForm& F, const char* Name) {
    QWidget* Button = nullptr;
    for (QToolBar* B : F.findChildren<QToolBar*>())
      if (QWidget* W = B->widgetForAction(F.Item(Name)); W && W->isVisible()) Button = W;
    return Button;
  }
  // Command makes a project in Folder; the window's "..." chooses the
  // spring-mass model as its task, its save button writes ProjectFile.
  template <class TWindow>
  void ChooseTaskThroughMainWindow(TSimulationForm& F, const char* Command, const fs::path& Folder,
                                   const char* ProjectFile) {
    fs::create_directories(Folder);
    AnswerNewProjectDialog(Folder);
    QAction* A = F.findChild<QAction*>(Command);
    ASSERT_NE(A, nullptr);
    ASSERT_TRUE(A->isEnabled());
    A->trigger();
    QPointer<TWindow> W = HostedWindow<TWindow>(F);
    ASSERT_FALSE(W.isNull());
    EXPECT_FALSE(W->isHidden());
    EXPECT_TRUE(ProjectWindowOpen);
    // The window fits the main window's area: its "Закрыть" shows.
    QWidget* Area = F.MdiArea->viewport();
    const QRect Sub = W->parentWidget()->geometry();
    EXPECT_GE(Sub.top(), 0);
    EXPECT_LE(Sub.bottom(), Area->height());
    const QPoint CloseCorner =
        W->btnClose->mapTo(Area, QPoint(W->btnClose->width(), W->btnClose->height()));
    EXPECT_LE(CloseCorner.y(), Area->height());
    EXPECT_LE(CloseCorner.x(), Area->width());

    QTest::mouseClick(W->EditModelButton, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ASSERT_FALSE(W.isNull());
    EXPECT_FALSE(W->isHidden());
    EXPECT_EQ(HostedWindow<TWindow>(F), W.data());
    EXPECT_EQ(W->EditModel->text(), "springmass");
    // The next choice of a model starts beside this one.
    EXPECT_EQ(SimulatorOptions().LastObjectPathes, Library(vPlain).parent_path().string());
    EXPECT_FALSE(W->pcTaskParameters->isHidden());
    W->btnGeneralSave->click();
    EXPECT_NE(ReadAll(Folder / ProjectFile).find("taskname=\"springmass\";"), std::string::npos);

    // "Закрыть" (for the response surface answered "Да": saved) closes the
    // window with its frame, frees the project, closes the task's model and
    // gives the main window's commands back.
    QPointer<QWidget> Frame = W->parentWidget();
    if constexpr (std::is_same_v<TWindow, TFormPreliminaryAnalysis>) QueueSilentAnswer(mrYes);
    W->btnClose->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(W.isNull());
    EXPECT_TRUE(Frame.isNull());
    EXPECT_TRUE(F.MdiArea->subWindowList().isEmpty());
    EXPECT_FALSE(ProjectWindowOpen);
    EXPECT_FALSE(MainObject.IsOpen());
    EXPECT_TRUE(A->isEnabled());
    for (const char* Command : {"tbtnOpenObject", "tbtnOptNew", "tbtnPreAnalysisNew"})
      EXPECT_TRUE(F.Item(Command)->isEnabled()) << Command;
  }
  TSimulationCommandHooks FSavedHooks;
};

TEST_F(TaskWindowsInMainWindow, ANewProjectKeepsItsWindowWhenItsTaskModelIsChosen) {
  TSimulationForm F({});
  // A main window lower than the optimisation window.
  F.show();
  QApplication::processEvents();
  F.showNormal();
  F.resize(1024, 620);
  QApplication::processEvents();
  ChooseModel(Library(vPlain).string());
  {
    SCOPED_TRACE("optimisation");
    ChooseTaskThroughMainWindow<TFormOptMain>(F, "miOptNew", Temp.Path / "opt", "optimum.opt");
  }
  {
    SCOPED_TRACE("response surface");
    ChooseTaskThroughMainWindow<TFormPreliminaryAnalysis>(F, "miPreAnalysisNew",
                                                          Temp.Path / "prelim", "prelim.opt");
  }
}

// Every project window goes without letting other events run: its
// destructor closes the task's model and gives the main window its commands
// back, and an event run there would reach the window half destroyed. An
// event posted once the window's "Закрыть" is pressed waits until the frame
// and the window are deleted.
TEST_F(TaskWindowsInMainWindow, AProjectWindowGoesLettingNoEventRun) {
  InstallMultiVariantWindows();
  TSimulationForm F({});
  F.show();
  QApplication::processEvents();
  // An object that counts the events of type User posted to it.
  struct TProbe : QObject {
    int Delivered = 0;
    bool event(QEvent* E) override {
      if (E->type() != QEvent::User) return QObject::event(E);
      ++Delivered;
      return true;
    }
  };
  const struct {
    const char* Name;
    const char* Command;
    bool AsksToSave;
    std::function<QPushButton*(QWidget*)> CloseButton;
  } Rows[] = {
      {"optimisation", "miOptNew", false,
       [](QWidget* W) {
         auto* O = dynamic_cast<TFormOptMain*>(W);
         return O ? O->btnClose : nullptr;
       }},
      {"response surface", "miPreAnalysisNew", true,
       [](QWidget* W) {
         auto* P = dynamic_cast<TFormPreliminaryAnalysis*>(W);
         return P ? P->btnClose : nullptr;
       }},
      {"scanning", "miMvcCreate", false,
       [](QWidget* W) {
         auto* M = dynamic_cast<TFormMVC*>(W);
         return M ? M->btnClose : nullptr;
       }},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    const fs::path Folder = Temp.Path / (std::string("gone_") + Row.Command);
    fs::create_directories(Folder);
    AnswerNewProjectDialog(Folder);
    QAction* A = F.findChild<QAction*>(Row.Command);
    ASSERT_NE(A, nullptr);
    ASSERT_TRUE(A->isEnabled());
    A->trigger();
    ASSERT_EQ(F.MdiArea->subWindowList().size(), 1);
    QPointer<QWidget> W = F.MdiArea->subWindowList().front()->widget();
    QPushButton* Close = Row.CloseButton(W);
    ASSERT_NE(Close, nullptr);
    EXPECT_TRUE(ProjectWindowOpen);
    // The response surface asks whether to save first.
    TakeSilentMessages();
    if (Row.AsksToSave) QueueSilentAnswer(mrNo);
    QTest::mouseClick(Close, Qt::LeftButton);
    EXPECT_EQ(TakeSilentMessages().size(), Row.AsksToSave ? 1u : 0u);
    ASSERT_FALSE(W.isNull());
    TProbe Probe;
    QCoreApplication::postEvent(&Probe, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(W.isNull());
    EXPECT_EQ(Probe.Delivered, 0) << "an event ran while the window was destroyed";
    EXPECT_FALSE(ProjectWindowOpen);
    EXPECT_TRUE(A->isEnabled());
    QCoreApplication::sendPostedEvents(&Probe, QEvent::User);
    EXPECT_EQ(Probe.Delivered, 1);
  }
}

// "Закрыть" pressed while the optimisation window's search runs is refused,
// as the response-surface window refuses it: the window stays under the
// search, which ends by its own rule; pressed afterwards, it closes the
// window. The search is started from the event loop, as a user starts it.
TEST_F(TaskWindowsInMainWindow, TheOptimisationWindowStaysUnderItsSearch) {
  TSimulationForm F({});
  F.show();
  const fs::path Folder = MakeSavedProject(F, "running", false);
  SimulationCommandHooks.OptReopen(Folder.string());
  QPointer<TFormOptMain> W = HostedWindow<TFormOptMain>(F);
  ASSERT_FALSE(W.isNull());
  W->PageControlMain->setCurrentWidget(W->tsRun);
  QApplication::processEvents();
  int Points = 0, Gone = 0;
  W->Project->OnEvaluated = [&](const TOptDoubleArray&, double) {
    if (W.isNull()) {
      ++Gone;
      return;
    }
    if (++Points == 1) QTest::mouseClick(W->btnClose, Qt::LeftButton);
    // Anything the close let go runs with the search's next messages.
    QApplication::processEvents();
  };
  TakeSilentMessages();
  QEventLoop Loop;
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(W->btnStart, Qt::LeftButton);
    Loop.quit();
  });
  Loop.exec();
  EXPECT_GT(Points, 1);
  EXPECT_EQ(Gone, 0);
  ASSERT_FALSE(W.isNull());
  EXPECT_TRUE(W->isVisible());
  EXPECT_TRUE(W->parentWidget()->isVisible());
  EXPECT_FALSE(W->Stopped);
  EXPECT_TRUE(W->btnStart->isEnabled());
  EXPECT_TRUE(ProjectWindowOpen);
  W->Project->OnEvaluated = nullptr;
  TakeSilentMessages();
  QTest::mouseClick(W->btnClose, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(W.isNull());
  EXPECT_FALSE(ProjectWindowOpen);
}

// A saved project opened with the main window's toolbar button ("Опт.",
// "Аппр."): while its window lives, no other model or project can be
// opened under it; the window lets go of its task's model when that
// closes; closing the window gives the commands back.
TEST_F(TaskWindowsInMainWindow, ASavedProjectOpenedFromTheToolbarHoldsTheMainWindowsCommands) {
  struct TCase {
    const char* Button;
    const char* Marker;
    bool Preliminary;
  };
  const TCase Cases[] = {{"tbtnOptOpen", "optimum.opt", false},
                         {"tbtnPreAnalysisOpen", "prelim.opt", true}};
  const char* Held[] = {"tbtnOpenObject", "miOpenObject", "tbtnMvcCreate",      "miMvcCreate",
                        "tbtnOptNew",     "tbtnOptOpen",  "tbtnPreAnalysisNew", "tbtnMvcOpen"};
  // The scanning projects' commands as the program has them.
  InstallMultiVariantWindows();
  TSimulationForm F({});
  ShowWithProjectButtons(F);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Button);
    const fs::path Folder = MakeSavedProject(F, C.Marker, C.Preliminary);
    for (const char* N : Held) ASSERT_TRUE(F.Item(N)->isEnabled()) << N;
    // The folder chooser answers the project's folder.
    ChooseModel(Folder.string());
    QWidget* Button = VisibleButton(F, C.Button);
    ASSERT_NE(Button, nullptr);
    ClickWidget(Button);
    QApplication::processEvents();
    QPointer<QWidget> W = C.Preliminary
                              ? static_cast<QWidget*>(HostedWindow<TFormPreliminaryAnalysis>(F))
                              : static_cast<QWidget*>(HostedWindow<TFormOptMain>(F));
    ASSERT_FALSE(W.isNull());
    ASSERT_TRUE(MainObject.IsOpen());
    EXPECT_TRUE(ProjectWindowOpen);
    for (const char* N : Held) EXPECT_FALSE(F.Item(N)->isEnabled()) << N;
    // The identifier picker of the parameters page shows the task's model.
    QTreeWidget* Picker = nullptr;
    if (auto* O = dynamic_cast<TFormOptMain*>(W.data())) Picker = O->ParameterTree->TreeView1;
    if (auto* P = dynamic_cast<TFormPreliminaryAnalysis*>(W.data()))
      Picker = P->ParameterPicker->TreeView1;
    ASSERT_NE(Picker, nullptr);
    EXPECT_GT(Picker->topLevelItemCount(), 0);
    // A click on the subsystem field of the identifiers page pops its
    // subsystems up, as its button does.
    QTabWidget* Pages = nullptr;
    QLineEdit* Subsystem = nullptr;
    if (auto* O = dynamic_cast<TFormOptMain*>(W.data())) {
      Pages = O->pcTaskParameters;
      Pages->setCurrentWidget(O->tsGnIdent);
      Subsystem = O->ceSubsystem;
    }
    if (auto* P = dynamic_cast<TFormPreliminaryAnalysis*>(W.data())) {
      Pages = P->pcTaskParameters;
      Pages->setCurrentWidget(P->tsGnIdent);
      Subsystem = P->ceSubsystem;
    }
    ASSERT_NE(Subsystem, nullptr);
    QApplication::processEvents();
    QStringList Popped;
    QTimer::singleShot(0, [&Popped] {
      if (auto* M = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (QAction* A : M->actions()) Popped << A->text();
        M->close();
      }
    });
    ClickWidget(Subsystem);
    EXPECT_EQ(Popped, QStringList{QString::fromStdString(MainObject.Model()->GetName())});
    // The runs of a project leave their variables in the program's list,
    // locked and in the full view.
    TVariableList& L = CreateProgramVariableList();
    ASSERT_TRUE(L.LoadFromFile((Folder / "task" / "task.var").string()));
    L.SetReadOnly(true);
    L.SetCompactView(0);
    ASSERT_GT(L.Count(), 0);

    // The model going (whatever closes it) takes its identifiers off the
    // window.
    MainObject.CloseModel();
    EXPECT_EQ(Picker->topLevelItemCount(), 0);

    // "Закрыть" (for the response surface answered "Нет": not saved).
    if (auto* O = dynamic_cast<TFormOptMain*>(W.data())) O->btnClose->click();
    if (auto* P = dynamic_cast<TFormPreliminaryAnalysis*>(W.data())) {
      QueueSilentAnswer(mrNo);
      P->btnClose->click();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(W.isNull());
    EXPECT_FALSE(ProjectWindowOpen);
    for (const char* N : Held) EXPECT_TRUE(F.Item(N)->isEnabled()) << N;
    // Closed, the window leaves the list empty, compact and editable.
    EXPECT_EQ(L.Count(), 0);
    EXPECT_EQ(L.GetFileName(), "");
    EXPECT_EQ(L.CompactView, 1);
    EXPECT_FALSE(L.ReadOnly);
  }
}

// Clicks the first entry starting with Name in the element picker that
// shows, once it shows (looked for every 10 ms, at most a second).
void PickWhenShown(const QString& Name, int& Opened, int Tries = 0) {
  for (QWidget* W : QApplication::topLevelWidgets())
    if (auto* P = dynamic_cast<TElemListFrm*>(W); P && P->isVisible()) {
      ++Opened;
      const QList<QTreeWidgetItem*> Found =
          P->TreeView1->findItems(Name, Qt::MatchStartsWith | Qt::MatchRecursive);
      if (Found.isEmpty()) {
        P->close();
        return;
      }
      P->TreeView1->scrollToItem(Found[0]);
      QTest::mouseClick(P->TreeView1->viewport(), Qt::LeftButton, Qt::NoModifier,
                        P->TreeView1->visualItemRect(Found[0]).center());
      return;
    }
  if (Tries < 100)
    QTimer::singleShot(10, [Name, &Opened, Tries] { PickWhenShown(Name, Opened, Tries + 1); });
}

// The parameter dialog of either window, opened with Enter on a parameter
// row of a saved project opened from the toolbar: Alt+Down in the name
// field (as its hint says), a click or a double click on it, and its "..."
// button each pop the model's identifiers up; the pick fills the name, and
// OK takes it into the row.
TEST_F(TaskWindowsInMainWindow, TheParameterDialogsPickTheirIdentifierLikeTheirButton) {
  struct TCase {
    const char* Button;
    const char* Marker;
    bool Preliminary;
  };
  const TCase Cases[] = {{"tbtnOptOpen", "optimum.opt", false},
                         {"tbtnPreAnalysisOpen", "prelim.opt", true}};
  enum TTrigger { AltDown, Click, DoubleClick, PickButton };
  const struct {
    TTrigger Trigger;
    const char* Name;
  } Triggers[] = {
      {AltDown, "Alt+Down"}, {Click, "click"}, {DoubleClick, "double click"}, {PickButton, "..."}};
  TSimulationForm F({});
  ShowWithProjectButtons(F);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Button);
    ChooseModel(MakeSavedProject(F, C.Marker, C.Preliminary).string());
    QWidget* Button = VisibleButton(F, C.Button);
    ASSERT_NE(Button, nullptr);
    ClickWidget(Button);
    QApplication::processEvents();
    auto* O = HostedWindow<TFormOptMain>(F);
    auto* P = HostedWindow<TFormPreliminaryAnalysis>(F);
    QPointer<QWidget> W = C.Preliminary ? static_cast<QWidget*>(P) : static_cast<QWidget*>(O);
    ASSERT_FALSE(W.isNull());
    QTabWidget* Pages = C.Preliminary ? P->pcTaskParameters : O->pcTaskParameters;
    Pages->setCurrentWidget(C.Preliminary ? P->tsGnParameters : O->tsGnParameters);
    QTreeWidget* List = C.Preliminary ? P->ListViewParameters : O->ListViewParameters;
    QApplication::processEvents();
    const int Row = List->topLevelItemCount() - 1;
    ASSERT_GE(Row, 0);
    for (const auto& T : Triggers) {
      SCOPED_TRACE(T.Name);
      const bool Accept = T.Trigger == PickButton;
      int Opened = 0;
      QString Shown;
      bool Seen = false;
      QTimer::singleShot(0, [&] {
        QWidget* D = QApplication::activeModalWidget();
        QLineEdit* Name = nullptr;
        QToolButton* Pick = nullptr;
        QPushButton *Ok = nullptr, *Cancel = nullptr;
        if (auto* E = dynamic_cast<TFormOptParameter*>(D)) {
          Name = E->EditParameterName;
          Pick = E->btnPick;
          Ok = E->btnOK;
          Cancel = E->btnCancel;
        }
        if (auto* E = dynamic_cast<TFormPreOptParameter*>(D)) {
          Name = E->EditParameterName;
          Pick = E->btnPick;
          Ok = E->btnOK;
          Cancel = E->btnCancel;
        }
        if (Name == nullptr) {
          if (D) D->close();
          return;
        }
        Seen = true;
        QTimer::singleShot(0, [&Opened] { PickWhenShown("l0=", Opened); });
        switch (T.Trigger) {
          case AltDown:
            QTest::keyClick(Name, Qt::Key_Down, Qt::AltModifier);
            break;
          case Click:
            QTest::mouseClick(Name, Qt::LeftButton);
            break;
          case DoubleClick: {
            const QPoint At = Name->rect().center();
            QMouseEvent E(QEvent::MouseButtonDblClick, QPointF(At), QPointF(Name->mapToGlobal(At)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(Name, &E);
            break;
          }
          case PickButton:
            QTest::mouseClick(Pick, Qt::LeftButton);
            break;
        }
        Shown = Name->text();
        QTest::mouseClick(Accept ? Ok : Cancel, Qt::LeftButton);
      });
      List->setFocus();
      List->setCurrentItem(List->topLevelItem(Row));
      QTest::keyClick(List, Qt::Key_Return);
      EXPECT_TRUE(Seen);
      EXPECT_EQ(Opened, 1);
      EXPECT_TRUE(Shown.endsWith("l0")) << Shown.toStdString();
      EXPECT_EQ(List->topLevelItem(Row)->text(0).endsWith("l0"), Accept);
    }
    EXPECT_TRUE(Boxes().empty());
    if (O) O->btnClose->click();
    if (P) {
      QueueSilentAnswer(mrNo);
      P->btnClose->click();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(W.isNull());
  }
}

// The parameter list of a saved project opened from the toolbar, driven by
// the mouse and the keys only, one row per control: the "−" button, Delete
// and the numeric pad's minus take the current row off; the "+" button,
// Insert and the numeric pad's plus open a new parameter's dialog (its
// identifier picked by "...", OK keeps it, "Отменить" drops it) until two
// parameters are set, then warn; a double click edits the row; a letter
// does nothing; Enter in the subsystem field pops the subsystems up.
TEST_F(TaskWindowsInMainWindow, TheParameterListsButtonsAndKeys) {
  struct TCase {
    const char* Button;
    const char* Marker;
    bool Preliminary;
    int32_t TwoParameters;  // the warning when a third is asked for
  };
  const TCase Cases[] = {{"tbtnOptOpen", "optimum.opt", false, 20436},
                         {"tbtnPreAnalysisOpen", "prelim.opt", true, 20347}};
  TSimulationForm F({});
  ShowWithProjectButtons(F);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Button);
    ChooseModel(MakeSavedProject(F, C.Marker, C.Preliminary).string());
    QWidget* Button = VisibleButton(F, C.Button);
    ASSERT_NE(Button, nullptr);
    ClickWidget(Button);
    QApplication::processEvents();
    auto* O = HostedWindow<TFormOptMain>(F);
    auto* P = HostedWindow<TFormPreliminaryAnalysis>(F);
    QPointer<QWidget> W = C.Preliminary ? static_cast<QWidget*>(P) : static_cast<QWidget*>(O);
    ASSERT_FALSE(W.isNull());
    QTabWidget* Pages = C.Preliminary ? P->pcTaskParameters : O->pcTaskParameters;
    QWidget* ParametersPage = C.Preliminary ? P->tsGnParameters : O->tsGnParameters;
    ClickWidget(Pages->tabBar(), Pages->tabBar()->tabRect(Pages->indexOf(ParametersPage)).center());
    QApplication::processEvents();
    ASSERT_EQ(Pages->currentWidget(), ParametersPage);
    QTreeWidget* List = C.Preliminary ? P->ListViewParameters : O->ListViewParameters;
    QWidget* Add = C.Preliminary ? static_cast<QWidget*>(P->btnAddParameter)
                                 : static_cast<QWidget*>(O->btnAddParameter);
    QWidget* Delete = C.Preliminary ? static_cast<QWidget*>(P->btnDeleteParameter)
                                    : static_cast<QWidget*>(O->btnDeleteParameter);
    auto Count = [&] {
      return C.Preliminary ? int(P->Project->ParameterCount()) : O->Project->Parameters.Count();
    };
    auto Key = [&](int K, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
      List->setFocus();
      if (List->currentItem() == nullptr && List->topLevelItemCount() > 0)
        List->setCurrentItem(List->topLevelItem(0));
      QTest::keyClick(List, Qt::Key(K), Mods);
    };
    // The parameter dialog that opens next: with Pick its identifier is
    // picked by "..." and OK clicked, else "Отменить" clicked.
    QString Dialog;
    auto Answer = [&](const char* Pick) {
      Dialog.clear();
      QTimer::singleShot(0, [&Dialog, Pick] {
        QWidget* D = QApplication::activeModalWidget();
        QLineEdit* Name = nullptr;
        QToolButton* PickButton = nullptr;
        QPushButton *Ok = nullptr, *Cancel = nullptr;
        if (auto* E = dynamic_cast<TFormOptParameter*>(D)) {
          Name = E->EditParameterName;
          PickButton = E->btnPick;
          Ok = E->btnOK;
          Cancel = E->btnCancel;
        }
        if (auto* E = dynamic_cast<TFormPreOptParameter*>(D)) {
          Name = E->EditParameterName;
          PickButton = E->btnPick;
          Ok = E->btnOK;
          Cancel = E->btnCancel;
        }
        if (Name == nullptr) {
          if (D) D->close();
          return;
        }
        Dialog = Name->text();
        if (Pick) {
          int Opened = 0;
          QTimer::singleShot(0, [&Opened, Pick] { PickWhenShown(Pick, Opened); });
          QTest::mouseClick(PickButton, Qt::LeftButton);
          Dialog = Name->text();
        }
        QTest::mouseClick(Pick ? Ok : Cancel, Qt::LeftButton);
        // A dialog that refused its values is closed: the row fails.
        if (QApplication::activeModalWidget() == D) D->close();
      });
    };
    // The rows start with the list emptied by the "−" button.
    while (Count() > 0) {
      const int Before = Count();
      List->setCurrentItem(List->topLevelItem(0));
      ClickWidget(Delete);
      ASSERT_EQ(Count(), Before - 1);
    }
    ASSERT_EQ(List->topLevelItemCount(), 0);
    Boxes();
    struct TRow {
      const char* What;
      std::function<void()> Act;
      int Count;          // parameters afterwards
      const char* Shown;  // the dialog's name field ends so, nullptr: no dialog
      bool Warned;        // the two-parameter warning
    };
    const std::vector<TRow> Rows = {
        {"\"+\" with l0 picked, OK",
         [&] {
           Answer("l0=");
           ClickWidget(Add);
         },
         1, "l0", false},
        {"Insert with k picked, OK",
         [&] {
           Answer("k=");
           Key(Qt::Key_Insert);
         },
         2, "k", false},
        {"\"+\" at two parameters",
         [&] {
           Answer(nullptr);
           ClickWidget(Add);
         },
         2, nullptr, true},
        {"Insert at two parameters",
         [&] {
           Answer(nullptr);
           Key(Qt::Key_Insert);
         },
         2, nullptr, true},
        {"numeric-pad plus at two parameters",
         [&] {
           Answer(nullptr);
           Key(Qt::Key_Plus, Qt::KeypadModifier);
         },
         2, nullptr, true},
        {"a double click on the first row, \"Отменить\"",
         [&] {
           Answer(nullptr);
           QTreeWidgetItem* I = List->topLevelItem(0);
           const QPoint At = List->visualItemRect(I).center();
           QTest::mouseClick(List->viewport(), Qt::LeftButton, Qt::NoModifier, At);
           QTest::mouseDClick(List->viewport(), Qt::LeftButton, Qt::NoModifier, At);
         },
         2, "l0", false},
        {"a letter does nothing",
         [&] {
           Answer(nullptr);
           Key(Qt::Key_A);
         },
         2, nullptr, false},
        {"Delete", [&] { Key(Qt::Key_Delete); }, 1, nullptr, false},
        {"numeric-pad minus", [&] { Key(Qt::Key_Minus, Qt::KeypadModifier); }, 0, nullptr, false},
        {"numeric-pad plus, \"Отменить\"",
         [&] {
           Answer(nullptr);
           Key(Qt::Key_Plus, Qt::KeypadModifier);
         },
         0, "", false},
    };
    for (const TRow& R : Rows) {
      SCOPED_TRACE(R.What);
      R.Act();
      QApplication::processEvents();
      EXPECT_EQ(Count(), R.Count);
      EXPECT_EQ(List->topLevelItemCount(), R.Count);
      if (R.Shown == nullptr)
        EXPECT_TRUE(Dialog.isEmpty()) << Dialog.toStdString();
      else if (*R.Shown != '\0')
        EXPECT_TRUE(Dialog.endsWith(R.Shown)) << Dialog.toStdString();
      else
        EXPECT_FALSE(Dialog.isEmpty());
      EXPECT_EQ(Boxed(Boxes(), C.TwoParameters), R.Warned);
    }
    // "Записать" and "Прочитать" of the identifiers page through the
    // program's file dialogs: a second "Записать" to the same file asks
    // before it is replaced ("Нет": nothing written, "Да": written);
    // "Прочитать" takes the file's values back.
    {
      QWidget* ParSave = C.Preliminary ? static_cast<QWidget*>(P->btnParSave)
                                       : static_cast<QWidget*>(O->btnParSave);
      QWidget* IdentPage = C.Preliminary ? P->tsGnIdent : O->tsGnIdent;
      ClickWidget(Pages->tabBar(), Pages->tabBar()->tabRect(Pages->indexOf(IdentPage)).center());
      QApplication::processEvents();
      const fs::path Par = Temp.Path / (std::string(C.Marker) + ".par");
      std::vector<TFileDialogRequest> Asked;
      // The program's file dialogs answer Par until this block ends.
      struct TRestore {
        TFileDialogHook Hook;
        ~TRestore() { SetFileDialogHook(Hook); }
      } Restore{SetFileDialogHook([&](const TFileDialogRequest& R, std::string& Chosen) {
        Asked.push_back(R);
        Chosen = Par.string();
        return true;
      })};
      // A dialog of Qt's own that opens instead is noted and closed.
      bool QtDialog = false;
      QObject Watch;
      auto WatchQtDialog = [&QtDialog, &Watch] {
        QTimer::singleShot(300, &Watch, [&QtDialog] {
          if (QWidget* D = QApplication::activeModalWidget()) {
            QtDialog = true;
            D->close();
          }
        });
      };
      WatchQtDialog();
      ClickWidget(ParSave);
      QApplication::processEvents();
      EXPECT_FALSE(QtDialog);
      ASSERT_EQ(Asked.size(), 1u);
      EXPECT_FALSE(Asked[0].Open);
      ASSERT_TRUE(fs::exists(Par));
      fs::resize_file(Par, 0);
      Boxes();
      QueueSilentAnswer(mrNo);
      ClickWidget(ParSave);
      EXPECT_TRUE(Boxed(Boxes(), FormatText(LoadString(224), {Par.string()})));
      EXPECT_EQ(fs::file_size(Par), 0u);
      QWidget* ParRead = C.Preliminary ? static_cast<QWidget*>(P->btnParRead)
                                       : static_cast<QWidget*>(O->btnParRead);
      QueueSilentAnswer(mrYes);
      ClickWidget(ParSave);
      ASSERT_GT(fs::file_size(Par), 0u);
      TIdentifier* K = MainObject.Model()->Identifiers->FindByName("k");
      ASSERT_NE(K, nullptr);
      const double Value = K->GetValue();
      K->SetValue(Value + 17);
      Asked.clear();
      WatchQtDialog();
      ClickWidget(ParRead);
      QApplication::processEvents();
      EXPECT_FALSE(QtDialog);
      ASSERT_EQ(Asked.size(), 1u);
      EXPECT_TRUE(Asked[0].Open);
      EXPECT_EQ(K->GetValue(), Value);
    }
    // Enter in the subsystem field of the identifiers page pops the
    // subsystems up; another key leaves it as it is.
    QLineEdit* Subsystem = C.Preliminary ? P->ceSubsystem : O->ceSubsystem;
    QWidget* IdentPage = C.Preliminary ? P->tsGnIdent : O->tsGnIdent;
    ClickWidget(Pages->tabBar(), Pages->tabBar()->tabRect(Pages->indexOf(IdentPage)).center());
    QApplication::processEvents();
    ASSERT_EQ(Pages->currentWidget(), IdentPage);
    QStringList Popped;
    QTimer::singleShot(0, [&Popped] {
      if (auto* M = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (QAction* A : M->actions()) Popped << A->text();
        M->close();
      }
    });
    Subsystem->setFocus();
    const QString Shown = Subsystem->text();
    QTest::keyClick(Subsystem, Qt::Key_X);
    EXPECT_EQ(Subsystem->text(), Shown);
    QTest::keyClick(Subsystem, Qt::Key_Return);
    EXPECT_EQ(Popped, QStringList{QString::fromStdString(MainObject.Model()->GetName())});

    if (O) O->btnClose->click();
    if (P) {
      QueueSilentAnswer(mrNo);
      P->btnClose->click();
    }
    // The window goes in an event loop, as in the program: the identifiers
    // read replaced its panels, which go in the same turn.
    QEventLoop Loop;
    QTimer::singleShot(200, &Loop, &QEventLoop::quit);
    Loop.exec();
    EXPECT_TRUE(W.isNull());
  }
}

// The hierarchy editor on the page "Иерархия" of a saved optimisation
// project opened from the toolbar, driven by clicks and keys only: one row
// per control, each checking the tree, the drawing or the report.
TEST_F(TaskWindowsInMainWindow, TheHierarchyEditorTakesClicksAndKeys) {
  TSimulationForm F({});
  F.show();
  F.resize(1024, 700);
  QApplication::processEvents();
  ChooseModel(MakeSavedProject(F, "opt", false).string());
  F.Item("tbtnOptOpen")->trigger();
  QApplication::processEvents();
  QPointer<TFormOptMain> W = HostedWindow<TFormOptMain>(F);
  ASSERT_FALSE(W.isNull());
  QTabBar* Tabs = W->PageControlMain->tabBar();
  ClickWidget(Tabs, Tabs->tabRect(W->PageControlMain->indexOf(W->tsAHP)).center());
  QApplication::processEvents();
  ASSERT_EQ(W->PageControlMain->currentWidget(), W->tsAHP);
  TnewAHPHierarchy& H = W->Project->Hierarchy;
  TNewFormStructure* E = HierarchyEditorOf(H);
  ASSERT_NE(E, nullptr);
  ASSERT_TRUE(W->tsAHP->isAncestorOf(E->PanelGeneral));
  QTreeWidget* Tree = E->TreeView;
  TnewHierarchicalNode* Goal = H.Root();
  auto Row = [&](const std::string& Name) { return E->RowOf(H.FindCriterion(Name)); };
  // A click in the middle of a row, and on a criterion's circle.
  auto ClickRow = [&](QTreeWidgetItem* I) {
    ASSERT_NE(I, nullptr);
    Tree->scrollToItem(I);
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      Tree->visualItemRect(I).center());
  };
  auto ClickCircle = [&](const std::string& Name) {
    const TNewFormStructure::TShape* S = E->ShapeOf(H.FindCriterion(Name));
    ASSERT_NE(S, nullptr) << Name;
    QTest::mouseClick(E->PaintBox, Qt::LeftButton, Qt::NoModifier, S->Circle.center());
  };
  auto Memo = [&] { return E->MemoAHPProtocol->toPlainText().toStdString(); };
  // A right click at At of V pops its menu up; Item is clicked in it, and
  // Modal answers the dialog that the item opens.
  auto MenuPick = [](QWidget* V, QPoint At, QAction* Item, std::function<void()> Modal = nullptr) {
    bool Picked = false;
    QTimer::singleShot(0, [&Picked, Item, Modal] {
      auto* M = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (M == nullptr) return;
      if (!M->actions().contains(Item) || !Item->isEnabled()) {
        M->close();
        return;
      }
      Picked = true;
      if (Modal) QTimer::singleShot(0, Modal);
      QTest::mouseClick(M, Qt::LeftButton, Qt::NoModifier, M->actionGeometry(Item).center());
    });
    QContextMenuEvent Ev(QContextMenuEvent::Mouse, At, V->mapToGlobal(At));
    QApplication::sendEvent(V, &Ev);
    QApplication::processEvents();
    EXPECT_TRUE(Picked) << Item->text().toStdString();
  };
  bool Unexpected = false;
  struct TRow {
    const char* What;
    std::function<void()> Act, Check;
  };
  const std::vector<TRow> Rows = {
      {"the page shows the project's hierarchy", [] {},
       [&] {
         EXPECT_EQ(Tree->topLevelItemCount(), 2);
         EXPECT_NE(Row("Частота"), nullptr);
         EXPECT_NE(E->ShapeOf(Goal), nullptr);
       }},
      {"\"Добавить критерий\" on the first level, named by typing",
       [&] {
         ClickRow(Tree->topLevelItem(1));
         ClickWidget(E->btnAddItem);
         QApplication::processEvents();
         // The in-place editor of the new row.
         auto* Editor = Tree->viewport()->findChild<QLineEdit*>();
         ASSERT_NE(Editor, nullptr);
         QTest::keyClicks(Editor, "Travel");
         // Enter ends the rename and nothing else: a dialog that opens is
         // noted and closed.
         auto Watch = std::make_shared<bool>(true);
         QTimer::singleShot(0, [Watch, &Unexpected] {
           if (!*Watch) return;
           if (QWidget* D = QApplication::activeModalWidget()) {
             Unexpected = true;
             D->close();
           }
         });
         QTest::keyClick(Editor, Qt::Key_Return);
         QApplication::processEvents();
         *Watch = false;
       },
       [&] {
         EXPECT_FALSE(Unexpected);
         ASSERT_EQ(H.Levels(1)->Count(), 2);
         EXPECT_NE(H.FindCriterion("Travel"), nullptr);
         EXPECT_NE(Row("Travel"), nullptr);
       }},
      {"\"Установить связь\", then the goal's and the new criterion's circles",
       [&] {
         ClickWidget(E->btnCreateConnection);
         ClickCircle(Goal->Name());
         ClickCircle("Travel");
       },
       [&] {
         EXPECT_EQ(Goal->ChildCount(), 2);
         EXPECT_EQ(E->Mode(), cmNone);
       }},
      {"\"Проверить полноту описания иерархии\"", [&] { ClickWidget(E->btnCheckAHP); },
       [&] {
         EXPECT_NE(Memo().find(FormatText(LoadString(20420), {"Travel"})), std::string::npos);
         EXPECT_NE(Memo().find(LoadString(20427)), std::string::npos);
       }},
      {"\"Очистить список ошибок\"", [&] { ClickWidget(E->btnClearAHPResults); },
       [&] { EXPECT_TRUE(Memo().empty()); }},
      {"the tree's menu on a leaf: no manual estimation in an optimisation",
       [&] {
         ClickRow(Row("Travel"));
         QTimer::singleShot(0, [] {
           if (auto* M = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
             QTest::keyClick(M, Qt::Key_Escape);
         });
         const QPoint At = Tree->visualItemRect(Row("Travel")).center();
         QContextMenuEvent Ev(QContextMenuEvent::Mouse, At, Tree->viewport()->mapToGlobal(At));
         QApplication::sendEvent(Tree->viewport(), &Ev);
         QApplication::processEvents();
       },
       [&] {
         EXPECT_TRUE(E->miRenameItem->isEnabled());
         EXPECT_FALSE(E->miEstimationManual->isEnabled());
         EXPECT_TRUE(E->miAutomaticEstimationWayEdit->isEnabled());
       }},
      {"Enter on the goal: its children's weights, closed by \"Отменить\"",
       [&] {
         ClickRow(Row(Goal->Name()));
         int Shown = -1;
         QTimer::singleShot(0, [&Shown] {
           auto* D = dynamic_cast<TNewFormChildrenWeights*>(QApplication::activeModalWidget());
           if (D == nullptr) return;
           Shown = D->StringGrid->rowCount();
           ClickWidget(D->btnCancel);
         });
         Tree->setFocus();
         QTest::keyClick(Tree, Qt::Key_Return);
         EXPECT_EQ(Shown, 2);  // a row per child
       },
       [&] { EXPECT_EQ(QApplication::activeModalWidget(), nullptr); }},
      {"Enter on the leaf: its criterion dialog with its scale, closed by \"Закрыть\"",
       [&] {
         ClickRow(Row("Частота"));
         QString Listed;
         QTimer::singleShot(0, [&Listed] {
           auto* D = dynamic_cast<TNewFormAutoCriterion*>(QApplication::activeModalWidget());
           if (D == nullptr) return;
           for (int i = 0; i < D->ListView->count(); ++i) Listed += D->ListView->item(i)->text();
           ClickWidget(D->btnClose);
         });
         Tree->setFocus();
         QTest::keyClick(Tree, Qt::Key_Return);
         EXPECT_TRUE(Listed.startsWith("FreqError2Hz - 100")) << Listed.toStdString();
       },
       [&] { EXPECT_EQ(QApplication::activeModalWidget(), nullptr); }},
      {"the tree's menu on the new criterion: \"Переименовать...\", Trip typed",
       [&] {
         ClickRow(Row("Travel"));
         MenuPick(Tree->viewport(), Tree->visualItemRect(Row("Travel")).center(), E->miRenameItem);
         QLineEdit* Editor = nullptr;
         for (QLineEdit* L : Tree->viewport()->findChildren<QLineEdit*>())
           if (L->isVisible()) Editor = L;
         ASSERT_NE(Editor, nullptr);
         Editor->selectAll();
         QTest::keyClicks(Editor, "Trip");
         QTest::keyClick(Editor, Qt::Key_Return);
       },
       [&] {
         EXPECT_EQ(H.FindCriterion("Travel"), nullptr);
         EXPECT_NE(H.FindCriterion("Trip"), nullptr);
         EXPECT_NE(Row("Trip"), nullptr);
       }},
      {"the tree's menu on the goal: \"Взвесить потомков...\", closed by \"Отменить\"",
       [&] {
         ClickRow(Row(Goal->Name()));
         int Shown = -1;
         MenuPick(Tree->viewport(), Tree->visualItemRect(Row(Goal->Name())).center(),
                  E->miChildrenWeightsEdit, [&Shown] {
                    auto* D =
                        dynamic_cast<TNewFormChildrenWeights*>(QApplication::activeModalWidget());
                    if (D == nullptr) return;
                    Shown = D->StringGrid->rowCount();
                    ClickWidget(D->btnCancel);
                  });
         EXPECT_EQ(Shown, 2);
       },
       [&] { EXPECT_EQ(QApplication::activeModalWidget(), nullptr); }},
      {"the report's menu: \"Проверить полноту описания\", then \"Очистить список ошибок\"",
       [&] {
         QWidget* V = E->MemoAHPProtocol->viewport();
         MenuPick(V, V->rect().center(), E->pmAHPMemo->actions().at(0));
         EXPECT_NE(Memo().find(LoadString(20427)), std::string::npos) << Memo();
         MenuPick(V, V->rect().center(), E->pmAHPMemo->actions().at(1));
       },
       [&] { EXPECT_TRUE(Memo().empty()); }},
      {"Delete on the new criterion, answered \"Да\"",
       [&] {
         ClickRow(Row("Trip"));
         QueueSilentAnswer(mrYes);
         Tree->setFocus();
         QTest::keyClick(Tree, Qt::Key_Delete);
       },
       [&] {
         EXPECT_EQ(H.FindCriterion("Trip"), nullptr);
         EXPECT_EQ(Goal->ChildCount(), 1);
         EXPECT_TRUE(Boxed(Boxes(), FormatText(LoadString(20077), {"Trip"})));
       }},
      {"\"Добавить уровень\"", [&] { ClickWidget(E->btnAddLevel); },
       [&] {
         EXPECT_EQ(H.LevelCount(), 3);
         EXPECT_EQ(Tree->topLevelItemCount(), 3);
       }}};
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.What);
    R.Act();
    QApplication::processEvents();
    R.Check();
  }
  W->btnClose->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(W.isNull());
}

// The surface of a computed response-surface project shown in a window of
// its own ("Показать в новом окне" of the results page): its "Закрыть"
// closes it with its frame and takes it off the main window's list.
class SurfaceWindowInMainWindow : public TaskWindowTest {
 protected:
  SurfaceWindowInMainWindow() : TaskWindowTest(vMass) {}
};

TEST_F(SurfaceWindowInMainWindow, ItsCloseButtonClosesItsFrame) {
  const TSimulationCommandHooks Saved = SimulationCommandHooks;
  BatchMode = 0;
  InstallPreliminaryAnalysisWindows();
  const fs::path Folder = Temp.Path / "prelim";
  MakeTask(Folder / "task", vMass);
  MakePreliminaryProject(Folder);
  MainObject.CloseModel();
  {
    TSimulationForm F({});
    F.show();
    F.resize(1024, 700);
    QApplication::processEvents();
    SimulationCommandHooks.PreAnalysisReopen(Folder.string());
    QPointer<TFormPreliminaryAnalysis> W;
    for (QMdiSubWindow* S : F.MdiArea->subWindowList())
      if (auto* P = dynamic_cast<TFormPreliminaryAnalysis*>(S->widget())) W = P;
    ASSERT_FALSE(W.isNull());
    W->PageControlMain->setCurrentWidget(W->tsRun);
    W->btnStart->click();
    QueueSilentAnswer(mrYes);  // the criterion at the design points, computed
    W->PageControlMain->setCurrentWidget(W->tsResults);
    W->PageControlResults->setCurrentWidget(W->tsResultsSurface);
    TSurfacePage& S = *W->tsResultsSurface;
    const QList<QTreeWidgetItem*> Frequency =
        S.CriterionPicker->findItems("Частота", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(Frequency.size(), 1);
    S.CriterionPicker->setCurrentItem(Frequency[0]);
    const int Listed = int(dmSimulation->WindowList.size());
    S.btnShowInNewWindow->click();
    QPointer<TFormExportSurface> T;
    for (QMdiSubWindow* Sub : F.MdiArea->subWindowList())
      if (auto* E = dynamic_cast<TFormExportSurface*>(Sub->widget())) T = E;
    ASSERT_FALSE(T.isNull());
    EXPECT_FALSE(T->MemoReport->toPlainText().isEmpty());
    EXPECT_EQ(int(dmSimulation->WindowList.size()), Listed + 1);
    QPointer<QWidget> Frame = T->parentWidget();
    T->btnClose->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(T.isNull());
    EXPECT_TRUE(Frame.isNull());
    EXPECT_EQ(int(dmSimulation->WindowList.size()), Listed);
    ASSERT_EQ(F.MdiArea->subWindowList().size(), 1);
    EXPECT_EQ(F.MdiArea->subWindowList()[0]->widget(), W.data());

    QueueSilentAnswer(mrNo);  // "Закрыть" without saving
    W->btnClose->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(W.isNull());
    EXPECT_TRUE(F.MdiArea->subWindowList().isEmpty());
  }
  SimulationCommandHooks = Saved;
  ProjectWindowOpen = false;
}

}  // namespace
