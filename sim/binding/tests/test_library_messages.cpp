// What a really generated model library hears from the simulator. The test
// writes the pendulum's user unit so that every model message, every time
// function and force function call and the unloading of the library append a
// line to a notes file beside the model; the library is then built by
// vxinput (g++ or fpc) and driven by vxsimul in batch and by the binding in
// this process.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BindingTestSupport.h"
#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "foundation/tests/ShippedText.h"
#include "model/ModelTime.h"
#include "platform/Process.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimHooks.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/errors/ErrorCodes.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAllLibraryMessages(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

struct TNote {
  std::string What;
  double Value = 0;
};

std::vector<TNote> ReadNotes(const fs::path& P) {
  std::vector<TNote> R;
  std::istringstream In(ReadAllLibraryMessages(P));
  TNote N;
  while (In >> N.What >> N.Value) R.push_back(N);
  return R;
}

// Position of the first note What (with Value when given); -1 when absent.
long Find(const std::vector<TNote>& N, const std::string& What, double Value, long From = 0) {
  for (long i = From; i < long(N.size()); ++i)
    if (N[size_t(i)].What == What && N[size_t(i)].Value == Value) return i;
  return -1;
}
long Count(const std::vector<TNote>& N, const std::string& What, double Value) {
  return long(std::count_if(N.begin(), N.end(),
                            [&](const TNote& x) { return x.What == What && x.Value == Value; }));
}

// Puts Insert after the first Marker that follows the last mention of Head.
void InsertAfter(std::string& Text, const std::string& Head, const std::string& Marker,
                 const std::string& Insert) {
  const size_t h = Text.rfind(Head);
  ASSERT_NE(h, std::string::npos) << Head;
  const size_t p = Text.find(Marker, h);
  ASSERT_NE(p, std::string::npos) << Marker;
  Text.insert(p + Marker.size(), Insert);
}

std::string Replace(std::string S, const std::string& From, const std::string& To) {
  for (size_t p = S.find(From); p != std::string::npos; p = S.find(From, p + To.size()))
    S.replace(p, From.size(), To);
  return S;
}

// The user unit's additions in C++: NOTES and TRIGGER stand for the paths.
void WriteCppUserUnit(std::string& T) {
  InsertAfter(T, "/* " + ShippedText(578), " */", R"(
#include <cstdio>
static void VxNote(const char* Text, double Value) {
  if (std::FILE* f = std::fopen("NOTES", "a")) {
    std::fprintf(f, "%s %.17g\n", Text, Value);
    std::fclose(f);
  }
}
static bool VxThrowAsked() {
  std::FILE* f = std::fopen("TRIGGER", "r");
  if (f != NULL) std::fclose(f);
  return f != NULL;
}
struct TVxUnloadNote {
  ~TVxUnloadNote() { VxNote("unload", _PzAll == NULL ? 0 : 1); }
};
static TVxUnloadNote VxUnloadNote;
)");
  InsertAfter(T, "void TimeFuncCalc(", "_ = _PzAll[SubIndx[_isubs-1]-1];",
              "\n  VxNote(\"kinematics\", _t);\n  if (_t > 0.015 && VxThrowAsked()) throw 1;");
  InsertAfter(T, "void ForceFuncCalc(", "_ = _PzAll[SubIndx[_isubs-1]-1];",
              "\n  VxNote(\"forces\", _t);");
  InsertAfter(T, "void UserCalc(", "WhatDo = NOTHING;", R"(
    VxNote("message", _VXMessage);
    if (_VXMessage == -10 || _VXMessage == 1) VxNote("m", _PzAll[SubIndx[_isubs-1]-1]->m);
    if (_VXMessage == -10) VxNote("state", _x == NULL && _v == NULL && _a == NULL ? 0 : 1);)");
}

void WritePascalUserUnit(std::string& T) {
  InsertAfter(T, "{ " + ShippedText(578), " }", R"(

procedure VxNote(const S: string; Value: double);
var
  F: TextFile;
begin
  AssignFile(F, 'NOTES');
  {$I-}
  Append(F);
  if IOResult <> 0 then Rewrite(F);
  if IOResult = 0 then
  begin
    WriteLn(F, S, ' ', Value:0:9);
    CloseFile(F);
  end;
  {$I+}
end;

function VxThrowAsked: boolean;
var
  F: TextFile;
begin
  AssignFile(F, 'TRIGGER');
  {$I-}
  Reset(F);
  Result := IOResult = 0;
  {$I+}
  if Result then CloseFile(F);
end;
)");
  InsertAfter(T, "procedure TimeFuncCalc(", "_ := _PzAll[SubIndx[_isubs]];",
              "\n  VxNote('kinematics', _t);\n"
              "  if (_t > 0.015) and VxThrowAsked then raise TObject.Create;");
  InsertAfter(T, "procedure ForceFuncCalc(", "_ := _PzAll[SubIndx[_isubs]];",
              "\n  VxNote('forces', _t);");
  InsertAfter(T, "procedure UserCalc(", "WhatDo := NOTHING;", R"(
    VxNote('message', _VXMessage);
    if (_VXMessage = -10) or (_VXMessage = 1) then VxNote('m', _PzAll[SubIndx[_isubs]]^.m);
    if _VXMessage = -10 then
      if (_x = nil) and (_v = nil) and (_a = nil) then VxNote('state', 0) else VxNote('state', 1);)");
  const size_t End = T.rfind("end.");
  ASSERT_NE(End, std::string::npos);
  T.insert(End,
           "initialization\nfinalization\n"
           "  if _PzAll = nil then VxNote('unload', 0) else VxNote('unload', 1);\n\n");
}

struct TBuilt {
  fs::path Folder, Notes, Trigger;
};

// The pendulum with the noting user unit, built once per back end
// (Language 1 C++, 0 Pascal) into a folder removed at program exit.
const TBuilt& NotingPendulum(int Language) {
  static struct TRoot {
    TTempFolder Temp;
    std::map<int, TBuilt> Built;
  } Root;
  auto it = Root.Built.find(Language);
  if (it != Root.Built.end()) return it->second;
  TBuilt& B = Root.Built[Language];
  B.Folder = Root.Temp.Path / (Language == 1 ? "pend_c" : "pend_p");
  B.Notes = B.Folder / "notes.txt";
  B.Trigger = B.Folder / "throw";
  fs::create_directories(B.Folder);
  fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat",
                B.Folder / "input.dat");
  const std::string Vxinput = (fs::path(VX_BUILD_ROOT) / "bin" / "vxinput").string();
  const std::string Lang = Language == 1 ? "/L1" : "/L0";
  const std::string Log = "/F" + (Root.Temp.Path / "vxinput.log").string();
  TProcessResult R = RunAndCapture(Vxinput, {B.Folder.string(), "/G", "/C", Lang, Log}, {}, 600000);
  EXPECT_TRUE(R.Ok()) << R.Output << ReadAllLibraryMessages(Root.Temp.Path / "vxinput.log");
  const fs::path Unit = B.Folder / (Language == 1 ? "C/Clpend_c.hpp" : "Pascal/Clpend_p.pas");
  std::string Text = ReadAllLibraryMessages(Unit);
  if (Language == 1)
    WriteCppUserUnit(Text);
  else
    WritePascalUserUnit(Text);
  Text = Replace(Replace(Text, "NOTES", B.Notes.string()), "TRIGGER", B.Trigger.string());
  std::ofstream(Unit, std::ios::trunc) << Text;
  fs::remove(B.Folder / "VxTask.so");
  R = RunAndCapture(Vxinput, {B.Folder.string(), "/C", Lang, Log}, {}, 600000);
  EXPECT_TRUE(R.Ok()) << R.Output << ReadAllLibraryMessages(Root.Temp.Path / "vxinput.log");
  EXPECT_TRUE(fs::exists(B.Folder / "VxTask.so"))
      << ReadAllLibraryMessages(B.Folder / "wCompile.er");
  return B;
}

std::string BackEndName(const ::testing::TestParamInfo<int>& I) {
  return I.param == 1 ? "Cpp" : "Pascal";
}

class LibraryMessagesTest : public BindingTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    InstallModelEvaluation();
    B = &NotingPendulum(GetParam());
    ASSERT_TRUE(fs::exists(B->Folder / "VxTask.so"));
    fs::remove(B->Notes);
    fs::remove(B->Trigger);
  }
  void TearDown() override {
    BindingTest::TearDown();
    TreeList.clear();
    ModelTime = 0;
  }
  // vxsimul in batch on the folder for 0.03 s with outputs every 0.01 s.
  TProcessResult RunBatch() {
    std::ofstream(B->Folder / "last.icf")
        << "icf\nwith integr;\ntout = 0.03; step = 0.01; error = 1e-6; method = bdf;\nwith end;\n";
    return RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string(),
                      {B->Folder.string(), "/B", "/F" + (B->Folder / "vxsimul.log").string()}, {},
                      B->Folder / "vxsimul.out", 300000);
  }
  const TBuilt* B = nullptr;
};

// Open, run and close as vxsimul drives them: -10 on a model without state
// and before the parameters reach the library, ParCalc, message 1 with the
// parameters there; the run's 30, 31, an output point (50) at every 0.01 s,
// 140 after the steps, the mass passes' 200 and the end's 40; at close 150,
// then FreePzMem (the instance table is gone) and the unloading.
TEST_P(LibraryMessagesTest, OpenRunAndCloseSendTheirMessagesInOrder) {
  const TProcessResult R = RunBatch();
  ASSERT_TRUE(R.Ok()) << ReadAllLibraryMessages(B->Folder / "vxsimul.log")
                      << ReadAllLibraryMessages(B->Folder / "vxsimul.out");
  const std::vector<TNote> N = ReadNotes(B->Notes);
  ASSERT_FALSE(N.empty());

  const long Declare = Find(N, "message", -10);
  ASSERT_EQ(Declare, 0);  // the first thing the library hears
  EXPECT_EQ(N[1].What, "m");
  EXPECT_EQ(N[1].Value, 0);  // ParCalc has not run yet
  EXPECT_EQ(N[2].What, "state");
  EXPECT_EQ(N[2].Value, 0);  // x, v and a nil
  const long Opened = Find(N, "message", 1);
  ASSERT_GT(Opened, Declare);
  EXPECT_EQ(N[size_t(Opened) + 1].What, "m");
  EXPECT_EQ(N[size_t(Opened) + 1].Value, 2);  // the bob's mass through ParCalc
  for (double Msg : {-10.0, 1.0, 30.0, 31.0, 40.0, 150.0})
    EXPECT_EQ(Count(N, "message", Msg), 1) << Msg;

  const long Begin = Find(N, "message", 30);
  EXPECT_EQ(Find(N, "message", 31), Begin + 1);
  EXPECT_GT(Begin, Opened);
  EXPECT_EQ(Count(N, "message", 50), 4);  // t = 0, 0.01, 0.02, 0.03
  EXPECT_GT(Find(N, "message", 50), Begin);
  EXPECT_LT(Find(N, "message", 50), Find(N, "message", 140));
  EXPECT_GE(Count(N, "message", 140), 3);
  EXPECT_GT(Count(N, "message", 200), 0);
  const long End = Find(N, "message", 40);
  EXPECT_EQ(Find(N, "message", 140, End), -1);
  EXPECT_EQ(Find(N, "message", 50, End), -1);

  // The library's time follows the run's.
  double Latest = 0;
  for (const TNote& x : N)
    if (x.What == "kinematics") Latest = std::max(Latest, x.Value);
  EXPECT_GE(Latest, 0.03 - 1e-9);
  EXPECT_LT(Latest, 0.04);

  const long Close = Find(N, "message", 150);
  EXPECT_GT(Close, End);
  ASSERT_EQ(N.back().What, "unload");
  EXPECT_EQ(N.back().Value, 0);  // FreePzMem cleared the table before
  EXPECT_EQ(long(N.size()) - 1, Close + 1);
}

// AllCalc's passes as the flags ask for them: kinematics, forces, mass and
// its message 200, in that order; none with all flags clear. A user
// kinematics routine that throws answers -2: text 220 naming TFuncCalc, the
// model asked to close, no later pass. Closing sends 150 and unloads the
// library once.
TEST_P(LibraryMessagesTest, PassesInOrderAndAFailingKinematicsRoutineAnswersMinusTwo) {
  ASSERT_TRUE(MainObject.OpenModelFolder(B->Folder))
      << (MessageLog->empty() ? "" : MessageLog->back());
  const std::string Lib = (B->Folder / "VxTask.so").string();
  void* Probe = dlopen(Lib.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(Probe, nullptr);
  if (Probe != nullptr) dlclose(Probe);  // the probe's own reference only

  struct TCase {
    bool Kinem, Forces, Mass;
    std::vector<std::string> Heard;
  };
  const TCase Cases[] = {
      {true, false, true, {"kinematics", "message"}},
      {true, true, true, {"kinematics", "forces", "message"}},
      {false, true, false, {"forces"}},
      {false, false, false, {}},
  };
  for (const TCase& C : Cases) {
    fs::remove(B->Notes);
    *UserVars = UserVarsRec{};
    UserVars->KinemCalculation = C.Kinem;
    UserVars->ForcesCalculation = C.Forces;
    UserVars->MassMatrixCalculation = C.Mass;
    CalcTreeRightHandSides(false, 1);
    std::vector<std::string> Heard;
    for (const TNote& x : ReadNotes(B->Notes)) {
      Heard.push_back(x.What);
      if (x.What == "message") {
        EXPECT_EQ(x.Value, 200);
      }
    }
    EXPECT_EQ(Heard, C.Heard) << C.Kinem << C.Forces << C.Mass;
  }
  EXPECT_FALSE(ModelCloseRequested);

  std::ofstream(B->Trigger) << "1";
  fs::remove(B->Notes);
  ModelTime = 0.02;
  *UserVars = UserVarsRec{};
  UserVars->KinemCalculation = UserVars->ForcesCalculation = UserVars->MassMatrixCalculation = 1;
  CalcTreeRightHandSides(false, 1);
  const std::vector<TNote> N = ReadNotes(B->Notes);
  ASSERT_EQ(N.size(), 1u);
  EXPECT_EQ(N[0].What, "kinematics");
  EXPECT_NEAR(N[0].Value, 0.02, 1e-9);
  EXPECT_TRUE(LogHas(FormatText(LoadString(220), {"TFuncCalc"})));
  EXPECT_TRUE(ModelCloseRequested);
  *UserVars = UserVarsRec{};

  fs::remove(B->Trigger);
  fs::remove(B->Notes);
  MainObject.CloseModel();
  const std::vector<TNote> C = ReadNotes(B->Notes);
  ASSERT_EQ(C.size(), 2u);
  EXPECT_EQ(C[0].What, "message");
  EXPECT_EQ(C[0].Value, 150);
  EXPECT_EQ(C[1].What, "unload");
  EXPECT_EQ(dlopen(Lib.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

// The same failure inside a batch run: the run stops with its code, the log
// names TFuncCalc, vxsimul exits non-zero.
TEST_P(LibraryMessagesTest, AFailingKinematicsRoutineFailsTheBatchRun) {
  std::ofstream(B->Trigger) << "1";
  const TProcessResult R = RunBatch();
  ASSERT_TRUE(R.Started && !R.Crashed && !R.TimedOut) << R.Error;
  EXPECT_NE(R.ExitCode, 0);
  const std::string Log = ReadAllLibraryMessages(B->Folder / "vxsimul.log");
  EXPECT_NE(Log.find(FormatText(LoadString(220), {"TFuncCalc"})), std::string::npos) << Log;
  EXPECT_NE(Log.find(FormatText(LoadString(465), {"999"})), std::string::npos) << Log;
  const std::vector<TNote> N = ReadNotes(B->Notes);
  EXPECT_LT(Count(N, "message", 50), 4);  // the run did not reach its end
  EXPECT_EQ(Count(N, "message", 150), 1);
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, LibraryMessagesTest, ::testing::Values(1, 0), BackEndName);

}  // namespace
