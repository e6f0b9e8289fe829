// A model whose library is missing (VxInput's save of an edit removes it) is
// computed by the built-in simulation objects. They must give the motion
// the library gives, or the run is refused naming what they leave out;
// never the motion of another model with exit code 0. Every example and
// every model of the tests' data folders, built by vxinput and run by
// vxsimul in batch, then run again without its library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "elementbase/ReadUtil.h"
#include "foundation/NumUtils.h"
#include "foundation/tests/ShippedText.h"
#include "model/Joints.h"
#include "model/tests/ModelFileTestUtil.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/ElementKeys.h"
#include "sim/binding/LinearForceElements.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace fs = std::filesystem;

namespace {

const fs::path Source = fs::path(VX_SOURCE_ROOT);

// Every model folder of examples/ and of a tests/data folder of the tree:
// its path relative to the source tree.
std::vector<fs::path> ModelFolders() {
  std::vector<fs::path> R;
  for (const fs::directory_entry& E : fs::directory_iterator(Source / "examples"))
    if (E.is_directory() && fs::exists(E.path() / "input.dat"))
      R.push_back(fs::relative(E.path(), Source));
  for (const fs::directory_entry& Top : fs::directory_iterator(Source)) {
    const std::string Name = Top.path().filename().string();
    if (!Top.is_directory() || Name.empty() || Name[0] == '.' || Name == "build" ||
        Name == "examples")
      continue;
    for (auto It = fs::recursive_directory_iterator(Top.path());
         It != fs::recursive_directory_iterator(); ++It) {
      if (!It->is_directory()) continue;
      const fs::path P = It->path();
      if (P.parent_path().filename() == "data" &&
          P.parent_path().parent_path().filename() == "tests" && fs::exists(P / "input.dat")) {
        R.push_back(fs::relative(P, Source));
        It.disable_recursion_pending();
      }
    }
  }
  std::sort(R.begin(), R.end());
  return R;
}

// What the built-in objects leave out of the models that need their library
// (as the open names them), the others computed by them alone.
// (Linear: the linearised equations of a linear model.)
const std::string Linear = "linear";
const std::map<std::string, std::vector<std::string>> NeedLibrary = {
    // A generalized force among elements of every family.
    {"examples/all_families", {Linear, "push"}},
    {"examples/chain_linear", {Linear}},
    {"examples/fourbar_linear", {Linear}},
    {"examples/oscillator_linear", {Linear}},
    // Three generalized forces and a joint with linear force laws.
    {"examples/forces_chain", {"push", "thrust", "wind", "carriage"}},
    // Two bodies on free joints among one of every other joint kind.
    {"sim/binding/tests/data/joint_kinds", {"free", "tumbling"}},
};

// One model: built, run with its library, then without.
void RunWithAndWithout(const fs::path& Root, const fs::path& Rel) {
  // Under its path in the tree: two folders of one name stay apart.
  const fs::path F = Root / Rel;
  const fs::path& B = GeneratedModelFolder(Rel);
  ASSERT_TRUE(fs::exists(B / "VxTask.so"));
  fs::create_directories(F.parent_path());
  fs::copy(B, F, fs::copy_options::recursive);
  const bool LinearModel = ReadAll(F / "input.dat").find("eqtype = linear") != std::string::npos;
  // 0.4 s: enough for a wrong force to show, short enough for the
  // table. Both runs by the same method at a tight tolerance.
  const std::string Settings = LinearModel
                                   ? "tout = 0.4; step = 0.02; method = gear; h = 5e-4;\n"
                                   : "tout = 0.4; step = 0.02; error = 1e-9; method = bdf;\n";
  const size_t Frames = 21;
  std::ofstream(F / "last.icf") << "icf\nwith integr;\n" << Settings << "with end;\n";
  const TProcessResult RunWith = RunModelBatch(F);
  ASSERT_TRUE(RunWith.Started && !RunWith.Crashed && !RunWith.TimedOut);
  const std::vector<std::vector<float>> With =
      RecordingFrames(fs::exists(F / "run.xva") ? ReadAll(F / "run.xva") : "", Frames);
  // A model that does not run in batch as it stands even with its library
  // (a test's fixture without the configuration its test gives it) must
  // not run without it either.
  const bool RunsWith = RunWith.ExitCode == 0;
  if (RunsWith) {
    ASSERT_EQ(With.size(), Frames) << ReadAll(F.string() + ".sim.log");
  }
  // As VxInput's save of an edited model leaves it: no library anywhere
  // in the folder, the equations marked not valid.
  for (auto It = fs::recursive_directory_iterator(F); It != fs::recursive_directory_iterator();
       ++It)
    if (It->path().filename() == "VxTask.so") fs::remove(It->path());
  std::string Text = ReadAll(F / "input.dat");
  for (size_t At; (At = Text.find("eqn_ok=true;")) != std::string::npos;) Text.replace(At, 12, "");
  WriteWholeFile(F / "input.dat", Text);
  fs::remove(F / "run.xva");
  const TProcessResult R = RunModelBatch(F);
  const std::string Log = ReadAll(F.string() + ".sim.log");
  ASSERT_TRUE(R.Started && !R.Crashed && !R.TimedOut) << Log;
  if (!RunsWith) {
    // (Its recording stops where the run stopped.)
    EXPECT_NE(R.ExitCode, 0) << Log;
    return;
  }
  auto Need = NeedLibrary.find(Rel.string());
  if (Need != NeedLibrary.end()) {
    EXPECT_EQ(R.ExitCode, 1) << Log;
    EXPECT_FALSE(fs::exists(F / "run.xva"));
    // The refusal names the model's folder and every element left out.
    const size_t At = Log.find(LongestTextPiece(ShippedText(91465)));
    ASSERT_NE(At, std::string::npos) << Log;
    const size_t From = Log.rfind('\n', At) + 1;
    const std::string Line = Log.substr(From, Log.find('\n', At) - From);
    EXPECT_NE(Line.find(F.string()), std::string::npos) << Line;
    for (const std::string& Item : Need->second) {
      const std::string Named = Item == Linear ? ShippedText(91468) : Item;
      EXPECT_NE(Line.find(Named), std::string::npos) << Named << "\n" << Line;
    }
    return;
  }
  ASSERT_EQ(R.ExitCode, 0) << Log;
  const std::vector<std::vector<float>> Without =
      RecordingFrames(fs::exists(F / "run.xva") ? ReadAll(F / "run.xva") : "", Frames);
  ASSERT_EQ(Without.size(), Frames) << Log;
  ASSERT_EQ(Without[0].size(), With[0].size());
  // The two runs step at different times and record at the step that
  // passes an output point: the motion with the library is interpolated at
  // the times of the other (quintic Hermite over q, v and a, which a frame
  // of a model of one subsystem holds first; input.xv gives their count).
  // A model of several subsystems (its frame holds q, v, a member by
  // member) is compared value by value, within the error of a cubic
  // through its frames.
  const std::string Xv = ReadAll(F / "input.xv");
  const size_t n = Xv.size() > 3 ? (Xv.size() - 3) / 16 : 0;
  bool OneSubsystem = true;
  for (const fs::directory_entry& E : fs::directory_iterator(F))
    if (E.is_directory() && fs::exists(E.path() / "input.dat")) OneSubsystem = false;
  double WorstQ = 0, WorstV = 0;
  std::string Where;
  if (OneSubsystem && n > 0) {
    ASSERT_GE(With[0].size(), 1 + 3 * n);
    std::vector<std::vector<double>> M;
    for (const std::vector<float>& Fr : With) M.emplace_back(Fr.begin(), Fr.end());
    for (const std::vector<float>& Fr : Without)
      for (size_t i = 0; i < n; ++i) {
        const double dq = std::fabs(Fr[1 + i] - HermiteAt(M, n, Fr[0], i, false));
        const double dv = std::fabs(Fr[1 + n + i] - HermiteAt(M, n, Fr[0], i, true)) /
                          (1 + std::fabs(Fr[1 + n + i]));
        if (dq > WorstQ || dv > WorstV)
          Where = "t = " + std::to_string(Fr[0]) + ", coordinate " + std::to_string(i + 1);
        WorstQ = std::max(WorstQ, dq);
        WorstV = std::max(WorstV, dv);
      }
  } else {
    // Every value of the recording with the library at the other run's
    // times: cubic through the neighbouring frames (slopes by central
    // differences).
    auto At = [&](size_t i, double t) {
      size_t k = 1;
      while (k + 1 < Frames && With[k][0] < t) ++k;
      auto Slope = [&](size_t j) {
        const size_t a = j == 0 ? 0 : j - 1, b = j + 1 < Frames ? j + 1 : j;
        return (double(With[b][i]) - With[a][i]) / (double(With[b][0]) - With[a][0]);
      };
      const double t0 = With[k - 1][0], h = With[k][0] - t0, u = (t - t0) / h;
      const double h00 = 2 * u * u * u - 3 * u * u + 1, h10 = u * u * u - 2 * u * u + u,
                   h01 = -2 * u * u * u + 3 * u * u, h11 = u * u * u - u * u;
      return h00 * With[k - 1][i] + h10 * h * Slope(k - 1) + h01 * With[k][i] + h11 * h * Slope(k);
    };
    for (size_t f = 1; f < Frames; ++f)
      for (size_t i = 1; i < With[f].size(); ++i) {
        const double d =
            std::fabs(At(i, Without[f][0]) - Without[f][i]) / (1 + std::fabs(double(With[f][i])));
        if (d > WorstV) Where = "frame " + std::to_string(f) + ", value " + std::to_string(i);
        WorstV = std::max(WorstV, d);
      }
  }
  // Rounding of the singles and of the runs at 1e-9 (and, value by value,
  // of the accelerations and contact forces); a force left out is off by
  // far more.
  EXPECT_LE(WorstQ, 1e-5) << Where;
  EXPECT_LE(WorstV, OneSubsystem ? 1e-4 : 5e-4) << Where;
}

TEST(RunsWithoutLibrary, EveryModelMovesAsWithItsLibraryOrIsRefused) {
  TTempFolder Temp;
  const std::vector<fs::path> Models = ModelFolders();
  ASSERT_GE(Models.size(), 30u);
  std::set<std::string> Listed;
  for (const auto& [Name, Items] : NeedLibrary) Listed.insert(Name);
  for (const fs::path& Rel : Models) {
    SCOPED_TRACE(Rel.string());
    Listed.erase(Rel.string());
    RunWithAndWithout(Temp.Path, Rel);
  }
  EXPECT_TRUE(Listed.empty()) << *Listed.begin() << " is not a model folder";
}

// ---------------------------------------------------------------------------
// Every key of the element kinds that the built-in objects compute: set off
// its default on a small model, the model runs without its library as with
// it, or the run without it is refused naming the element and the key.

// A description of gravity g (times 9.81, along z) and the model's blocks.
std::string KeyModel(const std::string& Gravity, const std::string& Blocks) {
  return "with main; version=30 ;\n"
         "  type=mbs; eqtype = nonlinear;  autogravity=false; size=1; scene=0; \n"
         "  with egravity; gravityz=" +
         Gravity + "; \n" + Blocks + "with end;\n";
}

// The slider of the damper rows: 2 kg on a translation along x from 0.1.
const std::string Slider =
    "with body1; name=\"m1\"; \n  m=2; ixx=0.1; iyy=0.1; izz=0.1; \n"
    "with joint1; name=\"slide\"; type=transl; bd1=\"Base0\"; bd2=\"m1\"; \n"
    "  with jnt1dof; \n  e1x= 1.; e2x= 1.; \n  coord0= 1.E-1; \n";

// Bodies a (mass text Ma) and b (Mb), a free in space from Base0 and b
// free against a: six coordinates each.
std::string TwoFreeBodies(const std::string& Ma, const std::string& Mb) {
  auto Joint = [](int N, const std::string& From, const std::string& To) {
    return "with joint" + std::to_string(N) + "; name=\"" + To + "_free\"; type=6dof; bd1=\"" +
           From + "\"; bd2=\"" + To +
           "\"; \n  with jnt6dof; \n  angles=Cardan(123); \n  x0=0; \n  y0=0; \n  z0=0; \n"
           "  angle1=0; \n  angle2=0; \n  angle3=0; \n";
  };
  return "with body1; name=\"a\"; \n  " + Ma + "\nwith body2; name=\"b\"; \n  " + Mb + "\n" +
         Joint(1, "Base0", "a") + Joint(2, "a", "b");
}

// Every element of the 6x6 matrix of a linear force: Diagonal on the
// diagonal, small couplings elsewhere (symmetric, so the element stays
// passive).
std::string FullMatrix(double Translation, double Rotation) {
  std::string R = "  ";
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) {
      const double v = i == j ? (i <= 3 ? Translation : Rotation) : 0.01 * (i + j);
      R += "c" + std::to_string(i) + std::to_string(j) + "=" + FormatGeneral(v, 6) + "; ";
      if (j == 6) R += "\n  ";
    }
  return R + "\n";
}

struct TKeyRow {
  std::string Case;   // what the row shows
  std::string Model;  // its description
  // The element («name») and the keys the run without the library must
  // name; no element: the two runs agree.
  std::string Element;
  std::vector<std::string> Keys;
  // A hand value: coordinate Coord (from 0) at the time of the last frame
  // (the output point at 1 s), in both runs.
  int Coord = -1;
  std::function<double(double)> Final;
  // A model whose motion with its library this one's must give (the same
  // model written another way).
  std::string Reference;
};

TKeyRow Agreeing(const std::string& Case, const std::string& Model, int Coord = -1,
                 std::function<double(double)> Final = {}, const std::string& Reference = "") {
  TKeyRow R;
  R.Case = Case;
  R.Model = Model;
  R.Coord = Coord;
  R.Final = Final;
  R.Reference = Reference;
  return R;
}

TKeyRow Refused(const std::string& Case, const std::string& Model, const std::string& Element,
                const std::vector<std::string>& Keys) {
  TKeyRow R;
  R.Case = Case;
  R.Model = Model;
  R.Element = Element;
  R.Keys = Keys;
  return R;
}

// The agreeing rows: together they set every key that a kind of the
// built-in objects names as computed (the test below checks that).
std::vector<TKeyRow> AgreeingKeyRows() {
  std::vector<TKeyRow> R;
  // Issue 145: x'' = (10 - 50 x') / 2 from rest at 0.1:
  // x(t) = 0.1 + 0.2 (t - 0.04 (1 - e^(-t/0.04))), 0.292 at 1 s. The built-in
  // objects dropped the preload: x stayed at 0.1.
  R.push_back(
      Agreeing("145: damper preload fx = 10, c11 = 50 on a 2 kg slider",
               KeyModel("0", Slider + "with lfrc1; name=\"damper\"; type=diss; bd1=\"Base0\"; "
                                      "bd2=\"m1\"; \n  fx=10; c11=50; \n"),
               0, [](double t) { return 0.1 + 0.2 * (t - 0.04 * (1 - std::exp(-t / 0.04))); }));
  // Issue 145: every preload of a damper (fz and ty among them), and every
  // element of its matrix; and every computed key of an elastic linear
  // force, its frame and the neutral point of point 2 among them.
  R.push_back(Agreeing(
      "145: preloads fx..tz of a damper and of an elastic linear force, both matrices whole",
      KeyModel("-1", TwoFreeBodies("m=2; ixx=0.1; iyy=0.2; izz=0.3;",
                                   "m=1; ixx=0.05; iyy=0.06; izz=0.07; rcx=0.05;") +
                         "with lfrc1; name=\"mount\"; type=elast; bd1=\"Base0\"; bd2=\"a\"; \n"
                         "  ro1x=0.1; ro2y=0.05; \n"
                         "  fx=0.5; fy=-0.3; fz=19.6; tx=0.05; ty=-0.04; tz=0.03; \n"
                         "  ro2x1=0.12; ro2y1=-0.02; ro2z1=0.01; \n  autocomputing=true; \n"
                         "  axis1=3; angle1= 1.E1; axis2=1; angle2= 5.; axis3=2; angle3=-4.; \n" +
                         FullMatrix(400, 20) +
                         "with lfrc2; name=\"damper\"; type=diss; bd1=\"a\"; bd2=\"b\"; \n"
                         "  ro1z=-0.1; ro2x=0.02; \n"
                         "  fx=1; fy=-2; fz=3; tx=0.1; ty=0.2; tz=-0.3; \n"
                         "  ro2x1=0.3; \n  axis1=2; angle1= 3.E1; \n" +
                         FullMatrix(5, 0.5))));
  // Issue 145: the moment preload of an elastic linear force turns the arm
  // (0.3122 rad at 1 s without it, 0.3753 with it).
  R.push_back(
      Agreeing("145: moment preload ty of an elastic linear force on an arm",
               KeyModel("-1",
                        "with body1; name=\"arm\"; \n  m=1; ixx=0.05; iyy=0.05; izz=0.01; "
                        "rcz=-0.3; \n"
                        "with joint1; name=\"hinge\"; type=rotat; bd1=\"Base0\"; bd2=\"arm\"; \n"
                        "  with jnt1dof; \n  e1y= 1.; e2y= 1.; \n  coord0= 2.E1; \n"
                        "with lfrc1; name=\"twist\"; type=elast; bd1=\"Base0\"; bd2=\"arm\"; \n"
                        "  ty=0.5; c55=2; \n")));
  // Issue 145: an axis of length 2 is the unit axis; the library moved the
  // slider by twice its coordinate (the arm at 0.579 rad at 1 s, the
  // built-in objects at 0.350).
  auto AxisModel = [](const std::string& Axis) {
    return KeyModel(
        "-1",
        "with body1; name=\"s\"; \n  m=1; ixx=0.01; iyy=0.01; izz=0.01; \n"
        "with body2; name=\"arm\"; \n  m=0.5; ixx=0.02; iyy=0.02; izz=0.01; rcz=-0.3; \n"
        "with joint1; name=\"slide\"; type=transl; bd1=\"Base0\"; bd2=\"s\"; \n"
        "  with jnt1dof; \n  e1x= " +
            Axis + "; e2x= " + Axis +
            "; \n  coord0= 1.E-1; \n"
            "with joint2; name=\"hinge\"; type=rotat; bd1=\"s\"; bd2=\"arm\"; \n"
            "  with jnt1dof; \n  e1y= 1.; e2y= 1.; \n"
            "with bfrc; name=\"spring\"; type=linear; bd1=\"Base0\"; bd2=\"s\"; \n"
            "  ro1x=-1; argument=x; \n  k=40; x0=0.7; \n");
  };
  R.push_back(Agreeing("145: a translation whose axis has length 2 moves as along the unit axis",
                       AxisModel("2."), -1, {}, AxisModel("1.")));
  // The computed keys of bodies and joints: inertia with products and a
  // centre of mass; a chain of every transformation kind with expression
  // force laws and a time function; a rotational joint's constant parts;
  // a driven joint; a six-coordinate joint off zero; weights and marks.
  R.push_back(Agreeing(
      "body and joint keys",
      KeyModel("-1",
               "with images;\n  OBJECT;\n    name=\"box\";\n   BAR;\n    VisibleSide=vsFront;\n"
               "    material=11169350,16777215,0,0,10,1;\n    shift=0,0,-0.05;\n    width=1;\n"
               "    discret=0;\n    box=0.2,0.1,0.1;\n    density=1000;\nend;\n"
               "with body1; name=\"base\"; \n  m=3; ixx=0.3; iyy=0.2; izz=0.25; \n"
               "with body2; name=\"arm\"; \n"
               "  m=2; ixx=0.1; ixy=0.01; ixz=-0.02; iyy=0.12; iyz=0.005; izz=0.05; \n"
               "  rcx=0.1; rcy=0.02; rcz=-0.2; \n"
               "with body3; name=\"link\"; \n  m=0.5; ixx=0.01; iyy=0.01; izz=0.01; rcz=-0.1; \n"
               "with body4; name=\"lift\"; \n  m=0.4; ixx=0.01; iyy=0.01; izz=0.01; \n"
               "with body5; name=\"box\"; igrobj=1; \n  AutoCalcInertia=true; m=1.5; \n"
               "with joint1; name=\"float\"; type=6dof; bd1=\"Base0\"; bd2=\"base\"; weight=2; \n"
               "  with jnt6dof; \n  angles=Cardan(321); \n  x0=0.1; \n  y0=-0.1; \n  z0=0.2; \n"
               "  angle1=5; \n  angle2=10; \n  angle3=-5; \n  canlinear1=false; "
               "canlinear2=false; canlinear3=false; \n"
               "with joint2; name=\"carriage\"; type=comm; bd1=\"base\"; bd2=\"arm\"; \n"
               "  with et; type=tc; ex=0.1; ez=-0.5; \n"
               "  with et; type=tv; canlinear = false; ex= 1.; coord0= 2.E-1; "
               "jfrctype=expression; \n  expression=-20*x-0.5*v; \n"
               "  with et; type=rt; ez= 1.; \n  functiontype=expression;\n"
               "  function=0.4+0.1*t*t*t;\n"
               "  with et; type=rv; ey= 1.; coord0= 1.E1; jfrctype=expression; \n"
               "  expression=-2*x; \n"
               "  with et; type=rc; ex= 1.; coord0= 1.5E1; \n"
               "  with et; type=tt; ey= 1.; \n  functiontype=expression;\n"
               "  function=0.05*t;\n"
               "  with et; type=tc; ex=-0.05; ey=0.02; \n"
               "with joint3; name=\"pin\"; type=rotat; bd1=\"arm\"; bd2=\"link\"; \n"
               "  with jnt1dof; canlinear = false; \n  ro1x=0.1; \n  e1x= 1.; e2x= 1.; \n"
               "  constx= 5.E-2; consta= 1.5E1; coord0= 2.E1; \n"
               "with joint4; name=\"drive\"; type=transl; bd1=\"base\"; bd2=\"lift\"; \n"
               "  with jnt1dof; tfunc = true; \n  e1z= 1.; e2z= 1.; \n"
               "  functiontype=expression;\n  function=0.1*sin(3*t);\n"
               "with joint5; name=\"boxhinge\"; type=rotat; bd1=\"base\"; bd2=\"box\"; \n"
               "  with jnt1dof; \n  ro1y=0.2; \n  e1y= 1.; e2y= 1.; \n  coord0= 3.E1; \n")));
  return R;
}

// Rows refused without the library: keys that only a library computes
// (the run without it computed the element without them, and exited 0).
std::vector<TKeyRow> RefusedKeyRows() {
  const std::string Body =
      "with body1; name=\"m1\"; \n  m=2; ixx=0.1; iyy=0.1; izz=0.1; \n"
      "with joint1; name=\"slide\"; type=transl; bd1=\"Base0\"; bd2=\"m1\"; \n"
      "  with jnt1dof; \n  e1x= 1.; e2x= 1.; \n  coord0= 1.E-1; \n";
  return {
      Refused("the bilinear set of an elastic linear force",
              KeyModel("0", Body + "with lfrc1; name=\"stop\"; type=elast; bilinear=true; "
                                   "bd1=\"Base0\"; bd2=\"m1\"; \n  c11=1000; \n  dheight=0.05; \n"
                                   "  b11=500; \n"),
              "stop", {"bilinear", "dheight", "b11"}),
      Refused(
          "point 2 of a linear force placed at the zero configuration",
          KeyModel("0", Body + "with lfrc1; name=\"mount\"; type=elast; bd1=\"Base0\"; bd2=\"m1\"; "
                               "\n  c11=100; \n  autodetection2=true;\n"),
          "mount", {"autodetection2"}),
      Refused("the added mass of a body",
              KeyModel("0",
                       "with body1; name=\"m1\"; \n  m=2; ixx=0.1; iyy=0.1; izz=0.1; \n"
                       "  am11=0.5; am22=0.5; \n"
                       "with joint1; name=\"slide\"; type=transl; bd1=\"Base0\"; bd2=\"m1\"; \n"
                       "  with jnt1dof; \n  e1x= 1.; e2x= 1.; \n  coord0= 1.E-1; \n"
                       "with lfrc1; name=\"push\"; type=elast; bd1=\"Base0\"; bd2=\"m1\"; \n"
                       "  fx=1; \n"),
              "m1", {"am11", "am22"}),
      Refused("a joint force law that is not an expression",
              KeyModel("0",
                       "with body1; name=\"m1\"; \n  m=2; ixx=0.1; iyy=0.1; izz=0.1; \n"
                       "with joint1; name=\"slide\"; type=comm; bd1=\"Base0\"; bd2=\"m1\"; \n"
                       "  with et; type=tv; ex= 1.; coord0= 1.E-1; jfrctype=linear; argument=x; \n"
                       "  k=20; x0=0; \n"),
              "slide", {"k"}),
      Refused("a bipolar force of an outside law",
              KeyModel("0", Body + "with bfrc; name=\"pull\"; type=external; bd1=\"Base0\"; "
                                   "bd2=\"m1\"; \n  ro1x=1; \n  forcename=pull; \n"),
              "pull", {"forcename"}),
  };
}

const std::string KeySettings = "tout = 1; step = 0.02; error = 1e-9; method = bdf;\n";
constexpr size_t KeyFrames = 51;

// The model in F run without its library, as VxInput's save of an edit
// leaves it (no library, the equations marked not valid).
TProcessResult RunWithoutLibrary(const fs::path& F) {
  fs::remove(F / "VxTask.so");
  std::string Text = ReadAll(F / "input.dat");
  for (size_t At; (At = Text.find("eqn_ok=true;")) != std::string::npos;) Text.replace(At, 12, "");
  WriteWholeFile(F / "input.dat", Text);
  fs::remove(F / "run.xva");
  std::ofstream(F / "last.icf") << "icf\nwith integr;\n" << KeySettings << "with end;\n";
  return RunModelBatch(F);
}

std::vector<std::vector<float>> KeyRecording(const fs::path& F) {
  return RecordingFrames(fs::exists(F / "run.xva") ? ReadAll(F / "run.xva") : "", KeyFrames);
}

// The largest difference in q between two recordings of one model: the
// first interpolated (quintic Hermite over q, v, a) at the times of the
// second.
double WorstCoordinateDifference(const std::vector<std::vector<float>>& With,
                                 const std::vector<std::vector<float>>& Other, size_t n) {
  std::vector<std::vector<double>> M;
  for (const std::vector<float>& Fr : With) M.emplace_back(Fr.begin(), Fr.end());
  double Worst = 0;
  for (const std::vector<float>& Fr : Other)
    for (size_t i = 0; i < n; ++i)
      Worst = std::max(Worst, double(std::fabs(Fr[1 + i] - HermiteAt(M, n, Fr[0], i, false))));
  return Worst;
}

// The model built by vxinput, copied to Root/Name and run with its library.
fs::path RunWithLibrary(const fs::path& Root, const std::string& Name, const std::string& Text) {
  const fs::path& B = SharedModelLibrary(Name, Text);
  const fs::path F = Root / Name;
  fs::copy(B, F, fs::copy_options::recursive);
  std::ofstream(F / "last.icf") << "icf\nwith integr;\n" << KeySettings << "with end;\n";
  return F;
}

TEST(RunsWithoutLibrary, EveryKeyIsComputedAsByTheLibraryOrRefused) {
  TTempFolder Temp;
  int Row = 0;
  for (const TKeyRow& K : AgreeingKeyRows()) {
    SCOPED_TRACE(K.Case);
    const std::string Name = "keys" + std::to_string(++Row);
    const fs::path F = RunWithLibrary(Temp.Path, Name, K.Model);
    ASSERT_TRUE(fs::exists(F / "VxTask.so"));
    const TProcessResult With = RunModelBatch(F);
    ASSERT_EQ(With.ExitCode, 0) << ReadAll(F.string() + ".sim.log");
    const std::vector<std::vector<float>> W = KeyRecording(F);
    ASSERT_EQ(W.size(), KeyFrames) << ReadAll(F.string() + ".sim.log");
    const std::string Xv = ReadAll(F / "input.xv");
    const size_t n = Xv.size() > 3 ? (Xv.size() - 3) / 16 : 0;
    ASSERT_GT(n, 0u);
    ASSERT_GE(W[0].size(), 1 + 3 * n);
    const TProcessResult Without = RunWithoutLibrary(F);
    const std::string Log = ReadAll(F.string() + ".sim.log");
    ASSERT_EQ(Without.ExitCode, 0) << Log;
    const std::vector<std::vector<float>> O = KeyRecording(F);
    ASSERT_EQ(O.size(), KeyFrames) << Log;
    // The singles of the recordings and two runs at 1e-9: a key left out
    // moves the model by 1e-2 and more within the second.
    EXPECT_LE(WorstCoordinateDifference(W, O, n), 1e-5);
    if (K.Coord >= 0) {
      EXPECT_NEAR(W.back()[1 + size_t(K.Coord)], K.Final(W.back()[0]), 1e-5);
      EXPECT_NEAR(O.back()[1 + size_t(K.Coord)], K.Final(O.back()[0]), 1e-5);
    }
    if (!K.Reference.empty()) {
      const fs::path G = RunWithLibrary(Temp.Path, Name + "ref", K.Reference);
      ASSERT_EQ(RunModelBatch(G).ExitCode, 0) << ReadAll(G.string() + ".sim.log");
      const std::vector<std::vector<float>> Ref = KeyRecording(G);
      ASSERT_EQ(Ref.size(), KeyFrames);
      EXPECT_LE(WorstCoordinateDifference(Ref, W, n), 1e-5);
    }
  }
  for (const TKeyRow& K : RefusedKeyRows()) {
    SCOPED_TRACE(K.Case);
    const fs::path F = Temp.Path / ("refused" + std::to_string(++Row));
    fs::create_directories(F);
    WriteWholeFile(F / "input.dat", K.Model);
    const TProcessResult R = RunWithoutLibrary(F);
    const std::string Log = ReadAll(F.string() + ".sim.log");
    ASSERT_TRUE(R.Started && !R.Crashed && !R.TimedOut) << Log;
    EXPECT_EQ(R.ExitCode, 1) << Log;
    EXPECT_FALSE(fs::exists(F / "run.xva"));
    const size_t At = Log.find(LongestTextPiece(ShippedText(91465)));
    ASSERT_NE(At, std::string::npos) << Log;
    const size_t From = Log.rfind('\n', At) + 1;
    const std::string Line = Log.substr(From, Log.find('\n', At) - From);
    EXPECT_NE(Line.find(F.string()), std::string::npos) << Line;
    // "<kind> «<element>» (<key> ...)" for every key.
    const std::string Named = "«" + K.Element + "»";
    for (const std::string& Key : K.Keys) {
      const std::string Piece = FormatText(ShippedText(91483), {"", K.Element, Key});
      EXPECT_NE(Line.find(Piece.substr(Piece.find(Named))), std::string::npos) << Key << "\n"
                                                                               << Line;
    }
  }
}

// The rows above set every key that a kind names as computed: a key added to
// a kind's list joins the table or fails here.
TEST(RunsWithoutLibrary, EveryComputedKeyIsSetByARow) {
  std::string Texts;
  for (const TKeyRow& K : AgreeingKeyRows()) Texts += K.Model;
  for (char& c : Texts) c = char(std::tolower(static_cast<unsigned char>(c)));
  auto Set = [&](const std::string& Key) {
    const std::string Plain = Key.substr(Key.rfind('.') + 1);
    for (size_t At = Texts.find(Plain); At != std::string::npos; At = Texts.find(Plain, At + 1)) {
      const char Before = At == 0 ? ' ' : Texts[At - 1];
      size_t After = At + Plain.size();
      while (After < Texts.size() && Texts[After] == ' ') ++After;
      if ((Before == ' ' || Before == ';' || Before == '\n') && After < Texts.size() &&
          Texts[After] == '=')
        return true;
    }
    return false;
  };
  // Keys that need a closed loop, a contact or a connection to act: the
  // models of the example table (a cut joint, a fictitious cut joint, the
  // points of contacts and connections, a body's own joint) carry them.
  const std::set<std::string> Elsewhere = {"cut",     "fict.x0",   "angle", "fixed", "cpoints",
                                           "opoints", "jointbody", "x",     "y",     "z",
                                           "angx",    "angy",      "angz"};
  std::vector<std::string> Keys = LinearForceComputedKeys();
  for (const std::string& K : BodyComputedKeys()) Keys.push_back(K);
  for (int32_t Type : {JointType::Rotat, JointType::Transl, JointType::SixDof, JointType::Comm,
                       JointType::Fict, JointType::Rod})
    for (const std::string& K : JointComputedKeys(Type)) Keys.push_back(K);
  for (const std::string& K : Keys)
    if (!Elsewhere.contains(K)) {
      EXPECT_TRUE(Set(K)) << K << " is set by no row";
    }
}

// A unit axis is taken from any axis but one of length 0: the build refuses
// that one, naming the joint (the model check's text 247), and writes no
// library.
TEST(RunsWithoutLibrary, TheBuildRefusesATranslationAxisOfLengthZero) {
  TTempFolder Temp;
  const fs::path F = Temp.Path / "zeroaxis";
  fs::create_directories(F);
  WriteWholeFile(F / "input.dat",
                 KeyModel("0",
                          "with body1; name=\"m1\"; \n  m=2; ixx=0.1; iyy=0.1; izz=0.1; \n"
                          "with joint1; name=\"slide\"; type=transl; bd1=\"Base0\"; "
                          "bd2=\"m1\"; \n  with jnt1dof; \n  e1x= 0.; e2x= 0.; \n"
                          "  coord0= 1.E-1; \n"));
  const TProcessResult R = RunModelInput(F, {"/G", "/C", "/L1"});
  const std::string Log = ReadAll(F.string() + ".in.log");
  ASSERT_TRUE(R.Started && !R.Crashed && !R.TimedOut) << Log;
  EXPECT_NE(R.ExitCode, 0) << Log;
  EXPECT_FALSE(fs::exists(F / "VxTask.so"));
  const size_t At = Log.find(ShippedText(247));
  ASSERT_NE(At, std::string::npos) << Log;
  EXPECT_NE(Log.rfind("slide", At), std::string::npos) << Log;
}

}  // namespace
