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
// the four-bars keep their loop closed and their energy.
#include <gtest/gtest.h>

#include <algorithm>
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
