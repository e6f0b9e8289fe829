// VxSimul as a user starts it: the program's start-up and its own
// installation, the main window opened on a model folder, and each command
// of the main window whose window the installation provides, triggered
// through its menu item. The window must open where the program puts it
// (a child of the main window's area, or a modal dialog with its caption),
// be listed among the main window's windows where the program lists it, and
// leave the list again when it is closed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analysis/linear/ui/LinForm.h"
#include "analysis/statistics/ui/StatisticsForm.h"
#include "analysis/statistics/ui/TableAnalysisForm.h"
#include "apps/common/ui/Edit.h"
#include "apps/common/ui/OpenFrm.h"
#include "apps/common/ui/WindowListForm.h"
#include "apps/vxsimul/program/SimulProgram.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/Rotations.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "graphics3d/animation/ui/TrajectoryWindow.h"
#include "graphics3d/elements/Material.h"
#include "graphs/curves/ui/plotprfl.h"
#include "graphs/plot/GraphRes.h"
#include "graphs/plot/ui/VXDragDropGraphs.h"
#include "model/ModelServices.h"
#include "model/ui/ModelIdentHooks.h"
#include "multivariant/ui/NewProjectDialog.h"
#include "multivariant/ui/ProjectWindow.h"
#include "optimisation/project/ui/OptMainForm.h"
#include "optimisation/project/ui/PrelimForm.h"
#include "platform/Messages.h"
#include "platform/ui/PlatformUiStart.h"
#include "platform/ui/tests/UiTestApp.h"
#include "railway/tests/RailModelSupport.h"
#include "railway/ui/ContactAreaForm.h"
#include "railway/ui/RWAnWindow.h"
#include "railway/ui/TrackForm.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/RunObservers.h"
#include "sim/binding/SimElements.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/ui/AngCalc.h"
#include "sim/shell/ui/ControlPanelEditor.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/ui/IntegrationForm.h"
#include "sim/solvers/ui/PauseForm.h"
#include "sim/variables/ui/windows/VChoiceFrm.h"
#include "sim/variables/ui/windows/VarListForm.h"

namespace fs = std::filesystem;

namespace {

// The model folder a row opens: the generated pendulum or the coned
// wheelset (a railway vehicle with its profiles and configuration).
enum class TSimProgModel { Pendulum, Railway };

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
};

// Messages run until Done holds or Ms milliseconds have passed, deferred
// deletions included.
bool SimProgPumpUntil(const std::function<bool()>& Done, int Ms = 20000) {
  QElapsedTimer T;
  T.start();
  for (;;) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (Done()) return true;
    if (T.elapsed() > Ms) return false;
  }
}

void SimProgPump() {
  SimProgPumpUntil([] { return false; }, 100);
}

// Runs Command; every modal window that comes up meanwhile is handed to
// Answer once (which must close it).
void SimProgAnswerModals(const std::function<void()>& Command,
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

void SimProgDismiss(QWidget* M) {
  if (auto* D = qobject_cast<QDialog*>(M))
    D->reject();
  else
    M->close();
}

// The program as its main starts it, once per test program: the
// application object with the start-up hooks of both programs and the
// language table, then the program's own installation. The registry of the start is a folder of
// its own.
class SimulProgramTest : public TRegistryTestFixture,
                         public ::testing::WithParamInterface<TSimProgRow> {
 protected:
  static void SetUpTestSuite() {
    static bool Started = false;
    if (Started) return;
    Started = true;
    const fs::path Config =
        fs::temp_directory_path() / ("vx_simprog_start_" + std::to_string(::getpid()));
    fs::create_directories(Config);
    setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
    // The program's start-up; the program reads its language table and
    // graph texts beside it, here they come from the sources and the
    // installation folder.
    ProgramKind = 2;
    QApplication* App = EnsureWidgetApp();
    InstallPlatformUiServices(App);
    InstallVectorServices();
    InstallMessageLogHooks();
    InstallMeshDisplayListDeleter();
    InstallModelServices();
    InstallModelIdentifierHooks();
    ASSERT_TRUE(LoadStringTableFrom(fs::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc"));
    ASSERT_TRUE(LoadGraphRes(fs::path(InstallRoot) / "bin"));
    InstallSimulationProgram();
  }

  void SetUp() override {
    const std::string Root = InstallRoot;
    TRegistryTestFixture::SetUp();
    // The build folder is the installation: the plug-ins and the language
    // table of the program are there.
    InstallRoot = Root;
    SetSilentMessageBoxes(false);
    BatchMode = 0;
  }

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
    fs::create_directories(To.parent_path());
    fs::copy(From, To, fs::copy_options::recursive);
    return To;
  }

  // The modal windows no row asks for, by class and caption.
  std::vector<std::string> Unexpected;
  void Refuse(QWidget* M) {
    Unexpected.push_back(std::string(M->metaObject()->className()) + " \"" +
                         M->windowTitle().toStdString() + "\"");
    SimProgDismiss(M);
  }
};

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

}  // namespace

TEST_P(SimulProgramTest, TheMainWindowsCommandOpensItsWindow) {
  const TSimProgRow& Row = GetParam();
  const fs::path Model = CopyModel(Row.Model);
  ASSERT_TRUE(fs::exists(Model / "VxTask.so")) << "the model library was not built";
  const fs::path Project = Dir / "project";
  fs::create_directories(Project);

  // The interactive start: the main window with the model folder as
  // argument 1, opened at its first activation.
  std::unique_ptr<TSimulationForm> Form;
  bool Opened = false;
  SimProgAnswerModals(
      [&] {
        Form = std::make_unique<TSimulationForm>(std::vector<std::string>{Model.string()});
        Form->show();
        Opened = SimProgPumpUntil([] { return MainObject.IsOpen(); });
        SimProgPump();
      },
      [&](QWidget* M) { Refuse(M); });
  TSimulationForm& F = *Form;
  ASSERT_TRUE(Unexpected.empty()) << Unexpected.front();
  ASSERT_TRUE(Opened) << "the model did not open";
  ASSERT_EQ(IsRailwayModel, Row.Model == TSimProgModel::Railway);

  QAction* A = F.Item(Row.Item);
  ASSERT_NE(A, nullptr);
  // A command whose window nobody installed is disabled.
  ASSERT_TRUE(A->isEnabled());
  const QList<QMdiSubWindow*> SubsBefore = F.MdiArea->subWindowList();
  const QWidgetList TopBefore = QApplication::topLevelWidgets();
  const size_t ListedBefore = F.Module->WindowList.size();
  const int ComboBefore = F.cbWindowList->count();

  std::string Caption, Filter, DialogClass;
  bool DialogOfRow = false;
  SimProgAnswerModals([&] { A->trigger(); },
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
                          N->DirectoryEdit->setText(QString::fromStdString(Project.string()));
                          N->btnCreateClick();
                          if (N->isVisible()) N->reject();
                          return;
                        }
                        SimProgDismiss(M);
                      });
  SimProgPump();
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
    EXPECT_EQ(SimProgListed(F, W), Row.Listed);
    if (Row.Listed) {
      EXPECT_EQ(F.Module->WindowList.size(), ListedBefore + 1);
      EXPECT_EQ(F.cbWindowList->count(), ComboBefore + 1);
    }
    // Closed as the user closes it: gone, and off the list.
    QWidget* Frame = Row.Shows == TSimProgShows::Floating ? W.data() : W->parentWidget();
    SimProgAnswerModals([&] { Frame->close(); }, [&](QWidget* M) { Refuse(M); });
    EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
    EXPECT_TRUE(SimProgPumpUntil([&] { return W.isNull(); }, 5000)) << "still there";
    EXPECT_EQ(F.Module->WindowList.size(), ListedBefore);
    EXPECT_EQ(F.cbWindowList->count(), ComboBefore);
  }

  // The user closes the main window; the program closes what is left.
  SimProgAnswerModals([&] { F.close(); }, [&](QWidget* M) { Refuse(M); });
  Form.reset();
  MainObject.CloseModel();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}

INSTANTIATE_TEST_SUITE_P(Commands, SimulProgramTest, ::testing::ValuesIn(SimProgRows),
                         [](const ::testing::TestParamInfo<TSimProgRow>& I) {
                           return std::string(I.param.Item);
                         });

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

// "Все силы для bob" from the scene menu of the main window's animation
// window, then a run from the inspector: at every output point the window
// draws the bob's weight, the hinge's reaction force and moment and the
// bob's inertia force and moment, each as the closed form of the swing
// gives it (q'' = -m g l sin q / (m l^2 + Iyy); the bob, l below the hinge,
// accelerates by l q'' along the tangent and l q'^2 towards the hinge), and
// the three forces balance. The reactions are the window's for that run
// only.
TEST_F(SimulProgramRunTest, TheForceSetOfABodyShowsItsReactionsAndInertia) {
  const fs::path Model = CopyModel(TSimProgModel::Pendulum);
  ASSERT_TRUE(fs::exists(Model / "VxTask.so")) << "the model library was not built";
  std::unique_ptr<TSimulationForm> Form;
  bool Opened = false;
  SimProgAnswerModals(
      [&] {
        Form = std::make_unique<TSimulationForm>(std::vector<std::string>{Model.string()});
        Form->resize(1024, 700);
        Form->show();
        Opened = SimProgPumpUntil([] { return MainObject.IsOpen(); });
        SimProgPump();
      },
      [&](QWidget* M) { Refuse(M); });
  TSimulationForm& F = *Form;
  ASSERT_TRUE(Unexpected.empty()) << Unexpected.front();
  ASSERT_TRUE(Opened) << "the model did not open";
  // The animation window, looking across the swing as the pendulum's run
  // configuration keeps it.
  F.Item("miObject")->trigger();
  SimProgPump();
  ASSERT_EQ(TrajectoryWindows().size(), 1u);
  TIntTrajectoryWindow* W = TrajectoryWindows()[0];
  if (!W->PaintBox->context()) GTEST_SKIP() << "no GL context (run under xvfb-run)";
  W->ShowAxes = false;
  W->GridPlane = 0;
  const QImage Scene = W->Grab();
  const QPoint Bob = SimProgDeepestInk(Scene, Scene.pixel(2, 2));
  ASSERT_GE(Bob.x(), 0);
  W->PaintBoxMouseDown(Qt::RightButton, Qt::NoModifier, Bob.x(), Bob.y());
  SimProgPump();
  QAction* AllForces = nullptr;
  for (QAction* Item : W->PopupMenu->actions())
    if (Item->isVisible() && Item->text() == QString::fromUtf8("Все силы для bob"))
      AllForces = Item;
  ASSERT_NE(AllForces, nullptr);
  AllForces->trigger();
  W->PopupMenu->hide();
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
  IntegrationSettings.EndTime = 0.5;
  IntegrationSettings.OutputStep = 0.05;
  IntegrationSettings.Method = MethodBDF;
  F.Item("miSymulation")->trigger();
  ASSERT_NE(IntegrationForm, nullptr);
  // The end of the run is told in a box, which is closed; the end-of-run
  // pause window is left at once.
  QTimer Leave;
  QObject::connect(&Leave, &QTimer::timeout, [] {
    if (PauseForm != nullptr && PauseForm->isVisible()) PauseForm->btnInterrupt->click();
  });
  Leave.start(10);
  bool Told = false;
  SimProgAnswerModals(
      [&] {
        QCoreApplication::postEvent(&F, new TRunRequestEvent(RunRequest::FullRun));
        EXPECT_TRUE(SimProgPumpUntil([&] { return !Points.empty() && !RunState.Running; }, 60000));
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

  SimProgAnswerModals([&] { F.close(); }, [&](QWidget* M) { Refuse(M); });
  Form.reset();
  MainObject.CloseModel();
  EXPECT_TRUE(Unexpected.empty()) << Unexpected.front();
}
