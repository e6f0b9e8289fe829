// VxSimul as a user starts it: the program's start-up and its own
// installation, the main window opened on a model folder, and each command
// of the main window whose window the installation provides, chosen with
// the mouse in its menu (or with its tool button where no menu shows it).
// The window must open where the program puts it
// (a child of the main window's area, or a modal dialog with its caption),
// be listed among the main window's windows where the program lists it, and
// leave the list again when it is closed.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QImage>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QListWidget>
#include <QListWidgetItem>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSize>
#include <QSlider>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analysis/linear/ui/LinForm.h"
#include "analysis/statistics/ui/BodyInfo.h"
#include "analysis/statistics/ui/GridExport.h"
#include "analysis/statistics/ui/StatisticsForm.h"
#include "analysis/statistics/ui/TableAnalysisForm.h"
#include "apps/common/ui/About.h"
#include "apps/common/ui/Edit.h"
#include "apps/common/ui/ListForm.h"
#include "apps/common/ui/OpenFrm.h"
#include "apps/common/ui/WindowListForm.h"
#include "apps/vxsimul/program/SimulProgram.h"
#include "apps/vxsimul/program/tests/SimulProgramFixture.h"
#include "elementbase/IdentMacr.h"
#include "elementbase/ReadUtil.h"
#include "elementbase/ui/IdentFrm.h"
#include "elementbase/ui/IdentMacrForm.h"
#include "foundation/Globals.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/RegPath.h"
#include "foundation/Rotations.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "foundation/ui/DualListDialog.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/StringEdit.h"
#include "foundation/ui/UiText.h"
#include "foundation/ui/tests/ScreenShots.h"
#include "graphics3d/animation/ui/AnimCopyFrm.h"
#include "graphics3d/animation/ui/IntAminWindParForm.h"
#include "graphics3d/animation/ui/TrajectoryWindow.h"
#include "graphics3d/animation/ui/VectorForms.h"
#include "graphics3d/elements/Material.h"
#include "graphics3d/view/CameraCommands.h"
#include "graphics3d/view/ViewGeometry.h"
#include "graphics3d/view/ui/ObjectView.h"
#include "graphs/curves/ui/GrWin.h"
#include "graphs/curves/ui/PntsInsp.h"
#include "graphs/curves/ui/RotatFrm.h"
#include "graphs/curves/ui/plotprfl.h"
#include "graphs/plot/GraphColors.h"
#include "graphs/plot/GraphRes.h"
#include "graphs/plot/ui/FilterGrParamFrm.h"
#include "graphs/plot/ui/FilterParForm.h"
#include "graphs/plot/ui/GraphParamForms.h"
#include "graphs/plot/ui/VXDragDropGraphs.h"
#include "graphs/plot/ui/VXFilterGraphs.h"
#include "graphs/plot/ui/VXVarGraphs.h"
#include "graphs/plot/ui/VarsListForm.h"
#include "graphs/signal/SignalFilter.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/ModelServices.h"
#include "model/ModelTime.h"
#include "model/ui/ModelIdentHooks.h"
#include "multivariant/Family.h"
#include "multivariant/FinishConditions.h"
#include "multivariant/MultiVariantProject.h"
#include "multivariant/ui/NewProjectDialog.h"
#include "multivariant/ui/ProjectWindow.h"
#include "optimisation/hierarchy/Hierarchy.h"
#include "optimisation/project/OptimumCalculation.h"
#include "optimisation/project/ui/OptMainForm.h"
#include "optimisation/project/ui/PrelimForm.h"
#include "platform/Messages.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/tests/support/FileText.h"
#include "platform/ui/ChildWindows.h"
#include "platform/ui/PlatformUiStart.h"
#include "platform/ui/WrappedTabBar.h"
#include "platform/ui/tests/RealEvents.h"
#include "platform/ui/tests/UiTestApp.h"
#include "railway/FileForce.h"
#include "railway/RailVehicle.h"
#include "railway/tests/RailModelSupport.h"
#include "railway/ui/ContactAreaForm.h"
#include "railway/ui/RWAnWindow.h"
#include "railway/ui/RWParForm.h"
#include "railway/ui/TrackForm.h"
#include "sim/binding/ElementServices.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/RunObservers.h"
#include "sim/binding/SimElements.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/shell/CustomControlPanel.h"
#include "sim/shell/RecentList.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/shell/ui/AngCalc.h"
#include "sim/shell/ui/ControlPanelEditor.h"
#include "sim/shell/ui/ControlPanelForms.h"
#include "sim/shell/ui/CoordFrm.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/IdentifierPage.h"
#include "sim/shell/ui/IntOptions.h"
#include "sim/shell/ui/ProcessInfoTable.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/XvFile.h"
#include "sim/solvers/ui/IdentNotFoundForm.h"
#include "sim/solvers/ui/IntegrationForm.h"
#include "sim/solvers/ui/NonLinSolverForm.h"
#include "sim/solvers/ui/PauseForm.h"
#include "sim/solvers/ui/XvaPauseForm.h"
#include "sim/variables/OprList.h"
#include "sim/variables/RailwayQuantities.h"
#include "sim/variables/ResultLists.h"
#include "sim/variables/VariableList.h"
#include "sim/variables/ui/ExprGrid.h"
#include "sim/variables/ui/OperFrm.h"
#include "sim/variables/ui/VXListView.h"
#include "sim/variables/ui/VarCorrectForm.h"
#include "sim/variables/ui/windows/VChoiceFrm.h"
#include "sim/variables/ui/windows/VarListForm.h"
#include "sim/varmodel/VariableLists.h"
#include "sim/varmodel/VariableServices.h"

namespace fs = std::filesystem;

namespace {

// How the command shows itself: a window in the main window's area, a
// window of its own above the main window, or a modal dialog (cancelled,
// or for a new project answered with an empty folder, after which the
// project window opens in the area).
enum class TSimProgShows { Child, Floating, Cancelled, NewProject };

template <class T>
bool SimProgIs(const QWidget* W) {
  return dynamic_cast<const T*>(W) != nullptr;
}

struct TSimProgRow {
  const char* Item;  // the menu item triggered
  TSimProgModel Model;
  TSimProgShows Shows;
  bool (*IsWindow)(const QWidget*);  // the window that opens (null: none)
  bool Listed;                       // among the main window's windows
  bool (*IsDialog)(const QWidget*);  // the modal dialog (null: none)
  int32_t CaptionText;               // its caption, a language text (0: Caption)
  const char* Caption;               // its literal caption
  const char* Filter;                // a file dialog's chosen name filter holds this
  // Makes ready what the command needs (a file it opens), in the model copy.
  void (*Prepare)(const fs::path& Model) = nullptr;
};

void PrintTo(const TSimProgRow& R, std::ostream* Os) { *Os << R.Item; }

constexpr auto Pend = TSimProgModel::Pendulum;
constexpr auto Rail = TSimProgModel::Railway;
constexpr auto Child = TSimProgShows::Child;
constexpr auto Floating = TSimProgShows::Floating;
constexpr auto Cancelled = TSimProgShows::Cancelled;
constexpr auto NewProject = TSimProgShows::NewProject;

const TSimProgRow SimProgRows[] = {
    {"miMasterVar", Pend, Child, SimProgIs<TVChoiceFrm>, true, nullptr, 0, nullptr, nullptr},
    {"miVarsList", Pend, Child, SimProgIs<TVarListForm>, true, nullptr, 0, nullptr, nullptr},
    {"miListOfComutedVars", Pend, Cancelled, nullptr, false, SimProgIs<QFileDialog>, 0, nullptr,
     "(*.tgr"},
    {"miTableProcessor", Pend, Child, SimProgIs<TFormTableAnalysis>, true, nullptr, 0, nullptr,
     nullptr},
    {"miStatistics", Pend, Child, SimProgIs<TVXStatisticsForm>, true, nullptr, 0, nullptr, nullptr},
    {"miEdit", Pend, Child, SimProgIs<TEdit_Main>, true, nullptr, 0, nullptr, nullptr},
    {"miAngleCalculator", Pend, Child, SimProgIs<TAngCalculatorForm>, true, nullptr, 0, nullptr,
     nullptr},
    {"miWindowList", Pend, Floating, SimProgIs<TWindowListForm>, false, nullptr, 0, nullptr,
     nullptr},
    {"miControlDeskEditor", Pend, Child, SimProgIs<TFormCPEditor>, true, nullptr, 0, nullptr,
     nullptr},
    {"miOpenControlDesk", Pend, Cancelled, nullptr, false, SimProgIs<QFileDialog>, 0,
     "Открыть пульт управления", "Пульт управления (*.cp"},
    {"miLinearAnalysis", Pend, Child, SimProgIs<TLinForm>, true, nullptr, 0, nullptr, nullptr},
    {"miMvcCreate", Pend, NewProject, SimProgIs<TFormMVC>, true, SimProgIs<TFormNewMVCProject>,
     20058, nullptr, nullptr},
    {"miMvcOpen", Pend, Cancelled, nullptr, false, SimProgIs<TOpenForm>, 20406, nullptr, nullptr},
    {"miOpenResults", Pend, Cancelled, nullptr, false, SimProgIs<TOpenForm>, 20406, nullptr,
     nullptr},
    {"miOptNew", Pend, NewProject, SimProgIs<TFormOptMain>, true, SimProgIs<TFormNewMVCProject>,
     20302, nullptr, nullptr},
    {"miOptOpen", Pend, Cancelled, nullptr, false, SimProgIs<TOpenForm>, 20407, nullptr, nullptr},
    {"miPreAnalysisNew", Pend, NewProject, SimProgIs<TFormPreliminaryAnalysis>, true,
     SimProgIs<TFormNewMVCProject>, 20333, nullptr, nullptr},
    {"miPreAnalysisOpen", Pend, Cancelled, nullptr, false, SimProgIs<TOpenForm>, 20408, nullptr,
     nullptr},
    {"miContactAnimation", Rail, Child, SimProgIs<TRWAnWindow>, true, nullptr, 0, nullptr, nullptr},
    {"miContactArea", Rail, Child, SimProgIs<TContactAreaForm>, true, nullptr, 0, nullptr, nullptr},
    {"miCreateProfile", Rail, Child, SimProgIs<TPlotProfileForm>, true, nullptr, 0, nullptr,
     nullptr},
    {"miCreatePrf", Rail, Child, SimProgIs<TPlotProfileForm>, true, nullptr, 0, nullptr, nullptr},
    {"miItemTrack", Rail, Child, SimProgIs<TTrackForm>, true, nullptr, 0, nullptr, nullptr},
    {"miCreateTrackIrregularities", Rail, Child, SimProgIs<TTrackForm>, true, nullptr, 0, nullptr,
     nullptr},
    {"miShowProfile", Rail, Child, SimProgIs<TVXDragDropGraphs>, false, nullptr, 0, nullptr,
     nullptr},
    {"miShowTrackIrregularities", Rail, Child, SimProgIs<TVXDragDropGraphs>, false, nullptr, 0,
     nullptr, nullptr},
    {"miSymulation", Pend, Child, SimProgIs<TIntegrationForm>, true, nullptr, 0, nullptr, nullptr},
    {"miCalculator", Pend, Child, SimProgIs<TIdentifierForm>, true, nullptr, 0, nullptr, nullptr},
    {"miObject", Pend, Child, SimProgIs<TIntTrajectoryWindow>, true, nullptr, 0, nullptr, nullptr},
    {"miGraphic", Pend, Child, SimProgIs<TVXFilterGraphs>, true, nullptr, 0, nullptr, nullptr},
    {"miAbout", Pend, Cancelled, nullptr, false, SimProgIs<TFormAbout>, 0, "О программе...",
     nullptr},
    {"miReadDesktop", Pend, Cancelled, nullptr, false, SimProgIs<QFileDialog>, 0, nullptr,
     "(*.icf"},
    {"N4", Pend, Cancelled, nullptr, false, SimProgIs<QFileDialog>, 0, nullptr, "(*.icf"},
    {"N5", Pend, Cancelled, nullptr, false, SimProgIs<QFileDialog>, 0, nullptr, "(*.icf"},
};

class SimulProgramTest : public SimulProgramBase,
                         public ::testing::WithParamInterface<TSimProgRow> {};

bool SimProgListed(const TSimulationForm& F, const QWidget* W) {
  const std::vector<QWidget*>& L = F.Module->WindowList;
  if (std::find(L.begin(), L.end(), W) == L.end()) return false;
  for (int i = 0; i < F.cbWindowList->count(); ++i)
    if (F.cbWindowList->itemText(i) == W->windowTitle()) return true;
  return false;
}

// The window that came with the command: a new child of the area whose
// widget is of the row's class, or a new window of its own.
QWidget* SimProgNewWindow(const TSimulationForm& F, const QList<QMdiSubWindow*>& SubsBefore,
                          const QWidgetList& TopBefore, const TSimProgRow& Row) {
  if (Row.Shows == TSimProgShows::Floating) {
    for (QWidget* W : QApplication::topLevelWidgets())
      if (!TopBefore.contains(W) && W->isVisible() && Row.IsWindow(W)) return W;
    return nullptr;
  }
  for (QMdiSubWindow* S : F.MdiArea->subWindowList())
    if (!SubsBefore.contains(S) && S->widget() != nullptr && Row.IsWindow(S->widget()))
      return S->widget();
  return nullptr;
}

// The part of the main window's area that is on the screen (global).
QRect SimProgRoom(const TSimulationForm& F) {
  const QWidget* V = F.MdiArea->viewport();
  return QRect(V->mapToGlobal(QPoint(0, 0)), V->size()) & F.screen()->availableGeometry();
}

// The window's frame in global coordinates: its sub-window, or its own.
QRect SimProgFrame(const QWidget* W) {
  if (const auto* S = qobject_cast<const QMdiSubWindow*>(W->parentWidget()))
    return QRect(S->parentWidget()->mapToGlobal(S->geometry().topLeft()), S->size());
  return W->frameGeometry();
}

std::string SimProgText(const QRect& R) {
  return std::to_string(R.x()) + "," + std::to_string(R.y()) + " " + std::to_string(R.width()) +
         "x" + std::to_string(R.height());
}

// Ctrl+Tab in every tab widget of W steps through the pages it shows and
// never onto one it hides.
void SimProgCheckPageKeys(QWidget* W) {
  for (QTabWidget* T : W->findChildren<QTabWidget*>()) {
    if (!T->isVisible()) continue;
    std::set<int> Shown, Reached;
    for (int i = 0; i < T->count(); ++i)
      if (T->isTabVisible(i) && T->isTabEnabled(i)) Shown.insert(i);
    const int Start = T->currentIndex();
    for (int k = 0; k < T->count(); ++k) {
      QKeyEvent Key(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
      QApplication::sendEvent(T, &Key);
      EXPECT_TRUE(Shown.count(T->currentIndex()))
          << T->objectName().toStdString() << ": hidden page " << T->currentIndex() << " reached";
      Reached.insert(T->currentIndex());
    }
    EXPECT_EQ(Reached, Shown) << T->objectName().toStdString();
    T->setCurrentIndex(Start);
  }
}

}  // namespace

namespace {

// The page of every tab widget in Root that holds W shown by a click on its
// tab.
void SimProgShowPageOf(QWidget* Root, QWidget* W) {
  for (QTabWidget* T : Root->findChildren<QTabWidget*>())
    for (int i = 0; i < T->count(); ++i)
      if (T->widget(i)->isAncestorOf(W) && T->currentIndex() != i) {
        QTest::mouseClick(T->tabBar(), Qt::LeftButton, {}, T->tabBar()->tabRect(i).center());
        QApplication::processEvents();
      }
}

// A click on W as the user clicks it: a check box on its box.
void SimProgClickOn(QWidget* Root, QWidget* W) {
  SimProgShowPageOf(Root, W);
  ASSERT_TRUE(W->isVisible() && W->isEnabled()) << W->objectName().toStdString();
  QTest::mouseClick(
      W, Qt::LeftButton, {},
      qobject_cast<QCheckBox*>(W) != nullptr ? QPoint(6, W->height() / 2) : W->rect().center());
  QApplication::processEvents();
}

// Text typed over what the field W shows.
void SimProgTypeOver(QWidget* Root, QWidget* W, const QString& Text) {
  SimProgClickOn(Root, W);
  if (auto* E = qobject_cast<QLineEdit*>(W)) E->selectAll();
  QString Typed = Text;
  if (auto* S = qobject_cast<QAbstractSpinBox*>(W)) {
    S->selectAll();
    Typed.replace('.', S->locale().decimalPoint());
  }
  // The keys go where the click put the focus of W's window: on a loaded
  // display the window manager may not have made that window the active one
  // yet, and the application's focus is then still in another window.
  QWidget* To = W->window()->focusWidget() != nullptr ? W->window()->focusWidget() : W;
  for (const QChar C : Typed)
    for (const QEvent::Type T : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent K(T, 0, Qt::NoModifier, QString(C));
      QApplication::sendEvent(To, &K);
    }
  QApplication::processEvents();
}

}  // namespace

TEST_P(SimulProgramTest, TheMainWindowsCommandOpensItsWindow) {
  const TSimProgRow& Row = GetParam();
  const fs::path Model = CopyModel(Row.Model);
  ASSERT_TRUE(fs::exists(Model / "VxTask.so")) << "the model library was not built";
  const fs::path Project = Dir / "project";
  fs::create_directories(Project);

  // The interactive start: the main window with the model folder as
  // argument 1, opened at its first activation.
  bool Opened = false;
  std::unique_ptr<TSimulationForm> Form = StartWindow(Model, &Opened);
  TSimulationForm& F = *Form;
  ASSERT_TRUE(Unexpected.empty()) << Unexpected.front();
  ASSERT_TRUE(Opened) << "the model did not open";
  ASSERT_EQ(IsRailwayModel, Row.Model == TSimProgModel::Railway);

  QAction* A = F.Item(Row.Item);
  ASSERT_NE(A, nullptr);
  // A command whose window nobody installed is disabled.
  ASSERT_TRUE(A->isEnabled());
  // What the main window offers before the window opens: it offers the same
  // once the window is closed again.
  const auto Commands = [&F] {
    std::map<std::string, bool> C;
    for (QAction* Each : F.findChildren<QAction*>())
      if (!Each->objectName().isEmpty()) C[Each->objectName().toStdString()] = Each->isEnabled();
    return C;
  };
  const std::map<std::string, bool> CommandsBefore = Commands();
  const QList<QMdiSubWindow*> SubsBefore = F.MdiArea->subWindowList();
  const QWidgetList TopBefore = QApplication::topLevelWidgets();
  const size_t ListedBefore = F.Module->WindowList.size();
  const int ComboBefore = F.cbWindowList->count();

  std::string Caption, Filter, DialogClass;
  bool DialogOfRow = false;
  // Given as a user gives it: in the menus, or with its tool button.
  std::string Way;
  SimProgAnswerModals([&] { Way = SimProgChooseAction(F, A); },
                      [&](QWidget* M) {
                        if (DialogOfRow || Row.IsDialog == nullptr || !Row.IsDialog(M)) {
                          Refuse(M);
                          return;
                        }
                        DialogOfRow = true;
                        Caption = M->windowTitle().toStdString();
                        if (auto* D = qobject_cast<QFileDialog*>(M))
                          Filter = D->selectedNameFilter().toStdString();
                        if (auto* N = dynamic_cast<TFormNewMVCProject*>(M);
                            N != nullptr && Row.Shows == TSimProgShows::NewProject) {
                          // An empty folder is taken as it is.
                          SimProgCreateProject(*N, Project);
                          return;
                        }
                        SimProgDismiss(M);
                      });
  SimProgPump();
  ASSERT_FALSE(Way.empty()) << "no menu or tool button reaches the command";
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();

  if (Row.IsDialog != nullptr) {
    ASSERT_TRUE(DialogOfRow) << "no dialog";
    const std::string Expected = Row.CaptionText != 0     ? LoadString(Row.CaptionText)
                                 : Row.Caption != nullptr ? std::string(Row.Caption)
                                                          : std::string();
    if (!Expected.empty()) {
      EXPECT_EQ(Caption, Expected);
    }
    if (Row.Filter != nullptr) {
      EXPECT_NE(Filter.find(Row.Filter), std::string::npos) << Filter;
    }
  }
  if (Row.Shows == TSimProgShows::Cancelled) {
    // Nothing opens, nothing is listed, the model stays.
    EXPECT_EQ(F.MdiArea->subWindowList().size(), SubsBefore.size());
    EXPECT_EQ(F.Module->WindowList.size(), ListedBefore);
    EXPECT_TRUE(MainObject.IsOpen());
  } else {
    QPointer<QWidget> W = SimProgNewWindow(F, SubsBefore, TopBefore, Row);
    ASSERT_NE(W, nullptr) << "no window";
    EXPECT_TRUE(W->isVisible());
    if (Row.Shows != TSimProgShows::Floating) {
      auto* Sub = qobject_cast<QMdiSubWindow*>(W->parentWidget());
      ASSERT_NE(Sub, nullptr);
      EXPECT_EQ(Sub->mdiArea(), F.MdiArea);
    }
    // Wholly inside the main window's area and on the screen, never over
    // its menus and tool bars.
    const QRect Room = SimProgRoom(F), Placed = SimProgFrame(W);
    EXPECT_TRUE(Room.contains(Placed)) << SimProgText(Placed) << " outside " << SimProgText(Room);
    // The scene of a 3D window as the window opens: room to see it.
    if (auto* A = dynamic_cast<TAnimationWindow*>(W.data())) {
      const QSize Scene = A->SceneWidget()->size();
      const QSize Least = SimProgIs<TRWAnWindow>(A) ? QSize(400, 350) : QSize(250, 200);
      EXPECT_GE(Scene.width(), Least.width()) << Scene.width() << "x" << Scene.height();
      EXPECT_GE(Scene.height(), Least.height()) << Scene.width() << "x" << Scene.height();
    }
    // The expression calculator shows every column of its grid.
    if (auto* C = dynamic_cast<TIdentifierForm*>(W.data())) {
      int Columns = 0;
      for (int c = 0; c < C->StringGrid->columnCount(); ++c)
        Columns += C->StringGrid->columnWidth(c);
      EXPECT_LE(Columns, C->StringGrid->viewport()->width());
    }
    // (A page may ask something as it comes up: declined.)
    SimProgAnswerModals([&] { SimProgCheckPageKeys(W); }, SimProgDismiss);
    EXPECT_EQ(SimProgListed(F, W), Row.Listed);
    if (Row.Listed) {
      EXPECT_EQ(F.Module->WindowList.size(), ListedBefore + 1);
      EXPECT_EQ(F.cbWindowList->count(), ComboBefore + 1);
    }
    // Closed as the user closes it, by its close box: gone, off the list,
    // and the main window offers what it offered before.
    SimProgAnswerModals([&] { ClickCloseBox(W); }, [&](QWidget* M) { Refuse(M); });
    EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
    EXPECT_TRUE(SimProgPumpUntil([&] { return W.isNull(); }, 5000)) << "still there";
    EXPECT_EQ(F.Module->WindowList.size(), ListedBefore);
    EXPECT_EQ(F.cbWindowList->count(), ComboBefore);
    // (A project window gives back the model its opening closed.) The
    // recent lists' menus follow their lists, which a closed project or a
    // model closed and opened again changes: a project's menu offers its
    // list once the project has joined it; the models' menu is left out.
    const std::map<std::string, const TRecentList*> Recent = {
        {"miReopen", nullptr},
        {"miMVCReopen", &F.MRUManagerMvc},
        {"miMvcReopenResults", &F.MRUManagerMvcResults},
        {"miOptReopen", &F.MRUManagerOpt},
        {"miPreAnalysisReopen", &F.MRUManagerPreOpt}};
    const auto Same = [&] {
      const std::map<std::string, bool> C = Commands();
      for (const auto& [Name, On] : CommandsBefore)
        if (!Recent.count(Name) && (!C.count(Name) || C.at(Name) != On)) return false;
      return true;
    };
    SimProgPumpUntil(Same, 5000);
    const std::map<std::string, bool> CommandsAfter = Commands();
    for (const auto& [Name, On] : CommandsBefore)
      if (!Recent.count(Name)) {
        EXPECT_EQ(CommandsAfter.at(Name), On) << Name << " after the close box";
      }
    for (const auto& [Name, List] : Recent)
      if (List != nullptr && CommandsAfter.count(Name)) {
        EXPECT_EQ(CommandsAfter.at(Name), !List->Items().empty()) << Name;
      }
    EXPECT_TRUE(MainObject.IsOpen()) << "the model is gone";
  }

  // The user closes the main window; the program closes what is left.
  CloseProgram(Form);
}

INSTANTIATE_TEST_SUITE_P(Commands, SimulProgramTest, ::testing::ValuesIn(SimProgRows),
                         [](const ::testing::TestParamInfo<TSimProgRow>& I) {
                           return std::string(I.param.Item);
                         });

namespace {

// The environment variable Name set to Value (unset for nullptr) until the
// end of the scope.
class TSimProgEnv {
 public:
  TSimProgEnv(const char* Name, const char* Value) : FName(Name) {
    const char* Old = std::getenv(Name);
    FHad = Old != nullptr;
    if (FHad) FOld = Old;
    if (Value != nullptr)
      setenv(Name, Value, 1);
    else
      unsetenv(Name);
  }
  ~TSimProgEnv() {
    if (FHad)
      setenv(FName.c_str(), FOld.c_str(), 1);
    else
      unsetenv(FName.c_str());
  }
  TSimProgEnv(const TSimProgEnv&) = delete;
  TSimProgEnv& operator=(const TSimProgEnv&) = delete;

 private:
  std::string FName, FOld;
  bool FHad = false;
};

}  // namespace

// Every hand-off to the desktop that a user meets in the program, on a
// desktop where nothing takes it (no launcher, browser or desktop session
// to be found): the program says so in a box that names the file or the
// address, and the written file is where the box says.
TEST_F(SimulProgramTest, AHandOffThatNothingOpensIsSaidNamingItsFile) {
  const fs::path Model = CopyModel(TSimProgModel::Pendulum);
  std::unique_ptr<TSimulationForm> Form = StartWindow(Model);
  ASSERT_NE(Form, nullptr);
  TSimulationForm& F = *Form;
  ASSERT_TRUE(MainObject.IsOpen());
  const fs::path Nothing = Dir / "nothing";
  fs::create_directories(Nothing);
  const TSimProgEnv Path("PATH", Nothing.c_str()), Browser("BROWSER", nullptr),
      Desktop("XDG_CURRENT_DESKTOP", nullptr), Session("DESKTOP_SESSION", nullptr),
      Kde("KDE_FULL_SESSION", nullptr), Gnome("GNOME_DESKTOP_SESSION_ID", nullptr);

  // A graph window with one curve, selected in its list.
  auto GraphWithACurve = [&]() -> TVXDragDropGraphs* {
    F.Item("miGraphic")->trigger();
    SimProgPump();
    auto* G = SimProgChild<TVXDragDropGraphs>(F);
    if (G == nullptr) return nullptr;
    G->AddArrays({0.0f, 0.5f, 1.0f}, {0.0f, 0.25f, 1.0f}, "phi", RGBColor(255, 0, 0), true, false,
                 0);
    SimProgPump();
    QTreeWidgetItem* I = G->ListView->topLevelItem(0);
    if (I == nullptr) return nullptr;
    SimProgClick(G->ListView->viewport(), G->ListView->visualItemRect(I).center());
    return G;
  };
  // The About box from the help menu, its link clicked.
  auto AboutLink = [&](QLabel* TFormAbout::*Link) {
    SimProgAnswerModals([&] { F.Item("miAbout")->trigger(); },
                        [&](QWidget* M) {
                          auto* A = dynamic_cast<TFormAbout*>(M);
                          if (A == nullptr) return;
                          QLabel* L = A->*Link;
                          SimProgClick(L, QPoint(6, L->height() / 2));
                          SimProgDismiss(M);
                        });
  };
  const std::string FileText = LoadString(91641), AddressText = LoadString(91643);
  struct TRow {
    const char* Name;
    std::function<void()> Act;
    std::string Said;  // the address the box names, or the extension of the file it names
  };
  const TRow Rows[] = {
      {"graph window: workbook",
       [&] {
         TVXDragDropGraphs* G = GraphWithACurve();
         ASSERT_NE(G, nullptr);
         G->ListForm->miCopyAsExcelDiagram->trigger();
         G->parentWidget()->close();
       },
       ".xlsx"},
      {"graph window: picture for the word processor",
       [&] {
         TVXDragDropGraphs* G = GraphWithACurve();
         ASSERT_NE(G, nullptr);
         G->ListForm->miCopyAsChartDiagram->trigger();
         G->parentWidget()->close();
       },
       ".png"},
      {"table processor: table for the word processor",
       [&] {
         F.Item("miTableProcessor")->trigger();
         SimProgPump();
         auto* T = SimProgChild<TFormTableAnalysis>(F);
         ASSERT_NE(T, nullptr);
         QAction* Whole = nullptr;
         for (QAction* A : T->findChildren<QAction*>())
           if (A->text() == QString::fromUtf8("Все целиком")) Whole = A;
         ASSERT_NE(Whole, nullptr);
         Whole->trigger();
         T->parentWidget()->close();
       },
       ".html"},
      {"about box: web page", [&] { AboutLink(&TFormAbout::lInternet); }, TFormAbout::MakerWebPage},
      {"about box: mail address", [&] { AboutLink(&TFormAbout::lEmail); },
       std::string("mailto:") + TFormAbout::MakerEmail},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    // The boxes of the row, answered as they come.
    std::vector<std::string> Boxes;
    QTimer Catch;
    QObject::connect(&Catch, &QTimer::timeout, [&] {
      if (auto* B = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
          B != nullptr && B->isVisible()) {
        Boxes.push_back(B->text().toStdString());
        SimProgDismiss(B);
      }
    });
    Catch.start(20);
    R.Act();
    SimProgPump();
    Catch.stop();
    ASSERT_EQ(Boxes.size(), 1u) << (Boxes.empty() ? "" : Boxes.back());
    const std::string& Text = Boxes[0];
    if (R.Said.starts_with(".")) {
      const size_t At = FileText.find("%s");
      ASSERT_NE(At, std::string::npos);
      const std::string Head = FileText.substr(0, At), Tail = FileText.substr(At + 2);
      ASSERT_TRUE(Text.starts_with(Head) && Text.ends_with(Tail)) << Text;
      const fs::path File = Text.substr(Head.size(), Text.size() - Head.size() - Tail.size());
      EXPECT_EQ(File.extension().string(), R.Said) << Text;
      EXPECT_TRUE(fs::is_regular_file(File)) << Text;
      std::error_code Ec;
      fs::remove(File, Ec);
    } else {
      EXPECT_EQ(Text, FormatText(AddressText, {R.Said}));
    }
  }
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

namespace {
// Takes the addresses the desktop is asked to open, in place of the
// browser and the mail program.
class TSimProgUrlCatcher : public QObject {
  Q_OBJECT
 public:
  std::vector<QUrl> Urls;
 public slots:
  void Open(const QUrl& Url) { Urls.push_back(Url); }
};
}  // namespace

// The About box from the help menu: a click on the web address opens the
// maker's page, a click on the mail address a new message to the maker,
// each once, with no box; the About box stays up until closed.
TEST_F(SimulProgramTest, TheAboutBoxsLinksOpenThePageAndTheMailByAClick) {
  const fs::path Model = CopyModel(TSimProgModel::Pendulum);
  std::unique_ptr<TSimulationForm> Form = StartWindow(Model);
  ASSERT_NE(Form, nullptr);
  TSimulationForm& F = *Form;
  TSimProgUrlCatcher Catcher;
  for (const char* Scheme : {"http", "https", "mailto"})
    QDesktopServices::setUrlHandler(Scheme, &Catcher, "Open");
  struct TRow {
    const char* Name;
    QLabel* TFormAbout::*Link;
    QString Url;
  };
  const TRow Rows[] = {
      {"web page", &TFormAbout::lInternet, QString(TFormAbout::MakerWebPage)},
      {"mail address", &TFormAbout::lEmail, QString("mailto:") + TFormAbout::MakerEmail},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    Catcher.Urls.clear();
    bool Seen = false, StillUp = false, Box = false;
    SimProgAnswerModals([&] { F.Item("miAbout")->trigger(); },
                        [&](QWidget* M) {
                          auto* A = dynamic_cast<TFormAbout*>(M);
                          if (A == nullptr) {
                            Box = true;
                            SimProgDismiss(M);
                            return;
                          }
                          Seen = true;
                          EXPECT_EQ(A->Program, 1);
                          QLabel* L = A->*(R.Link);
                          SimProgClick(L, QPoint(6, L->height() / 2));
                          SimProgPump();
                          StillUp = A->isVisible();
                          QTest::mouseClick(A->BtnClose, Qt::LeftButton);
                        });
    EXPECT_TRUE(Seen);
    EXPECT_TRUE(StillUp);
    EXPECT_FALSE(Box) << "no box when the desktop takes the address";
    ASSERT_EQ(Catcher.Urls.size(), 1u);
    EXPECT_EQ(Catcher.Urls[0], QUrl(R.Url));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
  for (const char* Scheme : {"http", "https", "mailto"}) QDesktopServices::unsetUrlHandler(Scheme);
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// qt_sendShortcutOverrideEvent (declared by QTest) offers a key to the
// shortcuts of the active window, as the platform does before it delivers
// the key.

namespace {

// A key as the keyboard gives it to the widget that has the focus: each
// modifier goes down as a key of its own first, the key is offered to the
// shortcuts, then goes down and up, and the modifiers come up again.
void SimProgRealKey(int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier,
                    const QString& Text = {}) {
  QApplication::processEvents();
  const std::pair<Qt::KeyboardModifier, int> Keys[] = {{Qt::ControlModifier, Qt::Key_Control},
                                                       {Qt::AltModifier, Qt::Key_Alt},
                                                       {Qt::ShiftModifier, Qt::Key_Shift}};
  const auto To = [] {
    QWidget* W = QApplication::focusWidget();
    return W != nullptr ? W : QApplication::activeWindow();
  };
  // A window just activated has the keys once the X server has made it the
  // active window, which a busy server does a moment later.
  if (!SimProgPumpUntil([&] { return To() != nullptr; }, 10000)) {
    ADD_FAILURE() << "no window has the keyboard for key " << Key;
    return;
  }
  Qt::KeyboardModifiers Held;
  for (const auto& [Flag, K] : Keys)
    if (Mods.testFlag(Flag)) {
      Held |= Flag;
      QKeyEvent Down(QEvent::KeyPress, K, Held);
      QApplication::sendEvent(To(), &Down);
    }
  if (!qt_sendShortcutOverrideEvent(To(), 0, Key, Mods, Text)) {
    QKeyEvent Down(QEvent::KeyPress, Key, Mods, Text);
    QApplication::sendEvent(To(), &Down);
    QKeyEvent Up(QEvent::KeyRelease, Key, Mods, Text);
    QApplication::sendEvent(To(), &Up);
  }
  for (auto It = std::rbegin(Keys); It != std::rend(Keys); ++It)
    if (Mods.testFlag(It->first)) {
      Held &= ~It->first;
      QKeyEvent Up(QEvent::KeyRelease, It->second, Held);
      QApplication::sendEvent(To(), &Up);
    }
  QApplication::processEvents();
}

void SimProgType(const QString& Text) {
  for (const QChar C : Text)
    if (C == '\n')
      SimProgRealKey(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    else
      SimProgRealKey(Qt::Key_unknown, Qt::NoModifier, QString(C));
}

}  // namespace

// The text editor of the main window (Ctrl+T) with real keys: it starts
// with an empty page named "Untitled" that takes the first keys typed; a
// line deleted with Ctrl+Y comes back with Ctrl+Z and with Alt+Backspace,
// whatever the modifier keys that go down on their own; the page saved
// through Save As holds exactly the text shown, and an undone deletion
// saves the text unchanged.
TEST_F(SimulProgramTest, RealKeysInTheTextEditorNeverLoseText) {
  std::unique_ptr<TSimulationForm> Form = StartWindow(CopyModel(TSimProgModel::Pendulum));
  ASSERT_NE(Form, nullptr);
  Form->activateWindow();
  QApplication::setActiveWindow(Form.get());
  SimProgPump();
  if (QApplication::activeWindow() != Form.get()) GTEST_SKIP() << "no active window";
  Form->setFocus();
  SimProgRealKey(Qt::Key_T, Qt::ControlModifier);
  SimProgPump();
  auto* Editor = SimProgChild<TEdit_Main>(*Form);
  ASSERT_NE(Editor, nullptr);
  ASSERT_EQ(Editor->PageCount(), 1);
  TEdit_Main::TPage* Page = Editor->CurrentPage();
  EXPECT_EQ(Page->FileName, "Untitled");
  EXPECT_TRUE(Page->Text->toPlainText().isEmpty());
  EXPECT_EQ(QApplication::focusWidget(), Page->Text);
  const QString Typed = QStringLiteral("with main;\n  m=1;\n  l=2;\nwith end;");
  SimProgType(Typed);
  ASSERT_EQ(Page->Text->toPlainText(), Typed);

  const auto ClickLine = [&](int Line) {
    QTextCursor C(Page->Text->document()->findBlockByNumber(Line));
    const QPoint At = Page->Text->cursorRect(C).center() + QPoint(8, 0);
    QWidget* V = Page->Text->viewport();
    for (QEvent::Type T : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent M(T, At, V->mapToGlobal(At), Qt::LeftButton,
                    T == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(V, &M);
    }
    QApplication::processEvents();
    ASSERT_EQ(Page->Text->textCursor().blockNumber(), Line);
  };
  const QString Shorter = QStringLiteral("with main;\n  l=2;\nwith end;");
  for (const bool AltBackspace : {false, true}) {
    SCOPED_TRACE(AltBackspace ? "Alt+Backspace" : "Ctrl+Z");
    ClickLine(1);
    SimProgRealKey(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Page->Text->toPlainText(), Shorter);
    if (AltBackspace)
      SimProgRealKey(Qt::Key_Backspace, Qt::AltModifier);
    else
      SimProgRealKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Page->Text->toPlainText(), Typed);
  }

  // Save (Ctrl+S) of the page without a file asks for its name.
  const fs::path File = Dir / "typed.dat";
  int Asked = 0;
  const TFileDialogHook Old = SetFileDialogHook([&](const TFileDialogRequest& R, std::string& C) {
    ++Asked;
    EXPECT_FALSE(R.Open);
    C = File.string();
    return true;
  });
  SimProgRealKey(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(ReadAll(File), Typed.toStdString() + "\n");
  EXPECT_FALSE(Page->Text->document()->isModified());
  // A deletion undone, saved again: the file stays as it was.
  ClickLine(2);
  SimProgRealKey(Qt::Key_Y, Qt::ControlModifier);
  SimProgRealKey(Qt::Key_Z, Qt::ControlModifier);
  SimProgRealKey(Qt::Key_S, Qt::ControlModifier);
  SetFileDialogHook(Old);
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(ReadAll(File), Typed.toStdString() + "\n");
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
  Editor->CurrentPage()->Text->document()->setModified(false);
}

// The text editor with a changed page, closed by its "Выход" button, by
// Alt+X and by its frame's close box: "Нет" closes it together with its
// frame (no empty frame stays behind to be closed again), "Отмена" keeps
// both as they were; the command opens a new editor afterwards.
TEST_F(SimulProgramTest, TheTextEditorGoesWithItsFrameByEveryWayOfClosingIt) {
  std::unique_ptr<TSimulationForm> Form = StartWindow(CopyModel(TSimProgModel::Pendulum));
  ASSERT_NE(Form, nullptr);
  TSimulationForm& F = *Form;
  enum class TWay { ExitButton, AltX, CloseBox };
  struct TRow {
    const char* Name;
    TWay Way;
    const char* Answer;
  };
  const TRow Rows[] = {
      {"Выход, Отмена", TWay::ExitButton, "Cancel"},   {"Выход, Нет", TWay::ExitButton, "No"},
      {"Alt+X, Отмена", TWay::AltX, "Cancel"},         {"Alt+X, Нет", TWay::AltX, "No"},
      {"close box, Отмена", TWay::CloseBox, "Cancel"}, {"close box, Нет", TWay::CloseBox, "No"},
  };
  const QString Asks = QString::fromStdString(FormatText(LoadString(195), {"Untitled"}));
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    const bool Goes = std::string(Row.Answer) == "No";
    if (SimProgChild<TEdit_Main>(F) == nullptr) {
      ASSERT_FALSE(SimProgChooseAction(F, F.Item("miEdit")).empty());
      SimProgPump();
    }
    QPointer<TEdit_Main> Editor = SimProgChild<TEdit_Main>(F);
    ASSERT_NE(Editor, nullptr);
    QPointer<QMdiSubWindow> Frame = qobject_cast<QMdiSubWindow*>(Editor->parentWidget());
    ASSERT_NE(Frame, nullptr);
    QPlainTextEdit* Text = Editor->CurrentPage()->Text;
    if (!Text->document()->isModified()) QTest::keyClicks(Text, "abc");
    ASSERT_EQ(Text->toPlainText(), "abc");
    int Asked = 0;
    SimProgAnswerModals(
        [&] {
          switch (Row.Way) {
            case TWay::ExitButton:
              for (auto* B : Editor->findChildren<QToolButton*>())
                if (B->isVisible() && B->toolTip() == QStringLiteral("Выход"))
                  QTest::mouseClick(B, Qt::LeftButton, {}, B->rect().center());
              break;
            case TWay::AltX:
              QTest::keyClick(Text, Qt::Key_X, Qt::AltModifier);
              break;
            case TWay::CloseBox:
              ClickCloseBox(Editor);
              break;
          }
          SimProgPump();
        },
        [&](QWidget* M) {
          auto* B = qobject_cast<QMessageBox*>(M);
          if (B == nullptr || B->text() != Asks) {
            Refuse(M);
            return;
          }
          ++Asked;
          SimProgAnswerBox(M, Row.Answer);
        });
    EXPECT_EQ(Asked, 1);
    SimProgPumpUntil([&] { return Frame.isNull() == Goes && Editor.isNull() == Goes; }, 2000);
    EXPECT_EQ(Editor.isNull(), Goes);
    EXPECT_EQ(Frame.isNull(), Goes);
    if (!Goes && Frame != nullptr && Editor != nullptr) {
      EXPECT_TRUE(Frame->isVisible());
      EXPECT_TRUE(Editor->isVisible());
      EXPECT_EQ(Text->toPlainText(), "abc");
    }
    for (QMdiSubWindow* S : F.MdiArea->subWindowList())
      EXPECT_TRUE(S->widget() != nullptr && !S->widget()->isHidden())
          << "an empty frame \"" << S->windowTitle().toStdString() << "\"";
    EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
  }
  CloseProgram(Form);
}

// Saving trims the blanks at the line ends and the blank lines at the end
// of the text; the undo list and the marked block (Ctrl+K B, Ctrl+K K)
// stay: Ctrl+Z takes the trimmed blanks back, and the block still covers
// its characters.
TEST_F(SimulProgramTest, SavingTrimsTheTextAndKeepsUndoAndTheBlock) {
  std::unique_ptr<TSimulationForm> Form = StartWindow(CopyModel(TSimProgModel::Pendulum));
  ASSERT_NE(Form, nullptr);
  TSimulationForm& F = *Form;
  ASSERT_FALSE(SimProgChooseAction(F, F.Item("miEdit")).empty());
  SimProgPump();
  auto* Editor = SimProgChild<TEdit_Main>(F);
  ASSERT_NE(Editor, nullptr);
  QPlainTextEdit* Text = Editor->CurrentPage()->Text;
  Text->setFocus();
  const QString Typed = QStringLiteral("ab  \ncd  \n  ");
  for (const QChar C : Typed)
    if (C == '\n')
      QTest::keyClick(Text, Qt::Key_Return);
    else
      QTest::keyClick(Text, C.toLatin1());
  ASSERT_EQ(Text->toPlainText(), Typed);
  // The block: "cd" on the second line.
  QTest::keyClick(Text, Qt::Key_Up);
  QTest::keyClick(Text, Qt::Key_Home);
  QTest::keyClick(Text, Qt::Key_K, Qt::ControlModifier);
  QTest::keyClick(Text, Qt::Key_B);
  QTest::keyClick(Text, Qt::Key_Right);
  QTest::keyClick(Text, Qt::Key_Right);
  QTest::keyClick(Text, Qt::Key_K, Qt::ControlModifier);
  QTest::keyClick(Text, Qt::Key_K);
  ASSERT_TRUE(Editor->BlockExists());
  ASSERT_EQ(Editor->BlockText(), "cd");

  const fs::path File = Dir / "trimmed.txt";
  int Named = 0;
  const TFileDialogHook Old = SetFileDialogHook([&](const TFileDialogRequest& R, std::string& C) {
    ++Named;
    EXPECT_FALSE(R.Open);
    C = File.string();
    return true;
  });
  const auto ToolClick = [Editor](const char* Hint) {
    for (auto* B : Editor->findChildren<QToolButton*>())
      if (B->isVisible() && B->toolTip() == QString::fromUtf8(Hint))
        QTest::mouseClick(B, Qt::LeftButton, {}, B->rect().center());
    QApplication::processEvents();
  };
  ToolClick("Сохранить");
  SetFileDialogHook(Old);
  ASSERT_EQ(Named, 1);
  EXPECT_EQ(ReadAll(File), "ab\ncd\n");
  EXPECT_EQ(Text->toPlainText(), "ab\ncd");
  EXPECT_TRUE(Editor->BlockExists());
  EXPECT_EQ(Editor->BlockText(), "cd");
  EXPECT_TRUE(Editor->EditUndoItem->isEnabled());
  // Back over the three trims: the text as it was typed, the block as it was.
  for (int i = 0; i < 3; ++i) ToolClick("Отменить");
  EXPECT_EQ(Text->toPlainText(), Typed);
  EXPECT_EQ(Editor->BlockText(), "cd");
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
  Text->document()->setModified(false);
  CloseProgram(Form);
}

// A save command of the program's windows: the extension of the file it
// writes, and how the user gives it (opening its window from the main
// window first).
struct TSaveCommand {
  const char* Name;
  const char* Ext;
  std::function<void(TSimulationForm&)> Save;
};

// Every save command of VxSimul's windows asks before it replaces a file
// that exists: answered No, the file stays byte for byte and the save
// dialog comes again, where another name is saved; answered Yes, it is
// written anew. The dialog chooses the file through the file-dialog
// hook, the question is answered through the message-box hook.
TEST_F(SimulProgramTest, EverySaveCommandAsksBeforeReplacingAFile) {
  const auto Trigger = [](TSimulationForm& F, const char* Item) {
    F.Item(Item)->trigger();
    SimProgPump();
  };
  // The initial-conditions panel of the inspector's page.
  const auto CoordPanel = []() -> TAutoCoordForm* {
    if (IntegrationForm == nullptr) return nullptr;
    for (QWidget* W : IntegrationForm->findChildren<QWidget*>())
      if (auto* C = dynamic_cast<TAutoCoordForm*>(W)) return C;
    return nullptr;
  };
  const std::vector<TSaveCommand> Commands = {
      {"result list: Сохранить в текстовый файл", "txt",
       [&](TSimulationForm& F) {
         Trigger(F, "miListOfComutedVars");
         TVarListForm* W = nullptr;
         for (QMdiSubWindow* S : F.MdiArea->subWindowList())
           if (auto* V = dynamic_cast<TVarListForm*>(S->widget());
               V != nullptr && V->List != nullptr && V->List->ListKind == lkResult)
             W = V;
         ASSERT_NE(W, nullptr);
         W->miSaveToTextFile->trigger();
       }},
      {"variable list: Сохранить", "var",
       [&](TSimulationForm& F) {
         Trigger(F, "miVarsList");
         TVarListForm* W = nullptr;
         for (QMdiSubWindow* S : F.MdiArea->subWindowList())
           if (auto* V = dynamic_cast<TVarListForm*>(S->widget());
               V != nullptr && V->List != nullptr && V->List->ListKind != lkResult)
             W = V;
         ASSERT_NE(W, nullptr);
         W->btnSave->click();
       }},
      {"Записать конфигурацию: Рабочий стол", "icf", [&](TSimulationForm& F) { Trigger(F, "N4"); }},
      {"Записать конфигурацию: Все параметры", "icf",
       [&](TSimulationForm& F) { Trigger(F, "N5"); }},
      {"initial conditions: .xv", "xv",
       [&](TSimulationForm& F) {
         Trigger(F, "miSymulation");
         auto* C = CoordPanel();
         ASSERT_NE(C, nullptr);
         C->btnSaveXv->click();
       }},
      {"initial conditions: fixation", "fix",
       [&](TSimulationForm& F) {
         Trigger(F, "miSymulation");
         auto* C = CoordPanel();
         ASSERT_NE(C, nullptr);
         C->miSaveFixation->trigger();
       }},
      {"inspector: identifiers Записать", "par",
       [&](TSimulationForm& F) {
         Trigger(F, "miSymulation");
         IntegrationForm->btnParSave->click();
       }},
      {"inspector: identifiers Текст", "txt",
       [&](TSimulationForm& F) {
         Trigger(F, "miSymulation");
         IntegrationForm->btnSaveAsText->click();
       }},
      {"expression calculator", "clc",
       [&](TSimulationForm& F) {
         Trigger(F, "miCalculator");
         auto* W = SimProgChild<TIdentifierForm>(F);
         ASSERT_NE(W, nullptr);
         W->btnIdensSave->click();
       }},
      {"control panel editor: Сохранить как", "cp",
       [&](TSimulationForm& F) {
         Trigger(F, "miControlDeskEditor");
         auto* W = SimProgChild<TFormCPEditor>(F);
         ASSERT_NE(W, nullptr);
         W->btnSaveAs->trigger();
       }},
      {"linear analysis: Записать .par", "par",
       [&](TSimulationForm& F) {
         Trigger(F, "miLinearAnalysis");
         auto* W = SimProgChild<TLinForm>(F);
         ASSERT_NE(W, nullptr);
         W->btnParSave->click();
       }},
      {"animation window: Копировать - В файл...", "bmp",
       [&](TSimulationForm& F) {
         if (TrajectoryWindows().empty()) Trigger(F, "miObject");
         ASSERT_FALSE(TrajectoryWindows().empty());
         QMenu* Copy = TrajectoryWindows()[0]->PopupCopy;
         for (QAction* A : Copy->actions())
           if (A->text() == QString::fromUtf8("В файл...")) A->trigger();
       }},
      {"animation window: Сохранить траектории в текстовый файл", "txt",
       [&](TSimulationForm& F) {
         if (TrajectoryWindows().empty()) Trigger(F, "miObject");
         ASSERT_FALSE(TrajectoryWindows().empty());
         TIntTrajectoryWindow* W = TrajectoryWindows()[0];
         if (W->Vectors.empty()) {
           // bob's trajectory, as its menu adds it.
           TVXSimpleObject* M = MainObject.Model();
           for (int32_t f = 0; f < M->AllBodies.Count(); ++f)
             if (auto* B = dynamic_cast<TBody*>(static_cast<TBasicElement*>(M->AllBodies.Get(f)));
                 B != nullptr && B->Name == "bob")
               W->PickedElement = B;
           W->miAddTrajectory->trigger();
         }
         ASSERT_EQ(W->lvVectors->count(), 1);
         W->lvVectors->item(0)->setSelected(true);
         W->miSaveToTextFile->trigger();
       }},
      {"text editor: Сохранить как", "txt",
       [&](TSimulationForm& F) {
         Trigger(F, "miEdit");
         auto* W = SimProgChild<TEdit_Main>(F);
         ASSERT_NE(W, nullptr);
         W->CurrentPage()->Text->setPlainText("new text");
         for (QAction* A : W->findChildren<QAction*>())
           if (A->text() == QString::fromUtf8("Сохранить &как...")) A->trigger();
         SimProgPump();
         W->CurrentPage()->Text->document()->setModified(false);
       }},
  };
  std::unique_ptr<TSimulationForm> Form = StartWindow(CopyModel(TSimProgModel::Pendulum));
  ASSERT_NE(Form, nullptr);
  // The file a result list opens from.
  const fs::path Results = Dir / "results.tgr";
  { std::ofstream(Results) << "var\nwith end;\n"; }
  fs::path Target, Second;
  int Dialogs = 0;
  const TFileDialogHook OldDialog =
      SetFileDialogHook([&](const TFileDialogRequest& R, std::string& Chosen) {
        Chosen = (R.Open ? Results : Dialogs++ == 0 ? Target : Second).string();
        return true;
      });
  int32_t Answer = mrNo;
  int Asked = 0;
  std::vector<std::string> Others;
  const TMessageBoxHook OldBox = SetMessageBoxHook([&](const TMessageBoxRequest& R) {
    TMessageBoxAnswer A;
    if (R.Text.find(Target.string()) != std::string::npos && R.DlgType == mtConfirmation) {
      ++Asked;
      A.ModalResult = Answer;
    } else {
      Others.push_back(R.Text);
      A.ModalResult = mrNo;
    }
    return A;
  });
  const std::string Old = "the user's file\n";
  int N = 0;
  for (const TSaveCommand& C : Commands) {
    SCOPED_TRACE(C.Name);
    Target = Dir / "saved" / (std::to_string(++N) + "." + C.Ext);
    Second = Dir / "saved" / (std::to_string(N) + "b." + C.Ext);
    fs::create_directories(Target.parent_path());
    for (const int32_t A : {mrNo, mrYes}) {
      SCOPED_TRACE(A == mrYes ? "Yes" : "No");
      std::ofstream(Target, std::ios::binary) << Old;
      fs::remove(Second);
      Answer = A;
      Asked = 0;
      Dialogs = 0;
      C.Save(*Form);
      SimProgPump();
      EXPECT_EQ(Asked, 1);
      if (A == mrNo) {
        EXPECT_EQ(ReadAll(Target), Old);
        EXPECT_EQ(Dialogs, 2);
        EXPECT_TRUE(fs::exists(Second));
      } else {
        EXPECT_NE(ReadAll(Target), Old);
        EXPECT_EQ(Dialogs, 1);
        EXPECT_FALSE(fs::exists(Second));
      }
    }
  }
  SetMessageBoxHook(OldBox);
  SetFileDialogHook(OldDialog);
  EXPECT_TRUE(Others.empty()) << Others.front();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// Real drags with the mouse on the X server, as a user makes them: the
// pendulum's recorded result list ("Рассч.") into a graph window ("Граф."),
// then from the graph's list and from the result list into the statistics
// window ("Стат."), each variable a signal over its own bins, and into the
// variable processor ("Таблица"), a row each; and a variable
// onto the root criterion's row of a new optimisation project's hierarchy
// ("Опт.+", page "Целевая функция").
TEST_F(SimulProgramTest, RealDragsReachTheStatisticsWindowAndACriterionRow) {
  const fs::path Model = CopyModel(TSimProgModel::Pendulum);
  ASSERT_TRUE(fs::exists(Model / "VxTask.so")) << "the model library was not built";
  // The result list of the example's variables, recorded by a batch run of
  // the program.
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "pend.var", Model / "pend.var",
                fs::copy_options::overwrite_existing);
  const TProcessResult Run =
      RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string(),
                 {Model.string(), "/B", "/Vpend.var", "/Xpend", "/F" + (Dir / "run.log").string()},
                 {}, Dir / "run.out", 300000);
  ASSERT_TRUE(Run.Ok()) << ReadAll(Dir / "run.log");
  const fs::path Tgr = Model / "pend.tgr";
  ASSERT_TRUE(fs::exists(Tgr));

  std::unique_ptr<TSimulationForm> Form;
  SimProgAnswerModals(
      [&] {
        Form = std::make_unique<TSimulationForm>(std::vector<std::string>{Model.string()});
        Form->show();
        SimProgPumpUntil([] { return MainObject.IsOpen(); });
        Form->resize(1260, 980);
        SimProgPump();
      },
      [&](QWidget* M) { Refuse(M); });
  TSimulationForm& F = *Form;
  ASSERT_TRUE(MainObject.IsOpen());
  auto OpenResults = [&] { return SimProgOpenResultList(F, Tgr, [&](QWidget* M) { Refuse(M); }); };
  QPointer<TVarListForm> Results = OpenResults();
  ASSERT_NE(Results, nullptr);
  ASSERT_EQ(Results->ListView->topLevelItemCount(), 4);  // phi, omega, x, z
  F.Item("miGraphic")->trigger();
  F.Item("miStatistics")->trigger();
  SimProgPump();
  QPointer<TVXDragDropGraphs> Graph = SimProgChild<TVXDragDropGraphs>(F);
  QPointer<TVXStatisticsForm> Stat = SimProgChild<TVXStatisticsForm>(F);
  ASSERT_NE(Graph, nullptr);
  ASSERT_NE(Stat, nullptr);
  F.MdiArea->tileSubWindows();
  SimProgPump();
  ASSERT_TRUE(Unexpected.empty()) << Unexpected.front();

  // phi into the graph window, as before.
  SimProgDragUntil(Results->ListView, {0}, Graph->PaintBox, Graph->PaintBox->rect().center(),
                   [&] { return Graph->ListView->topLevelItemCount() > 0; });
  ASSERT_EQ(Graph->ListView->topLevelItemCount(), 1);
  // From the graph's list and from the result list into "Стат.".
  const QPoint StatAt = Stat->Variables->rect().center();
  SimProgDragUntil(Graph->ListView, {0}, Stat->Variables, StatAt,
                   [&] { return Stat->Signals.size() >= 1; });
  ASSERT_EQ(Stat->Signals.size(), 1u);
  SimProgDragUntil(Results->ListView, {1}, Stat->Variables, StatAt,
                   [&] { return Stat->Signals.size() >= 2; });
  ASSERT_EQ(Stat->Signals.size(), 2u);
  // A drag that starts in the window itself is not taken.
  SimProgDragWithMouse(Stat->GraphWindows[0]->ListView, {0}, Stat->Variables, StatAt);
  EXPECT_EQ(Stat->Signals.size(), 2u);

  // Each signal holds the recorded values of its variable and is drawn over
  // bins of its own range, the bars its samples' density per bin.
  const char* Names[] = {"phi", "omega"};
  for (size_t s = 0; s < 2; ++s) {
    SCOPED_TRACE(Names[s]);
    std::vector<float> X, Y;
    ASSERT_TRUE(ReadListVariableValues(Tgr.string(), Names[s], X, Y));
    ASSERT_GT(Y.size(), 100u);
    const TStatSignal& S = *Stat->Signals[s];
    EXPECT_EQ(S.Name, Names[s]);
    const TGistogram& G = S.Histogram;
    ASSERT_NE(S.GistogramSeries, nullptr);
    ASSERT_EQ(S.GistogramSeries->count(), G.Bins);
    const auto [Lo, Hi] = std::minmax_element(Y.begin(), Y.end());
    EXPECT_NEAR(G.Min, *Lo, 1e-6 * (1 + std::fabs(*Lo)));
    EXPECT_NEAR(G.Min + G.Bins * G.Width, *Hi, 1e-6 * (1 + std::fabs(*Hi)));
    for (int j = 0; j < G.Bins; ++j) {
      const double B0 = G.Min + j * G.Width, B1 = B0 + G.Width;
      int Count = 0;
      for (float v : Y)
        if ((v >= B0 && v < B1) || (j == G.Bins - 1 && v >= B0)) ++Count;
      EXPECT_NEAR(S.GistogramSeries->at(j) * double(Y.size()) * G.Width, Count, 1.01) << j;
    }
  }
  EXPECT_NE(Stat->Signals[0]->Histogram.Min, Stat->Signals[1]->Histogram.Min);

  // The variable processor takes them the same way, a row each.
  F.Item("miTableProcessor")->trigger();
  SimProgPump();
  QPointer<TFormTableAnalysis> Table = SimProgChild<TFormTableAnalysis>(F);
  ASSERT_NE(Table, nullptr);
  F.MdiArea->tileSubWindows();
  SimProgPump();
  QWidget* Cells = Table->Grid->viewport();
  SimProgDragUntil(Results->ListView, {0, 1}, Cells, Cells->rect().center(),
                   [&] { return Table->TableVariables.size() >= 2; });
  SimProgDragUntil(Graph->ListView, {0}, Cells, Cells->rect().center(),
                   [&] { return Table->TableVariables.size() >= 3; });
  ASSERT_EQ(Table->TableVariables.size(), 3u);
  const char* Captions[] = {"phi - ", "omega - ", "phi - "};
  for (int r = 0; r < 3; ++r)
    EXPECT_TRUE(Table->Grid->Cell(0, r + 1).starts_with(Captions[r]))
        << Table->Grid->Cell(0, r + 1);
  Table->parentWidget()->close();
  SimProgPump();

  // A new optimisation project: a variable dropped on the root criterion's
  // row becomes its variable; two variables, or the level's row, are not
  // taken.
  const fs::path Project = Dir / "opt";
  fs::create_directories(Project);
  SimProgAnswerModals([&] { F.Item("miOptNew")->trigger(); },
                      [&](QWidget* M) {
                        auto* N = dynamic_cast<TFormNewMVCProject*>(M);
                        if (N == nullptr) return Refuse(M);
                        N->DirectoryEdit->setText(QString::fromStdString(Project.string()));
                        N->btnCreateClick();
                      });
  SimProgPump();
  QPointer<TFormOptMain> Opt = SimProgChild<TFormOptMain>(F);
  ASSERT_NE(Opt, nullptr);
  ASSERT_NE(Opt->Project, nullptr);
  Opt->PageControlMain->setCurrentWidget(Opt->tsAHP);
  if (Results.isNull()) Results = OpenResults();
  ASSERT_NE(Results, nullptr);
  F.MdiArea->tileSubWindows();
  SimProgPump();
  auto* Tree = Opt->tsAHP->findChild<QTreeWidget*>();
  ASSERT_NE(Tree, nullptr);
  TnewHierarchicalNode* Root = Opt->Project->Hierarchy.Root();
  ASSERT_NE(Root, nullptr);
  const QList<QTreeWidgetItem*> Rows =
      Tree->findItems(QString::fromStdString(Root->Name()), Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(Rows.size(), 1);
  QTreeWidgetItem* RootRow = Rows[0];
  QTreeWidgetItem* LevelRow = RootRow->parent();
  ASSERT_NE(LevelRow, nullptr);
  Tree->scrollToItem(RootRow);
  const QPoint RootAt = Tree->visualItemRect(RootRow).center();
  SimProgDragWithMouse(Results->ListView, {0, 1}, Tree->viewport(), RootAt);
  EXPECT_EQ(Root->CriterionVariables.Count(), 0);
  SimProgDragWithMouse(Results->ListView, {1}, Tree->viewport(),
                       Tree->visualItemRect(LevelRow).center());
  EXPECT_EQ(Root->CriterionVariables.Count(), 0);
  SimProgDragUntil(Results->ListView, {0}, Tree->viewport(), RootAt,
                   [&] { return Root->CriterionVariables.Count() > 0; });
  ASSERT_EQ(Root->CriterionVariables.Count(), 1);
  EXPECT_EQ(Root->CriterionVariables.GroupName(0), "Default");
  EXPECT_EQ(Root->CriterionVariables.Variables(0)->Name, "phi");
  EXPECT_TRUE(Opt->Project->Hierarchy.NeedsEvaluation());
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();

  SimProgAnswerModals([&] { F.close(); }, [&](QWidget* M) { SimProgDismiss(M); });
  Form.reset();
  MainObject.CloseModel();
}

namespace {

// A control panel of one label, opened by "Открыть пульт управления..." as
// the file its dialog answers.
void SimProgPreparePanel(const fs::path& Model) {
  std::ofstream(Model / "panel.cp", std::ios::binary)
      << "with main;\r\n  height=120;\r\n  width=200;\r\n"
         "  with label;\r\n    left=10;\r\n    top=10;\r\n    width=120;\r\n    height=20;\r\n"
         "    caption=\"L\";\r\nwith end;\r\n";
  SetFileDialogHook(
      [File = (Model / "panel.cp").string()](const TFileDialogRequest&, std::string& Chosen) {
        Chosen = File;
        return true;
      });
}

// The windows a model opens: every child window of the commands' table and
// the control panel's player.
std::vector<TSimProgRow> SimProgModelWindows() {
  std::vector<TSimProgRow> Rows;
  for (const TSimProgRow& R : SimProgRows)
    if (R.Shows == TSimProgShows::Child) Rows.push_back(R);
  Rows.push_back({"miOpenControlDesk", Pend, Child, SimProgIs<TFormCPPlayer>, true, nullptr, 0,
                  nullptr, nullptr, SimProgPreparePanel});
  return Rows;
}

class SimulProgramWindowsBase : public SimulProgramBase {
 protected:
  void TearDown() override {
    SetFileDialogHook({});
    SimulProgramBase::TearDown();
  }
  // The main window started on a copy of Model, shown, the model open.
  std::unique_ptr<TSimulationForm> Start(TSimProgModel Model, fs::path* Copy = nullptr) {
    const fs::path M = CopyModel(Model);
    if (Copy != nullptr) *Copy = M;
    return StartWindow(M);
  }
  // Triggers Item, answering a new-project dialog with a new empty folder
  // of the test's folder; other modal windows are refused.
  void Trigger(TSimulationForm& F, const char* Item) {
    const fs::path Project = Dir / ("project" + std::to_string(++FProjects));
    fs::create_directories(Project);
    QAction* A = F.Item(Item);
    ASSERT_NE(A, nullptr);
    ASSERT_TRUE(A->isEnabled()) << Item;
    SimProgAnswerModals([&] { A->trigger(); },
                        [&](QWidget* M) {
                          if (auto* N = dynamic_cast<TFormNewMVCProject*>(M)) {
                            SimProgCreateProject(*N, Project);
                            return;
                          }
                          Refuse(M);
                        });
    SimProgPump();
  }
  int FProjects = 0;
  // The window of Is among the children of the area or the windows of
  // their own.
  static QWidget* Find(const TSimulationForm& F, bool (*Is)(const QWidget*)) {
    for (QMdiSubWindow* S : F.MdiArea->subWindowList())
      if (S->widget() != nullptr && Is(S->widget())) return S->widget();
    for (QWidget* W : QApplication::topLevelWidgets())
      if (W->isVisible() && Is(W)) return W;
    return nullptr;
  }
};

class SimulProgramModelWindowsTest : public SimulProgramWindowsBase,
                                     public ::testing::WithParamInterface<TSimProgRow> {};
class SimulProgramWindowsTest : public SimulProgramWindowsBase {
 protected:
  // The inspector opened by "Моделир." for a run of 1000 s (output step
  // 0.01, BDF) that a test ends long before its end time.
  static TIntegrationForm* OpenInspectorForALongRun(TSimulationForm& F) {
    F.Item("miSymulation")->trigger();
    SimProgPump();
    IntegrationSettings.EndTime = 1000;
    IntegrationSettings.OutputStep = 0.01;
    IntegrationSettings.Method = MethodBDF;
    return IntegrationForm;
  }
  // The program started on the pendulum, its main window of Size, its
  // texts in the language table's words.
  std::unique_ptr<TSimulationForm> StartAtSize(const QSize& Size) {
    std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum);
    Form->showNormal();
    Form->resize(Size);
    FollowTableLanguage();
    SimProgPump();
    return Form;
  }
};

}  // namespace

// Closing the model closes every window it opened, frame and all: with
// Shift+F4, or (while the inspector or the linear analysis holds the close
// command) with "Сканирование: новый проект...", which closes the model
// before the project window opens. No frame stays in the area but the
// project window's, no window of its own stays on the screen.
TEST_P(SimulProgramModelWindowsTest, ClosingTheModelLeavesNoFrameOfItsWindows) {
  const TSimProgRow& Row = GetParam();
  fs::path Model;
  std::unique_ptr<TSimulationForm> Form = Start(Row.Model, &Model);
  ASSERT_TRUE(MainObject.IsOpen());
  TSimulationForm& F = *Form;
  if (Row.Prepare != nullptr) Row.Prepare(Model);
  Trigger(F, Row.Item);
  QPointer<QWidget> W = Find(F, Row.IsWindow);
  ASSERT_NE(W, nullptr) << "no window";
  const bool ByClose = F.Item("miClose")->isEnabled();
  Trigger(F, ByClose ? "miClose" : "miMvcCreate");
  SimProgPumpUntil([&] { return W.isNull() || !W->isVisible(); }, 5000);
  SimProgPump();
  EXPECT_FALSE(MainObject.IsOpen());
  EXPECT_TRUE(W.isNull() || !W->isVisible()) << "the window stays";
  for (QMdiSubWindow* S : F.MdiArea->subWindowList()) {
    EXPECT_NE(S->widget(), nullptr) << "an empty frame stays";
    if (S->widget() != nullptr) {
      EXPECT_TRUE(S->widget()->property("ProjectWindow").toBool())
          << "a frame stays: " << S->windowTitle().toStdString();
    }
  }
  EXPECT_EQ(Find(F, Row.IsWindow), nullptr);
  for (QWidget* L : F.Module->WindowList)
    EXPECT_TRUE(L->property("ProjectWindow").toBool()) << L->windowTitle().toStdString();
  CloseProgram(Form);
}

INSTANTIATE_TEST_SUITE_P(ModelWindows, SimulProgramModelWindowsTest,
                         ::testing::ValuesIn(SimProgModelWindows()),
                         [](const ::testing::TestParamInfo<TSimProgRow>& I) {
                           return std::string(I.param.Item);
                         });

// "Текущий инспектор" (F11) brings to the front the first open of the
// inspector, the pause window, the linear-analysis window, the scanning and
// the optimisation project windows: each opened, a graph window opened over
// it, F11 makes it the active window of the area again.
TEST_F(SimulProgramWindowsTest, CurrentInspectorBringsItsWindowToTheFront) {
  struct TCase {
    const char* Item;
    bool (*Is)(const QWidget*);
  };
  const TCase Cases[] = {{"miSymulation", SimProgIs<TIntegrationForm>},
                         {"miLinearAnalysis", SimProgIs<TLinForm>},
                         {"miMvcCreate", SimProgIs<TFormMVC>},
                         {"miOptNew", SimProgIs<TFormOptMain>}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Item);
    std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum);
    TSimulationForm& F = *Form;
    Trigger(F, C.Item);
    QPointer<QWidget> W = Find(F, C.Is);
    ASSERT_NE(W, nullptr);
    Trigger(F, "miGraphic");
    ASSERT_NE(F.MdiArea->activeSubWindow(), nullptr);
    EXPECT_NE(F.MdiArea->activeSubWindow()->widget(), W);
    Trigger(F, "miCurrentInspector");
    ASSERT_NE(F.MdiArea->activeSubWindow(), nullptr);
    EXPECT_EQ(F.MdiArea->activeSubWindow()->widget(), W);
    // The window closes first (the linear analysis holds the main window).
    SimProgAnswerModals([&] { CloseWindowWithFrame(W); }, [&](QWidget* M) { Refuse(M); });
    SimProgPumpUntil([&] { return W.isNull(); }, 5000);
    SimProgAnswerModals([&] { F.close(); }, [&](QWidget* M) { Refuse(M); });
    Form.reset();
    MainObject.CloseModel();
    ProjectWindowOpen = false;
  }
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

namespace {

// A key's action and the widget of a window it is reached from.
struct TSimProgKey {
  QAction* Action;
  QWidget* Holder;
};

void SimProgMenuKeys(const QMenu& M, QWidget* Holder, std::vector<TSimProgKey>& Keys) {
  for (QAction* A : M.actions()) {
    if (QMenu* Sub = A->menu())
      SimProgMenuKeys(*Sub, Holder, Keys);
    else if (!A->shortcut().isEmpty() && A->isEnabled() && A->isVisible())
      Keys.push_back({A, Holder});
  }
}

// A's command can be chosen: it and the menus it lies in are enabled and
// shown.
bool SimProgReachable(const QAction* A) {
  if (!A->isEnabled() || !A->isVisible()) return false;
  for (QObject* O : A->associatedObjects())
    if (auto* M = qobject_cast<QMenu*>(O)) return SimProgReachable(M->menuAction());
  return true;
}

// Every key of W that a user can press: the actions of W and of its shown
// widgets (a popup menu's items through the widget that holds them), and
// those of its menu bar, reached from the window.
std::vector<TSimProgKey> SimProgKeysOf(QWidget* W) {
  std::vector<TSimProgKey> Keys;
  QWidgetList All = W->findChildren<QWidget*>();
  All.prepend(W);
  for (QWidget* H : All) {
    if (qobject_cast<QMenu*>(H) != nullptr || !H->isVisible()) continue;
    if (auto* Bar = qobject_cast<QMenuBar*>(H)) {
      for (QAction* A : Bar->actions())
        if (A->menu() != nullptr && A->isVisible()) SimProgMenuKeys(*A->menu(), W, Keys);
      continue;
    }
    for (QAction* A : H->actions())
      if (A->menu() == nullptr && !A->shortcut().isEmpty() && A->isEnabled() && A->isVisible())
        Keys.push_back({A, H});
  }
  return Keys;
}

// The key of Seq pressed in the widget that has the focus, as typed: the
// shortcuts are offered it first.
void SimProgPressKey(const QKeySequence& Seq) {
  QWidget* Focus = QApplication::focusWidget();
  ASSERT_NE(Focus, nullptr);
  const QKeyCombination K = Seq[0];
  QKeyEvent Down(QEvent::KeyPress, K.key(), K.keyboardModifiers());
  QApplication::sendEvent(Focus, &Down);
  QKeyEvent Up(QEvent::KeyRelease, K.key(), K.keyboardModifiers());
  QApplication::sendEvent(Focus, &Up);
}

}  // namespace

// Every key of every child window against the main window's keys: with the
// focus in the widget that holds a child window's key, the key runs that
// action and none of the main window's; for a key the main window has too,
// with the focus in the main window outside the child, the main window's
// command runs and the child's does not. (The child's commands are not run
// here: only that the key reaches them.)
TEST_F(SimulProgramWindowsTest, AChildWindowsKeysComeBeforeTheMainWindowsKeys) {
  std::set<bool (*)(const QWidget*)> Seen;
  int Pressed = 0, Clashes = 0;
  std::set<std::string> GraphClashes;
  for (const TSimProgModel Model : {TSimProgModel::Pendulum, TSimProgModel::Railway}) {
    fs::path Copy;
    std::unique_ptr<TSimulationForm> Form = Start(Model, &Copy);
    TSimulationForm& F = *Form;
    ASSERT_TRUE(MainObject.IsOpen());
    // The main window's keyed commands, and how often each has run.
    std::vector<TSimProgKey> MainKeys;
    for (QAction* A : F.menuBar()->actions())
      if (A->menu() != nullptr) SimProgMenuKeys(*A->menu(), &F, MainKeys);
    std::map<QAction*, int> MainRuns;
    for (const TSimProgKey& K : MainKeys) {
      // The commands that would close the main window, its model or the
      // child window under test are only counted.
      const QKeySequence Seq = K.Action->shortcut();
      if (Seq == QKeySequence(Qt::ALT | Qt::Key_X) || Seq == QKeySequence(Qt::SHIFT | Qt::Key_F4) ||
          Seq == QKeySequence(Qt::CTRL | Qt::Key_F4))
        QObject::disconnect(K.Action, &QAction::triggered, nullptr, nullptr);
      QObject::connect(K.Action, &QAction::triggered, &F,
                       [&MainRuns, A = K.Action] { ++MainRuns[A]; });
    }
    auto MainRunsOf = [&](const QKeySequence& Seq) {
      int N = 0;
      for (const TSimProgKey& K : MainKeys)
        if (K.Action->shortcuts().contains(Seq)) N += MainRuns[K.Action];
      return N;
    };
    auto MainHas = [&](const QKeySequence& Seq) {
      return std::any_of(MainKeys.begin(), MainKeys.end(), [&](const TSimProgKey& K) {
        return SimProgReachable(K.Action) && K.Action->shortcuts().contains(Seq);
      });
    };
    // The graph window first, while the main window's Analysis menu is
    // enabled (the inspector and the linear analysis disable it).
    std::vector<TSimProgRow> Rows = SimProgModelWindows();
    std::stable_partition(Rows.begin(), Rows.end(),
                          [](const TSimProgRow& R) { return std::string(R.Item) == "miGraphic"; });
    for (const TSimProgRow& Row : Rows) {
      if (Row.Model != Model || !Seen.insert(Row.IsWindow).second) continue;
      SCOPED_TRACE(Row.Item);
      if (Row.Prepare != nullptr) Row.Prepare(Copy);
      const QList<QMdiSubWindow*> SubsBefore = F.MdiArea->subWindowList();
      Trigger(F, Row.Item);
      QPointer<QWidget> W = SimProgNewWindow(F, SubsBefore, {}, Row);
      ASSERT_NE(W, nullptr) << "no window";
      auto* Sub = qobject_cast<QMdiSubWindow*>(W->parentWidget());
      ASSERT_NE(Sub, nullptr);
      for (const TSimProgKey& K : SimProgKeysOf(W)) {
        const QKeySequence Seq = K.Action->shortcut();
        const std::string What = K.Action->text().toStdString() + " " +
                                 Seq.toString().toStdString() + " in " +
                                 K.Holder->metaObject()->className();
        SCOPED_TRACE(What);
        // The command itself is not run, only counted.
        QObject::disconnect(K.Action, &QAction::triggered, nullptr, nullptr);
        int ChildRuns = 0;
        QObject::connect(K.Action, &QAction::triggered, [&] { ++ChildRuns; });
        MainRuns.clear();
        F.activateWindow();
        F.MdiArea->setActiveSubWindow(Sub);
        ASSERT_TRUE(SimProgFocus(K.Holder));
        SimProgAnswerModals([&] { SimProgPressKey(Seq); }, SimProgDismiss);
        ++Pressed;
        EXPECT_EQ(ChildRuns, 1);
        EXPECT_EQ(MainRunsOf(Seq), 0);
        if (!MainHas(Seq)) continue;
        // The same key with the focus outside the child: the main window's.
        ++Clashes;
        if (std::string(Row.Item) == "miGraphic") GraphClashes.insert(Seq.toString().toStdString());
        const QList<QMdiSubWindow*> Before = F.MdiArea->subWindowList();
        const QWidgetList TopBefore = QApplication::topLevelWidgets();
        ASSERT_TRUE(SimProgFocus(F.cbWindowList));
        SimProgAnswerModals([&] { SimProgPressKey(Seq); }, SimProgDismiss);
        EXPECT_EQ(ChildRuns, 1);
        EXPECT_EQ(MainRunsOf(Seq), 1);
        // What the main window's command opened is closed again.
        SimProgPump();
        for (QMdiSubWindow* S : F.MdiArea->subWindowList())
          if (!Before.contains(S) && S->widget() != nullptr)
            SimProgAnswerModals([&] { CloseWindowWithFrame(S->widget()); }, SimProgDismiss);
        for (QWidget* T : QApplication::topLevelWidgets())
          if (!TopBefore.contains(T) && T->isVisible()) T->close();
        SimProgPump();
      }
      SimProgAnswerModals([&] { CloseWindowWithFrame(W); }, SimProgDismiss);
      SimProgPumpUntil([&] { return W.isNull(); }, 5000);
    }
    SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
    Form.reset();
    MainObject.CloseModel();
    ProjectWindowOpen = false;
  }
  // The graph window's list and filter keys are among them.
  EXPECT_EQ(GraphClashes, (std::set<std::string>{"Ctrl+A", "Ctrl+F", "Ctrl+S", "Ctrl+T"}));
  std::cout << Pressed << " keys pressed, " << Clashes << " held by the main window too\n";
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// Every key of the main window's menus, typed as the keyboard gives it
// (the modifiers going down first) with the focus in the main window (its
// window list box), reaches its own command and no other: a key given twice,
// or taken by a widget of the main window, would run nothing or another
// command. The railway model's window has its own keys too. The commands are
// counted, not run (their windows are the commands' table's).
TEST_F(SimulProgramWindowsTest, EveryKeyOfTheMainWindowReachesItsCommand) {
  std::set<std::string> Reached;
  for (const TSimProgModel Model : {TSimProgModel::Pendulum, TSimProgModel::Railway}) {
    std::unique_ptr<TSimulationForm> Form = Start(Model);
    TSimulationForm& F = *Form;
    ASSERT_TRUE(MainObject.IsOpen());
    std::vector<TSimProgKey> Keys;
    for (QAction* A : F.menuBar()->actions())
      if (A->menu() != nullptr) SimProgMenuKeys(*A->menu(), &F, Keys);
    std::map<QAction*, int> Runs;
    for (const TSimProgKey& K : Keys) {
      QObject::disconnect(K.Action, &QAction::triggered, nullptr, nullptr);
      QObject::connect(K.Action, &QAction::triggered, &F, [&Runs, A = K.Action] { ++Runs[A]; });
    }
    int Pressed = 0;
    for (const TSimProgKey& K : Keys) {
      if (!SimProgReachable(K.Action)) continue;
      const QKeyCombination Key = K.Action->shortcut()[0];
      const std::string What = SimProgShownCaption(K.Action->text()).toStdString() + " " +
                               K.Action->shortcut().toString().toStdString();
      SCOPED_TRACE(What);
      Runs.clear();
      F.activateWindow();
      ASSERT_TRUE(SimProgFocus(F.cbWindowList));
      SimProgAnswerModals([&] { SimProgRealKey(Key.key(), Key.keyboardModifiers()); },
                          SimProgDismiss);
      ++Pressed;
      EXPECT_EQ(Runs[K.Action], 1) << "the key does not reach its command";
      int Others = 0;
      for (const auto& [A, N] : Runs) Others += A != K.Action ? N : 0;
      EXPECT_EQ(Others, 0) << "the key runs another command too";
      Reached.insert(K.Action->shortcut().toString().toStdString());
    }
    EXPECT_GT(Pressed, 15);
    SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
    Form.reset();
    MainObject.CloseModel();
  }
  // Among them the keys of the File menu, the windows and the railway.
  for (const char* K :
       {"F3", "Shift+F4", "Ctrl+R", "Ctrl+S", "Ctrl+A", "Alt+X", "F9", "F8", "Ctrl+G", "Ctrl+T",
        "Ctrl+M", "Ctrl+L", "F10", "Alt+0", "F6", "F5", "F11", "Ctrl+N", "Ctrl+P"})
    EXPECT_TRUE(Reached.count(K)) << K;
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// The control-panel editor in the main window, driven by the mouse and the
// keys alone: Esc leaves the add mode that an add button chose; Del removes
// the item last clicked (an edit box, whose field would take the key), and
// with none selected removes nothing.
TEST_F(SimulProgramWindowsTest, TheControlPanelEditorsDelAndEscWorkInTheMainWindow) {
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum);
  TSimulationForm& F = *Form;
  Trigger(F, "miControlDeskEditor");
  auto* E = dynamic_cast<TFormCPEditor*>(Find(F, SimProgIs<TFormCPEditor>));
  ASSERT_NE(E, nullptr);
  F.activateWindow();
  F.MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(E->parentWidget()));
  SimProgPump();
  auto ClickButton = [&](QAction* A) {
    QWidget* B = E->PanelTool->widgetForAction(A);
    ASSERT_NE(B, nullptr);
    SimProgClick(B, B->rect().center());
    QApplication::processEvents();
  };
  auto ClickAt = [&](QWidget* W, QPoint At) {
    SimProgClick(W, At);
    QApplication::processEvents();
  };
  // A key as typed: to the focused widget, else to the active window.
  auto Press = [](Qt::Key Key) {
    QWidget* T = QApplication::focusWidget();
    if (T == nullptr) T = QApplication::activeWindow();
    ASSERT_NE(T, nullptr);
    for (const QEvent::Type Type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent K(Type, Key, Qt::NoModifier);
      QApplication::sendEvent(T, &K);
    }
    QApplication::processEvents();
  };
  TCustomControlPanel& P = *E->Panel;

  // Esc after an add button: back to selecting, and a click adds nothing.
  ClickButton(E->btnAdd[1]);
  ASSERT_TRUE(E->AddClass.has_value());
  Press(Qt::Key_Escape);
  EXPECT_FALSE(E->AddClass.has_value());
  EXPECT_TRUE(E->btnCancelAddition->isChecked());
  ClickAt(E->PanelBase, QPoint(100, 100));
  EXPECT_TRUE(P.Items.empty());

  // An edit box and a label placed with the mouse.
  ClickButton(E->btnAdd[1]);
  ClickAt(E->PanelBase, QPoint(10, 10));
  ClickButton(E->btnAdd[0]);
  ClickAt(E->PanelBase, QPoint(10, 60));
  ASSERT_EQ(P.Items.size(), 2u);
  TVXCustomControl* Label = P.Items[1].get();

  // Del with nothing selected (a click on an empty place) removes nothing.
  ClickAt(E->PanelBase, QPoint(150, 150));
  EXPECT_EQ(E->Selected, nullptr);
  Press(Qt::Key_Delete);
  EXPECT_EQ(P.Items.size(), 2u);

  // The edit box clicked, then Del: it goes, the label stays.
  auto* View = dynamic_cast<TQtControlView*>(P.Items[0]->Control());
  ASSERT_NE(View, nullptr);
  ClickAt(View->Widget(), QPoint(3, 3));
  ASSERT_EQ(E->Selected, P.Items[0].get());
  Press(Qt::Key_Delete);
  ASSERT_EQ(P.Items.size(), 1u);
  EXPECT_EQ(P.Items[0].get(), Label);
  EXPECT_EQ(E->Selected, nullptr);
  EXPECT_TRUE(P.IsModified());

  E->Panel->SetModified(false);
  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  MainObject.CloseModel();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// The control panel's check box on the pendulum's mass m (2 off, 3 on),
// clicked in its player window: m becomes 3. A configuration read from the
// main window's menu then sets m to 2.4 elsewhere: the check box snaps to
// 2, says so, and sends 2, which the model takes, although the click's
// propagation had gone as deep as it may.
TEST_F(SimulProgramWindowsTest, AnIdentifierChangedElsewhereReachesTheCheckBoxAgain) {
  const fs::path M = CopyModel(TSimProgModel::Pendulum);
  std::ofstream(M / "panel.cp", std::ios::binary)
      << "with main;\r\n  with checkbox;\r\n    identifiername=\"m\";\r\n    onvalue=3;\r\n"
         "    offvalue=2;\r\nwith end;\r\n";
  std::ofstream(M / "conf.par", std::ios::binary) << "par\r\nl = 1\r\nm = 2.4\r\n";
  std::ofstream(M / "conf.icf", std::ios::binary) << "icf\r\nwith end;\r\n";
  std::unique_ptr<TSimulationForm> Form = StartWindow(M);
  TSimulationForm& F = *Form;
  ASSERT_TRUE(MainObject.IsOpen());
  SetFileDialogHook([&](const TFileDialogRequest&, std::string& Chosen) {
    Chosen = (M / "panel.cp").string();
    return true;
  });
  Trigger(F, "miOpenControlDesk");
  TCustomControlPanel& P = RunTimeControlPanel();
  ASSERT_EQ(P.Items.size(), 1u);
  auto* Box = dynamic_cast<TVXIdenControl*>(P.GetControl(0));
  ASSERT_NE(Box, nullptr);
  ASSERT_NE(Box->Identifier, nullptr);
  auto* View = dynamic_cast<TQtControlView*>(Box->Control());
  ASSERT_NE(View, nullptr);
  auto* C = qobject_cast<QCheckBox*>(View->Widget());
  ASSERT_NE(C, nullptr);
  EXPECT_FALSE(C->isChecked());
  SimProgClick(C, QPoint(6, C->height() / 2));
  SimProgPump();
  EXPECT_TRUE(C->isChecked());
  EXPECT_EQ(Box->Identifier->GetValue(), 3.0);

  QAction* Read = F.findChild<QAction*>("cfg_conf");
  ASSERT_NE(Read, nullptr);
  int Warned = 0;
  SimProgAnswerModals([&] { Read->trigger(); },
                      [&](QWidget* W) {
                        if (qobject_cast<QMessageBox*>(W) != nullptr) {
                          ++Warned;
                          SimProgDismiss(W);
                        } else {
                          Refuse(W);
                        }
                      });
  SimProgPump();
  EXPECT_EQ(Warned, 1);
  EXPECT_FALSE(C->isChecked());
  EXPECT_EQ(Box->Identifier->GetValue(), 2.0);

  P.CloseAll();
  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

namespace {

// Types Text into Edit as the user does: the old text selected and erased,
// then a key per character (each edit is announced).
void SimProgType(QLineEdit* Edit, const QString& Text) {
  Edit->setFocus();
  Edit->selectAll();
  QKeyEvent Erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  QApplication::sendEvent(Edit, &Erase);
  for (const QChar C : Text) {
    QKeyEvent Key(QEvent::KeyPress, C.toUpper().unicode(), Qt::NoModifier, QString(C));
    QApplication::sendEvent(Edit, &Key);
  }
}

std::vector<std::string> SimProgFilesIn(const fs::path& Folder, const std::set<std::string>& Ext) {
  std::vector<std::string> Names;
  for (const auto& E : fs::directory_iterator(Folder))
    if (Ext.count(E.path().extension().string()) || Ext.count(E.path().filename().string()))
      Names.push_back(E.path().filename().string());
  return Names;
}

// The current folder of the process for a while.
class TSimProgCurrentFolder {
 public:
  explicit TSimProgCurrentFolder(const fs::path& Folder) : FOld(fs::current_path()) {
    fs::create_directories(Folder);
    fs::current_path(Folder);
  }
  ~TSimProgCurrentFolder() { fs::current_path(FOld); }
  TSimProgCurrentFolder(const TSimProgCurrentFolder&) = delete;
  TSimProgCurrentFolder& operator=(const TSimProgCurrentFolder&) = delete;

 private:
  fs::path FOld;
};

}  // namespace

// A recording made from the inspector's XVA page lies in the model folder,
// whatever the process's current folder is: <name>.xva, its parameters
// (.xvp) and for a railway model its configuration (.xvr); the page lists it
// when the inspector comes back after the run. With the name left empty the
// model's name is taken, never a hidden ".xva". After the opening the name
// is the model folder's. The end-of-run pause window is a child of the main
// window, inside its area.
TEST_F(SimulProgramWindowsTest, InspectorRecordingsLieInTheModelFolder) {
  for (const TSimProgModel Kind : {TSimProgModel::Pendulum, TSimProgModel::Railway}) {
    const bool Rail = Kind == TSimProgModel::Railway;
    SCOPED_TRACE(Rail ? "railway" : "pendulum");
    const fs::path Elsewhere = Dir / (Rail ? "cwd_rail" : "cwd_pend");
    const TSimProgCurrentFolder Cwd(Elsewhere);
    fs::path M;
    std::unique_ptr<TSimulationForm> Form = Start(Kind, &M);
    TSimulationForm& F = *Form;
    ASSERT_TRUE(MainObject.IsOpen());
    const std::set<std::string> Recordings{".xva", ".xvp", ".xvr"};
    for (const std::string& N : SimProgFilesIn(M, Recordings)) fs::remove(M / N);
    const std::string ModelName = M.filename().string();
    // One run of the inspector with the recording on under Name.
    auto Run = [&](const QString& Name) {
      Trigger(F, "miSymulation");
      QPointer<TIntegrationForm> I = IntegrationForm;
      EXPECT_FALSE(I.isNull());
      if (I.isNull()) return;
      IntegrationSettings.EndTime = 0.1;
      IntegrationSettings.OutputStep = 0.02;
      I->pcIntegrator->setCurrentWidget(I->tsFiles);
      if (!I->chkXVA->isChecked()) I->chkXVA->click();
      SimProgType(I->edXVA, Name);
      bool Paused = false;
      QTimer Timer;
      QObject::connect(&Timer, &QTimer::timeout, [&] {
        if (PauseForm == nullptr || !PauseForm->isVisible()) return;
        Paused = true;
        auto* Sub = qobject_cast<QMdiSubWindow*>(PauseForm->parentWidget());
        EXPECT_NE(Sub, nullptr) << "the pause window is no child of the main window";
        const QRect Frame = SimProgFrame(PauseForm), Room = SimProgRoom(F);
        EXPECT_TRUE(Room.contains(Frame)) << SimProgText(Frame) << " outside " << SimProgText(Room);
        PauseForm->btnInterrupt->click();
      });
      Timer.start(20);
      // F9 of the inspector; the run's end says the end time is reached.
      RunToTheEndTime([&] { I->ActionStartIntegration->trigger(); },
                      [&] { return I.isNull() && IntegrationForm != nullptr && !F.RunFromRequest; },
                      60000);
      Timer.stop();
      EXPECT_TRUE(Paused);
      EXPECT_EQ(F.LastRunCode, 0);
    };

    // The name after the opening is the model folder's.
    Trigger(F, "miSymulation");
    ASSERT_NE(IntegrationForm, nullptr);
    EXPECT_EQ(IntegrationForm->edXVA->text().toStdString(), ModelName);
    Run("rec2");
    for (const char* Ext : {".xva", ".xvp"})
      EXPECT_TRUE(fs::exists(M / ("rec2" + std::string(Ext))));
    EXPECT_EQ(fs::exists(M / "rec2.xvr"), Rail);
    EXPECT_TRUE(SimProgFilesIn(Elsewhere, Recordings).empty());
    ASSERT_NE(IntegrationForm, nullptr);
    std::vector<std::string> Listed;
    for (int i = 0; i < IntegrationForm->ListView1->topLevelItemCount(); ++i)
      Listed.push_back(IntegrationForm->ListView1->topLevelItem(i)->text(0).toStdString());
    EXPECT_EQ(Listed, std::vector<std::string>{"rec2.xva"});

    // No name: the model's.
    Run("");
    EXPECT_TRUE(fs::exists(M / (ModelName + ".xva")));
    EXPECT_TRUE(fs::exists(M / (ModelName + ".xvp")));
    EXPECT_FALSE(fs::exists(M / ".xva"));
    EXPECT_TRUE(SimProgFilesIn(Elsewhere, Recordings).empty());

    if (IntegrationForm != nullptr) CloseWindowWithFrame(IntegrationForm);
    SimProgPump();
    SimProgAnswerModals([&] { F.close(); }, [&](QWidget* W) { Refuse(W); });
    Form.reset();
    MainObject.CloseModel();
  }
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// The chain of five masses between two walls, the first pulled 0.1 m out:
// the inspector's page "Переменные объекта" shows the recording list, which
// loads a list of the five coordinates; under the target name typed in the
// page and with "Автоматическое сохранение переменных" ticked, "Интегрирование"
// records <target>.tgr and <target>.sgr beside the model, whose columns are
// the chain's modes: x_i(t) = sum_j c_j sin(i j pi/6) cos(w_j t),
// w_j = 20 sin(j pi/12), c_j = 0.1 sin(j pi/6) / 3. After the run the list
// is locked with its recorded values; "Выйти" unlocks it.
TEST_F(SimulProgramWindowsTest, TheInspectorsVariablePageRecordsTheRun) {
  const fs::path M = Dir / "Models" / "spring_chain5";
  std::string Text = ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / "spring_chain5" / "input.dat");
  const size_t Joint1 = Text.find("with jnt1dof;", Text.find("name=\"s1\""));
  ASSERT_NE(Joint1, std::string::npos);
  Text.insert(Joint1 + 13, " coord0= 1.E-1;");
  ASSERT_TRUE(GenerateModelLibrary(M, Text));
  {
    std::ofstream Var(M / "chain.var", std::ios::binary);
    Var << "var\r\nwith page;\r\n  name=\"x\";\r\n";
    for (int i = 1; i <= 5; ++i)
      Var << "with grvar;\r\n  name=x" << i << ";\r\n  subs=1; ielem=" << i
          << ";\r\n  type=coor; loctype=coor;\r\n";
    Var << "with end;\r\n";
  }
  std::unique_ptr<TSimulationForm> Form = StartWindow(M);
  TSimulationForm& F = *Form;
  ASSERT_TRUE(MainObject.IsOpen());
  const bool SavedAuto = AutoSaveVariables;
  const TIntegrationSettings SavedSettings = IntegrationSettings;

  QWidget* Run = SimProgToolButton(F, "tbtnSimulationRun");
  ASSERT_NE(Run, nullptr);
  SimProgClick(Run, Run->rect().center());
  SimProgPump();
  QPointer<TIntegrationForm> I = IntegrationForm;
  ASSERT_FALSE(I.isNull());
  SimProgClickTab(I->pcIntegrator, I->tsAutoVars);
  ASSERT_EQ(I->pcIntegrator->currentWidget(), I->tsAutoVars);
  // The page shows the recording list with its tools and target name.
  ASSERT_NE(ProgramVariableList, nullptr);
  TVarListForm* L = ProgramVariableList->Form;
  ASSERT_NE(L, nullptr);
  EXPECT_TRUE(I->PanelForAutoVarList->isAncestorOf(L->ListView));
  EXPECT_TRUE(L->ListView->isVisible());
  EXPECT_TRUE(L->edTrgName->isVisible());
  EXPECT_EQ(L->edTrgName->text().toStdString(), "spring_chain5");
  ASSERT_TRUE(L->btnOpen->isVisible());

  SetFileDialogHook([&](const TFileDialogRequest&, std::string& Chosen) {
    Chosen = (M / "chain.var").string();
    return true;
  });
  SimProgClick(L->btnOpen, L->btnOpen->rect().center());
  SimProgPump();
  ASSERT_EQ(L->ListView->topLevelItemCount(), 5);
  SimProgType(L->edTrgName, "run1");
  for (const QEvent::Type T : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent K(T, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(L->edTrgName, &K);
  }
  EXPECT_EQ(L->TargetName, "run1");
  if (I->cbUseAutoVars->isChecked()) SimProgClick(I->cbUseAutoVars, QPoint(6, 6));
  SimProgClick(I->cbUseAutoVars, QPoint(6, I->cbUseAutoVars->height() / 2));
  ASSERT_TRUE(I->cbUseAutoVars->isChecked());

  IntegrationSettings.EndTime = 1.0;
  IntegrationSettings.OutputStep = 0.01;
  IntegrationSettings.Method = MethodBDF;
  IntegrationSettings.Tolerance = 1e-7;
  // The end-of-run pause window shows the list, locked, on its own page;
  // the rows recorded so far are in the row file on disk.
  bool PauseShowsList = false;
  std::uintmax_t RowBytesAtPause = 0;
  QTimer Leave;
  QObject::connect(&Leave, &QTimer::timeout, [&] {
    if (PauseForm == nullptr || !PauseForm->isVisible()) return;
    std::error_code Ec;
    RowBytesAtPause = fs::file_size(M / "run1.igr", Ec);
    TVarListForm* P = ProgramVariableList->Form;
    PauseShowsList = P != nullptr && P->Locked &&
                     PauseForm->PageControl->isTabVisible(
                         PauseForm->PageControl->indexOf(PauseForm->tsAutoVars)) &&
                     PauseForm->PanelForAutoVarList->isAncestorOf(P->ListView);
    PauseForm->btnInterrupt->click();
  });
  Leave.start(20);
  RunToTheEndTime([&] { SimProgClick(I->btnIntegration, I->btnIntegration->rect().center()); },
                  [&] { return I.isNull() && IntegrationForm != nullptr && !F.RunFromRequest; },
                  60000);
  Leave.stop();
  EXPECT_TRUE(PauseShowsList);
  EXPECT_EQ(F.LastRunCode, 0);
  EXPECT_TRUE(fs::exists(M / "run1.tgr"));
  EXPECT_FALSE(fs::exists(M / "run1.igr"));
  EXPECT_FALSE(fs::exists(M / "chain.tgr"));
  const std::vector<std::vector<float>> C = ResultColumns(M / "run1.sgr", 6);
  ASSERT_EQ(C.size(), 6u);
  // A row at every output step, at the model time the step reached.
  ASSERT_GE(C[0].size(), 90u);
  // At the pause every row was on disk: the time and five coordinates.
  EXPECT_EQ(RowBytesAtPause, C[0].size() * 6 * sizeof(float));
  EXPECT_NEAR(C[0].back(), 1.0, 0.02);
  double Worst = 0;
  for (size_t k = 0; k < C[0].size(); ++k) {
    const double t = C[0][k];
    if (k > 0) {
      EXPECT_GT(t, C[0][k - 1]);
    }
    for (int i = 1; i <= 5; ++i) {
      double X = 0;
      for (int j = 1; j <= 5; ++j)
        X += 0.1 * std::sin(j * M_PI / 6) / 3 * std::sin(i * j * M_PI / 6) *
             std::cos(20 * std::sin(j * M_PI / 12) * t);
      Worst = std::max(Worst, std::fabs(C[size_t(i)][k] - X));
    }
  }
  EXPECT_LT(Worst, 2e-4);

  // The inspector came back with the list locked and its values recorded.
  I = IntegrationForm;
  ASSERT_FALSE(I.isNull());
  L = ProgramVariableList->Form;
  ASSERT_NE(L, nullptr);
  EXPECT_TRUE(I->PanelForAutoVarList->isAncestorOf(L->ListView));
  EXPECT_TRUE(ProgramVariableList->ReadOnly);
  EXPECT_TRUE(L->Locked);
  EXPECT_FALSE(L->btnOpen->isVisible());
  EXPECT_TRUE(L->btnCancel->isVisible());
  EXPECT_EQ(L->edTrgName->text().toStdString(), "run1");
  SimProgClick(I->btnExitIntegration, I->btnExitIntegration->rect().center());
  SimProgPump();
  EXPECT_FALSE(ProgramVariableList->ReadOnly);

  AutoSaveVariables = SavedAuto;
  IntegrationSettings = SavedSettings;
  if (IntegrationForm != nullptr) CloseWindowWithFrame(IntegrationForm);
  SimProgPump();
  CloseProgram(Form);
}

namespace {

// Pixels of the colour C in cell (Row, Column) of Grid as it is drawn.
int SimProgCellPixels(QTableWidget* Grid, int Row, int Column, QRgb C) {
  const QRect R = Grid->visualItemRect(Grid->item(Row, Column));
  const QImage I = Grid->viewport()->grab(R).toImage().convertToFormat(QImage::Format_RGB32);
  int N = 0;
  for (int y = 0; y < I.height(); ++y)
    for (int x = 0; x < I.width(); ++x) N += (I.pixel(x, y) & 0xFFFFFF) == (C & 0xFFFFFF);
  return N;
}

}  // namespace

// The initial conditions on the inspector's page: the headers of columns 1
// and 2 carry the fixation and stepping pictures; a click on column 2 of a
// row draws the stepping tick in its cell and a second click takes it away;
// a click on column 1 draws the pin of a fixed coordinate.
TEST_F(SimulProgramWindowsTest, TheInitialConditionsMarksArePictures) {
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum);
  TSimulationForm& F = *Form;
  Trigger(F, "miSymulation");
  TIntegrationForm* I = IntegrationForm;
  ASSERT_NE(I, nullptr);
  SimProgClickTab(I->pcIntegrator, I->tsInitials);
  SimProgPump();
  auto* G = I->tsInitials->findChild<QTableWidget*>();
  ASSERT_NE(G, nullptr);
  ASSERT_GE(G->rowCount(), 1);
  EXPECT_FALSE(G->horizontalHeaderItem(1)->icon().isNull());
  EXPECT_FALSE(G->horizontalHeaderItem(2)->icon().isNull());
  const QRgb Tick = qRgb(0, 128, 0), Pin = qRgb(128, 0, 0);
  auto Click = [&](int Column) {
    SimProgClick(G->viewport(), G->visualItemRect(G->item(0, Column)).center());
    // Away from the mark, so that it is drawn on the cell's own colour.
    SimProgClick(G->viewport(), G->visualItemRect(G->item(0, 5)).center());
    QApplication::processEvents();
  };
  EXPECT_EQ(SimProgCellPixels(G, 0, 2, Tick), 0);
  Click(2);
  EXPECT_GT(SimProgCellPixels(G, 0, 2, Tick), 8);
  Click(2);
  EXPECT_EQ(SimProgCellPixels(G, 0, 2, Tick), 0);
  EXPECT_EQ(SimProgCellPixels(G, 0, 1, Pin), 0);
  Click(1);
  EXPECT_GT(SimProgCellPixels(G, 0, 1, Pin), 8);
  Click(1);
  EXPECT_EQ(SimProgCellPixels(G, 0, 1, Pin), 0);

  CloseWindowWithFrame(I);
  SimProgPump();
  CloseProgram(Form);
}

namespace {

// The pointer moved to Global on the display, its move delivered.
void SimProgPointTo(QWidget* W, QPoint Local) {
  QCursor::setPos(W->mapToGlobal(Local));
  QMouseEvent E(QEvent::MouseMove, QPointF(Local), W->mapToGlobal(QPointF(Local)), Qt::NoButton,
                Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(W, &E);
  QApplication::processEvents();
}

void SimProgMouse(QWidget* W, QEvent::Type T, QPoint At, Qt::MouseButtons Buttons) {
  QMouseEvent E(T, QPointF(At), W->mapToGlobal(QPointF(At)),
                T == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Buttons, Qt::NoModifier);
  QApplication::sendEvent(W, &E);
  QApplication::processEvents();
}

}  // namespace

// The graph window of the main window: the pointer on the 3-pixel strip at
// its top slides the tool panel in over the picture; the panel stays while
// the pointer is on it, its frame button works, and it goes once the
// pointer has left it (after the 200 ms timer). During a frame selection
// the cursor follows the pointer (hidden, the cross-hair drawn inside the
// plot). Another child window brought to the front, and the application
// deactivated, take the cross-hair away.
TEST_F(SimulProgramWindowsTest, TheGraphWindowsToolPanelPopsUpAndTheCrossHairFollows) {
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum);
  TSimulationForm& F = *Form;
  F.activateWindow();
  Trigger(F, "miGraphic");
  auto* G = dynamic_cast<TVXVarGraphs*>(Find(F, SimProgIs<TVXVarGraphs>));
  ASSERT_NE(G, nullptr);
  auto* Frame = qobject_cast<QMdiSubWindow*>(G->parentWidget());
  ASSERT_NE(Frame, nullptr);
  F.MdiArea->setActiveSubWindow(Frame);
  Frame->resize(600, 400);
  SimProgPump();
  ASSERT_FALSE(G->ToolsPinned);
  ASSERT_FALSE(G->PanelTools->isVisible());
  ASSERT_NE(G->PanelSencetive, nullptr);
  EXPECT_EQ(G->PanelSencetive->height(), 3);

  // Onto the strip: the panel slides in at the top, as wide as the window.
  SimProgPointTo(G->PanelSencetive, QPoint(40, 1));
  ASSERT_TRUE(SimProgPumpUntil([&] { return G->PanelTools->isVisible(); }, 2000));
  EXPECT_EQ(G->PanelTools->y(), 0);
  EXPECT_EQ(G->PanelTools->width(), G->PanelParent->width() - 2);
  // On the panel it stays; its frame button is there to press.
  SimProgPointTo(G->PanelTools, G->btnFrameSelect->geometry().center());
  SimProgPumpUntil([] { return false; }, 450);
  ASSERT_TRUE(G->PanelTools->isVisible());
  SimProgClick(G->btnFrameSelect, G->btnFrameSelect->rect().center());
  EXPECT_EQ(G->MouseMode, 3);
  // Away from it: gone, not at once but by the timer.
  const QRect Plot = G->GetPlotRect();
  SimProgPointTo(G->PaintBox, QPoint(Plot.left() - 10, Plot.center().y()));
  EXPECT_TRUE(G->PanelTools->isVisible());
  EXPECT_TRUE(SimProgPumpUntil([&] { return !G->PanelTools->isVisible(); }, 2000));

  // The frame selection: the cursor is the cross-hair inside the plot.
  EXPECT_TRUE(G->CrossHairHidden);
  const QPoint A = Plot.center() - QPoint(30, 20), B = Plot.center() + QPoint(20, 10);
  SimProgMouse(G->PaintBox, QEvent::MouseButtonPress, A, Qt::LeftButton);
  SimProgMouse(G->PaintBox, QEvent::MouseMove, B, Qt::LeftButton);
  EXPECT_FALSE(G->CrossHairHidden);
  EXPECT_EQ(G->CrossHair, B);
  EXPECT_EQ(G->PaintBox->cursor().shape(), Qt::BlankCursor);
  SimProgMouse(G->PaintBox, QEvent::MouseButtonRelease, B, Qt::NoButton);
  EXPECT_EQ(G->MouseMode, 0);

  // Another child in front: no cross-hair, the usual cursor. (The first
  // move after an activation is not taken.)
  for (int k = 0; k < 2; ++k)
    SimProgMouse(G->PaintBox, QEvent::MouseMove, Plot.center(), Qt::NoButton);
  ASSERT_FALSE(G->CrossHairHidden);
  Trigger(F, "miEdit");
  auto* Editor = Find(F, SimProgIs<TEdit_Main>);
  ASSERT_NE(Editor, nullptr);
  F.MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Editor->parentWidget()));
  SimProgPump();
  EXPECT_TRUE(G->CrossHairHidden);
  EXPECT_EQ(G->PaintBox->cursor().shape(), Qt::ArrowCursor);
  // The application deactivated with the graph in front: the same.
  F.MdiArea->setActiveSubWindow(Frame);
  SimProgPump();
  for (int k = 0; k < 2; ++k)
    SimProgMouse(G->PaintBox, QEvent::MouseMove, Plot.center(), Qt::NoButton);
  ASSERT_FALSE(G->CrossHairHidden);
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_TRUE(G->CrossHairHidden);
  EXPECT_EQ(G->PaintBox->cursor().shape(), Qt::ArrowCursor);
  emit qApp->applicationStateChanged(Qt::ApplicationActive);

  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// The windows of variables and graphs as the main window opens them at the
// smallest screen the programs are made for (1024 x 740): each shows its
// texts whole (labels, buttons, tabs, status fields, column titles) and in
// the program's language.
TEST_F(SimulProgramWindowsTest, TheVariableAndGraphWindowsReadWholeAtTheSmallestScreen) {
  const fs::path Model = CopyModel(TSimProgModel::Pendulum);
  std::unique_ptr<TSimulationForm> Form = StartWindow(Model, nullptr, QSize(1024, 740));
  ASSERT_NE(Form, nullptr);
  TSimulationForm& F = *Form;
  FollowTableLanguage();
  struct TRow {
    const char* Item;
    bool (*Is)(const QWidget*);
  };
  const TRow Rows[] = {
      {"miGraphic", SimProgIs<TVXVarGraphs>},
      {"miVarsList", SimProgIs<TVarListForm>},
      {"miMasterVar", SimProgIs<TVChoiceFrm>},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Item);
    Trigger(F, R.Item);
    QWidget* W = Find(F, R.Is);
    ASSERT_NE(W, nullptr);
    if (auto* Frame = qobject_cast<QMdiSubWindow*>(W->parentWidget()))
      F.MdiArea->setActiveSubWindow(Frame);
    SettleLayouts();
    SimProgPump();
    if (auto* G = dynamic_cast<TVXVarGraphs*>(W)) {
      EXPECT_EQ(G->StatusText(4).toStdString(), GraphResString(30010));
    }
    ExpectScreenTexts(*W, R.Item);
    SimProgAnswerModals([&] { CloseWindowWithFrame(W); }, SimProgDismiss);
    SimProgPump();
  }
  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// The graph window's gestures in the main window, by the mouse: a left drag
// in the plot pans (the graph point under the press follows the pointer), a
// right drag to the right zooms in about the press point, Shift with a left
// drag zooms to the frame; the pinned tool panel's back and forward buttons
// walk the zoom history, its copy button puts the picture on the clipboard,
// and a drag on the plot's left edge moves the edge.
TEST_F(SimulProgramWindowsTest, TheGraphWindowsGesturesPanZoomFrameHistoryAndEdge) {
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum);
  TSimulationForm& F = *Form;
  F.activateWindow();
  Trigger(F, "miGraphic");
  auto* G = dynamic_cast<TVXVarGraphs*>(Find(F, SimProgIs<TVXVarGraphs>));
  ASSERT_NE(G, nullptr);
  auto* Frame = qobject_cast<QMdiSubWindow*>(G->parentWidget());
  ASSERT_NE(Frame, nullptr);
  F.MdiArea->setActiveSubWindow(Frame);
  Frame->resize(640, 440);
  SimProgPump();
  QWidget* P = G->PaintBox;
  auto Send = [&](QEvent::Type T, QPoint At, Qt::MouseButton B, Qt::MouseButtons Held,
                  Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    QMouseEvent E(T, QPointF(At), P->mapToGlobal(QPointF(At)),
                  T == QEvent::MouseMove ? Qt::NoButton : B, Held, Mods);
    QApplication::sendEvent(P, &E);
    QApplication::processEvents();
  };
  auto Drag = [&](QPoint From, QPoint To, Qt::MouseButton B,
                  Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    Send(QEvent::MouseMove, From, Qt::NoButton, Qt::NoButton, Mods);
    Send(QEvent::MouseButtonPress, From, B, B, Mods);
    Send(QEvent::MouseMove, (From + To) / 2, B, B, Mods);
    Send(QEvent::MouseMove, To, B, B, Mods);
    Send(QEvent::MouseButtonRelease, To, B, Qt::NoButton, Mods);
    SimProgPump();
    EXPECT_EQ(G->MouseMode, 0);
  };
  auto Graph = [&](QPoint At) {
    std::pair<double, double> XY;
    G->PixelToGraph(At.x(), At.y(), XY.first, XY.second);
    return XY;
  };
  // Two pixels of the plot in graph units.
  auto TolX = [&] { return 2 * (G->XAxis.Max - G->XAxis.Min) / G->GetPlotRect().width(); };
  auto TolY = [&] { return 2 * (G->YAxis.Max - G->YAxis.Min) / G->GetPlotRect().height(); };
  const QRect Plot = G->GetPlotRect();
  ASSERT_GT(Plot.width(), 300);
  const QPoint C = Plot.center();
  {
    SCOPED_TRACE("pan");
    const auto [X0, Y0] = Graph(C);
    Drag(C, C + QPoint(40, 25), Qt::LeftButton);
    const auto [X1, Y1] = Graph(C + QPoint(40, 25));
    EXPECT_NEAR(X1, X0, TolX());
    EXPECT_NEAR(Y1, Y0, TolY());
  }
  {
    SCOPED_TRACE("zoom");
    const double Span = G->XAxis.Max - G->XAxis.Min;
    const double X0 = Graph(C).first;
    Drag(C, C + QPoint(50, 0), Qt::RightButton);
    EXPECT_LT(G->XAxis.Max - G->XAxis.Min, 0.9 * Span);
    EXPECT_NEAR(Graph(C).first, X0, TolX());
  }
  const TGraphView Before{G->XAxis.Min, G->XAxis.Max, G->YAxis.Min, G->YAxis.Max};
  const QPoint A = C - QPoint(60, 40), B = C + QPoint(40, 30);
  const auto [XA, YA] = Graph(A);
  const auto [XB, YB] = Graph(B);
  {
    SCOPED_TRACE("frame");
    const double Tx = TolX(), Ty = TolY();
    Drag(A, B, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_NEAR(G->XAxis.Min, XA, Tx);
    EXPECT_NEAR(G->XAxis.Max, XB, Tx);
    EXPECT_NEAR(G->YAxis.Min, YB, Ty);
    EXPECT_NEAR(G->YAxis.Max, YA, Ty);
  }
  const TGraphView Framed{G->XAxis.Min, G->XAxis.Max, G->YAxis.Min, G->YAxis.Max};
  {
    SCOPED_TRACE("the pinned panel's history and copy buttons");
    SimProgPointTo(G->PanelSencetive, QPoint(40, 1));
    ASSERT_TRUE(SimProgPumpUntil([&] { return G->PanelTools->isVisible(); }, 2000));
    SimProgPointTo(G->PanelTools, G->BtnLocked->geometry().center());
    SimProgClick(G->BtnLocked, G->BtnLocked->rect().center());
    ASSERT_TRUE(G->ToolsPinned);
    ASSERT_TRUE(G->btnScaleBack->isEnabled());
    SimProgClick(G->btnScaleBack, G->btnScaleBack->rect().center());
    EXPECT_DOUBLE_EQ(G->XAxis.Min, Before.XMin);
    EXPECT_DOUBLE_EQ(G->XAxis.Max, Before.XMax);
    EXPECT_DOUBLE_EQ(G->YAxis.Min, Before.YMin);
    EXPECT_DOUBLE_EQ(G->YAxis.Max, Before.YMax);
    ASSERT_TRUE(G->btnScaleForward->isEnabled());
    SimProgClick(G->btnScaleForward, G->btnScaleForward->rect().center());
    EXPECT_DOUBLE_EQ(G->XAxis.Min, Framed.XMin);
    EXPECT_DOUBLE_EQ(G->XAxis.Max, Framed.XMax);
    EXPECT_FALSE(G->btnScaleForward->isEnabled());
    QApplication::clipboard()->clear();
    SimProgClick(G->BtnCopyClipboard, G->BtnCopyClipboard->rect().center());
    const QImage Copied = QApplication::clipboard()->image();
    EXPECT_FALSE(Copied.isNull());
    EXPECT_GE(Copied.width(), Plot.width());
  }
  {
    SCOPED_TRACE("the left edge");
    const int32_t Margin = G->LeftMargin;
    const QRect R = G->GetPlotRect();
    Drag(QPoint(R.left(), R.center().y()), QPoint(R.left() + 20, R.center().y()), Qt::LeftButton);
    EXPECT_EQ(G->LeftMargin, Margin + 20);
    EXPECT_EQ(G->GetPlotRect().left(), R.left() + 20);
  }
  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

namespace {

// A button of the operations palette: its page, hint and operation code.
struct TSimProgPaletteRow {
  QToolButton* TOperatFrm::*Button;
  const char* Page;
  const char* Hint;
  int32_t Code;
};

const TSimProgPaletteRow SimProgPaletteRows[] = {
    {&TOperatFrm::BtnPlus, "+/-", "", 0},
    {&TOperatFrm::BtnMinus, "+/-", "", 1},
    {&TOperatFrm::BtnDiv, "+/-", "", 2},
    {&TOperatFrm::btnMult, "+/-", "", 3},
    {&TOperatFrm::btnEqual, "+/-", "", 17},
    {&TOperatFrm::btnNorm, "(a,b)", "Модуль вектора", 4},
    {&TOperatFrm::btnScMult, "(a,b)", "Скалярное произведение векторов", 8},
    {&TOperatFrm::BtnAx, "(a,b)", "Проекция вектора на ось X", 9},
    {&TOperatFrm::BtnAy, "(a,b)", "Проекция вектора на ось Y", 10},
    {&TOperatFrm::BtnAz, "(a,b)", "Проекция вектора на ось Z", 11},
    {&TOperatFrm::btnAbs, "sin", "Функция : абсолютное значение", 5},
    {&TOperatFrm::btnSin, "sin", "Функция : синус", 6},
    {&TOperatFrm::btnCos, "sin", "Функция : косинус", 7},
    {&TOperatFrm::btnSqrt, "sin", "Функция : квадратный корень", 12},
    {&TOperatFrm::btnSign, "sin", "Функция : знак (+1,-1)", 20},
    {&TOperatFrm::btnExp, "sin", "Функция : экспонента", 21},
    {&TOperatFrm::btnLn, "sin", "Функция : натуральный логарифм", 23},
    {&TOperatFrm::BtnHeavi, "sin", "Функция Хевисайда", 24},
    {&TOperatFrm::btnArctan, "sin", "Функция : aрктангенс", 25},
    {&TOperatFrm::btnPow, "sin", "Функция : возведение в степень", 26},
    {&TOperatFrm::btnIf, "if...", "", 13},
    {&TOperatFrm::btnIfElse, "if...", "", 14},
};

// The page of Tabs that holds W.
int SimProgPageOf(QTabWidget* Tabs, const QWidget* W) {
  for (int i = 0; i < Tabs->count(); ++i)
    if (Tabs->widget(i)->isAncestorOf(W)) return i;
  return -1;
}

}  // namespace

// The operations palette of the variable wizard: every button stands on its
// page with its hint, and a click on it inserts its operation into the
// expression. In the table processor the function buttons from "a^b" on
// stand in one row without gaps.
TEST_F(SimulProgramWindowsTest, ThePalettesButtonsCarryTheirPagesHintsAndOperations) {
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum);
  TSimulationForm& F = *Form;
  Trigger(F, "miMasterVar");
  auto* W = dynamic_cast<TVChoiceFrm*>(Find(F, SimProgIs<TVChoiceFrm>));
  ASSERT_NE(W, nullptr);
  W->ShowDataPage(W->tsExpression);
  SimProgPump();
  TExprForm& X = *W->ExprForm;
  TOperatFrm& Palette = *X.Palette;
  QTabWidget* Tabs = Palette.pcOperations;
  ASSERT_TRUE(Tabs->isVisible());
  for (const TSimProgPaletteRow& Row : SimProgPaletteRows) {
    QToolButton* B = Palette.*Row.Button;
    SCOPED_TRACE(Row.Code);
    const int Page = SimProgPageOf(Tabs, B);
    ASSERT_GE(Page, 0);
    EXPECT_EQ(Tabs->tabText(Page).toStdString(), Row.Page);
    EXPECT_EQ(B->toolTip().toStdString(), Row.Hint);
    SimProgClickTab(Tabs, Tabs->widget(Page));
    ASSERT_TRUE(B->isVisible());
    auto Count = [&] {
      int N = 0;
      for (int32_t i = 0; i < X.List->Count(); ++i) N += X.List->Line(i)->Code == Row.Code;
      return N;
    };
    const int Before = Count();
    // A new line after the last one.
    X.ExprGrid->setCurrentCell(X.List->Count() + 1, 0);
    SimProgAnswerModals(
        [&] {
          SimProgClick(B, B->rect().center());
          QApplication::processEvents();
        },
        [&](QWidget* M) {
          // The operation standing in the row is replaced.
          if (auto* Q = qobject_cast<QMessageBox*>(M);
              Q != nullptr && Q->text() == QString::fromStdString(LoadString(781)))
            Q->findChild<QPushButton*>("Yes")->click();
          else
            Refuse(M);
        });
    EXPECT_EQ(Count(), Before + 1);
  }

  Trigger(F, "miTableProcessor");
  auto* T = dynamic_cast<TFormTableAnalysis*>(Find(F, SimProgIs<TFormTableAnalysis>));
  ASSERT_NE(T, nullptr);
  TOperatFrm& P = *T->ExprForm->Palette;
  // The page of the window that holds the palette, then the functions.
  for (QWidget* W = P.pcOperations; W != nullptr && W != T; W = W->parentWidget())
    if (auto* Tabs = qobject_cast<QTabWidget*>(W->parentWidget() ? W->parentWidget()->parentWidget()
                                                                 : nullptr);
        Tabs != nullptr && Tabs->indexOf(W) >= 0)
      SimProgClickTab(Tabs, W);
  SimProgClickTab(P.pcOperations, P.btnPow->parentWidget());
  SimProgPump();
  ASSERT_TRUE(P.pcOperations->isVisible());
  const QToolButton* Line[] = {P.btnPow,   P.btnSign, P.btnLn,    P.btnExp,
                               P.BtnHeavi, P.btnSqrt, P.btnArctan};
  for (size_t i = 0; i < std::size(Line); ++i) {
    EXPECT_TRUE(Line[i]->isVisible()) << i;
    if (i == 0) continue;
    EXPECT_EQ(Line[i]->mapTo(T, QPoint(0, 0)).y(), Line[0]->mapTo(T, QPoint(0, 0)).y()) << i;
    EXPECT_EQ(Line[i]->mapTo(T, QPoint(0, 0)).x(),
              Line[i - 1]->mapTo(T, QPoint(0, 0)).x() + Line[i - 1]->width())
        << i;
  }

  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

namespace {

// The fields of an item's settings, in the order the form shows them, by
// their labels.
struct TSimProgSettingsRow {
  int Button;  // index of the editor's add button
  std::vector<const char*> Labels;
};

const TSimProgSettingsRow SimProgSettingsRows[] = {
    {0, {"X", "Y", "Ширина", "Высота", "Текст", "Переносы", "Выравн."}},
    {1,
     {"X", "Y", "Ширина", "Высота", "Индекс", "Доступ", "Изменения", "Идентифик.", "Значение",
      "Минимум", "Максимум", "Приращен."}},
    {2,
     {"X", "Y", "Ширина", "Высота", "Индекс", "Доступ", "Изменения", "Идентифик.", "Включено",
      "Выключено", "Текст", "Включено"}},
    {3,
     {"X", "Y", "Ширина", "Высота", "Индекс", "Доступ", "Изменения", "Идентифик.", "Минимум",
      "Максимум", "Положение", "Шаг", "Реагировать"}},
    {4,
     {"X", "Y", "Ширина", "Высота", "Индекс", "Доступ", "Изменения", "Идентифик.", "Значение",
      "Текст"}},
    {5,
     {"X", "Y", "Ширина", "Высота", "Индекс", "Доступ", "Изменения", "Идентифик.", "Значения",
      "Заголовок", "Столбцов", "Активный"}},
};

}  // namespace

// Every kind of item placed with the mouse in the control-panel editor of
// the main window and clicked shows its settings with the fields in their
// order. The radio group's "Значения" opens the radio items dialog, where a
// name of 300 Cyrillic letters typed and added keeps its first 255 letters,
// whole.
TEST_F(SimulProgramWindowsTest, EveryItemsSettingsShowTheirFieldsInOrder) {
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum);
  TSimulationForm& F = *Form;
  Trigger(F, "miControlDeskEditor");
  auto* E = dynamic_cast<TFormCPEditor*>(Find(F, SimProgIs<TFormCPEditor>));
  ASSERT_NE(E, nullptr);
  SimProgPump();
  TCustomControlPanel& P = *E->Panel;
  for (const TSimProgSettingsRow& Row : SimProgSettingsRows) {
    SCOPED_TRACE(Row.Button);
    const size_t Before = P.Items.size();
    QWidget* B = E->PanelTool->widgetForAction(E->btnAdd[size_t(Row.Button)]);
    ASSERT_NE(B, nullptr);
    SimProgClick(B, B->rect().center());
    SimProgClick(E->PanelBase, QPoint(10, 10));
    QApplication::processEvents();
    ASSERT_EQ(P.Items.size(), Before + 1);
    TVXCustomControl* Item = P.Items.back().get();
    auto* View = dynamic_cast<TQtControlView*>(Item->Control());
    ASSERT_NE(View, nullptr);
    SimProgClick(View->Widget(), QPoint(3, 3));
    QApplication::processEvents();
    ASSERT_EQ(E->Selected, Item);
    ASSERT_FALSE(E->SettingsForm.isNull());
    auto* L = qobject_cast<QFormLayout*>(E->SettingsForm->PanelBase->layout());
    ASSERT_NE(L, nullptr);
    std::vector<std::string> Shown, Expected(Row.Labels.begin(), Row.Labels.end());
    for (int r = 0; r < L->rowCount(); ++r) {
      if (!L->isRowVisible(r)) continue;
      auto* Label = qobject_cast<QLabel*>(L->itemAt(r, QFormLayout::LabelRole)->widget());
      Shown.push_back(Label != nullptr ? Label->text().toStdString() : "");
    }
    EXPECT_EQ(Shown, Expected);
    if (Row.Button != 5) {
      // The next item is placed where this one stood.
      SimProgClick(View->Widget(), QPoint(3, 3));
      E->DeleteSelected();
      continue;
    }
    auto* Group = static_cast<TVXRadioGroup*>(Item);
    const QString Long(300, QChar(0x436));  // 300 x "ж"
    QPushButton* Values = E->SettingsForm->ceValues;
    ASSERT_NE(Values, nullptr);
    SimProgAnswerModals([&] { SimProgClick(Values, Values->rect().center()); },
                        [&](QWidget* M) {
                          auto* D = dynamic_cast<TFormVXRadioGroupItems*>(M);
                          if (D == nullptr) return Refuse(M);
                          SimProgType(D->edName, Long);
                          SimProgClick(D->btnItemAdd, D->btnItemAdd->rect().center());
                          SimProgClick(D->btnOK, D->btnOK->rect().center());
                        });
    ASSERT_EQ(Group->RadioItems.size(), 1u);
    const std::string& Name = Group->RadioItems[0].Name;
    EXPECT_TRUE(IsValidUtf8(Name));
    EXPECT_EQ(QString::fromStdString(Name), Long.left(255));
  }
  P.SetModified(false);
  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  MainObject.CloseModel();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

namespace {

// The button Name ("Yes", "No", "Cancel", ...) of a message box, clicked
// with the mouse.
void SimProgClickBoxButton(QWidget* M, const char* Name) {
  auto* B = qobject_cast<QMessageBox*>(M);
  ASSERT_NE(B, nullptr) << M->metaObject()->className();
  auto* Button = B->findChild<QPushButton*>(QString::fromUtf8(Name));
  ASSERT_NE(Button, nullptr) << Name;
  QTest::mouseClick(Button, Qt::LeftButton, {}, Button->rect().center());
}

}  // namespace

// The model's commands of the main window's "Файл" menu, as a user gives
// them with the mouse and the keys: "Закрыть" chosen in the menu and Shift+F4
// close the model (its folder joins "Открыть заново"); an entry of "Открыть
// заново" opens its model; a configuration listed under "Прочитать
// конфигурацию" is read; an entry whose folder holds no model library asks
// (166), and Yes takes it off the list. One row per way.
TEST_F(SimulProgramWindowsTest, TheFileMenusModelCommandsByMouseAndKeys) {
  fs::path A;
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum, &A);
  TSimulationForm& F = *Form;
  ASSERT_TRUE(MainObject.IsOpen());
  const fs::path NoLibrary = Dir / "Models" / "nolib";
  fs::create_directories(NoLibrary);
  const QString File = SimProgShownCaption(F.miFile->title());
  const QString Reopen = SimProgShownCaption(F.miReopen->title());
  // The caption of the recent list's entry for Folder.
  const auto Entry = [&](const fs::path& Folder) {
    for (QAction* E : F.miReopen->actions())
      if (SimProgShownCaption(E->text()).endsWith(" " + QString::fromStdString(Folder.string())))
        return SimProgShownCaption(E->text());
    return QString();
  };
  struct TRow {
    const char* Way;
    std::function<void()> Do;
    bool Open;  // a model is open after it (the copy A)
  };
  const std::vector<TRow> Rows = {
      {"Закрыть in the menu",
       [&] {
         SimProgChooseInMenus(F, {File, QString::fromUtf8("Закрыть")});
       },
       false},
      {"an entry of Открыть заново",
       [&] {
         // A whole configuration beside the model, listed when it opens:
         // its identifiers as the program wrote them at the close, a run of
         // 7.5 s.
         ASSERT_TRUE(fs::exists(A / "last.par"));
         fs::copy_file(A / "last.par", A / "set1.par", fs::copy_options::overwrite_existing);
         std::ofstream(A / "set1.icf", std::ios::binary)
             << "icf\r\nwith integr;\r\n  tout = 7.5; step = 0.01; error = 1e-6; method = "
                "bdf;\r\nwith end;\r\n";
         ASSERT_FALSE(Entry(A).isEmpty()) << "the closed model is not listed";
         SimProgChooseInMenus(F, {File, Reopen, Entry(A)});
       },
       true},
      {"a configuration of the read sub-menu",
       [&] {
         IntegrationSettings.EndTime = 1;
         QAction* Set1 = nullptr;
         for (QAction* X : F.miReadConfiguration->actions())
           if (SimProgShownCaption(X->text()) == "set1") Set1 = X;
         ASSERT_NE(Set1, nullptr) << "the configuration is not listed";
         const std::vector<QAction*> Path = SimProgMenuPath(F, Set1);
         ASSERT_EQ(Path.size(), 3u) << "not reached through the File menu";
         SimProgChoosePath(F, Path);
         EXPECT_EQ(IntegrationSettings.EndTime, 7.5) << "the configuration was not read";
       },
       true},
      {"Shift+F4",
       [&] {
         F.activateWindow();
         F.setFocus();
         SimProgRealKey(Qt::Key_F4, Qt::ShiftModifier);
       },
       false},
      {"an entry without a model library, Yes",
       [&] {
         F.MRUManager.Add(NoLibrary.string());
         F.RebuildReopenMenu();
         const QString Gone = Entry(NoLibrary);
         ASSERT_FALSE(Gone.isEmpty());
         bool Asked = false;
         SimProgAnswerModals(
             [&] {
               SimProgChooseInMenus(F, {File, Reopen, Gone});
             },
             [&](QWidget* M) {
               Asked = qobject_cast<QMessageBox*>(M) != nullptr &&
                       qobject_cast<QMessageBox*>(M)->text().contains(
                           QString::fromStdString(NoLibrary.string()));
               SimProgClickBoxButton(M, "Yes");
             });
         EXPECT_TRUE(Asked) << "no question naming the folder";
         EXPECT_TRUE(Entry(NoLibrary).isEmpty()) << "the entry stays";
       },
       false},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Way);
    R.Do();
    SimProgPump();
    EXPECT_EQ(MainObject.IsOpen(), R.Open);
    if (R.Open) {
      EXPECT_EQ(F.ModelFolder(), A.string());
      EXPECT_EQ(F.windowTitle().toStdString(), FormatText(LoadString(425), {A.string()}));
    } else {
      EXPECT_EQ(F.windowTitle().toStdString(), LoadString(424));
    }
    for (QMenu* M : F.findChildren<QMenu*>()) EXPECT_FALSE(M->isVisible()) << "a menu stays open";
  }
  CloseProgram(Form);
}

// The project lists of the main window by the mouse, one row per kind of
// project: a project made by its command (the new-project dialog given an
// empty folder) and closed is listed under its "... открыть заново"; its
// entry, chosen in the menus, opens the project's window again.
TEST_F(SimulProgramWindowsTest, EveryClosedProjectIsReopenedFromItsList) {
  struct TRow {
    const char* New;
    QMenu* TSimulationForm::*List;
    bool (*Is)(const QWidget*);
  };
  const TRow Rows[] = {
      {"miMvcCreate", &TSimulationForm::miMVCReopen, SimProgIs<TFormMVC>},
      {"miOptNew", &TSimulationForm::miOptReopen, SimProgIs<TFormOptMain>},
      {"miPreAnalysisNew", &TSimulationForm::miPreAnalysisReopen,
       SimProgIs<TFormPreliminaryAnalysis>},
  };
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum);
  TSimulationForm& F = *Form;
  int N = 0;
  const auto Close = [&](QPointer<QWidget>& W) {
    SimProgAnswerModals([&] { CloseWindowWithFrame(W); }, SimProgDismiss);
    SimProgPumpUntil([&] { return W.isNull(); }, 5000);
    ASSERT_TRUE(W.isNull()) << "the project window stays";
    // The model the project's opening closed opens again, its menus rebuilt,
    // before the next command is looked for in them.
    SimProgPumpUntil([&] { return MainObject.IsOpen(); }, 10000);
    EXPECT_TRUE(MainObject.IsOpen()) << "the model did not open again";
    SimProgPump();
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.New);
    const fs::path Project = Dir / ("listed" + std::to_string(++N));
    fs::create_directories(Project);
    std::string Way;
    SimProgAnswerModals([&] { Way = SimProgChooseAction(F, F.Item(R.New)); },
                        [&](QWidget* M) {
                          if (auto* D = dynamic_cast<TFormNewMVCProject*>(M)) {
                            SimProgCreateProject(*D, Project);
                            return;
                          }
                          Refuse(M);
                        });
    ASSERT_FALSE(Way.empty()) << "the command cannot be reached";
    SimProgPump();
    QPointer<QWidget> W = Find(F, R.Is);
    ASSERT_NE(W, nullptr) << "the project window did not open";
    Close(W);
    QAction* Entry = nullptr;
    for (QAction* A : (F.*R.List)->actions())
      if (SimProgShownCaption(A->text()).contains(QString::fromStdString(Project.string())))
        Entry = A;
    ASSERT_NE(Entry, nullptr) << "the closed project is not listed";
    const std::vector<QAction*> Path = SimProgMenuPath(F, Entry);
    ASSERT_FALSE(Path.empty()) << "the list's entry cannot be reached";
    SimProgAnswerModals([&] { SimProgChoosePath(F, Path); }, [&](QWidget* M) { Refuse(M); });
    SimProgPump();
    W = Find(F, R.Is);
    ASSERT_NE(W, nullptr) << "the entry did not open the project";
    Close(W);
  }
  CloseProgram(Form);
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// The radio items dialog of a radio group, opened by "Значения" in the
// control-panel editor of the main window, driven by the mouse and the keys:
// a name typed and Enter adds it (the add button is the default while a name
// is typed), "Добавить" adds, a row clicked and "Удалить" removes it, a row
// clicked and Del removes it, "Отменить" leaves the group as it was and
// "OK" gives it the list shown.
TEST_F(SimulProgramWindowsTest, TheRadioItemsDialogByMouseAndKeys) {
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum);
  TSimulationForm& F = *Form;
  Trigger(F, "miControlDeskEditor");
  auto* E = dynamic_cast<TFormCPEditor*>(Find(F, SimProgIs<TFormCPEditor>));
  ASSERT_NE(E, nullptr);
  SimProgPump();
  QWidget* Add = E->PanelTool->widgetForAction(E->btnAdd[5]);
  ASSERT_NE(Add, nullptr);
  QTest::mouseClick(Add, Qt::LeftButton, {}, Add->rect().center());
  QTest::mouseClick(E->PanelBase, Qt::LeftButton, {}, QPoint(10, 10));
  SimProgPump();
  ASSERT_EQ(E->Panel->Items.size(), 1u);
  auto* Group = dynamic_cast<TVXRadioGroup*>(E->Panel->Items.back().get());
  ASSERT_NE(Group, nullptr);
  auto* View = dynamic_cast<TQtControlView*>(Group->Control());
  ASSERT_NE(View, nullptr);
  QTest::mouseClick(View->Widget(), Qt::LeftButton, {}, QPoint(3, 3));
  SimProgPump();
  ASSERT_FALSE(E->SettingsForm.isNull());
  QPushButton* Values = E->SettingsForm->ceValues;
  ASSERT_NE(Values, nullptr);

  // The names the dialog lists.
  const auto Listed = [](TFormVXRadioGroupItems* D) {
    std::vector<std::string> N;
    for (int i = 0; i < D->lvItems->topLevelItemCount(); ++i)
      N.push_back(D->lvItems->topLevelItem(i)->text(0).toStdString());
    return N;
  };
  const auto Click = [](QWidget* W) {
    QTest::mouseClick(W, Qt::LeftButton, {}, W->rect().center());
    QApplication::processEvents();
  };
  const auto ClickRow = [](TFormVXRadioGroupItems* D, const char* Name) {
    const auto Rows = D->lvItems->findItems(QString::fromUtf8(Name), Qt::MatchExactly, 0);
    ASSERT_EQ(Rows.size(), 1) << Name;
    QTest::mouseClick(D->lvItems->viewport(), Qt::LeftButton, {},
                      D->lvItems->visualItemRect(Rows[0]).center());
    QApplication::processEvents();
  };
  const auto TypeName = [](TFormVXRadioGroupItems* D, const char* Name) {
    QTest::mouseClick(D->edName, Qt::LeftButton, {}, D->edName->rect().center());
    D->edName->selectAll();
    // Letters of any alphabet, as the keyboard gives them.
    for (const QChar C : QString::fromUtf8(Name))
      for (const QEvent::Type T : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent K(T, 0, Qt::NoModifier, QString(C));
        QApplication::sendEvent(D->edName, &K);
      }
  };
  struct TRow {
    const char* Way;
    std::function<void(TFormVXRadioGroupItems*)> Do;
    std::vector<std::string> Listed;
  };
  const std::vector<TRow> Rows = {
      {"a name typed and Enter",
       [&](TFormVXRadioGroupItems* D) {
         TypeName(D, "один");
         QTest::keyClick(D->edName, Qt::Key_Return);
       },
       {"один"}},
      {"Добавить",
       [&](TFormVXRadioGroupItems* D) {
         TypeName(D, "два");
         Click(D->btnItemAdd);
       },
       {"один", "два"}},
      {"a row and Удалить",
       [&](TFormVXRadioGroupItems* D) {
         ClickRow(D, "один");
         Click(D->btnDelete);
       },
       {"два"}},
      {"a row and Del",
       [&](TFormVXRadioGroupItems* D) {
         TypeName(D, "три");
         Click(D->btnItemAdd);
         ClickRow(D, "два");
         ASSERT_TRUE(D->lvItems->hasFocus());
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
       },
       {"три"}},
  };
  // The first opening walks the rows and ends with OK; the second adds a
  // name and ends with "Отменить".
  bool Walked = false;
  SimProgAnswerModals([&] { Click(Values); },
                      [&](QWidget* M) {
                        auto* D = dynamic_cast<TFormVXRadioGroupItems*>(M);
                        if (D == nullptr) return Refuse(M);
                        for (const TRow& R : Rows) {
                          SCOPED_TRACE(R.Way);
                          R.Do(D);
                          EXPECT_EQ(Listed(D), R.Listed);
                        }
                        Walked = true;
                        Click(D->btnOK);
                      });
  ASSERT_TRUE(Walked);
  ASSERT_EQ(Group->RadioItems.size(), 1u);
  EXPECT_EQ(Group->RadioItems[0].Name, "три");
  SimProgAnswerModals([&] { Click(Values); },
                      [&](QWidget* M) {
                        auto* D = dynamic_cast<TFormVXRadioGroupItems*>(M);
                        if (D == nullptr) return Refuse(M);
                        TypeName(D, "четыре");
                        Click(D->btnItemAdd);
                        EXPECT_EQ(Listed(D), (std::vector<std::string>{"три", "четыре"}));
                        Click(D->btnCancel);
                      });
  ASSERT_EQ(Group->RadioItems.size(), 1u);
  EXPECT_EQ(Group->RadioItems[0].Name, "три");
  E->Panel->SetModified(false);
  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  MainObject.CloseModel();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

namespace {

// The items of Path clicked with the mouse, one after the other, in the
// pop-up menus that come up (a sub-menu opens at the click on its item).
// How many of them were clicked.
std::shared_ptr<size_t> SimProgClickPopupPath(const std::vector<QAction*>& Path) {
  auto* T = new QTimer;
  T->setInterval(20);
  auto Step = std::make_shared<size_t>(0);
  QObject::connect(T, &QTimer::timeout, [T, Path, Step] {
    if (*Step >= Path.size()) return;
    QAction* A = Path[*Step];
    for (QWidget* W : QApplication::topLevelWidgets())
      if (auto* M = qobject_cast<QMenu*>(W);
          M != nullptr && M->isVisible() && M->actions().contains(A)) {
        const QPoint At = M->actionGeometry(A).center();
        QTest::mouseClick(M, Qt::LeftButton, {}, At);
        if (++*Step == Path.size()) {
          T->stop();
          T->deleteLater();
        }
        return;
      }
  });
  T->start();
  QTimer::singleShot(5000, T, [T] { T->deleteLater(); });
  return Step;
}

// The menu item of Menu's sub-menu that holds A (A itself when Menu holds
// it).
std::vector<QAction*> SimProgPopupPath(QMenu* Menu, QAction* A) {
  for (QAction* X : Menu->actions()) {
    if (X == A) return {A};
    if (X->menu() != nullptr && X->menu()->actions().contains(A)) return {X, A};
  }
  return {};
}

bool SimProgSameMatrix(const TMatrix3& A, const TMatrix3& B) {
  for (int k = 0; k < 9; ++k)
    if (std::abs(A[k] - B[k]) > 1e-9) return false;
  return true;
}

}  // namespace

// The animation window of the main window ("Аним."), driven as a user
// drives it: the items of its pop-up menu (a right click on an empty place
// of the scene), its keys with the focus in the window and its tool buttons.
// Each row says what the window then shows: the camera, the grid plane, the
// axes, no selection style, the projection, the shading, wire drawing and
// the zoom-to-point mode; the vector scales dialog ("Масштаб векторов")
// cancelled and accepted with values typed on both its pages; the recording
// dialog ("Запись анимации...")
// ticked, switched to .gif with the Down key and given a frame step sets
// the window recording. Then the mouse on the scene and the tool strip:
// (+) and a click zoom ten steps towards the point, a held button steps the
// camera until released (the right button the other way), a drag turns it;
// the parameters dialog takes a typed axis length, the perspective and the
// followed body from its picker; the body dialogs untick bob; the
// background colour; "Копировать" puts the picture on the clipboard, into a
// .bmp named in the save dialog (which starts in the model folder) and
// opens the recording dialog, whose time scale shows for .avi. With bob
// followed in the middle of the front view, a right click on it adds its
// trajectory and velocity, wires and hides it; the vector list, shown at
// the left, hides a vector by its check box (Space), copies the trajectory
// and deletes a row by Del; "Следить за Base0" ends the following and the
// body dialogs bring bob back.
TEST_F(SimulProgramWindowsTest, TheAnimationWindowsMenuKeysAndButtons) {
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum);
  TSimulationForm& F = *Form;
  ASSERT_EQ(SimProgChooseAction(F, F.Item("miObject")), "menu");
  auto* W = dynamic_cast<TIntTrajectoryWindow*>(Find(F, SimProgIs<TIntTrajectoryWindow>));
  ASSERT_NE(W, nullptr);
  if (W->PaintBox == nullptr) GTEST_SKIP() << "no GL surface";
  F.activateWindow();
  SimProgPump();
  QWidget* Scene = W->SceneWidget();
  const QPoint Empty(6, Scene->height() - 6);
  // A right click on an empty place of the scene, then Items.
  const auto Popup = [&](QAction* A) {
    const std::vector<QAction*> Path = SimProgPopupPath(W->PopupMenu, A);
    ASSERT_FALSE(Path.empty()) << A->text().toStdString();
    const std::shared_ptr<size_t> Clicked = SimProgClickPopupPath(Path);
    QTest::mouseClick(Scene, Qt::RightButton, {}, Empty);
    ASSERT_TRUE(SimProgPumpUntil([&] { return *Clicked == Path.size(); }, 3000))
        << "the pop-up menu did not offer " << A->text().toStdString();
    SimProgPump();
  };
  const auto Key = [&](int K, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    QTest::mouseClick(Scene, Qt::LeftButton, {}, Empty);
    QWidget* Focus = QApplication::focusWidget();
    ASSERT_TRUE(Focus == W || (Focus != nullptr && W->isAncestorOf(Focus)))
        << "the click did not give the window the focus";
    SimProgRealKey(K, Mods);
  };
  const auto Click = [&](QToolButton* B) {
    ASSERT_TRUE(B->isVisible() && B->isEnabled()) << B->objectName().toStdString();
    QTest::mouseClick(B, Qt::LeftButton, {}, B->rect().center());
    SimProgPump();
  };
  QMenu* GridMenu = nullptr;
  for (QAction* X : W->PopupMenu->actions())
    if (X->menu() != nullptr && X->menu()->actions().contains(W->GridItems[3]))
      GridMenu = X->menu();
  ASSERT_NE(GridMenu, nullptr);
  const TMatrix3 Identity = TViewGeometry::IdentityMatrix();
  double HalfWidth = 0;
  double Before = 0;
  TMatrix3 Camera{};
  QString Observed;
  std::string ShotDir;
  bool TFactorShown = false;
  // A menu's item by its caption.
  const auto Item = [](QMenu* Menu, const char* Caption) -> QAction* {
    for (QAction* X : Menu->actions())
      if (X->text() == QString::fromUtf8(Caption)) return X;
    ADD_FAILURE() << "no item " << Caption;
    return nullptr;
  };
  // A tool button held down with Button for a while, then released.
  const auto Hold = [&](QToolButton* B, Qt::MouseButton Button) {
    ASSERT_TRUE(B->isVisible() && B->isEnabled()) << B->text().toStdString();
    // Held until the window's repeat timer has acted twice (at most 5 s: a
    // loaded host fires it late), then released.
    int Fired = 0;
    const QMetaObject::Connection Count =
        QObject::connect(W->Timer1, &QTimer::timeout, [&Fired] { ++Fired; });
    QTest::mousePress(B, Button, {}, B->rect().center());
    SimProgPumpUntil([&] { return Fired >= 2; }, 5000);
    QObject::disconnect(Count);
    QTest::mouseRelease(B, Button, {}, B->rect().center());
    SimProgPump();
  };
  // A right click on the middle of the scene, where the followed bob is
  // drawn, then Items of the menu it opens.
  const auto BodyPopup = [&](QAction* A) {
    const std::vector<QAction*> Path = SimProgPopupPath(W->PopupMenu, A);
    ASSERT_FALSE(Path.empty()) << A->text().toStdString();
    const std::shared_ptr<size_t> Clicked = SimProgClickPopupPath(Path);
    QTest::mouseClick(Scene, Qt::RightButton, {}, Scene->rect().center());
    ASSERT_TRUE(SimProgPumpUntil([&] { return *Clicked == Path.size(); }, 3000))
        << "bob's menu did not offer " << A->text().toStdString();
    SimProgPump();
  };
  // Row Row of the vector list clicked.
  const auto VectorRow = [&](int Row) {
    QListWidget* L = W->lvVectors;
    ASSERT_TRUE(L->isVisible() && Row < L->count());
    QTest::mouseClick(L->viewport(), Qt::LeftButton, {}, L->visualItemRect(L->item(Row)).center());
    SimProgPump();
  };
  // "Копировать" clicked, then an item of the menu it opens.
  const auto CopyMenu = [&](QAction* A) {
    const std::shared_ptr<size_t> Clicked = SimProgClickPopupPath({A});
    Click(W->btnCopy);
    ASSERT_TRUE(SimProgPumpUntil([&] { return *Clicked == 1; }, 3000))
        << "the copy menu did not offer " << A->text().toStdString();
    SimProgPump();
  };
  // A body-list dialog of the menu: bob's row clicked, Space, OK.
  const auto CheckList = [&](QAction* A) {
    SimProgAnswerModals([&] { Popup(A); },
                        [&](QWidget* M) {
                          auto* D = dynamic_cast<TCheckListForm*>(M);
                          if (D == nullptr) return Refuse(M);
                          const auto Bob = D->List->findItems("bob", Qt::MatchEndsWith);
                          if (Bob.size() != 1) return Refuse(M);
                          QTest::mouseClick(D->List->viewport(), Qt::LeftButton, {},
                                            D->List->visualItemRect(Bob[0]).center());
                          QTest::keyClick(D->List, Qt::Key_Space);
                          QTest::mouseClick(D->btnOK, Qt::LeftButton, {},
                                            D->btnOK->rect().center());
                        });
  };
  // bob's place among the model's bodies (-1 when it has none).
  const auto BobPlace = []() -> int32_t {
    TVXSimpleObject* M = MainObject.Model();
    for (int32_t f = 0; M != nullptr && f < M->AllBodies.Count(); ++f)
      if (auto* B = dynamic_cast<TBody*>(static_cast<TBasicElement*>(M->AllBodies.Get(f)));
          B != nullptr && B->Name == "bob")
        return f;
    return -1;
  };
  const auto BobWire = [&] {
    const int32_t f = BobPlace();
    return f >= 0 &&
           static_cast<TBody*>(static_cast<TBasicElement*>(MainObject.Model()->AllBodies.Get(f)))
               ->Wire;
  };
  struct TRow {
    const char* Way;
    std::function<void()> Do;
    std::function<bool()> Shows;
  };
  const std::vector<TRow> Rows = {
      {"Вид - Сверху", [&] { Popup(W->ViewItems[4]); },
       [&] { return SimProgSameMatrix(W->CameraMatrix, StandardViewMatrix(5)); }},
      {"Сетка - X-Z", [&] { Popup(W->GridItems[3]); }, [&] { return W->GridPlane == 3; }},
      {"Сетка - Нет", [&] { Popup(W->GridItems[0]); }, [&] { return W->GridPlane == 0; }},
      {"Оси координат", [&] { Popup(W->itAxes); }, [&] { return !W->ShowAxes; }},
      {"no selection style: the menu a right click opens has no \"Выделение\"",
       [&] {
         bool Seen = false, Shown = false;
         QTimer::singleShot(200, [&] {
           if (auto* M = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
             Shown = true;
             for (QAction* X : M->actions())
               Seen = Seen || (X->isVisible() && X->text() == QString::fromUtf8("Выделение"));
             M->close();
           }
         });
         QTest::mouseClick(Scene, Qt::RightButton, {}, Empty);
         SimProgPumpUntil([&] { return Shown; }, 3000);
         EXPECT_TRUE(Shown);
         EXPECT_FALSE(Seen);
       },
       [&] { return true; }},
      {"Сглаживание", [&] { Popup(W->miSmoothing); }, [&] { return !W->GetSmoothing(); }},
      {"Перспектива",
       [&] {
         Popup(W->itProjection);
         HalfWidth = W->View->OrthoHalfWidth;
       },
       [&] { return W->View->Projection == prOrthographic && !W->itProjection->isChecked(); }},
      {"R", [&] { Key(Qt::Key_R); }, [&] { return SimProgSameMatrix(W->CameraMatrix, Identity); }},
      {"+", [&] { Key(Qt::Key_Plus, Qt::KeypadModifier); },
       [&] { return std::abs(W->View->OrthoHalfWidth - 0.9 * HalfWidth) < 1e-12; }},
      {"-", [&] { Key(Qt::Key_Minus, Qt::KeypadModifier); },
       [&] { return std::abs(W->View->OrthoHalfWidth - 0.99 * HalfWidth) < 1e-12; }},
      {"Left", [&] { Key(Qt::Key_Left); }, [&] { return W->View->Target.x > 0; }},
      {"X", [&] { Key(Qt::Key_X); }, [&] { return !SimProgSameMatrix(W->CameraMatrix, Identity); }},
      {"Shift+X", [&] { Key(Qt::Key_X, Qt::ShiftModifier); },
       [&] { return SimProgSameMatrix(W->CameraMatrix, Identity); }},
      {"Ctrl+Z does nothing", [&] { Key(Qt::Key_Z, Qt::ControlModifier); },
       [&] { return SimProgSameMatrix(W->CameraMatrix, Identity); }},
      {"Z", [&] { Key(Qt::Key_Z); }, [&] { return !SimProgSameMatrix(W->CameraMatrix, Identity); }},
      {"R button", [&] { Click(W->btnReset); },
       [&] {
         return SimProgSameMatrix(W->CameraMatrix, Identity) && W->View->Target.x == 0 &&
                W->View->Target.y == 0;
       }},
      {"wire button", [&] { Click(W->btnGraphSwitch); }, [&] { return W->Solid == 0; }},
      {"zoom-to-point button", [&] { Click(W->btnZoomPoint); },
       [&] { return W->ZoomPointMode && W->btnZoomPoint->isChecked(); }},
      {"Esc", [&] { SimProgRealKey(Qt::Key_Escape); },
       [&] { return !W->ZoomPointMode && !W->btnZoomPoint->isChecked(); }},
      {"Масштаб векторов: values typed, Отменить",
       [&] {
         SimProgAnswerModals([&] { Popup(W->miScale); },
                             [&](QWidget* M) {
                               auto* D = dynamic_cast<TVectorScaleFrm*>(M);
                               if (D == nullptr) return Refuse(M);
                               SimProgTypeOver(D, D->edA, "4");
                               SimProgClickOn(D, D->btnCancel);
                             });
       },
       [&] { return W->VectorScales[1] == 10 && W->VectorScales[8] == 0.05; }},
      {"Масштаб векторов: values typed on both pages, Принять",
       [&] {
         SimProgAnswerModals([&] { Popup(W->miScale); },
                             [&](QWidget* M) {
                               auto* D = dynamic_cast<TVectorScaleFrm*>(M);
                               if (D == nullptr) return Refuse(M);
                               SimProgTypeOver(D, D->edA, "4");
                               SimProgTypeOver(D, D->seArrowRad, "0.1");
                               SimProgClickOn(D, D->btnAccept);
                             });
       },
       [&] { return W->VectorScales[1] == 4 && W->VectorScales[8] == 0.1; }},
      {"Запись анимации...: .gif, step typed, OK",
       [&] {
         SimProgAnswerModals(
             [&] { Popup(W->itSaveAnimation); },
             [&](QWidget* M) {
               auto* D = dynamic_cast<TAnimCopyFrm*>(M);
               if (D == nullptr) return Refuse(M);
               QTest::mouseClick(D->chbSaveAnimation, Qt::LeftButton, {},
                                 QPoint(6, D->chbSaveAnimation->height() / 2));
               D->cbAnimType->setFocus();
               QTest::keyClick(D->cbAnimType, Qt::Key_Down);
               D->RxSpinEdit1->selectAll();
               QTest::keyClicks(D->RxSpinEdit1,
                                "0" + D->RxSpinEdit1->locale().decimalPoint() + "05");
               QTest::mouseClick(D->btnOK, Qt::LeftButton, {}, D->btnOK->rect().center());
             });
       },
       [&] {
         return W->Recording && W->AnimationKind == 2 && std::abs(W->FrameStep - 0.05) < 1e-12;
       }},
      {"(+) then a click on the scene: ten steps towards the point",
       [&] {
         HalfWidth = W->View->OrthoHalfWidth;
         Click(W->btnZoomPoint);
         QTest::mouseClick(Scene, Qt::LeftButton, {}, Scene->rect().center() + QPoint(40, 20));
         SimProgPump();
       },
       [&] {
         return !W->ZoomPointMode && !W->btnZoomPoint->isChecked() &&
                std::abs(W->View->OrthoHalfWidth - std::pow(0.9, 10) * HalfWidth) < 1e-9;
       }},
      {"↔ held with the left button: the scene steps one way until released",
       [&] {
         Before = W->View->Target.x;
         Hold(W->btnLeftRight, Qt::LeftButton);
       },
       [&] { return W->View->Target.x > Before && !W->Timer1->isActive(); }},
      {"↔ held with the right button: the other way",
       [&] {
         Before = W->View->Target.x;
         Hold(W->btnLeftRight, Qt::RightButton);
       },
       [&] { return W->View->Target.x < Before && !W->Timer1->isActive(); }},
      {"X held: the camera turns about X",
       [&] {
         Camera = W->CameraMatrix;
         Hold(W->btnRotX, Qt::LeftButton);
       },
       [&] { return !SimProgSameMatrix(W->CameraMatrix, Camera) && !W->Timer1->isActive(); }},
      {"a drag on an empty place of the scene turns the camera",
       [&] {
         Camera = W->CameraMatrix;
         const QPoint From = Scene->rect().center() + QPoint(0, Scene->height() / 2 - 8);
         QTest::mousePress(Scene, Qt::LeftButton, {}, From);
         for (int k = 1; k <= 4; ++k) {
           QMouseEvent Move(QEvent::MouseMove, QPointF(From + QPoint(10 * k, -4 * k)),
                            Scene->mapToGlobal(QPointF(From + QPoint(10 * k, -4 * k))),
                            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
           QApplication::sendEvent(Scene, &Move);
         }
         QTest::mouseRelease(Scene, Qt::LeftButton, {}, From + QPoint(40, -16));
         SimProgPump();
       },
       [&] { return !SimProgSameMatrix(W->CameraMatrix, Camera) && !W->Dragging; }},
      {"Параметры окна...: X length typed, Перспективная, Следить за bob picked, Esc",
       [&] {
         SimProgAnswerModals([&] { Popup(Item(W->PopupMenu, "Параметры окна...")); },
                             [&](QWidget* M) {
                               auto* D = dynamic_cast<TIntAminWindParForm*>(M);
                               if (D == nullptr) return Refuse(M);
                               SimProgTypeOver(D, D->seXLength, "2.5");
                               SimProgClickOn(D, D->rbPerspective);
                               // The picker stays open beside the dialog until
                               // a body is double-clicked.
                               QTimer::singleShot(100, [D] {
                                 if (D->Picker == nullptr) return;
                                 QListWidget* L = D->Picker->List;
                                 const auto Bob = L->findItems("bob", Qt::MatchEndsWith);
                                 if (Bob.isEmpty()) {
                                   D->Picker->close();
                                   return;
                                 }
                                 const QPoint At = L->visualItemRect(Bob[0]).center();
                                 QTest::mouseClick(L->viewport(), Qt::LeftButton, {}, At);
                                 QTest::mouseDClick(L->viewport(), Qt::LeftButton, {}, At);
                               });
                               SimProgClickOn(D, D->seObservedBodyButton);
                               Observed = D->seObservedBody->text();
                               QTest::keyClick(D, Qt::Key_Escape);
                             });
       },
       [&] {
         return W->GetAxisLength(1) == 2.5 && W->View->Projection == prPerspective &&
                W->ObservedBody == 1 && W->ObservedSubsystem == 1 && Observed.endsWith("bob");
       }},
      {"R: the front view again, the followed bob in the middle",
       [&] {
         // (The display has no window manager to give the window back its
         // activation when the dialogs have gone.)
         F.activateWindow();
         SimProgFocus(Scene);
         Key(Qt::Key_R);
       },
       [&] { return SimProgSameMatrix(W->CameraMatrix, Identity); }},
      {"bob's menu: Добавить - Траекторию", [&] { BodyPopup(W->miAddTrajectory); },
       [&] { return W->Vectors.size() == 1 && W->Vectors[0]->DisplayKind == 1; }},
      {"bob's menu: Добавить - Вектор скорости", [&] { BodyPopup(W->miAddVelocity); },
       [&] { return W->Vectors.size() == 2 && W->Vectors[1]->DisplayKind == 0; }},
      {"Положение списка векторов - Слева: the list shows left of the scene",
       [&] { Popup(W->miLeft); },
       [&] {
         QListWidget* L = W->lvVectors;
         return L->isVisible() && L->count() == 2 &&
                L->mapToGlobal(QPoint(L->width(), 0)).x() <= Scene->mapToGlobal(QPoint()).x();
       }},
      {"the velocity's check box unticked by Space: not drawn",
       [&] {
         VectorRow(1);
         QTest::keyClick(W->lvVectors, Qt::Key_Space);
         SimProgPump();
       },
       [&] { return !W->Vectors[1]->Visible && W->Vectors[0]->Visible; }},
      {"the list's menu on the trajectory: Копировать траектории в буфер",
       [&] {
         VectorRow(0);
         QApplication::clipboard()->clear();
         const QPoint At = W->lvVectors->visualItemRect(W->lvVectors->item(0)).center();
         const std::shared_ptr<size_t> Clicked = SimProgClickPopupPath({W->miCopyToClipboard});
         QWidget* VP = W->lvVectors->viewport();
         QContextMenuEvent Menu(QContextMenuEvent::Mouse, At, VP->mapToGlobal(At));
         QApplication::sendEvent(VP, &Menu);
         ASSERT_TRUE(SimProgPumpUntil([&] { return *Clicked == 1; }, 3000))
             << "the list's menu did not offer the copy";
         SimProgPump();
       },
       [&] {
         // The trajectory's head: its title line, then the name.
         const QStringList Lines = QApplication::clipboard()->text().split('\n');
         return Lines.size() > 2 && Lines[0].trimmed() == QString::fromStdString(LoadString(862)) &&
                Lines[1].startsWith(QString::fromStdString(W->Vectors[0]->GetName()));
       }},
      {"Del on the velocity's row: gone from the list and the scene",
       [&] {
         VectorRow(1);
         QTest::keyClick(W->lvVectors, Qt::Key_Delete);
         SimProgPump();
       },
       [&] { return W->Vectors.size() == 1 && W->lvVectors->count() == 1; }},
      {"bob's menu: Проволочные (bob)", [&] { BodyPopup(W->itMakeWire); },
       [&] { return BobWire(); }},
      {"bob's menu: Спрятать (bob)", [&] { BodyPopup(W->itMakeUnvisible); },
       [&] {
         const int32_t f = BobPlace();
         return f >= 0 && size_t(f) < W->BodyVisible.size() && W->BodyVisible[size_t(f)] == 0;
       }},
      {"Следить за Base0 on an empty place: the scene follows nothing", [&] { Popup(W->miCK); },
       [&] { return W->ObservedBody == 0; }},
      {"Режимы изображения тел - Видимые/Невидимые...: bob ticked again by Space, OK",
       [&] { CheckList(W->itVisible); },
       [&] {
         const int32_t f = BobPlace();
         return f >= 0 && size_t(f) < W->BodyVisible.size() && W->BodyVisible[size_t(f)] == 1;
       }},
      {"Режимы изображения тел - Сплошные/Проволочные...: bob ticked solid again, OK",
       [&] { CheckList(W->itWire); }, [&] { return !BobWire(); }},
      {"Цвет фона: a colour chosen, OK",
       [&] {
         SimProgAnswerModals([&] { Popup(Item(W->PopupMenu, "Цвет фона")); },
                             [&](QWidget* M) {
                               auto* D = qobject_cast<QColorDialog*>(M);
                               if (D == nullptr) return Refuse(M);
                               D->setCurrentColor(QColor(0x10, 0x20, 0x30));
                               QPushButton* Ok =
                                   D->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
                               QTest::mouseClick(Ok, Qt::LeftButton, {}, Ok->rect().center());
                             });
       },
       [&] { return W->BackColor == 0x302010 && W->View->BackColor == 0x302010; }},
      {"Копировать - В буфер обмена: the scene's picture",
       [&] {
         QApplication::clipboard()->clear();
         CopyMenu(Item(W->PopupCopy, "В буфер обмена"));
       },
       [&] {
         const QImage Shot = QApplication::clipboard()->image();
         return !Shot.isNull() && Shot.size() == W->Grab().size();
       }},
      {"Копировать - В файл...: a name typed in the save dialog, Enter",
       [&] {
         SimProgAnswerModals([&] { CopyMenu(Item(W->PopupCopy, "В файл...")); },
                             [&](QWidget* M) {
                               auto* D = qobject_cast<QFileDialog*>(M);
                               if (D == nullptr) return Refuse(M);
                               ShotDir = D->directory().absolutePath().toStdString();
                               auto* Name = D->findChild<QLineEdit*>("fileNameEdit");
                               if (Name == nullptr) return Refuse(M);
                               Name->setFocus();
                               Name->selectAll();
                               QTest::keyClicks(Name, "scene");
                               QTest::keyClick(Name, Qt::Key_Return);
                             });
       },
       [&] {
         const QImage Shot(QString::fromStdString(ShotDir + "/scene.bmp"), "BMP");
         return fs::equivalent(ShotDir, fs::path(ModelsFolder) / CurrentModelName) &&
                !Shot.isNull() && Shot.size() == W->Grab().size();
       }},
      {"Копировать - Анимация...: .avi shows Масштаб времени, typed, OK",
       [&] {
         SimProgAnswerModals([&] { CopyMenu(W->itAnimation); },
                             [&](QWidget* M) {
                               auto* D = dynamic_cast<TAnimCopyFrm*>(M);
                               if (D == nullptr) return Refuse(M);
                               D->cbAnimType->setFocus();
                               QTest::keyClick(D->cbAnimType, Qt::Key_Up);  // .gif to .avi
                               TFactorShown = D->seTFactor->isVisible();
                               SimProgTypeOver(D, D->seTFactor, "2");
                               SimProgTypeOver(D, D->Edit1, "clip");
                               QTest::mouseClick(D->btnOK, Qt::LeftButton, {},
                                                 D->btnOK->rect().center());
                             });
       },
       [&] {
         return TFactorShown && W->AnimationKind == 1 && W->TimeFactor == 2 &&
                W->FileMask == "clip" && W->Recording;
       }},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Way);
    R.Do();
    if (HasFatalFailure()) break;
    EXPECT_TRUE(R.Shows());
    EXPECT_FALSE(W->PopupMenu->isVisible());
  }
  CloseProgram(Form);
}

// Recording a run as a user records it: "Запись анимации..." from the
// scene's menu of the main window's animation window, ticked, .gif chosen
// with the Down key, a frame step of 0.05 and the name "swing" typed, then
// a run of 0.5 s from the inspector's button: the model folder holds
// swing.gif with a frame at 0.05, 0.10, ... 0.50, ten frames of the
// window's size, and no frame file stays in the temporary folder.
TEST_F(SimulProgramWindowsTest, ARunRecordedFromTheAnimationWindowLeavesItsGif) {
  fs::path Model;
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum, &Model);
  TSimulationForm& F = *Form;
  ASSERT_EQ(SimProgChooseAction(F, F.Item("miObject")), "menu");
  auto* W = dynamic_cast<TIntTrajectoryWindow*>(Find(F, SimProgIs<TIntTrajectoryWindow>));
  ASSERT_NE(W, nullptr);
  if (W->PaintBox == nullptr) GTEST_SKIP() << "no GL surface";
  const fs::path Temp = Dir / "temp";
  fs::create_directories(Temp);
  W->TempFolder = Temp.string();
  QWidget* Scene = W->SceneWidget();
  const std::vector<QAction*> Path = SimProgPopupPath(W->PopupMenu, W->itSaveAnimation);
  ASSERT_FALSE(Path.empty());
  SimProgAnswerModals(
      [&] {
        const std::shared_ptr<size_t> Clicked = SimProgClickPopupPath(Path);
        QTest::mouseClick(Scene, Qt::RightButton, {}, QPoint(6, Scene->height() - 6));
        SimProgPumpUntil([&] { return *Clicked == Path.size() && !W->Recording; }, 3000);
        SimProgPumpUntil([&] { return W->Recording; }, 3000);
      },
      [&](QWidget* M) {
        auto* D = dynamic_cast<TAnimCopyFrm*>(M);
        if (D == nullptr) return Refuse(M);
        QTest::mouseClick(D->chbSaveAnimation, Qt::LeftButton, {},
                          QPoint(6, D->chbSaveAnimation->height() / 2));
        D->cbAnimType->setFocus();
        QTest::keyClick(D->cbAnimType, Qt::Key_Down);
        SimProgTypeOver(D, D->RxSpinEdit1, "0.05");
        SimProgTypeOver(D, D->Edit1, "swing");
        QTest::mouseClick(D->btnOK, Qt::LeftButton, {}, D->btnOK->rect().center());
      });
  ASSERT_TRUE(W->Recording);
  const QSize Size = W->Grab().size();
  const TIntegrationSettings SavedSettings = IntegrationSettings;
  F.Item("miSymulation")->trigger();
  SimProgPump();
  QPointer<TIntegrationForm> I = IntegrationForm;
  ASSERT_FALSE(I.isNull());
  IntegrationSettings.EndTime = 0.5;
  IntegrationSettings.OutputStep = 0.01;
  IntegrationSettings.Method = MethodBDF;
  SimProgAnswerModals(
      [&] {
        // The run pauses at its end; Esc in the pause window ends it.
        QTimer Drive;
        bool Ended = false;
        QObject::connect(&Drive, &QTimer::timeout, [&] {
          if (Ended || PauseForm == nullptr || !PauseForm->isVisible()) return;
          Ended = true;
          QTest::keyClick(PauseForm, Qt::Key_Escape);
        });
        Drive.start(20);
        SimProgClick(I->btnIntegration, I->btnIntegration->rect().center());
        EXPECT_TRUE(SimProgPumpUntil([&] { return Ended && !RunState.Running; }, 60000));
      },
      SimProgDismiss);
  IntegrationSettings = SavedSettings;
  EXPECT_FALSE(W->Recording);
  const fs::path Gif = Model / "swing.gif";
  ASSERT_TRUE(fs::exists(Gif)) << "no recording beside the model";
  QImageReader Reader(QString::fromStdString(Gif.string()), "gif");
  EXPECT_EQ(Reader.imageCount(), 10);
  EXPECT_EQ(Reader.size(), Size);
  EXPECT_TRUE(fs::is_empty(Temp)) << "frame files stay behind";
  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// The orientation calculator of the main window ("Калькулятор ориентации..."
// chosen in the menu), typed into as a user types: each row a field
// clicked, its text typed over and Enter, or a control clicked or stepped
// with the keys, and what the form then shows. Cardan (1,2,3) at 30, 20,
// then 90 degrees for the second angle shows 50, 90, 0; q0 typed as 0.5
// with the other components typed as 0 shows the quaternion (1, 0, 0, 0)
// (the components shown as 0 are exactly 0); the axis field z takes no
// minus sign (its lower limit is 0), and 270 degrees about z shows
// A(2,1) = -1 in the grid (whose rows are the columns of A); "Радиан" shows the angles in
// radians, the orientation kept; the sequence box stepped down with the
// keys keeps the orientation.
TEST_F(SimulProgramWindowsTest, TheOrientationCalculatorTakesTypedValues) {
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum);
  TSimulationForm& F = *Form;
  ASSERT_FALSE(SimProgChooseAction(F, F.Item("miAngleCalculator")).empty());
  auto* C = dynamic_cast<TAngCalculatorForm*>(Find(F, SimProgIs<TAngCalculatorForm>));
  ASSERT_NE(C, nullptr);
  SimProgPump();
  // Text typed over what Field shows, then Enter.
  const auto Type = [](QDoubleSpinBox* Field, const QString& Text) {
    ASSERT_TRUE(Field->isVisible() && Field->isEnabled()) << Field->objectName().toStdString();
    QTest::mouseClick(Field, Qt::LeftButton, {}, QPoint(6, Field->height() / 2));
    Field->selectAll();
    QString T = Text;
    T.replace('.', Field->locale().decimalPoint());
    QTest::keyClicks(Field, T);
    QTest::keyClick(Field, Qt::Key_Return);
    QApplication::processEvents();
  };
  // The page of the calculator that holds W shown by a click on its tab.
  const auto Show = [&](QWidget* W) {
    for (QTabWidget* T : C->findChildren<QTabWidget*>())
      for (int i = 0; i < T->count(); ++i)
        if (T->widget(i)->isAncestorOf(W) && T->currentIndex() != i) {
          QTest::mouseClick(T->tabBar(), Qt::LeftButton, {}, T->tabBar()->tabRect(i).center());
          QApplication::processEvents();
        }
  };
  const auto Grid = [&](int Row, int Column) {
    QTableWidgetItem* I = C->StringGrid1->item(Row, Column);
    return I != nullptr ? I->text().toStdString() : std::string();
  };
  TMatrix3 Kept;
  struct TRow {
    const char* Way;
    std::function<void()> Do;
    std::function<void()> Check;
  };
  const std::vector<TRow> Rows = {
      {"Cardan angles 30, 20, 90",
       [&] {
         Show(C->seAngle[0]);
         Type(C->seAngle[0], "30");
         Type(C->seAngle[2], "20");
         Type(C->seAngle[1], "90");
       },
       [&] {
         EXPECT_NEAR(C->seAngle[0]->value(), 50, 1e-6);
         EXPECT_NEAR(C->seAngle[1]->value(), 90, 1e-6);
         EXPECT_EQ(C->seAngle[2]->value(), 0);
         // The fields in the general format, six significant digits.
         EXPECT_EQ(C->seAngle[0]->text().toStdString(), "50");
         EXPECT_EQ(C->seAngle[1]->text().toStdString(), "90");
         EXPECT_EQ(C->seAngle[2]->text().toStdString(), "0");
       }},
      {"q0 = 0.5 alone",
       [&] {
         Show(C->seQ[0]);
         for (int k = 1; k < 4; ++k) Type(C->seQ[size_t(k)], "0");
         Type(C->seQ[0], "0.5");
       },
       [&] {
         EXPECT_EQ(C->seQ[0]->value(), 1);
         for (int k = 1; k < 4; ++k) EXPECT_EQ(C->seQ[size_t(k)]->value(), 0);
         EXPECT_EQ(Grid(0, 0), "1");
       }},
      {"axis z and 270 degrees",
       [&] {
         Show(C->seE[2]);
         Type(C->seE[2], "1");
         Type(C->seAngleTheta, "90");
         Type(C->seE[2], "-1");
         Type(C->seAngleTheta, "270");
       },
       [&] {
         EXPECT_NEAR(C->seE[2]->value(), 1, 1e-8);
         EXPECT_NEAR(C->seAngleTheta->value(), 270, 1e-6);
         EXPECT_EQ(Grid(0, 1), "-1") << "A(2,1) of a turn of 270 degrees about z";
         Kept = C->A;
       }},
      {"Радиан",
       [&] {
         QTest::mouseClick(C->rbRadian, Qt::LeftButton, {}, QPoint(6, C->rbRadian->height() / 2));
         QApplication::processEvents();
       },
       [&] {
         EXPECT_EQ(C->UnitFactor, 1);
         EXPECT_TRUE(SimProgSameMatrix(C->A, Kept));
         EXPECT_NEAR(C->seAngleTheta->value(), 1.5 * M_PI, 1e-7);
         // 3 pi / 2 = 4.712388980...
         EXPECT_EQ(C->seAngleTheta->text().toStdString(), "4.71239");
       }},
      {"the sequence box stepped with Down",
       [&] {
         Show(C->cbAngleTypes);
         C->cbAngleTypes->setFocus(Qt::TabFocusReason);
         QTest::keyClick(C->cbAngleTypes, Qt::Key_Down);
         QApplication::processEvents();
       },
       [&] {
         EXPECT_EQ(C->Sequence, 2);
         EXPECT_EQ(C->cbAngleTypes->currentText().toStdString(), "1,3,2");
         EXPECT_TRUE(SimProgSameMatrix(C->A, Kept));
       }},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Way);
    R.Do();
    if (HasFatalFailure()) break;
    R.Check();
  }
  CloseProgram(Form);
}

namespace {

// The node of Tree whose text is Name, anywhere in the tree.
QTreeWidgetItem* SimProgNode(QTreeWidget* Tree, const QString& Name) {
  for (QTreeWidgetItemIterator It(Tree); *It != nullptr; ++It)
    if ((*It)->text(0) == Name) return *It;
  return nullptr;
}

}  // namespace

// The open-object form of the main window as a user drives it, opened each
// time with F3 in the main window: a model's node double-clicked opens it;
// a folder typed into the folder field with Enter shows its models, a node
// clicked and "OK" opens that model; Esc and "Отменить" leave the open
// model as it is. The model before joins "Открыть заново" each time another
// opens.
TEST_F(SimulProgramWindowsTest, TheOpenFormByMouseAndKeys) {
  fs::path A;
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum, &A);
  TSimulationForm& F = *Form;
  const fs::path Other = Dir / "Other" / "second";
  fs::create_directories(Other.parent_path());
  fs::copy(A, Other, fs::copy_options::recursive);
  SimulatorOptions().LastObjectPathes = A.parent_path().string();
  // The form the key brings up, handed to Do once its scan has ended.
  const auto WithForm = [&](const std::function<void(TOpenForm*)>& Do) {
    bool Shown = false;
    SimProgAnswerModals(
        [&] {
          F.activateWindow();
          F.setFocus();
          SimProgRealKey(Qt::Key_F3);
        },
        [&](QWidget* M) {
          auto* O = dynamic_cast<TOpenForm*>(M);
          if (O == nullptr) return Refuse(M);
          Shown = true;
          SimProgPumpUntil([&] { return !O->Scanning() && !O->ScanPending(); }, 10000);
          Do(O);
          if (O->isVisible()) O->reject();
        });
    EXPECT_TRUE(Shown) << "F3 showed no open form";
    SimProgPump();
  };
  const auto DoubleClick = [](QTreeWidget* T, QTreeWidgetItem* N) {
    T->scrollToItem(N);
    const QPoint At = T->visualItemRect(N).center();
    QTest::mouseClick(T->viewport(), Qt::LeftButton, {}, At);
    QTest::mouseDClick(T->viewport(), Qt::LeftButton, {}, At);
  };
  struct TRow {
    const char* Way;
    std::function<void(TOpenForm*)> Do;
    fs::path Open;  // the model open after it
  };
  const std::vector<TRow> Rows = {
      {"Esc",
       [&](TOpenForm* O) {
         QTest::keyClick(O->tvObjects, Qt::Key_Escape);
         EXPECT_FALSE(O->isVisible());
       },
       A},
      {"a folder typed, Enter, a node clicked, OK",
       [&](TOpenForm* O) {
         QTest::mouseClick(O->DirectoryEdit, Qt::LeftButton);
         O->DirectoryEdit->selectAll();
         QTest::keyClicks(O->DirectoryEdit, QString::fromStdString(Other.parent_path().string()));
         QTest::keyClick(O->DirectoryEdit, Qt::Key_Return);
         SimProgPumpUntil([&] { return !O->Scanning() && !O->ScanPending(); }, 10000);
         QTreeWidgetItem* N = SimProgNode(O->tvObjects, "second");
         ASSERT_NE(N, nullptr) << "the typed folder's model is not shown";
         O->tvObjects->scrollToItem(N);
         QTest::mouseClick(O->tvObjects->viewport(), Qt::LeftButton, {},
                           O->tvObjects->visualItemRect(N).center());
         QTest::mouseClick(O->btnOK, Qt::LeftButton, {}, O->btnOK->rect().center());
       },
       Other},
      {"Отменить",
       [&](TOpenForm* O) {
         QTest::mouseClick(O->btnCancel, Qt::LeftButton, {}, O->btnCancel->rect().center());
         EXPECT_FALSE(O->isVisible());
       },
       Other},
      {"a model's node double-clicked",
       [&](TOpenForm* O) {
         QTreeWidgetItem* N =
             SimProgNode(O->tvObjects, QString::fromStdString(A.filename().string()));
         if (N == nullptr) {
           // The form starts beside the open model: its parent's folder.
           QTest::mouseClick(O->DirectoryEdit, Qt::LeftButton);
           O->DirectoryEdit->selectAll();
           QTest::keyClicks(O->DirectoryEdit, QString::fromStdString(A.parent_path().string()));
           QTest::keyClick(O->DirectoryEdit, Qt::Key_Return);
           SimProgPumpUntil([&] { return !O->Scanning() && !O->ScanPending(); }, 10000);
           N = SimProgNode(O->tvObjects, QString::fromStdString(A.filename().string()));
         }
         ASSERT_NE(N, nullptr);
         DoubleClick(O->tvObjects, N);
       },
       A},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Way);
    WithForm(R.Do);
    if (HasFatalFailure()) break;
    EXPECT_TRUE(MainObject.IsOpen());
    EXPECT_TRUE(SamePath(F.ModelFolder(), R.Open.string())) << F.ModelFolder();
  }
  EXPECT_TRUE(F.MRUManager.Contains(Other.string()));
  CloseProgram(Form);
}

// The options dialog of the main window (F10) as a user fills it: boxes
// ticked, texts typed, the number format stepped down with the keys, the
// precision typed; "Отменить" leaves the program's options as they were,
// "OK" gives them what the dialog shows; the open graph window takes the
// new comment prefix, and the animation windows, open and new, the folder
// of temporary files for their frames.
TEST_F(SimulProgramWindowsTest, TheOptionsDialogByMouseAndKeys) {
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum);
  TSimulationForm& F = *Form;
  Trigger(F, "miGraphic");
  auto* G = dynamic_cast<TVXFilterGraphs*>(Find(F, SimProgIs<TVXFilterGraphs>));
  ASSERT_NE(G, nullptr);
  const TSimulatorOptions Before = SimulatorOptions();
  // F10 in the main window; Fill does what the user does in the dialog.
  const auto Options = [&](const std::function<void(TIntOptions*)>& Fill) {
    bool Shown = false;
    SimProgAnswerModals(
        [&] {
          F.activateWindow();
          F.cbWindowList->setFocus();
          SimProgRealKey(Qt::Key_F10);
        },
        [&](QWidget* M) {
          auto* D = dynamic_cast<TIntOptions*>(M);
          if (D == nullptr) return Refuse(M);
          Shown = true;
          Fill(D);
          if (D->isVisible()) D->reject();
        });
    EXPECT_TRUE(Shown) << "F10 showed no options dialog";
  };
  Options([&](TIntOptions* D) {
    SimProgClickOn(D, D->chkZDown);
    SimProgTypeOver(D, D->ceCommentPrefix, "%%");
    SimProgClickOn(D, D->btnCancel);
  });
  EXPECT_EQ(SimulatorOptions(), Before) << "Отменить";
  Options([&](TIntOptions* D) {
    SimProgClickOn(D, D->chkAutoDeleteVariables);
    SimProgTypeOver(D, D->ceCommentPrefix, "%%");
    SimProgShowPageOf(D, D->cbFormat);
    D->cbFormat->setFocus(Qt::TabFocusReason);
    QTest::keyClick(D->cbFormat, Qt::Key_Down);
    SimProgTypeOver(D, D->sePrecision, "5");
    EXPECT_TRUE(D->lbFormattedNumberExample->text().startsWith("1.2346E"))
        << D->lbFormattedNumberExample->text().toStdString();
    SimProgClickOn(D, D->btnOk);
  });
  const TSimulatorOptions& After = SimulatorOptions();
  EXPECT_EQ(After.CommentPrefix, "%%");
  EXPECT_EQ(After.AutoDeleteVars, !Before.AutoDeleteVars);
  EXPECT_EQ(After.ZDown, Before.ZDown);
  EXPECT_EQ(After.ExportFloatFormat, Before.ExportFloatFormat + 1);
  EXPECT_EQ(After.Precision, 5);
  EXPECT_EQ(G->CommentPrefix, "%%") << "the open graph window";
  // The animation windows record their frames in the folder of temporary
  // files typed into the dialog, the open one and a new one.
  const fs::path Temp = Dir / "frames";
  fs::create_directories(Temp);
  ASSERT_FALSE(SimProgChooseAction(F, F.Item("miObject")).empty());
  auto* A = dynamic_cast<TIntTrajectoryWindow*>(Find(F, SimProgIs<TIntTrajectoryWindow>));
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->TempFolder, Before.TemporaryPathes);
  Options([&](TIntOptions* D) {
    SimProgTypeOver(D, D->deTemporaryFilesPath, QString::fromStdString(Temp.string()));
    SimProgClickOn(D, D->btnOk);
  });
  EXPECT_EQ(A->TempFolder, Temp.string());
  ASSERT_FALSE(SimProgChooseAction(F, F.Item("miObject")).empty());
  for (QMdiSubWindow* S : F.MdiArea->subWindowList())
    if (auto* W = dynamic_cast<TIntTrajectoryWindow*>(S->widget())) {
      EXPECT_EQ(W->TempFolder, Temp.string());
    }
  SimulatorOptions() = Before;
  CloseProgram(Form);
}

// The control-panel editor's mouse work in the main window, one row per
// gesture, each a press, a move with the button held and a release as the
// mouse gives them: an item pressed and dragged at once stays where it is
// (the move waits 300 ms); held past the delay and dragged, it follows the
// drag; the size handles move its edges; the grips of the design area size
// the area, never below 50 pixels, and the panel keeps the size.
TEST_F(SimulProgramWindowsTest, TheControlPanelEditorsItemsMoveAndSizeWithTheMouse) {
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum);
  TSimulationForm& F = *Form;
  Trigger(F, "miControlDeskEditor");
  auto* E = dynamic_cast<TFormCPEditor*>(Find(F, SimProgIs<TFormCPEditor>));
  ASSERT_NE(E, nullptr);
  SimProgPump();
  QWidget* Add = E->PanelTool->widgetForAction(E->btnAdd[1]);
  ASSERT_NE(Add, nullptr);
  QTest::mouseClick(Add, Qt::LeftButton, {}, Add->rect().center());
  QTest::mouseClick(E->PanelBase, Qt::LeftButton, {}, QPoint(20, 20));
  SimProgPump();
  ASSERT_EQ(E->Panel->Items.size(), 1u);
  TVXCustomControl* Item = E->Panel->Items[0].get();
  auto* View = dynamic_cast<TQtControlView*>(Item->Control());
  ASSERT_NE(View, nullptr);
  QWidget* Box = View->Widget();
  // A press at From of W, a move by By with the button held (after Wait
  // holds), a release there.
  const auto Drag = [](QWidget* W, QPoint From, QPoint By, const std::function<bool()>& Wait) {
    QTest::mousePress(W, Qt::LeftButton, {}, From);
    if (Wait) {
      EXPECT_TRUE(SimProgPumpUntil(Wait, 2000)) << "the move delay did not pass";
    }
    QTest::mouseMove(W, From + By);
    QTest::mouseRelease(W, Qt::LeftButton, {}, From + By);
    QApplication::processEvents();
  };
  struct TBounds {
    int L, T, W, H;
  };
  const auto Bounds = [&] {
    return TBounds{Item->GetLeft(), Item->GetTop(), Item->GetWidth(), Item->GetHeight()};
  };
  TBounds B0{};
  struct TRow {
    const char* Way;
    std::function<void()> Do;
    std::function<void()> Check;
  };
  const std::vector<TRow> Rows = {
      {"pressed and dragged at once",
       [&] {
         B0 = Bounds();
         Drag(Box, QPoint(4, 4), QPoint(30, 15), nullptr);
       },
       [&] {
         EXPECT_EQ(Bounds().L, B0.L);
         EXPECT_EQ(Bounds().T, B0.T);
       }},
      {"held past the delay and dragged",
       [&] {
         B0 = Bounds();
         Drag(Box, QPoint(4, 4), QPoint(30, 15), [&] { return E->MoveAllowed; });
       },
       [&] {
         EXPECT_EQ(Bounds().L, B0.L + 30);
         EXPECT_EQ(Bounds().T, B0.T + 15);
         EXPECT_EQ(Bounds().W, B0.W);
       }},
      {"the bottom-right handle",
       [&] {
         B0 = Bounds();
         ASSERT_TRUE(E->Handles[7]->isVisible());
         Drag(E->Handles[7], QPoint(2, 2), QPoint(15, 5), nullptr);
       },
       [&] {
         EXPECT_EQ(Bounds().L, B0.L);
         EXPECT_EQ(Bounds().W, B0.W + 15);
         EXPECT_EQ(Bounds().H, B0.H + 5);
       }},
      {"the left handle",
       [&] {
         B0 = Bounds();
         ASSERT_TRUE(E->Handles[3]->isVisible());
         Drag(E->Handles[3], QPoint(2, 2), QPoint(5, 0), nullptr);
       },
       [&] {
         EXPECT_EQ(Bounds().L, B0.L + 5);
         EXPECT_EQ(Bounds().W, B0.W - 5);
       }},
      {"the right grip",
       [&] {
         B0 = {0, 0, E->PanelBase->width(), E->PanelBase->height()};
         Drag(E->Grips[0], QPoint(2, 2), QPoint(40, 0), nullptr);
       },
       [&] {
         EXPECT_EQ(E->PanelBase->width(), B0.W + 40);
         EXPECT_EQ(E->Panel->Width, B0.W + 40);
         EXPECT_EQ(E->PanelBase->height(), B0.H);
       }},
      {"the corner grip far up and left",
       [&] { Drag(E->Grips[1], QPoint(2, 2), QPoint(-2000, -2000), nullptr); },
       [&] {
         EXPECT_EQ(E->PanelBase->width(), 50);
         EXPECT_EQ(E->PanelBase->height(), 50);
         EXPECT_EQ(E->Panel->Width, 50);
         EXPECT_EQ(E->Panel->Height, 50);
       }},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Way);
    R.Do();
    if (HasFatalFailure()) break;
    R.Check();
  }
  E->Panel->SetModified(false);
  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  MainObject.CloseModel();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// The control-panel editor's file buttons in the main window, clicked with
// the mouse (the file dialogs answered through their seam, the question
// with its buttons): "Сохранить как..." writes the panel where the dialog
// says and names the panel so; "Сохранить" after a change writes it there
// again; "Открыть" with the panel changed asks (16): "Отмена" keeps the
// panel as it is, "Нет" reads the file chosen.
TEST_F(SimulProgramWindowsTest, TheControlPanelEditorsFileButtons) {
  fs::path Model;
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum, &Model);
  TSimulationForm& F = *Form;
  Trigger(F, "miControlDeskEditor");
  auto* E = dynamic_cast<TFormCPEditor*>(Find(F, SimProgIs<TFormCPEditor>));
  ASSERT_NE(E, nullptr);
  SimProgPump();
  TCustomControlPanel& P = *E->Panel;
  const fs::path File = Model / "desk.cp";
  std::vector<TFileDialogRequest> Asked;
  SetFileDialogHook([&](const TFileDialogRequest& R, std::string& Chosen) {
    Asked.push_back(R);
    Chosen = File.string();
    return true;
  });
  const auto Press = [&](QAction* A) {
    QWidget* B = E->PanelTool->widgetForAction(A);
    ASSERT_NE(B, nullptr);
    ASSERT_TRUE(B->isEnabled()) << A->toolTip().toStdString();
    QTest::mouseClick(B, Qt::LeftButton, {}, B->rect().center());
    SimProgPump();
  };
  const auto Place = [&](int Kind, QPoint At) {
    QWidget* B = E->PanelTool->widgetForAction(E->btnAdd[size_t(Kind)]);
    QTest::mouseClick(B, Qt::LeftButton, {}, B->rect().center());
    QTest::mouseClick(E->PanelBase, Qt::LeftButton, {}, At);
    SimProgPump();
  };
  std::vector<std::string> Questions;
  struct TRow {
    const char* Way;
    std::function<void()> Do;
    std::function<void()> Check;
  };
  const std::vector<TRow> Rows = {
      {"Сохранить как...",
       [&] {
         Place(0, QPoint(10, 10));
         Press(E->btnSaveAs);
       },
       [&] {
         ASSERT_EQ(Asked.size(), 1u);
         EXPECT_FALSE(Asked[0].Open);
         EXPECT_TRUE(fs::exists(File));
         EXPECT_EQ(P.FileName, File.string());
         EXPECT_FALSE(P.IsModified());
       }},
      {"Сохранить after a change",
       [&] {
         Place(1, QPoint(10, 60));
         Press(E->btnSaveCP);
       },
       [&] {
         EXPECT_EQ(Asked.size(), 1u) << "no dialog for a panel with a file";
         TCustomControlPanel Read;
         Read.LoadFromFile(File);
         EXPECT_EQ(Read.Items.size(), 2u);
         EXPECT_FALSE(P.IsModified());
       }},
      {"Открыть on a changed panel, Отмена",
       [&] {
         Place(2, QPoint(10, 110));
         SimProgAnswerModals([&] { Press(E->btnOpenCP); },
                             [&](QWidget* M) {
                               if (auto* B = qobject_cast<QMessageBox*>(M))
                                 Questions.push_back(B->text().toStdString());
                               SimProgClickBoxButton(M, "Cancel");
                             });
       },
       [&] {
         EXPECT_EQ(Questions, std::vector<std::string>{LoadString(16)});
         EXPECT_EQ(P.Items.size(), 3u);
         EXPECT_TRUE(P.IsModified());
       }},
      {"Открыть on a changed panel, Нет",
       [&] {
         Questions.clear();
         SimProgAnswerModals([&] { Press(E->btnOpenCP); },
                             [&](QWidget* M) {
                               if (auto* B = qobject_cast<QMessageBox*>(M))
                                 Questions.push_back(B->text().toStdString());
                               SimProgClickBoxButton(M, "No");
                             });
       },
       [&] {
         EXPECT_EQ(Questions, std::vector<std::string>{LoadString(16)});
         EXPECT_EQ(P.Items.size(), 2u) << "the file as saved";
         EXPECT_FALSE(P.IsModified());
         EXPECT_TRUE(Asked.back().Open);
       }},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Way);
    R.Do();
    if (HasFatalFailure()) break;
    R.Check();
  }
  P.SetModified(false);
  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  MainObject.CloseModel();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

namespace {

// The row of the window list that names W, or null.
QTreeWidgetItem* SimProgListRow(const TWindowListForm& L, const QWidget* W) {
  for (int i = 0; i < L.ListView->topLevelItemCount(); ++i)
    if (TWindowListForm::ItemWindow(L.ListView->topLevelItem(i)) == W)
      return L.ListView->topLevelItem(i);
  return nullptr;
}

// A click with the mouse on row I of the window list.
void SimProgClickListRow(TWindowListForm& L, QTreeWidgetItem* I) {
  L.ListView->scrollToItem(I);
  QTest::mouseClick(L.ListView->viewport(), Qt::LeftButton, {},
                    L.ListView->visualItemRect(I).center());
  SimProgPump();
}

}  // namespace

// The window list of the main window as a user uses it: Alt+0 typed in the
// main window shows it with a row per window of the main window; a click on
// a row brings that window to the front of the area, a window hidden
// (minimised away) shown again; a window closed leaves the list.
TEST_F(SimulProgramWindowsTest, TheWindowListByKeyAndClicks) {
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum);
  TSimulationForm& F = *Form;
  Trigger(F, "miGraphic");
  QPointer<QWidget> Graph = Find(F, SimProgIs<TVXFilterGraphs>);
  ASSERT_NE(Graph, nullptr);
  Trigger(F, "miCalculator");
  QPointer<QWidget> Calc = Find(F, SimProgIs<TIdentifierForm>);
  ASSERT_NE(Calc, nullptr);
  F.activateWindow();
  F.cbWindowList->setFocus();
  SimProgRealKey(Qt::Key_0, Qt::AltModifier);
  SimProgPump();
  auto* L = dynamic_cast<TWindowListForm*>(Find(F, SimProgIs<TWindowListForm>));
  ASSERT_NE(L, nullptr) << "Alt+0 showed no window list";
  const auto Row = [&](const QWidget* W) { return SimProgListRow(*L, W); };
  const auto Click = [&](QTreeWidgetItem* I) { SimProgClickListRow(*L, I); };
  ASSERT_NE(Row(Graph), nullptr);
  ASSERT_NE(Row(Calc), nullptr);
  // The calculator is in front; the graph window's row brings it forward.
  ASSERT_NE(F.MdiArea->activeSubWindow(), nullptr);
  EXPECT_EQ(F.MdiArea->activeSubWindow()->widget(), Calc.data());
  Click(Row(Graph));
  ASSERT_NE(F.MdiArea->activeSubWindow(), nullptr);
  EXPECT_EQ(F.MdiArea->activeSubWindow()->widget(), Graph.data());
  // A hidden window comes back with its row.
  Calc->parentWidget()->hide();
  Click(Row(Calc));
  EXPECT_TRUE(Calc->parentWidget()->isVisible());
  ASSERT_NE(F.MdiArea->activeSubWindow(), nullptr);
  EXPECT_EQ(F.MdiArea->activeSubWindow()->widget(), Calc.data());
  // A window closed leaves the list.
  CloseWindowWithFrame(Graph);
  SimProgPumpUntil([&] { return Graph.isNull(); }, 5000);
  EXPECT_EQ(Row(Graph.data()), nullptr);
  for (int i = 0; i < L->ListView->topLevelItemCount(); ++i)
    EXPECT_NE(L->ListView->topLevelItem(i)->text(0).toStdString(), "") << i;
  L->close();
  CloseProgram(Form);
}

// The control panel's player opened from the main window ("Открыть пульт
// управления..."), its items used as a user uses them on the pendulum: the
// track bar on m (1 to 5 by 0.5) stepped with the Right key from 2.5 to 3,
// the radio group on m (1.5, 2.5, 3, 4.5) clicked at 4.5, the edit box on l
// typed into (two decimals) and confirmed with Enter, the button on l
// clicked (0.75). Each sets its identifier in the model, and the other item
// on it follows without a word (every value lies on both).
TEST_F(SimulProgramWindowsTest, ThePlayersItemsByMouseAndKeys) {
  fs::path Model;
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum, &Model);
  TSimulationForm& F = *Form;
  std::ofstream(Model / "items.cp", std::ios::binary)
      << "with main;\r\n  height=260;\r\n  width=300;\r\n"
         "  with trackbar;\r\n    left=10;\r\n    top=10;\r\n    width=150;\r\n    height=45;\r\n"
         "    identifiername=\"m\";\r\n    defvalue=2.5;\r\n    maxvalue=5;\r\n    minvalue=1;\r\n"
         "    increment=0.5;\r\n"
         "  with rdgroup;\r\n    left=10;\r\n    top=60;\r\n    width=150;\r\n    height=110;\r\n"
         "    identifiername=\"m\";\r\n    rbname=\"a\";\r\n    rbvalue=1.5;\r\n"
         "    rbname=\"b\";\r\n    rbvalue=2.5;\r\n    rbname=\"c\";\r\n    rbvalue=3;\r\n"
         "    rbname=\"d\";\r\n    rbvalue=4.5;\r\n    itemindex=1;\r\n"
         "  with editbox;\r\n    left=10;\r\n    top=180;\r\n    width=100;\r\n    height=23;\r\n"
         "    identifiername=\"l\";\r\n    defvalue=1;\r\n"
         "  with button;\r\n    left=10;\r\n    top=210;\r\n    width=75;\r\n    height=25;\r\n"
         "    caption=\"B\";\r\n    identifiername=\"l\";\r\n    defvalue=0.75;\r\n"
         "with end;\r\n";
  SetFileDialogHook(
      [File = (Model / "items.cp").string()](const TFileDialogRequest&, std::string& Chosen) {
        Chosen = File;
        return true;
      });
  Trigger(F, "miOpenControlDesk");
  auto* P = dynamic_cast<TFormCPPlayer*>(Find(F, SimProgIs<TFormCPPlayer>));
  ASSERT_NE(P, nullptr);
  TCustomControlPanel& Panel = *P->Panel;
  ASSERT_EQ(Panel.ControlCount(), 4);
  const auto View = [&](int32_t Item) {
    return dynamic_cast<TQtControlView*>(Panel.GetControl(Item)->Control());
  };
  const auto Value = [](const char* Name) {
    TIdentifier* I = MainObject.Model()->Identifiers->FindByName(Name);
    return I != nullptr ? I->GetValue() : -1.0;
  };
  const auto Click = [](QWidget* W, QPoint At) {
    QTest::mouseClick(W, Qt::LeftButton, {}, At);
    QApplication::processEvents();
  };
  struct TRow {
    const char* Way;
    std::function<void()> Do;
    const char* Name;
    double Value;
  };
  const std::vector<TRow> Rows = {
      {"the track bar: Right",
       [&] {
         auto* S = qobject_cast<QSlider*>(View(0)->Widget());
         ASSERT_NE(S, nullptr);
         S->setFocus(Qt::MouseFocusReason);
         QTest::keyClick(S, Qt::Key_Right);
       },
       "m", 3},
      {"the radio button d",
       [&] {
         ASSERT_EQ(View(1)->RadioButtons().size(), 4u);
         QWidget* B = View(1)->RadioButtons()[3];
         Click(B, QPoint(6, B->height() / 2));
       },
       "m", 4.5},
      {"the edit box: typed and Enter",
       [&] {
         auto* E = qobject_cast<QAbstractSpinBox*>(View(2)->Widget());
         ASSERT_NE(E, nullptr);
         Click(E, QPoint(6, E->height() / 2));
         E->selectAll();
         QTest::keyClicks(E, QString("1") + E->locale().decimalPoint() + "25");
         QTest::keyClick(E, Qt::Key_Return);
       },
       "l", 1.25},
      {"the button", [&] { Click(View(3)->Widget(), View(3)->Widget()->rect().center()); }, "l",
       0.75},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Way);
    SimProgAnswerModals(R.Do, [&](QWidget* M) { Refuse(M); });
    if (HasFatalFailure()) break;
    EXPECT_DOUBLE_EQ(Value(R.Name), R.Value);
  }
  // The items on the same identifier show its value.
  EXPECT_EQ(qobject_cast<QSlider*>(View(0)->Widget())->value(), 7);
  EXPECT_DOUBLE_EQ(qobject_cast<QDoubleSpinBox*>(View(2)->Widget())->value(), 0.75)
      << "the edit box on l";
  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  MainObject.CloseModel();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// The inspector of a model without railway: the pages that would show
// nothing (result files, tyres, finite-element subsystems, the railway page)
// are hidden and no key reaches them; every shown tab is in sight with its
// whole caption, the bar never scrolls; the information page keeps a blank
// between each text and its value and puts the values in one column.
TEST_F(SimulProgramWindowsTest, TheInspectorShowsItsPagesWholeAndInOrder) {
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum);
  TSimulationForm& F = *Form;
  Trigger(F, "miSymulation");
  TIntegrationForm* I = IntegrationForm;
  ASSERT_NE(I, nullptr);
  QTabWidget* T = I->pcIntegrator;
  for (QWidget* P : {I->tsOutputFiles, I->tsCar, I->tsLinearFEM, I->tsRailWheel})
    EXPECT_FALSE(T->isTabVisible(T->indexOf(P))) << T->tabText(T->indexOf(P)).toStdString();
  SimProgCheckPageKeys(I);
  QTabBar* B = T->tabBar();
  EXPECT_FALSE(T->usesScrollButtons());
  for (int i = 0; i < T->count(); ++i) {
    if (!T->isTabVisible(i)) continue;
    EXPECT_TRUE(B->rect().contains(B->tabRect(i))) << T->tabText(i).toStdString();
    EXPECT_GT(B->tabRect(i).width(), B->fontMetrics().horizontalAdvance(T->tabText(i)))
        << T->tabText(i).toStdString();
  }

  T->setCurrentWidget(I->tsInformation);
  const QStringList Lines = I->InfoMemo->toPlainText().split('\n');
  std::set<qsizetype> Columns;
  for (int32_t Text : {101, 102, 103, 105, 106, 107, 108}) {
    const QString Label = QString::fromStdString(LoadString(Text));
    const auto Line = std::find_if(Lines.begin(), Lines.end(),
                                   [&](const QString& L) { return L.startsWith(Label); });
    ASSERT_NE(Line, Lines.end()) << Text;
    ASSERT_GT(Line->size(), Label.size()) << Text;
    EXPECT_EQ((*Line)[Label.size()], ' ') << Line->toStdString();
    qsizetype V = Label.size();
    while (V < Line->size() && (*Line)[V] == ' ') ++V;
    Columns.insert(V);
  }
  EXPECT_EQ(Columns.size(), 1u);

  CloseWindowWithFrame(I);
  SimProgPump();
  CloseProgram(Form);
}

// VxSimul started as a user starts it, on Qt's offscreen platform, which
// has no GL surface: the pendulum's last run configuration opens its
// animation window, which comes up without drawing, and the program stays
// up until it is ended (a window holding a GL surface there took it down
// within a second of its start).
TEST_F(SimulProgramWindowsTest, WithoutAGLSurfaceTheAnimationWindowOpensWithoutDrawing) {
  const fs::path M = CopyModel(TSimProgModel::Pendulum);
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "last.icf", M / "last.icf",
                fs::copy_options::overwrite_existing);
  const char* Before = std::getenv("QT_QPA_PLATFORM");
  const std::string Saved = Before != nullptr ? Before : "";
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const TProcessResult R = RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string(),
                                      {M.string()}, {}, Dir / "offscreen.out", 10000);
  if (Before != nullptr)
    setenv("QT_QPA_PLATFORM", Saved.c_str(), 1);
  else
    unsetenv("QT_QPA_PLATFORM");
  std::ifstream Out(Dir / "offscreen.out");
  const std::string Text((std::istreambuf_iterator<char>(Out)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(R.Started) << R.Error;
  EXPECT_FALSE(R.Crashed) << Text;
  EXPECT_TRUE(R.TimedOut) << "ended by itself with " << R.ExitCode << "\n" << Text;
}

namespace {

// The program as above, driven through a run.
class SimulProgramRunTest : public SimulProgramTest {};

// The pixel of Image deepest inside the model's picture (the most pixels
// other than the background around it).
QPoint SimProgDeepestInk(const QImage& Image, QRgb Background) {
  auto Ink = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < Image.width() && y < Image.height() &&
           (Image.pixel(x, y) | 0xFF000000u) != (Background | 0xFF000000u);
  };
  QPoint Best(-1, -1);
  int Most = 0;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x) {
      if (!Ink(x, y)) continue;
      int n = 0;
      for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx) n += Ink(x + dx, y + dy);
      if (n > Most) {
        Most = n;
        Best = QPoint(x, y);
      }
    }
  return Best;
}

}  // namespace

// The animation window's items for a picked body and for its vectors, by
// the mouse, over the pendulum with the view of its run configuration: a
// right click on the bob offers "Информация о bob", which hands the bob's
// record to the body-information library of the installation and hides the
// body's items; "Назначить ГО" lists the model's graphic objects and gives
// the chosen one to the bob; "Построить силовую цепь" is never offered; a
// trajectory added from "Добавить" and selected in the vector list takes a
// colour from "Цвет вектора", its swatch with it; a double click on the bob
// hands it to the library too. Over the model of all families, whose block
// is drawn as one of three graphic objects, "Назначить ГО" gives it another.
TEST_F(SimulProgramRunTest, TheAnimationWindowsBodyItemsColourMenuAndDoubleClick) {
  const fs::path Model = CopyModel(TSimProgModel::Pendulum);
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "last.icf", Model / "last.icf",
                fs::copy_options::overwrite_existing);
  bool Opened = false;
  std::unique_ptr<TSimulationForm> Form = StartWindow(Model, &Opened, QSize(1024, 700));
  ASSERT_TRUE(Opened) << "the model did not open";
  SimProgPump();
  ASSERT_EQ(TrajectoryWindows().size(), 1u);
  TIntTrajectoryWindow* W = TrajectoryWindows()[0];
  if (!W->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  QWidget* Scene = W->SceneWidget();
  const QImage Picture = W->Grab();
  const QPoint Bob = SimProgDeepestInk(Picture, Picture.pixel(2, 2));
  ASSERT_GE(Bob.x(), 0);
  // An installation with the body-information library, which writes what it
  // receives to a file.
  const std::string Root = InstallRoot;
  const fs::path Install = Dir / "install";
  fs::create_directories(Install / "bin");
  fs::copy_file(VX_TEST_SARVIK, Install / "bin" / "Sarvik.so",
                fs::copy_options::overwrite_existing);
  const fs::path Out = Dir / "record.bin";
  setenv("VX_SARVIK_OUT", Out.c_str(), 1);
  InstallRoot = Install.string();
  // The name the library received last ("" when nothing came).
  auto Received = [&]() -> std::string {
    std::ifstream In(Out, std::ios::binary);
    const std::string B((std::istreambuf_iterator<char>(In)), {});
    fs::remove(Out);
    return B.size() > sizeof(TInfoBody) ? B.substr(sizeof(TInfoBody)) : std::string();
  };
  // A right click on the bob, then the items of Path.
  auto BodyMenu = [&](const std::vector<QAction*>& Path) {
    const std::shared_ptr<size_t> Clicked = SimProgClickPopupPath(Path);
    QTest::mouseClick(Scene, Qt::RightButton, {}, Bob);
    ASSERT_TRUE(SimProgPumpUntil([&] { return *Clicked == Path.size(); }, 3000))
        << "the bob's menu did not offer " << Path.back()->text().toStdString();
    SimProgPump();
  };
  {
    SCOPED_TRACE("Информация о");
    BodyMenu({W->miInfo});
    EXPECT_EQ(W->miInfo->text().toStdString(), FormatText(LoadString(114), {"bob"}));
    EXPECT_EQ(Received(), "bob");
    for (QAction* A : {W->miInfo, W->miAdd->menuAction(), W->miAllFrcForBody, W->miForceChain})
      EXPECT_FALSE(A->isVisible()) << A->text().toStdString();
    EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
  }
  {
    SCOPED_TRACE("Назначить ГО");
    // The submenu is made when the menu first opens over a body.
    bool Offered = false, Chain = true;
    QTimer::singleShot(200, [&] {
      if (auto* M = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        Offered = W->miSetGO->menuAction()->isVisible();
        Chain = W->miForceChain->isVisible();
        M->close();
      }
    });
    QTest::mouseClick(Scene, Qt::RightButton, {}, Bob);
    SimProgPumpUntil([&] { return Offered; }, 3000);
    EXPECT_TRUE(Offered);
    EXPECT_FALSE(Chain);
    TVXSimpleObject* M = MainObject.Model();
    ASSERT_EQ(W->GraphicObjectItems.size(), size_t(M->GraphicObjects.Count()));
    QAction* Item = W->GraphicObjectItems.back();
    EXPECT_EQ(Item->text().toStdString(),
              M->GraphicObjects.Object(M->GraphicObjects.Count() - 1)->Name);
    BodyMenu({W->miSetGO->menuAction(), Item});
    auto* B = dynamic_cast<TBody*>(static_cast<TBasicElement*>(M->AllBodies.Get(0)));
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->GraphicIndex, M->GraphicObjects.Count() - 1);
  }
  {
    SCOPED_TRACE("Цвет вектора");
    BodyMenu({W->miAdd->menuAction(), W->miAddTrajectory});
    ASSERT_EQ(W->Vectors.size(), 1u);
    QListWidget* L = W->lvVectors;
    if (!L->isVisible()) {
      const std::vector<QAction*> Path = SimProgPopupPath(W->PopupMenu, W->miLeft);
      ASSERT_EQ(Path.size(), 2u);
      const std::shared_ptr<size_t> Clicked = SimProgClickPopupPath(Path);
      QTest::mouseClick(Scene, Qt::RightButton, {}, QPoint(6, Scene->height() - 6));
      ASSERT_TRUE(SimProgPumpUntil([&] { return *Clicked == 2; }, 3000));
      SimProgPump();
    }
    ASSERT_TRUE(L->isVisible());
    QTest::mouseClick(L->viewport(), Qt::LeftButton, {}, L->visualItemRect(L->item(0)).center());
    SimProgPump();
    ASSERT_TRUE(L->item(0)->isSelected());
    const std::shared_ptr<size_t> Clicked =
        SimProgClickPopupPath({W->miColor->menuAction(), W->ColorItems[5]});
    QTest::mouseClick(Scene, Qt::RightButton, {}, QPoint(6, Scene->height() - 6));
    ASSERT_TRUE(SimProgPumpUntil([&] { return *Clicked == 2; }, 3000));
    SimProgPump();
    EXPECT_EQ(W->Vectors[0]->Color, StandardColors[5]);
    EXPECT_EQ(W->Vectors[0]->Arrow->Color, StandardColors[5]);
    EXPECT_EQ(L->item(0)->data(Qt::UserRole).toInt(), 5);
    // The menu opened again checks the selected vector's colour.
    bool Checked = false;
    QTimer::singleShot(200, [&] {
      if (auto* M = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        Checked = W->ColorItems[5]->isChecked();
        M->close();
      }
    });
    QTest::mouseClick(Scene, Qt::RightButton, {}, QPoint(6, Scene->height() - 6));
    SimProgPumpUntil([&] { return Checked; }, 3000);
    EXPECT_TRUE(Checked);
  }
  {
    SCOPED_TRACE("double click");
    // The list beside the scene has moved the bob.
    const QImage Now = W->Grab();
    const QPoint At = SimProgDeepestInk(Now, Now.pixel(Now.width() - 2, 2));
    ASSERT_GE(At.x(), 0);
    Received();
    QTest::mouseDClick(Scene, Qt::LeftButton, {}, At);
    SimProgPump();
    EXPECT_EQ(Received(), "bob");
  }
  InstallRoot = Root;
  unsetenv("VX_SARVIK_OUT");
  SimProgAnswerModals([&] { Form->close(); }, SimProgDismiss);
  Form.reset();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();

  // "Назначить ГО" where the model has several graphic objects: the block
  // of the model of all families, drawn as "block", takes "arm".
  const fs::path Families = SimProgExample(Dir, "all_families");
  Form = StartWindow(Families, &Opened, QSize(1024, 700));
  ASSERT_TRUE(Opened) << "the model of all families did not open";
  SimProgPump();
  ASSERT_EQ(TrajectoryWindows().size(), 1u);
  TIntTrajectoryWindow* A = TrajectoryWindows()[0];
  TVXSimpleObject* M = MainObject.Model();
  TBody* Block = nullptr;
  for (int32_t f = 0; f < M->AllBodies.Count(); ++f)
    if (auto* B = dynamic_cast<TBody*>(static_cast<TBasicElement*>(M->AllBodies.Get(f)));
        B != nullptr && B->Name == "block")
      Block = B;
  ASSERT_NE(Block, nullptr);
  int32_t Arm = -1;
  for (int32_t k = 0; k < M->GraphicObjects.Count(); ++k)
    if (M->GraphicObjects.Object(k)->Name == "arm") Arm = k;
  ASSERT_GE(Arm, 0);
  ASSERT_NE(Block->GraphicIndex, Arm);
  // A place of the scene where the block is drawn.
  QWidget* View = A->SceneWidget();
  QPoint On(-1, -1);
  for (int y = 4; y < View->height() && On.x() < 0; y += 6)
    for (int x = 4; x < View->width() && On.x() < 0; x += 6) {
      TVector3 P{};
      if (A->PickAt(x, y, P) == Block) On = QPoint(x, y);
    }
  ASSERT_GE(On.x(), 0) << "the block is not in the picture";
  bool Built = false;
  QTimer::singleShot(200, [&] {
    if (auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      Built = true;
      Menu->close();
    }
  });
  QTest::mouseClick(View, Qt::RightButton, {}, On);
  SimProgPumpUntil([&] { return Built; }, 3000);
  ASSERT_EQ(A->GraphicObjectItems.size(), size_t(M->GraphicObjects.Count()));
  const std::shared_ptr<size_t> Chosen =
      SimProgClickPopupPath({A->miSetGO->menuAction(), A->GraphicObjectItems[size_t(Arm)]});
  QTest::mouseClick(View, Qt::RightButton, {}, On);
  ASSERT_TRUE(SimProgPumpUntil([&] { return *Chosen == 2; }, 3000));
  SimProgPump();
  EXPECT_EQ(Block->GraphicIndex, Arm);
  SimProgAnswerModals([&] { Form->close(); }, SimProgDismiss);
  Form.reset();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// "Все силы для bob" from the scene menu of the main window's animation
// window (a right click on the bob and a click on the item), then a run
// from the inspector: at every output point the window
// draws the bob's weight, the hinge's reaction force and moment and the
// bob's inertia force and moment, each as the closed form of the swing
// gives it (q'' = -m g l sin q / (m l^2 + Iyy); the bob, l below the hinge,
// accelerates by l q'' along the tangent and l q'^2 towards the hinge), and
// the three forces balance. The reactions are the window's for that run
// only. The force set's row in the window's vector list, double-clicked,
// opens its parameters, where a colour chosen with the keys is taken.
TEST_F(SimulProgramRunTest, TheForceSetOfABodyShowsItsReactionsAndInertia) {
  const fs::path Model = CopyModel(TSimProgModel::Pendulum);
  ASSERT_TRUE(fs::exists(Model / "VxTask.so")) << "the model library was not built";
  // The run configuration the example ships with.
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "last.icf", Model / "last.icf",
                fs::copy_options::overwrite_existing);
  bool Opened = false;
  std::unique_ptr<TSimulationForm> Form = StartWindow(Model, &Opened, QSize(1024, 700));
  TSimulationForm& F = *Form;
  ASSERT_TRUE(Unexpected.empty()) << Unexpected.front();
  ASSERT_TRUE(Opened) << "the model did not open";
  // The animation window that the run configuration opens with the model,
  // looking across the swing.
  SimProgPump();
  ASSERT_EQ(TrajectoryWindows().size(), 1u);
  TIntTrajectoryWindow* W = TrajectoryWindows()[0];
  if (!W->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  W->ShowAxes = false;
  W->GridPlane = 0;
  const QImage Scene = W->Grab();
  // The hinge, where the reaction of the joint is drawn, lies in the
  // window's picture with room around it for the reaction's arrow.
  {
    const TObjectView& V = *W->View;
    ASSERT_EQ(V.Projection, prOrthographic);
    const TVector3 S = MatVecMul(SceneFrameMatrix(), VecScaled(VecDiff(TVector3{}, V.SceneOrigin),
                                                               1 / V.CharacteristicSize));
    const TVector3 C = VecDiff(MatTVecMul(V.CameraRotation, S), V.Target);
    const double Wd = V.Viewport[2], Ht = V.Viewport[3];
    const double X = C.x / V.OrthoHalfWidth, Y = C.y / V.OrthoHalfHeight;
    EXPECT_LT(std::fabs(X), 0.75) << "the hinge at " << X * Wd / 2 << " of " << Wd / 2 << " pixels";
    EXPECT_LT(std::fabs(Y), 0.75) << "the hinge at " << Y * Ht / 2 << " of " << Ht / 2 << " pixels";
  }
  const QPoint Bob = SimProgDeepestInk(Scene, Scene.pixel(2, 2));
  ASSERT_GE(Bob.x(), 0);
  // A right click on the bob, then the menu's item for its forces.
  const std::shared_ptr<size_t> Clicked = SimProgClickPopupPath({W->miAllFrcForBody});
  QTest::mouseClick(W->SceneWidget(), Qt::RightButton, {}, Bob);
  ASSERT_TRUE(SimProgPumpUntil([&] { return *Clicked == 1; }, 3000))
      << "the scene menu offered no forces of a body";
  EXPECT_EQ(W->miAllFrcForBody->text().toStdString(), "Все силы для bob");
  SimProgPump();
  EXPECT_FALSE(W->PopupMenu->isVisible());
  ASSERT_EQ(W->Vectors.size(), 1u);
  TAnimationVector* V = W->Vectors[0].get();

  // The output points and every picture the window draws during the run:
  // a picture shows the last output point before it (its paints come with
  // the steps that follow the point), or the point at which it is drawn
  // when something paints during that point's round (the gauge draws
  // itself there), before this observer has heard of it.
  const double m = 2, l = 1, Iyy = 0.008, g = 9.81;
  struct TPoint {
    double t, q, qd;
  };
  std::vector<TPoint> Points;
  TRunObserver O;
  O.Output = [&](double t) {
    const TSimSubsystem& S = *SimSubsystems[1];
    Points.push_back({t, S.Coords[0], S.Velocities[0]});
  };
  const int32_t Id = AddRunObserver(O);
  struct TPicture {
    double t;
    size_t Known;  // the output points heard of
    std::vector<TFixedVector> Set;
    size_t Names;
  };
  std::vector<TPicture> Pictures;
  W->OnAfterDraw = [&](TIntAnimationWindow*) {
    if (RunState.Running)
      Pictures.push_back({RunState.t, Points.size(), V->VectorSet, V->MemberNames.size()});
  };
  RunFromInspector(F, 0.5, 0.05, [&] { return !Points.empty(); });
  RemoveRunObserver(Id);
  W->OnAfterDraw = nullptr;
  EXPECT_EQ(F.LastRunCode, 0);
  // Every 0.05 s (the ends of the steps past each).
  ASSERT_EQ(Points.size(), 11u);
  EXPECT_FALSE(RunState.Reactions);

  auto Starts = [](const std::string& Name, int32_t Text) {
    return Name.rfind(FormatText(LoadString(Text), {""}), 0) == 0;
  };
  // A member's value at output point k, by the text its name starts with;
  // false for a member of another kind.
  auto Expected = [&](const TFixedVector& Fv, size_t k, int32_t& Text, std::array<double, 3>& E) {
    const double q = Points[k].q, qd = Points[k].qd;
    const double qdd = -m * g * l * std::sin(q) / (m * l * l + Iyy);
    const double ax = -l * qdd * std::cos(q) + l * qd * qd * std::sin(q),
                 az = l * qdd * std::sin(q) + l * qd * qd * std::cos(q);
    Text = 0;
    for (const int32_t T : {133, 134, 135, 136, 137})
      if (Starts(Fv.Name, T)) Text = T;
    switch (Text) {
      case 133:
        E = {0, 0, -m * g};
        return true;
      case 134:
        E = {-m * ax, 0, -m * az};
        return true;
      case 135:
        E = {0, -Iyy * qdd, 0};
        return true;
      case 136:
        E = {m * ax, 0, m * az + m * g};
        return true;
      case 137:
        E = {0, 0, 0};  // the hinge holds the bob in its plane without a moment
        return true;
      default:
        return false;
    }
  };
  auto Farthest = [&](const TPicture& P, size_t k) {
    double D = 0;
    for (const TFixedVector& Fv : P.Set) {
      int32_t Text = 0;
      std::array<double, 3> E{};
      if (Expected(Fv, k, Text, E))
        for (int c = 0; c < 3; ++c) D = std::max(D, std::abs(Fv.Vector[c] - E[c]));
    }
    return D;
  };
  std::set<size_t> Drawn;  // the output points shown
  for (const TPicture& P : Pictures) {
    ASSERT_GE(P.Known, 1u);
    size_t k = P.Known - 1;
    if (P.Known < Points.size() && Points[P.Known].t == P.t &&
        Farthest(P, P.Known) < Farthest(P, k))
      k = P.Known;
    Drawn.insert(k);
    std::array<double, 3> Sum{};
    std::set<int32_t> Seen;
    for (const TFixedVector& Fv : P.Set) {
      int32_t Text = 0;
      std::array<double, 3> E{};
      if (!Expected(Fv, k, Text, E)) continue;
      SCOPED_TRACE(Fv.Name + " drawn at t = " + std::to_string(P.t) + " for the point at " +
                   std::to_string(Points[k].t));
      Seen.insert(Text);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(Fv.Vector[c], E[c], 1e-4 * m * g) << c;
      if (Text == 133 || Text == 134 || Text == 136)
        for (int c = 0; c < 3; ++c) Sum[c] += Fv.Vector[c];
    }
    const double t = Points[k].t;
    EXPECT_EQ(Seen, (std::set<int32_t>{133, 134, 135, 136, 137})) << "t = " << t;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(Sum[c], 0, 1e-4 * m * g) << c << " t = " << t;
    // Each of them drawn, with its name to pick it by.
    EXPECT_EQ(P.Names, P.Set.size());
  }
  EXPECT_GE(Drawn.size(), 10u);

  // The force set's row of the window's vector list double-clicked: its
  // parameters dialog, a colour chosen with the keys, OK.
  ASSERT_EQ(W->lvVectors->count(), 1);
  const TColor Before = V->Color;
  bool Asked = false;
  SimProgAnswerModals(
      [&] {
        QListWidgetItem* Row = W->lvVectors->item(0);
        const QPoint At = W->lvVectors->visualItemRect(Row).center();
        QTest::mouseClick(W->lvVectors->viewport(), Qt::LeftButton, {}, At);
        QTest::mouseDClick(W->lvVectors->viewport(), Qt::LeftButton, {}, At);
      },
      [&](QWidget* M) {
        auto* D = dynamic_cast<TVectorParamForm*>(M);
        if (D == nullptr) return Refuse(M);
        Asked = true;
        D->ColorComboBox->setFocus(Qt::TabFocusReason);
        QTest::keyClick(D->ColorComboBox, Qt::Key_Down);
        QTest::mouseClick(D->ButtonOk, Qt::LeftButton, {}, D->ButtonOk->rect().center());
      });
  EXPECT_TRUE(Asked) << "no parameters dialog";
  EXPECT_NE(V->Color, Before);

  CloseProgram(Form);
}

namespace {

// A reader of the bodies at a run's output points, set up in the main
// window as a user sets it up.
struct TSimProgReaderRow {
  const char* What;
  TSimProgModel Model;
  void (*Prepare)(TSimulationForm& F, const fs::path& Dir);
  bool Reads;  // whether the bodies are read at the output points
};

void PrintTo(const TSimProgReaderRow& R, std::ostream* Os) { *Os << R.What; }

const TSimProgReaderRow SimProgReaderRows[] = {
    {"nothing", Pend, [](TSimulationForm&, const fs::path&) {}, false},
    {"animation window", Pend,
     [](TSimulationForm& F, const fs::path&) { F.Item("miObject")->trigger(); }, true},
    {"graph window", Pend,
     [](TSimulationForm& F, const fs::path&) { F.Item("miGraphic")->trigger(); }, true},
    {"recorded variables", Pend,
     [](TSimulationForm&, const fs::path&) {
       AutoSaveVariables = true;
       RecordVariableResults = true;
     },
     true},
    {"process table without its energy", Pend,
     [](TSimulationForm&, const fs::path&) {
       RememberedProcessChecks = {};
       RememberedProcessChecks[0] = true;
     },
     false},
    {"process table with its energy", Pend,
     [](TSimulationForm&, const fs::path&) { RememberedProcessChecks[5] = true; }, true},
    {"finish conditions", Pend,
     [](TSimulationForm&, const fs::path& Dir) {
       static TFinishConditions Set;
       std::ofstream(Dir / "time.fin") << "with finishcondition; enabled=true; opcode=0; "
                                          "value=0.3;\nwith end;\n";
       ASSERT_TRUE(Set.LoadFromFile(Dir / "time.fin"));
       ActiveFinishConditions = &Set;
     },
     true},
    {"railway vehicle", Rail, [](TSimulationForm&, const fs::path&) {}, true},
};

class SimulProgramReaderTest : public SimulProgramBase,
                               public ::testing::WithParamInterface<TSimProgReaderRow> {};

}  // namespace

// The kinematics pass of an output point is left out when nothing reads
// the bodies there: each reader that the program offers, set up in the
// main window, has the pass made at every output point of a run from the
// inspector by the time the last observer hears of the point (because the
// reader says it reads, or because its first look at a body made the pass
// up), and without a reader the pass is left out. A new kind of reader
// joins the table.
TEST_P(SimulProgramReaderTest, EveryReaderOfTheBodiesHasTheOutputPassMade) {
  const TSimProgReaderRow& Row = GetParam();
  const fs::path Model = CopyModel(Row.Model);
  ASSERT_TRUE(fs::exists(Model / "VxTask.so")) << "the model library was not built";
  const bool SavedAuto = AutoSaveVariables, SavedRecord = RecordVariableResults;
  const std::array<bool, 8> SavedChecks = RememberedProcessChecks;
  bool Opened = false;
  std::unique_ptr<TSimulationForm> Form = StartWindow(Model, &Opened, QSize(1024, 700));
  TSimulationForm& F = *Form;
  ASSERT_TRUE(Unexpected.empty()) << Unexpected.front();
  ASSERT_TRUE(Opened) << "the model did not open";
  // No reader but the row's: the windows that the model's working state
  // opened are closed, no variables recorded, no energy in the table.
  F.MdiArea->closeAllSubWindows();
  SimProgPump();
  AutoSaveVariables = RecordVariableResults = false;
  RememberedProcessChecks[5] = false;
  ActiveFinishConditions = nullptr;
  Row.Prepare(F, Dir);
  SimProgPump();

  // Whether the pass of each output point was left out, as the observers
  // hear of the point; this one reads nothing itself.
  std::vector<bool> Owed;
  TRunObserver Spy;
  Spy.Output = [&](double) { Owed.push_back(MainObject.OutputKinematicsOwed); };
  Spy.ReadsOutput = [] { return false; };
  const int32_t Id = AddRunObserver(Spy);
  RunFromInspector(F, 0.2, 0.05, [&] { return !Owed.empty(); });
  RemoveRunObserver(Id);
  ActiveFinishConditions = nullptr;
  AutoSaveVariables = SavedAuto;
  RecordVariableResults = SavedRecord;
  RememberedProcessChecks = SavedChecks;
  EXPECT_EQ(F.LastRunCode, 0);
  EXPECT_GE(Owed.size(), 4u);
  for (size_t k = 0; k < Owed.size(); ++k) EXPECT_EQ(Owed[k], !Row.Reads) << "point " << k;

  CloseProgram(Form);
}

INSTANTIATE_TEST_SUITE_P(Readers, SimulProgramReaderTest, ::testing::ValuesIn(SimProgReaderRows));

namespace {

class SimulProgramKeptFilesTest : public SimulProgramBase {
 protected:
  // The texts of the boxes shown, each answered with its first button.
  std::vector<std::string> Shown;
  void Answer(QWidget* M) {
    if (auto* B = qobject_cast<QMessageBox*>(M)) {
      Shown.push_back(B->text().toStdString());
      SimProgDismiss(M);
      return;
    }
    Refuse(M);
  }
  void Answering(const std::function<void()>& Command) {
    SimProgAnswerModals(Command, [this](QWidget* M) { Answer(M); });
  }
  // The model folder opened in the main window as the program opens it,
  // then closed with "Закрыть", which writes the model's working state
  // back, and the window closed.
  void OpenAndClose(const fs::path& Model,
                    const std::function<void(TSimulationForm&)>& Meanwhile = {}) {
    std::unique_ptr<TSimulationForm> Form;
    Answering([&] {
      Form = std::make_unique<TSimulationForm>(std::vector<std::string>{Model.string()});
      Form->show();
      SimProgPumpUntil([] { return MainObject.IsOpen(); });
      SimProgPump();
    });
    ASSERT_TRUE(MainObject.IsOpen());
    if (Meanwhile) Answering([&] { Meanwhile(*Form); });
    Answering([&] {
      Form->Item("miClose")->trigger();
      SimProgPumpUntil([] { return !MainObject.IsOpen(); });
      SimProgPump();
    });
    EXPECT_FALSE(MainObject.IsOpen());
    Answering([&] { Form->close(); });
    Form.reset();
  }
};

}  // namespace

// A file of the user's work that did not read whole (one bad line, a
// refused state) is never written over with less: opened by the program,
// written back as the program writes it (the model's working state when
// the model is closed, a project or a control panel saved), its original
// bytes survive, in place or in <file>.bak, and when a copy was kept the
// user is told its name.
TEST_F(SimulProgramKeptFilesTest, AFileThatDidNotReadWholeIsKeptBeforeItIsWrittenAgain) {
  const std::string Graph =
      "icf\r\n$ config\r\nwith integr;\r\n  tout    =  1.000E+0000;\r\n  step    =  "
      "1.000E-0002;\r\n"
      "with graphwindow; \r\n  wobble=1;\r\nwith animwindow;\r\n  left=0; top=0;\r\n"
      "with end;\r\n";
  const std::string Solvers =
      "icf\r\n$ config\r\nwith integr;\r\n  tout    =  1.000E+0000;\r\nwith solvers;\r\n"
      "  bdfmaxorder=4;\r\n  bogus=3;\r\nwith graphwindow; \r\n  left=0; top=0;\r\n"
      "with animwindow;\r\n  left=0; top=0;\r\nwith end;\r\n";
  struct TRow {
    const char* What;
    // Makes the folder and writes the damaged file: its path.
    std::function<fs::path()> Damage;
    // Opens the file by the program's way and writes it back.
    std::function<void(const fs::path&)> Cycle;
  };
  const auto Session = [this](TSimProgModel Kind, const char* Name,
                              std::function<std::string(const fs::path&)> Bytes) {
    return [=, this] {
      const fs::path Model = CopyModel(Kind);
      const std::string Text = Bytes(Model);
      std::ofstream(Model / Name, std::ios::binary | std::ios::trunc) << Text;
      return Model / Name;
    };
  };
  const auto ModelCycle = [this](const fs::path& File) { OpenAndClose(File.parent_path()); };
  const fs::path Projects = Dir / "projects";
  const std::vector<TRow> Rows = {
      {"last.icf, a graph window's unknown key",
       Session(TSimProgModel::Pendulum, "last.icf", [&](const fs::path&) { return Graph; }),
       ModelCycle},
      {"last.icf, an unknown key of the solvers",
       Session(TSimProgModel::Pendulum, "last.icf", [&](const fs::path&) { return Solvers; }),
       ModelCycle},
      {"last.par, a line of no identifier",
       Session(TSimProgModel::Pendulum, "last.par",
               [](const fs::path&) { return std::string("par\r\nl = 1.5\r\nwobble = 3\r\n"); }),
       ModelCycle},
      {"last.xv, a state of another model",
       Session(TSimProgModel::Pendulum, "last.xv",
               [](const fs::path&) { return std::string("xv999") + std::string(32, '\1'); }),
       ModelCycle},
      {"last.rwc, an unknown key of the profiles",
       Session(TSimProgModel::Railway, "last.rwc",
               [](const fs::path& M) {
                 std::string Cfg = ReadAll(M / "last.rwc");
                 Cfg.insert(Cfg.find("with profile;") + 13, "\n  nosuchkey=1;");
                 return Cfg;
               }),
       ModelCycle},
      {"last.rwc, binary bytes before the curve",
       Session(TSimProgModel::Railway, "last.rwc",
               [](const fs::path& M) {
                 std::string Cfg = ReadAll(M / "last.rwc");
                 Cfg.insert(Cfg.find("with end;"), std::string("\x01\x9c\xff\x02\xfe\x80\n", 7) +
                                                       "with curve;\n  r1=600;\n\n");
                 return Cfg;
               }),
       ModelCycle},
      {".cp, an unknown key of the panel",
       [&] {
         fs::create_directories(Projects);
         const fs::path File = Projects / "panel.cp";
         std::ofstream(File, std::ios::binary)
             << "with main;\r\n  height=100;\r\n  width=200;\r\n  wobble=1;\r\nwith end;\r\n";
         return File;
       },
       [this](const fs::path& File) {
         Answering([&] {
           TCustomControlPanel Panel;
           Panel.LoadFromFile(File);
           std::string Error;
           EXPECT_TRUE(Panel.SaveToFile(File, &Error)) << Error;
         });
       }},
      {"multi.mvc, an unknown key of the project",
       [&] {
         const fs::path Folder = Projects / "mvc";
         fs::create_directories(Folder / "f");
         std::ofstream(Folder / "f" / "VxTask.so") << "lib";
         std::ofstream(Folder / "f" / "input.dat") << "model";
         TMultiVariantCalculation P;
         P.SetProjectFolder(Folder);
         TFamily* F = P.AddFamily();
         F->SetFolder("f");
         TVariableParameter* L = F->AddLevel()->AddParameter();
         L->Name = "l";
         L->ValueList.AddValue(false, 1);
         EXPECT_TRUE(P.SaveProject());
         std::string Mvc = ReadAll(Folder / "multi.mvc");
         Mvc.insert(Mvc.find("with main;") + 10, "\r\n  wobble=1;");
         std::ofstream(Folder / "multi.mvc", std::ios::binary | std::ios::trunc) << Mvc;
         return Folder / "multi.mvc";
       },
       [this](const fs::path& File) {
         Answering([&] {
           TMultiVariantCalculation P;
           EXPECT_FALSE(P.OpenProject(File.parent_path()));
           P.SaveProject();
         });
       }},
      {"optimum.opt, an unknown key of the task",
       [&] {
         const fs::path Folder = Projects / "opt";
         fs::create_directories(Folder);
         TOptimumCalculation O;
         O.SetProjectFolder(Folder);
         EXPECT_TRUE(O.SaveProject());
         std::string Opt = ReadAll(Folder / "optimum.opt");
         Opt.insert(Opt.find("with main;") + 10, "\r\n  wobble=1;");
         std::ofstream(Folder / "optimum.opt", std::ios::binary | std::ios::trunc) << Opt;
         return Folder / "optimum.opt";
       },
       [this](const fs::path& File) {
         Answering([&] {
           TOptimumCalculation O;
           EXPECT_FALSE(O.OpenProject(File.parent_path()));
           O.SaveProject();
         });
       }},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.What);
    const fs::path File = Row.Damage();
    const std::string Original = ReadAll(File);
    fs::path Kept = File;
    Kept += ".bak";
    Shown.clear();
    Row.Cycle(File);
    if (fs::exists(Kept)) {
      EXPECT_EQ(ReadAll(Kept), Original);
      const std::string Told = FormatText(LoadString(90436), {File.string(), Kept.string()});
      EXPECT_NE(std::find(Shown.begin(), Shown.end(), Told), Shown.end())
          << Told << "\n"
          << (Shown.empty() ? "nothing shown" : Shown.back());
    } else {
      EXPECT_EQ(ReadAll(File), Original) << "written over without a copy";
    }
    fs::remove(Kept);
  }
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// A railway configuration that did not read whole (a binary line, cut
// inside a section, a statement without "="), the model opened in the main
// window as the program opens it and closed with "Закрыть": the reader's
// box names the file and the line where the damage begins, closing says
// that nothing was written back, and last.rwc and last.icf (comments and
// all) stay byte for byte as they were, without a .bak.
TEST_F(SimulProgramKeptFilesTest,
       ARailwayConfigurationNotReadWholeIsNeitherWrittenNorTakesTheOthers) {
  const std::string Icf =
      "icf\r\n$ Half a minute over the track\r\nwith integr;\r\n"
      "  tout = 30; step = 0.06; error = 1e-6; method = park;\r\n$ the end\r\nwith end;\r\n";
  struct TRow {
    const char* What;
    std::function<std::string(const std::string&)> Damage;
    std::string LineText;  // the text of the line the box names
  };
  const std::vector<TRow> Rows = {
      {"a binary line among the profiles",
       [](std::string Cfg) {
         Cfg.insert(Cfg.find("  rail_c=head.rpf;"), std::string("\x01\x9c\xff\x02\xfe\x80\n", 7));
         return Cfg;
       },
       std::string("\x01\x9c", 2)},
      {"cut inside the profiles",
       [](std::string Cfg) { return Cfg.substr(0, Cfg.find("  wpf=cone.wpf;") + 16); },
       "  wpf=cone.wpf;"},
      {"a statement without \"=\"",
       [](std::string Cfg) {
         Cfg.insert(Cfg.find("  thinout"), "  thinout;\n");
         return Cfg;
       },
       "  thinout;\n"},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.What);
    const fs::path Model = CopyModel(TSimProgModel::Railway);
    const fs::path Rwc = Model / "last.rwc", IcfFile = Model / "last.icf";
    const std::string Cfg = Row.Damage(ReadAll(Rwc));
    std::ofstream(Rwc, std::ios::binary | std::ios::trunc) << Cfg;
    std::ofstream(IcfFile, std::ios::binary | std::ios::trunc) << Icf;
    Shown.clear();
    // The run the user asks for is refused with the file named.
    OpenAndClose(Model, [](TSimulationForm& F) {
      EXPECT_FALSE(SimProgChooseAction(F, F.Item("miSymulation")).empty());
      SimProgPump();
      // The inspector opened for viewing goes by its close box.
      if (IntegrationForm != nullptr) ClickCloseBox(IntegrationForm);
      SimProgPump();
    });
    const std::string Refused = FormatText(LoadString(90494), {Rwc.string()});
    EXPECT_NE(
        std::find_if(Shown.begin(), Shown.end(),
                     [&](const std::string& T) { return T.find(Refused) != std::string::npos; }),
        Shown.end())
        << Refused;
    EXPECT_FALSE(fs::exists(Model / "wheelset_cone.xva"));
    const size_t At = Cfg.find(Row.LineText);
    ASSERT_NE(At, std::string::npos);
    const std::string Line =
        std::to_string(1 + std::count(Cfg.begin(), Cfg.begin() + long(At), '\n'));
    const std::string Place = FormatText(LoadString(92023), {Rwc.string(), Line, ""});
    EXPECT_NE(
        std::find_if(Shown.begin(), Shown.end(),
                     [&](const std::string& T) { return T.find(Place) != std::string::npos; }),
        Shown.end())
        << Place << "\n"
        << (Shown.empty() ? "nothing shown" : Shown.front());
    const std::string Kept = FormatText(LoadString(93701), {Rwc.string()});
    EXPECT_NE(std::find(Shown.begin(), Shown.end(), Kept), Shown.end()) << Kept;
    EXPECT_EQ(ReadAll(Rwc), Cfg);
    EXPECT_EQ(ReadAll(IcfFile), Icf);
    EXPECT_FALSE(fs::exists(Rwc.string() + ".bak"));
    EXPECT_FALSE(fs::exists(IcfFile.string() + ".bak"));
  }
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// Damaged control panels named by the model's run configuration, opened by
// the main window as the program opens a model: a panel that did not read
// whole is not played and sets no identifier (the pendulum's mass m keeps
// its value), every box of its reader names the file and the line, and the
// configuration written back when the model is closed still names the
// panel. A panel whose item names an identifier the model lacks is played,
// with a warning naming the line.
TEST_F(SimulProgramKeptFilesTest, AControlPanelThatDidNotReadWholeSetsNoModelValue) {
  const std::string Panel =
      "with main;\r\n  height=100;\r\n  width=200;\r\n"
      "  with checkbox;\r\n    left=10;\r\n    top=10;\r\n    width=100;\r\n    height=20;\r\n"
      "    caption=\"mass\";\r\n    identifiername=\"m\";\r\n    defvalue=0;\r\n"
      "    maxvalue=0;\r\n    minvalue=0;\r\n    increment=0;\r\n    checked=true;\r\n"
      "    onvalue=2;\r\n    offvalue=1;\r\n"
      "  with rdgroup;\r\n    left=10;\r\n    top=40;\r\n    width=100;\r\n    height=60;\r\n"
      "    caption=\"l\";\r\n    identifiername=\"l\";\r\n    defvalue=1;\r\n"
      "    maxvalue=0;\r\n    minvalue=0;\r\n    increment=0;\r\n"
      "    rbname=\"a\";\r\n    rbvalue=1;\r\n    rbname=\"b\";\r\n    rbvalue=3;\r\n"
      "    columns=1;\r\n    itemindex=0;\r\nwith end;\r\n";
  const auto Replaced = [&](const std::string& What, const std::string& With) {
    std::string T = Panel;
    const size_t At = T.find(What);
    EXPECT_NE(At, std::string::npos) << What;
    if (At != std::string::npos) T.replace(At, What.size(), With);
    return T;
  };
  struct TRow {
    const char* What;
    std::string Bytes;
    // The text of the line the boxes name ("" names no line).
    std::string LineText;
    bool Played;
    // The key the box names (a control byte's).
    std::string Key = {};
  };
  const std::string Cut = Panel.substr(0, Panel.find("minvalue=0;") + 10);
  const std::vector<TRow> Rows = {
      {"cut inside the check box on m", Cut, "    minvalue=0", false},
      {"a place beyond any screen", Replaced("top=10;", "top=1e308;"), "    top=1e308;", false},
      {"no column", Replaced("columns=1;", "columns=0;"), "    columns=0;", false},
      {"columns -1", Replaced("columns=1;", "columns=-1;"), "    columns=-1;", false},
      {"columns 2^31 - 1", Replaced("columns=1;", "columns=2147483647;"), "    columns=2147483647;",
       false},
      {"an item index past the items", Replaced("itemindex=0;", "itemindex=99999;"),
       "    itemindex=99999;", false},
      {"an item index below -1", Replaced("itemindex=0;", "itemindex=-5;"), "    itemindex=-5;",
       false},
      {"a NUL in a caption", Replaced("caption=\"mass\";", std::string("caption=\"ma\0ss\";", 16)),
       "    caption=", false, "caption"},
      {"a byte 0x01 in a caption", Replaced("caption=\"mass\";", "caption=\"ma\x01ss\";"),
       "    caption=", false, "caption"},
      {"a byte 0x1B ending an identifier's name",
       Replaced("identifiername=\"l\";", "identifiername=\"l\x1b\";"), "    identifiername=\"l",
       false, "identifiername"},
      {"a byte 0x08 before a key",
       Replaced("    columns=1;",
                "    \x08"
                "columns=1;"),
       "    \x08"
       "columns",
       false, "columns"},
      {"no end", Panel.substr(0, Panel.find("with end;")), "    itemindex=0;", false},
      {"written twice", Panel + Panel, "with main;", false},
      {"empty", "", "", false},
      {"an unknown identifier", Replaced("identifiername=\"l\";", "identifiername=\"nosuch\";"),
       "    identifiername=\"nosuch\";", true},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.What);
    const fs::path Model = CopyModel(TSimProgModel::Pendulum);
    const fs::path File = Model / "p.cp";
    std::ofstream(File, std::ios::binary | std::ios::trunc) << Row.Bytes;
    std::ofstream(Model / "last.icf", std::ios::binary | std::ios::trunc)
        << "icf\r\nwith integr;\r\n  tout = 1;\r\nwith ctrlpanel;\r\n  cpfilename = \"p.cp\";\r\n"
           "  cpleft = 0;\r\n  cptop = 0;\r\nwith end;\r\n";
    fs::remove(Model / "last.par");
    Shown.clear();
    std::unique_ptr<TSimulationForm> Form;
    Answering([&] {
      Form = std::make_unique<TSimulationForm>(std::vector<std::string>{Model.string()});
      Form->show();
      SimProgPumpUntil([] { return MainObject.IsOpen(); });
      SimProgPump();
    });
    ASSERT_TRUE(MainObject.IsOpen());
    TIdentifier* M = MainObject.Model()->Identifiers->FindByName("m");
    ASSERT_NE(M, nullptr);
    EXPECT_EQ(M->GetValue(), 2.0) << "the panel set the mass";
    EXPECT_EQ(MainObject.Model()->Identifiers->FindByName("l")->GetValue(), 1.0);
    EXPECT_EQ(RunTimeControlPanel().Player != nullptr, Row.Played);
    // Every box is the reader's, naming the file and the line.
    ASSERT_FALSE(Shown.empty()) << "loaded without a word";
    std::string Place = File.string();
    if (!Row.LineText.empty()) {
      const std::string Bytes = Row.Bytes;
      // Past the first byte: the second "with main;" of a file written twice.
      const size_t At = Bytes.find(Row.LineText, 1);
      ASSERT_NE(At, std::string::npos);
      const int Line = 1 + int(std::count(Bytes.begin(), Bytes.begin() + long(At), '\n'));
      Place = FormatText(LoadString(92023), {File.string(), std::to_string(Line), ""});
    }
    // The reader's box, and the reading scope's word on a control byte: each
    // names the file and the line.
    for (const std::string& Box : Shown) EXPECT_NE(Box.find(Place), std::string::npos) << Box;
    ASSERT_FALSE(Shown.empty());
    EXPECT_LE(Shown.size(), 2u) << Shown.back();
    if (!Row.Key.empty()) {
      EXPECT_TRUE(std::any_of(Shown.begin(), Shown.end(), [&](const std::string& Box) {
        return Box.find("«" + Row.Key + "»") != std::string::npos;
      })) << Shown.front();
    }
    Answering([&] {
      Form->Item("miClose")->trigger();
      SimProgPumpUntil([] { return !MainObject.IsOpen(); });
      SimProgPump();
    });
    Answering([&] { Form->close(); });
    Form.reset();
    EXPECT_EQ(ReadAll(File), Row.Bytes);
    EXPECT_NE(ReadAll(Model / "last.icf").find("p.cp"), std::string::npos)
        << ReadAll(Model / "last.icf");
  }
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

namespace {

// A key pressed and released at W.
void SimProgKey(QWidget* W, int Key, const QString& Text = QString()) {
  for (const QEvent::Type T : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent E(T, Key, Qt::NoModifier, Text);
    QApplication::sendEvent(W, &E);
  }
}

// What a picture of the contact window shows: its lit pixels (profiles and
// arrows), the red ones (arrows) and the box around the lit ones.
struct TSimProgContactPicture {
  int Lit = 0, Red = 0;
  QRect Box;
};
TSimProgContactPicture SimProgContactPicture(const QImage& Img) {
  TSimProgContactPicture P;
  for (int y = 0; y < Img.height(); ++y)
    for (int x = 0; x < Img.width(); ++x) {
      const QRgb C = Img.pixel(x, y);
      if (qGray(C) <= 40 && qRed(C) <= 150) continue;
      ++P.Lit;
      P.Red += qRed(C) > 150 && qGreen(C) < 80;
      P.Box |= QRect(x, y, 1, 1);
    }
  return P;
}

}  // namespace

// The wheel-rail contact window of examples/wheelset_curve, opened with the
// main window's tool button "Контакт", its force animation switched on by
// a click, then a run from the inspector: at every output point, in the
// pause window at the run's end and after it, the window shows the profiles
// of both sides and their force arrows, framed in its scene (the wheelset's
// centre lies 0.45 m above its rails in the model, which must not carry the
// pictures out of the view).
TEST_F(SimulProgramRunTest, TheContactWindowShowsTheContactThroughARun) {
  const fs::path Model = SimProgExample(Dir, "wheelset_curve");
  ASSERT_TRUE(fs::exists(Model / "VxTask.so")) << "the model library was not built";
  bool Opened = false;
  std::unique_ptr<TSimulationForm> Form = StartWindow(Model, &Opened, QSize(1024, 760));
  TSimulationForm& F = *Form;
  ASSERT_TRUE(Opened);
  ASSERT_TRUE(IsRailwayModel);
  QAction* Button = F.findChild<QAction*>("tbtnContactAnimation");
  ASSERT_NE(Button, nullptr);
  QWidget* ButtonWidget = nullptr;
  for (QToolBar* Bar : F.findChildren<QToolBar*>())
    if (QWidget* B = Bar->widgetForAction(Button)) ButtonWidget = B;
  ASSERT_NE(ButtonWidget, nullptr);
  ASSERT_TRUE(ButtonWidget->isVisible());
  SimProgClick(ButtonWidget, ButtonWidget->rect().center());
  SimProgPump();
  TRWAnWindow* W = WheelRailWindow;
  ASSERT_NE(W, nullptr);
  if (!W->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  SimProgClick(W->chkAnimation, QPoint(6, W->chkAnimation->height() / 2));
  ASSERT_TRUE(W->chkAnimation->isChecked());

  struct TShot {
    std::string When;
    TSimProgContactPicture P;
    QSize Size;
  };
  std::vector<TShot> Shots;
  auto Shoot = [&](const std::string& When) {
    const QImage Img = W->Grab();
    Shots.push_back({When, SimProgContactPicture(Img), Img.size()});
    return Img;
  };
  Shoot("before the run");
  int Outputs = 0;
  TRunObserver O;
  O.Output = [&](double t) {
    if (t > 0 && Outputs++ == 1) SaveScreen(*W, "wheel_rail_contact_run.png");
    Shoot("output point t = " + std::to_string(t));
  };
  const int32_t Id = AddRunObserver(O);
  IntegrationSettings.EndTime = 0.3;
  IntegrationSettings.OutputStep = 0.1;
  IntegrationSettings.Method = MethodBDF;
  F.Item("miSymulation")->trigger();
  ASSERT_NE(IntegrationForm, nullptr);
  // The pause window that ends the run: pictured, then left.
  QTimer Leave;
  QObject::connect(&Leave, &QTimer::timeout, [&] {
    if (PauseForm != nullptr && PauseForm->isVisible()) {
      Shoot("pause window");
      PauseForm->btnInterrupt->click();
    }
  });
  Leave.start(10);
  SimProgAnswerModals(
      [&] {
        QCoreApplication::postEvent(&F, new TRunRequestEvent(RunRequest::FullRun));
        EXPECT_TRUE(SimProgPumpUntil([&] { return Outputs > 0 && !RunState.Running; }, 60000));
      },
      [&](QWidget* M) {
        if (qobject_cast<QMessageBox*>(M) != nullptr) {
          SimProgDismiss(M);
        } else {
          Refuse(M);
        }
      });
  Leave.stop();
  RemoveRunObserver(Id);
  EXPECT_EQ(F.LastRunCode, 0);
  Shoot("after the run");
  EXPECT_GE(Outputs, 3);
  bool Paused = false;
  for (const TShot& S : Shots) {
    SCOPED_TRACE(S.When);
    Paused = Paused || S.When == "pause window";
    // Two profiles a side drawn as lines, and the arrows of the forces.
    EXPECT_GT(S.P.Lit, 150);
    if (S.When != "before the run") {
      EXPECT_GT(S.P.Red, 10);
    }
    // Framed: inside the scene with room around it, neither a speck nor cut
    // at an edge.
    const QRect Inner(8, 8, S.Size.width() - 16, S.Size.height() - 16);
    EXPECT_TRUE(Inner.contains(S.P.Box)) << SimProgText(S.P.Box);
    EXPECT_GT(S.P.Box.width(), S.Size.width() / 4) << SimProgText(S.P.Box);
  }
  EXPECT_TRUE(Paused);
  CloseProgram(Form);
}

namespace {

// The boxes that come up while Command runs, by their text, each answered
// with its default.
std::vector<std::string> SimProgBoxes(const std::function<void()>& Command) {
  std::vector<std::string> Texts;
  SimProgAnswerModals(Command, [&](QWidget* M) {
    if (auto* B = qobject_cast<QMessageBox*>(M)) Texts.push_back(B->text().toStdString());
    SimProgDismiss(M);
  });
  return Texts;
}

}  // namespace

// The railway windows of examples/wheelset_curve as a user types into them
// in the main window. The contact window's scale field takes any text: 0.5
// and -0.5 give 1, -200 gives 200, a text that is no number is refused once
// (error 1) and the scale stays, the up key steps it by 10. On the
// inspector's railway page: the check box of the rail pictures shows (the
// installation has bin/graph/Rail.vxi); the force-file edits take no key;
// Enter in the wheel grid cycles the wheel's profile as a double click does;
// the wheel grid's first header reads whole; a configuration saved over a
// folder is refused once, naming the file; the inertial frame is offered as
// the wheelset's joint allows it.
TEST_F(SimulProgramRunTest, TheRailwayWindowsTakeTheirKeys) {
  const fs::path Model = SimProgExample(Dir, "wheelset_curve");
  ASSERT_TRUE(fs::exists(Model / "VxTask.so")) << "the model library was not built";
  // A second wheel profile to cycle to.
  fs::copy_file(Model / "cone.wpf", Model / "cone2.wpf");
  railtest::ReplaceInFile(Model / "last.rwc", "wpf=cone.wpf;", "wpf=cone.wpf;\n  wpf=cone2.wpf;");
  bool Opened = false;
  std::unique_ptr<TSimulationForm> Form = StartWindow(Model, &Opened, QSize(1024, 760));
  TSimulationForm& F = *Form;
  ASSERT_TRUE(Opened);
  ASSERT_TRUE(Unexpected.empty()) << Unexpected.front();

  // The scale of the contact window.
  F.Item("miContactAnimation")->trigger();
  SimProgPump();
  TRWAnWindow* W = WheelRailWindow;
  ASSERT_NE(W, nullptr);
  QAbstractSpinBox* Scale = W->seScale;
  auto Enter = [&](const QString& Text) {
    Scale->setFocus();
    Scale->selectAll();
    for (const QChar C : Text) SimProgKey(Scale, C.toUpper().unicode(), QString(C));
    return SimProgBoxes([&] { SimProgKey(Scale, Qt::Key_Return); });
  };
  struct TScaleRow {
    const char* Typed;
    double Scale;
    bool Refused;
  };
  for (const TScaleRow& R : {TScaleRow{"0.5", 1, false}, TScaleRow{"-0.5", 1, false},
                             TScaleRow{"-200", 200, false}, TScaleRow{"abc", 200, true},
                             TScaleRow{"1e400", 200, true}, TScaleRow{"250.25", 250.25, false}}) {
    SCOPED_TRACE(R.Typed);
    const std::vector<std::string> Said = Enter(R.Typed);
    EXPECT_EQ(W->ForceScale, R.Scale);
    ASSERT_EQ(Said.size(), R.Refused ? 1u : 0u);
    if (R.Refused) {
      EXPECT_NE(Said[0].find(GetErrorText(1)), std::string::npos) << Said[0];
      // Leaving the field with the refused text says nothing more.
      EXPECT_TRUE(SimProgBoxes([&] {
                    F.MdiArea->setFocus();
                    SimProgPump();
                  }).empty());
    }
  }
  SimProgKey(Scale, Qt::Key_Up);
  // The field shows one decimal: the step goes on from the 250.3 shown.
  EXPECT_DOUBLE_EQ(W->ForceScale, 260.3);

  // The inspector's railway page.
  F.Item("miSymulation")->trigger();
  SimProgPump();
  ASSERT_NE(IntegrationForm, nullptr);
  auto* P = dynamic_cast<TRWParForm*>(IntegrationForm->RailwayForm);
  ASSERT_NE(P, nullptr);
  EXPECT_TRUE(P->chkRailVisible->isVisibleTo(P->tsCurve));
  EXPECT_TRUE(InertialSC0Allowed);
  EXPECT_TRUE(P->chkSC0Curve->isVisibleTo(P->PanelSmooth));
  // Keys typed into the six force-file edits change nothing.
  for (QLineEdit* E : {P->feFX1, P->FilenameEdit1, P->FilenameEdit2, P->FilenameEdit3,
                       P->FilenameEdit4, P->FilenameEdit5}) {
    SCOPED_TRACE(E->objectName().toStdString());
    const QString Before = E->text();
    std::vector<std::string> Said = SimProgBoxes([&] {
      E->setFocus();
      for (const QChar C : QString("x.frc")) SimProgKey(E, C.toUpper().unicode(), QString(C));
      SimProgKey(E, Qt::Key_Backspace);
      SimProgKey(E, Qt::Key_Return);
    });
    EXPECT_EQ(E->text(), Before);
    EXPECT_TRUE(Said.empty()) << Said.front();
  }
  for (const TFileForce* Ff : {&RailVehicle->FrontForce, &RailVehicle->RearForce})
    for (const auto& S : Ff->Samples) EXPECT_TRUE(S.empty());

  // The wheel grid: Enter on the left profile of wheel 1 goes on to cone2,
  // Enter again back to cone; a double click goes on as Enter does.
  P->pcRWData->setCurrentWidget(P->tsProfiles);
  P->pcWPrf->setCurrentWidget(P->TabSheet3);
  SimProgPump();
  QTableWidget* G = P->sgWheelProfiles;
  ASSERT_EQ(RailVehicle->WheelProfiles.size(), 2u);
  TIntRailWheel& Wh = *RailVehicle->Wheels.GetWheel(0);
  ASSERT_EQ(Wh.LeftProfileIndex, 0);
  G->setFocus();
  G->setCurrentCell(1, 1);
  SimProgKey(G, Qt::Key_Return);
  EXPECT_EQ(Wh.LeftProfileIndex, 1);
  EXPECT_EQ(G->item(1, 1)->text().toStdString(), "cone2");
  EXPECT_EQ(Wh.RightProfileIndex, 0);
  SimProgKey(G, Qt::Key_Enter);
  EXPECT_EQ(Wh.LeftProfileIndex, 0);
  const QPoint Cell = G->visualItemRect(G->item(1, 2)).center();
  for (const QEvent::Type T : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                               QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    QMouseEvent E(T, QPointF(Cell), G->viewport()->mapToGlobal(QPointF(Cell)), Qt::LeftButton,
                  T == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(G->viewport(), &E);
  }
  EXPECT_EQ(Wh.RightProfileIndex, 1);
  // The header of the wheel-number column reads whole.
  const QString Header = G->item(0, 0)->text();
  EXPECT_EQ(Header.toStdString(), LoadString(846));
  EXPECT_GE(G->columnWidth(0), G->fontMetrics().horizontalAdvance(Header) + 6);
  EXPECT_GE(G->columnWidth(1), 60);

  // Saving over a folder: one box, naming the file.
  const fs::path Folder = Model / "taken.rwc";
  fs::create_directories(Folder);
  const TFileDialogHook Old = SetFileDialogHook([&](const TFileDialogRequest&, std::string& C) {
    C = Folder.string();
    return true;
  });
  const std::vector<std::string> Said =
      SimProgBoxes([&] { SimProgClick(P->cbSaveRWPar, P->cbSaveRWPar->rect().center()); });
  SetFileDialogHook(Old);
  ASSERT_EQ(Said.size(), 1u);
  EXPECT_NE(Said[0].find("taken.rwc"), std::string::npos) << Said[0];

  CloseProgram(Form);

  // A wheelset whose joint turns by the angles 1, 3, 2 cannot move against
  // the inertial frame: the page does not offer it.
  const fs::path Other = Dir / "Models" / "curve132";
  std::string Text = railtest::ReadModelText(Model / "input.dat");
  const size_t At = Text.find("angles=312;");
  ASSERT_NE(At, std::string::npos);
  Text.replace(At, 11, "angles=132;");
  ASSERT_TRUE(GenerateModelLibrary(Other, Text));
  for (const char* File : {"cone.wpf", "head.rpf", "last.rwc", "left_y.way", "left_z.way",
                           "right_y.way", "right_z.way"})
    fs::copy_file(Model / File, Other / File, fs::copy_options::overwrite_existing);
  Form = StartWindow(Other, &Opened, QSize(1024, 760));
  ASSERT_TRUE(Opened);
  EXPECT_FALSE(InertialSC0Allowed);
  Form->Item("miSymulation")->trigger();
  SimProgPump();
  ASSERT_NE(IntegrationForm, nullptr);
  P = dynamic_cast<TRWParForm*>(IntegrationForm->RailwayForm);
  ASSERT_NE(P, nullptr);
  EXPECT_TRUE(P->PanelSmooth->isVisibleTo(P->tsCurve));
  EXPECT_FALSE(P->chkSC0Curve->isVisibleTo(P->PanelSmooth));
  CloseProgram(Form);
}

// The scale field and the force hint of the contact window of
// examples/wheelset_curve after a run from the main window, in one table of
// what a user does: each scale typed with real keys and Enter (0.5 and -0.5
// give 1, -200 gives 200, a text that is no number is refused once with
// error 1 and the scale stays), and after each the mouse moved over a red
// force arrow of the picture, whose hint in the status bar is the arrow's
// text, " --> ", its force in kN with two decimals and " kN", and over empty
// space, which clears it (at the scales that draw the wheelset's forces
// long enough to point at: 1 and 5 kN/m).
TEST_F(SimulProgramRunTest, TheContactWindowsScaleAndForceHintByKeysAndMouse) {
  const fs::path Model = SimProgExample(Dir, "wheelset_curve");
  ASSERT_TRUE(fs::exists(Model / "VxTask.so")) << "the model library was not built";
  bool Opened = false;
  std::unique_ptr<TSimulationForm> Form = StartWindow(Model, &Opened, QSize(1024, 760));
  TSimulationForm& F = *Form;
  ASSERT_TRUE(Opened);
  QWidget* Button = SimProgToolButton(F, "tbtnContactAnimation");
  ASSERT_NE(Button, nullptr);
  SimProgClick(Button, Button->rect().center());
  SimProgPump();
  TRWAnWindow* W = WheelRailWindow;
  ASSERT_NE(W, nullptr);
  if (W->PaintBox == nullptr || !W->PaintBox->context())
    GTEST_SKIP() << "no GL context (run under xvfb-run)";
  SimProgClick(W->chkAnimation, QPoint(6, W->chkAnimation->height() / 2));
  ASSERT_TRUE(W->chkAnimation->isChecked());
  int Outputs = 0;
  TRunObserver O;
  O.Output = [&](double) { ++Outputs; };
  const int32_t Id = AddRunObserver(O);
  IntegrationSettings.EndTime = 0.2;
  IntegrationSettings.OutputStep = 0.1;
  F.Item("miSymulation")->trigger();
  ASSERT_NE(IntegrationForm, nullptr);
  QTimer Leave;
  QObject::connect(&Leave, &QTimer::timeout, [&] {
    if (PauseForm != nullptr && PauseForm->isVisible()) PauseForm->btnInterrupt->click();
  });
  Leave.start(10);
  SimProgAnswerModals(
      [&] {
        QCoreApplication::postEvent(&F, new TRunRequestEvent(RunRequest::FullRun));
        EXPECT_TRUE(SimProgPumpUntil([&] { return Outputs > 0 && !RunState.Running; }, 60000));
      },
      [&](QWidget* M) {
        if (qobject_cast<QMessageBox*>(M) != nullptr)
          SimProgDismiss(M);
        else
          Refuse(M);
      });
  Leave.stop();
  RemoveRunObserver(Id);
  EXPECT_EQ(F.LastRunCode, 0);

  QAbstractSpinBox* Scale = W->seScale;
  const struct {
    const char* Typed;
    double Scale;
    bool Refused;
  } Rows[] = {{"0.5", 1, false},
              {"-0.5", 1, false},
              {"-200", 200, false},
              {"abc", 200, true},
              {"5", 5, false}};
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Typed);
    Scale->setFocus();
    Scale->selectAll();
    for (const QChar C : QString(R.Typed)) SimProgKey(Scale, C.toUpper().unicode(), QString(C));
    const std::vector<std::string> Said = SimProgBoxes([&] { SimProgKey(Scale, Qt::Key_Return); });
    EXPECT_EQ(W->ForceScale, R.Scale);
    ASSERT_EQ(Said.size(), R.Refused ? 1u : 0u);
    if (R.Refused) {
      EXPECT_NE(Said[0].find(GetErrorText(1)), std::string::npos) << Said[0];
    }
    // At 200 kN/m the wheelset's forces are a few pixels long, too short to
    // point at.
    if (W->ForceScale > 5) continue;
    // The picture at this scale: a red pixel of an arrow, and a dark place
    // far from every drawn pixel.
    const QImage Img = W->Grab();
    ASSERT_FALSE(Img.isNull());
    const auto Red = [&](int X, int Y) {
      const QRgb C = Img.pixel(X, Y);
      return qRed(C) > 150 && qGreen(C) < 80 && qBlue(C) < 80;
    };
    QPoint Arrow(-1, -1), Empty(-1, -1);
    int Best = 0;
    for (int Y = 1; Y + 1 < Img.height(); ++Y)
      for (int X = 1; X + 1 < Img.width(); ++X) {
        if (!Red(X, Y)) continue;
        // The pixel with the most red around it lies inside an arrow.
        int N = 0;
        for (int DY = -1; DY <= 1; ++DY)
          for (int DX = -1; DX <= 1; ++DX) N += Red(X + DX, Y + DY);
        if (N > Best) {
          Best = N;
          Arrow = {X, Y};
        }
      }
    ASSERT_GE(Arrow.x(), 0) << "no arrow drawn";
    for (int Y = 10; Y < Img.height() && Empty.x() < 0; Y += 10)
      for (int X = 10; X < Img.width() && Empty.x() < 0; X += 10) {
        bool Dark = true;
        for (int DY = -15; DY <= 15 && Dark; ++DY)
          for (int DX = -15; DX <= 15 && Dark; ++DX)
            Dark = qGray(Img.pixel(std::clamp(X + DX, 0, Img.width() - 1),
                                   std::clamp(Y + DY, 0, Img.height() - 1))) < 30;
        if (Dark) Empty = {X, Y};
      }
    ASSERT_GE(Empty.x(), 0);
    const auto MoveTo = [&](QPoint P) {
      QMouseEvent E(QEvent::MouseMove, QPointF(P), W->PaintBox->mapToGlobal(QPointF(P)),
                    Qt::NoButton, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(W->PaintBox, &E);
      return W->StatusBar->currentMessage().toStdString();
    };
    const std::string Hint = MoveTo(Arrow);
    // The hint is that of one of the window's arrows, with its force.
    bool Known = false;
    for (size_t I = 0; I < W->Scene.Arrows.size(); ++I) {
      const auto& V = W->Scene.Arrows[I].Vector;
      const double Kn = std::sqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]) / 1000;
      char Buf[64];
      std::snprintf(Buf, sizeof Buf, "%.2f", Kn);
      if (Hint == LoadString(10135 + int32_t(I % 5)) + " --> " + Buf + " kN") Known = true;
    }
    EXPECT_TRUE(Known) << Hint;
    EXPECT_EQ(MoveTo(Empty), "");
  }
  CloseProgram(Form);
}

// The contact-patch window of examples/wheelset_curve as a user works it
// from the main window: its command opens one window and brings it to the
// front when given again; Space on the wheel's item of the check list hides
// its row and shows it again (with no wheel checked the layout stays as it
// was); the two scale fields take typed numbers and Enter, and the pictures
// are drawn with them (half the panel for that many centimetres and
// kilonewtons); the two check boxes take the ellipses and the breakdown out
// of the pictures and back; its Cancel button closes it and the main window
// forgets it.
TEST_F(SimulProgramRunTest, TheContactPatchWindowTakesItsClicksAndKeys) {
  const fs::path Model = SimProgExample(Dir, "wheelset_curve");
  ASSERT_TRUE(fs::exists(Model / "VxTask.so")) << "the model library was not built";
  bool Opened = false;
  std::unique_ptr<TSimulationForm> Form = StartWindow(Model, &Opened, QSize(1024, 760));
  TSimulationForm& F = *Form;
  ASSERT_TRUE(Opened);
  ASSERT_TRUE(Unexpected.empty()) << Unexpected.front();

  F.Item("miContactArea")->trigger();
  SimProgPump();
  TContactAreaForm* W = ContactAreaWindow;
  ASSERT_NE(W, nullptr);
  const int Subs = F.MdiArea->subWindowList().size();
  F.Item("miContactArea")->trigger();
  SimProgPump();
  EXPECT_EQ(ContactAreaWindow, W);
  EXPECT_EQ(F.MdiArea->subWindowList().size(), Subs);
  ASSERT_EQ(W->clbRWheels->count(), 1);
  EXPECT_EQ(W->clbRWheels->item(0)->text().toStdString(), LoadString(846) + " 1");
  ASSERT_EQ(W->Rows.size(), 1u);

  // Space on the wheel's item: unchecked, its row hidden, the layout kept.
  QListWidget* L = W->clbRWheels;
  L->setFocus();
  L->setCurrentRow(0);
  const int Height = W->RowHeight, Half = W->HalfWidth;
  ASSERT_GT(Half, 0);
  SimProgKey(L, Qt::Key_Space, " ");
  EXPECT_EQ(L->item(0)->checkState(), Qt::Unchecked);
  EXPECT_FALSE(W->Rows[0].Panel->isVisibleTo(W));
  EXPECT_EQ(W->RowHeight, Height);
  EXPECT_EQ(W->HalfWidth, Half);
  SimProgKey(L, Qt::Key_Space, " ");
  EXPECT_EQ(L->item(0)->checkState(), Qt::Checked);
  EXPECT_TRUE(W->Rows[0].Panel->isVisibleTo(W));

  // The scales typed into their fields, read by the pictures.
  auto Type = [&](QAbstractSpinBox* Box, const QString& Text) {
    Box->setFocus();
    Box->selectAll();
    for (const QChar C : Text) SimProgKey(Box, C.toUpper().unicode(), QString(C));
    SimProgKey(Box, Qt::Key_Return);
    SimProgPump();
  };
  Type(W->seGeoScale, "2.5");
  Type(W->seFrcScale, "35");
  EXPECT_DOUBLE_EQ(W->seGeoScale->value(), 2.5);
  EXPECT_EQ(W->seFrcScale->value(), 35);
  W->Rows[0].Side1->repaint();
  EXPECT_DOUBLE_EQ(W->GeoScale, W->HalfWidth / (2.5 * 0.01));
  EXPECT_DOUBLE_EQ(W->ForceScale, W->HalfWidth / (35 * 1000.0));

  // The two check boxes, clicked off and on.
  struct TBoxRow {
    QCheckBox* Box;
    uint8_t Flag;
  };
  for (const TBoxRow& R : {TBoxRow{W->cbContArea, PatchShow::Patches},
                           TBoxRow{W->cbCreepForce, PatchShow::Breakdown}}) {
    SCOPED_TRACE(R.Box->objectName().toStdString());
    ASSERT_TRUE(R.Box->isVisibleTo(W));
    // On its box, at its left end.
    const QPoint At(R.Box->style()->pixelMetric(QStyle::PM_IndicatorWidth) / 2 + 1,
                    R.Box->height() / 2);
    SimProgClick(R.Box, At);
    EXPECT_FALSE(R.Box->isChecked());
    EXPECT_EQ(W->ShowFlags & R.Flag, 0);
    EXPECT_EQ(W->ShowFlags | R.Flag, PatchShow::Patches | PatchShow::Breakdown);
    SimProgClick(R.Box, At);
    EXPECT_EQ(W->ShowFlags, PatchShow::Patches | PatchShow::Breakdown);
  }

  // Cancel closes it.
  QPointer<TContactAreaForm> Kept = W;
  SimProgClick(W->ExitButton, W->ExitButton->rect().center());
  SimProgPump();
  EXPECT_EQ(ContactAreaWindow, nullptr);
  EXPECT_TRUE(Kept.isNull() || !Kept->isVisible());
  EXPECT_EQ(F.MdiArea->subWindowList().size(), Subs - 1);

  CloseProgram(Form);
}

// The track irregularity generator as a user composes a profile in it from
// the main window's command: the formula "x" typed and Enter (millimetres
// along the piece), its start, finish and multiplier typed and Enter, the
// add button clicked, the result's length typed and Enter; the points edit
// takes no key; Delete on the selected component, answered Yes, takes it
// out. The result at 15 m is the piece's 5 mm twice.
TEST_F(SimulProgramRunTest, TheIrregularityGeneratorTakesItsClicksAndKeys) {
  const fs::path Model = SimProgExample(Dir, "wheelset_curve");
  ASSERT_TRUE(fs::exists(Model / "VxTask.so")) << "the model library was not built";
  bool Opened = false;
  std::unique_ptr<TSimulationForm> Form = StartWindow(Model, &Opened, QSize(1024, 760));
  TSimulationForm& F = *Form;
  ASSERT_TRUE(Opened);
  F.Item("miCreateTrackIrregularities")->trigger();
  SimProgPump();
  TTrackForm* G = nullptr;
  for (QMdiSubWindow* S : F.MdiArea->subWindowList())
    if (auto* T = dynamic_cast<TTrackForm*>(S->widget())) G = T;
  ASSERT_NE(G, nullptr);
  // Both graphs open on 500 m of path against -2..2 mm.
  for (TVXDragDropGraphs* Graph : {G->PieceGraph, G->ResultGraph}) {
    ASSERT_NE(Graph, nullptr);
    EXPECT_EQ(Graph->XAxis.GetMin(), 0);
    EXPECT_EQ(Graph->XAxis.GetMax(), 500);
    EXPECT_EQ(Graph->YAxis.GetMin(), -2);
    EXPECT_EQ(Graph->YAxis.GetMax(), 2);
  }
  auto Type = [&](QLineEdit* E, const QString& Text) {
    E->setFocus();
    E->selectAll();
    for (const QChar C : Text) SimProgKey(E, C.toUpper().unicode(), QString(C));
    return SimProgBoxes([&] { SimProgKey(E, Qt::Key_Return); });
  };
  SimProgClickTab(G->pcCurrentProfile, G->pcCurrentProfile->widget(TrackPage::Formula));
  EXPECT_TRUE(Type(G->ceExpression, "x").empty());
  EXPECT_TRUE(Type(G->edStart, "10").empty());
  EXPECT_TRUE(Type(G->edFinish, "20").empty());
  EXPECT_TRUE(Type(G->ceMultiplier, "2").empty());
  const TTrackRealization& P = *G->Pieces[TrackPage::Formula];
  EXPECT_EQ(P.Start, 10);
  EXPECT_EQ(P.Finish, 20);
  EXPECT_EQ(P.Multiplier, 2.0f);
  ASSERT_GE(P.Samples.size(), 51u);
  EXPECT_NEAR(P.Samples[50], 0.005, 1e-6);
  ASSERT_TRUE(G->BtnAdd->isEnabled());
  SimProgClick(G->BtnAdd, G->BtnAdd->rect().center());
  ASSERT_EQ(G->Components.size(), 1u);
  ASSERT_EQ(G->lvProfiles->topLevelItemCount(), 1);
  EXPECT_TRUE(Type(G->edProfileLength, "100").empty());
  EXPECT_EQ(G->ResultLength, 100);
  const std::vector<float> R = G->ResultSamples(false);
  ASSERT_EQ(R.size(), 1001u);
  EXPECT_NEAR(R[150], 0.010, 1e-5);
  EXPECT_EQ(R[50], 0.0f);

  // The points edit is filled through its button only.
  SimProgClickTab(G->pcCurrentProfile, G->pcCurrentProfile->widget(TrackPage::Points));
  const QString Before = G->cePoints->text();
  Type(G->cePoints, "abc");
  EXPECT_EQ(G->cePoints->text(), Before);

  // Delete on the selected component, answered Yes.
  G->lvProfiles->setFocus();
  G->lvProfiles->setCurrentItem(G->lvProfiles->topLevelItem(0));
  G->lvProfiles->topLevelItem(0)->setSelected(true);
  std::vector<std::string> Asked;
  SimProgAnswerModals([&] { SimProgKey(G->lvProfiles, Qt::Key_Delete); },
                      [&](QWidget* M) {
                        if (auto* B = qobject_cast<QMessageBox*>(M)) {
                          Asked.push_back(B->text().toStdString());
                          // The box's own Yes button ("Да").
                          for (QAbstractButton* Yes : B->buttons())
                            if (Yes->text().remove('&') == QString::fromUtf8("Да")) {
                              SimProgClick(Yes, Yes->rect().center());
                              return;
                            }
                        }
                        Refuse(M);
                      });
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0], LoadString(10141));
  EXPECT_TRUE(G->Components.empty());
  EXPECT_EQ(G->lvProfiles->topLevelItemCount(), 0);

  CloseProgram(Form);
}

namespace {

// A right-button press and release at At of W.
void SimProgRightClick(QWidget* W, QPoint At) {
  for (const QEvent::Type T : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent E(T, QPointF(At), W->mapToGlobal(QPointF(At)), Qt::RightButton,
                  T == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(W, &E);
  }
  QApplication::processEvents();
}

// A double click with the left button at At of W, as the mouse makes it.
void SimProgDoubleClick(QWidget* W, QPoint At) {
  SimProgClick(W, At);
  for (const QEvent::Type T : {QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    QMouseEvent E(T, QPointF(At), W->mapToGlobal(QPointF(At)), Qt::LeftButton,
                  T == QEvent::MouseButtonDblClick ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(W, &E);
  }
  QApplication::processEvents();
}

// A click on the item of the popup menu M whose text is Text.
void SimProgChooseFromMenu(QMenu* M, const QString& Text) {
  ASSERT_NE(M, nullptr);
  ASSERT_TRUE(M->isVisible()) << Text.toStdString();
  for (QAction* A : M->actions())
    if (A->text() == Text) {
      SimProgClick(M, M->actionGeometry(A).center());
      SimProgPump();
      return;
    }
  FAIL() << "no item " << Text.toStdString();
}

// The pixel of the world point (X, Y) in the editor's plot.
QPoint SimProgPlotPixel(const TPlotWindow& P, double X, double Y) {
  int32_t PX = 0, PY = 0;
  P.WorldToPixel(PX, PY, X, Y);
  return {PX, PY};
}

std::vector<std::pair<double, double>> SimProgNodes(const TPlotWindow& P) {
  std::vector<std::pair<double, double>> R;
  if (P.Curves.Count() > 0)
    for (int32_t k = 0; k < P.Curves.Continuum(0)->Count(); ++k)
      R.emplace_back(P.Curves.Continuum(0)->GetCurve(k)->X(),
                     P.Curves.Continuum(0)->GetCurve(k)->Y());
  return R;
}

// A click on the box of a check box or a radio button, where a user clicks
// (the middle of a wide button lies beyond its text, where a click does
// nothing).
void SimProgTick(QAbstractButton* B) {
  QStyleOptionButton O;
  O.initFrom(B);
  const QRect Box = B->style()->subElementRect(qobject_cast<QRadioButton*>(B) != nullptr
                                                   ? QStyle::SE_RadioButtonIndicator
                                                   : QStyle::SE_CheckBoxIndicator,
                                               &O, B);
  SimProgClick(B, Box.center());
}

}  // namespace

// The profile window of the main window ("Создание профилей...") by the
// mouse and the keys alone: double clicks in the plot put the nodes of the
// profile in the order of X; the inspector's "+" adds a node and its "−"
// deletes the row clicked; the fit button frames the nodes; the curve menu
// of a right click on a segment turns the curve by 90 degrees and the
// rotation button's dialog turns it back; the background menu selects every
// segment and Del deletes them after the question; the open button reads a
// profile file; the frame button zooms to a frame drawn with the mouse; the
// view dialog switches the grid off; the copy button puts the picture on the
// clipboard; the point menu of a right click on a node switches its
// smoothness; the profile type sets the open dialog's filter; the first
// derivative is drawn in a graph window; the held buttons move and scale the
// view and the left margin while they are held; "Выйти" asks about the
// changes and closes the window.
TEST_F(SimulProgramWindowsTest, TheProfileWindowByMouseAndKeys) {
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Railway);
  TSimulationForm& F = *Form;
  F.activateWindow();
  Trigger(F, "miCreateProfile");
  QPointer<TPlotProfileForm> P =
      dynamic_cast<TPlotProfileForm*>(Find(F, SimProgIs<TPlotProfileForm>));
  ASSERT_NE(P, nullptr);
  auto* Frame = qobject_cast<QMdiSubWindow*>(P->parentWidget());
  ASSERT_NE(Frame, nullptr);
  F.MdiArea->setActiveSubWindow(Frame);
  Frame->resize(900, 620);
  SimProgPump();
  QWidget* Plot = P->PaintBox;
  auto Near = [](const std::vector<std::pair<double, double>>& A,
                 const std::vector<std::pair<double, double>>& B, double Tol) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
      if (std::abs(A[i].first - B[i].first) > Tol || std::abs(A[i].second - B[i].second) > Tol)
        return false;
    return true;
  };
  // One pixel of the view, in world units.
  const double Pixel = (P->XMax - P->XMin) / P->PlotWidth;

  {
    SCOPED_TRACE("double clicks");
    const std::pair<double, double> Points[] = {{-40, 0}, {40, 0}, {0, 5}};
    for (const auto& [X, Y] : Points) SimProgDoubleClick(Plot, SimProgPlotPixel(*P, X, Y));
    ASSERT_EQ(P->Curves.Count(), 1);
    EXPECT_TRUE(Near(SimProgNodes(*P), {{-40, 0}, {0, 5}, {40, 0}}, Pixel));
  }
  {
    SCOPED_TRACE("the inspector's + and -");
    QToolButton* Add = P->Inspector->SpeedButton1;
    SimProgClick(Add, Add->rect().center());
    ASSERT_EQ(SimProgNodes(*P).size(), 4u);
    EXPECT_NEAR(SimProgNodes(*P)[3].first, SimProgNodes(*P)[2].first + 0.1, 1e-9);
    QTableWidget* Grid = P->Inspector->Grid;
    ASSERT_TRUE(Grid->isVisible());
    SimProgClick(Grid->viewport(), Grid->visualItemRect(Grid->item(3, 1)).center());
    EXPECT_EQ(Grid->currentRow(), 3);
    QToolButton* Del = P->Inspector->btnDeletePoint;
    SimProgClick(Del, Del->rect().center());
    EXPECT_TRUE(Near(SimProgNodes(*P), {{-40, 0}, {0, 5}, {40, 0}}, Pixel));
    // A typed X: the cell clicked, Enter opens it, the number typed, Enter.
    SimProgClick(Grid->viewport(), Grid->visualItemRect(Grid->item(1, 1)).center());
    SimProgKey(Grid, Qt::Key_Return, QStringLiteral("\r"));
    QLineEdit* Cell = nullptr;
    for (QLineEdit* E : Grid->findChildren<QLineEdit*>())
      if (E->isVisible()) Cell = E;
    ASSERT_NE(Cell, nullptr);
    SimProgKey(Cell, Qt::Key_End);
    while (!Cell->text().isEmpty()) SimProgKey(Cell, Qt::Key_Backspace);
    for (const QChar C : QStringLiteral("0.5")) SimProgKey(Cell, Qt::Key_unknown, C);
    SimProgKey(Cell, Qt::Key_Return, QStringLiteral("\r"));
    SimProgPump();
    EXPECT_DOUBLE_EQ(SimProgNodes(*P)[1].first, 0.5);
    EXPECT_EQ(Grid->item(1, 1)->text(), QStringLiteral("0.5"));
  }
  {
    SCOPED_TRACE("the fit button");
    SimProgClick(P->ShowAllSpeedButton, P->ShowAllSpeedButton->rect().center());
    EXPECT_LE(P->XMin, -40);
    EXPECT_GE(P->XMax, 40);
    EXPECT_LT(P->XMax - P->XMin, 100);
  }
  const std::vector<std::pair<double, double>> Drawn = SimProgNodes(*P);
  {
    SCOPED_TRACE("the curve menu");
    // The middle of the second segment (a line).
    SimProgPump();
    SimProgRightClick(Plot, SimProgPlotPixel(*P, (Drawn[1].first + Drawn[2].first) / 2,
                                             (Drawn[1].second + Drawn[2].second) / 2));
    EXPECT_EQ(P->LastPopup, P->puCurve);
    SimProgChooseFromMenu(P->puCurve, QString::fromUtf8("Повернуть на &90 гр."));
    std::vector<std::pair<double, double>> Turned;
    for (const auto& [X, Y] : Drawn) Turned.emplace_back(-Y, X);
    EXPECT_TRUE(Near(SimProgNodes(*P), Turned, 1e-12));
  }
  {
    SCOPED_TRACE("the rotation button");
    bool Asked = false;
    SimProgAnswerModals(
        [&] {
          QMouseEvent Down(QEvent::MouseButtonPress, QPointF(4, 4),
                           P->HScaleSpeedButton->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
          QApplication::sendEvent(P->HScaleSpeedButton, &Down);
          QMouseEvent Up(QEvent::MouseButtonRelease, QPointF(4, 4),
                         P->HScaleSpeedButton->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                         Qt::NoButton, Qt::NoModifier);
          QApplication::sendEvent(P->HScaleSpeedButton, &Up);
        },
        [&](QWidget* M) {
          auto* R = dynamic_cast<TRotationForm*>(M);
          if (R == nullptr) return Refuse(M);
          Asked = true;
          SimProgKey(R->seAngle, Qt::Key_End);
          SimProgKey(R->seAngle, Qt::Key_Backspace);
          for (const QChar C : QStringLiteral("-90")) SimProgKey(R->seAngle, Qt::Key_unknown, C);
          SimProgClick(R->Button1, R->Button1->rect().center());
          SimProgClick(R->Button2, R->Button2->rect().center());
        });
    EXPECT_TRUE(Asked);
    EXPECT_TRUE(Near(SimProgNodes(*P), Drawn, 1e-9));
  }
  {
    SCOPED_TRACE("the background menu and Del");
    SimProgRightClick(Plot, SimProgPlotPixel(*P, 0, -20 * Pixel));
    EXPECT_EQ(P->LastPopup, P->puBackground);
    SimProgChooseFromMenu(P->puBackground, QString::fromUtf8("Выделить всё"));
    for (int32_t k = 1; k < P->Curves.Continuum(0)->Count(); ++k)
      EXPECT_TRUE(P->Curves.Continuum(0)->GetCurve(k)->Selected) << k;
    // The press in the plot gave the editor's keys their control.
    ASSERT_EQ(P->focusWidget(), P->btnForControl);
    int Questions = 0;
    SimProgAnswerModals([&] { SimProgKey(P->btnForControl, Qt::Key_Delete); },
                        [&](QWidget* M) {
                          ++Questions;
                          SimProgAnswerBox(M, "Yes");
                        });
    EXPECT_EQ(Questions, 1);
    EXPECT_EQ(P->Curves.Count(), 0);
  }
  {
    SCOPED_TRACE("the open button");
    // A copy of the installed wheel profile, so that no answer writes the
    // installation.
    const fs::path Wheel = Dir / "standard.wpf";
    fs::copy_file(fs::path(VX_SOURCE_ROOT) / "install" / "bin" / "Rw" / "prf" / "standard.wpf",
                  Wheel, fs::copy_options::overwrite_existing);
    SetFileDialogHook([&](const TFileDialogRequest&, std::string& Chosen) {
      Chosen = Wheel.string();
      return true;
    });
    // The deletion left the window changed: not saved.
    SimProgAnswerModals([&] { SimProgClick(P->btnParRead, P->btnParRead->rect().center()); },
                        [&](QWidget* M) { SimProgAnswerBox(M, "No"); });
    SetFileDialogHook({});
    ASSERT_EQ(P->Curves.Count(), 1);
    EXPECT_GT(P->Curves.Continuum(0)->Count(), 5);
    EXPECT_FALSE(P->Modified);
  }
  {
    SCOPED_TRACE("the point menu");
    // The profile read arrives selected; a click beside it leaves the
    // selection.
    TContinuum* C = P->Curves.Continuum(0);
    auto Selected = [&] {
      int N = 0;
      for (int32_t k = 1; k < C->Count(); ++k) N += C->GetCurve(k)->Selected;
      return N;
    };
    EXPECT_EQ(Selected(), C->Count() - 1);
    SimProgClick(Plot, QPoint(P->PlotLeft + 40, P->PlotTop + 5));
    EXPECT_EQ(Selected(), 0);
    TCurve* Node = C->GetCurve(C->Count() / 2);
    const bool Smooth = Node->Smooth();
    // (The view keeps its scales equal at each painting: the node's pixel
    // is taken once the view has settled.)
    SimProgPump();
    const QPoint At = SimProgPlotPixel(*P, Node->X(), Node->Y());
    SimProgMouse(Plot, QEvent::MouseMove, At, Qt::NoButton);
    EXPECT_EQ(P->HotNode, Node);
    SimProgRightClick(Plot, At);
    EXPECT_EQ(P->LastPopup, P->puPoint);
    SimProgChooseFromMenu(P->puPoint, QString::fromUtf8("Гладкость"));
    EXPECT_EQ(Node->Smooth(), !Smooth);
    // The mouse's place in the status bar.
    EXPECT_TRUE(P->StatusPanels[1]->text().startsWith(QStringLiteral("( ")))
        << P->StatusPanels[1]->text().toStdString();
  }
  {
    SCOPED_TRACE("a node dragged, a band drawn, the kind box and the clipboard keys");
    TContinuum* C = P->Curves.Continuum(0);
    SimProgPump();
    // An inner node dragged 10 pixels up.
    TCurve* Node = C->GetCurve(C->Count() / 2 + 1);
    const double Y = Node->Y();
    const double Unit = (P->YMax - P->YMin) / P->PlotHeight;
    const QPoint At = SimProgPlotPixel(*P, Node->X(), Node->Y());
    SimProgMouse(Plot, QEvent::MouseMove, At, Qt::NoButton);
    SimProgMouse(Plot, QEvent::MouseButtonPress, At, Qt::LeftButton);
    EXPECT_EQ(P->DragNode, Node);
    SimProgMouse(Plot, QEvent::MouseMove, At - QPoint(0, 5), Qt::LeftButton);
    SimProgMouse(Plot, QEvent::MouseMove, At - QPoint(0, 10), Qt::LeftButton);
    SimProgMouse(Plot, QEvent::MouseButtonRelease, At - QPoint(0, 10), Qt::NoButton);
    EXPECT_NEAR(Node->Y(), Y + 10 * Unit, 1.5 * Unit);
    // A band around the first three nodes selects their two segments.
    SimProgPump();
    int32_t X0, Y0, X2, Y2;
    P->WorldToPixel(X0, Y0, C->GetCurve(0)->X(), C->GetCurve(0)->Y());
    P->WorldToPixel(X2, Y2, C->GetCurve(2)->X(), C->GetCurve(2)->Y());
    const QRect Band = QRect(QPoint(X0, Y0), QPoint(X2, Y2)).normalized().adjusted(-4, -4, 4, 4);
    SimProgMouse(Plot, QEvent::MouseButtonPress, Band.topLeft(), Qt::LeftButton);
    SimProgMouse(Plot, QEvent::MouseMove, Band.center(), Qt::LeftButton);
    SimProgMouse(Plot, QEvent::MouseMove, Band.bottomRight(), Qt::LeftButton);
    SimProgMouse(Plot, QEvent::MouseButtonRelease, Band.bottomRight(), Qt::NoButton);
    std::vector<int32_t> Chosen;
    for (int32_t k = 1; k < C->Count(); ++k)
      if (C->GetCurve(k)->Selected) Chosen.push_back(k);
    EXPECT_EQ(Chosen, (std::vector<int32_t>{1, 2}));
    // The kind box, by a key: the selected segments take the kind shown.
    QComboBox* Kinds = P->CurveTypeComboBox;
    Kinds->setFocus();
    const int Start = Kinds->currentIndex();
    SimProgKey(Kinds, Start + 1 < Kinds->count() ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_NE(Kinds->currentIndex(), Start);
    const std::vector<std::string> Names = CurveKindNames();
    for (int32_t k : Chosen) {
      const int32_t Kind = CurveKindIndex(C->GetCurve(k)->Class());
      ASSERT_GE(Kind, 0);
      EXPECT_EQ(Names[static_cast<size_t>(Kind)], Kinds->currentText().toStdString()) << k;
    }
    // Ctrl+C copies the two segments; Ctrl+V, after the question whether
    // the profile is to be replaced, leaves them alone in the window.
    const std::vector<std::pair<double, double>> Copied = {
        {C->GetCurve(0)->X(), C->GetCurve(0)->Y()},
        {C->GetCurve(1)->X(), C->GetCurve(1)->Y()},
        {C->GetCurve(2)->X(), C->GetCurve(2)->Y()}};
    P->btnForControl->setFocus();
    auto Ctrl = [&](int Key) {
      for (const QEvent::Type T : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent E(T, Key, Qt::ControlModifier);
        QApplication::sendEvent(P->btnForControl, &E);
      }
    };
    Ctrl(Qt::Key_C);
    int Asked = 0;
    SimProgAnswerModals([&] { Ctrl(Qt::Key_V); },
                        [&](QWidget* M) {
                          ++Asked;
                          SimProgAnswerBox(M, "Yes");
                        });
    EXPECT_EQ(Asked, 1);
    ASSERT_EQ(P->Curves.Count(), 1);
    EXPECT_TRUE(Near(SimProgNodes(*P), Copied, 1e-9));
  }
  {
    SCOPED_TRACE("the profile type");
    for (const auto& [Text, Index] : {std::pair{"Рельс", 2}, std::pair{"Колесо", 1}}) {
      QRadioButton* B = nullptr;
      for (QRadioButton* R : P->rgProfileType->findChildren<QRadioButton*>())
        if (R->text() == QString::fromUtf8(Text)) B = R;
      ASSERT_NE(B, nullptr) << Text;
      SimProgTick(B);
      EXPECT_EQ(P->OpenDialog1.FilterIndex, Index) << Text;
    }
  }
  {
    SCOPED_TRACE("the derivative button");
    SimProgClick(P->btnDeriv1, P->btnDeriv1->rect().center());
    TVXVarGraphs* D = nullptr;
    for (QWidget* W : P->findChildren<QWidget*>())
      if (auto* G = dynamic_cast<TVXVarGraphs*>(W)) D = G;
    ASSERT_NE(D, nullptr);
    ASSERT_EQ(D->VariableCount(), 1);
    EXPECT_EQ(D->GetVariable(0)->Y.size(), 2001u);
    D->close();
  }
  {
    SCOPED_TRACE("the held buttons");
    struct THeld {
      THoldButton* TGraphWindow::*Button;
      const char* What;
      std::function<double()> Measure;
      int Sign;  // of the change while the button is held
    };
    const THeld Held[] = {
        {&TGraphWindow::HMoveSpeedButton, "X moves", [&] { return P->XMin; }, +1},
        {&TGraphWindow::VMoveSpeedButton, "Y moves", [&] { return P->YMin; }, -1},
        {&TGraphWindow::HVScaleSpeedButton, "both scale", [&] { return P->XMax - P->XMin; }, -1},
        {&TGraphWindow::LeftMoveSpeedButton, "left margin", [&] { return double(P->LeftMargin); },
         -1},
    };
    for (const THeld& H : Held) {
      SCOPED_TRACE(H.What);
      THoldButton* B = P->*H.Button;
      ASSERT_TRUE(B->isVisible() && B->isEnabled());
      const double Before = H.Measure();
      SimProgMouse(B, QEvent::MouseButtonPress, B->rect().center(), Qt::LeftButton);
      SimProgPumpUntil([] { return false; }, 120);
      SimProgMouse(B, QEvent::MouseButtonRelease, B->rect().center(), Qt::NoButton);
      const double After = H.Measure();
      EXPECT_GT(H.Sign * (After - Before), 0) << Before << " -> " << After;
      // Released, it stops.
      SimProgPumpUntil([] { return false; }, 80);
      EXPECT_EQ(H.Measure(), After);
    }
  }
  {
    SCOPED_TRACE("the frame button");
    SimProgClick(P->Mode2SpeedButton, P->Mode2SpeedButton->rect().center());
    EXPECT_EQ(P->MouseMode, 1);
    // A frame above the profile, where no segment takes the press; its
    // corners in the view as the press leaves it (the editor keeps the
    // scales equal at every painting).
    const QRect R(P->PlotLeft + 40, P->PlotTop + 5, 120, 40);
    SimProgMouse(Plot, QEvent::MouseButtonPress, R.topLeft(), Qt::LeftButton);
    EXPECT_TRUE(P->FrameDrawing);
    double X0, Y0, X1, Y1;
    P->PixelToWorld(R.left(), R.bottom(), X0, Y0);
    P->PixelToWorld(R.right(), R.top(), X1, Y1);
    for (const auto& Node : SimProgNodes(*P))
      ASSERT_LT(Node.second, Y0 - 5 * (P->YMax - P->YMin) / P->PlotHeight);
    SimProgMouse(Plot, QEvent::MouseMove, R.center(), Qt::LeftButton);
    SimProgMouse(Plot, QEvent::MouseMove, R.bottomRight(), Qt::LeftButton);
    SimProgMouse(Plot, QEvent::MouseButtonRelease, R.bottomRight(), Qt::NoButton);
    EXPECT_EQ(P->MouseMode, 0);
    // The frame's middle stays the middle (equal scales widen one axis).
    EXPECT_NEAR((P->XMin + P->XMax) / 2, (X0 + X1) / 2, (X1 - X0) / 50);
    EXPECT_NEAR((P->YMin + P->YMax) / 2, (Y0 + Y1) / 2, (Y1 - Y0) / 50);
    EXPECT_LT(P->XMax - P->XMin, 2 * (X1 - X0));
  }
  {
    SCOPED_TRACE("the view dialog");
    ASSERT_TRUE(P->GridVisible);
    SimProgAnswerModals(
        [&] { SimProgClick(P->OptionsSpeedButton, P->OptionsSpeedButton->rect().center()); },
        [&](QWidget* M) {
          auto* D = dynamic_cast<TGrWinParamFrm*>(M);
          if (D == nullptr) return Refuse(M);
          SimProgTick(D->Grid);
          SimProgClick(D->ApplyBtn, D->ApplyBtn->rect().center());
        });
    EXPECT_FALSE(P->GridVisible);
  }
  {
    SCOPED_TRACE("the copy button");
    QApplication::clipboard()->clear();
    SimProgAnswerModals(
        [&] { SimProgClick(P->CopySpeedButton, P->CopySpeedButton->rect().center()); },
        [&](QWidget* M) {
          auto* D = dynamic_cast<TGrWindCopyFrm*>(M);
          if (D == nullptr) return Refuse(M);
          SimProgClick(D->ClipBtn, D->ClipBtn->rect().center());
        });
    const QImage Copied = QApplication::clipboard()->image();
    EXPECT_EQ(Copied.size(), Plot->size());
  }
  {
    SCOPED_TRACE("Выйти");
    // The changed smoothness is not saved.
    int Asked = 0;
    SimProgAnswerModals([&] { SimProgClick(P->btnExit, P->btnExit->rect().center()); },
                        [&](QWidget* M) {
                          ++Asked;
                          SimProgAnswerBox(M, "No");
                        });
    EXPECT_EQ(Asked, 1);
    EXPECT_TRUE(SimProgPumpUntil([&] { return P.isNull(); }, 5000));
  }
  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

namespace {

// A right click on a row (or, for a negative Row, below the rows) of the
// list L: the row becomes the selection as the list's press makes it, and the
// list's menu comes with the context-menu event the click gives.
void SimProgListMenu(QTreeWidget* L, int Row) {
  QWidget* VP = L->viewport();
  const QPoint At = Row >= 0 ? L->visualItemRect(L->topLevelItem(Row)).center()
                             : QPoint(VP->width() / 2, VP->height() - 4);
  for (const QEvent::Type T : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent E(T, QPointF(At), VP->mapToGlobal(QPointF(At)), Qt::RightButton,
                  T == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(VP, &E);
  }
  QContextMenuEvent Menu(QContextMenuEvent::Mouse, At, VP->mapToGlobal(At));
  QApplication::sendEvent(VP, &Menu);
  SimProgPump();
}

// The item Text of the open menu M, or of its submenu Sub, chosen by
// clicks.
void SimProgChoose(QMenu* M, const char* Sub, const char* Text) {
  if (Sub != nullptr) {
    QMenu* S = nullptr;
    for (QAction* A : M->actions())
      if (A->menu() != nullptr && A->text() == QString::fromUtf8(Sub)) S = A->menu();
    ASSERT_NE(S, nullptr) << Sub;
    SimProgClick(M, M->actionGeometry(S->menuAction()).center());
    SimProgPumpUntil([&] { return S->isVisible(); }, 2000);
    M = S;
  }
  SimProgChooseFromMenu(M, QString::fromUtf8(Text));
}

std::vector<int> SimProgSelectedRows(QTreeWidget* L) {
  std::vector<int> R;
  for (int i = 0; i < L->topLevelItemCount(); ++i)
    if (L->topLevelItem(i)->isSelected()) R.push_back(i);
  return R;
}

int SimProgLineCount(const fs::path& File) {
  std::ifstream In(File);
  std::string Line;
  int N = 0;
  while (std::getline(In, Line))
    if (!Line.empty()) ++N;
  return N;
}

}  // namespace

namespace {

// A page of the variable wizard, the tree item picked on it (by its text;
// empty: the first element under the model; nullptr: none), a choice clicked
// in one of its groups (by its item index), and the variable it makes.
struct TSimProgWizardRow {
  QWidget* TVChoiceFrm::*Page;
  const char* Element;
  TChoiceGroup* TVChoiceFrm::*Group;
  int32_t Item;
  int32_t Kind, LocType;
  // The generated example the page is walked over; empty: the pendulum;
  // "@railway": the railway vehicle of the tests.
  const char* Example = "";
  int32_t Component = -1;  // when not negative, the variable's component
  // The sub-page of the page, chosen by its tab.
  QWidget* TVChoiceFrm::*SubPage = nullptr;
  // The component group, whose item Component is clicked.
  TChoiceGroup* TVChoiceFrm::*ComponentGroup = nullptr;
  // A field of the page and what is typed into it.
  QWidget* (*Field)(TVChoiceFrm&) = nullptr;
  const char* Typed = "";
  // The name typed into the name edit; then "Добавить" instead of
  // "Стандартные" makes the variable.
  const char* Name = "";
  int32_t IElem = -1;    // when not negative, the variable's element number
  double Point = NAN;    // when a number, the variable's Point1 x
  int32_t Leaf = -1;     // when not negative, the tree's leaf clicked, by position
  int32_t LocoRow = -1;  // when not negative, the railway list's row clicked
  double Value = NAN;    // when a number, the variable's value at the model's start
};

const TSimProgWizardRow SimProgWizardRows[] = {
    {&TVChoiceFrm::tsCoord, "", &TVChoiceFrm::DerTG, 1, 0, 1},
    {&TVChoiceFrm::tsReactions, "", &TVChoiceFrm::RRadioGroup1, 1, 2, 1},
    {&TVChoiceFrm::tsRelAngularVar, "bob", &TVChoiceFrm::AngVTypeGroup, 1, 10, 1},
    {&TVChoiceFrm::tsRelLinVar, "bob", &TVChoiceFrm::RLinVarRG1, 2, 11, 2},
    {&TVChoiceFrm::tsIdentifiers, "", nullptr, 0, 14, 0},
    // The spring of the spring and block: its force's z component.
    {&TVChoiceFrm::tsBFrc, "spring", &TVChoiceFrm::RGBFrc1, 2, 8, 0, "spring_mass", 2},
    // The elements of every family of the model of all families. The push
    // of 0.5 k = 500 along the ground's z acts on its second body, the
    // ground; the block, its first body, takes -500.
    {.Page = &TVChoiceFrm::tsAFrc,
     .Element = "push",
     .Group = &TVChoiceFrm::RGAFrc1,
     .Item = 0,
     .Kind = 7,
     .LocType = 0,
     .Example = "all_families",
     .Component = 2,
     .ComponentGroup = &TVChoiceFrm::RGAFrc2,
     .Name = "Fpush",
     .IElem = 1,
     .Value = -500},
    // The moment of the track's springs, unstretched at the start.
    {.Page = &TVChoiceFrm::tsJFrc,
     .Element = "track",
     .Group = &TVChoiceFrm::rgJFrcType,
     .Item = 1,
     .Kind = 21,
     .LocType = 1,
     .Example = "all_families",
     .Component = 3,
     .ComponentGroup = &TVChoiceFrm::rgJFrcComponent,
     .IElem = 3,
     .Value = 0},
    {.Page = &TVChoiceFrm::tsLFrc,
     .Element = "bushing",
     .Group = &TVChoiceFrm::grLfrcType,
     .Item = 2,
     .Kind = 9,
     .LocType = 2,
     .Example = "all_families",
     .Component = 2,
     .ComponentGroup = &TVChoiceFrm::RGLFrc1,
     .IElem = 1},
    {.Page = &TVChoiceFrm::tsGearing,
     .Element = "coil",
     .Group = &TVChoiceFrm::gbSFrcLocalType,
     .Item = 1,
     .Kind = 15,
     .LocType = 1,
     .Example = "all_families",
     .IElem = 1},
    // The slide's coordinate before a run.
    {.Page = &TVChoiceFrm::tsCoord,
     .Element = "",
     .Group = &TVChoiceFrm::DerTG,
     .Item = 0,
     .Kind = 0,
     .LocType = 0,
     .Example = "all_families",
     .IElem = 1,
     .Value = 0.2},
    // The floor's main vector on the block: none, the block stands 0.2 up
    // its slide and its corners 0.1 above the floor (at zero coordinates
    // they would sink 0.1 into it: 4 x 1e4 x 0.1).
    {.Page = &TVChoiceFrm::tsContactForce,
     .Element = "floor",
     .Group = &TVChoiceFrm::grCSingleFrcType,
     .Item = 0,
     .Kind = 17,
     .LocType = 0,
     .Example = "all_families",
     .Component = 3,
     .SubPage = &TVChoiceFrm::tsCSingleFrc,
     .ComponentGroup = &TVChoiceFrm::rgCFrcComponent,
     .IElem = 1,
     .Value = 0},
    {.Page = &TVChoiceFrm::tsContactForce,
     .Element = "all_families.block",
     .Group = &TVChoiceFrm::rgContactVariable,
     .Item = 2,
     .Kind = 16,
     .LocType = 2,
     .Example = "all_families",
     .Component = 0,
     .SubPage = &TVChoiceFrm::tsBodyContact,
     .ComponentGroup = &TVChoiceFrm::rgCFrcComponent,
     .Field = [](TVChoiceFrm& W) -> QWidget* { return W.edCFrcPointX; },
     .Typed = "0.125",
     .Point = 0.125},
    {.Page = &TVChoiceFrm::tsUvars,
     .Element = nullptr,
     .Group = nullptr,
     .Item = 0,
     .Kind = 4,
     .LocType = 0,
     .Example = "all_families",
     .SubPage = &TVChoiceFrm::tsUserVars,
     .Field = [](TVChoiceFrm& W) -> QWidget* { return W.seUserVars; },
     .Typed = "7",
     .Name = "u7",
     .IElem = 7},
    // The vector the model's library announces (below), by its name.
    {.Page = &TVChoiceFrm::tsUvars,
     .Element = "wind",
     .Group = nullptr,
     .Item = 0,
     .Kind = 18,
     .LocType = 0,
     .Example = "all_families",
     .SubPage = &TVChoiceFrm::tsUserVectors,
     .IElem = 1},
    // The railway vehicle: the first wheelset's right wheel and a quantity of
    // the list, and the track's frame.
    {.Page = &TVChoiceFrm::tsLoco,
     .Element = nullptr,
     .Group = nullptr,
     .Item = 0,
     .Kind = 12,
     .LocType = -1,
     .Example = "@railway",
     .Component = 1,
     .IElem = 1,
     .Leaf = 4,
     .LocoRow = 3},
    {.Page = &TVChoiceFrm::tsLocoRelativeTrack,
     .Element = "",
     .Group = &TVChoiceFrm::rgTrackKinemType,
     .Item = 1,
     .Kind = 22,
     .LocType = 1,
     .Example = "@railway",
     .Component = 1,
     .ComponentGroup = &TVChoiceFrm::rgTrackKinemComponent,
     .Field = [](TVChoiceFrm& W) -> QWidget* { return W.seRTX; },
     .Typed = "0.25",
     .Point = 0.25},
};

// The radio button of item Index of G.
QRadioButton* SimProgChoice(TChoiceGroup* G, int32_t Index) {
  const QString Text = G->Items().value(Index);
  for (QRadioButton* B : G->findChildren<QRadioButton*>())
    if (B->text() == Text) return B;
  return nullptr;
}

// The first item of T's model branch that has no children.
QTreeWidgetItem* SimProgFirstLeaf(QTreeWidget* T, const char* Text) {
  for (QTreeWidgetItemIterator It(T); *It; ++It)
    if ((*It)->childCount() == 0 && (*It)->parent() != nullptr &&
        (*Text == 0 || (*It)->text(0) == QString::fromUtf8(Text)))
      return *It;
  return nullptr;
}

}  // namespace

// The variable wizard of the main window ("Мастер переменных") by the mouse
// alone, over the generated pendulum: on each page a click on its button,
// on an element of its tree and on a choice of its groups, then on
// "Стандартные" makes the variable of that choice in the list below; the
// list's menu, opened by a right click, selects all, deletes the selected
// and clears the list, and the Del key deletes the selected entries. The
// pages of elements the pendulum lacks are walked the same way over examples
// that have them (the bipolar forces; applied, joint, linear, special and
// contact forces, user variables and vectors over the model of all
// families; the railway quantities and the track's frame over the railway
// vehicle), with fields filled by keys and a name typed before "Добавить";
// the variable made is checked by its element, quantity and component, and
// by its value at the start against the hand value where one is plain.
TEST_F(SimulProgramWindowsTest, TheVariableWizardByTheMouse) {
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum);
  TSimulationForm& F = *Form;
  Trigger(F, "miMasterVar");
  auto* W = dynamic_cast<TVChoiceFrm*>(Find(F, SimProgIs<TVChoiceFrm>));
  ASSERT_NE(W, nullptr);
  auto* Frame = qobject_cast<QMdiSubWindow*>(W->parentWidget());
  ASSERT_NE(Frame, nullptr);
  F.MdiArea->setActiveSubWindow(Frame);
  SimProgPump();
  // The rows of one window: those of the pendulum here, the others below.
  auto Walk = [&](TVChoiceFrm* W, const TSimProgWizardRow& Row) {
    QWidget* Page = W->*Row.Page;
    SCOPED_TRACE(W->pcData->tabText(W->pcData->indexOf(Page)).toStdString());
    ASSERT_TRUE(W->pcData->isTabVisible(W->pcData->indexOf(Page)));
    QToolButton* PageButton = W->pcDataBar->Button(W->pcData->indexOf(Page));
    ASSERT_NE(PageButton, nullptr);
    SimProgClick(PageButton, PageButton->rect().center());
    SimProgPump();
    ASSERT_EQ(W->pcData->currentWidget(), Page);
    if (Row.SubPage != nullptr) {
      QWidget* Sub = W->*Row.SubPage;
      auto* Tabs = qobject_cast<QTabWidget*>(Sub->parentWidget()->parentWidget());
      ASSERT_NE(Tabs, nullptr);
      ASSERT_TRUE(Tabs->isTabVisible(Tabs->indexOf(Sub)));
      SimProgClickTab(Tabs, Sub);
      ASSERT_EQ(Tabs->currentWidget(), Sub);
    }
    QTreeWidget* Tree = W->ElementTree->TreeView1;
    ASSERT_TRUE(Tree->isVisible());
    QTreeWidgetItem* Leaf = nullptr;
    if (Row.Leaf >= 0) {
      ASSERT_NE(Tree->topLevelItem(0), nullptr);
      Leaf = Tree->topLevelItem(0)->child(Row.Leaf);
    } else if (Row.Element != nullptr) {
      Leaf = SimProgFirstLeaf(Tree, Row.Element);
    }
    if (Row.Leaf >= 0 || Row.Element != nullptr) {
      ASSERT_NE(Leaf, nullptr) << Row.Element;
      Tree->scrollToItem(Leaf);
      SimProgClick(Tree->viewport(), Tree->visualItemRect(Leaf).center());
      EXPECT_EQ(Tree->currentItem(), Leaf);
    }
    if (Row.Group != nullptr) {
      QRadioButton* B = SimProgChoice(W->*Row.Group, Row.Item);
      ASSERT_NE(B, nullptr);
      ASSERT_TRUE(B->isVisible());
      SimProgTick(B);
      SimProgPump();
      EXPECT_TRUE(B->isChecked());
    }
    if (Row.ComponentGroup != nullptr) {
      QRadioButton* B = SimProgChoice(W->*Row.ComponentGroup, Row.Component);
      ASSERT_NE(B, nullptr);
      ASSERT_TRUE(B->isVisible());
      SimProgTick(B);
      EXPECT_TRUE(B->isChecked());
    }
    int32_t LocType = Row.LocType;
    if (Row.LocoRow >= 0) {
      QTreeWidgetItem* R = W->lvLoco->topLevelItem(Row.LocoRow);
      ASSERT_NE(R, nullptr);
      ASSERT_FALSE(R->text(0).isEmpty());
      W->lvLoco->scrollToItem(R);
      SimProgClick(W->lvLoco->viewport(), W->lvLoco->visualItemRect(R).center());
      EXPECT_EQ(W->lvLoco->currentItem(), R);
      LocType = RailwayQuantityRow(Row.LocoRow).Code;
    }
    if (Row.Field != nullptr) {
      QWidget* Field = Row.Field(*W);
      ASSERT_TRUE(SimProgFocus(Field));
      SimProgTypeOver(W, Field, QString::fromUtf8(Row.Typed));
      SimProgKey(QApplication::focusWidget(), Qt::Key_Tab);
    }
    const int32_t Before = W->ContainerCount();
    QPushButton* Add = *Row.Name != 0 ? W->AddBtn : W->AddStdBtn;
    if (*Row.Name != 0) {
      ASSERT_TRUE(SimProgFocus(W->VIdentEdit->Edit));
      SimProgTypeOver(W, W->VIdentEdit->Edit, QString::fromUtf8(Row.Name));
    }
    ASSERT_TRUE(Add->isEnabled());
    SimProgAnswerModals([&] { SimProgClick(Add, Add->rect().center()); },
                        [&](QWidget* M) { Refuse(M); });
    ASSERT_EQ(W->ContainerCount(), Before + 1)
        << (Leaf != nullptr ? Leaf->text(0).toStdString() : std::string())
        << (Unexpected.empty() ? "" : ": " + Unexpected.back());
    const TVariableInfo& I = *W->ContainerVariable(W->ContainerCount() - 1)->Info();
    EXPECT_EQ(I.Kind, Row.Kind);
    EXPECT_EQ(I.LocType, LocType);
    if (Row.Component >= 0) {
      EXPECT_EQ(I.Component, Row.Component);
    }
    if (Row.IElem >= 0) {
      EXPECT_EQ(I.IElem, Row.IElem);
    }
    if (!std::isnan(Row.Point)) {
      EXPECT_EQ(I.Point1[0], Row.Point);
    }
    if (*Row.Name != 0) {
      EXPECT_EQ(I.Name, Row.Name);
    } else {
      EXPECT_EQ(I.Name, W->VIdentEdit->text().toStdString());
    }
    if (!std::isnan(Row.Value)) {
      TVariableInfo Copy;
      Copy.AssignFrom(I, -1);
      TVector3 V{};
      EXPECT_NEAR(GetVariableValue(Copy, V), Row.Value, 1e-9) << I.Name;
    }
  };
  int32_t Rows = 0;
  for (const TSimProgWizardRow& Row : SimProgWizardRows)
    if (*Row.Example == 0) {
      Walk(W, Row);
      ++Rows;
    }
  const int32_t Made = W->ContainerCount();
  ASSERT_EQ(Made, Rows);
  QTreeWidget* L = W->Container;
  auto Menu = [&](int Row, const char* Text) {
    SimProgListMenu(L, Row);
    SimProgChoose(W->pmContainer, nullptr, Text);
  };
  Menu(0, W->miSelectAll->text().toUtf8().constData());
  EXPECT_EQ(static_cast<int32_t>(SimProgSelectedRows(L).size()), Made);
  // One entry of the selection left: the menu deletes it, Del the next.
  SimProgClick(L->viewport(), L->visualItemRect(L->topLevelItem(0)).center());
  ASSERT_EQ(SimProgSelectedRows(L), std::vector<int>{0});
  Menu(0, W->miDelete->text().toUtf8().constData());
  EXPECT_EQ(W->ContainerCount(), Made - 1);
  SimProgClick(L->viewport(), L->visualItemRect(L->topLevelItem(0)).center());
  SimProgKey(L, Qt::Key_Delete);
  EXPECT_EQ(W->ContainerCount(), Made - 2);
  Menu(0, W->miClear->text().toUtf8().constData());
  EXPECT_EQ(W->ContainerCount(), 0);
  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();

  // The pages of elements the pendulum has not, over the examples that have
  // them, each example in the wizard of its own main window.
  std::vector<std::string> Examples;
  for (const TSimProgWizardRow& Row : SimProgWizardRows)
    if (*Row.Example != 0 &&
        std::find(Examples.begin(), Examples.end(), Row.Example) == Examples.end())
      Examples.push_back(Row.Example);
  for (const std::string& Example : Examples) {
    SCOPED_TRACE(Example);
    fs::path M;
    if (Example == "@railway") {
      M = CopyModel(TSimProgModel::Railway);
    } else {
      M = Dir / "Models" / Example;
      fs::remove_all(M);
      fs::create_directories(M.parent_path());
      fs::copy(GeneratedExample(Example), M, fs::copy_options::recursive);
    }
    std::unique_ptr<TSimulationForm> Other = StartWindow(M);
    ASSERT_TRUE(MainObject.IsOpen());
    // A user vector, as a model's library announces one through its service.
    const double Tag = 0;
    if (Example == "all_families") VxService::AddUserVector("wind", &Tag);
    Trigger(*Other, "miMasterVar");
    auto* V = dynamic_cast<TVChoiceFrm*>(Find(*Other, SimProgIs<TVChoiceFrm>));
    ASSERT_NE(V, nullptr);
    for (const TSimProgWizardRow& Row : SimProgWizardRows)
      if (Row.Example == Example) Walk(V, Row);
    SimProgAnswerModals([&] { Other->close(); }, SimProgDismiss);
    Other.reset();
    UserVectors.clear();
    EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
  }
}

// The menu of the variable wizard's operation grid, by right clicks and
// clicks: two sums from the palette, then "Вставить строку" puts an empty
// line before the line under the pointer, "Удалить оператор (строку)" is
// disabled over the header row and deletes the line under the pointer after
// its question, and "Очистить все" empties the list after its question (No
// keeps it).
TEST_F(SimulProgramWindowsTest, TheOperationGridsMenuByTheMouse) {
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum);
  TSimulationForm& F = *Form;
  Trigger(F, "miMasterVar");
  auto* W = dynamic_cast<TVChoiceFrm*>(Find(F, SimProgIs<TVChoiceFrm>));
  ASSERT_NE(W, nullptr);
  QToolButton* Page = W->pcDataBar->Button(W->pcData->indexOf(W->tsExpression));
  SimProgClick(Page, Page->rect().center());
  SimProgPump();
  TExprForm& X = *W->ExprForm;
  TExprGridView* G = X.ExprGrid;
  ASSERT_TRUE(G->isVisible());
  TOperatFrm& Palette = *X.Palette;
  SimProgClickTab(Palette.pcOperations, Palette.pcOperations->widget(
                                            SimProgPageOf(Palette.pcOperations, Palette.BtnPlus)));
  auto Cell = [&](int Row) { return G->visualRect(G->model()->index(Row, 0)).center(); };
  for (int k = 0; k < 2; ++k) {
    SimProgClick(G->viewport(), Cell(X.List->Count() + 1));
    SimProgClick(Palette.BtnPlus, Palette.BtnPlus->rect().center());
  }
  ASSERT_EQ(X.List->Count(), 2);
  const std::string Second = X.List->Line(1)->Name;
  // The grid's menu at Row, handed to Act once it shows; a question that
  // follows is answered Answer.
  auto Menu = [&](int Row, const std::function<void(QMenu*)>& Act, const char* Answer) {
    QTimer T;
    T.setInterval(20);
    bool Shown = false;
    QObject::connect(&T, &QTimer::timeout, [&] {
      auto* M = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (M != X.PopupMenu1 || Shown) return;
      Shown = true;
      Act(M);
    });
    T.start();
    const QPoint At = Cell(Row);
    SimProgAnswerModals(
        [&] {
          QContextMenuEvent E(QContextMenuEvent::Mouse, At, G->viewport()->mapToGlobal(At));
          QApplication::sendEvent(G->viewport(), &E);
          SimProgPump();
        },
        [&](QWidget* M) { SimProgAnswerBox(M, Answer); });
    T.stop();
    EXPECT_TRUE(Shown);
  };
  auto Click = [](QAction* A) {
    return [A](QMenu* M) { SimProgClick(M, M->actionGeometry(A).center()); };
  };
  {
    SCOPED_TRACE("Вставить строку");
    Menu(2, Click(X.NInsertLine), "Yes");
    ASSERT_EQ(X.List->Count(), 3);
    EXPECT_EQ(X.List->Line(1)->Code, ocEmpty);
    EXPECT_EQ(X.List->Line(2)->Name, Second);
  }
  {
    SCOPED_TRACE("Удалить оператор (строку)");
    bool Enabled = true;
    Menu(
        0,
        [&](QMenu* M) {
          Enabled = X.NDelLine->isEnabled();
          M->close();
        },
        "Yes");
    EXPECT_FALSE(Enabled);
    Menu(2, Click(X.NDelLine), "Yes");
    ASSERT_EQ(X.List->Count(), 2);
    EXPECT_EQ(X.List->Line(1)->Name, Second);
  }
  {
    SCOPED_TRACE("Очистить все");
    Menu(1, Click(X.NClear), "No");
    EXPECT_EQ(X.List->Count(), 2);
    Menu(1, Click(X.NClear), "Yes");
    EXPECT_EQ(X.List->Count(), 0);
  }
  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// The identifier macros editor ("Макросы идентификаторов..." of the main
// window's menu) by the mouse and keys over the pendulum, which has no macro
// yet: the editor starts a macro and asks for its identifiers at once, where
// "l" goes over by a click and the button that moves it; values typed into
// the two value sets, a third set added from the grid's menu as a copy of
// the clicked one and renamed through the menu's question, and "Принять"
// writes the model's "macros" file.
TEST_F(SimulProgramWindowsTest, TheIdentifierMacrosEditorByTheMouseAndKeys) {
  fs::path Model;
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum, &Model);
  TSimulationForm& F = *Form;
  fs::remove(Model / "macros");
  QAction* Item = F.Item("miIdentMacros");
  ASSERT_NE(Item, nullptr);
  ASSERT_TRUE(Item->isEnabled());
  bool Chosen = false, Edited = false, Renamed = false;
  std::string Way;
  // Text typed into the cell (1, Col) of the grid G, then Enter.
  auto Type = [](QTableWidget* G, int Col, const QString& Text) {
    SimProgClick(G->viewport(), G->visualItemRect(G->item(1, Col)).center());
    SimProgKey(G, Qt::Key_unknown, Text.left(1));
    QLineEdit* E = nullptr;
    for (QLineEdit* L : G->findChildren<QLineEdit*>())
      if (L->isVisible()) E = L;
    ASSERT_NE(E, nullptr);
    E->selectAll();
    for (const QChar C : Text) SimProgKey(E, Qt::Key_unknown, C);
    SimProgKey(E, Qt::Key_Return, QStringLiteral("\r"));
  };
  SimProgAnswerModals(
      [&] { Way = SimProgChooseAction(F, Item); },
      [&](QWidget* M) {
        if (auto* D = dynamic_cast<TDualListDialog*>(M)) {
          const QList<QListWidgetItem*> L =
              D->List1->findItems(QStringLiteral("l"), Qt::MatchExactly);
          ASSERT_EQ(L.size(), 1);
          SimProgClick(D->List1->viewport(), D->List1->visualItemRect(L[0]).center());
          SimProgClick(D->IncBtn, D->IncBtn->rect().center());
          EXPECT_EQ(D->RightItems(), QStringList{QStringLiteral("l")});
          Chosen = true;
          SimProgClick(D->OkBtn, D->OkBtn->rect().center());
          return;
        }
        auto* E = dynamic_cast<TIdentMacrosForm*>(M);
        if (E == nullptr) return Refuse(M);
        if (!Chosen || Edited) return;
        Edited = true;
        QTableWidget* G = E->StringGrid;
        ASSERT_EQ(G->rowCount(), 2);
        ASSERT_EQ(G->columnCount(), 3);
        Type(G, 1, QStringLiteral("0.5"));
        Type(G, 2, QStringLiteral("2"));
        // The grid's menu on a cell of value set Col.
        auto Menu = [&](int Col, QAction* A) {
          const QPoint At = G->visualItemRect(G->item(1, Col)).center();
          QMouseEvent Press(QEvent::MouseButtonPress, QPointF(At),
                            G->viewport()->mapToGlobal(QPointF(At)), Qt::RightButton,
                            Qt::RightButton, Qt::NoModifier);
          QApplication::sendEvent(G->viewport(), &Press);
          ASSERT_TRUE(SimProgPumpUntil([&] { return E->PopupMenu1->isVisible(); }, 2000));
          SimProgClick(E->PopupMenu1, E->PopupMenu1->actionGeometry(A).center());
          SimProgPump();
        };
        // On the second set it adds a copy of it; the copy is renamed in the
        // question that "Переименовать..." asks.
        Menu(2, E->miAddMacrosValue);
        ASSERT_EQ(G->columnCount(), 4);
        // The question comes while this answer runs: a timer of its own
        // answers it, typing the name and clicking OK.
        int Tries = 0;
        std::function<void()> Rename = [&] {
          auto* S = dynamic_cast<TStringEditForm*>(QApplication::activeModalWidget());
          if (S == nullptr) {
            if (++Tries < 250) QTimer::singleShot(20, Rename);
            return;
          }
          S->Edit->selectAll();
          for (const QChar C : QString::fromUtf8("тяжёлый"))
            SimProgKey(S->Edit, Qt::Key_unknown, C);
          Renamed = true;
          SimProgClick(S->BitBtn1, S->BitBtn1->rect().center());
        };
        QTimer::singleShot(20, Rename);
        Menu(3, E->miRename);
        EXPECT_EQ(G->item(0, 3)->text(), QString::fromUtf8("тяжёлый"));
        SimProgClick(E->btnOK, E->btnOK->rect().center());
      });
  EXPECT_FALSE(Way.empty());
  EXPECT_TRUE(Edited);
  TOOList Read;
  LoadIdentMacros(Model / "macros", Read);
  ASSERT_EQ(Read.Count(), 1);
  auto* M = dynamic_cast<TIdentMacros*>(Read.Get(0));
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->Name, LoadString(821) + "1");
  EXPECT_EQ(M->Identifiers, TStrings{"l"});
  EXPECT_TRUE(Renamed);
  ASSERT_EQ(M->ValueNames.size(), 3u);
  EXPECT_EQ(M->ValueNames[2], "тяжёлый");
  EXPECT_EQ(M->Values, (std::vector<std::vector<double>>{{0.5}, {2}, {2}}));
  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// The identifier macros editor's own buttons and name box over the
// pendulum with one macro ("lengths"): "Добавить макрос" starts a second
// macro whose identifiers are chosen at once, its name typed over in the
// name box and Enter names it, values typed into its grid; the first macro
// chosen in the name box's list, "Удалить макрос" asks and deletes it;
// "Принять" writes the "macros" file with the one macro left, and the
// inspector's "Выполнить макрос" applies its value set at once.
TEST_F(SimulProgramWindowsTest, TheIdentifierMacrosEditorsButtonsAndNameBoxReachTheInspector) {
  const fs::path Model = CopyModel(TSimProgModel::Pendulum);
  {
    TOOList Macros;
    auto* L = new TIdentMacros;
    L->Name = "lengths";
    L->Identifiers = {"l"};
    L->ValueNames = {"short"};
    L->Values = {{0.5}};
    Macros.Add(L);
    ASSERT_TRUE(SaveIdentMacros(Model / "macros", Macros));
  }
  std::unique_ptr<TSimulationForm> Form = StartWindow(Model);
  ASSERT_NE(Form, nullptr);
  TSimulationForm& F = *Form;
  ASSERT_TRUE(MainObject.IsOpen());
  // The dialogs the editor opens while its own answer runs: the choice of
  // identifiers ("l" moved over) and the question before a deletion
  // ("OK"), each noted.
  std::vector<std::string> Inner;
  QTimer InnerAnswers;
  InnerAnswers.setInterval(20);
  QPointer<QWidget> InnerLast;
  QObject::connect(&InnerAnswers, &QTimer::timeout, [&] {
    QWidget* M = QApplication::activeModalWidget();
    if (M == nullptr || M == InnerLast.data() || !M->isVisible()) return;
    if (auto* D = dynamic_cast<TDualListDialog*>(M)) {
      InnerLast = M;
      Inner.push_back("choice");
      const QList<QListWidgetItem*> L = D->List1->findItems(QStringLiteral("l"), Qt::MatchExactly);
      if (L.size() == 1) {
        SimProgClick(D->List1->viewport(), D->List1->visualItemRect(L[0]).center());
        SimProgClick(D->IncBtn, D->IncBtn->rect().center());
      }
      SimProgClick(D->OkBtn, D->OkBtn->rect().center());
    } else if (auto* B = qobject_cast<QMessageBox*>(M)) {
      InnerLast = M;
      Inner.push_back(B->text().toStdString());
      SimProgAnswerBox(M, "OK");
    }
  });
  bool Edited = false;
  std::string Way;
  SimProgAnswerModals(
      [&] { Way = SimProgChooseAction(F, F.Item("miIdentMacros")); },
      [&](QWidget* M) {
        auto* E = dynamic_cast<TIdentMacrosForm*>(M);
        if (E == nullptr || Edited) return Refuse(M);
        Edited = true;
        QComboBox* Names = E->cbCurrentMacrosName;
        ASSERT_EQ(Names->count(), 1);
        InnerAnswers.start();
        {
          SCOPED_TRACE("Добавить макрос");
          SimProgClick(E->btnAddMacros, E->btnAddMacros->rect().center());
          SimProgPump();
          EXPECT_EQ(Inner, std::vector<std::string>{"choice"});
          ASSERT_EQ(Names->count(), 2);
          EXPECT_EQ(Names->currentIndex(), 1);
          EXPECT_EQ(Names->currentText().toStdString(), LoadString(821) + "1");
          EXPECT_EQ(E->Current, 1);
          ASSERT_EQ(E->StringGrid->rowCount(), 2);
          EXPECT_EQ(E->StringGrid->item(1, 0)->text(), QStringLiteral("l"));
        }
        {
          SCOPED_TRACE("the name box: loads typed, Enter");
          QLineEdit* Edit = Names->lineEdit();
          ASSERT_NE(Edit, nullptr);
          SimProgClick(Edit, Edit->rect().center());
          SimProgKey(Edit, Qt::Key_End);
          while (!Edit->text().isEmpty()) SimProgKey(Edit, Qt::Key_Backspace);
          for (const QChar C : QStringLiteral("loads")) SimProgKey(Edit, Qt::Key_unknown, C);
          SimProgKey(Edit, Qt::Key_Return, QStringLiteral("\r"));
          EXPECT_EQ(E->CurrentMacro()->Name, "loads");
          EXPECT_EQ(Names->itemText(1), QStringLiteral("loads"));
          EXPECT_EQ(Names->count(), 2);
        }
        {
          SCOPED_TRACE("values typed into the new macro's two sets");
          QTableWidget* G = E->StringGrid;
          ASSERT_EQ(G->columnCount(), 3);
          for (int Col : {1, 2}) {
            const QString V = QString::number(Col + 2);
            SimProgClick(G->viewport(), G->visualItemRect(G->item(1, Col)).center());
            SimProgKey(G, Qt::Key_unknown, V);
            QLineEdit* Cell = nullptr;
            for (QLineEdit* L : G->findChildren<QLineEdit*>())
              if (L->isVisible()) Cell = L;
            ASSERT_NE(Cell, nullptr);
            Cell->selectAll();
            SimProgKey(Cell, Qt::Key_unknown, V);
            SimProgKey(Cell, Qt::Key_Return, QStringLiteral("\r"));
            SimProgPump();  // the editor's text goes to its cell after the key
          }
          EXPECT_EQ(E->CurrentMacro()->Values, (std::vector<std::vector<double>>{{3}, {4}}));
        }
        {
          SCOPED_TRACE("the name box's list: lengths");
          SimProgClick(Names, QPoint(Names->width() - 6, Names->height() / 2));
          QAbstractItemView* List = Names->view();
          ASSERT_TRUE(SimProgPumpUntil([&] { return List->isVisible(); }, 3000));
          // The first name taken with the keys in the open list.
          SimProgKey(List, Qt::Key_Home);
          SimProgKey(List, Qt::Key_Return, QStringLiteral("\r"));
          SimProgPump();
          EXPECT_FALSE(List->isVisible());
          EXPECT_EQ(E->Current, 0);
          EXPECT_EQ(Names->currentText(), QStringLiteral("lengths"));
          EXPECT_EQ(E->StringGrid->item(1, 1)->text(), QStringLiteral("0.5"));
        }
        {
          SCOPED_TRACE("Удалить макрос");
          SimProgClick(E->btnDeleteMacros, E->btnDeleteMacros->rect().center());
          SimProgPump();
          ASSERT_EQ(Inner.size(), 2u);
          EXPECT_EQ(Inner[1], FormatUiText(LoadString(820), {"lengths"}));
          ASSERT_EQ(Names->count(), 1);
          EXPECT_EQ(Names->itemText(0), QStringLiteral("loads"));
          EXPECT_EQ(E->CurrentMacro()->Name, "loads");
        }
        InnerAnswers.stop();
        SimProgClick(E->btnOK, E->btnOK->rect().center());
      });
  EXPECT_FALSE(Way.empty());
  EXPECT_TRUE(Edited);
  TOOList Read;
  LoadIdentMacros(Model / "macros", Read);
  ASSERT_EQ(Read.Count(), 1);
  auto* M = dynamic_cast<TIdentMacros*>(Read.Get(0));
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->Name, "loads");
  EXPECT_EQ(M->Identifiers, TStrings{"l"});
  EXPECT_EQ(M->Values, (std::vector<std::vector<double>>{{3}, {4}}));

  // The inspector's identifier page applies the macro as accepted.
  QWidget* Run = SimProgToolButton(F, "tbtnSimulationRun");
  ASSERT_NE(Run, nullptr);
  SimProgClick(Run, Run->rect().center());
  SimProgPump();
  QPointer<TIntegrationForm> I = IntegrationForm;
  ASSERT_FALSE(I.isNull());
  SimProgClickTab(I->pcIntegrator, I->tsIdentifiers);
  TIdentifier* Length = MainObject.Model()->Identifiers->FindByName("l");
  ASSERT_NE(Length, nullptr);
  ASSERT_NE(Length->GetValue(), 3);
  ASSERT_TRUE(I->btnParMacros->isEnabled());
  QStringList Offered;
  SimProgAnswerModals(
      [&] {
        QTest::mouseClick(I->btnParMacros, Qt::LeftButton);
        ASSERT_TRUE(SimProgPumpUntil([&] { return I->puParMacros->isVisible(); }, 3000));
        QMenu* Menu = I->puParMacros;
        for (QAction* A : Menu->actions()) Offered << A->text();
        ASSERT_EQ(Offered, QStringList{QStringLiteral("loads")});
        QAction* Loads = Menu->actions()[0];
        SimProgClick(Menu, Menu->actionGeometry(Loads).center());
        QMenu* Sets = Loads->menu();
        ASSERT_NE(Sets, nullptr);
        ASSERT_TRUE(SimProgPumpUntil([&] { return Sets->isVisible(); }, 3000));
        ASSERT_FALSE(Sets->actions().isEmpty());
        SimProgClick(Sets, Sets->actionGeometry(Sets->actions()[0]).center());
        SimProgPump();
      },
      [&](QWidget* W) {
        if (auto* L = dynamic_cast<TListForm*>(W)) {
          QTest::mouseClick(L->btnAccept, Qt::LeftButton);
          return;
        }
        Refuse(W);
      });
  EXPECT_EQ(Length->GetValue(), 3);
  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

namespace {

// The answer Text to an input dialog M: its field emptied and Text typed
// with keys, then Enter.
void SimProgAnswerInput(QWidget* M, const QString& Text) {
  auto* E = M->findChild<QLineEdit*>();
  ASSERT_NE(E, nullptr) << M->metaObject()->className();
  SimProgKey(E, Qt::Key_End);
  while (!E->text().isEmpty()) SimProgKey(E, Qt::Key_Backspace);
  for (const QChar C : Text) SimProgKey(E, Qt::Key_unknown, C);
  SimProgKey(E, Qt::Key_Return, QStringLiteral("\r"));
}

}  // namespace

// The window of a variable list ("Список переменных") by the mouse and the
// keys: "+" adds a page under the name typed into its question, the rename
// button renames it, "−" deletes it; "Открыть" reads a list whose joints the
// model no longer has under their names, and the correction dialog's answers
// by clicks rebind, ignore, leave or delete each variable. Del deletes a
// clicked row after its question, the settings button shows and hides the
// page's settings, and closing the changed list asks whether to save.
TEST_F(SimulProgramWindowsTest, TheVariableListWindowByTheMouse) {
  fs::path Model;
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum, &Model);
  TSimulationForm& F = *Form;
  Trigger(F, "miVarsList");
  auto* V = dynamic_cast<TVarListForm*>(Find(F, SimProgIs<TVarListForm>));
  ASSERT_NE(V, nullptr);
  ASSERT_NE(V->List, nullptr);
  const size_t Pages = V->List->Pages.size();
  auto Click = [&](QAbstractButton* B, const std::function<void(QWidget*)>& Answer) {
    ASSERT_TRUE(B->isVisible() && B->isEnabled()) << B->toolTip().toStdString();
    SimProgAnswerModals([&] { SimProgClick(B, B->rect().center()); }, Answer);
    SimProgPump();
  };
  Click(V->btnNewPage, [](QWidget* M) { SimProgAnswerInput(M, QStringLiteral("stage")); });
  ASSERT_EQ(V->List->Pages.size(), Pages + 1);
  EXPECT_EQ(V->List->Pages.back()->Name, "stage");
  EXPECT_EQ(V->TabControl->tabText(V->TabControl->currentIndex()), QStringLiteral("stage"));
  Click(V->btnChangeName, [](QWidget* M) { SimProgAnswerInput(M, QStringLiteral("renamed")); });
  EXPECT_EQ(V->List->Pages.back()->Name, "renamed");
  EXPECT_EQ(V->TabControl->tabText(V->TabControl->currentIndex()), QStringLiteral("renamed"));
  Click(V->btnDelPage, [&](QWidget* M) {
    if (qobject_cast<QMessageBox*>(M) != nullptr) return SimProgAnswerBox(M, "Yes");
    Refuse(M);
  });
  EXPECT_EQ(V->List->Pages.size(), Pages);

  // A list of four reactions of joints the model does not have under their
  // names; the correction dialog of each answered by clicks: the joint
  // picked from the tree and "Применить", "Игнорировать", "Отменить", and
  // "Элемент удален, удалить переменную" with "Применить".
  enum TAnswer { Picked, Ignore, Cancel, Delete };
  const TAnswer Answers[] = {Picked, Ignore, Cancel, Delete};
  const fs::path Lost = Model / "lost.var";
  {
    std::ofstream Out(Lost);
    Out << "var\nwith page;\n  name=\"p\";\n";
    for (size_t k = 0; k < std::size(Answers); ++k)
      Out << "with grvar;\n  name=R" << k << ";\n  comment=\"reaction\";\n  elementname=lost" << k
          << ";\n  subs=1; ielem=1;\n  type=react; loctype=0;\n  component=x;\n";
    Out << "with end;\n";
  }
  SetFileDialogHook([&](const TFileDialogRequest&, std::string& Chosen) {
    Chosen = Lost.string();
    return true;
  });
  size_t Asked = 0;
  Click(V->btnOpen, [&](QWidget* M) {
    if (qobject_cast<QMessageBox*>(M) != nullptr) return SimProgAnswerBox(M, "No");
    auto* C = dynamic_cast<TVarCorrectForm*>(M);
    if (C == nullptr || Asked >= std::size(Answers)) return Refuse(M);
    switch (Answers[Asked++]) {
      case Picked: {
        SimProgTick(C->rbRenamed);
        ASSERT_TRUE(C->ceElement->isEnabled());
        // The field takes no typing; a click opens the tree of joints.
        const QString Before = C->ceElement->text();
        SimProgKey(C->ceElement, Qt::Key_unknown, QStringLiteral("x"));
        EXPECT_EQ(C->ceElement->text(), Before);
        SimProgClick(C->ceElement, C->ceElement->rect().center());
        QTreeWidget* Picker = C->Picker();
        ASSERT_NE(Picker, nullptr);
        ASSERT_TRUE(SimProgPumpUntil([&] { return Picker->isVisible(); }, 2000));
        const QList<QTreeWidgetItem*> Hinge =
            Picker->findItems(QStringLiteral("hinge"), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(Hinge.size(), 1);
        SimProgClick(Picker->viewport(), Picker->visualItemRect(Hinge[0]).center());
        EXPECT_EQ(C->ceElement->text(), QStringLiteral("hinge"));
        SimProgClick(C->btnApply, C->btnApply->rect().center());
        break;
      }
      case Ignore:
        SimProgClick(C->btnIgnore, C->btnIgnore->rect().center());
        break;
      case Cancel:
        SimProgClick(C->btnCancel, C->btnCancel->rect().center());
        break;
      case Delete:
        EXPECT_TRUE(C->rbDeleted->isChecked());
        SimProgClick(C->btnApply, C->btnApply->rect().center());
        break;
    }
  });
  SetFileDialogHook({});
  EXPECT_EQ(Asked, std::size(Answers));
  std::map<std::string, const TVariableInfo*> Read;
  for (int i = 0; i < V->ListView->topLevelItemCount(); ++i)
    if (const TCustomVariable* R = TVXListView::VariableOf(V->ListView->topLevelItem(i)))
      Read[R->Info()->Name] = R->Info();
  ASSERT_EQ(Read.size(), 3u);
  ASSERT_TRUE(Read.count("R0") && Read.count("R1") && Read.count("R2"));
  EXPECT_EQ(Read["R0"]->ElementName, "hinge");
  EXPECT_FALSE(Read["R0"]->Ignored);
  EXPECT_TRUE(Read["R1"]->Ignored);
  EXPECT_TRUE(Read["R2"]->Ignored);

  // Del on a clicked row asks, naming the row: No keeps it, Yes deletes it.
  QTreeWidget* LV = V->ListView;
  ASSERT_EQ(LV->topLevelItemCount(), 3);
  const QString First = LV->topLevelItem(0)->text(0);
  SimProgClick(LV->viewport(), LV->visualItemRect(LV->topLevelItem(0)).center());
  ASSERT_EQ(SimProgSelectedRows(LV), std::vector<int>{0});
  for (const char* Answer : {"No", "Yes"}) {
    SCOPED_TRACE(Answer);
    int Boxes = 0;
    SimProgAnswerModals([&] { SimProgKey(LV, Qt::Key_Delete); },
                        [&](QWidget* M) {
                          auto* B = qobject_cast<QMessageBox*>(M);
                          if (B == nullptr) return Refuse(M);
                          ++Boxes;
                          EXPECT_TRUE(B->text().contains(QStringLiteral("   ") + First))
                              << B->text().toStdString();
                          SimProgAnswerBox(M, Answer);
                        });
    EXPECT_EQ(Boxes, 1);
  }
  ASSERT_EQ(LV->topLevelItemCount(), 2);
  EXPECT_NE(LV->topLevelItem(0)->text(0), First);
  // The settings button shows the page's settings panel and hides it again.
  for (const bool Shown : {true, false}) {
    ASSERT_TRUE(V->btnShowAdditionalPanel->isVisible());
    SimProgClick(V->btnShowAdditionalPanel, V->btnShowAdditionalPanel->rect().center());
    EXPECT_EQ(V->PanelForGroupParams->isVisible(), Shown);
  }
  // Closing the changed list asks whether to save: Cancel keeps the window,
  // No closes it.
  QPointer<TVarListForm> Kept = V;
  for (const char* Answer : {"Cancel", "No"}) {
    SCOPED_TRACE(Answer);
    int Boxes = 0;
    SimProgAnswerModals([&] { CloseWindowWithFrame(Kept); },
                        [&](QWidget* M) {
                          if (qobject_cast<QMessageBox*>(M) == nullptr) return Refuse(M);
                          ++Boxes;
                          SimProgAnswerBox(M, Answer);
                        });
    SimProgPump();
    EXPECT_EQ(Boxes, 1);
    if (std::string(Answer) == "Cancel") {
      ASSERT_NE(Kept, nullptr);
      EXPECT_TRUE(Kept->isVisible());
    }
  }
  EXPECT_EQ(SimProgChild<TVarListForm>(F), nullptr);
  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// The window of a recorded run's result list ("miListOfComutedVars", a .tgr
// the batch run wrote) by the mouse and the keys: rows picked by a click and
// a Ctrl+click; the list's menu copies their recorded values as a text table
// and writes the same table to a file; a variable dragged onto the abscissa
// box becomes the table's first column and the box's "t" button brings the
// time back; "Настройки интервала" answered by clicks and typing keeps the
// rows whose abscissa lies in the interval; the list is locked: Del deletes
// nothing and the page commands of the menu are disabled.
TEST_F(SimulProgramWindowsTest, TheResultListWindowByTheMouse) {
  const fs::path Model = CopyModel(TSimProgModel::Pendulum);
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "pend.var", Model / "pend.var",
                fs::copy_options::overwrite_existing);
  const TProcessResult Run =
      RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string(),
                 {Model.string(), "/B", "/Vpend.var", "/Xpend", "/F" + (Dir / "run.log").string()},
                 {}, Dir / "run.out", 300000);
  ASSERT_TRUE(Run.Ok()) << ReadAll(Dir / "run.log");
  const fs::path Tgr = Model / "pend.tgr";
  ASSERT_TRUE(fs::exists(Tgr));
  // The recorded values, read from the files apart from the window.
  std::map<std::string, std::vector<float>> Rec;
  std::vector<float> T;
  for (const char* N : {"phi", "omega", "x"}) {
    std::vector<float> X, Y;
    ASSERT_TRUE(ReadListVariableValues(Tgr.string(), N, X, Y)) << N;
    T = X;
    Rec[N] = Y;
  }
  ASSERT_GT(T.size(), 20u);
  ASSERT_GT(T.back(), 0.5f);

  std::unique_ptr<TSimulationForm> Form = StartWindow(Model, nullptr, QSize(1200, 900));
  ASSERT_NE(Form, nullptr);
  TSimulationForm& F = *Form;
  QPointer<TVarListForm> R = SimProgOpenResultList(F, Tgr, [&](QWidget* M) { Refuse(M); });
  ASSERT_NE(R, nullptr);
  ASSERT_EQ(R->List->ListKind, lkResult);
  QTreeWidget* L = R->ListView;
  ASSERT_EQ(L->topLevelItemCount(), 4);  // phi, omega, x, z
  ASSERT_EQ(L->topLevelItem(2)->text(0), QStringLiteral("x"));

  // Rows 0 and 2: a click, then a Ctrl+click.
  auto ClickRow = [&](int Row, Qt::KeyboardModifiers Mods) {
    const QPoint At = L->visualItemRect(L->topLevelItem(Row)).center();
    for (const QEvent::Type Ty : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent E(Ty, QPointF(At), L->viewport()->mapToGlobal(QPointF(At)), Qt::LeftButton,
                    Ty == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Mods);
      QApplication::sendEvent(L->viewport(), &E);
    }
  };
  ClickRow(0, Qt::NoModifier);
  ClickRow(2, Qt::ControlModifier);
  ASSERT_EQ(SimProgSelectedRows(L), (std::vector<int>{0, 2}));

  // The table the menu copies: its comment lines name the columns, its rows
  // hold the abscissa and each selected variable's value.
  struct TTable {
    std::vector<std::string> Comments;
    std::vector<std::vector<double>> Rows;
  };
  auto Parse = [](const QString& Text) {
    TTable Tb;
    // The comment lines begin with the program's comment prefix (none by
    // default); a row holds numbers alone.
    const QString Prefix = QString::fromStdString(CommentPrefix);
    for (const QString& Line : Text.split('\n', Qt::SkipEmptyParts)) {
      std::vector<double> Row;
      bool Numbers = !Line.trimmed().isEmpty();
      for (const QString& C : Line.split(' ', Qt::SkipEmptyParts)) {
        bool Ok = false;
        Row.push_back(C.toDouble(&Ok));
        Numbers = Numbers && Ok;
      }
      if (Numbers) {
        Tb.Rows.push_back(Row);
      } else {
        EXPECT_TRUE(Line.startsWith(Prefix)) << Line.toStdString();
        Tb.Comments.push_back(Line.toStdString());
      }
    }
    return Tb;
  };
  auto Copy = [&] {
    QApplication::clipboard()->clear();
    SimProgListMenu(L, 0);
    SimProgChoose(R->PopupMenuCopyTo, nullptr, "Копировать в буфер как текст");
    EXPECT_EQ(SimProgSelectedRows(L), (std::vector<int>{0, 2}));
    return QApplication::clipboard()->text();
  };
  // Each row of Tb holds the abscissa Abs and phi and x where Keep holds.
  auto Holds = [&](const TTable& Tb, const std::vector<float>& Abs,
                   const std::function<bool(float)>& Keep) {
    std::vector<size_t> Kept;
    for (size_t k = 0; k < Abs.size(); ++k)
      if (Keep(Abs[k])) Kept.push_back(k);
    ASSERT_EQ(Tb.Rows.size(), Kept.size());
    for (size_t j = 0; j < Kept.size(); ++j) {
      ASSERT_EQ(Tb.Rows[j].size(), 3u) << j;
      EXPECT_EQ(float(Tb.Rows[j][0]), Abs[Kept[j]]) << j;
      EXPECT_EQ(float(Tb.Rows[j][1]), Rec["phi"][Kept[j]]) << j;
      EXPECT_EQ(float(Tb.Rows[j][2]), Rec["x"][Kept[j]]) << j;
    }
  };
  const QString Whole = Copy();
  {
    SCOPED_TRACE("Копировать в буфер как текст");
    const TTable Tb = Parse(Whole);
    ASSERT_GE(Tb.Comments.size(), 4u);
    EXPECT_NE(Tb.Comments[2].find(" 2 - phi ["), std::string::npos) << Tb.Comments[2];
    EXPECT_NE(Tb.Comments[3].find(" 3 - x ["), std::string::npos) << Tb.Comments[3];
    Holds(Tb, T, [](float) { return true; });
  }
  {
    SCOPED_TRACE("Сохранить в текстовый файл");
    const fs::path Text = Dir / "values.txt";
    SetFileDialogHook([&](const TFileDialogRequest&, std::string& Chosen) {
      Chosen = Text.string();
      return true;
    });
    SimProgListMenu(L, 0);
    SimProgChoose(R->PopupMenuCopyTo, nullptr, "Сохранить в текстовый файл");
    SetFileDialogHook({});
    EXPECT_EQ(QString::fromStdString(ReadAll(Text)), Whole);
  }
  {
    SCOPED_TRACE("omega onto the abscissa, then its \"t\" button");
    ASSERT_TRUE(R->ceAbscissa->isVisible());
    EXPECT_EQ(R->ceAbscissa->text().toStdString(), LoadString(7));
    SimProgDragUntil(L, {1}, R->ceAbscissa, R->ceAbscissa->rect().center(),
                     [&] { return R->ceAbscissa->text().startsWith(QStringLiteral("omega")); });
    ASSERT_TRUE(R->ceAbscissa->text().startsWith(QStringLiteral("omega - ")))
        << R->ceAbscissa->text().toStdString();
    ClickRow(0, Qt::NoModifier);
    ClickRow(2, Qt::ControlModifier);
    Holds(Parse(Copy()), Rec["omega"], [](float) { return true; });
    SimProgClick(R->ceAbscissaButton, R->ceAbscissaButton->rect().center());
    EXPECT_EQ(R->ceAbscissa->text().toStdString(), LoadString(7));
    EXPECT_EQ(Copy(), Whole);
  }
  {
    SCOPED_TRACE("Настройки интервала");
    auto Type = [](QLineEdit* E, const QString& Text) {
      SimProgClick(E, E->rect().center());
      SimProgKey(E, Qt::Key_End);
      while (!E->text().isEmpty()) SimProgKey(E, Qt::Key_Backspace);
      for (const QChar C : Text) SimProgKey(E, Qt::Key_unknown, C);
    };
    bool Asked = false;
    SimProgListMenu(L, 0);
    SimProgAnswerModals([&] { SimProgChoose(R->PopupMenuCopyTo, nullptr, "Настройки интервала"); },
                        [&](QWidget* M) {
                          auto* D = dynamic_cast<TFormVarListFilter*>(M);
                          if (D == nullptr || Asked) return Refuse(M);
                          Asked = true;
                          EXPECT_FALSE(D->ceFilter_Min->isEnabled());
                          SimProgTick(D->cbFilter);
                          ASSERT_TRUE(D->cbFilter->isChecked());
                          ASSERT_TRUE(D->ceFilter_Min->isEnabled());
                          Type(D->ceFilter_Min, QStringLiteral("0.25"));
                          Type(D->ceFilter_Max, QStringLiteral("0.5"));
                          SimProgClick(D->BtnOK, D->BtnOK->rect().center());
                        });
    EXPECT_TRUE(Asked);
    Holds(Parse(Copy()), T, [](float t) { return t >= 0.25f && t <= 0.5f; });
  }
  {
    SCOPED_TRACE("a locked list");
    SimProgKey(L, Qt::Key_Delete);
    SimProgPump();
    EXPECT_EQ(L->topLevelItemCount(), 4);
    SimProgListMenu(L, 0);
    for (QAction* A : {R->miSaveToFile, R->miAddSheet, R->miEditSheet, R->miDeleteSheet})
      EXPECT_FALSE(A->isEnabled()) << A->text().toStdString();
    R->PopupMenuCopyTo->close();
  }
  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// The filter page of the graph window's parameter dialog ("Параметры
// окна..." of the plot's menu), and the stand-alone filter dialog of a
// variable list's page, by the mouse and keys: a band pass chosen in
// the kind box by keys with an upper frequency typed below the lower one is
// refused by "OK" (its box, the dialog stays on the filter page) and by
// "Сохранить настройки по умолчанию" (nothing stored); the frequencies as
// fractions of the Nyquist frequency clamp what lies above 1; a sound band
// saved as the defaults is in the registry and offered by the dialog of a
// graph window opened afterwards.
TEST_F(SimulProgramWindowsTest, TheFilterDialogsBandModeAndDefaultsByMouseAndKeys) {
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum);
  TSimulationForm& F = *Form;
  const TFilterParams OldDefault = DefaultFilter;
  const std::string Key = std::string(FilterRegistryKey) + "\\";
  // The dialog of the graph window G opened from its plot's menu, handed to
  // Act while it shows.
  auto Dialog = [&](TVXFilterGraphs* G, const std::function<void(TFilterGrParamFrm*)>& Act) {
    int Asked = 0;
    SimProgAnswerModals(
        [&] {
          SimProgRightClick(G->PaintBox, G->GetPlotRect().center());
          SimProgChooseFromMenu(G->PopupMenu, QStringLiteral("Параметры окна..."));
        },
        [&](QWidget* W) {
          auto* D = dynamic_cast<TFilterGrParamFrm*>(W);
          if (D == nullptr || Asked++ > 0) return Refuse(W);
          SimProgClickTab(D->PageControl, D->tsFreqFilter);
          ASSERT_EQ(D->PageControl->currentWidget(), D->tsFreqFilter);
          Act(D);
        });
    EXPECT_EQ(Asked, 1);
  };
  // The text of the box that a click on B shows (answered OK).
  auto Boxed = [](QPushButton* B) {
    std::string Said;
    QTimer T;
    T.setInterval(20);
    QObject::connect(&T, &QTimer::timeout, [&] {
      auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (Box == nullptr || !Said.empty()) return;
      Said = Box->text().toStdString();
      SimProgAnswerBox(Box, "OK");
    });
    T.start();
    SimProgClick(B, B->rect().center());
    SimProgPump();
    return Said;
  };
  // Text typed over what the frequency edit E shows, the edit focused as
  // by a user.
  auto Type = [](QDoubleSpinBox* E, const QString& Text) {
    ASSERT_TRUE(SimProgFocus(E));
    SimProgTypeOver(E->window(), E, Text);
  };
  // The walk of the filter controls of the dialog D, which saves a band pass
  // from 0.2 to High of the Nyquist frequency as the defaults and closes
  // with OK; Away runs before the refused OK, Back after it.
  auto Walk = [&](auto* D, double High, const std::function<void()>& Away,
                  const std::function<void()>& Back) {
    // The band pass by keys from the first kind.
    ASSERT_TRUE(SimProgFocus(D->cbFilterType));
    SimProgKey(D->cbFilterType, Qt::Key_Home);
    ASSERT_EQ(D->cbFilterType->currentIndex(), 0);
    for (int k = 0; k < 3; ++k) SimProgKey(D->cbFilterType, Qt::Key_Down);
    ASSERT_EQ(D->cbFilterType->currentData().toInt(), fkBandPass);
    ASSERT_TRUE(D->seLowFreq->isEnabled() && D->seHighFreq->isEnabled());
    // The frequencies as fractions.
    QAbstractButton* Hertz = D->Controls->rgFrequencyItems->button(0);
    QAbstractButton* Fractions = D->Controls->rgFrequencyItems->button(1);
    ASSERT_EQ(Fractions->text(), QStringLiteral("Долей от частоты Найквиста"));
    SimProgClick(Fractions, QPoint(6, Fractions->height() / 2));
    ASSERT_TRUE(Fractions->isChecked());
    Type(D->seLowFreq, QStringLiteral("0.4"));
    Type(D->seHighFreq, QStringLiteral("0.2"));
    ASSERT_EQ(D->seLowFreq->value(), 0.4);
    ASSERT_EQ(D->seHighFreq->value(), 0.2);
    // Refused: the box, and the dialog stays.
    Away();
    EXPECT_EQ(Boxed(D->ApplyBtn), LoadString(28));
    EXPECT_TRUE(D->isVisible());
    Back();
    const int32_t Stored = RegReadInteger(Key + "FilterType", -999);
    const double StoredHigh = RegReadFloat(Key + "HighFreq", -999);
    EXPECT_EQ(Boxed(D->DefaultBtn), LoadString(28));
    EXPECT_EQ(RegReadInteger(Key + "FilterType", -999), Stored);
    EXPECT_EQ(RegReadFloat(Key + "HighFreq", -999), StoredHigh);
    // Hertz, then back to fractions, by clicks on their items: what lies
    // above 1 gives way.
    SimProgClick(Hertz, QPoint(6, Hertz->height() / 2));
    ASSERT_TRUE(Hertz->isChecked());
    Type(D->seLowFreq, QStringLiteral("20"));
    Type(D->seHighFreq, QStringLiteral("50"));
    ASSERT_EQ(D->seLowFreq->value(), 20);
    ASSERT_EQ(D->seHighFreq->value(), 50);
    SimProgClick(Fractions, QPoint(6, Fractions->height() / 2));
    ASSERT_TRUE(Fractions->isChecked());
    EXPECT_EQ(D->seLowFreq->value(), 0);
    EXPECT_EQ(D->seHighFreq->value(), 1);
    EXPECT_EQ(D->seHighFreq->maximum(), 1);
    Type(D->seLowFreq, QStringLiteral("0.2"));
    Type(D->seHighFreq, QString::number(High));
    // Saved as the defaults; the dialog stays.
    EXPECT_EQ(Boxed(D->DefaultBtn), "");
    EXPECT_TRUE(D->isVisible());
    EXPECT_EQ(RegReadInteger(Key + "FilterType", -999), fkBandPass);
    EXPECT_EQ(RegReadInteger(Key + "PassType", -999), 0);
    EXPECT_EQ(RegReadFloat(Key + "LowFreq", -999), 0.2);
    EXPECT_EQ(RegReadFloat(Key + "HighFreq", -999), High);
    EXPECT_EQ(DefaultFilter.Kind, fkBandPass);
    EXPECT_EQ(DefaultFilter.HighFreq, High);
    EXPECT_EQ(Boxed(D->ApplyBtn), "");
  };
  Trigger(F, "miGraphic");
  auto* G = dynamic_cast<TVXFilterGraphs*>(Find(F, SimProgIs<TVXFilterGraphs>));
  ASSERT_NE(G, nullptr);
  Dialog(G, [&](TFilterGrParamFrm* D) {
    Walk(
        D, 0.45,
        // OK refused from another page brings the filter page back.
        [&] { SimProgClickTab(D->PageControl, D->PageControl->widget(0)); },
        [&] { EXPECT_EQ(D->PageControl->currentWidget(), D->tsFreqFilter); });
  });
  EXPECT_EQ(G->Filter.Kind, fkBandPass);
  EXPECT_EQ(G->Filter.PassType, 0);
  EXPECT_EQ(G->Filter.LowFreq, 0.2);
  EXPECT_EQ(G->Filter.HighFreq, 0.45);
  // A new graph window starts with the saved settings, and its dialog shows
  // them.
  Trigger(F, "miGraphic");
  TVXFilterGraphs* Next = nullptr;
  for (QMdiSubWindow* S : F.MdiArea->subWindowList())
    if (auto* W = dynamic_cast<TVXFilterGraphs*>(S->widget()); W != nullptr && W != G) Next = W;
  ASSERT_NE(Next, nullptr);
  Dialog(Next, [&](TFilterGrParamFrm* D) {
    EXPECT_EQ(D->cbFilterType->currentData().toInt(), fkBandPass);
    EXPECT_TRUE(D->Controls->rgFrequencyItems->button(1)->isChecked());
    EXPECT_EQ(D->seLowFreq->value(), 0.2);
    EXPECT_EQ(D->seHighFreq->value(), 0.45);
    SimProgDismiss(D);
  });
  // The stand-alone dialog of the variable list's page ("Параметры" of its
  // settings), the same way; the page keeps what it closed with.
  Trigger(F, "miVarsList");
  auto* V = dynamic_cast<TVarListForm*>(Find(F, SimProgIs<TVarListForm>));
  ASSERT_NE(V, nullptr);
  SimProgClick(V->btnShowAdditionalPanel, V->btnShowAdditionalPanel->rect().center());
  QPushButton* Params = V->GroupForm->btnFilterParams;
  ASSERT_TRUE(Params->isVisible() && Params->isEnabled());
  ASSERT_NE(V->GroupForm->Page(), nullptr);
  int Asked = 0;
  SimProgAnswerModals([&] { SimProgClick(Params, Params->rect().center()); },
                      [&](QWidget* W) {
                        auto* D = dynamic_cast<TFilterParForm*>(W);
                        if (D == nullptr || Asked++ > 0) return Refuse(W);
                        Walk(
                            D, 0.6, [] {}, [] {});
                      });
  EXPECT_EQ(Asked, 1);
  const TFilterParams& P = V->GroupForm->Page()->Filter;
  EXPECT_EQ(P.Kind, fkBandPass);
  EXPECT_EQ(P.PassType, 0);
  EXPECT_EQ(P.LowFreq, 0.2);
  EXPECT_EQ(P.HighFreq, 0.6);
  DefaultFilter = OldDefault;
  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// The menu of the graph window's list of variables, by right clicks on the
// list and clicks on the menu's items, in the real main window with the
// pendulum's angle and rate made by the variable wizard, dragged into the
// graph window and recorded there by a run: every item the list offers does
// what it names; so do the items of the plot's own menu and the ruler.
TEST_F(SimulProgramWindowsTest, TheGraphWindowsListMenuByTheMouse) {
  std::unique_ptr<TSimulationForm> Form =
      StartWindow(CopyModel(TSimProgModel::Pendulum), nullptr, QSize(1200, 900));
  ASSERT_NE(Form, nullptr);
  TSimulationForm& F = *Form;
  // The joint's angle and rate made by the wizard, dragged into a new graph
  // window and recorded there by a run of a second.
  Trigger(F, "miMasterVar");
  auto* W = dynamic_cast<TVChoiceFrm*>(Find(F, SimProgIs<TVChoiceFrm>));
  ASSERT_NE(W, nullptr);
  QToolButton* Coord = W->pcDataBar->Button(W->pcData->indexOf(W->tsCoord));
  SimProgClick(Coord, Coord->rect().center());
  QTreeWidget* Tree = W->ElementTree->TreeView1;
  QTreeWidgetItem* Leaf = SimProgFirstLeaf(Tree, "");
  ASSERT_NE(Leaf, nullptr);
  SimProgClick(Tree->viewport(), Tree->visualItemRect(Leaf).center());
  for (int32_t Item : {0, 1}) {
    SimProgTick(SimProgChoice(W->DerTG, Item));
    SimProgClick(W->AddStdBtn, W->AddStdBtn->rect().center());
  }
  ASSERT_EQ(W->ContainerCount(), 2);
  Trigger(F, "miGraphic");
  QPointer<TVXDragDropGraphs> G = SimProgChild<TVXDragDropGraphs>(F);
  ASSERT_NE(G, nullptr);
  F.MdiArea->tileSubWindows();
  SimProgPump();
  for (int Row : {0, 1})
    SimProgDragUntil(W->Container, {Row}, G->PaintBox, G->PaintBox->rect().center(),
                     [&] { return G->ListView->topLevelItemCount() > Row; });
  ASSERT_EQ(G->VariableCount(), 2);  // the angle and its rate
  SimProgAnswerModals([&] { CloseWindowWithFrame(W); }, SimProgDismiss);
  RunFromInspector(F, 1.0, 0.02, [&] { return G->GetVariable(0)->Y.size() > 40; });
  SimProgPump();
  ASSERT_GT(G->GetVariable(0)->Y.size(), 40u);
  const int Points = static_cast<int>(G->GetVariable(0)->Y.size());
  ASSERT_GT(Points, 10);
  QTreeWidget* L = G->ListView;
  QMenu* M = G->ListForm->pmVarList;
  auto Choose = [&](int Row, const char* Sub, const char* Text) {
    SimProgListMenu(L, Row);
    SimProgChoose(M, Sub, Text);
  };

  {
    SCOPED_TRACE("Выделить все");
    Choose(0, nullptr, "Выделить все");
    EXPECT_EQ(SimProgSelectedRows(L), (std::vector<int>{0, 1}));
  }
  {
    SCOPED_TRACE("Копировать в буфер");
    QApplication::clipboard()->clear();
    Choose(0, nullptr, "Копировать в буфер");
    const QStringList Lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    EXPECT_GE(Lines.size(), Points);
  }
  const fs::path Text = Dir / "values.txt";
  {
    SCOPED_TRACE("Сохранить в текстовый файл...");
    SetFileDialogHook([&](const TFileDialogRequest&, std::string& Chosen) {
      Chosen = Text.string();
      return true;
    });
    Choose(0, nullptr, "Сохранить в текстовый файл...");
    EXPECT_GE(SimProgLineCount(Text), Points);
  }
  {
    SCOPED_TRACE("Сохранить в файл переменных...");
    const fs::path Saved = Dir / "saved.tgr";
    SetFileDialogHook([&](const TFileDialogRequest&, std::string& Chosen) {
      Chosen = Saved.string();
      return true;
    });
    // The box that names the variables saved.
    int Told = 0;
    SimProgAnswerModals(
        [&] { Choose(0, nullptr, "Сохранить в файл переменных..."); },
        [&](QWidget* W) {
          auto* B = qobject_cast<QMessageBox*>(W);
          if (B == nullptr) return Refuse(W);
          Told += B->text().contains(QString::fromStdString(G->GetVariable(1)->GetName()));
          SimProgAnswerBox(W, "OK");
        });
    EXPECT_EQ(Told, 1);
    std::vector<float> X, Y;
    EXPECT_TRUE(ReadListVariableValues(Saved.string(), G->GetVariable(0)->GetName(), X, Y));
    EXPECT_EQ(Y, G->GetVariable(0)->Y);
    // The rows became the column file.
    EXPECT_TRUE(fs::exists(fs::path(Saved).replace_extension(".sgr")));
    EXPECT_FALSE(fs::exists(fs::path(Saved).replace_extension(".igr")));
  }
  {
    SCOPED_TRACE("Отложить переменную по абсциссе");
    // One variable chosen by a click (a right click keeps a selection).
    SimProgClick(L->viewport(), L->visualItemRect(L->topLevelItem(1)).center());
    Choose(1, nullptr, "Отложить переменную по абсциссе");
    ASSERT_NE(G->AbscissaCurve, nullptr);
    EXPECT_EQ(G->AbscissaCurve, G->GetVariable(1)->Curve.get());
    // The variables' descriptors name their abscissa.
    EXPECT_EQ(G->GetVariable(0)->Info()->AbscissaName, G->GetVariable(1)->GetName());
    Choose(1, nullptr, "Отложить \"время\" по абсциссе");
    EXPECT_EQ(G->AbscissaCurve, nullptr);
    EXPECT_EQ(G->GetVariable(0)->Info()->AbscissaName, "t");
  }
  {
    SCOPED_TRACE("Скрыть/Показать");
    Choose(0, "Скрыть/Показать", "Скрыть все");
    EXPECT_FALSE(G->GetVariable(0)->GetVisible());
    EXPECT_FALSE(G->GetVariable(1)->GetVisible());
    Choose(0, "Скрыть/Показать", "Показать все");
    EXPECT_TRUE(G->GetVariable(0)->GetVisible());
    EXPECT_TRUE(G->GetVariable(1)->GetVisible());
  }
  {
    SCOPED_TRACE("Положение");
    Choose(0, "Положение", "Сверху");
    EXPECT_TRUE(G->ListForm->miTop->isChecked());
    EXPECT_LT(L->mapTo(G, QPoint(0, 0)).y(), G->PaintBox->mapTo(G, QPoint(0, 0)).y());
    Choose(0, "Положение", "Слева");
    EXPECT_LT(L->mapTo(G, QPoint(0, 0)).x(), G->PaintBox->mapTo(G, QPoint(0, 0)).x());
  }
  {
    // The window's own menu, by a right click on the plot.
    SCOPED_TRACE("the plot's menu");
    QWidget* Plot = G->PaintBox;
    const QPoint Mid = G->GetPlotRect().center();
    auto PlotMenu = [&](const char* Text) {
      SimProgRightClick(Plot, Mid);
      SimProgChooseFromMenu(G->PopupMenu, QString::fromUtf8(Text));
    };
    PlotMenu("Показать линейку");
    ASSERT_TRUE(G->PanelRanges->isVisible());
    // The right marker dragged to the middle of the ruler marks an interval.
    QLabel* Right = G->PRightRange;
    const QPoint Grip = Right->rect().center();
    const int To = G->PanelRanges->width() / 2 - Right->x();
    SimProgMouse(Right, QEvent::MouseButtonPress, Grip, Qt::LeftButton);
    SimProgMouse(Right, QEvent::MouseMove, Grip + QPoint(To / 2, 0), Qt::LeftButton);
    SimProgMouse(Right, QEvent::MouseButtonRelease, Grip + QPoint(To / 2, 0), Qt::NoButton);
    ASSERT_TRUE(G->IntervalShown);
    const double Whole = G->XAxis.GetMax() - G->XAxis.GetMin();
    EXPECT_LT(G->IntervalRight - G->IntervalLeft, 0.9 * Whole);
    PlotMenu("Показать по ширине линейки");
    EXPECT_NEAR(G->XAxis.GetMin(), G->IntervalLeft, 1e-6);
    EXPECT_NEAR(G->XAxis.GetMax(), G->IntervalRight, 1e-6);
    // A double click on the ruler shows the whole run again.
    SimProgDoubleClick(G->PanelRanges, QPoint(G->PanelRanges->width() / 2, 5));
    EXPECT_NEAR(G->XAxis.GetMax() - G->XAxis.GetMin(), G->GetVariable(0)->X.back(), 1e-6);
    PlotMenu("Показать линейку");
    EXPECT_FALSE(G->PanelRanges->isVisible());
    // "Показать все" and the pinned panel's "100%" both frame the run.
    PlotMenu("Показать по ширине линейки");
    PlotMenu("Показать все");
    EXPECT_LE(G->XAxis.GetMin(), G->GetVariable(0)->X.front() + 1e-6);
    EXPECT_GE(G->XAxis.GetMax(), G->GetVariable(0)->X.back() - 1e-6);
    PlotMenu("Закрепить панель инструментов");
    EXPECT_TRUE(G->ToolsPinned);
    EXPECT_TRUE(G->PanelTools->isVisible());
    G->XAxis.SetMin(G->GetVariable(0)->X.back() / 2);
    SimProgClick(G->btnFullView, G->btnFullView->rect().center());
    EXPECT_LE(G->XAxis.GetMin(), G->GetVariable(0)->X.front() + 1e-6);
    // The panel's parameter button opens the window's dialog.
    int Opened = 0;
    SimProgAnswerModals([&] { SimProgClick(G->btnParameters, G->btnParameters->rect().center()); },
                        [&](QWidget* W) {
                          ++Opened;
                          SimProgDismiss(W);
                        });
    EXPECT_EQ(Opened, 1);
    PlotMenu("Закрепить панель инструментов");
    EXPECT_FALSE(G->ToolsPinned);
    QApplication::clipboard()->clear();
    PlotMenu("Копировать изображение в буфер");
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());
    int Asked = 0, Kind = -1;
    SimProgAnswerModals(
        [&] { PlotMenu("Параметры окна..."); },
        [&](QWidget* W) {
          auto* D = dynamic_cast<TFilterGrParamFrm*>(W);
          if (D == nullptr) return Refuse(W);
          ++Asked;
          // "100%" fills the area from the data.
          D->XMin->setText(QStringLiteral("0.5"));
          SimProgClick(D->btnFullView, D->btnFullView->rect().center());
          EXPECT_NEAR(D->XMin->Value(), G->GetVariable(0)->X.front(), 1e-6);
          // The interval box enables its bounds.
          SimProgClickTab(D->PageControl,
                          D->PageControl->widget(SimProgPageOf(D->PageControl, D->cbFilter)));
          const bool Was = D->cbFilter->isChecked();
          EXPECT_EQ(D->ceFilter_Min->isEnabled(), Was);
          SimProgTick(D->cbFilter);
          EXPECT_EQ(D->ceFilter_Min->isEnabled(), !Was);
          SimProgTick(D->cbFilter);
          EXPECT_EQ(D->cbFilter->isChecked(), Was);
          // A grid step of 0 typed on "Разметка" is refused with
          // its box, and the dialog stays.
          SimProgClickTab(D->PageControl,
                          D->PageControl->widget(SimProgPageOf(D->PageControl, D->cbAutoStepX)));
          SimProgClickTab(D->PageControlAxes, D->PageControlAxes->widget(SimProgPageOf(
                                                  D->PageControlAxes, D->cbAutoStepX)));
          if (D->cbAutoStepX->isChecked()) SimProgTick(D->cbAutoStepX);
          ASSERT_TRUE(D->ceStepX->isEnabled());
          const QString Step = D->ceStepX->text();
          SimProgType(D->ceStepX, QStringLiteral("0"));
          std::string Said;
          QTimer::singleShot(50, [&] {
            QWidget* Box = QApplication::activeModalWidget();
            if (qobject_cast<QMessageBox*>(Box) == nullptr) return;
            Said = qobject_cast<QMessageBox*>(Box)->text().toStdString();
            SimProgAnswerBox(Box, "OK");
          });
          SimProgClick(D->ApplyBtn, D->ApplyBtn->rect().center());
          EXPECT_EQ(Said, GraphResString(30003));
          EXPECT_TRUE(D->isVisible());
          SimProgType(D->ceStepX, Step);
          SimProgTick(D->cbAutoStepX);
          EXPECT_FALSE(D->ceStepX->isEnabled());
          // The background colour from the colour dialog.
          SimProgClickTab(D->PageControl, D->PageControl->widget(SimProgPageOf(
                                              D->PageControl, D->btnBackGroundColor)));
          SimProgClickTab(D->PageControlDesign, D->PageControlDesign->widget(SimProgPageOf(
                                                    D->PageControlDesign, D->btnBackGroundColor)));
          bool Chosen = false;
          QTimer::singleShot(50, [&] {
            auto* Colours = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            if (Colours == nullptr) return;
            Colours->setCurrentColor(QColor(255, 255, 0));
            QPushButton* Ok = Colours->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            Chosen = true;
            SimProgClick(Ok, Ok->rect().center());
          });
          SimProgClick(D->btnBackGroundColor, D->btnBackGroundColor->rect().center());
          EXPECT_TRUE(Chosen);
          EXPECT_EQ(D->ColorDialogBack, QColor(255, 255, 0));
          // A larger font made the program's default by its button.
          SimProgClickTab(D->PageControlDesign, D->PageControlDesign->widget(SimProgPageOf(
                                                    D->PageControlDesign, D->seFontSize)));
          const int Font = D->seFontSize->value();
          SimProgKey(D->seFontSize, Qt::Key_Up);
          ASSERT_EQ(D->seFontSize->value(), Font + 1);
          SimProgClick(D->btnSetDefaultSettings, D->btnSetDefaultSettings->rect().center());
          EXPECT_EQ(SimulatorOptions().gwFontSize, Font + 1);
          // The filter page: the kind chosen by keys.
          SimProgClickTab(D->PageControl, D->tsFreqFilter);
          ASSERT_TRUE(D->cbFilterType->isVisible());
          D->cbFilterType->setFocus();
          const int Start = D->cbFilterType->currentIndex();
          SimProgKey(D->cbFilterType, Qt::Key_Down);
          EXPECT_EQ(D->cbFilterType->currentIndex(), Start + 1);
          Kind = D->cbFilterType->currentData().toInt();
          SimProgClick(D->ApplyBtn, D->ApplyBtn->rect().center());
        });
    EXPECT_EQ(Asked, 1);
    ASSERT_GE(Kind, 0);
    EXPECT_EQ(dynamic_cast<TVXFilterGraphs*>(G.data())->Filter.Kind, Kind);
  }
  {
    SCOPED_TRACE("Скопировать как статические");
    Choose(0, nullptr, "Скопировать как статические");
    ASSERT_EQ(G->VariableCount(), 3);
    // The copy holds the points of the source within its X interval.
    const TCustomGraphVar *Source = G->GetVariable(0), *Copy = G->GetVariable(2);
    TSingleArray Within;
    for (size_t k = 0; k < Source->X.size(); ++k)
      if (!Source->UseInterval ||
          (Source->X[k] >= Source->IntervalMin && Source->X[k] <= Source->IntervalMax))
        Within.push_back(Source->Y[k]);
    EXPECT_EQ(Copy->Y, Within);
    EXPECT_TRUE(Copy->Curve->IsStatic());
  }
  {
    SCOPED_TRACE("Удалить");
    Choose(2, nullptr, "Удалить");
    EXPECT_EQ(G->VariableCount(), 2);
  }
  {
    SCOPED_TRACE("the filter");
    Choose(0, nullptr, LoadString(119).c_str());
    ASSERT_EQ(G->VariableCount(), 3);
    EXPECT_EQ(G->GetVariable(2)->GetName(), LoadString(120) + G->GetVariable(0)->GetName());
    EXPECT_EQ(G->GetVariable(2)->Y.size(), G->GetVariable(0)->Y.size());
    Choose(2, nullptr, "Удалить");
    ASSERT_EQ(G->VariableCount(), 2);
  }
  {
    SCOPED_TRACE("Редактировать...");
    SimProgClick(L->viewport(), L->visualItemRect(L->topLevelItem(0)).center());
    ASSERT_EQ(SimProgSelectedRows(L), (std::vector<int>{0}));
    int Asked = 0;
    SimProgAnswerModals([&] { Choose(0, nullptr, "Редактировать..."); },
                        [&](QWidget* W) {
                          auto* P = dynamic_cast<TVarPropertyForm*>(W);
                          if (P == nullptr) return Refuse(W);
                          ++Asked;
                          SimProgTick(P->VisibleCheck);
                          SimProgClick(P->btnOk, P->btnOk->rect().center());
                        });
    EXPECT_EQ(Asked, 1);
    EXPECT_FALSE(G->GetVariable(0)->GetVisible());
  }
  // The angle over time as a file of two columns.
  const fs::path Angle = Dir / "angle.txt";
  const TSingleArray AngleY = G->GetVariable(0)->Y;
  {
    std::ofstream Out(Angle);
    for (size_t k = 0; k < AngleY.size(); ++k)
      Out << G->GetVariable(0)->X[k] << ' ' << AngleY[k] << '\n';
  }
  {
    SCOPED_TRACE("Удалить все");
    SimProgAnswerModals([&] { Choose(0, nullptr, "Удалить все"); }, [&](QWidget* W) { Refuse(W); });
    EXPECT_EQ(G->VariableCount(), 0);
  }
  {
    SCOPED_TRACE("Прочитать из текстового  файла...");
    SetFileDialogHook([&](const TFileDialogRequest&, std::string& Chosen) {
      Chosen = Angle.string();
      return true;
    });
    SimProgAnswerModals([&] { Choose(-1, nullptr, "Прочитать из текстового  файла..."); },
                        [&](QWidget* W) { Refuse(W); });
    ASSERT_EQ(G->VariableCount(), 1);
    ASSERT_EQ(G->GetVariable(0)->Y.size(), AngleY.size());
    for (size_t k = 0; k < AngleY.size(); ++k)
      EXPECT_NEAR(G->GetVariable(0)->Y[k], AngleY[k], 1e-5 * (1 + std::abs(AngleY[k]))) << k;
  }
  SetFileDialogHook({});
  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// The process table of a run started with the inspector's button, clicked
// while the run goes on: the model time's box unticked shows "-" in place
// of the time at the next points and is remembered for the next table; the
// table's pause button opens the pause window before the end time, where
// Esc interrupts the run.
TEST_F(SimulProgramWindowsTest, TheProcessTablesBoxesAndPauseButtonDuringARun) {
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum);
  TSimulationForm& F = *Form;
  ASSERT_TRUE(MainObject.IsOpen());
  const TIntegrationSettings SavedSettings = IntegrationSettings;
  const std::array<bool, 8> SavedChecks = RememberedProcessChecks;
  RememberedProcessChecks.fill(true);
  QPointer<TIntegrationForm> I = OpenInspectorForALongRun(F);
  ASSERT_FALSE(I.isNull());
  int Stage = 0;
  double Unticked = 0, Paused = 0;
  QString Shown;
  QTimer Drive;
  QObject::connect(&Drive, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget() != nullptr) return;
    TProcessInfoTable* T = ProcessInfoTable;
    if (Stage == 0 && T != nullptr && T->isVisible() && RunState.Running && ModelTime > 0.05) {
      QCheckBox* Time = T->CheckBoxes[0];
      QTest::mouseClick(Time, Qt::LeftButton, {}, QPoint(6, Time->height() / 2));
      Unticked = ModelTime;
      Stage = 1;
      return;
    }
    if (Stage == 1 && T != nullptr && ModelTime > Unticked + 0.05) {
      Shown = T->Labels[0]->text();
      Stage = 2;
      QTest::mouseClick(T->btnPause, Qt::LeftButton, {}, T->btnPause->rect().center());
      return;
    }
    if (Stage == 2 && PauseForm != nullptr && PauseForm->isVisible()) {
      Paused = ModelTime;
      Stage = 3;
      PauseForm->activateWindow();
      QTest::keyClick(PauseForm, Qt::Key_Escape);
    }
  });
  Drive.start(20);
  SimProgAnswerModals(
      [&] {
        SimProgClick(I->btnIntegration, I->btnIntegration->rect().center());
        EXPECT_TRUE(SimProgPumpUntil([&] { return Stage == 3 && !RunState.Running; }, 60000));
      },
      [&](QWidget* W) { Refuse(W); });
  Drive.stop();
  EXPECT_EQ(Stage, 3);
  EXPECT_EQ(Shown, "-");
  EXPECT_GT(Paused, Unticked);
  EXPECT_LT(Paused, 1000);
  IntegrationSettings = SavedSettings;
  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  // The table has gone with the main window, its boxes remembered.
  EXPECT_FALSE(RememberedProcessChecks[0]);
  EXPECT_TRUE(RememberedProcessChecks[1]);
  RememberedProcessChecks = SavedChecks;
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// The pause window a run opens at its end, driven as the user drives it in
// the main window: its protocol page and the pop-up menu's two copies, the
// save of the current state beside the model, F9 at the end time told with
// information 22, the end time raised in its frame and "Продолжить" clicked
// (the run goes on to the new end and pauses again), Esc there interrupts.
TEST_F(SimulProgramWindowsTest, ThePauseWindowsButtonsKeysAndMenuReachTheRun) {
  fs::path M;
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum, &M);
  TSimulationForm& F = *Form;
  ASSERT_TRUE(MainObject.IsOpen());
  const TIntegrationSettings SavedSettings = IntegrationSettings;
  fs::remove(M / "current.xv");
  F.Item("miSymulation")->trigger();
  SimProgPump();
  QPointer<TIntegrationForm> I = IntegrationForm;
  ASSERT_FALSE(I.isNull());
  IntegrationSettings.EndTime = 0.2;
  IntegrationSettings.OutputStep = 0.01;
  IntegrationSettings.Method = MethodBDF;

  int Stage = 0, EndBoxes = 0, SaveDialogs = 0;
  bool NothingAfterCancel = false;
  fs::path SaveProposed;
  std::string SavedBytes;
  double FirstPause = 0, SecondPause = 0;
  std::string Copied, CopiedHtml, Caption;
  bool Hints = false;
  const QString EndOfTime = QString::fromStdString(GetErrorText(22));
  QTimer Drive;
  QObject::connect(&Drive, &QTimer::timeout, [&] {
    if (PauseForm == nullptr || !PauseForm->isVisible() ||
        QApplication::activeModalWidget() != nullptr)
      return;
    TPauseForm* P = PauseForm;
    P->activateWindow();
    QApplication::setActiveWindow(&F);
    if (Stage == 0) {
      FirstPause = RunState.NextOutputTime;
      Caption = P->windowTitle().toStdString();
      Hints = P->btnContinue->text() == "Продолжить" && P->btnUser->text() == "Сообщение" &&
              P->btnSave->text() == "Записать" && P->btnInterrupt->text() == "Прервать" &&
              P->btnInterrupt->toolTip() == "Прервать интегрирование (Esc)" &&
              P->btnUser->isEnabled() && P->btnSave->isEnabled();
      // The protocol and its pop-up menu, each copy by a click on its item.
      SimProgClickTab(P->PageControl, P->tsProtocol);
      const QPoint Row = P->lvProtocol->visualItemRect(P->lvProtocol->topLevelItem(0)).center();
      for (QAction* Item : {P->miCopyTestToClipboard, P->miCopyTestToWord}) {
        QApplication::clipboard()->clear();
        // The right button, then the menu request the window system sends.
        QWidget* V = P->lvProtocol->viewport();
        QTest::mouseClick(V, Qt::RightButton, {}, Row);
        QContextMenuEvent Menu(QContextMenuEvent::Mouse, Row, V->mapToGlobal(Row));
        QApplication::sendEvent(V, &Menu);
        if (!SimProgPumpUntil([&] { return P->puTest->isVisible(); }, 2000)) {
          ADD_FAILURE() << "the protocol's pop-up menu did not open";
          Stage = 3;
          P->btnInterrupt->click();
          return;
        }
        QTest::mouseClick(P->puTest, Qt::LeftButton, {}, P->puTest->actionGeometry(Item).center());
        SimProgPump();
        const QMimeData* D = QApplication::clipboard()->mimeData();
        if (Item == P->miCopyTestToClipboard)
          Copied = QApplication::clipboard()->text().toStdString();
        else if (D != nullptr && D->hasHtml())
          CopiedHtml = D->html().toStdString();
      }
      // "Записать" asks for the file: cancelled, nothing is written; then
      // the proposed current.xv beside the model is taken with Return.
      QTest::mouseClick(P->btnSave, Qt::LeftButton);
      SimProgPump();
      NothingAfterCancel = SaveDialogs == 1 && !fs::exists(M / "current.xv");
      QTest::mouseClick(P->btnSave, Qt::LeftButton);
      SimProgPump();
      Stage = 1;
      QTest::keyClick(P, Qt::Key_F9);  // at the end time: information 22
      return;
    }
    if (Stage == 1) {
      // The end time raised in the frame by keys, then "Продолжить".
      SimProgClickTab(P->PageControl, P->tsSolver);
      QDoubleSpinBox* End = P->NonLinFrame->seSimulationTime;
      QTest::mouseDClick(End, Qt::LeftButton);
      End->selectAll();
      QTest::keyClicks(End, QString("0%10").arg(End->locale().decimalPoint()) + "4");
      QTest::keyClick(End, Qt::Key_Tab);
      Stage = 2;
      QTest::mouseClick(P->btnContinue, Qt::LeftButton);
      return;
    }
    if (Stage == 2) {
      SecondPause = RunState.NextOutputTime;
      Stage = 3;
      QTest::keyClick(P, Qt::Key_Escape);
    }
  });
  Drive.start(20);
  SimProgAnswerModals(
      [&] {
        SimProgClick(I->btnIntegration, I->btnIntegration->rect().center());
        EXPECT_TRUE(SimProgPumpUntil([&] { return Stage == 3 && !RunState.Running; }, 60000));
      },
      [&](QWidget* W) {
        if (auto* B = qobject_cast<QMessageBox*>(W); B != nullptr && B->text() == EndOfTime) {
          EndBoxes += Stage == 1;
          SimProgDismiss(W);
        } else if (auto* D = qobject_cast<QFileDialog*>(W); D != nullptr && Stage == 0) {
          ++SaveDialogs;
          auto* Name = D->findChild<QLineEdit*>("fileNameEdit");
          SaveProposed = fs::path(D->directory().absolutePath().toStdString()) /
                         (Name != nullptr ? Name->text().toStdString() : std::string());
          if (SaveDialogs == 1 || Name == nullptr) {
            QTest::keyClick(D, Qt::Key_Escape);
          } else {
            TSimRun Run;
            BuildSimRun(Run);
            SavedBytes = InitialConditionsBytes(Run.Model.States);
            QTest::keyClick(Name, Qt::Key_Return);
          }
        } else {
          Refuse(W);
        }
      });
  Drive.stop();
  EXPECT_EQ(Stage, 3);
  EXPECT_EQ(Caption, "Режим паузы процесса моделирования");
  EXPECT_TRUE(Hints);
  for (const int32_t Label : {101, 832, 835})
    EXPECT_NE(Copied.find(LoadString(Label)), std::string::npos) << Label << ": " << Copied;
  EXPECT_NE(CopiedHtml.find("<table"), std::string::npos);
  EXPECT_NE(CopiedHtml.find(LoadString(832)), std::string::npos);
  // The state saved where the dialog proposed, beside the model, byte for
  // byte the run's state at the pause; nothing after the cancelled dialog.
  EXPECT_EQ(SaveDialogs, 2);
  EXPECT_TRUE(NothingAfterCancel);
  EXPECT_EQ(fs::weakly_canonical(SaveProposed), fs::weakly_canonical(M / "current.xv"));
  ASSERT_TRUE(fs::exists(M / "current.xv"));
  EXPECT_FALSE(SavedBytes.empty());
  EXPECT_EQ(ReadAll(M / "current.xv"), SavedBytes);
  // F9 at the end told once that the end time is reached; the raised end
  // time took the run on to 0.4 s.
  EXPECT_EQ(EndBoxes, 1);
  EXPECT_NEAR(FirstPause, 0.21, 0.011);
  EXPECT_NEAR(IntegrationSettings.EndTime, 0.4, 1e-9);
  EXPECT_NEAR(SecondPause, 0.41, 0.011);

  IntegrationSettings = SavedSettings;
  if (IntegrationForm != nullptr) CloseWindowWithFrame(IntegrationForm);
  SimProgPump();
  CloseProgram(Form);
}

// The pause window of a run cannot be lost behind the main window's other
// windows: paused with "||" of the process table, it is listed in the
// window combo and in "Список окон"; a click on the title of an animation
// window makes that window the active one and leaves the pause window above
// it; "||" and the pause window's row in the window list bring it to the
// front; the close box of its frame ends the pause as "Прервать" does (the
// run ends long before its end time), and the window leaves the lists.
TEST_F(SimulProgramWindowsTest, ThePauseWindowCannotBeLost) {
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum);
  TSimulationForm& F = *Form;
  ASSERT_TRUE(MainObject.IsOpen());
  const TIntegrationSettings SavedSettings = IntegrationSettings;
  Trigger(F, "miObject");
  auto* Anim = SimProgChild<TIntTrajectoryWindow>(F);
  ASSERT_NE(Anim, nullptr);
  QPointer<QMdiSubWindow> AnimSub = qobject_cast<QMdiSubWindow*>(Anim->parentWidget());
  ASSERT_FALSE(AnimSub.isNull());
  Trigger(F, "miWindowList");
  auto* L = dynamic_cast<TWindowListForm*>(Find(F, SimProgIs<TWindowListForm>));
  ASSERT_NE(L, nullptr);
  const auto Row = [&](const QWidget* W) { return SimProgListRow(*L, W); };
  const auto ClickRow = [&](QTreeWidgetItem* I) { SimProgClickListRow(*L, I); };
  const auto InCombo = [&](const QWidget* W) {
    for (int i = 0; i < F.cbWindowList->count(); ++i)
      if (F.cbWindowList->itemData(i).value<QObject*>() == W) return true;
    return false;
  };
  const auto Top = [&] {
    const QList<QMdiSubWindow*> S = F.MdiArea->subWindowList(QMdiArea::StackingOrder);
    return S.isEmpty() ? nullptr : S.last();
  };
  const auto Active = [&]() -> QWidget* {
    QMdiSubWindow* S = F.MdiArea->activeSubWindow();
    return S != nullptr ? S->widget() : nullptr;
  };
  QPointer<TIntegrationForm> I = OpenInspectorForALongRun(F);
  ASSERT_FALSE(I.isNull());

  int Stage = 0;
  double Paused = 0;
  QPointer<QWidget> Pause;
  bool Listed = false, AnimActive = false, AboveAfterClick = false, FrontByPauseButton = false,
       AnimByRow = false, AboveAfterRow = false, FrontByRow = false, CloseBoxEnded = true;
  int TicksAfterClose = 0;
  QTimer Drive;
  QObject::connect(&Drive, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget() != nullptr) return;
    TProcessInfoTable* T = ProcessInfoTable;
    // A close box that does not end the pause: ended by "Прервать", so
    // that the run returns and the test can fail.
    if (Stage == 3 && !Pause.isNull() && ++TicksAfterClose > 100) {
      CloseBoxEnded = false;
      PauseForm->btnInterrupt->click();
      return;
    }
    if (Stage == 0 && T != nullptr && T->isVisible() && RunState.Running && ModelTime > 0.05) {
      Stage = 1;
      QTest::mouseClick(T->btnPause, Qt::LeftButton, {}, T->btnPause->rect().center());
      return;
    }
    if (Stage != 1 || PauseForm == nullptr || !PauseForm->isVisible()) return;
    Stage = 2;
    Pause = PauseForm;
    Paused = ModelTime;
    auto* PauseSub = qobject_cast<QMdiSubWindow*>(Pause->parentWidget());
    ASSERT_NE(PauseSub, nullptr);
    Listed = InCombo(Pause) && Row(Pause) != nullptr &&
             Row(Pause)->text(0) == "Режим паузы процесса моделирования";
    // A click on the animation window's title (the main window active, as
    // the click makes it).
    F.activateWindow();
    QApplication::setActiveWindow(&F);
    SimProgPump();
    const int Border = AnimSub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    QTest::mouseClick(AnimSub, Qt::LeftButton, {}, QPoint(AnimSub->width() / 3, Border + 4));
    SimProgPump();
    AnimActive = Active() == Anim;
    AboveAfterClick = Top() == PauseSub;
    // "||" while paused shows the pause window.
    if (T != nullptr)
      QTest::mouseClick(T->btnPause, Qt::LeftButton, {}, T->btnPause->rect().center());
    SimProgPump();
    FrontByPauseButton = Active() == Pause && Top() == PauseSub;
    // The rows of the window list.
    ClickRow(Row(Anim));
    AnimByRow = Active() == Anim;
    AboveAfterRow = Top() == PauseSub;
    ClickRow(Row(Pause));
    FrontByRow = Active() == Pause && Top() == PauseSub;
    // Its close box ends the pause.
    Stage = 3;
    ClickCloseBox(Pause);
  });
  Drive.start(20);
  SimProgAnswerModals(
      [&] {
        SimProgClick(I->btnIntegration, I->btnIntegration->rect().center());
        EXPECT_TRUE(SimProgPumpUntil(
            [&] { return Stage == 3 && !RunState.Running && Pause.isNull(); }, 60000));
      },
      [&](QWidget* W) { Refuse(W); });
  Drive.stop();
  IntegrationSettings = SavedSettings;
  EXPECT_EQ(Stage, 3);
  EXPECT_TRUE(Listed) << "the pause window is not listed";
  EXPECT_TRUE(AnimActive) << "the click did not reach the animation window";
  EXPECT_TRUE(AboveAfterClick) << "the animation window covers the pause window";
  EXPECT_TRUE(FrontByPauseButton) << "\"||\" does not show the pause window";
  EXPECT_TRUE(AnimByRow);
  EXPECT_TRUE(AboveAfterRow);
  EXPECT_TRUE(FrontByRow);
  EXPECT_TRUE(CloseBoxEnded) << "the close box did not end the pause";
  // Ended by the close box as by "Прервать": the run did not go on.
  EXPECT_FALSE(RunState.Running);
  EXPECT_TRUE(Pause.isNull()) << "the pause window stays";
  EXPECT_GT(Paused, 0.05);
  EXPECT_LT(ModelTime, Paused + 1);
  EXPECT_EQ(PauseForm, nullptr);
  for (QWidget* W : F.Module->WindowList)
    EXPECT_NE(W->windowTitle().toStdString(), "Режим паузы процесса моделирования");
  L->close();
  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// A box shown by the opening of a model (a damaged control panel named by
// the model's run configuration) answered with Enter: the keys go back to
// the main window, and F9 typed there opens the inspector.
TEST_F(SimulProgramWindowsTest, AfterTheOpeningsBoxF9OpensTheInspector) {
  const fs::path Model = CopyModel(TSimProgModel::Pendulum);
  std::ofstream(Model / "p.cp", std::ios::binary | std::ios::trunc) << "";
  std::ofstream(Model / "last.icf", std::ios::binary | std::ios::trunc)
      << "icf\r\nwith integr;\r\n  tout = 1;\r\nwith ctrlpanel;\r\n  cpfilename = \"p.cp\";\r\n"
         "  cpleft = 0;\r\n  cptop = 0;\r\nwith end;\r\n";
  int Boxes = 0;
  std::unique_ptr<TSimulationForm> Form;
  SimProgAnswerModals(
      [&] {
        Form = std::make_unique<TSimulationForm>(std::vector<std::string>{Model.string()});
        Form->show();
        SimProgPumpUntil([] { return MainObject.IsOpen(); });
        SimProgPump();
      },
      [&](QWidget* M) {
        if (qobject_cast<QMessageBox*>(M) == nullptr) return Refuse(M);
        ++Boxes;
        // Enter where the box has put the keys (its default button).
        QWidget* To = M->focusWidget() != nullptr ? M->focusWidget() : M;
        QTest::keyClick(To, Qt::Key_Return);
      });
  ASSERT_NE(Form, nullptr);
  TSimulationForm& F = *Form;
  ASSERT_TRUE(MainObject.IsOpen());
  ASSERT_GE(Boxes, 1) << "the opening showed no box";
  SimProgPump();
  EXPECT_EQ(IntegrationForm, nullptr);
  SimProgRealKey(Qt::Key_F9);
  SimProgPumpUntil([] { return IntegrationForm != nullptr; }, 3000);
  EXPECT_NE(IntegrationForm, nullptr) << "F9 after the box opened no inspector";
  SimProgAnswerModals([&] { F.close(); }, SimProgDismiss);
  Form.reset();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

// Closing the main window while the pause window waits at the end of a run
// ends the pause as "Прервать" does and closes the program: no box refuses
// it and nothing hangs.
TEST_F(SimulProgramWindowsTest, ClosingTheMainWindowAtTheEndPauseClosesTheProgram) {
  std::unique_ptr<TSimulationForm> Form = Start(TSimProgModel::Pendulum);
  TSimulationForm& F = *Form;
  ASSERT_TRUE(MainObject.IsOpen());
  const TIntegrationSettings SavedSettings = IntegrationSettings;
  IntegrationSettings.EndTime = 0.1;
  IntegrationSettings.OutputStep = 0.01;
  IntegrationSettings.Method = MethodBDF;
  F.Item("miSymulation")->trigger();
  ASSERT_NE(IntegrationForm, nullptr);
  const QString EndOfTime = QString::fromStdString(GetErrorText(22));
  bool EndTold = false, CloseSent = false, StillPaused = false;
  double PausedAt = -1;
  QElapsedTimer SinceClose;
  QTimer Close;
  QObject::connect(&Close, &QTimer::timeout, [&] {
    // A pause the close left waiting is ended here, so that the test fails
    // instead of hanging.
    if (CloseSent && PauseForm != nullptr && PauseForm->isVisible() &&
        SinceClose.elapsed() > 10000 && QApplication::activeModalWidget() == nullptr) {
      StillPaused = true;
      PauseForm->btnInterrupt->click();
      return;
    }
    if (CloseSent || !EndTold || PauseForm == nullptr || !PauseForm->isVisible() ||
        QApplication::activeModalWidget() != nullptr)
      return;
    CloseSent = true;
    SinceClose.start();
    PausedAt = RunState.NextOutputTime;
    F.close();
  });
  Close.start(20);
  SimProgAnswerModals(
      [&] {
        QCoreApplication::postEvent(&F, new TRunRequestEvent(RunRequest::FullRun));
        EXPECT_TRUE(SimProgPumpUntil(
            [&] {
              return CloseSent && !F.isVisible() && !RunState.Running && PauseForm == nullptr;
            },
            60000));
      },
      [&](QWidget* W) {
        if (auto* B = qobject_cast<QMessageBox*>(W); B != nullptr && B->text() == EndOfTime) {
          EndTold = true;
          SimProgDismiss(W);
        } else {
          Refuse(W);
        }
      });
  Close.stop();
  IntegrationSettings = SavedSettings;
  EXPECT_TRUE(CloseSent);
  EXPECT_FALSE(StillPaused);
  EXPECT_GT(PausedAt, 0.09);
  EXPECT_FALSE(F.isVisible());
  EXPECT_EQ(PauseForm, nullptr);
  EXPECT_FALSE(RunState.Running);
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
  Form.reset();
  MainObject.CloseModel();
}

// The inspector's identifier tools and information page with the mouse and
// keys, the model's macros file beside it: "Выполнить макрос" pops its menu
// up at the button, a value set chosen by keys in the menu is confirmed in
// the check list and sets the identifier; the identifiers saved as a
// parameter file and as a text; the parameter file read back offers the
// identifier that differs, "Принять" takes it and the last file is named;
// the information page names the end time, the method and the output step.
TEST_F(SimulProgramWindowsTest, TheInspectorsIdentifierToolsAndInformationByMouseAndKeys) {
  fs::path M = CopyModel(TSimProgModel::Pendulum);
  {
    TOOList Macros;
    auto* L = new TIdentMacros;
    L->Name = "lengths";
    L->Identifiers = {"l"};
    L->ValueNames = {"short", "long"};
    L->Values = {{0.5}, {2}};
    Macros.Add(L);
    ASSERT_TRUE(SaveIdentMacros(M / "macros", Macros));
  }
  std::unique_ptr<TSimulationForm> Form = StartWindow(M);
  TSimulationForm& F = *Form;
  ASSERT_TRUE(MainObject.IsOpen());
  QWidget* Run = SimProgToolButton(F, "tbtnSimulationRun");
  ASSERT_NE(Run, nullptr);
  SimProgClick(Run, Run->rect().center());
  SimProgPump();
  QPointer<TIntegrationForm> I = IntegrationForm;
  ASSERT_FALSE(I.isNull());
  SimProgClickTab(I->pcIntegrator, I->tsIdentifiers);
  TIdentifierForm* G = InspectorIdentifierForm();
  ASSERT_NE(G, nullptr);
  TIdentifier* Length = MainObject.Model()->Identifiers->FindByName("l");
  ASSERT_NE(Length, nullptr);
  auto Shown = [&] {
    for (int r = 1; r < G->StringGrid->rowCount(); ++r)
      if (G->CellText(r, 0) == "l") return G->CellText(r, 1);
    return std::string();
  };

  // A value set of the macro, chosen by keys in the menu, confirmed by a
  // click on the check list's button.
  auto ApplyMacro = [&](int Row) {
    ASSERT_TRUE(I->btnParMacros->isEnabled());
    std::vector<std::string> Asked;
    SimProgAnswerModals(
        [&] {
          QTest::mouseClick(I->btnParMacros, Qt::LeftButton);
          ASSERT_TRUE(SimProgPumpUntil([&] { return I->puParMacros->isVisible(); }, 3000));
          QMenu* Menu = I->puParMacros;
          QTest::keyClick(Menu, Qt::Key_Down);
          QTest::keyClick(Menu, Qt::Key_Right);
          QMenu* Sets = Menu->actions().value(0) ? Menu->actions()[0]->menu() : nullptr;
          ASSERT_NE(Sets, nullptr);
          ASSERT_TRUE(SimProgPumpUntil([&] { return Sets->isVisible(); }, 3000));
          // The sub-menu opens on its first value set.
          for (int k = 0; k < Row; ++k) QTest::keyClick(Sets, Qt::Key_Down);
          QTest::keyClick(Sets, Qt::Key_Return);
          SimProgPump();
        },
        [&](QWidget* W) {
          if (auto* L = dynamic_cast<TListForm*>(W)) {
            for (int i = 0; i < L->CheckListBox1->count(); ++i)
              Asked.push_back(L->CheckListBox1->item(i)->text().toStdString());
            QTest::mouseClick(L->btnAccept, Qt::LeftButton);
            return;
          }
          Refuse(W);
        });
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_NE(Asked[0].find('l'), std::string::npos) << Asked[0];
  };
  ApplyMacro(1);
  EXPECT_EQ(Length->GetValue(), 2);
  EXPECT_EQ(Shown(), "2");

  // Saved as a parameter file and as a text, each where the dialog says.
  const fs::path Par = M / "saved.par", Txt = M / "saved.txt";
  fs::path Chosen;
  std::vector<TFileDialogRequest> Asked;
  const TFileDialogHook Old = SetFileDialogHook([&](const TFileDialogRequest& R, std::string& C) {
    Asked.push_back(R);
    C = Chosen.string();
    return true;
  });
  Chosen = Par;
  QTest::mouseClick(I->btnParSave, Qt::LeftButton);
  Chosen = Txt;
  QTest::mouseClick(I->btnSaveAsText, Qt::LeftButton);
  SimProgPump();
  ASSERT_EQ(Asked.size(), 2u);
  EXPECT_EQ(fs::path(Asked[0].FileName).extension(), ".par");
  EXPECT_EQ(fs::path(Asked[1].FileName).extension(), ".txt");
  ASSERT_TRUE(fs::exists(Par));
  ASSERT_TRUE(fs::exists(Txt));
  const std::string ParText = ReadAll(Par), Text = ReadAll(Txt);
  EXPECT_NE(ParText.find("l = 2"), std::string::npos) << ParText;
  EXPECT_NE(Text.find('l'), std::string::npos);
  EXPECT_NE(Text.find('2'), std::string::npos);

  // The other value set, then the file read back: it offers l alone.
  ApplyMacro(0);
  EXPECT_EQ(Length->GetValue(), 0.5);
  Chosen = Par;
  std::vector<std::string> Offered;
  SimProgAnswerModals(
      [&] {
        QTest::mouseClick(I->btnParRead, Qt::LeftButton);
        SimProgPump();
      },
      [&](QWidget* W) {
        if (auto* D = dynamic_cast<TIdentNotFoundForm*>(W)) {
          for (int i = 0; i < D->chkbNewValues->count(); ++i)
            Offered.push_back(D->chkbNewValues->item(i)->text().toStdString());
          QTest::mouseClick(D->Button1, Qt::LeftButton);
          return;
        }
        Refuse(W);
      });
  SetFileDialogHook(Old);
  ASSERT_EQ(Offered.size(), 1u);
  EXPECT_EQ(Offered[0].rfind("l = 2", 0), 0u) << Offered[0];
  EXPECT_EQ(Length->GetValue(), 2);
  EXPECT_EQ(Shown(), "2");
  EXPECT_TRUE(I->lbLastPar->isVisible());
  EXPECT_NE(I->lbLastPar->text().toStdString().find("saved.par"), std::string::npos);

  // The information page, filled when its tab is clicked.
  SimProgClickTab(I->pcIntegrator, I->tsInformation);
  const std::string Info = I->InfoMemo->toPlainText().toStdString();
  for (const int32_t Label : {101, 102, 103, 107, 105, 106, 108})
    EXPECT_NE(Info.find(LoadString(Label)), std::string::npos) << Label << "\n" << Info;
  EXPECT_NE(Info.find("BDF"), std::string::npos) << Info;

  if (IntegrationForm != nullptr) CloseWindowWithFrame(IntegrationForm);
  SimProgPump();
  CloseProgram(Form);
}

namespace {

// The pop-up menu Menu of W opened at At, as the right button asks for it,
// and its item Item clicked. False when the menu did not open.
bool SimProgMenuItem(QWidget* W, QPoint At, QMenu* Menu, QAction* Item) {
  QTest::mouseClick(W, Qt::RightButton, {}, At);
  QContextMenuEvent Request(QContextMenuEvent::Mouse, At, W->mapToGlobal(At));
  QApplication::sendEvent(W, &Request);
  if (!SimProgPumpUntil([&] { return Menu->isVisible(); }, 2000)) return false;
  QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(Item).center());
  SimProgPump();
  return true;
}

}  // namespace

// The inspector's tools and recordings with the mouse and keys on the
// spring and block (k = 200, 0.05 m out): "Выполнить" of the test page
// shows the spring's 10 N, which the page's pop-up menu copies as text and
// as a table; the force switches' pop-up turns every force off, its list
// turns the spring on again, and two clicks on a stiff switch leave it; F9
// runs the model recorded under the name typed on the "XVA" page, the
// recording is listed, a double click replays it, and its pop-up deletes
// it after the question.
TEST_F(SimulProgramWindowsTest, TheInspectorsRecordingsAndForceToolsByMouseAndKeys) {
  const fs::path M = Dir / "Models" / "spring_mass";
  fs::remove_all(M);
  fs::create_directories(M.parent_path());
  fs::copy(GeneratedExample("spring_mass"), M, fs::copy_options::recursive);
  for (const auto& E : fs::directory_iterator(M))
    if (E.path().extension() == ".xva") fs::remove(E.path());
  std::unique_ptr<TSimulationForm> Form = StartWindow(M);
  TSimulationForm& F = *Form;
  ASSERT_TRUE(MainObject.IsOpen());
  const TIntegrationSettings SavedSettings = IntegrationSettings;
  const TRunRecording SavedRecording = RunRecording;
  IntegrationSettings.EndTime = 0.2;
  IntegrationSettings.OutputStep = 0.01;
  IntegrationSettings.Method = MethodBDF;
  QWidget* Run = SimProgToolButton(F, "tbtnSimulationRun");
  ASSERT_NE(Run, nullptr);
  SimProgClick(Run, Run->rect().center());
  SimProgPump();
  QPointer<TIntegrationForm> I = IntegrationForm;
  ASSERT_FALSE(I.isNull());

  // The test page: the initial point's forces.
  SimProgClickTab(I->pcIntegrator, I->tsPrepare);
  SimProgClickTab(I->pcTools, I->tsTest);
  QTreeWidgetItem* Spring = nullptr;
  for (int i = 0; i < I->lvForceTest->topLevelItemCount(); ++i)
    if (I->lvForceTest->topLevelItem(i)->text(0).contains("spring"))
      Spring = I->lvForceTest->topLevelItem(i);
  ASSERT_NE(Spring, nullptr);
  SimProgAnswerModals(
      [&] {
        QTest::mouseClick(I->btnRunTest, Qt::LeftButton);
        EXPECT_TRUE(SimProgPumpUntil([&] { return !Spring->text(1).isEmpty(); }, 20000));
      },
      [&](QWidget* W) { Refuse(W); });
  double Size = 0;
  for (int c = 1; c <= 3; ++c) Size += std::pow(Spring->text(c).toDouble(), 2);
  EXPECT_NEAR(std::sqrt(Size), 10, 1e-3);
  QWidget* V = I->lvForceTest->viewport();
  const QPoint At = I->lvForceTest->visualItemRect(Spring).center();
  ASSERT_TRUE(SimProgMenuItem(V, At, I->puTest, I->miCopyTestToClipboard));
  const QString Copied = QApplication::clipboard()->text();
  EXPECT_TRUE(Copied.contains("spring") && Copied.contains(Spring->text(1)))
      << Copied.toStdString();
  ASSERT_TRUE(SimProgMenuItem(V, At, I->puTest, I->miCopyTestToWord));
  const QMimeData* Table = QApplication::clipboard()->mimeData();
  ASSERT_NE(Table, nullptr);
  EXPECT_TRUE(Table->html().contains("<table") && Table->html().contains("spring"));

  // The force switches: all off by the pop-up, the spring on again from
  // the list of the forces that are off.
  SimProgClickTab(I->pcTools, I->tsForces);
  QTableWidget* Grid = I->sgForceOptions;
  const QPoint Cell = Grid->visualRect(Grid->model()->index(1, 0)).center();
  auto Forces = [] {
    std::vector<TInspectorForce> L;
    for (const TInspectorForce& E : IntegrationFormServices.ForceList())
      if (!E.Header) L.push_back(E);
    return L;
  };
  ASSERT_FALSE(Forces().empty());
  ASSERT_TRUE(SimProgMenuItem(Grid->viewport(), Cell, I->puFrcOptions, I->miAllOff));
  EXPECT_FALSE(I->miAllOn->isEnabled() && I->miOffList->isEnabled());  // as it was: all on
  for (const TInspectorForce& E : Forces()) EXPECT_FALSE(E.Enabled) << E.Name;
  std::vector<std::string> Listed;
  SimProgAnswerModals(
      [&] { ASSERT_TRUE(SimProgMenuItem(Grid->viewport(), Cell, I->puFrcOptions, I->miOffList)); },
      [&](QWidget* W) {
        if (auto* L = dynamic_cast<TListForm*>(W)) {
          for (int i = 0; i < L->CheckListBox1->count(); ++i)
            Listed.push_back(L->CheckListBox1->item(i)->text().toStdString());
          L->CheckListBox1->setFocus();
          L->CheckListBox1->setCurrentRow(0);
          QTest::keyClick(L->CheckListBox1, Qt::Key_Space);
          QTest::mouseClick(L->btnAccept, Qt::LeftButton);
          return;
        }
        Refuse(W);
      });
  ASSERT_FALSE(Listed.empty());
  EXPECT_NE(Listed[0].find("spring"), std::string::npos) << Listed[0];
  EXPECT_TRUE(Forces()[0].Enabled);
  const bool Stiff = Forces()[0].Stiff;
  const QPoint StiffCell = Grid->visualRect(Grid->model()->index(1, 2)).center();
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, StiffCell);
  EXPECT_NE(Forces()[0].Stiff, Stiff);
  QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, StiffCell);
  EXPECT_EQ(Forces()[0].Stiff, Stiff);

  // The recording: switched on and named on its page, the run by F9.
  SimProgClickTab(I->pcIntegrator, I->tsFiles);
  if (!I->chkXVA->isChecked()) QTest::mouseClick(I->chkXVA, Qt::LeftButton, {}, QPoint(6, 6));
  ASSERT_TRUE(RunRecording.On);
  SimProgType(I->edXVA, "rec");
  EXPECT_EQ(RunRecording.Name, "rec");
  QTimer Leave;
  int Paused = 0, Replayed = 0;
  QObject::connect(&Leave, &QTimer::timeout, [&] {
    if (PauseForm != nullptr && PauseForm->isVisible()) {
      ++Paused;
      PauseForm->btnInterrupt->click();
    }
    for (QWidget* W : QApplication::allWidgets())
      if (auto* P = dynamic_cast<TXVAPauseForm*>(W); P != nullptr && P->isVisible()) {
        ++Replayed;
        (P->btnInterrupt->isEnabled() ? P->btnInterrupt : P->btnContinue)->click();
      }
  });
  Leave.start(20);
  I->activateWindow();
  QApplication::setActiveWindow(&F);
  SimProgAnswerModals(
      [&] {
        QTest::keyClick(I->btnIntegration, Qt::Key_F9);
        EXPECT_TRUE(SimProgPumpUntil(
            [&] { return I.isNull() && IntegrationForm != nullptr && !RunState.Running; }, 60000));
      },
      [&](QWidget* W) {
        if (auto* B = qobject_cast<QMessageBox*>(W);
            B != nullptr && B->text() == QString::fromStdString(GetErrorText(22)))
          SimProgDismiss(W);
        else
          Refuse(W);
      });
  EXPECT_EQ(Paused, 1);
  ASSERT_TRUE(fs::exists(M / "rec.xva"));

  // Listed on the page of the new inspector; a double click replays it.
  I = IntegrationForm;
  ASSERT_FALSE(I.isNull());
  SimProgClickTab(I->pcIntegrator, I->tsFiles);
  QTreeWidgetItem* Rec = nullptr;
  for (int i = 0; i < I->ListView1->topLevelItemCount(); ++i)
    if (I->ListView1->topLevelItem(i)->text(0) == "rec.xva") Rec = I->ListView1->topLevelItem(i);
  ASSERT_NE(Rec, nullptr);
  const QPoint RecAt = I->ListView1->visualItemRect(Rec).center();
  int Ended = 0;
  SimProgAnswerModals(
      [&] {
        // Press, release, double click and release, as the mouse gives them.
        QWidget* L = I->ListView1->viewport();
        for (const QEvent::Type T : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                     QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
          QMouseEvent E(T, QPointF(RecAt), L->mapToGlobal(QPointF(RecAt)), Qt::LeftButton,
                        T == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                        Qt::NoModifier);
          QApplication::sendEvent(L, &E);
        }
        SimProgPump();
      },
      [&](QWidget* W) {
        // The replay tells that it reached the recording's end.
        if (auto* B = qobject_cast<QMessageBox*>(W); B != nullptr && Ended == 0) {
          ++Ended;
          SimProgDismiss(W);
          return;
        }
        Refuse(W);
      });
  EXPECT_EQ(I->edXVAForRun->text(), "rec.xva");
  EXPECT_GE(Replayed, 1);
  EXPECT_EQ(Ended, 1);
  Leave.stop();

  // Its pop-up deletes it once the question is answered Yes.
  int Asked = 0;
  SimProgAnswerModals(
      [&] { ASSERT_TRUE(SimProgMenuItem(I->ListView1->viewport(), RecAt, I->puXVA, I->N3)); },
      [&](QWidget* W) {
        if (auto* B = qobject_cast<QMessageBox*>(W)) {
          ++Asked;
          QAbstractButton* Yes = nullptr;
          for (QAbstractButton* Button : B->buttons())
            if (Button->text().remove('&') == "Да") Yes = Button;
          ASSERT_NE(Yes, nullptr) << B->text().toStdString();
          QTest::mouseClick(Yes, Qt::LeftButton);
          return;
        }
        Refuse(W);
      });
  EXPECT_EQ(Asked, 1);
  EXPECT_FALSE(fs::exists(M / "rec.xva"));
  EXPECT_EQ(I->ListView1->topLevelItemCount(), 0);

  IntegrationSettings = SavedSettings;
  RunRecording = SavedRecording;
  if (IntegrationForm != nullptr) CloseWindowWithFrame(IntegrationForm);
  SimProgPump();
  CloseProgram(Form);
}

// "coeffriction", an identifier of a railway model, set by a button of a
// control panel is the tread friction of both rails of the track the run
// uses.
TEST_F(SimulProgramWindowsTest, AFrictionCoefficientSetByTheControlPanelReachesTheRails) {
  const fs::path M = Dir / "Models" / "wheelset_friction";
  fs::remove_all(M);
  fs::create_directories(M);
  for (const char* File : {"cone.wpf", "head.rpf", "last.rwc"})
    fs::copy_file(railtest::BuiltModel() / File, M / File);
  std::string Text = railtest::ReadModelText(railtest::BuiltModel() / "input.dat");
  const size_t At = Text.find("cnst=(v0,");
  ASSERT_NE(At, std::string::npos);
  Text.insert(At, "cnst=(coeffriction, 0.25);\n  ");
  ASSERT_TRUE(GenerateModelLibrary(M, Text));
  std::ofstream(M / "friction.cp", std::ios::binary)
      << "with main;\r\n  height=100;\r\n  width=200;\r\n"
         "  with button;\r\n    left=10;\r\n    top=10;\r\n    width=75;\r\n    height=25;\r\n"
         "    caption=\"F\";\r\n    identifiername=\"coeffriction\";\r\n    defvalue=0.4;\r\n"
         "with end;\r\n";
  std::unique_ptr<TSimulationForm> Form = StartWindow(M);
  TSimulationForm& F = *Form;
  ASSERT_TRUE(MainObject.IsOpen());
  ASSERT_TRUE(RailTrack != nullptr);
  ASSERT_NE(RailTrack->FrictionLeft, 0.4);  // the configuration's friction at the start
  const TFileDialogHook Old = SetFileDialogHook(
      [File = (M / "friction.cp").string()](const TFileDialogRequest&, std::string& Chosen) {
        Chosen = File;
        return true;
      });
  Trigger(F, "miOpenControlDesk");
  SetFileDialogHook(Old);
  auto* P = dynamic_cast<TFormCPPlayer*>(Find(F, SimProgIs<TFormCPPlayer>));
  ASSERT_NE(P, nullptr);
  ASSERT_EQ(P->Panel->ControlCount(), 1);
  auto* V = dynamic_cast<TQtControlView*>(P->Panel->GetControl(0)->Control());
  ASSERT_NE(V, nullptr);
  QWidget* B = V->Widget();
  QTest::mouseClick(B, Qt::LeftButton, {}, B->rect().center());
  QApplication::processEvents();
  EXPECT_EQ(MainObject.Model()->Identifiers->FindByName("coeffriction")->GetValue(), 0.4);
  EXPECT_DOUBLE_EQ(RailTrack->FrictionLeft, 0.4);
  EXPECT_DOUBLE_EQ(RailTrack->FrictionRight, 0.4);
  CloseProgram(Form);
}

#include "test_simul_program.moc"

// The windows the main window's tool buttons open, clicked at the program's
// own size (1024 by 740) and at 1024 by 768 with the pendulum open: each
// shows every label, button, tab, column, field and cell text whole and
// lies inside the window area, and the tool bars show every button (none
// behind their arrows). The expression calculator holds numbers in the
// exponent format, the graph window a variable in its legend, the
// orientation calculator a turn of 90 degrees.
TEST_F(SimulProgramWindowsTest, ToolWindowsShowTheirTextsWholeAtBothSizes) {
  for (const QSize Size : {QSize(1024, 740), QSize(1024, 768)}) {
    SCOPED_TRACE(std::to_string(Size.width()) + "x" + std::to_string(Size.height()));
    std::unique_ptr<TSimulationForm> Form = StartAtSize(Size);
    TSimulationForm& F = *Form;
    for (const QToolBar* T : F.findChildren<QToolBar*>())
      if (T->isVisible()) {
        EXPECT_GE(T->width(), T->sizeHint().width()) << T->objectName().toStdString();
      }
    const QRect Area = F.MdiArea->viewport()->rect();
    // Clicks the tool button Name; the frame of the window it opened.
    auto Open = [&](const char* Name) -> QMdiSubWindow* {
      const QList<QMdiSubWindow*> Before = F.MdiArea->subWindowList();
      auto* Action = F.findChild<QAction*>(QString::fromLatin1(Name));
      QWidget* Button = nullptr;
      for (QToolBar* T : F.findChildren<QToolBar*>())
        if (QWidget* B = Action != nullptr ? T->widgetForAction(Action) : nullptr) Button = B;
      if (Button == nullptr || !Button->isVisible()) {
        ADD_FAILURE() << Name << " shows no button";
        return nullptr;
      }
      QTest::mouseClick(Button, Qt::LeftButton);
      SimProgPump();
      for (QMdiSubWindow* S : F.MdiArea->subWindowList())
        if (!Before.contains(S)) return S;
      ADD_FAILURE() << Name << " opened no window";
      return nullptr;
    };
    auto Check = [&](QMdiSubWindow* S, const std::string& Name) {
      SettleLayouts();
      ExpectScreenTexts(*S, Name, true);
      EXPECT_TRUE(Area.contains(S->geometry()))
          << Name << ": " << S->x() << "," << S->y() << " " << S->width() << "x" << S->height()
          << " in " << Area.width() << "x" << Area.height();
    };

    QMdiSubWindow* Calc = Open("tbtnCalculator");
    ASSERT_NE(Calc, nullptr);
    auto* Ident = static_cast<TIdentifierForm*>(Calc->widget());
    Ident->List->AddIdentifier("a", true, 12345, true, "");
    Ident->List->AddIdentifier("b", true, 0.0001, true, "");
    Ident->ShowPage(0);
    EXPECT_EQ(Ident->StringGrid->item(1, 1)->text().toStdString(), "1.23450E+0004");
    Check(Calc, "calculator");

    QMdiSubWindow* Graph = Open("tbtnGraphWindow");
    ASSERT_NE(Graph, nullptr);
    auto* G = static_cast<TVXVarGraphs*>(Graph->widget());
    EXPECT_FALSE(G->StatusPanels[4]->text().isEmpty());
    Check(Graph, "graph window");
    G->AddArrays({0, 1, 2}, {0, 0.5, 0.2}, "phi - Угол поворота", 0, true, false, 0);
    Check(Graph, "graph window with a variable");

    QMdiSubWindow* Orientation = Open("tbtnOrientation");
    ASSERT_NE(Orientation, nullptr);
    TQuaternionRec Q;
    Q.Q = {std::sqrt(0.5), 0, 0, std::sqrt(0.5)};
    auto* Angles = static_cast<TAngCalculatorForm*>(Orientation->widget());
    Angles->SetQuaternion(Q);
    Check(Orientation, "orientation calculator");
    // The matrix shows its three rows and columns whole.
    const QRect Cell = Angles->StringGrid1->visualRect(Angles->StringGrid1->model()->index(2, 2));
    EXPECT_TRUE(Angles->StringGrid1->viewport()->rect().contains(Cell))
        << Cell.right() << "," << Cell.bottom() << " in "
        << Angles->StringGrid1->viewport()->width() << "x"
        << Angles->StringGrid1->viewport()->height();

    QMdiSubWindow* Wizard = Open("tbtnMaster");
    ASSERT_NE(Wizard, nullptr);
    Check(Wizard, "variable wizard");
  }
}

// Every command of the main window's menus, chosen with the pendulum open at
// the program's own size and at 1024 by 768: every window and dialog it
// opens (child windows of the area, windows of their own and modal dialogs,
// which are then cancelled) shows each label, button, tab, column, field and
// cell text whole, and a child window lies inside the area. Left out: the
// commands that end the program or close the model, and those that hand a
// page to the desktop.
TEST_F(SimulProgramWindowsTest, EveryCommandsWindowShowsItsTextsWhole) {
  const std::set<std::string> Skipped = {
      "miExit",       "miClose",      "miHelpTopics", "miHelpContents", "miDemos",
      "miNextWindow", "miPrevWindow", "miMvcCreate",  "miOptNew",       "miPreAnalysisNew"};
  for (const QSize Size : {QSize(1024, 740), QSize(1024, 768)}) {
    SCOPED_TRACE(std::to_string(Size.width()) + "x" + std::to_string(Size.height()));
    std::unique_ptr<TSimulationForm> Form = StartAtSize(Size);
    TSimulationForm& F = *Form;
    std::vector<QAction*> Commands;
    std::vector<QMenu*> Menus;
    for (QAction* M : F.menuBar()->actions())
      if (M->menu()) Menus.push_back(M->menu());
    while (!Menus.empty()) {
      QMenu* M = Menus.back();
      Menus.pop_back();
      for (QAction* C : M->actions()) {
        if (C->menu())
          Menus.push_back(C->menu());
        else if (!C->isSeparator() && !C->objectName().isEmpty())
          Commands.push_back(C);
      }
    }
    EXPECT_GT(Commands.size(), 30u);
    const QRect Area = F.MdiArea->viewport()->rect();
    for (QAction* C : Commands) {
      const std::string Name = C->objectName().toStdString();
      if (Skipped.count(Name) || !C->isEnabled() || !MainObject.IsOpen()) continue;
      SCOPED_TRACE(Name);
      const QList<QMdiSubWindow*> Before = F.MdiArea->subWindowList();
      const QWidgetList Tops = QApplication::topLevelWidgets();
      SimProgAnswerModals([&] { C->trigger(); },
                          [&](QWidget* M) {
                            SettleLayouts();
                            ExpectScreenTexts(*M, Name + ": " + M->metaObject()->className(), true);
                            SimProgDismiss(M);
                          });
      SimProgPump();
      SettleLayouts();
      for (QMdiSubWindow* S : F.MdiArea->subWindowList()) {
        if (Before.contains(S) || !S->isVisible()) continue;
        ExpectScreenTexts(*S, Name + ": " + S->windowTitle().toStdString(), true);
        EXPECT_TRUE(Area.contains(S->geometry()))
            << Name << ": " << S->windowTitle().toStdString() << " at " << S->x() << "," << S->y()
            << " " << S->width() << "x" << S->height();
        SimProgAnswerModals([&] { S->close(); }, [&](QWidget* M) { SimProgDismiss(M); });
      }
      for (QWidget* W : QApplication::topLevelWidgets()) {
        if (Tops.contains(W) || !W->isVisible() || W == &F || qobject_cast<QMenu*>(W)) continue;
        ExpectScreenTexts(*W, Name + ": " + W->windowTitle().toStdString(), true);
        SimProgAnswerModals([&] { W->close(); }, [&](QWidget* M) { SimProgDismiss(M); });
      }
      SimProgPump();
    }
  }
}
