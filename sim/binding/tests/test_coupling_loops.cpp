// A loop closed by a rod from one subsystem to another: the run does not
// gather its coupling condition, so such a model must be refused with the
// joint named, never run as if the joint were not there. The same four-bar
// closed inside one model runs, and so does a joint to the outside that is
// connected to nothing. A four-bar closed by a joint from a body of one
// subsystem to a body of another, or to a connection point there, moves as
// the one-model four-bar. Bodies of an included sub-model are
// bodies of the host's subsystem: a model that holds some of its bodies in
// one moves as its copy with every body in one model, also when the loop is
// closed by the sub-model's joint to the outside connected to a host body;
// the four-bars keep their loop closed and their energy. A slider-crank
// closed by a joint between bodies of two subsystems, either way round,
// moves as its one-model copy under every method, and a recording holds the
// reaction of its cut joint (and the rod pendulum's the pull of its rod).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "foundation/LangTable.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace fs = std::filesystem;

namespace {

const fs::path LoopData = fs::path(VX_SOURCE_ROOT) / "sim" / "binding" / "tests" / "data";
const fs::path LoopExamples = fs::path(VX_SOURCE_ROOT) / "examples";

// The model folder From (with its sub-model folders) built by vxinput once
// per test run, its library in C++ ("/L1") or Pascal ("/L0").
const fs::path& BuiltLoopModel(const std::string& Name, const fs::path& From,
                               const std::string& Language = "/L1") {
  std::string Key = "coupling-loop" + Language;
  for (const auto& E : fs::recursive_directory_iterator(From))
    if (E.is_regular_file())
      Key += '\0' + fs::relative(E.path(), From).string() + '\0' + ReadAll(E.path());
  return SharedModelFolder(Key, Name, [&](const fs::path& Folder) {
    fs::copy(From, Folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return GenerateModelLibrary(Folder, ReadAll(From / "input.dat"), Language);
  });
}

TEST(CouplingLoops, ALoopClosedAcrossSubsystemsIsRefusedNamingItsJoint) {
  struct TCase {
    const char* Name;
    fs::path From;
    bool Refused;
    const char* Joint;
  } Cases[] = {
      // The rocker in a sub-model with a library of its own, held to the
      // coupler by a rod: the coupling condition of a rod is not computed.
      {"rod_external", LoopData / "loop_across" / "rod_external", true, "bc"},
      // The same loop inside one model.
      {"fourbar", LoopExamples / "fourbar", false, ""},
      // Joints to the outside connected to nothing link to nothing.
      {"external_joint", LoopExamples / "external_joint", false, ""},
  };
  TTempFolder Temp;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path& Built = BuiltLoopModel(C.Name, C.From);
    ASSERT_TRUE(fs::exists(Built / "VxTask.so"));
    const fs::path F = Temp.Path / C.Name;
    fs::copy(Built, F, fs::copy_options::recursive);
    std::ofstream(F / "last.icf") << "icf\nwith integr;\n  tout=0.2; step=0.01; error=1e-8;\n"
                                  << "with end;\n";
    const TProcessResult R = RunModelBatch(F);
    const std::string Log = ReadAll(F.string() + ".sim.log");
    if (!C.Refused) {
      EXPECT_TRUE(R.Ok()) << Log;
      EXPECT_TRUE(fs::exists(F / "run.xva"));
      continue;
    }
    EXPECT_FALSE(R.Ok()) << Log;
    EXPECT_FALSE(fs::exists(F / "run.xva"));
    const std::string Said = FormatText(LoadString(90464), {"bc"});
    EXPECT_NE(Log.find(Said.substr(0, Said.find("bc"))), std::string::npos) << Log;
    EXPECT_NE(Log.find(C.Joint), std::string::npos) << Log;
  }
}

// The refusal names each joint with the type its description gives it
// ("bc (rod)"), so that the text never says a rod or a point joint where
// the joint is of another type: the loop across subsystems closed by a
// rod, without a library (as vxinput leaves a model it refuses).
TEST(CouplingLoops, TheRefusalNamesEachJointWithItsOwnType) {
  TTempFolder Temp;
  const fs::path F = Temp.Path / "rod";
  fs::copy(LoopData / "loop_across" / "rod_external", F, fs::copy_options::recursive);
  fs::remove(F / "VxTask.so");
  const TProcessResult R = RunModelBatch(F);
  const std::string Log = ReadAll(F.string() + ".sim.log");
  EXPECT_FALSE(R.Ok()) << Log;
  EXPECT_FALSE(fs::exists(F / "run.xva"));
  EXPECT_NE(Log.find(FormatText(LoadString(90464), {"bc (rod)"})), std::string::npos) << Log;
}

// The recording of the model built from From, run to 3 s with its output
// every 0.01 s, as frames of doubles; empty when the run failed.
std::vector<std::vector<double>> LoopRecording(const std::string& Name, const fs::path& From,
                                               const fs::path& Temp,
                                               const std::string& Language = "/L1") {
  const fs::path& Built = BuiltLoopModel(Name, From, Language);
  std::vector<std::vector<double>> Out;
  if (!fs::exists(Built / "VxTask.so")) return Out;
  const fs::path F = Temp / Name;
  fs::copy(Built, F, fs::copy_options::recursive);
  const std::string X = RunBatchRecording(F, "  tout=3; step=0.01; error=1e-9;\n");
  for (const std::vector<float>& Fr : RecordingFrames(X, 301))
    Out.emplace_back(Fr.begin(), Fr.end());
  return Out;
}

// The distance between the coupler's end and the rocker's end of the
// four-bar (crank 0.2 from the origin, coupler 0.5, rocker 0.4 about
// (0.45, 0)) at the crank, coupler and rocker angles q1, q2 (relative), q3.
double FourBarGap(double q1, double q2, double q3) {
  const double Cx = 0.2 * std::cos(q1) + 0.5 * std::cos(q1 + q2);
  const double Cy = 0.2 * std::sin(q1) + 0.5 * std::sin(q1 + q2);
  return std::hypot(Cx - (0.45 + 0.4 * std::cos(q3)), Cy - 0.4 * std::sin(q3));
}

// The energy of the four-bar (unit masses centred on the links, moments of
// inertia 0.01, 0.02, 0.015 about z, gravity 9.81 along -y) at the angles
// q1, q2 (relative), q3 and their rates.
double FourBarEnergy(double q1, double q2, double q3, double v1, double v2, double v3) {
  const double a2 = q1 + q2, w2 = v1 + v2;
  const double y =
      0.1 * std::sin(q1) + 0.2 * std::sin(q1) + 0.25 * std::sin(a2) + 0.2 * std::sin(q3);
  const double u2x = -0.2 * std::sin(q1) * v1 - 0.25 * std::sin(a2) * w2;
  const double u2y = 0.2 * std::cos(q1) * v1 + 0.25 * std::cos(a2) * w2;
  const double Kinetic = 0.5 * (0.01 * v1 * v1 + u2x * u2x + u2y * u2y + 0.04 * v3 * v3) +
                         0.5 * (0.01 * v1 * v1 + 0.02 * w2 * w2 + 0.015 * v3 * v3);
  return Kinetic + 9.81 * y;
}

TEST(CouplingLoops, AModelWithBodiesInSubModelsMovesAsItsOneModelCopy) {
  struct TCase {
    const char* Name;
    fs::path From;
    const char* Reference;
    fs::path ReferenceFrom;
    size_t Coords;
    bool FourBar;
    // A cut joint that runs the other way round than the reference's: its
    // coordinate (index from 0) is the reference's negated.
    int Reversed;
    const char* Language = "/L1";
    // The columns of the recording (from 1) that hold the coordinates and
    // the rates in the reference's order; none: the reference's columns.
    std::vector<size_t> QColumns = {}, VColumns = {};
  } Cases[] = {
      // The host's cut joint closes the four-bar on the rocker of an
      // included sub-model (the same subsystem).
      {"loop_host_joint", LoopData / "loop_across" / "host_joint", "fourbar",
       LoopExamples / "fourbar", 4, true, -1},
      // The rocker in an included sub-model, closed by the sub-model's joint
      // to the outside (rocker to coupler) connected to the coupler of the
      // host.
      {"loop_included", LoopData / "loop_across" / "included", "fourbar", LoopExamples / "fourbar",
       4, true, 3},
      // The same with the Pascal library.
      {"loop_included_pascal", LoopData / "loop_across" / "included", "fourbar",
       LoopExamples / "fourbar", 4, true, 3, "/L0"},
      // The rocker in a sub-model with a library of its own (a subsystem of
      // its own), closed by the host's joint from the coupler to it: the
      // recording holds the host's q, v, a (crank, coupler, closing joint),
      // then the sub-model's (rocker).
      {"loop_external",
       LoopData / "loop_across" / "external",
       "fourbar",
       LoopExamples / "fourbar",
       4,
       true,
       -1,
       "/L1",
       {1, 2, 10, 3},
       {4, 5, 11, 6}},
      // The rocker in a sub-model with a library of its own, closed by the
      // sub-model's joint to the outside (rocker to coupler) connected to
      // the coupler of the host: the host's q, v, a (crank, coupler), then
      // the sub-model's (rocker, closing joint).
      {"loop_external_link",
       LoopData / "loop_across" / "external_link",
       "fourbar",
       LoopExamples / "fourbar",
       4,
       true,
       3,
       "/L1",
       {1, 2, 7, 8},
       {3, 4, 9, 10}},
      // The same with the Pascal libraries.
      {"loop_external_link_pascal",
       LoopData / "loop_across" / "external_link",
       "fourbar",
       LoopExamples / "fourbar",
       4,
       true,
       3,
       "/L0",
       {1, 2, 7, 8},
       {3, 4, 9, 10}},
      // A placed sub-model with joints of its own and a force from a host
      // body to one of its bodies, against the same bodies in one model.
      {"included_placed", LoopData / "included_flat" / "included", "included_flat",
       LoopData / "included_flat" / "flat", 3, false, -1},
  };
  TTempFolder Temp;
  // The reference runs once for the cases that share it.
  std::map<std::string, std::vector<std::vector<double>>> References;
  // One case at a time: a case that cannot be compared leaves the others.
  auto Check = [&](const TCase& C) {
    if (!References.count(C.Reference))
      References[C.Reference] = LoopRecording(C.Reference, C.ReferenceFrom, Temp.Path);
    const std::vector<std::vector<double>>& Ref = References[C.Reference];
    const std::vector<std::vector<double>> Run =
        LoopRecording(C.Name, C.From, Temp.Path, C.Language);
    ASSERT_EQ(Ref.size(), 301u);
    ASSERT_EQ(Run.size(), 301u);
    const size_t n = C.Coords;
    ASSERT_GE(Run[0].size(), 1 + 3 * n);
    if (C.QColumns.empty()) {
      ASSERT_EQ(Run[0].size(), Ref[0].size());
    }
    for (size_t c : C.QColumns) ASSERT_LT(c, Run[0].size());
    for (size_t c : C.VColumns) ASSERT_LT(c, Run[0].size());
    EXPECT_GE(Run[300][0], 3.0);
    // q and v against the reference's motion between its output points:
    // within the run's accuracy, far below what a force on another body or a
    // loop left open moves them by.
    double WorstQ = 0, WorstV = 0, WorstGap = 0, WorstEnergy = 0;
    auto Q = [&](const std::vector<double>& Fr, size_t i) {
      return Fr[C.QColumns.empty() ? 1 + i : C.QColumns[i]];
    };
    auto V = [&](const std::vector<double>& Fr, size_t i) {
      return Fr[C.VColumns.empty() ? 1 + n + i : C.VColumns[i]];
    };
    auto Energy = [&](const std::vector<double>& Fr) {
      return FourBarEnergy(Q(Fr, 0), Q(Fr, 1), Q(Fr, 2), V(Fr, 0), V(Fr, 1), V(Fr, 2));
    };
    const double Energy0 = C.FourBar ? Energy(Run[0]) : 0;
    for (const std::vector<double>& Fr : Run) {
      for (size_t i = 0; i < n; ++i) {
        const double Sign = int(i) == C.Reversed ? -1 : 1;
        WorstQ = std::max(WorstQ, std::fabs(Q(Fr, i) - Sign * HermiteAt(Ref, n, Fr[0], i, false)));
        WorstV = std::max(WorstV, std::fabs(V(Fr, i) - Sign * HermiteAt(Ref, n, Fr[0], i, true)) /
                                      (1 + std::fabs(V(Fr, i))));
      }
      if (!C.FourBar) continue;
      WorstGap = std::max(WorstGap, FourBarGap(Q(Fr, 0), Q(Fr, 1), Q(Fr, 2)));
      WorstEnergy = std::max(WorstEnergy, std::fabs(Energy(Fr) - Energy0));
    }
    EXPECT_LE(WorstQ, 1e-4);
    EXPECT_LE(WorstV, 1e-3);
    // The loop stays closed (singles of the recording) and the crank turns.
    EXPECT_LE(WorstGap, 1e-5);
    // The energy stays what it was (a few singles' worth of the rates).
    EXPECT_LE(WorstEnergy, 1e-5 * Energy0);
    if (C.FourBar) {
      EXPECT_GT(std::fabs(Q(Run[300], 0) - Q(Run[0], 0)), 0.5);
    }
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Check(C);
  }
}

}  // namespace

namespace {

// The slider-crank (crank 0.1 m, rod 0.4 m, slider on a guide along x with
// its pin 0.05 m behind its origin, gravity along -y) split between the
// host model and its sub-models: the crank and the rod ("arm") and the
// slider ("slide") each lie in the host (M), in an included sub-model (I)
// or in a sub-model with a library of its own (E); the host's cut joint
// closes the loop from the rod to the slider, or from the slider to the
// rod (Reversed).
struct TSliderCrankSplit {
  char Arm, Slide;
  bool Reversed;
};

const char* const SliderCrankHead =
    "with main; version=30 ;\n"
    "  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; scene=0; \n"
    "  with egravity; gravityy=-1.0; \n";

// Numbers the bodies and the joints of one description from 1.
std::string NumberedElements(const std::vector<std::string>& Bodies,
                             const std::vector<std::string>& Joints) {
  std::string T = "$ Bodies\n";
  for (size_t i = 0; i < Bodies.size(); ++i)
    T += "with body" + std::to_string(i + 1) + "; " + Bodies[i];
  T += "$ Joints\n";
  for (size_t i = 0; i < Joints.size(); ++i)
    T += "with joint" + std::to_string(i + 1) + "; " + Joints[i];
  return T;
}

const std::vector<std::string> ArmBodies = {
    "name=\"crank\"; \n  m=0.5; ixx=0.0001; iyy=0.0005; izz=0.0005; \n",
    "name=\"rod\"; \n  m=1; ixx=0.0001; iyy=0.013; izz=0.013; \n"};
const std::vector<std::string> ArmJoints = {
    "name=\"main_bearing\"; type=rotat; bd1=\"Base0\"; bd2=\"crank\"; \n  with jnt1dof; \n"
    "  ro2x=-0.05; \n  e1z= 1.; e2z= 1.; \n",
    "name=\"crank_pin\"; type=rotat; bd1=\"crank\"; bd2=\"rod\"; \n  with jnt1dof; \n"
    "  ro1x=0.05; ro2x=-0.2; \n  e1z= 1.; e2z= 1.; \n"};
const std::vector<std::string> SlideBodies = {
    "name=\"slider\"; \n  m=2; ixx=0.001; iyy=0.001; izz=0.001; \n"};
const std::vector<std::string> SlideJoints = {
    "name=\"guide\"; type=transl; bd1=\"Base0\"; bd2=\"slider\"; \n  with jnt1dof; \n"
    "  e1x= 1.; e2x= 1.; \n  coord0= 5.5E-1; \n"};

// Writes the model of Split into Folder (the host's description and the
// folders of its sub-models with libraries of their own).
void WriteSliderCrank(const fs::path& Folder, const TSliderCrankSplit& Split) {
  fs::create_directories(Folder);
  std::vector<std::string> Bodies, Joints;
  std::string Subs;
  int32_t Count = 0;
  auto Place = [&](char Where, const char* Name, const std::vector<std::string>& B,
                   const std::vector<std::string>& J) {
    if (Where == 'M') {
      Bodies.insert(Bodies.end(), B.begin(), B.end());
      Joints.insert(Joints.end(), J.begin(), J.end());
      return std::string();
    }
    const std::string Own = std::string(SliderCrankHead) + NumberedElements(B, J) + "with end;\n";
    Subs += "  with subs" + std::to_string(++Count) + "; name=\"" + Name +
            "\"; type=" + (Where == 'I' ? "mbsincluded" : "mbsexternal") + "; \n    ident=" + Name +
            "; \n";
    if (Where == 'I') {
      for (size_t p = 0, e; p < Own.size(); p = e + 1) {
        e = Own.find('\n', p);
        Subs += "  " + Own.substr(p, e - p + 1);
      }
    } else {
      Subs += std::string("    parent=") + Name + "; \n";
      fs::create_directories(Folder / Name);
      std::ofstream(Folder / Name / "input.dat", std::ios::binary) << Own;
    }
    return std::string(Name) + ".";
  };
  const std::string Rod = Place(Split.Arm, "arm", ArmBodies, ArmJoints) + "rod";
  const std::string Slider = Place(Split.Slide, "slide", SlideBodies, SlideJoints) + "slider";
  Joints.push_back(Split.Reversed
                       ? "name=\"piston_pin\"; type=rotat; bd1=\"" + Slider + "\"; bd2=\"" + Rod +
                             "\"; cut=true; \n  with jnt1dof; \n"
                             "  ro1x=-0.05; ro2x=0.2; \n  e1z= 1.; e2z= 1.; \n"
                       : "name=\"piston_pin\"; type=rotat; bd1=\"" + Rod + "\"; bd2=\"" + Slider +
                             "\"; cut=true; \n  with jnt1dof; \n"
                             "  ro1x=0.2; ro2x=-0.05; \n  e1z= 1.; e2z= 1.; \n");
  std::ofstream(Folder / "input.dat", std::ios::binary)
      << SliderCrankHead << (Subs.empty() ? "" : "$ Subsystems\n" + Subs)
      << NumberedElements(Bodies, Joints) << "with end;\n";
}

// The coordinate counts of the recording's members: the host (the bodies
// it holds, included ones among them, and the cut joint), then the
// sub-models with libraries of their own in their order.
std::vector<size_t> SliderCrankMembers(const TSliderCrankSplit& S) {
  std::vector<size_t> M{1 + (S.Arm != 'E' ? 2u : 0u) + (S.Slide != 'E' ? 1u : 0u)};
  if (S.Arm == 'E') M.push_back(2);
  if (S.Slide == 'E') M.push_back(1);
  return M;
}

std::string SplitName(const TSliderCrankSplit& S) {
  return std::string("crank_") + S.Arm + S.Slide + (S.Reversed ? "_reversed" : "");
}

const fs::path& BuiltSliderCrank(const TSliderCrankSplit& S, const fs::path& Temp) {
  const fs::path Source = Temp / ("source_" + SplitName(S));
  WriteSliderCrank(Source, S);
  return BuiltLoopModel(SplitName(S), Source);
}

// One frame's slider-crank as the test reads it: time, crank angle q and
// rate, slider position s and rate and acceleration, the cut joint's
// reaction force (on its second body) and moment.
struct TCrankFrame {
  double t, q, w, qa, s, v, a;
  std::array<double, 3> F, M;
};

// The frames of a recording of S, its columns found by their meaning: the
// crank's and the slider's coordinates are the ones that move as the
// reference's (Ref, the one-model copy with the same method) do, the
// crank's possibly with the opposite sign.
std::vector<TCrankFrame> CrankFrames(const std::vector<std::vector<double>>& Run,
                                     const std::vector<size_t>& Members,
                                     const std::vector<std::vector<double>>& Ref) {
  std::vector<TCrankFrame> Out;
  size_t n = 0;
  for (size_t m : Members) n += m;
  if (Run.size() < 51 || Run[0].size() < 1 + 3 * n + 6) return Out;
  std::vector<std::array<size_t, 3>> Cols;  // q, v, a columns of every coordinate
  size_t o = 1;
  for (size_t m : Members) {
    for (size_t i = 0; i < m; ++i) Cols.push_back({o + i, o + m + i, o + 2 * m + i});
    o += 3 * m;
  }
  // The crank is the reference's coordinate 0, the slider its coordinate 2.
  auto Find = [&](size_t RefIndex, double& Sign) -> const std::array<size_t, 3>* {
    const std::vector<double>& F = Run[50];
    const double x = HermiteAt(Ref, 4, F[0], RefIndex, false);
    for (const auto& C : Cols)
      for (const double s : {1.0, -1.0})
        if (std::fabs(F[C[0]] - s * x) < 1e-4) {
          Sign = s;
          return &C;
        }
    return nullptr;
  };
  double CrankSign = 1, SlideSign = 1;
  const auto* Crank = Find(0, CrankSign);
  const auto* Slide = Find(2, SlideSign);
  if (Crank == nullptr || Slide == nullptr || SlideSign < 0) return Out;
  const size_t R = 1 + 3 * n;  // block 3: the cut joint's slot first
  for (const std::vector<double>& F : Run)
    Out.push_back({F[0],
                   CrankSign * F[(*Crank)[0]],
                   CrankSign * F[(*Crank)[1]],
                   CrankSign * F[(*Crank)[2]],
                   F[(*Slide)[0]],
                   F[(*Slide)[1]],
                   F[(*Slide)[2]],
                   {F[R], F[R + 1], F[R + 2]},
                   {F[R + 3], F[R + 4], F[R + 5]}});
  return Out;
}

constexpr double CrankG = 9.81;

// The rod's angle phi and rate of the closed loop from the crank's angle q
// (rate w) and the slider's position s: the pin at s - 0.05 lies 0.4 from
// the crank pin 0.1 (cos q, sin q).
void RodAngle(const TCrankFrame& F, double& phi, double& dphi) {
  phi = std::atan2(-0.1 * std::sin(F.q), F.s - 0.05 - 0.1 * std::cos(F.q));
  dphi = -0.1 * std::cos(F.q) * F.w / (0.4 * std::cos(phi));
}

// The distance of the pin from the rod's end, which the closed loop keeps 0.
double CrankGap(const TCrankFrame& F) {
  return std::fabs(std::hypot(F.s - 0.05 - 0.1 * std::cos(F.q), 0.1 * std::sin(F.q)) - 0.4);
}

double CrankEnergy(const TCrankFrame& F) {
  double phi, dphi;
  RodAngle(F, phi, dphi);
  const double cx = -0.1 * std::sin(F.q) * F.w - 0.2 * std::sin(phi) * dphi;
  const double cy = 0.1 * std::cos(F.q) * F.w + 0.2 * std::cos(phi) * dphi;
  const double Kinetic = 0.5 * 0.5 * 0.05 * 0.05 * F.w * F.w + 0.5 * 0.0005 * F.w * F.w +
                         0.5 * (cx * cx + cy * cy) + 0.5 * 0.013 * dphi * dphi +
                         0.5 * 2 * F.v * F.v;
  const double Potential =
      CrankG * (0.5 * 0.05 * std::sin(F.q) + (0.1 * std::sin(F.q) + 0.2 * std::sin(phi)));
  return Kinetic + Potential;
}

}  // namespace

// A slider-crank closed by a joint between bodies of two subsystems, either
// way round, moves as its one-model copy under every method: the crank and
// the slider follow the copy's motion, the loop stays closed and the energy
// stays what it was.
TEST(CouplingLoops, ASliderCrankClosedAcrossSubsystemsEitherWayRoundMovesAsItsOneModelCopy) {
  std::vector<TSliderCrankSplit> Splits;
  for (const char* P : {"MI", "IM", "ME", "EM", "IE", "EI", "MM"})
    for (const bool Reversed : {false, true})
      if (P[0] != P[1] || Reversed) Splits.push_back({P[0], P[1], Reversed});
  TTempFolder Temp;
  const fs::path& Reference = BuiltSliderCrank({'M', 'M', false}, Temp.Path);
  ASSERT_TRUE(fs::exists(Reference / "VxTask.so"));
  for (const char* Method : {"bdf", "abm", "park", "gearnl"}) {
    SCOPED_TRACE(Method);
    const std::string Settings =
        std::string("  tout=1; step=0.01; error=1e-9; method=") + Method + ";\n";
    const fs::path RefRun = Temp.Path / (std::string("reference_") + Method);
    fs::copy(Reference, RefRun, fs::copy_options::recursive);
    std::vector<std::vector<double>> Ref;
    for (const std::vector<float>& Fr : RecordingFrames(RunBatchRecording(RefRun, Settings), 101))
      Ref.emplace_back(Fr.begin(), Fr.end());
    ASSERT_EQ(Ref.size(), 101u);
    for (const TSliderCrankSplit& S : Splits) {
      SCOPED_TRACE(SplitName(S));
      const fs::path& Built = BuiltSliderCrank(S, Temp.Path);
      ASSERT_TRUE(fs::exists(Built / "VxTask.so"));
      const fs::path F = Temp.Path / (SplitName(S) + "_" + Method);
      fs::copy(Built, F, fs::copy_options::recursive);
      const std::string X = RunBatchRecording(F, Settings);
      std::vector<std::vector<double>> Run;
      for (const std::vector<float>& Fr : RecordingFrames(X, 101))
        Run.emplace_back(Fr.begin(), Fr.end());
      ASSERT_EQ(Run.size(), 101u) << ReadAll(F.string() + ".sim.log");
      const std::vector<TCrankFrame> C = CrankFrames(Run, SliderCrankMembers(S), Ref);
      ASSERT_EQ(C.size(), 101u);
      EXPECT_GE(C.back().t, 1.0);
      double WorstQ = 0, WorstS = 0, WorstGap = 0, WorstEnergy = 0;
      const double E0 = CrankEnergy(C[0]);
      for (const TCrankFrame& Fr : C) {
        WorstQ = std::max(WorstQ, std::fabs(Fr.q - HermiteAt(Ref, 4, Fr.t, 0, false)));
        WorstS = std::max(WorstS, std::fabs(Fr.s - HermiteAt(Ref, 4, Fr.t, 2, false)));
        WorstGap = std::max(WorstGap, CrankGap(Fr));
        WorstEnergy = std::max(WorstEnergy, std::fabs(CrankEnergy(Fr) - E0));
      }
      // The crank swings over half a turn and back, the slider between its
      // ends; both as the copy's to the singles of the recordings.
      // (The one-model copy itself drifts by up to 1.6e-6 J under the Park
      // and the nonlinear Gear methods.)
      EXPECT_LE(WorstQ, 2e-6);
      EXPECT_LE(WorstS, 2e-7);
      EXPECT_LE(WorstGap, 2e-7);
      EXPECT_LE(WorstEnergy, 2e-6);
      double Turned = 0;
      for (const TCrankFrame& Fr : C) Turned = std::max(Turned, std::fabs(Fr.q));
      EXPECT_GT(Turned, 3.0);
    }
  }
}

namespace {

// The force of the piston pin on the slider from the bodies' motion alone:
// along x the slider's mass times its acceleration (the guide carries no
// force along x), along y from the rod's balance of moments about the crank
// pin (rod 1 kg, 0.013 kg m^2 about its centre 0.2 from either end).
std::array<double, 2> PinForceOnSlider(const TCrankFrame& F) {
  double phi, dphi;
  RodAngle(F, phi, dphi);
  const double ddphi = (0.4 * std::sin(phi) * dphi * dphi - 0.1 * std::cos(F.q) * F.qa +
                        0.1 * std::sin(F.q) * F.w * F.w) /
                       (0.4 * std::cos(phi));
  const double ax = -0.1 * std::sin(F.q) * F.qa - 0.1 * std::cos(F.q) * F.w * F.w -
                    0.2 * std::sin(phi) * ddphi - 0.2 * std::cos(phi) * dphi * dphi;
  const double ay = 0.1 * std::cos(F.q) * F.qa - 0.1 * std::sin(F.q) * F.w * F.w +
                    0.2 * std::cos(phi) * ddphi - 0.2 * std::sin(phi) * dphi * dphi;
  const double cx = 0.2 * std::cos(phi), cy = 0.2 * std::sin(phi);
  const double bx = 2 * cx, by = 2 * cy;
  const double Fx = 2 * F.a;
  // I ddphi + (C - A) x a_C = (C - A) x g + (B - A) x (-F), about z.
  const double K = -CrankG * cx - 0.013 * ddphi - (cx * ay - cy * ax);
  return {Fx, (K + by * Fx) / bx};
}

}  // namespace

// A recording (vxsimul /B /X) of a slider-crank holds the reaction of its
// cut joint, whether the model is one subsystem or the joint joins two, and
// either way round: the force on the joint's second body, checked at every
// frame against the slider's and the rod's motion in the same frame.
TEST(CouplingLoops, ARecordingCarriesTheCutJointsReaction) {
  const TSliderCrankSplit Splits[] = {{'M', 'M', false}, {'M', 'M', true}, {'M', 'I', false},
                                      {'M', 'E', false}, {'E', 'M', true}, {'E', 'I', false},
                                      {'I', 'E', true}};
  TTempFolder Temp;
  const std::string Settings = "  tout=1; step=0.01; error=1e-9; method=bdf;\n";
  std::vector<std::vector<double>> Ref;
  {
    const fs::path& Built = BuiltSliderCrank({'M', 'M', false}, Temp.Path);
    ASSERT_TRUE(fs::exists(Built / "VxTask.so"));
    const fs::path F = Temp.Path / "reference";
    fs::copy(Built, F, fs::copy_options::recursive);
    for (const std::vector<float>& Fr : RecordingFrames(RunBatchRecording(F, Settings), 101))
      Ref.emplace_back(Fr.begin(), Fr.end());
    ASSERT_EQ(Ref.size(), 101u);
  }
  for (const TSliderCrankSplit& S : Splits) {
    SCOPED_TRACE(SplitName(S));
    const fs::path& Built = BuiltSliderCrank(S, Temp.Path);
    ASSERT_TRUE(fs::exists(Built / "VxTask.so"));
    const fs::path F = Temp.Path / SplitName(S);
    fs::copy(Built, F, fs::copy_options::recursive);
    std::vector<std::vector<double>> Run;
    for (const std::vector<float>& Fr : RecordingFrames(RunBatchRecording(F, Settings), 101))
      Run.emplace_back(Fr.begin(), Fr.end());
    ASSERT_EQ(Run.size(), 101u);
    // The frame: time, q, v, a of the four coordinates, then the cut
    // joint's six slots of six values.
    ASSERT_EQ(Run[0].size(), 1u + 3 * 4 + 6 * 6);
    const std::vector<TCrankFrame> C = CrankFrames(Run, SliderCrankMembers(S), Ref);
    ASSERT_EQ(C.size(), 101u);
    double Worst = 0, Largest = 0;
    for (const TCrankFrame& Fr : C) {
      const double Sign = S.Reversed ? -1 : 1;  // the slider is the joint's first body
      const std::array<double, 2> Hand = PinForceOnSlider(Fr);
      Worst = std::max({Worst, std::fabs(Sign * Fr.F[0] - Hand[0]),
                        std::fabs(Sign * Fr.F[1] - Hand[1]), std::fabs(Fr.F[2])});
      Largest = std::max(Largest, std::hypot(Fr.F[0], Fr.F[1]));
      // The rest of the joint's slots stay zero.
      for (size_t k = 1 + 3 * 4 + 6; k < Run[0].size(); ++k) ASSERT_EQ(Run[&Fr - C.data()][k], 0);
    }
    EXPECT_LE(Worst, 1e-3);
    EXPECT_GT(Largest, 2.0);
  }
}

// The recording of the rod pendulum (vxsimul /B /X) holds its rod's pull:
// a force along the rod, whose ends stay the rod's length apart (the bob's
// point (0.3, 0, -0.1) on a hinge about y 1 m below the bob's origin, the
// ground's point (0.8, 0.1, 1), the length 1.2 + 0.1 sin 2t).
TEST(CouplingLoops, ARecordingCarriesTheRodsPull) {
  TTempFolder Temp;
  const fs::path F = Temp.Path / "rod_pendulum";
  fs::copy(GeneratedExample("rod_pendulum"), F, fs::copy_options::recursive);
  std::vector<std::vector<double>> Run;
  for (const std::vector<float>& Fr :
       RecordingFrames(RunBatchRecording(F, "  tout=1; step=0.01; error=1e-9; method=bdf;\n"), 101))
    Run.emplace_back(Fr.begin(), Fr.end());
  ASSERT_EQ(Run.size(), 101u);
  // Time, q, v, a of the hinge, then the rod's slot.
  ASSERT_EQ(Run[0].size(), 1u + 3 + 6);
  double WorstLength = 0, WorstAlong = 0, Least = 1e9;
  for (const std::vector<double>& Fr : Run) {
    const double q = Fr[1], c = std::cos(q), s = std::sin(q);
    const std::array<double, 3> P1{-s + 0.3 * c - 0.1 * s, 0, -c - 0.3 * s - 0.1 * c};
    const std::array<double, 3> d{P1[0] - 0.8, P1[1] - 0.1, P1[2] - 1};
    const double L = std::hypot(d[0], d[1], d[2]);
    WorstLength = std::max(WorstLength, std::fabs(L - (1.2 + 0.1 * std::sin(2 * Fr[0]))));
    const double Fx = Fr[4], Fy = Fr[5], Fz = Fr[6];
    const double Pull = std::hypot(Fx, Fy, Fz);
    Least = std::min(Least, Pull);
    // |F x d| / (|F| |d|): the sine of the angle between force and rod.
    const double cx = Fy * d[2] - Fz * d[1], cy = Fz * d[0] - Fx * d[2], cz = Fx * d[1] - Fy * d[0];
    WorstAlong = std::max(WorstAlong, std::hypot(cx, cy, cz) / (Pull * L));
  }
  EXPECT_LE(WorstLength, 1e-6);
  EXPECT_GT(Least, 1.0);
  EXPECT_LE(WorstAlong, 1e-5);
}
