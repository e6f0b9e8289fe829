// The method of a run configuration over the kinds of model, run by vxsimul
// in batch on examples built by vxinput: a linear model, a non-linear one, a
// railway vehicle and the linear model of every element family. A method
// word the model's kind takes runs that method with the file's tolerance (a
// railway vehicle's too, which ran Park whatever its file said; a linear
// model's bdf, abm and gearnl, which ran BDF); another word is refused
// before the run, exit 1, the log naming the word and the words the kind
// takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/LangTable.h"
#include "foundation/tests/ShippedText.h"
#include "platform/tests/support/FileText.h"
#include "railway/tests/RailEnergy.h"
#include "railway/tests/RailModelSupport.h"
#include "sim/binding/tests/BindingTestSupport.h"

namespace fs = std::filesystem;

namespace {

class RunMethodsInBatch : public railtest::RailwayRunTest {};

// The example Name built, with the files of its folder beside its library.
fs::path ExampleCopy(const fs::path& Root, const std::string& Name, const std::string& Tag) {
  const fs::path F = Root / Tag;
  fs::copy(GeneratedExample(Name), F, fs::copy_options::recursive);
  for (const auto& E : fs::directory_iterator(fs::path(VX_SOURCE_ROOT) / "examples" / Name))
    if (E.is_regular_file() && E.path().filename() != "input.dat")
      fs::copy_file(E.path(), F / E.path().filename(), fs::copy_options::overwrite_existing);
  return F;
}

}  // namespace

TEST_F(RunMethodsInBatch, EveryMethodWordOverEveryKindOfModel) {
  struct TRow {
    const char* Example;
    const char* Word;
    int32_t Refusal;  // the text that refuses the word, 0 when it runs
  };
  const char* Linear = "oscillator_linear";
  const char* NonLinear = "pendulum";
  const char* Railway = "wheelset_curve";
  // Every element family, with a wheelset of its own, in a linear model (its
  // stiff floor contact takes BDF's steps below their least at 1e-7: code 18,
  // said as such).
  const char* Families = "all_families";
  const TRow Rows[] = {
      {Linear, "gear", 0},        {Linear, "r-k", 0},          {Linear, "park", 0},
      {Linear, "bdf", 0},         {Linear, "abm", 0},          {Linear, "gearnl", 0},
      {Linear, "newmark", 90487}, {Linear, "rk4", 90487},      {NonLinear, "bdf", 0},
      {NonLinear, "abm", 0},      {NonLinear, "park", 0},      {NonLinear, "gearnl", 0},
      {NonLinear, "gear", 90488}, {NonLinear, "r-k", 90488},   {NonLinear, "newmark", 90488},
      {Railway, "bdf", 0},        {Railway, "abm", 0},         {Railway, "park", 0},
      {Railway, "gearnl", 0},     {Railway, "gear", 90488},    {Railway, "r-k", 90488},
      {Railway, "rk4", 90488},    {Railway, "newmark", 90488}, {Families, "gear", 0},
      {Families, "r-k", 0},       {Families, "park", 0},

  };
  // The recordings of the methods that ran, per example.
  std::map<std::string, std::map<std::string, std::string>> Recorded;
  int N = 0;
  for (const TRow& R : Rows) {
    SCOPED_TRACE(std::string(R.Example) + ", method = " + R.Word);
    const fs::path F = ExampleCopy(Temp.Path, R.Example, "m" + std::to_string(N++));
    std::ofstream(F / "last.icf", std::ios::binary)
        << "icf\r\nwith integr;\r\n  tout = 0.2; step = 0.01; error = 1e-7; method = " << R.Word
        << ";\r\nwith end;\r\n";
    const TProcessResult P = RunModelBatch(F);
    const std::string Log = ReadAll(F.string() + ".sim.log");
    if (R.Refusal == 0) {
      EXPECT_TRUE(P.Ok()) << Log;
      ASSERT_TRUE(fs::exists(F / "run.xva")) << Log;
      EXPECT_EQ(RecordingFrames(ReadAll(F / "run.xva"), 21).size(), 21u);
      Recorded[R.Example][R.Word] = ReadAll(F / "run.xva");
      continue;
    }
    EXPECT_EQ(P.ExitCode, 1) << Log;
    EXPECT_FALSE(fs::exists(F / "run.xva"));
    const std::string Said = FormatText(
        ShippedText(R.Refusal), {R.Word, R.Refusal == 90487 ? "gear, r-k, park, bdf, abm, gearnl"
                                                            : "bdf, abm, park, gearnl"});
    ASSERT_FALSE(ShippedText(R.Refusal).empty());
    EXPECT_NE(Log.find(Said), std::string::npos) << Log;
  }
  // Each method ran as itself: no two methods of one model recorded the
  // same run (a method put in another's place records that one's run).
  for (const auto& [Example, Runs] : Recorded) {
    std::set<std::string> Distinct;
    for (const auto& [Word, Xva] : Runs) Distinct.insert(Xva);
    EXPECT_EQ(Distinct.size(), Runs.size()) << Example;
  }
}
