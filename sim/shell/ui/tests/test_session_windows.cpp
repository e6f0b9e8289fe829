// The window sections of the run configuration on the example pendulum:
// graph windows with their curves, scales and filter, and animation windows
// with their view, hidden bodies and vectors, written, read back into new
// windows and written again; the reader's edge cases and errors.
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QString>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidget>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "graphics3d/animation/ui/TrajectoryWindow.h"
#include "graphs/plot/GraphRes.h"
#include "graphs/plot/ui/VXFilterGraphs.h"
#include "model/Joints.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimServices.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/binding/ui/SimWindowServices.h"
#include "sim/shell/SessionConfig.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SessionWindows.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/shell/ui/tests/SimShellTestSupport.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/ui/IntegrationForm.h"
#include "sim/variables/ui/VXListView.h"
#include "sim/varmodel/VariableLists.h"
#include "sim/varmodel/VariableServices.h"
#include "sim/varmodel/ui/GraphWindowFeed.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAllSessionWindows(const fs::path& F) {
  std::ifstream In(F, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

class SessionWindowsTest : public TRegistryTestFixture {
 protected:
  void SetUp() override {
    TRegistryTestFixture::SetUp();
    StartSimulatorWindows();
    // The graph texts beside the programs, as the program loads them.
    LoadGraphRes(fs::path(VX_SOURCE_ROOT) / "lang");
    SetSilentMessageBoxes(true);
    TakeSilentMessages();
    Model = CopyModelFolder(Dir, fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum", "P");
  }
  void TearDown() override {
    MainObject.CloseModel();
    ModelsFolder.clear();
    CurrentModelName.clear();
    SetSilentMessageBoxes(false);
    TRegistryTestFixture::TearDown();
  }
  // A curve of the pendulum's coordinate with the main window's handlers.
  static TCustomGraphVar* Curve(TSimulationForm& F, int32_t Color) {
    auto* V = new TCustomGraphVar;
    F.Module->AttachVariableHandlers(V);
    auto* Info = new TVariableInfo;
    Info->Kind = vkCoordinate;
    V->SetInfo(Info);
    V->SetColor(Color);
    return V;
  }
  // A service graph window of the main window over a fixed range, with the
  // curve of the first joint's angle.
  static TVXVarGraphs* NewServiceGraph(TSimulationForm& F) {
    auto* Service = dynamic_cast<TVXVarGraphs*>(F.NewGraphWindow());
    if (Service == nullptr) return nullptr;
    Service->ServiceWindow = true;
    Service->SetTitle("Первый шарнир");
    Service->AutoScaleY = false;
    Service->YAxis.SetMin(-0.008);
    Service->YAxis.SetMax(0.008);
    {
      TCustomGraphVar* V = Curve(F, 0x008000);
      V->Info()->IElem = 1;
      V->Info()->Name = "q1";
      V->Info()->Comment = "угол первого шарнира";
      Service->AddVariable(V, false);
    }
    return Service;
  }
  static std::vector<TVXVarGraphs*> Graphs() { return RegisteredGraphWindows(); }
  fs::path Model;
};

TEST_F(SessionWindowsTest, WindowsComeBackWithTheirKeysAndAreWrittenAgainByteForByte) {
  TSimulationForm F({});
  F.show();
  ASSERT_TRUE(F.OpenObject(Model.string(), false, false));
  QApplication::processEvents();
  for (TVXVarGraphs* W : Graphs()) delete W->parentWidget();
  for (TIntTrajectoryWindow* W : TrajectoryWindows()) delete W->parentWidget();

  auto* G = dynamic_cast<TVXFilterGraphs*>(F.NewGraphWindow());
  ASSERT_NE(G, nullptr);
  G->SetTitle("Angles");
  G->XAxis.SetMax(5);
  G->XAxis.SetMin(1);
  G->YAxis.SetMin(-2.5);
  G->YAxis.SetMax(0.75);
  G->Filter = TFilterParams{2, 0.5, 3.25, 1, 4};
  G->SetYAxisTitle("phi");
  G->GridVisible = false;
  G->AutoStepX = false;
  G->StepX = 0.25;
  G->AutoScaleY = false;
  G->ScaleExpY = 2;
  G->SetLeftMargin(41);
  G->SetGraphWidth(3);
  G->SetBackColor(QColor(10, 20, 30));
  G->AddVariable(Curve(F, 0x0000FF), false);
  G->AddVariable(Curve(F, 0xFF0000), false);
  const int32_t Color1 = G->GetVariable(1)->GetColor();
  G->SetListAlign(2);
  QApplication::processEvents();
  G->SetListSize(150);
  QApplication::processEvents();
  G->SetAbscissaIndex(2);
  auto* Service = NewServiceGraph(F);
  ASSERT_NE(Service, nullptr);

  auto* T = dynamic_cast<TIntTrajectoryWindow*>(F.NewAnimationWindow(false));
  ASSERT_NE(T, nullptr);
  QApplication::processEvents();
  const double C = std::cos(0.5), S = std::sin(0.5);
  TMatrix3 M = TViewGeometry::IdentityMatrix();
  M(1, 1) = C, M(1, 2) = -S, M(2, 1) = S, M(2, 2) = C;
  T->CameraMatrix = M;
  T->View->SetProjection(prOrthographic);
  T->View->OrthoHalfWidth = 3.5;
  T->View->Target = TVector3{0.5, -1.25, 2};
  T->UpdateBodyVisible();
  ASSERT_FALSE(T->BodyVisible.empty());
  T->BodyVisible[0] = 0;
  T->VectorScales[5] = 250;
  T->SetGridPlane(2);
  T->SetShowAxes(false);
  for (bool Visible : {true, false}) {
    auto V = std::make_unique<TAnimationVector>();
    F.Module->AttachVariableHandlers(V.get());
    V->SetInfo(new TVariableInfo);
    V->SetColor(Visible ? RGBColor(0xFF, 0, 0) : RGBColor(0, 0, 0xFF));
    T->AddAnimationVector(std::move(V))->SetVisible(Visible);
  }
  QApplication::processEvents();

  const fs::path File = Model / "w.icf";
  ASSERT_TRUE(WriteSessionConfig(File));
  const std::string First = ReadAllSessionWindows(File);
  EXPECT_NE(First.find("  graphcaption=\"Angles\"; "), std::string::npos);
  EXPECT_NE(First.find("  filtertype=2; "), std::string::npos);
  EXPECT_NE(First.find("  abscissa=2; net=false;   marky=phi;"), std::string::npos);
  EXPECT_NE(First.find("  a11=  0.8776; a12= -0.4794; a13=  0.0000; "), std::string::npos);
  EXPECT_NE(First.find("  perspective=ortho; clipleft=3.5;"), std::string::npos);
  EXPECT_NE(First.find("  scalef=250; "), std::string::npos);
  EXPECT_NE(First.find("  unvisbodies=0 ;"), std::string::npos);
  // One graph window is written: the service window is not.
  size_t Sections = 0;
  for (size_t P = First.find("with graphwindow;"); P != std::string::npos;
       P = First.find("with graphwindow;", P + 1))
    ++Sections;
  EXPECT_EQ(Sections, 1u);

  // The windows read are new ones: the open ones are closed first (a new
  // window may take a closed one's address, so the old ones are watched).
  const QPointer<QWidget> OldGraph(G), OldTrajectory(T);
  ASSERT_TRUE(ReadSessionConfig(File));
  QApplication::processEvents();
  EXPECT_TRUE(TakeSilentMessages().empty());
  EXPECT_TRUE(OldGraph.isNull());
  EXPECT_TRUE(OldTrajectory.isNull());
  ASSERT_EQ(Graphs().size(), 1u);
  auto* G2 = dynamic_cast<TVXFilterGraphs*>(Graphs()[0]);
  ASSERT_NE(G2, nullptr);
  EXPECT_EQ(G2->Title, "Angles");
  EXPECT_EQ(G2->XAxis.Min, 1);
  EXPECT_EQ(G2->XAxis.Max, 5);
  EXPECT_EQ(G2->YAxis.Min, -2.5);
  EXPECT_EQ(G2->YAxis.Max, 0.75);
  EXPECT_TRUE(SameFilterParams(G2->Filter, TFilterParams{2, 0.5, 3.25, 1, 4}));
  EXPECT_EQ(G2->YAxisTitle, "phi");
  EXPECT_FALSE(G2->GridVisible);
  EXPECT_FALSE(G2->AutoStepX);
  EXPECT_EQ(G2->StepX, 0.25);
  EXPECT_EQ(G2->ScaleExpY, 2);
  EXPECT_EQ(G2->LeftMargin, 41);
  EXPECT_EQ(G2->GraphWidth, 3);
  EXPECT_EQ(G2->BackColor, QColor(10, 20, 30));
  ASSERT_EQ(G2->VariableCount(), 2);
  EXPECT_EQ(G2->GetVariable(1)->GetColor(), Color1);
  EXPECT_EQ(G2->ListAlign, 2);
  EXPECT_EQ(G2->GetListSize(0), 150);
  EXPECT_EQ(G2->AbscissaIndex(), 2);

  ASSERT_EQ(TrajectoryWindows().size(), 1u);
  TIntTrajectoryWindow* T2 = TrajectoryWindows()[0];
  EXPECT_TRUE(T2->isVisible());
  EXPECT_EQ(T2->UpdateCount, 0);
  for (int K = 0; K < 9; ++K) EXPECT_NEAR(T2->CameraMatrix[K], M[K], 1e-4) << K;
  EXPECT_EQ(T2->View->Projection, prOrthographic);
  EXPECT_EQ(T2->View->OrthoHalfWidth, 3.5);
  EXPECT_EQ(T2->View->Target[1], -1.25);
  EXPECT_EQ(T2->BodyVisible[0], 0);
  EXPECT_EQ(T2->VectorScales[5], 250);
  EXPECT_EQ(T2->GridPlane, 2);
  EXPECT_FALSE(T2->ShowAxes);
  ASSERT_EQ(T2->Vectors.size(), 2u);
  EXPECT_TRUE(T2->Vectors[0]->Visible);
  EXPECT_FALSE(T2->Vectors[1]->Visible);

  ASSERT_TRUE(WriteSessionConfig(File));
  EXPECT_EQ(ReadAllSessionWindows(File), First);
}

const char* const CurveBlock =
    "      with grwindowvar;\n      color=0000FF;\n      with grvar;\n        name=;\n"
    "        comment=\"\";\n        subs=1; ielem=1;\n      type=coor; loctype=coor;\n";

TEST_F(SessionWindowsTest, SectionEdgesAndErrors) {
  TSimulationForm F({});
  F.show();
  auto Read = [&](const std::string& Sections) {
    const fs::path File = Model / "e.icf";
    std::ofstream(File, std::ios::binary) << "icf\n" << Sections << "with end;\n";
    const bool Ok = ReadSessionConfig(File);
    QApplication::processEvents();
    return Ok;
  };
  // Without a model an animwindow section is passed over; the graph window
  // after it is read. An abscissa beyond the curves read selects time.
  EXPECT_TRUE(Read(std::string("with animwindow;\n  left=5; top=5;\n") + CurveBlock +
                   "with graphwindow; \n  abscissa=2;\n" + CurveBlock));
  EXPECT_TRUE(TrajectoryWindows().empty());
  ASSERT_EQ(Graphs().size(), 1u);
  EXPECT_EQ(Graphs()[0]->VariableCount(), 1);
  EXPECT_EQ(Graphs()[0]->AbscissaIndex(), 0);
  EXPECT_TRUE(TakeSilentMessages().empty());
  // A window without a title writes no graphcaption line.
  EXPECT_EQ(SessionConfigText(Model / "e.icf").find("graphcaption"), std::string::npos);

  ASSERT_TRUE(F.OpenObject(Model.string(), false, false));
  QApplication::processEvents();
  // Any perspective value selects the orthographic projection; a hidden
  // body beyond the model's bodies is passed over.
  EXPECT_TRUE(Read("with animwindow;\n  perspective=yes; clipleft=-2;\n  unvisbodies=0 99 ;\n"));
  ASSERT_EQ(TrajectoryWindows().size(), 1u);
  TIntTrajectoryWindow* T = TrajectoryWindows()[0];
  EXPECT_EQ(T->View->Projection, prOrthographic);
  EXPECT_EQ(T->View->OrthoHalfWidth, 2);
  EXPECT_EQ(T->BodyVisible[0], 0);
  EXPECT_TRUE(TakeSilentMessages().empty());

  // An unknown key ends the reading with one error naming it; the window
  // read before stays, the failing one is shown and unlocked as far as built.
  EXPECT_FALSE(
      Read("with graphwindow; \n  graphcaption=\"one\";\nwith animwindow;\n"
           "  gridtype=3;\n  wobble=1;\n  bgcolor=5;\nwith graphwindow; \n"));
  auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].Text.find("wobble"), std::string::npos);
  ASSERT_EQ(Graphs().size(), 1u);
  EXPECT_EQ(Graphs()[0]->Title, "one");
  ASSERT_EQ(TrajectoryWindows().size(), 1u);
  EXPECT_TRUE(TrajectoryWindows()[0]->isVisible());
  EXPECT_EQ(TrajectoryWindows()[0]->UpdateCount, 0);
  EXPECT_EQ(TrajectoryWindows()[0]->GridPlane, 3);

  // A curve block cut off before its "with grvar;" ends the reading with
  // the block named instead of waiting for the block.
  EXPECT_FALSE(Read("with graphwindow; \n      with grwindowvar;\n      color=0000FF;\n"));
  Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].Text.find("grvar"), std::string::npos);
  ASSERT_EQ(Graphs().size(), 1u);
  EXPECT_EQ(Graphs()[0]->VariableCount(), 0);

  // A batch read closes the open windows and opens none.
  BatchFlag = true;
  EXPECT_TRUE(Read("with graphwindow; \n  abscissa=0;\nwith animwindow;\n"));
  BatchFlag = false;
  EXPECT_TRUE(Graphs().empty());
  EXPECT_TRUE(TrajectoryWindows().empty());
}

// After a run of the generated double pendulum the user's windows are
// written to last.icf when the model closes and come back when it is
// opened again; the reopened desktop writes the same file.
// A graph window opened from the menu shows its variables' whole names at
// its default size; once the user drags the list narrower, that width is the
// list's own: the desktop keeps it and the reopened window does not fit it
// again.
TEST_F(SessionWindowsTest, GraphWindowListShowsWholeNamesUntilTheUserGivesAWidth) {
  TSimulationForm F({});
  F.resize(1280, 800);
  F.show();
  ASSERT_TRUE(F.OpenObject(Model.string(), false, true));
  QApplication::processEvents();
  for (TVXVarGraphs* W : Graphs()) delete W->parentWidget();
  F.Item("miGraphic")->trigger();
  QApplication::processEvents();
  ASSERT_EQ(Graphs().size(), 1u);
  TVXVarGraphs* G = Graphs()[0];
  const char* Names[] = {"X1.1", "Фильтр.-X1.1", "Фильтр.-spring_force_x1", "omega_z"};
  for (const char* Name : Names) {
    TCustomGraphVar* V = Curve(F, 0x0000FF);
    V->Info()->Name = Name;
    V->SetCaption(Name);
    G->AddVariable(V, true);
  }
  QApplication::processEvents();
  ASSERT_EQ(G->ListView->topLevelItemCount(), 4);
  // Every item, with its swatch and check box, fits in the list's view.
  EXPECT_GE(G->ListView->viewport()->width(),
            static_cast<const QAbstractItemView*>(G->ListView)->sizeHintForColumn(0));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(G->ListView->topLevelItem(i)->text(0), Names[i]);

  // The user drags the list's edge to 40 pixels.
  QSplitterHandle* Handle = G->SplitterBasic->handle(1);
  const QPoint At = Handle->rect().center();
  const QPoint To = At - QPoint(G->GetListSize(0) - 40, 0);
  QTest::mousePress(Handle, Qt::LeftButton, {}, At);
  QTest::mouseMove(Handle, To);
  QTest::mouseRelease(Handle, Qt::LeftButton, {}, To);
  ASSERT_EQ(G->GetListSize(0), 40);

  F.miCloseClick();
  QApplication::processEvents();
  EXPECT_NE(ReadAllSessionWindows(Model / "last.icf").find("  align=3; dpsize=40; "),
            std::string::npos);
  ASSERT_TRUE(F.OpenObject(Model.string(), false, true));
  QApplication::processEvents();
  ASSERT_EQ(Graphs().size(), 1u);
  EXPECT_EQ(Graphs()[0]->VariableCount(), 4);
  EXPECT_EQ(Graphs()[0]->GetListSize(0), 40);
}

TEST_F(SessionWindowsTest, ReopenedDesktopOfTheDoublePendulumAfterARun) {
  const fs::path A = Dir / "Models" / "DP";
  fs::copy(GeneratedExample("double_pendulum"), A, fs::copy_options::recursive);
  ASSERT_TRUE(fs::exists(A / "VxTask.so"));
  const TIntegrationSettings Saved = IntegrationSettings;
  // The variables' evaluation and the graph windows' run feed, as VxSimul's
  // main installs them.
  InstallVariableServices();
  InstallVariableListServices();
  InstallGraphWindowFeed();
  TSimulationForm F({});
  F.resize(1280, 800);
  F.show();
  ASSERT_TRUE(F.OpenObject(A.string(), false, true));
  QApplication::processEvents();
  for (TVXVarGraphs* W : Graphs()) delete W->parentWidget();
  for (TIntTrajectoryWindow* W : TrajectoryWindows()) delete W->parentWidget();

  // Two curves: the angles of the two hinges.
  auto* G = dynamic_cast<TVXFilterGraphs*>(F.NewGraphWindow());
  ASSERT_NE(G, nullptr);
  G->SetTitle("Углы шарниров");
  G->Filter = TFilterParams{1, 0.25, 2.5, 1, 2};
  G->AutoScaleY = false;
  // The angles stay within 1 rad (30 and -20 degrees at the start).
  G->YAxis.SetMin(-1);
  G->YAxis.SetMax(1);
  for (int32_t K : {1, 2}) {
    TCustomGraphVar* V = Curve(F, K == 1 ? 0x0000FF : 0xFF0000);
    V->Info()->IElem = K;
    V->Info()->Name = K == 1 ? "q1" : "q2";
    V->Info()->Comment = K == 1 ? "угол первого шарнира" : "угол второго шарнира";
    G->AddVariable(V, false);
  }
  // The user drags the list's edge 60 pixels to the right: the list keeps
  // that width across the run, the desktop and the reopened model.
  QApplication::processEvents();
  QSplitterHandle* Handle = G->SplitterBasic->handle(1);
  const int32_t Fitted = G->GetListSize(0);
  const QPoint At = Handle->rect().center();
  QTest::mousePress(Handle, Qt::LeftButton, {}, At);
  QTest::mouseMove(Handle, At + QPoint(60, 0));
  QTest::mouseRelease(Handle, Qt::LeftButton, {}, At + QPoint(60, 0));
  const int32_t Dragged = G->GetListSize(0);
  ASSERT_EQ(Dragged, Fitted + 60);
  auto* Service = NewServiceGraph(F);
  ASSERT_NE(Service, nullptr);
  auto* T = dynamic_cast<TIntTrajectoryWindow*>(F.NewAnimationWindow(false));
  ASSERT_NE(T, nullptr);
  QApplication::processEvents();
  const double C = std::cos(0.3), S = std::sin(0.3);
  TMatrix3 M = TViewGeometry::IdentityMatrix();
  M(1, 1) = C, M(1, 3) = S, M(3, 1) = -S, M(3, 3) = C;
  T->CameraMatrix = M;
  T->UpdateBodyVisible();
  ASSERT_GE(T->BodyVisible.size(), 2u);
  T->BodyVisible[1] = 0;
  for (bool Visible : {true, false}) {
    auto V = std::make_unique<TAnimationVector>();
    F.Module->AttachVariableHandlers(V.get());
    V->SetInfo(new TVariableInfo);
    T->AddAnimationVector(std::move(V))->SetVisible(Visible);
  }
  QApplication::processEvents();

  IntegrationSettings.EndTime = 1;
  IntegrationSettings.OutputStep = 0.01;
  F.HandleRunRequest(RunRequest::FullRun);
  QApplication::processEvents();
  EXPECT_EQ(F.LastRunCode, 0);
  // The hinge starts at its coord0 of 30 degrees.
  ASSERT_GT(G->GetVariable(0)->Curve->Count(), 50);
  EXPECT_NEAR((*G->GetVariable(0)->Curve->YValues)[0], 30 * M_PI / 180, 1e-6);
  // The inspector is left by its "Выйти", as a user leaves it.
  if (IntegrationForm) IntegrationForm->btnExitIntegrationClick();
  QApplication::processEvents();
  EXPECT_EQ(IntegrationForm, nullptr);
  const double Distance = T->View->Distance;

  // The desktop before the model closes, to hold against the reopened one.
  const char* Out = std::getenv("VX_SCREENS_DIR");
  if (Out) {
    fs::create_directories(Out);
    SaveScreen(F, "vxsimul_desktop_before_close.png");
  }

  // Closing writes last.icf; the windows go with the model.
  F.miCloseClick();
  QApplication::processEvents();
  const std::string First = ReadAllSessionWindows(A / "last.icf");
  ASSERT_EQ(First.rfind("icf", 0), 0u);
  EXPECT_NE(First.find("  graphcaption=\"Углы шарниров\"; "), std::string::npos);
  EXPECT_NE(First.find("  align=3; dpsize=" + std::to_string(Dragged) + "; "), std::string::npos);
  size_t Sections = 0;
  for (size_t P = First.find("with graphwindow;"); P != std::string::npos;
       P = First.find("with graphwindow;", P + 1))
    ++Sections;
  EXPECT_EQ(Sections, 1u);

  ASSERT_TRUE(F.OpenObject(A.string(), false, true));
  QApplication::processEvents();
  EXPECT_TRUE(TakeSilentMessages().empty());
  ASSERT_EQ(Graphs().size(), 1u);
  auto* G2 = dynamic_cast<TVXFilterGraphs*>(Graphs()[0]);
  ASSERT_NE(G2, nullptr);
  EXPECT_EQ(G2->Title, "Углы шарниров");
  EXPECT_EQ(G2->YAxis.Min, -1);
  EXPECT_EQ(G2->YAxis.Max, 1);
  EXPECT_TRUE(SameFilterParams(G2->Filter, TFilterParams{1, 0.25, 2.5, 1, 2}));
  ASSERT_EQ(G2->VariableCount(), 2);
  EXPECT_EQ(G2->GetVariable(1)->Info()->IElem, 2);
  EXPECT_EQ(G2->GetListSize(0), Dragged);
  ASSERT_EQ(TrajectoryWindows().size(), 1u);
  TIntTrajectoryWindow* T2 = TrajectoryWindows()[0];
  for (int K = 0; K < 9; ++K) EXPECT_NEAR(T2->CameraMatrix[K], M[K], 1e-4) << K;
  EXPECT_NEAR(T2->View->Distance, Distance, 1e-4 * std::fabs(Distance));
  ASSERT_GE(T2->BodyVisible.size(), 2u);
  EXPECT_EQ(T2->BodyVisible[0], 1);
  EXPECT_EQ(T2->BodyVisible[1], 0);
  ASSERT_EQ(T2->Vectors.size(), 2u);
  EXPECT_TRUE(T2->Vectors[0]->Visible);
  EXPECT_FALSE(T2->Vectors[1]->Visible);
  fs::create_directories(A / "again");
  ASSERT_TRUE(WriteSessionConfig(A / "again" / "last.icf"));
  EXPECT_EQ(ReadAllSessionWindows(A / "again" / "last.icf"), First);

  // The reopened desktop after another run, for the screenshots.
  F.HandleRunRequest(RunRequest::FullRun);
  QApplication::processEvents();
  EXPECT_EQ(F.LastRunCode, 0);
  EXPECT_GT(G2->GetVariable(1)->Curve->Count(), 50);
  EXPECT_EQ(G2->GetListSize(0), Dragged);
  // The inspector is left by its "Выйти", as a user leaves it.
  if (IntegrationForm) IntegrationForm->btnExitIntegrationClick();
  QApplication::processEvents();
  EXPECT_EQ(IntegrationForm, nullptr);
  QApplication::processEvents();
  if (Out) {
    SaveScreen(F, "vxsimul_reopened_desktop.png");
  }
  IntegrationSettings = Saved;
}

}  // namespace
