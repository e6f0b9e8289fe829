// Finish conditions: the comparisons and the figures a run takes from a
// set, the ".fin" file read and written back, its faults, and generated
// pendulum runs by vxsimul that end where a file says.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "foundation/tests/ShippedText.h"
#include "model/PathCoordinate.h"
#include "model/tests/ModelFileTestUtil.h"
#include "multivariant/FinishConditions.h"
#include "multivariant/tests/MultivariantTestSupport.h"
#include "platform/Process.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/shell/BatchRun.h"
#include "sim/shell/ModelSession.h"
#include "sim/solvers/RunLoop.h"
#include "sim/solvers/RunState.h"

namespace fs = std::filesystem;

namespace {

std::string JoinedLog() {
  std::string S;
  for (const std::string& L : *MessageLog) S += L + "\n";
  return S;
}

class FinishConditionsTest : public TFolderBatchTest {
 protected:
  void SetUp() override {
    TFolderBatchTest::SetUp();
    SavedTime = RunState.t;
  }
  void TearDown() override {
    RunState.t = SavedTime;
    TFolderBatchTest::TearDown();
  }
  fs::path Write(const std::string& Name, const std::string& Text) {
    std::ofstream(Root / Name, std::ios::binary) << Text;
    return Root / Name;
  }
  double SavedTime = 0;
};

TEST_F(FinishConditionsTest, ComparisonsOnModelTime) {
  struct TCase {
    uint8_t Opcode;
    double Value, t;
    bool Satisfied;
  } Cases[] = {
      {fcGreater, 10, 10, false},
      {fcGreater, 10, 10.01, true},
      {fcGreaterEqual, 1.5, 1.5, true},
      {fcGreaterEqual, 1.5, 1.49, false},
      {fcLess, 5, 4.99, true},
      {fcLess, 5, 5, false},
      {fcLessEqual, 5, 5, true},
      {fcLessEqual, 5, 5.01, false},
      {7, 5, 0, true},
  };
  for (const TCase& C : Cases) {
    TFinishCondition F;
    F.Opcode = C.Opcode;
    F.Value = C.Value;
    RunState.t = C.t;
    EXPECT_EQ(F.IsSatisfied(), C.Satisfied) << int(C.Opcode) << " " << C.Value << " " << C.t;
  }
  TFinishCondition F;
  EXPECT_EQ(F.GetCaption(), LoadString(20047));
}

TEST_F(FinishConditionsTest, SetCombinesByOrAndGivesLimitAndProgress) {
  TFinishConditions S;
  // A new set: condition 0 "model time > 10" only.
  RunState.t = 10;
  EXPECT_FALSE(S.IsSatisfied());
  RunState.t = 10.5;
  EXPECT_TRUE(S.IsSatisfied());
  RunState.t = 4;
  EXPECT_DOUBLE_EQ(S.ProgressFraction(), 0.4);
  EXPECT_DOUBLE_EQ(S.TimeLimit(), 10);
  EXPECT_TRUE(S.HasTimeCondition());

  // A second enabled condition "< 5" (opcode ignored by the limit).
  S.Items(1).Enabled = true;
  S.Items(1).Opcode = fcLess;
  S.Items(1).Value = 5;
  EXPECT_DOUBLE_EQ(S.TimeLimit(), 5);
  EXPECT_EQ(S.ProgressFraction(), -1);  // two enabled
  RunState.t = 4;
  EXPECT_TRUE(S.IsSatisfied());  // the second one holds
  S.Items(0).Enabled = false;
  EXPECT_EQ(S.ProgressFraction(), -1);  // the one enabled is "<"

  // Limits of 0 or below have no progress; negative progress is 0.
  S.Items(1).Enabled = false;
  S.Items(2).Enabled = true;
  S.Items(2).Value = 0;
  EXPECT_EQ(S.ProgressFraction(), -1);
  S.Items(2).Value = 2;
  RunState.t = -1;
  EXPECT_EQ(S.ProgressFraction(), 0);
  RunState.t = 3;
  EXPECT_DOUBLE_EQ(S.ProgressFraction(), 1.5);

  // None enabled: never satisfied, no time limit.
  S.Items(2).Enabled = false;
  RunState.t = 1e9;
  EXPECT_FALSE(S.IsSatisfied());
  EXPECT_FALSE(S.AnyEnabled());
  EXPECT_EQ(S.TimeLimit(), 1e100);

  // A variable condition is no time condition; SetVariable copies.
  TVariableInfo V;
  V.Name = "phi";
  V.Comment = "hinge angle";
  S.SetVariable(0, V);
  S.SetVariable(3, V);  // outside: nothing
  S.Items(0).Enabled = true;
  V.Name = "changed";
  EXPECT_FALSE(S.HasTimeCondition());
  EXPECT_EQ(S.Items(0).GetCaption(), "phi - hinge angle");
  EXPECT_FALSE(S.Items(1).Variable);

  S.Reset();
  EXPECT_TRUE(S.Items(0).Enabled);
  EXPECT_FALSE(S.Items(1).Enabled);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(S.Items(i).Opcode, fcLess);
    EXPECT_EQ(S.Items(i).Value, 10);
    EXPECT_FALSE(S.Items(i).Variable);
  }
}

TEST_F(FinishConditionsTest, ValueTextOfTheFile) {
  const std::vector<std::pair<double, std::string>> Cases{{10, "10"},
                                                          {1.5, "1.5"},
                                                          {-0.25, "-0.25"},
                                                          {1e-7, "1E-7"},
                                                          {1.5e20, "1.5E20"},
                                                          {0.1, "0.1"},
                                                          {123456789012345.0, "123456789012345"},
                                                          {1.0 / 3, "0.333333333333333"}};
  for (const auto& [X, Text] : Cases) EXPECT_EQ(GeneralFloatText(X), Text);
}

// Written, read and written again: the same bytes, lines ended by CR LF.
TEST_F(FinishConditionsTest, FileRoundTripsByteForByte) {
  TFinishConditions S;
  S.Items(0).Opcode = fcLess;
  S.Items(0).Value = 1e-7;
  S.Items(1).Enabled = true;
  S.Items(1).Opcode = fcGreaterEqual;
  S.Items(1).Value = 1.5;
  S.Items(2).Opcode = 3;
  S.Items(2).Value = -2.75;
  TVariableInfo V;
  V.Name = "phi";
  V.Comment = "hinge angle";
  V.IElem = 1;
  S.SetVariable(1, V);
  ASSERT_TRUE(S.SaveToFile(Root / "a.fin"));
  const std::string A = ReadAll(Root / "a.fin");
  const std::string Head =
      "with finishcondition;\r\n  enabled=true; \r\n  opcode=2; \r\n  value=1E-7; \r\n";
  EXPECT_EQ(A.substr(0, Head.size()), Head);
  EXPECT_NE(A.find("with finishcondition;\r\n  enabled=false;\r\n  opcode=3; \r\n  value=-2.75; "),
            std::string::npos);
  EXPECT_NE(A.find("  with grvar;"), std::string::npos);
  EXPECT_TRUE(A.ends_with("with end;\r\n"));

  TFinishConditions R;
  ASSERT_TRUE(R.LoadFromFile(Root / "a.fin")) << JoinedLog();
  ASSERT_TRUE(R.Items(1).Variable);
  EXPECT_EQ(R.Items(1).Variable->Name, "phi");
  EXPECT_FALSE(R.Items(0).Variable);
  ASSERT_TRUE(R.SaveToFile(Root / "b.fin"));
  EXPECT_EQ(ReadAll(Root / "b.fin"), A);
  EXPECT_TRUE(MessageLog->empty()) << JoinedLog();
  EXPECT_FALSE(fs::exists(Root / "b.fin.tmp"));

  // A file that cannot be written leaves the old one and says so.
  fs::create_directories(Root / "dir.fin");
  EXPECT_FALSE(R.SaveToFile(Root / "dir.fin"));
  EXPECT_TRUE(fs::is_directory(Root / "dir.fin"));
  EXPECT_NE(JoinedLog().find((Root / "dir.fin").string()), std::string::npos);
}

// The railway default: in a railway model condition 0 watches the path
// travelled by the vehicle (">= 300"), its flag and the other conditions
// stay; in any other model nothing changes.
TEST_F(FinishConditionsTest, RailwayDefaultWatchesThePathTravelled) {
  TFinishConditions S;
  S.Items(0).Enabled = false;
  S.Items(1).Enabled = true;
  S.Items(1).Value = 7;
  ASSERT_TRUE(S.SaveToFile(Root / "before.fin"));
  const bool OldRailway = IsRailwayModel;
  IsRailwayModel = false;
  S.SetRailwayDefault();
  ASSERT_TRUE(S.SaveToFile(Root / "plain.fin"));
  EXPECT_EQ(ReadAll(Root / "plain.fin"), ReadAll(Root / "before.fin"));

  IsRailwayModel = true;
  S.SetRailwayDefault();
  IsRailwayModel = OldRailway;
  const TFinishCondition& C = S.Items(0);
  ASSERT_TRUE(C.Variable);
  EXPECT_EQ(C.Variable->Kind, 12);
  EXPECT_EQ(C.Variable->IElem, 1);
  EXPECT_EQ(C.Variable->Component, 0);
  EXPECT_EQ(C.Variable->LocType, 68);
  EXPECT_EQ(C.GetCaption(), LoadString(1) + " - " + LoadString(847));
  EXPECT_EQ(C.Opcode, fcGreaterEqual);
  EXPECT_EQ(C.Value, 300);
  EXPECT_FALSE(C.Enabled);
  EXPECT_TRUE(S.Items(1).Enabled);
  EXPECT_EQ(S.Items(1).Value, 7);
  EXPECT_FALSE(S.Items(1).Variable);

  // Written and read back byte for byte, the variable block of a wheel
  // quantity of wheelset 1, left wheel.
  ASSERT_TRUE(S.SaveToFile(Root / "rail.fin"));
  const std::string A = ReadAll(Root / "rail.fin");
  EXPECT_EQ(A.substr(0, A.find("  with grvar;")),
            "with finishcondition;\r\n  enabled=false;\r\n  opcode=1; \r\n  value=300; \r\n");
  EXPECT_NE(A.find("    type=loco;\r\n      wset=1; ltype=68; \r\n      wheel=left;\r\n"),
            std::string::npos)
      << A;
  TFinishConditions R;
  ASSERT_TRUE(R.LoadFromFile(Root / "rail.fin")) << JoinedLog();
  ASSERT_TRUE(R.SaveToFile(Root / "again.fin"));
  EXPECT_EQ(ReadAll(Root / "again.fin"), A);
}

// The reader: free layout, lower-cased keys, values as they stand, errors
// stopping the reading with what was read kept, and files that would end a
// run before its first step refused, or that are cut short (no "with
// end;"). "enabled=" takes true or false alone.
TEST_F(FinishConditionsTest, ReaderCasesAndFaults) {
  const std::string Three =
      "with finishcondition; enabled=true; opcode=0; value=3;\n"
      "with finishcondition; enabled=true; opcode=1; value=2;\n"
      "with finishcondition; enabled=false; opcode=2; value=1;\n";
  struct TCase {
    const char* What;
    std::string Text;
    bool Result;
    bool Error;     // an error box was shown
    bool E0, E1;    // Enabled of conditions 0, 1
    uint8_t Op0;    // Opcode of condition 0
    double V0, V1;  // Values of conditions 0, 1
  } Cases[] = {
      {"plain", Three + "with end;\n", true, false, true, true, 0, 3, 2},
      {"keys in capitals, free layout",
       "with finishcondition;\nENABLED = true;\n Op Code=1; value=\n 2.5;\nwith end;", true, false,
       true, false, 1, 2.5, 10},
      {"True in capitals is refused",
       "with finishcondition; enabled=True; with finishcondition; enabled=true; opcode=; with end;",
       false, true, true, false, 2, 10, 10},
      {"cut short", "with finishcondition; enabled=true; opcode=0; value=3;\n", false, true, true,
       false, 0, 3, 10},
      // An empty file is cut short before its end, as any file without it.
      {"empty file", "", false, true, true, false, 2, 10, 10},
      {"no section", "with end;\n", false, false, true, false, 2, 10, 10},
      {"fourth section", Three + "with finishcondition; value=7;\n", false, true, true, true, 0, 3,
       2},
      {"unknown key", "with finishcondition; value=4; colour=3; enabled=false;", false, true, true,
       false, 2, 4, 10},
      {"bad number", "with finishcondition; value=4; with finishcondition; value=x;", false, true,
       true, false, 2, 4, 10},
      {"bad opcode", "with finishcondition; opcode=1.5;", false, true, true, false, 2, 10, 10},
      {"unexpected block", "with finishcondition; value=4; with body1;", false, true, true, false,
       2, 4, 10},
      {"key before any section", "value=4;", false, true, true, false, 2, 10, 10},
      {"grvar before the first section is dropped",
       "with grvar; name=\"x\"; with finishcondition; value=4; with end;", true, false, true, false,
       2, 4, 10},
  };
  for (const TCase& C : Cases) {
    TFinishConditions S;
    S.Items(0).Value = 99;  // overwritten by the reset of a read
    MessageLog->clear();
    EXPECT_EQ(S.LoadFromFile(Write("c.fin", C.Text)), C.Result) << C.What;
    EXPECT_EQ(!MessageLog->empty(), C.Error) << C.What << "\n" << JoinedLog();
    if (C.Error) {
      // A line error, or the file's last line named as cut short.
      const std::string Log = JoinedLog();
      EXPECT_TRUE(Log.find(LoadString(347)) != std::string::npos ||
                  Log.find(LoadString(93700)) != std::string::npos ||
                  Log.find(FormatText(LoadString(93801), {(Root / "c.fin").string(), "1"})) !=
                      std::string::npos)
          << C.What << "\n"
          << Log;
    }
    EXPECT_EQ(S.Items(0).Enabled, C.E0) << C.What;
    EXPECT_EQ(S.Items(1).Enabled, C.E1) << C.What;
    EXPECT_EQ(S.Items(0).Opcode, C.Op0) << C.What;
    EXPECT_EQ(S.Items(0).Value, C.V0) << C.What;
    EXPECT_EQ(S.Items(1).Value, C.V1) << C.What;
    EXPECT_FALSE(S.Items(0).Variable) << C.What;
  }
  // A missing file changes nothing.
  TFinishConditions S;
  S.Items(0).Value = 99;
  EXPECT_FALSE(S.LoadFromFile(Root / "missing.fin"));
  EXPECT_EQ(S.Items(0).Value, 99);
  EXPECT_EQ(S.Items(0).Opcode, fcGreater);
}

// The batch run's set is in force from the reading of /E to the end of the
// run, also of a run that fails; a file that does not read puts none.
TEST_F(FinishConditionsTest, BatchSetHoldsForOneRunOnly) {
  InstallFinishConditions();
  ASSERT_TRUE(SessionHooks.LoadFinishConditions(
      Write("a.fin", "with finishcondition; enabled=true; opcode=1; value=2.5; with end;")));
  ASSERT_TRUE(FinishConditionsActive());
  EXPECT_EQ(ActiveFinishConditions->Items(0).Value, 2.5);
  // The run loop's slots follow the set.
  TRunModel M;
  AttachFinishConditions(M);
  EXPECT_TRUE(M.HasFinishConditions);
  EXPECT_TRUE(M.FinishConditionsEnabled);
  RunState.t = 2;
  EXPECT_TRUE(M.FinishConditionsPending());
  // The progress the process table shows: the share of the one condition.
  EXPECT_DOUBLE_EQ(M.FinishProgress(), 0.8);
  EXPECT_EQ(M.FinishTimeLimit, 2.5);
  RunState.t = 2.5;
  EXPECT_FALSE(M.FinishConditionsPending());

  // A model folder that does not open: the run fails and the set goes.
  TSimulSwitches S;
  S.Model = (Root / "nomodel").string();
  S.Batch = true;
  EXPECT_NE(RunBatch(S), 0);
  EXPECT_FALSE(FinishConditionsActive());
  TRunModel N;
  AttachFinishConditions(N);
  EXPECT_FALSE(N.HasFinishConditions);

  EXPECT_FALSE(SessionHooks.LoadFinishConditions(Write("b.fin", "with end;")));
  EXPECT_FALSE(FinishConditionsActive());
  SessionHooks = TSessionHooks{};
  AttachFinishConditions = nullptr;
}

// The generated pendulum (half a radian at rest) run by vxsimul in batch
// with /E: the run ends at the first output point where the set holds.
class FinishRunTest : public FinishConditionsTest {
 protected:
  static fs::path Model;
  static void SetUpTestSuite() {
    char Tmpl[] = "/tmp/vx_finishrun_XXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Model = fs::path(Tmpl) / "pendulum";
    std::ifstream In(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat");
    std::string Text((std::istreambuf_iterator<char>(In)), {});
    ASSERT_TRUE(GenerateModelLibrary(Model, Text, "/L1"));
    std::ofstream(Model / "last.icf") << "icf\nwith integr;\n"
                                         "tout = 5; step = 0.01; error = 1e-7; method = bdf;\n"
                                         "with end;\n";
  }
  static void TearDownTestSuite() {
    std::error_code Ec;
    fs::remove_all(Model.parent_path(), Ec);
  }
  // Runs with /E Fin; the exit code, and the times of the recorded frames.
  int Run(const fs::path& Fin, std::vector<float>& Times, std::vector<float>* Angles = nullptr) {
    std::error_code Ec;
    fs::remove(Model / "fin.xva", Ec);
    const fs::path Log = Model.parent_path() / "sim.log";
    const TProcessResult R =
        RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string(),
                   {Model.string(), "/B", "/S", "/E" + Fin.string(), "/Xfin", "/F" + Log.string()},
                   {}, Model.parent_path() / "sim.out", 300000);
    LastLog = ReadAll(Log);
    Times.clear();
    if (Angles) Angles->clear();
    const std::string X = fs::exists(Model / "fin.xva") ? ReadAll(Model / "fin.xva") : "";
    for (size_t p = 4; p + 16 <= X.size(); p += 16) {
      float t;
      float q;
      std::memcpy(&t, X.data() + p, 4);
      std::memcpy(&q, X.data() + p + 4, 4);
      Times.push_back(t);
      if (Angles) Angles->push_back(q);
    }
    return R.ExitCode;
  }
  std::string LastLog;
};
fs::path FinishRunTest::Model;

TEST_F(FinishRunTest, BatchRunEndsWhereTheFileSays) {
  ASSERT_TRUE(fs::exists(Model / "VxTask.so"));
  // The quarter period of the swing from half a radian: the hinge angle
  // first falls below 0 there.
  const double m = 2, l = 1, J = 0.008, g = 9.81, Theta0 = 0.5;
  const double w = std::sqrt(m * g * l / (m * l * l + J));
  double a = 1, b = std::cos(Theta0 / 2);  // AGM of 1 and sqrt(1 - k^2)
  for (int i = 0; i < 40; ++i) {
    const double an = (a + b) / 2;
    b = std::sqrt(a * b);
    a = an;
  }
  const double Quarter = M_PI / (2 * a) / w;

  TVariableInfo Angle;  // the hinge coordinate of subsystem 1
  Angle.Kind = vkCoordinate;
  Angle.Subs = 1;
  Angle.IElem = 1;
  Angle.Name = "phi";
  Angle.Comment = "hinge";
  struct TCase {
    const char* What;
    std::vector<std::tuple<bool, uint8_t, double, bool>> Rows;  // enabled, opcode, value, angle
    // Whether the set holds at a recorded point (t, angle).
    bool (*Holds)(double t, double q);
  } Cases[] = {
      {"angle < 0", {{true, fcLess, 0, true}}, [](double, double q) { return q < 0; }},
      {"time > 1.5", {{true, fcGreater, 1.5, false}}, [](double t, double) { return t > 1.5; }},
      {"time >= 1.5",
       {{true, fcGreaterEqual, 1.5, false}},
       [](double t, double) { return t >= 1.5; }},
      {"OR of two enabled, a third disabled",
       {{true, fcGreater, 3, false}, {true, fcLess, 0, true}, {false, fcGreater, 0.1, false}},
       [](double t, double q) { return t > 3 || q < 0; }},
      {"time > 5.2, past the end time 5",
       {{true, fcGreater, 5.2, false}},
       [](double t, double) { return t > 5.2; }},
  };
  for (const TCase& C : Cases) {
    TFinishConditions S;
    for (size_t i = 0; i < C.Rows.size(); ++i) {
      const auto& [En, Op, V, OnAngle] = C.Rows[i];
      S.Items(int(i)).Enabled = En;
      S.Items(int(i)).Opcode = Op;
      S.Items(int(i)).Value = V;
      if (OnAngle) S.SetVariable(int(i), Angle);
    }
    ASSERT_TRUE(S.SaveToFile(Model / "end.fin"));
    std::vector<float> T, Q;
    ASSERT_EQ(Run("end.fin", T, &Q), 0) << C.What << "\n" << LastLog;
    ASSERT_GE(T.size(), 2u) << C.What;
    // The last point is the first one where the set holds.
    EXPECT_TRUE(C.Holds(T.back(), Q.back())) << C.What << " t=" << T.back();
    for (size_t i = 0; i + 1 < T.size(); ++i)
      ASSERT_FALSE(C.Holds(T[i], Q[i])) << C.What << " at t=" << T[i];
    const bool OnAngle = std::get<3>(C.Rows[0]) || C.Rows.size() > 1;
    if (OnAngle) {
      // The first downward zero crossing: the quarter period, rounded up to
      // the output step 0.01.
      EXPECT_GE(T.back(), Quarter - 1e-4) << C.What;
      EXPECT_LT(T.back(), Quarter + 0.011) << C.What;
    } else {
      EXPECT_NEAR(T.back(), std::get<2>(C.Rows[0]), 0.011) << C.What;
    }
  }

  // An empty file and a damaged one are refused: exit 1, nothing run, and
  // the log says why in the table's language (text 91103).
  for (const std::string& Text : {std::string(), std::string("with finishcondition; value=x;")}) {
    std::ofstream(Model / "bad.fin", std::ios::binary) << Text;
    std::vector<float> T;
    EXPECT_NE(Run("bad.fin", T), 0) << Text << "\n" << LastLog;
    EXPECT_TRUE(T.empty()) << Text;
    EXPECT_NE(LastLog.find(FormatText(ShippedText(91103), {(Model / "bad.fin").string()})),
              std::string::npos)
        << LastLog;
  }
}

}  // namespace

namespace {

// The default finish condition of a railway family, the path travelled
// reaching 300 m, ends a batch run (/E) of the example wheelset sent
// centred at 60 m/s along straight even track: at the first output point
// where the recorded path (code 68, /V) reaches 300 m, which is the
// distance the wheelset ran along the track. The output step (0.03 s, 1.8 m)
// sets 300 m between two output points (298.8 m at 4.98 s, 300.6 m at
// 5.01 s): with a step of 0.02 s it fell on the point of 5 s, where the
// path of a wheelset rolling a hair under 60 m/s is 299.99999... m, which
// rightly does not end the run there but is recorded as the single 300.
TEST(RailwayFinishRun, TheDefaultConditionEndsTheRunAtThePath) {
  const TTempFolder Root;
  const fs::path Example = fs::path(VX_SOURCE_ROOT) / "examples" / "wheelset_curve";
  const fs::path F = Root.Path / "wheelset";
  std::string Text = ReadAll(Example / "input.dat");
  const size_t Speed = Text.find("cnst=(v0, 10,");
  ASSERT_NE(Speed, std::string::npos);
  Text.replace(Speed, 13, "cnst=(v0, 60,");
  // Started on the centre line: nothing to set it hunting at that speed.
  const size_t Offset = Text.find("y0= 2.E-3;");
  ASSERT_NE(Offset, std::string::npos);
  Text.replace(Offset, 10, "y0= 0;");
  ASSERT_TRUE(GenerateModelLibrary(F, Text));
  for (const fs::directory_entry& E : fs::directory_iterator(Example))
    if (E.path().filename() != "input.dat") fs::copy_file(E.path(), F / E.path().filename());
  std::string Config = ReadAll(F / "last.rwc");
  const size_t Track = Config.find("track=curve_rough;");
  ASSERT_NE(Track, std::string::npos);
  Config.replace(Track, 18, "track=line_even;");
  std::ofstream(F / "last.rwc", std::ios::binary) << Config;
  std::ofstream(F / "last.icf") << "icf\nwith integr;\n"
                                   "tout = 8; step = 0.03; error = 1e-7; method = bdf;\n"
                                   "with end;\n";
  std::ofstream(F / "path.var") << "var\nwith page;\n  name=\"p\";\n"
                                   "with grvar;\n  name=x;\n  comment=\"x\";\n  subs=1; ielem=1;\n"
                                   "  type=coor; loctype=coor;\n"
                                   "with grvar;\n  name=s;\n  comment=\"path\";\n"
                                   "  subs=1; ielem=1;\n  type=loco;\n    wset=1; ltype=68; \n"
                                   "    wheel=left;\nwith end;\n";
  // The family's default, written as a project writes it.
  TFinishConditions S;
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  S.SetRailwayDefault();
  MainObject.CloseModel();
  ASSERT_TRUE(S.Items(0).Variable);
  S.Items(0).Enabled = true;
  ASSERT_TRUE(S.SaveToFile(F / "path.fin"));

  const fs::path Log = Root.Path / "sim.log";
  const TProcessResult R =
      RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string(),
                 {F.string(), "/B", "/S", "/Epath.fin", "/Vpath.var", "/F" + Log.string()}, {},
                 Root.Path / "sim.out", 120000);
  ASSERT_TRUE(R.Ok()) << ReadAll(Log);
  const auto C = ResultColumns(F / "path.sgr", 3);
  ASSERT_EQ(C.size(), 3u);
  const std::vector<float>&T = C[0], &X = C[1], &Path = C[2];
  ASSERT_GE(T.size(), 3u);
  EXPECT_GE(Path.back(), 300.0f);
  EXPECT_LT(Path[Path.size() - 2], 300.0f);
  EXPECT_NEAR(T.back(), 300.0 / 60, 0.05);
  for (size_t k = 0; k < T.size(); ++k)
    ASSERT_NEAR(Path[k], X[k] - X[0], 1e-6 * (X[k] - X[0]) + 1e-6) << T[k];
}

}  // namespace
