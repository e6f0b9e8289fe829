// Services entry 53 called by generated model libraries (C++ and Pascal):
// the user code of the criterion routine computes functionals of a small
// array through the services table and stores the answers in the criteria.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis/statistics/Functionals.h"
#include "elementbase/MessageLog.h"
#include "foundation/tests/ShippedText.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/ModelProcs.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace fs = std::filesystem;

namespace {

// A minimal model: one body of mass 2 on a rotational hinge to Base0, just enough to generate a
// library whose user routines can be edited.
std::string PendulumModel() {
  return "with main; version=30 ;\n"
         "  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; scene=0; \n"
         "  with egravity; gravityz=-1.0; \n"
         "with body1; name=\"bob\"; \n  m=2; ixx=0.001; iyy=0.001; izz=0.001; \n"
         "with joint1; name=\"hinge\"; type=rotat; bd1=\"Base0\"; bd2=\"bob\"; \n"
         "  with jnt1dof; \n  e1y= 1.; e2y= 1.; \n"
         "with end;\n";
}

// The criteria receive [Mean of 4 samples, its status, N = 0 result, its
// status, Median of 2 samples (fails) status, Throws result, its status].
bool WriteServiceCalls(const fs::path& F, bool Pascal) {
  // The insertions are chained with &&, so the unit is written back only when each marker was
  // found. Both variants preset r and s to -5 before storing them, so an answer the service leaves
  // untouched shows up as -5.
  std::string Text = ReadUserUnit(F, Pascal);
  // Pascal needs two insertions, since its variables must be declared ahead of the routine's body.
  // Its criteria count from 1, so _ECVectOptPtr^[1] is element 0 of the vector the test checks.
  if (Pascal)
    return InsertAfter(Text, "procedure EstimationFuncCalc(", "var _Msg : pchar );\n",
                       "var\n  xs, ys : array[0..3] of single;\n  r : real_;\n  s : integer;\n") &&
           InsertAfter(Text, "procedure EstimationFuncCalc(", "optEstimation : begin\n",
                       "        xs[0] := 0; xs[1] := 1; xs[2] := 2; xs[3] := 3;\n"
                       "        ys[0] := 4; ys[1] := -1; ys[2] := 7.5; ys[3] := 2;\n"
                       "        r := -5; s := -5;\n"
                       "        FunctionalServiceCallback('Mean', @xs[0], @ys[0], 4, r, s);\n"
                       "        _ECVectOptPtr^[1] := r; _ECVectOptPtr^[2] := s;\n"
                       "        r := -5; s := -5;\n"
                       "        FunctionalServiceCallback('Mean', @xs[0], @ys[0], 0, r, s);\n"
                       "        _ECVectOptPtr^[3] := r; _ECVectOptPtr^[4] := s;\n"
                       "        s := -5;\n"
                       "        FunctionalServiceCallback('median', @xs[0], @ys[0], 2, r, s);\n"
                       "        _ECVectOptPtr^[5] := s;\n"
                       "        r := -5; s := -5;\n"
                       "        FunctionalServiceCallback('Throws', @xs[0], @ys[0], 4, r, s);\n"
                       "        _ECVectOptPtr^[6] := r; _ECVectOptPtr^[7] := s;\n") &&
           WriteUserUnit(F, Pascal, Text);
  // In C++ the declarations can stand inside the case block, so one insertion is enough. For
  // median only the status is stored, which is why seven values cover four calls.
  return InsertAfter(Text, "void EstimationFuncCalc(", "case optEstimation :\n       {\n",
                     "        float xs[4] = {0, 1, 2, 3}; float ys[4] = {4, -1, 7.5f, 2};\n"
                     "        real_ r = -5; integer s = -5;\n"
                     "        FunctionalServiceCallback(\"Mean\", xs, ys, 4, &r, &s);\n"
                     "        _ECVectOptPtr[0] = r; _ECVectOptPtr[1] = s;\n"
                     "        r = -5; s = -5;\n"
                     "        FunctionalServiceCallback(\"Mean\", xs, ys, 0, &r, &s);\n"
                     "        _ECVectOptPtr[2] = r; _ECVectOptPtr[3] = s;\n"
                     "        s = -5;\n"
                     "        FunctionalServiceCallback(\"median\", xs, ys, 2, &r, &s);\n"
                     "        _ECVectOptPtr[4] = s;\n"
                     "        r = -5; s = -5;\n"
                     "        FunctionalServiceCallback(\"Throws\", xs, ys, 4, &r, &s);\n"
                     "        _ECVectOptPtr[5] = r; _ECVectOptPtr[6] = s;\n") &&
         WriteUserUnit(F, Pascal, Text);
}

// Reads the SSE control register without its low six bits. Those are sticky exception flags that
// ordinary arithmetic may set, whereas the rounding mode, the exception masks and the denormal
// settings remain for comparison.
uint32_t Mxcsr() {
  uint32_t C = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(C) : : "memory");
  return C & ~uint32_t(0x3F);
}

using TEstimationFuncCalc = void (*)(integer, integer, double*, integer&, double&, char*&);

// Runs the same test for each back end; the parameter is the language switch passed to the
// generator.
class FunctionalServiceTest : public RunBindingTest,
                              public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    // The base fixture is set up first, before the services are installed on top of it.
    RunBindingTest::SetUp();
    InstallFunctionalServices();
    // The test plug-ins, unless another test loaded them already.
    if (FunctionalList().Count() == 0) FunctionalList().LoadFromFolder(VX_TEST_PLUGIN_DIR);
  }
};

// Goes the whole way from the model text to a loaded library, then calls the criterion routine
// directly, without running a simulation.
TEST_P(FunctionalServiceTest, ModelLibraryComputesAFunctional) {
  const std::string Lang = GetParam();
  const fs::path F = Temp.Path / ("fun" + Lang.substr(1));
  // This first run creates the user unit that WriteServiceCalls edits; the second run, after the
  // edit, generates the library again with the inserted calls.
  ASSERT_TRUE(GenerateModelLibrary(F, PendulumModel(), Lang));
  ASSERT_TRUE(WriteServiceCalls(F, Lang == "/L0"));
  ASSERT_TRUE(GenerateModelLibrary(F, PendulumModel(), Lang));
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  TSimSubsystem& S = *SimSubsystems[1];
  ASSERT_TRUE(S.HasEntry(meEstimationFuncCalc));
  // The entry is cast to this function type without a check, so the alias must match the signature
  // of the generated routine.
  auto Criterion = S.Entry<TEstimationFuncCalc>(meEstimationFuncCalc);
  // Taken right before the call, so that a change of the floating-point settings during it shows
  // in the comparison below.
  const uint32_t Csr = Mxcsr();
  // The fill value 99 differs from the preset -5 and from all the expected answers, so a criterion
  // that was never written stands out. The mean 12.5 / 4 = 3.125 is exact in binary, which allows
  // comparing with equality.
  std::vector<double> Vec(7, 99);
  integer GoOn = 1;
  double Estimation = -1;
  char* Msg = nullptr;
  Criterion(2, integer(Vec.size()), Vec.data(), GoOn, Estimation, Msg);
  // The plug-in's mean of 4, -1, 7.5, 2 with status 1; N = 0: 0 and 0; the
  // plug-in's failure: 0; an exception in the plug-in: 0 and 0, the run goes on.
  EXPECT_EQ(Vec, (std::vector<double>{3.125, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Mxcsr(), Csr);
  MainObject.CloseModel();
}

// A batch run of VxSimul: the kinematics routine asks for the RMS of the
// shipped plug-in at its first call and writes the answer and the status to
// a file.
TEST_F(FunctionalServiceTest, BatchRunSeesTheShippedPlugin) {
  const fs::path F = Temp.Path / "batchfun";
  const fs::path Out = Temp.Path / "answer.txt";
  ASSERT_TRUE(GenerateModelLibrary(F, PendulumModel(), "/L1"));
  std::string Text = ReadUserUnit(F, false);
  // The inserted code uses std::FILE, so its header has to be added at file level, after the
  // unit's opening comment.
  ASSERT_TRUE(InsertAfter(Text, "/* " + ShippedText(578), " */", "\n#include <cstdio>\n"));
  // The static flag limits the request to the first call, although the routine may run many times.
  // The samples 3, -4, 3, 4 have squares adding up to 50, so the expected RMS is sqrt(50 / 4). The
  // lower-case name must find the plug-in's RMS.
  ASSERT_TRUE(InsertAfter(
      Text, "void TimeFuncCalc(", "_ = _PzAll[SubIndx[_isubs-1]-1];",
      "\n  static int VxAsked = 0;\n"
      "  if (!VxAsked) {\n"
      "    VxAsked = 1;\n"
      "    float xs[4] = {0, 1, 2, 3}; float ys[4] = {3, -4, 3, 4};\n"
      "    real_ r = -5; integer s = -5;\n"
      "    FunctionalServiceCallback(\"rms\", xs, ys, 4, &r, &s);\n"
      "    if (std::FILE* f = std::fopen(\"" +
          Out.string() +
          "\", \"w\")) { std::fprintf(f, \"%.17g %d\\n\", r, int(s)); std::fclose(f); }\n"
          "  }\n"));
  ASSERT_TRUE(WriteUserUnit(F, false, Text));
  // Removing the library first makes the existence check after the next run prove that this run
  // built it from the edited unit.
  fs::remove(F / "VxTask.so");
  ASSERT_TRUE(RunModelInput(F, {"/C", "/L1"}).Ok()) << ReadAll(F.string() + ".in.log");
  ASSERT_TRUE(fs::exists(F / "VxTask.so")) << ReadAll(F / "wCompile.er");
  const TProcessResult R = RunModelBatch(F);
  EXPECT_TRUE(R.Ok()) << ReadAll(F.string() + ".sim.log");
  // The answer comes back through the file the model wrote. If it is empty, the extraction fails
  // and the simulation log is shown.
  std::istringstream In(ReadAll(Out));
  double Value = 0;
  int Status = 0;
  ASSERT_TRUE(In >> Value >> Status) << ReadAll(F.string() + ".sim.log");
  // The 17 digits written by the model restore a double exactly, so the tolerance only has to
  // cover the computation.
  EXPECT_NEAR(Value, std::sqrt(12.5), 1e-12);
  EXPECT_EQ(Status, 1);
}

// Test name suffixes may hold only letters, digits and underscores, so the slash is dropped: "/L1"
// becomes "L1".
INSTANTIATE_TEST_SUITE_P(BothBackEnds, FunctionalServiceTest, ::testing::Values("/L1", "/L0"),
                         [](const auto& Info) { return std::string(Info.param).substr(1); });

}  // namespace
