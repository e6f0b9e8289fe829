// The names a generated model gives its variables, and the result-list
// service that its library calls while a result list is evaluated.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/tests/ShippedText.h"
#include "modellib/CommonData.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/ElementServices.h"
#include "sim/binding/ModelProcs.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/variables/ResultLists.h"
#include "sim/variables/VariableNames.h"
#include "sim/varmodel/VariableNameServices.h"

namespace fs = std::filesystem;

namespace {

// A bob on a slide along x held by a spring from the base, and a second
// body hinged to the bob.
std::string SlideModel() {
  // Declaration order gives the numbers the tests use: bob is body 1 and arm body 2, slide is
  // joint 1 and hinge joint 2, and spring is the first bipolar force. Reordering the elements
  // breaks the expected names.
  return "with main; version=30 ;\n"
         "  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; scene=0; \n"
         "  with egravity; gravityz=-1.0; \n"
         "with body1; name=\"bob\"; \n  m=2; ixx=0.001; iyy=0.001; izz=0.001; \n"
         "with body2; name=\"arm\"; \n  m=1; ixx=0.01; iyy=0.01; izz=0.01; \n"
         "with joint1; name=\"slide\"; type=transl; bd1=\"Base0\"; bd2=\"bob\"; \n"
         "  with jnt1dof; \n  e1x= 1.; e2x= 1.; \n  coord0= 0.05; \n"
         "with joint2; name=\"hinge\"; type=rotat; bd1=\"bob\"; bd2=\"arm\"; \n"
         "  with jnt1dof; \n  e1y= 1.; e2y= 1.; \n"
         "with bfrc; name=\"spring\"; type=linear; bd1=\"Base0\"; bd2=\"bob\"; \n"
         "  ro1x=-1; argument=x; \n  k=200; x0=1; \n"
         "with end;\n";
}

// What a model author writes into the criterion routine of the user unit:
// the values of variable "B" of the result list being evaluated go into the
// criteria array as [answer, count, both blocks nil, t1, y1, t2, y2, ...];
// the blocks are given back through FreeServiceMemory.
bool WriteCriterionCode(const fs::path& F, bool Pascal) {
  // The user unit is read from the model folder, so the library has to be generated once before
  // this runs.
  std::string Text = ReadUserUnit(F, Pascal);
  // Pascal indexes the criteria array from 1, so each slot number here is one above its C++
  // counterpart: point i = 0 goes to [4] and [5], which the test reads as Vec[3] and Vec[4]. The
  // && chain writes the unit back only if both insertions succeeded.
  if (Pascal)
    return InsertAfter(Text, "procedure EstimationFuncCalc(", "var _Msg : pchar );\n",
                       "type\n  TSingles = array[0..99999] of single;\n  PSingles = ^TSingles;\n"
                       "var\n  t, y : PSingle;\n  n, r, i : integer;\n") &&
           InsertAfter(Text, "procedure EstimationFuncCalc(", "optEstimation : begin\n",
                       "        r := GetResultVariable('B', t, y, n);\n"
                       "        _ECVectOptPtr^[1] := r;\n"
                       "        _ECVectOptPtr^[2] := n;\n"
                       "        if (t = nil) and (y = nil) then _ECVectOptPtr^[3] := 1\n"
                       "        else _ECVectOptPtr^[3] := 0;\n"
                       "        for i := 0 to n - 1 do\n"
                       "          if 5 + 2 * i <= _ECCount then begin\n"
                       "            _ECVectOptPtr^[4 + 2 * i] := PSingles(t)^[i];\n"
                       "            _ECVectOptPtr^[5 + 2 * i] := PSingles(y)^[i];\n"
                       "          end;\n"
                       "        if t <> nil then FreeServiceMemory(t);\n"
                       "        if y <> nil then FreeServiceMemory(y);\n") &&
           WriteUserUnit(F, Pascal, Text);
  // The loop guard keeps the last write inside the array. With 100 points the final y lands at 4 +
  // 2 * 99 = 202, the last index of the 203 doubles the test passes.
  return InsertAfter(Text, "void EstimationFuncCalc(", "case optEstimation :\n       {\n",
                     "        float* t = 0; float* y = 0; integer n = 0;\n"
                     "        integer r = GetResultVariable(\"B\", &t, &y, &n);\n"
                     "        _ECVectOptPtr[0] = r;\n"
                     "        _ECVectOptPtr[1] = n;\n"
                     "        _ECVectOptPtr[2] = (t == 0 && y == 0) ? 1 : 0;\n"
                     "        for (integer i = 0; i < n && 4 + 2 * i < _ECCount; ++i) {\n"
                     "          _ECVectOptPtr[3 + 2 * i] = t[i];\n"
                     "          _ECVectOptPtr[4 + 2 * i] = y[i];\n"
                     "        }\n"
                     "        if (t) FreeServiceMemory(t);\n"
                     "        if (y) FreeServiceMemory(y);\n") &&
         WriteUserUnit(F, Pascal, Text);
}

using TEstimationFuncCalc = void (*)(integer, integer, double*, integer&, double&, char*&);

// The parameter is the generator's language switch: "/L0" takes the Pascal branch of
// WriteCriterionCode, "/L1" the C++ one. Both back ends must produce identical criteria arrays.
class ResultVariableTest : public RunBindingTest,
                           public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    RunBindingTest::SetUp();
    InstallVariableNameServices();
  }
  void TearDown() override {
    // CurrentResultList is a global, so it is emptied even after a failed assertion; otherwise the
    // next test would start inside an evaluation.
    CurrentResultList.clear();
    RunBindingTest::TearDown();
  }
  // A result list of a, B, c over 100 output points (t = k/100, B = k²/7)
  // as .tgr and .sgr; the .sgr is made by the test itself.
  fs::path WriteResults(const std::string& Base, const std::vector<std::string>& Names) {
    const fs::path List = Temp.Path / (Base + ".tgr");
    // This stream stays open until the function returns; its destructor flushes the list before a
    // caller can use the path.
    std::ofstream F(List);
    F << "var\r\nwith page;\r\n";
    for (const auto& N : Names) F << "with grvar;\r\n  name=" << N << ";\r\n  type=calc;\r\n";
    F << "with end;\r\n";
    std::vector<float> Columns;
    // Values are stored column after column, 100 floats each, with the times as column 0. Column 2
    // is the second name's: for K = 3 it holds 9 / 7, which no other column contains at that
    // point, so a wrong column shows up.
    for (size_t Col = 0; Col <= Names.size(); ++Col)
      for (int K = 0; K < 100; ++K)
        Columns.push_back(Col == 0 ? K / 100.0f : Col == 2 ? float(K * K) / 7 : float(Col * K));
    std::ofstream(Temp.Path / (Base + ".sgr"), std::ios::binary)
        .write(reinterpret_cast<const char*>(Columns.data()),
               std::streamsize(Columns.size() * sizeof(float)));
    return List;
  }
};

TEST_P(ResultVariableTest, LibraryReadsTheEvaluatedResultList) {
  const std::string Lang = GetParam();
  const fs::path F = Temp.Path / ("crit" + Lang.substr(1));
  // The first generation creates the user unit that WriteCriterionCode edits; the second builds
  // the library with the edit in it. The test depends on the second pass keeping the edited unit.
  ASSERT_TRUE(GenerateModelLibrary(F, SlideModel(), Lang));
  ASSERT_TRUE(WriteCriterionCode(F, Lang == "/L0"));
  ASSERT_TRUE(GenerateModelLibrary(F, SlideModel(), Lang));
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  TSimSubsystem& S = *SimSubsystems[1];
  ASSERT_TRUE(S.HasEntry(meEstimationFuncCalc));
  auto Criterion = S.Entry<TEstimationFuncCalc>(meEstimationFuncCalc);

  // The names of the open model's elements.
  TVariableInfo V;
  // One descriptor is reused for all the names below, so fields not set again carry over; Bd2 = 1
  // from the kind 11 case still names bob in the kind 10 comment.
  V.Kind = 2;
  V.IElem = 2;
  std::string Name;
  MakeVariableName(2, V, Name);
  EXPECT_EQ(Name, "jRFx(hinge)");
  V.Kind = 8;
  V.IElem = 1;
  // Component 5 of a bipolar force is its length, hence the suffix L.
  V.Component = 5;
  MakeVariableName(8, V, Name);
  EXPECT_EQ(Name, "spring:L");
  V.Kind = 11;
  V.IElem = 2;
  V.Bd2 = 1;
  V.Component = 3;
  MakeVariableName(11, V, Name);
  EXPECT_EQ(Name, "r:m(arm/bob)");
  V.Kind = 10;
  V.Component = 0;
  std::string Comment;
  {
    // The comment as the English table composes it.
    const TEnglishTextsScope English;
    ASSERT_TRUE(English.Loaded());
    MakeVariableComment(10, V, Comment);
  }
  EXPECT_EQ(Comment, "Angle of arm relative to bob in the axes of Base0, x");
  V.Kind = 11;
  V.Component = 3;
  // A body number outside the model leaves its place in the name empty instead of failing, while
  // the second body is still named.
  V.IElem = 9;  // no such body
  MakeVariableName(11, V, Name);
  EXPECT_EQ(Name, "r:m(/bob)");

  // The names are lower case here while the criterion code asks for "B", so finding the variable
  // also shows that the lookup ignores case.
  const fs::path Good = WriteResults("run", {"a", "b", "c"});
  const fs::path Other = WriteResults("other", {"a", "c"});
  const std::string Sgr = ReadAll(Temp.Path / "run.sgr");
  struct {
    const char* What;
    std::string List;
    int32_t Answer, Count;
  } Cases[] = {{"outside an evaluation", "", 0, 0},
               {"evaluating a list with B", Good.string(), 1, 100},
               {"evaluating a list without B", Other.string(), 0, 0}};
  for (const auto& C : Cases) {
    CurrentResultList = C.List;
    // Three header slots plus 100 (t, y) pairs. The fill of -7 differs from every expected header
    // value, so a slot the library never wrote fails the comparison.
    std::vector<double> Vec(3 + 200, -7);
    integer GoOn = 1;
    double Estimation = -1;
    char* Msg = nullptr;
    Criterion(2, integer(Vec.size()), Vec.data(), GoOn, Estimation, Msg);
    EXPECT_EQ(Vec[0], C.Answer) << C.What;
    EXPECT_EQ(Vec[1], C.Count) << C.What;
    EXPECT_EQ(Vec[2], C.Count == 0 ? 1 : 0) << C.What;
    for (int32_t K = 0; K < C.Count; ++K) {
      float T, Y;
      std::memcpy(&T, Sgr.data() + 4 * K, 4);
      // B's column starts at float 200, after the times and a, so point K lies at byte 4 * (200 +
      // K); K = 3 reads byte 812. Exact comparison is right because widening a float to double
      // loses nothing.
      std::memcpy(&Y, Sgr.data() + 4 * (200 + K), 4);
      ASSERT_EQ(Vec[size_t(3 + 2 * K)], T) << K;
      ASSERT_EQ(Vec[size_t(4 + 2 * K)], Y) << K;
    }
    // Any block the library took and did not give back would still be counted here.
    EXPECT_EQ(ServiceMemoryBlocks(), 0u) << C.What;
  }
  MainObject.CloseModel();
}

// The slash is dropped because test names may not contain one; the instances end in L1 and L0.
INSTANTIATE_TEST_SUITE_P(BothBackEnds, ResultVariableTest, ::testing::Values("/L1", "/L0"),
                         [](const auto& Info) { return std::string(Info.param).substr(1); });

// Called in process: the two blocks are the service's own until freed, and
// nothing is handed over outside an evaluation or for a name not listed.
TEST_F(BindingTest, ResultVariableBlocksAreFreedThroughTheService) {
  InstallVariableNameServices();
  std::ofstream(Temp.Path / "r.tgr") << "var\nwith grvar;\n  name=x;\n  type=calc;\nwith end;\n";
  // Unlike the .sgr columns above, the .igr file is laid out row by row: (0, 1), (0.5, 2), (1, 4).
  // The service has to separate these into one block of times and one of values.
  const float Rows[6] = {0, 1, 0.5f, 2, 1, 4};
  std::ofstream(Temp.Path / "r.igr", std::ios::binary)
      .write(reinterpret_cast<const char*>(Rows), sizeof Rows);
  // Non-null pointers and a count of 5 go in, so the checks after the refused call prove that the
  // service resets all three outputs itself.
  float* X = reinterpret_cast<float*>(1);
  float* Y = X;
  integer n = 5;
  EXPECT_EQ(GetResultVariable("x", &X, &Y, &n), 0);
  EXPECT_TRUE(X == nullptr && Y == nullptr && n == 0);
  CurrentResultList = (Temp.Path / "r.tgr").string();
  ASSERT_EQ(GetResultVariable("X", &X, &Y, &n), 1);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(std::vector<float>(X, X + 3), (std::vector<float>{0, 0.5f, 1}));
  EXPECT_EQ(std::vector<float>(Y, Y + 3), (std::vector<float>{1, 2, 4}));
  EXPECT_EQ(ServiceMemoryBlocks(), 2u);
  // The release goes through the shared slot table instead of a direct call, so the installed
  // entry is tested too.
  auto Free = reinterpret_cast<TFreeServiceMemoryProc>(CommonData.Slots[slotFreeServiceMemory]);
  Free(X);
  Free(Y);
  EXPECT_EQ(ServiceMemoryBlocks(), 0u);
  // X and Y still hold the addresses just freed; a refused lookup must overwrite them with null.
  EXPECT_EQ(GetResultVariable("y", &X, &Y, &n), 0);
  EXPECT_TRUE(X == nullptr && Y == nullptr && n == 0);
  auto Slot = reinterpret_cast<TGetResultVariableProc>(CommonData.Slots[slotGetResultVariable]);
  EXPECT_EQ(Slot, &GetResultVariable);
  // This test does not use ResultVariableTest, whose TearDown empties the global, so it does so
  // itself.
  CurrentResultList.clear();
}

}  // namespace
