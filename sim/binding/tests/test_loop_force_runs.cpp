// Closed loops and their start, as a user builds and runs them with vxinput
// and vxsimul's batch run.
//
// Every model folder with a cut joint takes a force element of every kind
// that attaches to bodies on every body of its loop: the model builds, runs
// and, the elements giving no force, moves exactly as the model without
// them. The start assembly and the output points read the bodies at the
// state they evaluate, never at a state an earlier pass left in the bodies.
//
// The model's fixation file holds its coordinates during the start
// assembly of every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/tests/ModelFileTestUtil.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/solvers/tests/MethodWords.h"

namespace fs = std::filesystem;

namespace {

const fs::path SourceRoot = fs::path(VX_SOURCE_ROOT);

// The bodies of a model's closed loop and the axis along which its loop
// does not move them (a contact point set out along it never touches); a
// model that would rest is given a load (From replaced by To in its
// description).
struct TLoopModel {
  const char* Folder;  // under the source root
  std::vector<std::string> LoopBodies;
  char FreeAxis;
  bool Linear;
  size_t States;  // coordinates of a frame (each with q, v, a); 0: none compared
  const char* From = nullptr;
  const char* To = nullptr;
};

const TLoopModel Loops[] = {
    {"examples/external_joint", {"block"}, 'y', false, 2},
    {"examples/fourbar", {"crank", "coupler", "rocker"}, 'z', false, 4},
    {"examples/fourbar_linear", {"crank", "coupler", "rocker"}, 'z', true, 0},
    {"examples/rod_pendulum", {"bob"}, 'y', false, 1},
    {"examples/slider_crank", {"crank", "rod", "slider"}, 'z', false, 4},
};

// The description of M, loaded as the table says.
std::string LoopText(const TLoopModel& M) {
  std::string Text = ReadAll(SourceRoot / M.Folder / "input.dat");
  if (M.From != nullptr) {
    const size_t At = Text.find(M.From);
    EXPECT_NE(At, std::string::npos) << M.Folder;
    if (At != std::string::npos) Text.replace(At, std::string(M.From).size(), M.To);
  }
  return Text;
}

// Every model folder of the examples and of the tests' data whose
// description holds a cut joint, relative to the source root.
std::set<std::string> ModelsWithCutJoints() {
  std::set<std::string> Found;
  auto Look = [&](const fs::path& Folder) {
    const fs::path D = Folder / "input.dat";
    if (!fs::is_regular_file(D)) return;
    const std::string Text = ReadAll(D);
    if (Text.find("cut=true") != std::string::npos || Text.find("type=rod") != std::string::npos)
      Found.insert(fs::relative(Folder, SourceRoot).generic_string());
  };
  for (const fs::directory_entry& E : fs::directory_iterator(SourceRoot / "examples"))
    if (E.is_directory()) Look(E.path());
  for (auto It = fs::recursive_directory_iterator(SourceRoot);
       It != fs::recursive_directory_iterator(); ++It) {
    const fs::path& P = It->path();
    const std::string Name = P.filename().string();
    if (!It->is_directory()) continue;
    if (It.depth() == 0 && (Name == "build" || Name == "examples" || Name[0] == '.')) {
      It.disable_recursion_pending();
      continue;
    }
    if (P.parent_path().filename() == "data" && P.parent_path().parent_path().filename() == "tests")
      Look(P);
  }
  return Found;
}

TEST(LoopForceRuns, TheTableHoldsEveryModelWithACutJoint) {
  std::set<std::string> Listed;
  for (const TLoopModel& M : Loops) Listed.insert(M.Folder);
  EXPECT_EQ(ModelsWithCutJoints(), Listed);
}

// The force elements of every kind that attaches to bodies, each giving no
// force, on body B (number i): a linear spring of zero stiffness (the one of
// the slider-crank report), a force by an expression of zero, a linear
// (bushing) element of zero stiffness, a generalized force of zero, a coil
// spring of zero rates and a point contact set out of reach of its plane.
struct TForceKind {
  const char* Name;
  std::function<std::string(const std::string& B, int i, char Axis)> Lines;
};

const TForceKind Kinds[] = {
    {"linear spring",
     [](const std::string& B, int i, char) {
       return "with bfrc; name=\"spr" + std::to_string(i) +
              "\"; type=linear; bd1=\"Base0\"; bd2=\"" + B +
              "\";\n  ro1x=1; ro1y=0; ro1z=0; ro2x=0; ro2y=0; ro2z=0; argument=x;\n"
              "  k=0; x0=0.4;\n";
     }},
    {"expression force",
     [](const std::string& B, int i, char) {
       return "with bfrc; name=\"expr" + std::to_string(i) +
              "\"; type=expression; bd1=\"Base0\"; bd2=\"" + B +
              "\";\n  ro1x=1; ro1z=0.5; ro2x=0.01;\n  expression=0*v;\n";
     }},
    {"bushing",
     [](const std::string& B, int i, char) {
       return "with lfrc" + std::to_string(i) + "; name=\"bush" + std::to_string(i) +
              "\"; type=elast; bd1=\"Base0\"; bd2=\"" + B +
              "\";\n  ro1x=0.2; ro2y=0.01;\n  c11=0; c22=0; c33=0;\n";
     }},
    {"generalized force",
     [](const std::string& B, int i, char) {
       return "with afrc" + std::to_string(i) + "; name=\"push" + std::to_string(i) + "\"; bd1=\"" +
              B + "\"; bd2=\"Base0\"; bdref=\"Base0\";\n  ro2x=0.01;\n  fz=0*t;\n";
     }},
    {"coil spring",
     [](const std::string& B, int i, char) {
       return "with sfrc" + std::to_string(i) + "; name=\"coil" + std::to_string(i) +
              "\"; type=spring; bd1=\"" + B +
              "\"; bd2=\"Base0\";\n  stype=linear; Radius=0.05; Height=0.3; iaxis=4; "
              "cs=0; cphi=0; cl=0; ca=0; ro2z1=0.3;\n";
     }},
    {"point contact",
     [](const std::string& B, int i, char Axis) {
       std::string P[3] = {"'0'", "'0'", "'0'"};
       P[Axis - 'x'] = "'5'";
       return "with cfrc; name=\"touch" + std::to_string(i) + "\"; type=plane_point; bd1=\"" + B +
              "\"; bd2=\"Base0\"; reverse=true;\n  cstiff=1E4; cdiss=100;\n  e" +
              std::string(1, Axis) + "= 1.;\n  points={\n    " + P[0] + " " + P[1] + " " + P[2] +
              "\n  };\n";
     }},
};

// Text with Lines put in before its last "with end;".
std::string WithElements(const std::string& Text, const std::string& Lines) {
  const size_t End = Text.rfind("with end;");
  return End == std::string::npos ? Text + Lines : Text.substr(0, End) + Lines + Text.substr(End);
}

std::string Settings(bool Linear) {
  return Linear ? "tout = 0.3; step = 0.01; error = 1e-9; method = gear; h = 5e-4;\n"
                : "tout = 0.3; step = 0.01; error = 1e-9; method = bdf;\n";
}

constexpr size_t LoopFrames = 31;

// How far Run's motion lies from Base's, the two stepping at their own
// times: the worst coordinate and the worst rate (relative to 1 + |v|) of
// Run's frames against Base's motion interpolated there (quintic Hermite
// over t, q, v, a). A linear model steps at constant times and has no
// coordinates in its frames: its frames' leading values are compared as
// they stand (the coordinate difference).
std::pair<double, double> MotionDifference(const std::vector<std::vector<float>>& Base,
                                           const std::vector<std::vector<float>>& Run, size_t n) {
  double Q = 0, V = 0;
  if (n == 0) {
    for (size_t f = 0; f < Base.size() && f < Run.size(); ++f)
      for (size_t k = 0; k < Base[f].size() && k < Run[f].size(); ++k)
        Q = std::max(Q, std::fabs(double(Base[f][k]) - double(Run[f][k])));
    return {Q, V};
  }
  std::vector<std::vector<double>> M;
  for (const std::vector<float>& F : Base) M.emplace_back(F.begin(), F.end());
  for (const std::vector<float>& F : Run) {
    if (F[0] > M.back()[0]) continue;
    for (size_t i = 0; i < n; ++i) {
      Q = std::max(Q, std::fabs(F[1 + i] - HermiteAt(M, n, F[0], i, false)));
      V = std::max(V, std::fabs(F[1 + n + i] - HermiteAt(M, n, F[0], i, true)) /
                          (1 + std::fabs(F[1 + n + i])));
    }
  }
  return {Q, V};
}

// Each loop model with an element of each kind on each body of its loop
// (one build per model, kind and body: an element on another body may hide
// a fault) runs to its end and moves as the model without it: coordinates
// within 5e-6 and rates within 5e-5 relative to 1 + |v| (rounding of the
// singles and of runs at 1e-9 that step at their own times; a wrong force
// or a wrong start is off by far more). One test per model, so that the
// builds spread over the shards of the test program.
class LoopForceRunsOf : public ::testing::TestWithParam<TLoopModel> {};

TEST_P(LoopForceRunsOf, AForceElementOnEachLoopBodyRunsAndGivesNoForce) {
  const TLoopModel& M = GetParam();
  TTempFolder Temp;
  const std::string Name = fs::path(M.Folder).filename().string();
  const std::string Text = LoopText(M);
  const fs::path Plain = Temp.Path / (Name + "_plain");
  ASSERT_TRUE(GenerateModelLibrary(Plain, Text));
  const std::vector<std::vector<float>> Base =
      RecordingFrames(RunBatchRecording(Plain, Settings(M.Linear)), LoopFrames);
  ASSERT_EQ(Base.size(), LoopFrames);
  ASSERT_GE(Base[0].size(), 1 + 3 * M.States);
  int k = 0;
  for (const TForceKind& K : Kinds)
    for (const std::string& B : M.LoopBodies) {
      SCOPED_TRACE(std::string(K.Name) + " on " + B);
      const fs::path Loaded = Temp.Path / (Name + "_" + std::to_string(++k));
      if (!GenerateModelLibrary(Loaded, WithElements(Text, K.Lines(B, 1, M.FreeAxis)))) continue;
      const std::vector<std::vector<float>> Run =
          RecordingFrames(RunBatchRecording(Loaded, Settings(M.Linear)), LoopFrames);
      // A contact block of the loaded frames follows what both frames hold.
      if (Run.size() != LoopFrames || Run[0].size() < Base[0].size()) {
        ADD_FAILURE() << "no whole recording: " << ReadAll(Loaded.string() + ".sim.log");
        continue;
      }
      const auto [Q, V] = MotionDifference(Base, Run, M.States);
      EXPECT_LE(Q, 5e-6);
      EXPECT_LE(V, 5e-5);
    }
}

void PrintTo(const TLoopModel& M, std::ostream* Os) { *Os << M.Folder; }

INSTANTIATE_TEST_SUITE_P(LoopModels, LoopForceRunsOf, ::testing::ValuesIn(Loops),
                         [](const ::testing::TestParamInfo<TLoopModel>& I) {
                           return fs::path(I.param.Folder).filename().string();
                         });

// The report's model: the slider-crank with a spring on its slider, k =
// 200, with the library of each compiler: the run ends normally, and the
// spring holds the slider near its anchor's side. The crank, falling from
// its dead centre under its weight, pulls the slider from x = r + l = 0.5
// towards the main bearing; the spring, stretched by 0.1 there, pulls it
// back towards its anchor at x = 1.
TEST(LoopForceRuns, TheSliderCrankRunsWithAStiffSpringOnItsSlider) {
  TTempFolder Temp;
  const std::string Text = LoopText(Loops[4]);
  auto SliderLow = [](const std::vector<std::vector<float>>& Run) {
    float Low = 1;
    for (const std::vector<float>& F : Run) Low = std::min(Low, F[3]);
    return Low;
  };
  const fs::path Plain = Temp.Path / "plain";
  ASSERT_TRUE(GenerateModelLibrary(Plain, Text));
  const std::vector<std::vector<float>> Base =
      RecordingFrames(RunBatchRecording(Plain, Settings(false)), LoopFrames);
  ASSERT_EQ(Base.size(), LoopFrames);
  ASSERT_GE(Base[0].size(), 4u);
  EXPECT_LT(SliderLow(Base), 0.4f);
  const std::string Spring =
      "with bfrc; name=\"spr\"; type=linear; bd1=\"Base0\"; bd2=\"slider\";\n"
      "  ro1x=1; ro1y=0; ro1z=0; ro2x=0; ro2y=0; ro2z=0; argument=x;\n  k=200; x0=0.4;\n";
  for (const char* Language : {"/L1", "/L0"}) {
    SCOPED_TRACE(Language);
    const fs::path F = Temp.Path / (std::string("spring") + (Language + 1));
    ASSERT_TRUE(GenerateModelLibrary(F, WithElements(Text, Spring), Language));
    const std::vector<std::vector<float>> Run =
        RecordingFrames(RunBatchRecording(F, Settings(false)), LoopFrames);
    ASSERT_EQ(Run.size(), LoopFrames) << ReadAll(F.string() + ".sim.log");
    ASSERT_EQ(Run[0].size(), Base[0].size());
    EXPECT_FLOAT_EQ(Run[0][3], 0.5f);
    EXPECT_GT(SliderLow(Run), 0.45f);
  }
}

}  // namespace

// The slider-crank with its crank at 30 degrees and its guide at 0.45,
// where the loop does not close. The start assembly of a batch run closes
// it by the coordinates that the model's fixation file (<folder>/<folder
// name>.fix, one byte per coordinate: crank, crank pin, guide) leaves free:
// with the guide held the crank turns to cos q1 = (x^2 + r^2 - l^2) /
// (2 x r); with the crank held the slider moves to x = r cos q1 +
// sqrt(l^2 - r^2 sin^2 q1); a file of another length holds nothing.
TEST(FixationFile, TheRunsStartAssemblyHoldsTheCoordinatesTheFileMarks) {
  TTempFolder Temp;
  std::string Text = ReadAll(SourceRoot / "examples/slider_crank/input.dat");
  for (const auto& [From, To] :
       {std::pair<std::string, std::string>{"coord0= 5.E-1;", "coord0= 4.5E-1;"},
        {"ro2x=-0.5*r; ", "ro2x=-0.5*r; coord0= 3.E1; "}}) {
    const size_t At = Text.find(From);
    ASSERT_NE(At, std::string::npos) << From;
    Text.replace(At, From.size(), To);
  }
  const fs::path F = Temp.Path / "crank";
  ASSERT_TRUE(GenerateModelLibrary(F, Text));
  const double r = 0.1, l = 0.4, x = 0.45, q1 = std::acos(-1.0) / 6;
  const double Turned = std::acos((x * x + r * r - l * l) / (2 * x * r));
  const double Pushed = r * std::cos(q1) + std::sqrt(l * l - r * r * std::sin(q1) * std::sin(q1));
  auto FirstFrame = [&](const std::string& Fix) {
    const fs::path File = F / "crank.fix";
    std::error_code Ec;
    fs::remove(File, Ec);
    if (!Fix.empty()) std::ofstream(File, std::ios::binary) << Fix;
    const std::vector<std::vector<float>> Run = RecordingFrames(
        RunBatchRecording(F, "tout = 0.02; step = 0.01; error = 1e-9; method = bdf;\n"), 3);
    // The file is read, never written.
    if (!Fix.empty()) {
      EXPECT_EQ(ReadAll(File), Fix);
    }
    return Run.empty() ? std::vector<float>() : Run[0];
  };
  const std::vector<float> Free = FirstFrame("");
  ASSERT_GE(Free.size(), 4u);
  EXPECT_GT(std::fabs(Free[3] - x), 1e-3);
  const std::vector<float> Guide = FirstFrame(std::string("\0\0\1", 3));
  ASSERT_GE(Guide.size(), 4u);
  EXPECT_FLOAT_EQ(Guide[3], float(x));
  EXPECT_NEAR(std::fabs(Guide[1]), Turned, 1e-6);
  const std::vector<float> Crank = FirstFrame(std::string("\1\0\0", 3));
  ASSERT_GE(Crank.size(), 4u);
  EXPECT_FLOAT_EQ(Crank[1], float(q1));
  EXPECT_NEAR(Crank[3], Pushed, 1e-6);
  EXPECT_EQ(FirstFrame(std::string("\0\0\1\0", 4)), Free);
}

// The slider-crank of the report, in a folder named scfix: last.xv puts its
// crank at 30 degrees, its crank pin at -30 degrees and its guide at 0.45,
// where the loop does not close, and scfix.fix holds the guide (bytes 0 0 1).
// Every method of the non-linear frame (by its word, with the null-space
// method and the direct one) starts from the start the assembly closes:
// the crank turned to cos q1 = (x^2 + r^2 - l^2) / (2 x r), 54.31467
// degrees. At rest it stays there (Park and the non-linear Gear ended at
// once with code 18, "the step became too small": at a start the assembly
// has reached, their start phase took the rounding noise of two
// corrections, doubling from one to the next, for divergence and halved
// its substep without end, at every error from 1e-5 to 1e-9). With the
// slider at 0.1 m/s (held with its coordinate) the crank starts at the rate
// the loop gives it, x' / (dx/dq1), and the mechanism moves with nothing
// acting in its plane: its loop stays closed, its rates follow the loop
// (Park's and Gear's rates, formed by their difference formulas, to 3.5e-4
// of the speed at that error) and its kinetic energy, summed by hand from
// its bodies, stays at its start within the method's own damping (Park and
// Gear lose 2e-4 of it in a second).
TEST(FixationFile, EveryMethodStartsFromTheAssemblyTheFileHoldsAndMovesFromIt) {
  const std::set<std::string> Words = RunnableMethodWords(TModelKindFlags{});
  const std::set<std::string> Listed{"bdf", "abm", "park", "gearnl"};
  EXPECT_EQ(Words, Listed) << "a method word of the non-linear frame missing from the table";
  TTempFolder Temp;
  const fs::path F = Temp.Path / "scfix";
  // The example's gravity lies in the crank's plane; here the mechanism runs
  // unloaded (gravity across its plane), so that its kinetic energy holds.
  std::string Text = ReadAll(SourceRoot / "examples/slider_crank/input.dat");
  const std::string InPlane = "with egravity; gravityy=-1.0; ";
  const size_t At = Text.find(InPlane);
  ASSERT_NE(At, std::string::npos);
  Text.replace(At, InPlane.size(), "with egravity; gravityz=-1.0; ");
  fs::copy(SharedModelLibrary("slider_crank_unloaded", Text), F, fs::copy_options::recursive);
  const std::string Fix("\0\0\1", 3);
  std::ofstream(F / "scfix.fix", std::ios::binary) << Fix;
  const double r = 0.1, l = 0.4, x = 0.45, Pi = std::acos(-1.0);
  const double Turned = std::acos((x * x + r * r - l * l) / (2 * x * r));
  // The slider's position and its rate over the crank's for crank angle q.
  auto Slider = [&](double q) {
    return r * std::cos(q) + std::sqrt(l * l - r * r * std::sin(q) * std::sin(q));
  };
  auto SliderRate = [&](double q) {
    const double s = std::sin(q), c = std::cos(q);
    return -r * s - r * r * s * c / std::sqrt(l * l - r * r * s * s);
  };
  // The kinetic energy: the crank about its bearing (its centre 0.05 from
  // it), the rod (1 kg, 0.013 kg m^2 about its centre) from its centre's
  // velocity and its angle q1 + q2, the 2 kg slider.
  auto Kinetic = [&](const float* q, const float* v) {
    const double th = double(q[0]) + q[1], w1 = v[0], wt = double(v[0]) + v[1];
    const double vx = -r * std::sin(q[0]) * w1 - 0.5 * l * std::sin(th) * wt;
    const double vy = r * std::cos(q[0]) * w1 + 0.5 * l * std::cos(th) * wt;
    return 0.5 * (0.0005 + 0.5 * 0.05 * 0.05) * w1 * w1 + 0.5 * (vx * vx + vy * vy) +
           0.5 * 0.013 * wt * wt + 0.5 * 2 * double(v[2]) * v[2];
  };
  constexpr size_t Frames = 51;
  // Each method at rest at the ends of the errors of the report, and moving
  // with the null-space method and the direct one.
  struct TRow {
    double Speed, Error;
    const char* Inverse;
  };
  const TRow Rows[] = {
      {0, 1e-5, ""}, {0, 1e-9, ""}, {0.1, 1e-6, ""}, {0.1, 1e-6, " inverse = true;"}};
  for (const std::string& Word : Listed)
    for (const auto& [Speed, Error, Inverse] : Rows) {
      SCOPED_TRACE(Word + Inverse + " error " + std::to_string(Error) + " slider speed " +
                   std::to_string(Speed));
      const double qv[8] = {Pi / 6, -Pi / 6, x, 0, 0, 0, Speed, 0};
      std::ofstream(F / "last.xv", std::ios::binary)
          << "xv4" << std::string(reinterpret_cast<const char*>(qv), sizeof qv);
      std::ostringstream Settings;
      Settings << "tout = 0.5; step = 0.01; error = " << Error << "; method = " << Word << ";"
               << Inverse << "\n";
      const std::vector<std::vector<float>> Run =
          RecordingFrames(RunBatchRecording(F, Settings.str()), Frames);
      ASSERT_EQ(Run.size(), Frames) << ReadAll(F.string() + ".sim.log");
      EXPECT_EQ(ReadAll(F / "scfix.fix"), Fix);
      const float* q0 = Run[0].data() + 1;
      const float* v0 = q0 + 4;
      EXPECT_FLOAT_EQ(q0[2], float(x));
      EXPECT_NEAR(q0[0], Turned, 1e-6);
      EXPECT_FLOAT_EQ(v0[2], float(Speed));
      EXPECT_NEAR(v0[0], Speed / SliderRate(Turned), 1e-5);
      const double E0 = Kinetic(q0, v0);
      double Turn = 0;
      for (const std::vector<float>& R : Run) {
        const float* q = R.data() + 1;
        const float* v = q + 4;
        EXPECT_NEAR(q[2], Slider(q[0]), 1e-6) << "loop open at t = " << R[0];
        EXPECT_NEAR(v[2], SliderRate(q[0]) * v[0], 1e-3 * Speed + 1e-6)
            << "rates off the loop at " << R[0];
        EXPECT_LE(Kinetic(q, v), E0 * (1 + 1e-5) + 1e-12) << "energy gained at t = " << R[0];
        EXPECT_GE(Kinetic(q, v), E0 * (1 - 1e-3)) << "energy lost at t = " << R[0];
        Turn = std::max(Turn, double(std::fabs(q[0] - q0[0])));
      }
      if (Speed == 0)
        EXPECT_LT(Turn, 1e-6);
      else
        EXPECT_GT(Turn, 0.5);
    }
}
