// A loop closed by a cut joint from one subsystem to another. The run does
// not gather coupling conditions between subsystems, so such a model must be
// refused with the joint named, never run as if the joint were not there.
// The same four-bar closed inside one model runs, and so does a joint to the
// outside that is connected to nothing. Bodies of an included sub-model are
// bodies of the host's subsystem: a model that holds some of its bodies in
// one moves as its copy with every body in one model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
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
// per test run.
const fs::path& BuiltLoopModel(const std::string& Name, const fs::path& From) {
  std::string Key = "coupling-loop";
  for (const auto& E : fs::recursive_directory_iterator(From))
    if (E.is_regular_file())
      Key += '\0' + fs::relative(E.path(), From).string() + '\0' + ReadAll(E.path());
  return SharedModelFolder(Key, Name, [&](const fs::path& Folder) {
    fs::copy(From, Folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return GenerateModelLibrary(Folder, ReadAll(From / "input.dat"));
  });
}

TEST(CouplingLoops, ALoopClosedAcrossSubsystemsIsRefusedNamingItsJoint) {
  struct TCase {
    const char* Name;
    fs::path From;
    bool Refused;
    const char* Joint;
  } Cases[] = {
      // The rocker in an included sub-model, closed by its joint to the
      // outside connected to the coupler of the host.
      {"loop_included", LoopData / "loop_across" / "included", true, "side.bc"},
      // The rocker in a sub-model with a library of its own.
      {"loop_external", LoopData / "loop_across" / "external", true, "bc"},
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

// The recording of the model built from From, run to 1 s with its output
// every 0.01 s, as frames of doubles; empty when the run failed.
std::vector<std::vector<double>> LoopRecording(const std::string& Name, const fs::path& From,
                                               const fs::path& Temp) {
  const fs::path& Built = BuiltLoopModel(Name, From);
  std::vector<std::vector<double>> Out;
  if (!fs::exists(Built / "VxTask.so")) return Out;
  const fs::path F = Temp / Name;
  fs::copy(Built, F, fs::copy_options::recursive);
  const std::string X = RunBatchRecording(F, "  tout=1; step=0.01; error=1e-9;\n");
  for (const std::vector<float>& Fr : RecordingFrames(X, 101))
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

TEST(CouplingLoops, AModelWithBodiesInAnIncludedSubModelMovesAsItsOneModelCopy) {
  struct TCase {
    const char* Name;
    fs::path From;
    const char* Reference;
    fs::path ReferenceFrom;
    size_t Coords;
    bool FourBar;
  } Cases[] = {
      // The host's cut joint closes the four-bar on the rocker of an
      // included sub-model (the same subsystem).
      {"loop_host_joint", LoopData / "loop_across" / "host_joint", "fourbar",
       LoopExamples / "fourbar", 4, true},
      // A placed sub-model with joints of its own and a force from a host
      // body to one of its bodies, against the same bodies in one model.
      {"included_placed", LoopData / "included_flat" / "included", "included_flat",
       LoopData / "included_flat" / "flat", 3, false},
  };
  TTempFolder Temp;
  // One case at a time: a case that cannot be compared leaves the others.
  auto Check = [&](const TCase& C) {
    const std::vector<std::vector<double>> Ref =
        LoopRecording(C.Reference, C.ReferenceFrom, Temp.Path);
    const std::vector<std::vector<double>> Run = LoopRecording(C.Name, C.From, Temp.Path);
    ASSERT_EQ(Ref.size(), 101u);
    ASSERT_EQ(Run.size(), 101u);
    const size_t n = C.Coords;
    ASSERT_GE(Run[0].size(), 1 + 3 * n);
    ASSERT_EQ(Run[0].size(), Ref[0].size());
    EXPECT_GE(Run[100][0], 1.0);
    // q and v against the reference's motion between its output points:
    // within the run's accuracy, far below what a force on another body or a
    // loop left open moves them by.
    double WorstQ = 0, WorstV = 0, WorstGap = 0;
    for (const std::vector<double>& Fr : Run) {
      for (size_t i = 0; i < n; ++i) {
        WorstQ = std::max(WorstQ, std::fabs(Fr[1 + i] - HermiteAt(Ref, n, Fr[0], i, false)));
        WorstV = std::max(WorstV, std::fabs(Fr[1 + n + i] - HermiteAt(Ref, n, Fr[0], i, true)) /
                                      (1 + std::fabs(Fr[1 + n + i])));
      }
      if (C.FourBar) WorstGap = std::max(WorstGap, FourBarGap(Fr[1], Fr[2], Fr[3]));
    }
    EXPECT_LE(WorstQ, 1e-4);
    EXPECT_LE(WorstV, 1e-3);
    // The loop stays closed (singles of the recording) and the crank turns.
    EXPECT_LE(WorstGap, 1e-5);
    if (C.FourBar) {
      EXPECT_GT(std::fabs(Run[100][1] - Run[0][1]), 0.5);
    }
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Check(C);
  }
}

}  // namespace
