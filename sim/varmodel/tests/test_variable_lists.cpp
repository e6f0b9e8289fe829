// The variable list recorded by a batch run of the generated pendulum
// (vxsimul /B /Vpend.var) and by the replay of its recording: the column
// file against the .xva recording of the same run and against the bob's
// position by hand; a list that does not load fails the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/tests/ShippedText.h"
#include "model/ModelTime.h"
#include "model/tests/ModelFileTestUtil.h"
#include "platform/Process.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/Playback.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/solvers/RunState.h"
#include "sim/varmodel/VariableLists.h"
#include "sim/varmodel/VariableServices.h"

namespace fs = std::filesystem;

namespace {

const fs::path Examples = fs::path(VX_SOURCE_ROOT) / "examples";
constexpr double LpLists = 1;  // the pendulum's rod

TProcessResult RunWithList(const fs::path& Folder, const std::string& List) {
  return RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string(),
                    {Folder.string(), "/B", "/V" + List, "/Xpend", "/F" + Folder.string() + ".log"},
                    {}, Folder.string() + ".out", 300000);
}

class VariableListRuns : public RunBindingTest {
 protected:
  void TearDown() override {
    AutoSaveVariables = false;
    ProgramVariableList.reset();
    SetVariableValueHook(nullptr);
    SetVariableVectorHook(nullptr);
    RunBindingTest::TearDown();
  }
};

TEST_F(VariableListRuns, BatchRunAndReplayRecordThePendulum) {
  const fs::path F = Temp.Path / "pendulum";
  ASSERT_TRUE(GenerateModelLibrary(F, ReadAll(Examples / "pendulum" / "input.dat")));
  fs::copy_file(Examples / "pendulum" / "pend.var", F / "pend.var");
  std::ofstream(F / "last.icf") << "icf\nwith integr;\n"
                                << "tout = 5; step = 0.01; error = 1e-9; method = bdf;\n"
                                << "with end;\n";
  const TProcessResult R = RunWithList(F, "pend.var");
  ASSERT_TRUE(R.Ok()) << ReadAll(F.string() + ".log");
  EXPECT_FALSE(fs::exists(F / "pend.igr"));
  ASSERT_TRUE(fs::exists(F / "pend.tgr"));
  ASSERT_EQ(fs::file_size(F / "pend.sgr"), (4u + 1u) * 501u * 4u);
  const auto C = ResultColumns(F / "pend.sgr", 5);
  const auto Frames = RecordingFrames(ReadAll(F / "pend.xva"), 501);
  ASSERT_EQ(Frames.size(), 501u);
  for (size_t k = 0; k < 501; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(C[0][k], Frames[k][0]);  // the times
    ASSERT_EQ(C[1][k], Frames[k][1]);  // the angle
    ASSERT_EQ(C[2][k], Frames[k][2]);  // its rate
    // The bob's origin hangs at l (-sin q, 0, -cos q) from the hinge.
    const double q = C[1][k];
    EXPECT_NEAR(C[3][k], -LpLists * std::sin(q), 4 * FLT_EPSILON);
    EXPECT_NEAR(C[4][k], -LpLists * std::cos(q), 4 * FLT_EPSILON);
  }
  EXPECT_GT(C[1][0], 0.4f);  // the swing is real: it starts half a radian out
  EXPECT_LT(*std::min_element(C[1].begin(), C[1].end()), -0.4f);

  // The replay of the recording with the same list records the same columns.
  InstallVariableServices();
  InstallVariableListServices();
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  TVariableList& L = CreateProgramVariableList();
  ASSERT_TRUE(L.LoadFromFile((F / "pend.var").string()));
  L.SetFileName((F / "replay.var").string());
  AutoSaveVariables = true;
  EXPECT_EQ(PlayXvaFile((F / "pend.xva").string(), true), 0);
  AutoSaveVariables = false;
  EXPECT_FALSE(fs::exists(F / "replay.igr"));
  const auto P = ResultColumns(F / "replay.sgr", 5);
  ASSERT_EQ(P.size(), 5u);
  ASSERT_EQ(P[0].size(), 501u);
  EXPECT_EQ(P[0], C[0]);
  EXPECT_EQ(P[1], C[1]);
  EXPECT_EQ(P[2], C[2]);
  for (size_t k = 0; k < 501; ++k) {
    EXPECT_NEAR(P[3][k], C[3][k], 4 * FLT_EPSILON);
    EXPECT_NEAR(P[4][k], C[4][k], 4 * FLT_EPSILON);
  }
}

// A list that does not load: no run, a non-zero exit, the reason in the log
// and no result files.
TEST_F(VariableListRuns, AListThatDoesNotLoadFailsTheRun) {
  const fs::path F = Temp.Path / "pendulum";
  ASSERT_TRUE(GenerateModelLibrary(F, ReadAll(Examples / "pendulum" / "input.dat")));
  std::ofstream(F / "bad.var")
      << "var\r\nwith page;\r\n  name=\"p\";\r\n  unit=1.5;\r\nwith end;\r\n";
  for (const std::string List : {"bad.var", "none.var"}) {
    SCOPED_TRACE(List);
    const TProcessResult R = RunWithList(F, List);
    EXPECT_TRUE(R.Started && !R.Crashed && !R.TimedOut && R.ExitCode != 0);
    const std::string Log = ReadAll(F.string() + ".log");
    EXPECT_NE(Log.find(List), std::string::npos) << Log;
    // The table's text 456: the list cannot be loaded, the run is not made.
    const std::string NotLoaded = LongestTextPiece(ShippedText(456));
    ASSERT_GT(NotLoaded.size(), 10u);
    EXPECT_NE(Log.find(NotLoaded), std::string::npos) << Log;
    const std::string Stem = fs::path(List).stem().string();
    EXPECT_FALSE(fs::exists(F / (Stem + ".sgr")));
    EXPECT_FALSE(fs::exists(F / (Stem + ".tgr")));
    EXPECT_FALSE(fs::exists(F / "pend.xva"));
    if (List == "bad.var") {
      EXPECT_NE(Log.find("unit=1.5"), std::string::npos) << Log;
    }
  }
}

// A list naming joints the model does not have, by number and by name: the
// run is made and the log holds one line for each such variable, naming it,
// and none for the variable that fits.
TEST_F(VariableListRuns, VariablesThatDoNotFitTheModelAreLogged) {
  const fs::path F = Temp.Path / "pendulum";
  ASSERT_TRUE(GenerateModelLibrary(F, ReadAll(Examples / "pendulum" / "input.dat")));
  std::ofstream(F / "last.icf") << "icf\nwith integr;\n"
                                << "tout = 0.2; step = 0.01; error = 1e-9; method = bdf;\n"
                                << "with end;\n";
  std::ofstream(F / "lost.var") << "var\nwith page;\n  name=\"p\";\n"
                                << "with grvar;\n  name=phi;\n  comment=\"angle\";\n"
                                << "  subs=1; ielem=1;\n  type=coor; loctype=coor;\n"
                                << "with grvar;\n  name=pull7;\n  comment=\"joint seven\";\n"
                                << "  subs=1; ielem=7;\n  type=react; component=x;\n"
                                << "with grvar;\n  name=pullh;\n  comment=\"renamed hinge\";\n"
                                << "  subs=1; ielem=1; elementname=hinge2;\n"
                                << "  type=react; component=x;\n"
                                << "with end;\n";
  const TProcessResult R = RunWithList(F, "lost.var");
  const std::string Log = ReadAll(F.string() + ".log");
  ASSERT_TRUE(R.Ok()) << Log;
  std::vector<std::string> Lines;
  for (size_t P = 0, E; P < Log.size(); P = E + 1) {
    E = Log.find('\n', P);
    if (E == std::string::npos) E = Log.size();
    Lines.push_back(Log.substr(P, E - P));
  }
  auto LinesWith = [&](const std::string& Word) {
    return std::count_if(Lines.begin(), Lines.end(),
                         [&](const std::string& L) { return L.find(Word) != std::string::npos; });
  };
  EXPECT_EQ(LinesWith("pull7"), 1) << Log;
  EXPECT_EQ(LinesWith("pullh"), 1) << Log;
  EXPECT_EQ(LinesWith("hinge2"), 1) << Log;
  EXPECT_EQ(LinesWith("phi"), 0) << Log;
  EXPECT_EQ(ResultColumns(F / "lost.sgr", 4).size(), 4u);
}

}  // namespace

namespace {

// In process: a list whose rows cannot be created refuses the run (nothing
// runs, the reason names the file); a list with a joint reaction switches
// the reactions on for its run only, and its column is the hinge's pull.
TEST_F(VariableListRuns, RefusedStartAndReactionsOfARun) {
  const fs::path F = Temp.Path / "pendulum";
  ASSERT_TRUE(GenerateModelLibrary(F, ReadAll(Examples / "pendulum" / "input.dat")));
  std::ofstream(F / "last.icf") << "icf\nwith integr;\n"
                                << "tout = 1; step = 0.01; error = 1e-9; method = bdf;\n"
                                << "with end;\n";
  InstallVariableServices();
  InstallVariableListServices();
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  IntegrationSettings.EndTime = 1;
  IntegrationSettings.OutputStep = 0.01;
  TVariableList& L = CreateProgramVariableList();
  auto* Pull = new TVariableInfo;
  Pull->Name = "pull";
  Pull->Kind = 2;
  Pull->IElem = 1;
  Pull->Component = 3;  // the length of the reaction force
  AddVariableToPage(*L.Pages.back(), Pull);
  AutoSaveVariables = true;

  L.SetFileName((F / "no" / "r.var").string());
  MessageLog->clear();
  EXPECT_NE(RunOpenModel(0), 0);
  ASSERT_FALSE(MessageLog->empty());
  EXPECT_NE(MessageLog->back().find("r.tgr"), std::string::npos) << MessageLog->back();
  EXPECT_FALSE(L.RecordOk);

  L.SetFileName((F / "r.var").string());
  RunState.Reactions = false;
  ASSERT_EQ(RunOpenModel(0), 0);
  EXPECT_FALSE(RunState.Reactions);
  const auto C = ResultColumns(F / "r.sgr", 2);
  ASSERT_EQ(C.size(), 2u);
  ASSERT_EQ(C[0].size(), 101u);
  // The bob of mass 2 swings from half a radian at rest: the pull is
  // m g cos q0 at the start and grows towards the bottom of the swing.
  EXPECT_NEAR(C[1][0], 2 * 9.81 * std::cos(0.5), 0.05);
  EXPECT_GT(*std::max_element(C[1].begin(), C[1].end()), 2 * 9.81);

  // The variable answers through the simulation's handlers: its name and
  // usage from the descriptor, its current point at the model's state, and
  // once numbered for the files, the recorded values.
  TCustomVariable& V = *L.Pages.back()->Variables.back();
  Pull->Comment = "pull of the hinge";
  EXPECT_EQ(V.GetName(), "pull");
  EXPECT_EQ(V.GetComment(), "pull of the hinge");
  EXPECT_EQ(V.GetUsage(), Pull->GetUsageFlags());
  EXPECT_FALSE(V.IsGroup());
  auto* Angle = new TVariableInfo;
  Angle->Name = "phi";
  TCustomVariable* A = AddVariableToPage(*L.Pages.back(), Angle);
  SimSubsystems[1]->Coords[0] = 0.3;
  ModelTime = 1.25;
  double X = 0, Y = 0;
  A->OnGetCurrentPoint(A->Info(), X, Y);
  EXPECT_EQ(X, 1.25);
  EXPECT_EQ(Y, 0.3);
  L.Pages.back()->Variables.pop_back();
  L.NumberVariables(true);
  EXPECT_TRUE(V.IsGroup());
  EXPECT_EQ(V.GetGroupCount(), 1);
  TSingleArray Tx, Ty;
  V.GetValues(Tx, Ty);
  EXPECT_EQ(Tx, C[0]);
  EXPECT_EQ(Ty, C[1]);
  TStrings Text;
  V.WriteHandlerData(Text, 2);
  ASSERT_FALSE(Text.empty());
  EXPECT_EQ(Text[0], "  with grvar;");
}

}  // namespace
