// File functions: samples read from a text file and evaluated as a smooth
// function of time, and the file named by a joint's time transformation
// reached through the service a library calls.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "graphs/curves/Continuum.h"
#include "model/ModelTime.h"
#include "modellib/CommonData.h"
#include "platform/tests/support/FileText.h"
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

namespace file_function_holders {

// Every kind of element that takes a time function, each given one: a rod's
// length, a time-driven shift and a time-driven turn in a chain, a driven
// hinge, a driven slide, and a reversed chain with two of them. Each is
// written "@file=value@" in its lines and becomes either a file of that
// constant value or the expression of it. Every coordinate moves with its
// function's value, so a function taken from the wrong file, or not at all,
// changes the recording.
struct TFunctionHolder {
  const char* Name;
  const char* Lines;
};

const TFunctionHolder Holders[] = {
    {"rod length",
     "with body; name=\"rb\"; m=2; ixx=0.01; iyy=0.02; izz=0.03;\n"
     "with joint; name=\"rhinge\"; type=rotat; bd1=\"Base0\"; bd2=\"rb\";\n"
     "  with jnt1dof; ro2z=1; e1y=1.; e2y=1.; coord0=30;\n"
     "with joint; name=\"tie\"; type=rod; bd1=\"rb\"; bd2=\"Base0\"; cut=true;\n"
     "  with rod; @tie.txt=1.3@ ro1x=0.3; ro1z=-0.1; ro2x=0.8; ro2y=0.1; ro2z=1;\n"},
    {"time-driven shift",
     "with body; name=\"sb\"; m=1; ixx=0.01; iyy=0.01; izz=0.01;\n"
     "with joint; name=\"swing\"; type=comm; bd1=\"Base0\"; bd2=\"sb\";\n"
     "  with et; type=rv; ex=1; coord0=30;\n"
     "  with et; type=tt; ez=1; @drop.txt=-0.8@\n"},
    {"time-driven turn",
     "with body; name=\"tb\"; m=1; ixx=0.01; iyy=0.01; izz=0.01;\n"
     "with joint; name=\"tilted\"; type=comm; bd1=\"Base0\"; bd2=\"tb\";\n"
     "  with et; type=rt; ey=1; @tilt.txt=0.6@\n"
     "  with et; type=rv; ex=1; coord0=30;\n"
     "  with et; type=tc; ez=-1;\n"},
    {"driven hinge",
     "with body; name=\"dc\"; m=1; ixx=0.01; iyy=0.01; izz=0.01;\n"
     "with body; name=\"db\"; m=1; ixx=0.01; iyy=0.01; izz=0.01;\n"
     "with joint; name=\"turntable\"; type=rotat; bd1=\"Base0\"; bd2=\"dc\";\n"
     "  with jnt1dof; e1y=1.; e2y=1.; tfunc=true; @turn.txt=0.7@\n"
     "with joint; name=\"dswing\"; type=rotat; bd1=\"dc\"; bd2=\"db\";\n"
     "  with jnt1dof; ro2z=1; e1x=1.; e2x=1.; coord0=30;\n"},
    {"driven slide",
     "with body; name=\"ea\"; m=0.1; ixx=0.01; iyy=0.01; izz=0.01;\n"
     "with body; name=\"eb\"; m=1; ixx=0.01; iyy=0.01; izz=0.01;\n"
     "with joint; name=\"ehinge\"; type=rotat; bd1=\"Base0\"; bd2=\"ea\";\n"
     "  with jnt1dof; e1x=1.; e2x=1.; coord0=30;\n"
     "with joint; name=\"slide\"; type=transl; bd1=\"ea\"; bd2=\"eb\";\n"
     "  with jnt1dof; e1z=1.; e2z=1.; tfunc=true; @slide.txt=-0.9@\n"},
    {"reversed chain",
     "with body; name=\"rev\"; m=1; ixx=0.01; iyy=0.01; izz=0.01;\n"
     "with joint; name=\"back\"; type=comm; bd1=\"rev\"; bd2=\"Base0\";\n"
     "  with et; type=tt; ez=1; @back_len.txt=0.8@\n"
     "  with et; type=rt; ey=1; @back_tilt.txt=0.6@\n"
     "  with et; type=rv; ex=1; coord0=30;\n"},
};

// "with body;" and the like numbered on from Count.
void Number(std::string& Lines, const std::string& Block, int32_t& Count) {
  const std::string Open = "with " + Block + ";";
  for (size_t At; (At = Lines.find(Open)) != std::string::npos;)
    Lines.replace(At, Open.size(), "with " + Block + std::to_string(++Count) + ";");
}

// The model of every holder with its functions as files (written beside it)
// or as expressions; Files gets the name of every file.
std::string HoldersModel(bool AsFiles, const fs::path& Folder, std::vector<std::string>& Files) {
  std::string Text =
      "with main; version=30 ;\n  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; "
      "scene=0; \n  with egravity; gravityz=-9.81; \n";
  int32_t Bodies = 0, Joints = 0;
  for (const TFunctionHolder& H : Holders) {
    std::string L = H.Lines;
    for (size_t At; (At = L.find('@')) != std::string::npos;) {
      const size_t End = L.find('@', At + 1), Eq = L.find('=', At);
      const std::string File = L.substr(At + 1, Eq - At - 1),
                        Value = L.substr(Eq + 1, End - Eq - 1);
      std::string Keys;
      if (AsFiles) {
        Keys = "functiontype=file; function=" + File + ";";
        std::ofstream(Folder / File) << "% t value\n0 " << Value << "\n100 " << Value << "\n";
        Files.push_back(File);
      } else {
        Keys = "functiontype=expression; function=" + Value + ";";
      }
      L.replace(At, End - At + 1, Keys);
    }
    Number(L, "body", Bodies);
    Number(L, "joint", Joints);
    Text += L;
  }
  return Text + "with end;\n";
}

TEST_F(FileFunctionTest, EveryFunctionHolderRunsFromItsFileAsFromItsExpression) {
  std::vector<std::string> Files, None;
  const fs::path Expr = Temp.Path / "expression", File = Temp.Path / "file";
  fs::create_directories(File);
  ASSERT_TRUE(GenerateModelLibrary(Expr, HoldersModel(false, Expr, None)));
  ASSERT_TRUE(GenerateModelLibrary(File, HoldersModel(true, File, Files)));
  const std::string Settings = "tout = 1; step = 0.01; error = 1e-9; method = bdf;\n";
  const std::string A = RunBatchRecording(Expr, Settings);
  const std::string B = RunBatchRecording(File, Settings);
  const auto Fa = RecordingFrames(A, 101), Fb = RecordingFrames(B, 101);
  ASSERT_FALSE(Fa.empty()) << A.size();
  ASSERT_EQ(Fa.size(), Fb.size()) << ReadAll(File.string() + ".sim.log");
  // The same motion from the files as from the expressions.
  double Worst = 0, Moved = 0;
  for (size_t f = 0; f < Fa.size(); ++f)
    for (size_t c = 0; c < Fa[f].size(); ++c) {
      Worst = std::max(Worst, double(std::fabs(Fa[f][c] - Fb[f][c])));
      Moved = std::max(Moved, double(std::fabs(Fa[f][c] - Fa[0][c])));
    }
  EXPECT_LE(Worst, 1e-5);
  EXPECT_GT(Moved, 0.1);

  // A file that cannot be read is named, whether or not the run goes on.
  for (const std::string& Name : Files) {
    SCOPED_TRACE(Name);
    fs::rename(File / Name, File / (Name + ".away"));
    RunModelBatch(File);
    EXPECT_NE(ReadAll(File.string() + ".sim.log").find(Name), std::string::npos)
        << ReadAll(File.string() + ".sim.log");
    fs::rename(File / (Name + ".away"), File / Name);
  }
}

}  // namespace file_function_holders
