// The example models as a user runs them. Every example folder, copied as it
// stands, runs through vxsimul's batch run to its end time. Every example
// built by vxinput with each synthesis method (g++; fpc on a few) runs in
// batch and moves as its direct-method library does, or the method is
// refused with its reason, a non-zero exit, no library and the description
// unchanged.
//
// The runs of two libraries step at different times, so a motion is
// compared at the output points of one run with the direct run interpolated
// there (quintic Hermite over its coordinates, velocities and
// accelerations); the recordings hold singles.
#include <gtest/gtest.h>

#include <iomanip>

#include <regex>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "foundation/tests/ShippedText.h"
#include "model/tests/ExampleViews.h"
#include "model/tests/ModelFileTestUtil.h"
#include "platform/Process.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace fs = std::filesystem;

namespace {

const fs::path Examples = fs::path(VX_SOURCE_ROOT) / "examples";

// Every folder of examples/ that holds a model description.
std::vector<std::string> ExampleFolders() {
  std::vector<std::string> Names;
  for (const fs::directory_entry& E : fs::directory_iterator(Examples))
    if (E.is_directory() && fs::exists(E.path() / "input.dat"))
      Names.push_back(E.path().filename().string());
  std::sort(Names.begin(), Names.end());
  return Names;
}

// The examples that need their library (generalized forces, joints with
// force laws that are not expressions, linear models).
const std::set<std::string> NeedsItsLibrary = {"all_families", "chain_linear", "forces_chain",
                                               "fourbar_linear", "oscillator_linear"};

TEST(ExampleFolders, EveryFolderRunsInBatchAsShipped) {
  TTempFolder Temp;
  const std::vector<std::string> Names = ExampleFolders();
  ASSERT_GE(Names.size(), 20u);
  for (const std::string& Name : Names) {
    SCOPED_TRACE(Name);
    const fs::path F = Temp.Path / Name;
    fs::copy(Examples / Name, F, fs::copy_options::recursive);
    const TProcessResult R = RunModelBatch(F);
    // A folder as shipped has no library: a model whose built-in objects
    // leave out elements of its equations is refused with the reason.
    if (NeedsItsLibrary.count(Name)) {
      EXPECT_EQ(R.ExitCode, 1);
      EXPECT_NE(ReadAll(F.string() + ".sim.log").find(LongestTextPiece(ShippedText(91465))),
                std::string::npos);
      EXPECT_FALSE(fs::exists(F / "run.xva"));
      continue;
    }
    EXPECT_TRUE(R.Ok()) << ReadAll(F.string() + ".sim.log");
    // The run's defaults, 10 s every 0.02 s, or the end time of the folder's
    // own run configuration in as many output steps.
    double End = 10;
    const std::string Icf = fs::exists(F / "last.icf") ? ReadAll(F / "last.icf") : std::string();
    std::smatch M;
    if (std::regex_search(Icf, M, std::regex(R"(tout\s*=\s*([-+.0-9eE]+))"))) End = std::stod(M[1]);
    const std::vector<std::vector<float>> Frames =
        RecordingFrames(fs::exists(F / "run.xva") ? ReadAll(F / "run.xva") : std::string(), 501);
    ASSERT_EQ(Frames.size(), 501u);
    EXPECT_EQ(Frames[0][0], 0.0f);
    EXPECT_GE(Frames[500][0], float(End));
  }
}

// A copy in F of the example Name with its library built by vxinput (g++):
// the shared build of an example; one with files of its own beside its
// description and run configuration (sub-model folders, rail profiles,
// track files) is built in a copy of its whole folder. False, with a test
// failure naming the log, when no library came of it.
bool CopyBuiltExample(const std::string& Name, const fs::path& F) {
  bool OwnFiles = false;
  for (const fs::directory_entry& E : fs::directory_iterator(Examples / Name))
    OwnFiles =
        OwnFiles || (E.path().filename() != "input.dat" && E.path().filename() != "last.icf");
  if (!OwnFiles) {
    fs::copy(GeneratedExample(Name), F, fs::copy_options::recursive);
    // The shared build holds the description only: the run is the one the
    // example's own run configuration sets.
    fs::copy_file(Examples / Name / "last.icf", F / "last.icf",
                  fs::copy_options::overwrite_existing);
    return fs::exists(F / "VxTask.so");
  }
  fs::copy(Examples / Name, F, fs::copy_options::recursive);
  const TProcessResult In = RunModelInput(F, {"/G", "/C", "/L1"});
  const bool Built = In.Ok() && fs::exists(F / "VxTask.so");
  EXPECT_TRUE(Built) << ReadAll(F.string() + ".in.log");
  return Built;
}

// Every example shows a motion in its own run: built by vxinput as a user
// builds it and run in batch with its own run configuration, some
// coordinate of its model changes over the run by at least 0.05 (about
// 3 degrees, or 5 cm), and the first comment of its run configuration says
// what to look at.
TEST(ExampleFolders, EveryFolderShowsItsMotionInItsOwnRun) {
  const double MinMotion = 0.05;
  const std::string Unsaid = "the animation window sees its bodies";
  TTempFolder Temp;
  for (const std::string& Name : ExampleFolders()) {
    SCOPED_TRACE(Name);
    const std::string Icf = ReadAll(Examples / Name / "last.icf");
    std::smatch C;
    ASSERT_TRUE(std::regex_search(
        Icf, C, std::regex(R"(\$ Run configuration of ([^:\r\n]+): ?([^\r\n]*))")))
        << "last.icf has no comment";
    EXPECT_EQ(C[1].str(), Name);
    EXPECT_TRUE(C[2].length() > 0 && C[2].str() != Unsaid) << "says nothing to look at: " << C[0];
    const fs::path F = Temp.Path / Name;
    ASSERT_TRUE(CopyBuiltExample(Name, F));
    const TProcessResult R = RunModelBatch(F);
    ASSERT_TRUE(R.Ok()) << ReadAll(F.string() + ".sim.log");
    // A frame holds the time, then the coordinates of the model (of its
    // first member where it has sub-models), their rates and accelerations.
    const TProcessResult Info =
        RunAndCapture((fs::path(VX_BUILD_ROOT) / "bin" / "vxmodelinfo").string(), {F.string()});
    std::smatch N;
    ASSERT_TRUE(Info.Ok() && std::regex_search(Info.Output, N, std::regex(R"(coordinates: (\d+))")))
        << Info.Output;
    const size_t n = std::stoul(N[1]);
    const std::vector<std::vector<float>> Frames = RecordingFrames(ReadAll(F / "run.xva"), 501);
    ASSERT_EQ(Frames.size(), 501u);
    ASSERT_GE(Frames[0].size(), 1 + 3 * n);
    double Largest = 0;
    for (size_t i = 1; i <= n; ++i) {
      float Lo = Frames[0][i], Hi = Lo;
      for (const std::vector<float>& Fr : Frames) {
        Lo = std::min(Lo, Fr[i]);
        Hi = std::max(Hi, Fr[i]);
      }
      Largest = std::max(Largest, double(Hi) - Lo);
    }
    EXPECT_GE(Largest, MinMotion);
  }
}

// Every example opens with its bodies in view and shows its motion to its
// end. Built as a user builds it and run in batch for its configured time,
// with the origins of its bodies (those of its own, not of its sub-models)
// recorded in the axes of the base; each origin, projected into the
// animation window its run configuration opens, lies inside the window at
// the first and at the last frame. Some body moves from where it starts by
// more than 3 % of the window's half width (10 pixels of a window 640
// wide; the rod pendulum's bob, held by its rod, moves the least), at any
// frame, since an example may swing back to its start by its end; and some
// body still moves in the last fifth of the run by 2 % of it, so that the
// motion is seen up to the end and has not died out long before.
TEST(ExampleFolders, EveryFolderKeepsItsBodiesInViewAndShowsItsMotionToItsEnd) {
  const double MinMotion = 0.03, MinLateMotion = 0.02;
  TTempFolder Temp;
  for (const std::string& Name : ExampleFolders()) {
    SCOPED_TRACE(Name);
    const fs::path F = Temp.Path / Name;
    ASSERT_TRUE(CopyBuiltExample(Name, F));
    const std::string Icf = ReadAll(Examples / Name / "last.icf");
    ExampleViews::TOrthoView View;
    bool Ortho = false;
    ASSERT_TRUE(ExampleViews::ReadIcfAnimWindow(Icf, View, Ortho) && Ortho);
    double End = 10;
    std::smatch M;
    if (std::regex_search(Icf, M, std::regex(R"(tout\s*=\s*([-+.0-9eE]+))"))) End = std::stod(M[1]);
    // The bodies of the model's own tree: those its description holds (a
    // wheelset's among them), not those of the folders of its external
    // sub-models.
    const std::string Text = ReadAll(F / "input.dat");
    const std::regex BodyLine(R"((^|\n) *with body\d+;)");
    const size_t n = size_t(std::distance(std::sregex_iterator(Text.begin(), Text.end(), BodyLine),
                                          std::sregex_iterator()));
    // A window that follows a body of the model's own tree draws the scene
    // with that body's origin at the model's origin.
    const auto Keys = ExampleViews::Keys(Icf);
    const int Observed = Keys.count("camerabody") ? std::stoi(Keys.at("camerabody")) : 0;
    const int ObservedIn = Keys.count("camerasubs") ? std::stoi(Keys.at("camerasubs")) : 0;
    ASSERT_TRUE(Observed == 0 || ObservedIn == 0 || (ObservedIn == 1 && size_t(Observed) <= n));
    ASSERT_GT(n, 0u);
    // x, y and z of each body's origin against the base, in the base's axes.
    std::ofstream Var(F / "bodies.var");
    Var << "var\nwith page;\n  name=\"bodies\";\n  functional=RMS;\n  unit=0;\n";
    for (size_t b = 1; b <= n; ++b)
      for (const char* c : {"x", "y", "z"})
        Var << "with grvar;\n  name=" << c << b << ";\n  subs=1; ielem=" << b
            << ";\n  type=rellin;\n    loctype=r_r; loctypeadv=0;\n"
            << "    bd2=0; isubs2=1; bdref=0; subref=1; component=" << c << ";\n";
    Var << "with end;\n";
    Var.close();
    const TProcessResult R =
        RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string(),
                   {F.string(), "/B", "/Vbodies.var", "/Xbodies", "/F" + F.string() + ".sim.log"},
                   {}, F.string() + ".sim.out", 300000);
    ASSERT_TRUE(R.Ok()) << ReadAll(F.string() + ".sim.log");
    const std::vector<std::vector<float>> C = ResultColumns(F / "bodies.sgr", 1 + 3 * n);
    ASSERT_EQ(C.size(), 1 + 3 * n);
    const size_t Last = C[0].size() - 1;
    ASSERT_GE(Last, 10u);
    EXPECT_GE(C[0][Last], float(End) - 1e-3f);
    // Where body b is drawn at frame k, in half widths from the window's
    // centre.
    auto Drawn = [&](size_t b, size_t k, bool Followed = true) {
      double X = 0, Y = 0;
      TVector3 P{C[1 + 3 * b][k], C[2 + 3 * b][k], C[3 + 3 * b][k]};
      if (Followed && Observed > 0 && ObservedIn > 0) {
        const size_t o = size_t(Observed - 1);
        P = VecDiff(P, TVector3{C[1 + 3 * o][k], C[2 + 3 * o][k], C[3 + 3 * o][k]});
      }
      ExampleViews::ProjectOrtho(View, P, X, Y);
      return std::pair<double, double>(X, Y);
    };
    // How far body b moves between frames k0 and k1 against the model's
    // origin (in a window that follows a body, the track moves past it).
    auto Moved = [&](size_t b, size_t k0, size_t k1) {
      const auto [X0, Y0] = Drawn(b, k0, false);
      const auto [X1, Y1] = Drawn(b, k1, false);
      return std::hypot(X1 - X0, (Y1 - Y0) * ExampleViews::OrthoAspect(View));
    };
    double Motion = 0, Late = 0;
    const size_t LateFrom = Last * 4 / 5;
    for (size_t b = 0; b < n; ++b) {
      for (size_t k : {size_t(0), Last}) {
        const auto [X, Y] = Drawn(b, k);
        EXPECT_TRUE(std::fabs(X) <= 1 && std::fabs(Y) <= 1)
            << "body " << b + 1 << " at " << C[0][k] << " s drawn at " << X << ", " << Y;
      }
      for (size_t k = 1; k <= Last; ++k) Motion = std::max(Motion, Moved(b, 0, k));
      for (size_t k = LateFrom; k < Last; ++k) Late = std::max(Late, Moved(b, k, Last));
    }
    EXPECT_GE(Motion, MinMotion);
    EXPECT_GE(Late, MinLateMotion);
  }
}

// A model folder whose name holds dots is built by vxinput and run by
// vxsimul like any other: the same recording as from a plain name.
TEST(ExampleFolders, AFolderNameWithDotsIsBuiltAndRun) {
  TTempFolder Temp;
  const std::string Text = ReadAll(Examples / "double_pendulum" / "input.dat");
  std::string Plain;
  for (const char* Name : {"plain", "m.v2", "chain.v1.old"}) {
    SCOPED_TRACE(Name);
    const fs::path F = Temp.Path / Name;
    ASSERT_TRUE(GenerateModelLibrary(F, Text));
    const std::string X = RunBatchRecording(F, "tout = 1; step = 0.01; error = 1e-8;\n");
    ASSERT_EQ(RecordingFrames(X, 101).size(), 101u);
    if (Plain.empty()) Plain = X;
    EXPECT_TRUE(X == Plain);
  }
}

// The refusals, by the language texts that say them.
const char* const SeparateRefused = "91238";
const char* const LinearRefused = "91239";
const char* const NoEquations = "91240";
// Method 3 on a model with a railway wheelset stops with an exception
// during the synthesis of the forces.
// (A mark for the table's text 279, which the log holds in the shipped
// table's words.)
const char* const NotReady = "The equations of the model are not ready";

struct TExampleCase {
  const char* Name;
  size_t Coords;  // the coordinates of a frame (each with q, v, a)
  bool Linear;
  const char* Refused[4];  // per method: the reason it is refused, or nullptr
  bool Pascal;             // also built with fpc
};

const TExampleCase Cases[] = {
    {"all_families", 0, true, {nullptr, SeparateRefused, LinearRefused, LinearRefused}, true},
    {"chain12", 12, false, {nullptr, nullptr, nullptr, NoEquations}, false},
    {"chain6", 12, false, {nullptr, nullptr, nullptr, NoEquations}, true},
    {"chain8", 8, false, {nullptr, nullptr, nullptr, NoEquations}, false},
    {"chain_linear", 0, true, {nullptr, LinearRefused, LinearRefused, LinearRefused}, false},
    {"chain_nonlinear", 3, false, {nullptr, nullptr, nullptr, NoEquations}, false},
    {"double_pendulum", 2, false, {nullptr, nullptr, nullptr, NoEquations}, false},
    {"external_joint", 2, false, {nullptr, nullptr, nullptr, NoEquations}, false},
    {"forces_chain", 3, false, {nullptr, nullptr, nullptr, NoEquations}, true},
    {"fourbar", 4, false, {nullptr, SeparateRefused, nullptr, NoEquations}, true},
    {"fourbar_linear", 0, true, {nullptr, SeparateRefused, LinearRefused, LinearRefused}, false},
    {"oscillator_linear", 0, true, {nullptr, LinearRefused, LinearRefused, LinearRefused}, false},
    {"pendulum", 1, false, {nullptr, nullptr, nullptr, NoEquations}, true},
    {"rod_pendulum", 1, false, {nullptr, SeparateRefused, nullptr, NoEquations}, false},
    {"slider_crank", 4, false, {nullptr, SeparateRefused, nullptr, NoEquations}, false},
    {"spring_chain5", 5, false, {nullptr, nullptr, nullptr, NoEquations}, false},
    {"spring_mass", 1, false, {nullptr, nullptr, nullptr, NoEquations}, false},
    {"spring_mass_stiff", 2, false, {nullptr, nullptr, nullptr, NoEquations}, false},
    {"synth_double_pendulum", 2, false, {nullptr, nullptr, nullptr, NoEquations}, false},
    {"synth_pendulum", 1, false, {nullptr, nullptr, nullptr, NoEquations}, false},
    {"synth_schedule", 1, false, {nullptr, nullptr, nullptr, NoEquations}, false},
    {"synth_spring_mass", 1, false, {nullptr, nullptr, nullptr, NoEquations}, false},
    // Three subsystems: a frame holds the q, v and a of one member after the
    // other, which the comparison of the motions does not read.
    {"two_axle_vehicle", 0, false, {nullptr, SeparateRefused, nullptr, NoEquations}, false},
    {"wheelset_curve", 6, false, {nullptr, nullptr, nullptr, NotReady}, false},
    {"with_subsystem", 8, false, {nullptr, nullptr, nullptr, NoEquations}, false},
    {"with_subsystem_rotated", 3, false, {nullptr, nullptr, nullptr, NoEquations}, true},
};

TEST(ExampleMethods, TheTableHoldsEveryExample) {
  std::set<std::string> Listed;
  for (const TExampleCase& C : Cases) Listed.insert(C.Name);
  const std::vector<std::string> Names = ExampleFolders();
  EXPECT_EQ(Listed, std::set<std::string>(Names.begin(), Names.end()));
}

// One second at tolerance 1e-9, every 0.01 s: the nonlinear models with
// BDF (the stiff one with the Gear method and its Jacobian), the linear ones
// with their constant-step Gear method.
std::string Settings(const TExampleCase& C) {
  if (C.Linear) return "tout = 1; step = 0.01; error = 1e-9; method = gear; h = 5e-4;\n";
  if (std::string(C.Name) == "spring_mass_stiff")
    return "tout = 1; step = 0.01; error = 1e-9; method = gearnl; jacobian = true;\n";
  return "tout = 1; step = 0.01; error = 1e-9; method = bdf;\n";
}

// One example built by Method in Language and run; Direct is the direct
// g++ library's motion (filled by that run, compared with by the others).
void RunExampleMethod(const fs::path& Root, const TExampleCase& C, const std::string& Text,
                      const std::string& Language, int32_t Method,
                      std::vector<std::vector<double>>& Direct) {
  const fs::path F =
      Root / (std::string(C.Name) + "_" + Language.substr(1) + "_M" + std::to_string(Method));
  fs::create_directories(F);
  std::ofstream(F / "input.dat", std::ios::binary) << Text;
  // The folder's other files (a railway model's profiles, track files and
  // configuration) go with the description, and its sub-folders (the
  // folders of its external sub-models) with theirs.
  std::set<std::string> Shipped{"input.dat", "last.icf"};
  std::set<fs::path> SubModels;
  for (const fs::directory_entry& E : fs::directory_iterator(Examples / C.Name))
    if (E.is_directory()) {
      fs::copy(E.path(), F / E.path().filename(), fs::copy_options::recursive);
      SubModels.insert(E.path().filename());
    } else if (E.is_regular_file() && E.path().filename() != "input.dat" &&
               E.path().filename() != "last.icf") {
      fs::copy_file(E.path(), F / E.path().filename());
      Shipped.insert(E.path().filename().string());
    }
  std::ofstream(F / "last.icf") << "icf\nwith integr;\n" << Settings(C) << "with end;\n";
  const TProcessResult In = RunModelInput(F, {"/G", "/C", Language, "/M" + std::to_string(Method)});
  const std::string InLog = ReadAll(F.string() + ".in.log");
  if (C.Refused[Method] != nullptr) {
    EXPECT_TRUE(In.Started && !In.Crashed && !In.TimedOut && In.ExitCode != 0) << InLog;
    const std::string Reason = LongestTextPiece(
        ShippedText(C.Refused[Method] == NotReady ? 279 : std::stoi(C.Refused[Method])));
    ASSERT_FALSE(Reason.empty());
    EXPECT_NE(InLog.find(Reason), std::string::npos) << InLog;
    // No library anywhere; the model's own folder as it was (a sub-model,
    // synthesised by its own method, keeps its sources).
    std::set<std::string> Files;
    for (const fs::directory_entry& E : fs::recursive_directory_iterator(F)) {
      // Nor a folder the refused run made (an empty Pascal/ or C/).
      if (E.is_directory() && !SubModels.count(*fs::relative(E.path(), F).begin()))
        ADD_FAILURE() << "the refused run left the folder " << E.path();
      if (!E.is_regular_file()) continue;
      EXPECT_NE(E.path().filename(), "VxTask.so") << E.path();
      const fs::path Rel = fs::relative(E.path(), F);
      if (!SubModels.count(*Rel.begin())) Files.insert(Rel.string());
    }
    EXPECT_EQ(Files, Shipped);
    EXPECT_TRUE(ReadAll(F / "input.dat") == Text) << "the description changed";
    return;
  }
  ASSERT_TRUE(In.Ok() && fs::exists(F / "VxTask.so")) << InLog;
  const TProcessResult Sim = RunModelBatch(F);
  ASSERT_TRUE(Sim.Ok()) << (Sim.Crashed ? "crashed: " : "") << ReadAll(F.string() + ".sim.log");
  const std::vector<std::vector<float>> Frames = RecordingFrames(ReadAll(F / "run.xva"), 101);
  ASSERT_EQ(Frames.size(), 101u);
  // The run reaches its end: the run loop takes a tree within 1e-5 of the
  // output step short of an output point as at it (the railway example
  // under BDF ends at 0.99999997 s, the single 0.99999994).
  EXPECT_GE(Frames[100][0], 1.0f - 1e-5f * 0.01f);
  if (C.Coords == 0) return;
  const size_t n = C.Coords;
  ASSERT_GE(Frames[0].size(), 1 + 3 * n);
  if (Language == "/L1" && Method == 0) {
    for (const std::vector<float>& Fr : Frames) Direct.emplace_back(Fr.begin(), Fr.end());
    return;
  }
  ASSERT_FALSE(Direct.empty());
  // q within 5e-6, v within 5e-5 relative to 1 + |v|: rounding of the
  // singles and of the run at 1e-9; a wrong equation is off by far more.
  double WorstQ = 0, WorstV = 0;
  for (const std::vector<float>& Fr : Frames)
    for (size_t i = 0; i < n; ++i) {
      WorstQ = std::max(WorstQ, std::fabs(Fr[1 + i] - HermiteAt(Direct, n, Fr[0], i, false)));
      WorstV = std::max(WorstV, std::fabs(Fr[1 + n + i] - HermiteAt(Direct, n, Fr[0], i, true)) /
                                    (1 + std::fabs(Fr[1 + n + i])));
    }
  EXPECT_LE(WorstQ, 5e-6);
  EXPECT_LE(WorstV, 5e-5);
}

void PrintTo(const TExampleCase& C, std::ostream* Os) { *Os << C.Name; }

// One test per example, so that the examples' builds spread over the shards
// of the test program instead of running one after another in one of them.
class ExampleMethodsOf : public ::testing::TestWithParam<TExampleCase> {};

TEST_P(ExampleMethodsOf, EveryMethodRunsOrIsRefusedAndMovesAsTheDirectMethod) {
  const TExampleCase& C = GetParam();
  TTempFolder Temp;
  const std::string Text = ReadAll(Examples / C.Name / "input.dat");
  ASSERT_FALSE(Text.empty());
  std::vector<std::vector<double>> Direct;  // t, q, v, a of the direct g++ library
  std::vector<std::string> Languages{"/L1"};
  if (C.Pascal) Languages.push_back("/L0");
  for (const std::string& Language : Languages)
    for (int32_t Method = 0; Method <= 3; ++Method) {
      SCOPED_TRACE(Language + "/M" + std::to_string(Method));
      RunExampleMethod(Temp.Path, C, Text, Language, Method, Direct);
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleMethodsOf, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TExampleCase>& I) {
                           return std::string(I.param.Name);
                         });

}  // namespace
