// A graph window of the generated pendulum's angle fed by a real run and by
// the replay of its recording: the curve against the column file that the
// variable list records in the same run.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QSplitter>
#include <QTreeWidgetItem>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "graphs/plot/ui/VXVarGraphs.h"
#include "platform/tests/support/FileText.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/Playback.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"
#include "sim/varmodel/VariableLists.h"
#include "sim/varmodel/VariableServices.h"
#include "sim/varmodel/ui/GraphWindowFeed.h"

namespace fs = std::filesystem;

namespace {

void App() { EnsureWidgetApp(); }

class GraphFeed : public RunBindingTest {
 protected:
  static void SetUpTestSuite() { App(); }
  void TearDown() override {
    AutoSaveVariables = false;
    ProgramVariableList.reset();
    SetVariableValueHook(nullptr);
    SetVariableVectorHook(nullptr);
    RunBindingTest::TearDown();
  }
};

// A window's variable of the angle, with the simulation's handlers.
TCustomGraphVar* AngleVariable(int32_t Kind = 0) {
  auto* V = new TCustomGraphVar;
  auto* I = new TVariableInfo;
  I->Name = "phi";
  if (Kind != 0) {
    I->Kind = Kind;
    I->IElem = 1;
    I->Component = 3;
  }
  V->SetInfo(I);
  AttachVariableHandlers(*V);
  return V;
}

TEST_F(GraphFeed, WindowHoldsTheRecordedValuesOfTheRun) {
  const fs::path F = Temp.Path / "pendulum";
  ASSERT_TRUE(GenerateModelLibrary(
      F, ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat")));
  std::ofstream(F / "last.icf") << "icf\nwith integr;\n"
                                << "tout = 1; step = 0.01; error = 1e-9; method = bdf;\n"
                                << "with end;\n";
  InstallVariableServices();
  InstallVariableListServices();
  const int32_t Id = InstallGraphWindowFeed();
  EXPECT_EQ(InstallGraphWindowFeed(), Id);  // once only
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  IntegrationSettings.EndTime = 1;
  IntegrationSettings.OutputStep = 0.01;
  // The recording list: the angle, into r.sgr.
  TVariableList& L = CreateProgramVariableList();
  auto* Phi = new TVariableInfo;
  Phi->Name = "phi";
  AddVariableToPage(*L.Pages.back(), Phi);
  L.SetFileName((F / "r.var").string());
  AutoSaveVariables = true;

  TVXVarGraphs W, Fixed;
  for (TVXVarGraphs* G : {&W, &Fixed}) {
    G->PaintBox->resize(400, 300);
    G->PanelDrawResize();
    G->XAxis.SetRange(false, 0, 0.3);
    G->YAxis.SetRange(false, -1, 1);
  }
  Fixed.FixedRegion = true;
  TCustomGraphVar* Angle = AngleVariable();
  Angle->AddPoint(9, 9);  // left from an earlier run: cleared at the start
  W.AddVariable(Angle, false);
  auto* Kept = W.AddArrays({0, 1}, {2, 3}, "kept", 0, false, false, 0);
  Kept->IsStatic = true;
  TCustomGraphVar* FixedAngle = AngleVariable();
  Fixed.AddVariable(FixedAngle, false);
  RegisterGraphWindow(&W);
  RegisterGraphWindow(&Fixed);
  RunRecording.On = true;  // run.xva, replayed below
  RunRecording.Folder = F.string();
  RunRecording.Name = "run";
  const int32_t Code = RunOpenModel(0);
  RunRecording = TRunRecording{};
  ASSERT_EQ(Code, 0);

  const auto C = ResultColumns(F / "r.sgr", 2);
  ASSERT_EQ(C.size(), 2u);
  ASSERT_EQ(C[0].size(), 101u);
  EXPECT_EQ(Angle->X, C[0]);
  EXPECT_EQ(Angle->Y, C[1]);
  EXPECT_EQ(FixedAngle->Y, C[1]);
  EXPECT_GT(C[1][0], 0.4f);  // a real swing
  EXPECT_EQ(Kept->Y, (TSingleArray{2, 3}));
  // The X axis widened by a third of its span each time a point left it:
  // 0.3, 0.4, 0.533, 0.711, 0.948, 1.264; not with a fixed region.
  EXPECT_NEAR(W.XAxis.Max, 0.3 * std::pow(4.0 / 3.0, 5), 1e-9);
  EXPECT_EQ(W.XAxis.Min, 0);
  EXPECT_EQ(Fixed.XAxis.Max, 0.3);
  // The Y axis went a tenth of its span beyond a point that left it.
  EXPECT_GT(W.YAxis.Max, 1);

  // The replay of the recording clears the live curves and feeds them anew.
  AutoSaveVariables = false;
  ASSERT_EQ(PlayXvaFile((F / "run.xva").string(), true), 0);
  EXPECT_EQ(Angle->Y, C[1]);
  EXPECT_EQ(Kept->Y, (TSingleArray{2, 3}));

  // Without clearing, a run appends to what the curves hold.
  ClearGraphCurves = false;
  UnregisterGraphWindow(&Fixed);
  ASSERT_EQ(RunOpenModel(0), 0);
  ClearGraphCurves = true;
  EXPECT_EQ(Angle->Y.size(), 202u);
  EXPECT_EQ(FixedAngle->Y.size(), 101u);  // no longer registered
  UnregisterGraphWindow(&W);
}

// A window variable of a joint reaction switches the reactions on for its
// run only.
TEST_F(GraphFeed, ReactionVariableSwitchesReactionsOnForItsRun) {
  const fs::path F = Temp.Path / "pendulum";
  ASSERT_TRUE(GenerateModelLibrary(
      F, ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat")));
  InstallVariableServices();
  InstallGraphWindowFeed();
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  IntegrationSettings.EndTime = 0.2;
  IntegrationSettings.OutputStep = 0.01;
  TVXVarGraphs W;
  TCustomGraphVar* Pull = AngleVariable(2);
  W.AddVariable(Pull, false);
  RegisterGraphWindow(&W);
  RunState.Reactions = false;
  ASSERT_EQ(RunOpenModel(0), 0);
  UnregisterGraphWindow(&W);
  EXPECT_FALSE(RunState.Reactions);
  ASSERT_EQ(Pull->Y.size(), 21u);
  // The bob of mass 2 hangs from half a radian at rest: m g cos q0.
  EXPECT_NEAR(Pull->Y[0], 2 * 9.81 * std::cos(0.5), 0.05);
}

}  // namespace
