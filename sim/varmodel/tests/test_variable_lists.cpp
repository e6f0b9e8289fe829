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

#include "foundation/LangTable.h"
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

// A list holding, beside four variables that fit the pendulum, a variable
// of every kind that does not: each is deleted with its line (text 21; text
// 23 before it for a lost name), the four are recorded in their order and
// hold their values, and the run exits non-zero saying how many variables
// the list lost (text 90975).
TEST_F(VariableListRuns, VariablesThatDoNotFitTheModelAreDeletedAndFailTheRun) {
  const fs::path F = Temp.Path / "pendulum";
  ASSERT_TRUE(GenerateModelLibrary(F, ReadAll(Examples / "pendulum" / "input.dat")));
  std::ofstream(F / "last.icf") << "icf\nwith integr;\n"
                                << "tout = 0.2; step = 0.01; error = 1e-9; method = bdf;\n"
                                << "with end;\n";
  auto Var = [](const std::string& Name, const std::string& Body) {
    return "with grvar;\n  name=" + Name + ";\n  comment=\"c " + Name + "\";\n" + Body;
  };
  // The expression 2 x the variable of Input.
  auto Twice = [&](const std::string& Name, const std::string& Input) {
    return Var(Name, "  subs=1; ielem=1;\n  type=expression;\n  with oprlist;\n" + Input +
                         "  with operation;\n    oprtype=3;\n    name=r;\nwith operand;\n"
                         " otype=2; name=in; \n  value=0;\nwith operand;\n otype=0; name=2; \n"
                         "  value=2;\n  with listend;\n");
  };
  const std::string Good =
      Var("phi", "  subs=1; ielem=1;\n  type=coor; loctype=coor;\n") +
      Var("pull", "  subs=1; ielem=1;\n  type=react; actson=1; loctype=0;component=module;\n") +
      Twice("twice", Var("in", "  subs=1; ielem=1;\n  type=coor; loctype=coor;\n")) +
      Var("len", "  subs=1; ielem=1;\n  type=ident;\n");
  struct TBad {
    const char* What;
    std::string Name, Body;
    bool LostName;
  };
  const std::vector<TBad> Bad = {
      {"coordinate", "q2", "  subs=1; ielem=2;\n  type=coor; loctype=coor;\n", false},
      {"coordinate of subsystem 7", "q7", "  subs=7; ielem=1;\n  type=coor; loctype=vel;\n", false},
      {"joint 5", "pull5", "  subs=1; ielem=5;\n  type=react; component=x;\n", false},
      {"joint of subsystem 7", "pulls7", "  subs=7; ielem=1;\n  type=react; component=x;\n", false},
      {"joint by name", "pullh", "  subs=1; ielem=1; elementname=hinge2;\n  type=react;\n", true},
      {"joint force", "jf2", "  subs=1; ielem=2;\n  type=jfrc; loctype=0;component=x;\n", false},
      {"body", "xb3", "  subs=1; ielem=3;\n type=rellin;\n    loctype=r_r; loctypeadv=0 ;\n",
       false},
      {"second body", "xb4",
       "  subs=1; ielem=1;\n type=rellin;\n    loctype=r_r; loctypeadv=0 ;\n bd2=4; isubs2=1;\n",
       false},
      {"reference body", "xref",
       "  subs=1; ielem=1;\n type=rellin;\n    loctype=r_r; loctypeadv=0 ;\n bdref=9; subref=1;\n",
       false},
      {"body by name", "xghost",
       "  subs=1; ielem=1; elementname=ghost;\n type=rellin;\n    loctype=r_r;\n", true},
      {"angle of a body", "ang2", "  subs=1; ielem=2;\n  type=relang;\n    loctype=r_ang;\n",
       false},
      {"body to the track", "trk2", "  subs=1; ielem=2;\n type=totrack;\n    loctype=r_r;\n",
       false},
      {"applied force", "af1", "  subs=1; ielem=1;\n  type=afrc; loctype=0;component=x;\n", false},
      {"bipolar force", "bf1", "  subs=1; ielem=1;\n  type=bfrc; component=x;\n", false},
      {"linear force", "lf1", "  subs=1; ielem=1;\n  type=lfrc; loctype=0;component=x;\n", false},
      {"special force", "sf1", "  subs=1; ielem=1;\n  type=sfrc; loctype=0;component=x;\n", false},
      {"contact", "cs1", "  subs=1; ielem=1;\n  type=csinglefrc; index=1;\n", false},
      {"contact forces in a lost body's axes", "cf5",
       "  subs=1; ielem=1;\n  type=cfrc;\n  loctype=1; loctypeadv=0 ;\n bdref=5; subref=1;\n",
       false},
      {"identifier", "id9", "  subs=1; ielem=9;\n  type=ident;\n", false},
      {"user variable", "u1202", "  subs=1; ielem=1202;\n  type=calc;\n", false},
      {"railway wheel", "wheel1", "  subs=1; ielem=1;\n  type=loco;\n    wset=1; ltype=5;\n",
       false},
      {"expression of a lost joint", "twice5", "", false},
  };
  std::string List = "var\nwith page;\n  name=\"p\";\n";
  for (size_t k = 0; k < Bad.size(); ++k) {
    if (k == Bad.size() / 2) List += Good;  // the fitting ones amid the others
    List += Bad[k].Body.empty()
                ? Twice(Bad[k].Name, Var("in5", "  subs=1; ielem=5;\n  type=react;\n"))
                : Var(Bad[k].Name, Bad[k].Body);
  }
  List += "with end;\n";
  std::ofstream(F / "lost.var") << List;
  const TProcessResult R = RunWithList(F, "lost.var");
  const std::string Log = ReadAll(F.string() + ".log");
  EXPECT_TRUE(R.Started && !R.Crashed && !R.TimedOut && R.ExitCode != 0) << Log;
  std::vector<std::string> Lines;
  for (size_t P = 0, E; P < Log.size(); P = E + 1) {
    E = Log.find('\n', P);
    if (E == std::string::npos) E = Log.size();
    Lines.push_back(Log.substr(P, E - P));
  }
  auto LinesWith = [&](const std::string& Text) {
    return std::count_if(Lines.begin(), Lines.end(),
                         [&](const std::string& L) { return L.find(Text) != std::string::npos; });
  };
  for (const TBad& B : Bad) {
    SCOPED_TRACE(B.What);
    EXPECT_EQ(LinesWith(FormatText(ShippedText(21), {B.Name, "c " + B.Name})), 1) << Log;
    EXPECT_EQ(LinesWith(B.Name + ":"), B.LostName ? 1 : 0) << Log;  // text 23 names the element
  }
  for (const char* Name : {"phi", "pull", "twice", "len"})
    EXPECT_EQ(LinesWith(std::string(Name) + " ("), 0) << Name << "\n" << Log;
  EXPECT_EQ(LinesWith(FormatText(ShippedText(90975), {"lost.var", std::to_string(Bad.size())})), 1)
      << Log;
  // The four that fit, in their order: the angle, the hinge's pull (the
  // bob's weight at least, with the swing's centripetal part), twice the
  // angle, the rod's length.
  const auto C = ResultColumns(F / "lost.sgr", 5);
  ASSERT_EQ(C.size(), 5u);
  ASSERT_EQ(C[0].size(), 21u);
  for (size_t k = 0; k < C[0].size(); ++k) {
    SCOPED_TRACE(C[0][k]);
    EXPECT_GT(C[1][k], 0.3f);
    EXPECT_GT(C[2][k], 2 * 9.81f * std::cos(C[1][k]) - 0.01f);
    EXPECT_EQ(C[3][k], 2 * C[1][k]);
    EXPECT_EQ(C[4][k], float(LpLists));
  }
  EXPECT_EQ(ReadAll(F / "lost.tgr").find("pull5"), std::string::npos);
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

namespace {

// The reactions of every joint of an example with a closed loop, recorded
// by vxsimul's batch run (/V list, /X recording) and by the replay of its
// recording with the same list: the replay shows the run's reactions, the
// cut joint's from the recording and the tree joints' carrying its load.
TEST_F(VariableListRuns, ReplayShowsTheReactionsOfTheRun) {
  struct TCase {
    const char* Model;
    int32_t Joints;
    int32_t Cut;  // the cut joint's place in the list, from 1
  };
  for (const TCase& M : {TCase{"rod_pendulum", 2, 2}, TCase{"fourbar", 4, 4}}) {
    SCOPED_TRACE(M.Model);
    const fs::path F = Temp.Path / M.Model;
    ASSERT_TRUE(GenerateModelLibrary(F, ReadAll(Examples / M.Model / "input.dat")));
    std::ofstream(F / "last.icf") << "icf\nwith integr;\n"
                                  << "tout = 0.5; step = 0.01; error = 1e-8; method = bdf;\n"
                                  << "with end;\n";
    std::string List = "var\nwith page;\n  name=\"reactions\";\n";
    const char* Axes = "xyz";
    for (int32_t j = 1; j <= M.Joints; ++j)
      for (const int32_t Loc : {0, 1})
        for (int32_t a = 0; a < 3; ++a)
          List += "with grvar;\n  name=r" + std::to_string(j) + std::to_string(Loc) + Axes[a] +
                  ";\n  subs=1; ielem=" + std::to_string(j) +
                  ";\n  type=react; actson=1; loctype=" + std::to_string(Loc) +
                  "; component=" + Axes[a] + ";\n";
    List += "with end;\n";
    std::ofstream(F / "r.var") << List;
    const size_t Count = 1 + 6 * size_t(M.Joints);
    const TProcessResult R = RunWithList(F, "r.var");
    ASSERT_TRUE(R.Ok()) << ReadAll(F.string() + ".log");
    const auto C = ResultColumns(F / "r.sgr", Count);
    ASSERT_EQ(C.size(), Count);
    ASSERT_EQ(C[0].size(), 51u);
    // The cut joint carries a load all along.
    const size_t Cut = 1 + 6 * size_t(M.Cut - 1);
    double Carried = 0;
    for (size_t k = 0; k < 51; ++k)
      Carried = std::max(Carried, double(std::hypot(C[Cut][k], C[Cut + 1][k], C[Cut + 2][k])));
    EXPECT_GT(Carried, 1.0);

    InstallVariableServices();
    InstallVariableListServices();
    ASSERT_TRUE(MainObject.OpenModelFolder(F));
    TVariableList& L = CreateProgramVariableList();
    ASSERT_TRUE(L.LoadFromFile((F / "r.var").string()));
    L.SetFileName((F / "replay.var").string());
    AutoSaveVariables = true;
    EXPECT_EQ(PlayXvaFile((F / "pend.xva").string(), true), 0);
    AutoSaveVariables = false;
    const auto P = ResultColumns(F / "replay.sgr", Count);
    ASSERT_EQ(P.size(), Count);
    ASSERT_EQ(P[0].size(), 51u);
    EXPECT_EQ(P[0], C[0]);
    // The replay's state is the recording's singles: its reactions agree to
    // their precision.
    for (size_t c = 1; c < Count; ++c)
      for (size_t k = 0; k < 51; ++k)
        ASSERT_NEAR(P[c][k], C[c][k], 1e-4 * (1 + Carried)) << "column " << c << " frame " << k;
    ProgramVariableList.reset();
    MainObject.CloseModel();
  }
}

}  // namespace
