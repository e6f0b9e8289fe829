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

}  // namespace
