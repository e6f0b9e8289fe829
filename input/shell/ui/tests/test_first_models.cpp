// What a new user's first models go through outside the windows: the batch
// run of the command line (vxinput <folder> /G /C) rewrites input.dat and
// keeps its saved view; a model whose elements carry the default names of
// the palettes, blanks included, builds with g++ and runs in vxsimul /B.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/tests/RegistryTestFixture.h"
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

}  // namespace
