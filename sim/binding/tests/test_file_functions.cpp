// File functions: samples read from a text file and evaluated as a smooth
// function of time, and the file named by a joint's time transformation
// reached through the service a library calls.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "graphs/curves/Continuum.h"
#include "model/ModelTime.h"
#include "modellib/CommonData.h"
#include "sim/binding/FileFunctions.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace fs = std::filesystem;

namespace {

class FileFunctionTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    InstallModelEvaluation();
  }
  fs::path Write(const std::string& Name, const std::string& Text) {
    const fs::path P = Temp.Path / Name;
    std::ofstream(P, std::ios::binary) << Text;
    return P;
  }
  // A body moved along x by a time transformation whose function is File.
  fs::path Model(const std::string& File) {
    const fs::path F = Temp.Path / "driven";
    fs::create_directories(F);
    WriteModel(F, "type=mbs; autogravity=false;",
               "with body1; name=\"slider\"; m=1; ixx=1; iyy=1; izz=1;\n"
               "with joint1; name=\"drive\"; type=comm; bd1=\"Base0\"; bd2=\"slider\";\n"
               "with et; type=tt; ex=1; functiontype=file; function=" +
                   File + ";\n");
    return F;
  }
  static void Value(integer isubs, integer n, double t, double& v, double& d1, double& d2) {
    ModelTime = t;
    reinterpret_cast<TGetTFunctionFromFileProc>(CommonData.Slots[slotGetFileFunctionValue])(
        isubs, n, v, d1, d2);
  }
};

TEST_F(FileFunctionTest, SamplesAreReadAsASmoothFunction) {
  // y = 2 t + 1 sampled with comments, blank-free lines and CR LF ends.
  TFileFunction F;
  ASSERT_TRUE(F.LoadFromFile(
      Write("line.txt", "% time value\r\n0 1\r\nignored\r\n1 3\r\n2 5\r\n  3   7\r\n")));
  ASSERT_EQ(F.Samples->Count(), 4);
  double v, d1, d2;
  F.GetValue(v, d1, d2, 1.5);
  EXPECT_NEAR(v, 4, 1e-9);
  EXPECT_NEAR(d1, 2, 1e-9);
  EXPECT_NEAR(d2, 0, 1e-9);
  F.GetValue(v, d1, d2, 10);  // after the last sample: its value
  EXPECT_EQ(v, 7);
  EXPECT_EQ(d1, 0);
  EXPECT_EQ(d2, 0);
  // Files that leave the function unloaded, yielding 0.
  for (const char* Text : {"0 1\n1 x\n2 5\n", "% nothing\nsingle\n"}) {
    TFileFunction G;
    EXPECT_FALSE(G.LoadFromFile(Write("bad.txt", Text))) << Text;
    G.GetValue(v, d1, d2, 0.5);
    EXPECT_EQ(v + d1 + d2, 0.0);
  }
  TFileFunction Missing;
  EXPECT_FALSE(Missing.LoadFromFile(Temp.Path / "none.txt"));
}

TEST_F(FileFunctionTest, AJointsFileIsReadThroughTheService) {
  const fs::path F = Model("lift.txt");
  std::ofstream(F / "lift.txt") << "0 0\n1 0.5\n2 1\n";
  ASSERT_TRUE(MainObject.OpenModelFolder(F));
  ASSERT_EQ(SimSubsystems[1]->FileFunctions.size(), 1u);
  double v = 9, d1 = 9, d2 = 9;
  Value(1, 0, 1.5, v, d1, d2);
  EXPECT_NEAR(v, 0.75, 1e-9);
  EXPECT_NEAR(d1, 0.5, 1e-9);
  // A number outside the list yields zeros without a message; a bad
  // subsystem is refused with its code.
  Value(1, 1, 1.5, v, d1, d2);
  EXPECT_EQ(v + d1 + d2, 0.0);
  EXPECT_EQ(RunCode, 0);
  Value(2, 0, 1.5, v, d1, d2);
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(RunCode, 1000);
  EXPECT_TRUE(LogHas("GetFileFunctionValue"));
}

TEST_F(FileFunctionTest, AMissingOrOutsideFileIsSaidOnceAndYieldsZero) {
  for (const char* Name : {"absent.txt", "../x.txt"}) {
    SCOPED_TRACE(Name);
    std::ofstream(Temp.Path / "x.txt") << "0 4\n1 4\n";
    const fs::path F = Model(Name);
    MessageLog->clear();
    ASSERT_TRUE(MainObject.OpenModelFolder(F));
    ASSERT_EQ(SimSubsystems[1]->FileFunctions.size(), 1u);
    auto Said = [&] {
      return std::count_if(MessageLog->begin(), MessageLog->end(),
                           [&](const std::string& L) { return L.find(Name) != std::string::npos; });
    };
    EXPECT_EQ(Said(), 1);
    MainObject.PrepareSubsystems();  // prepared again: not said again
    EXPECT_EQ(Said(), 1);
    double v = 9, d1 = 9, d2 = 9;
    Value(1, 0, 0.5, v, d1, d2);
    EXPECT_EQ(v + d1 + d2, 0.0);
    MainObject.CloseModel();
  }
}

}  // namespace
