// What a new user's first models go through outside the windows: the batch
// run of the command line (vxinput <folder> /G /C) rewrites input.dat and
// keeps its saved view; a model whose elements carry the default names of
// the palettes, blanks included, builds with g++ and runs in vxsimul /B.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/LangTable.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "input/model_ext/InputOptions.h"
#include "platform/tests/support/FileText.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace fs = std::filesystem;

namespace {

class TFirstModelTest : public TRegistryTestFixture {};

// The view lines of a model window, read in without a window, are written
// back as they were when the batch run saves the model.
TEST_F(TFirstModelTest, TheBatchRunKeepsTheSavedViewOfTheDescription) {
  std::string Text = ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat");
  const std::string View =
      "  a={0.25 0.5 -0.75 0 0.875 0.5 0.875 -0.25 0.4375};\r\n"
      "  target={-0.125 0.5 -2.25};\r\n"
      "  distance=7.5;\r\n";
  // In place of the example's own view lines, when it has them.
  const size_t A = Text.find("  a={");
  if (A != std::string::npos) Text.erase(A, Text.find("with const;") - A);
  const size_t At = Text.find("with const;");
  ASSERT_NE(At, std::string::npos);
  Text.insert(At, View);
  const fs::path F = Dir / "pendulum";
  fs::create_directories(F);
  std::ofstream(F / "input.dat", std::ios::binary) << Text;
  const TProcessResult R = RunModelInput(F, {"/G", "/C", "/L1"});
  ASSERT_TRUE(R.Ok()) << ReadAll(F.string() + ".in.log");
  const std::string After = ReadAll(F / "input.dat");
  EXPECT_NE(After, Text) << "the run writes the equations' state";
  EXPECT_NE(After.find("eqn_ok=true"), std::string::npos);
  EXPECT_NE(After.find(View), std::string::npos) << After;
}

// The options "zero mass (zero moment of inertia) is an input error", stored
// as the options window stores them, steer the command line's model check:
// the pendulum with m=0 and ixx=0 builds with warnings while both are off;
// either one on stops the run with an error on its quantity.
TEST_F(TFirstModelTest, TheZeroMassOptionsOfTheSettingsStoreActOnTheModelCheck) {
  std::string Text = ReadAll(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat");
  const size_t At = Text.find("m=m; ixx=0.008;");
  ASSERT_NE(At, std::string::npos);
  Text.replace(At, 15, "m=0; ixx=0;");
  const std::string Error = LoadString(272) + ": ";
  const std::string Mass = LoadString(258), Inertia = FormatText(LoadString(259), {"X"});
  struct TCase {
    bool Mass, Inertia;
  };
  for (const TCase C :
       {TCase{false, false}, TCase{true, false}, TCase{false, true}, TCase{true, true}}) {
    SCOPED_TRACE(std::to_string(C.Mass) + std::to_string(C.Inertia));
    TInputOptions O;
    O.LoadFromRegistry();
    O.ZeroMassIsError = C.Mass;
    O.ZeroInertiaMomentIsError = C.Inertia;
    O.SaveToRegistry();
    const fs::path F = Dir / ("pendulum" + std::to_string(C.Mass) + std::to_string(C.Inertia));
    fs::create_directories(F);
    std::ofstream(F / "input.dat", std::ios::binary) << Text;
    const TProcessResult R = RunModelInput(F, {"/G", "/C"});
    const std::string Log = ReadAll(F.string() + ".in.log");
    EXPECT_EQ(R.Ok(), !C.Mass && !C.Inertia) << Log;
    EXPECT_EQ(fs::exists(F / "VxTask.so"), !C.Mass && !C.Inertia);
    auto Reported = [&](const std::string& What) {
      for (size_t P = Log.find(Error); P != std::string::npos; P = Log.find(Error, P + 1)) {
        const size_t End = Log.find('\n', P);
        if (Log.substr(P, End - P).find(What) != std::string::npos) return true;
      }
      return false;
    };
    EXPECT_EQ(Reported(Mass), C.Mass) << Log;
    EXPECT_EQ(Reported(Inertia), C.Inertia) << Log;
  }
}

}  // namespace
