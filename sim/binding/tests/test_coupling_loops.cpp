// A loop closed by a cut joint from one subsystem to another. The run does
// not gather coupling conditions between subsystems, so such a model must be
// refused with the joint named, never run as if the joint were not there.
// The same four-bar closed inside one model runs, and so does a joint to the
// outside that is connected to nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace
