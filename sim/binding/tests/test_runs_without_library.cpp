// A model whose library is missing (VxInput's save of an edit removes it) is
// computed by the built-in simulation objects. They must give the motion
// the library gives, or the run is refused naming what they leave out;
// never the motion of another model with exit code 0. Every example and
// every model of the tests' data folders, built by vxinput and run by
// vxsimul in batch, then run again without its library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/tests/ShippedText.h"
#include "model/tests/ModelFileTestUtil.h"
#include "platform/tests/support/FileText.h"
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
const std::map<std::string, std::vector<std::string>> NeedLibrary = {
    // Three generalized forces and a joint with linear force laws.
    {"examples/forces_chain", {"push", "thrust", "wind", "carriage"}},
};

TEST(RunsWithoutLibrary, EveryModelMovesAsWithItsLibraryOrIsRefused) {
  TTempFolder Temp;
  const std::vector<fs::path> Models = ModelFolders();
  ASSERT_GE(Models.size(), 30u);
  std::set<std::string> Listed;
  for (const auto& [Name, Items] : NeedLibrary) Listed.insert(Name);
  for (const fs::path& Rel : Models) {
    SCOPED_TRACE(Rel.string());
    Listed.erase(Rel.string());
    const fs::path& B = GeneratedModelFolder(Rel);
    ASSERT_TRUE(fs::exists(B / "VxTask.so"));
    const fs::path F = Temp.Path / Rel.filename();
    fs::copy(B, F, fs::copy_options::recursive);
    const bool Linear = ReadAll(F / "input.dat").find("eqtype = linear") != std::string::npos;
    // Half a second: enough for a wrong force to show, short enough for the
    // table. Both runs by the same method at a tight tolerance.
    const std::string Settings = Linear ? "tout = 0.5; step = 0.05; method = gear; h = 5e-4;\n"
                                        : "tout = 0.5; step = 0.05; error = 1e-9; method = bdf;\n";
    const std::vector<std::vector<float>> With =
        RecordingFrames(RunBatchRecording(F, Settings), 11);
    ASSERT_EQ(With.size(), 11u) << ReadAll(F.string() + ".sim.log");
    // As VxInput's save of an edited model leaves it: no library anywhere
    // in the folder, the equations marked not valid.
    for (auto It = fs::recursive_directory_iterator(F); It != fs::recursive_directory_iterator();
         ++It)
      if (It->path().filename() == "VxTask.so") fs::remove(It->path());
    std::string Text = ReadAll(F / "input.dat");
    for (size_t At; (At = Text.find("eqn_ok=true;")) != std::string::npos;)
      Text.replace(At, 12, "");
    WriteWholeFile(F / "input.dat", Text);
    fs::remove(F / "run.xva");
    const TProcessResult R = RunModelBatch(F);
    const std::string Log = ReadAll(F.string() + ".sim.log");
    ASSERT_TRUE(R.Started && !R.Crashed && !R.TimedOut) << Log;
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
      for (const std::string& Item : Need->second)
        EXPECT_NE(Line.find(Item), std::string::npos) << Item << "\n" << Line;
      continue;
    }
    ASSERT_EQ(R.ExitCode, 0) << Log;
    const std::vector<std::vector<float>> Without =
        RecordingFrames(fs::exists(F / "run.xva") ? ReadAll(F / "run.xva") : "", 11);
    ASSERT_EQ(Without.size(), 11u) << Log;
    ASSERT_EQ(Without[0].size(), With[0].size());
    double Worst = 0;
    size_t WorstFrame = 0, WorstValue = 0;
    for (size_t f = 0; f < With.size(); ++f)
      for (size_t i = 0; i < With[f].size(); ++i) {
        const double d =
            std::fabs(double(With[f][i]) - Without[f][i]) / (1 + std::fabs(double(With[f][i])));
        if (d > Worst) {
          Worst = d;
          WorstFrame = f;
          WorstValue = i;
        }
      }
    EXPECT_LE(Worst, 1e-4) << "frame " << WorstFrame << ", value " << WorstValue << ": "
                           << With[WorstFrame][WorstValue] << " with the library, "
                           << Without[WorstFrame][WorstValue] << " without";
  }
  EXPECT_TRUE(Listed.empty()) << *Listed.begin() << " is not a model folder";
}

}  // namespace
