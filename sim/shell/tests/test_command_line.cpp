// vxsimul as a script starts it: the switches of an unattended run, the same
// for the batch run (/B /S) and the silent start of the main window (/S),
// and what a failed run tells its caller (the exit code, standard error).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

namespace {

// The static local is built on the first call and lives until the test program ends, so the
// returned reference stays valid. The path points into the build tree, so vxsimul must be built
// before these tests run.
const std::string& CmdLineSimul() {
  static const std::string Path = (fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string();
  return Path;
}

// The model times of the frames of a recording (16 bytes a frame after the
// four-byte marker: t, q, v, a as singles).
std::vector<float> CmdLineFrameTimes(const fs::path& Xva) {
  // A file that is missing leaves the string empty, the loop below does not run and the result is
  // an empty vector. Callers therefore check for emptiness or compare the frame count before they
  // trust a time.
  std::ifstream In(Xva, std::ios::binary);
  const std::string X((std::istreambuf_iterator<char>(In)), {});
  std::vector<float> T;
  // Adding 16 to p, rather than subtracting it from the size, avoids unsigned wrap-around for a
  // file shorter than a frame. An incomplete last frame is dropped: 40 bytes give frames at 4 and
  // 20, and 36 + 16 = 52 ends the loop.
  for (size_t p = 4; p + 16 <= X.size(); p += 16) {
    float t;
    // The bytes are copied because an offset in a character buffer need not be aligned for a
    // float. Only t, the first four bytes of the frame, is taken.
    std::memcpy(&t, X.data() + p, 4);
    T.push_back(t);
  }
  return T;
}

class CommandLineTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The silent start shows its main window: no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  // A copy of the generated pendulum with a one-second run configuration.
  fs::path Model(const std::string& Name) {
    // Name must be new below the temporary folder: this copy has no overwrite option and throws
    // when a file of the model is already there.
    const fs::path F = Temp.Path / Name;
    fs::copy(GeneratedExample("pendulum"), F, fs::copy_options::recursive);
    // From 0 to 1 s in steps of 0.01 a complete recording holds 101 frames, the count some rows
    // below expect. The stream is a temporary, so the file is closed before the program is
    // started.
    std::ofstream(F / "last.icf") << "icf\nwith integr;\n"
                                     "tout = 1; step = 0.01; error = 1e-6; method = bdf;\n"
                                     "with end;\n";
    return F;
  }
};

// One table of switches, each row run by both starts: what was named must
// be used, or the run ends non-zero and says why on standard error.
TEST_F(CommandLineTest, BothStartsHonourTheSwitchesOrFailWithTheReason) {
  // Prepare may be null, and then the model runs as Model() left it. Check is called without such
  // a test, so each row must set it. Both get the folder of their own run, so the two starts of a
  // row do not see each other's files.
  struct TRow {
    const char* Name;
    std::vector<std::string> Switches;
    std::function<void(const fs::path&)> Prepare;
    int ExitCode;
    // Checks the model folder after the run; Out is standard output and
    // error together.
    std::function<void(const fs::path&, const std::string& Out)> Check;
  };
  const TRow Rows[] = {
      {"a missing variable list",
       {"/Vmissing.var", "/Xr"},
       nullptr,
       1,
       [](const fs::path& F, const std::string& Out) {
         // The absent recording shows that the refusal came before any output was made, not after
         // a run without its variables.
         EXPECT_FALSE(fs::exists(F / "r.xva"));
         EXPECT_NE(Out.find("missing.var"), std::string::npos) << Out;
       }},
      // Files that hold no list: refused as a list that cannot be loaded,
      // not run recording nothing.
      {"an empty variable list file",
       {"/Vempty.var", "/Xr"},
       [](const fs::path& F) { std::ofstream(F / "empty.var") << ""; },
       1,
       [](const fs::path& F, const std::string& Out) {
         EXPECT_FALSE(fs::exists(F / "r.xva"));
         // The switch names only the file, yet the message must hold its full path in the model
         // folder. The process starts in the folder above, so this also checks that the name is
         // resolved against the model. The wording comes from the string table and is not repeated
         // here.
         EXPECT_NE(Out.find(FormatText(LoadString(456), {(F / "empty.var").string()})),
                   std::string::npos)
             << Out;
       }},
      {"a variable list file with its frame alone",
       {"/Vframe.var", "/Xr"},
       [](const fs::path& F) { std::ofstream(F / "frame.var") << "var\r\nwith end;\r\n"; },
       1,
       [](const fs::path& F, const std::string& Out) {
         EXPECT_FALSE(fs::exists(F / "r.xva"));
         EXPECT_NE(Out.find(FormatText(LoadString(456), {(F / "frame.var").string()})),
                   std::string::npos)
             << Out;
       }},
      {"a variable list file of one word",
       {"/Vword.var", "/Xr"},
       [](const fs::path& F) { std::ofstream(F / "word.var") << "pendulum"; },
       1,
       [](const fs::path& F, const std::string& Out) {
         EXPECT_FALSE(fs::exists(F / "r.xva"));
         EXPECT_NE(Out.find(FormatText(LoadString(456), {(F / "word.var").string()})),
                   std::string::npos)
             << Out;
       }},
      {"a variable list records its results",
       {"/Vpend.var", "/Xpend"},
       [](const fs::path& F) {
         // Without an overwrite option copy_file throws if the target exists, so this needs a
         // generated model that has no pend.var of its own.
         fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "pend.var",
                       F / "pend.var");
       },
       0,
       [](const fs::path& F, const std::string&) {
         // Only the existence of the two result files is checked, not what they hold.
         EXPECT_TRUE(fs::exists(F / "pend.tgr"));
         EXPECT_TRUE(fs::exists(F / "pend.sgr"));
       }},
      {"finish conditions end the run after 0.3 s",
       {"/Et03.fin", "/Xr"},
       [](const fs::path& F) {
         // The condition has no grvar block, so it is compared with the model time.
         std::ofstream(F / "t03.fin")
             << "with finishcondition; enabled=true; opcode=0; value=0.3;\nwith end;\n";
       },
       0,
       [](const fs::path& F, const std::string&) {
         const std::vector<float> T = CmdLineFrameTimes(F / "r.xva");
         // T.back() on an empty vector is undefined, so the check must stop here. The assertion
         // leaves only this lambda; the loop over the rows goes on.
         ASSERT_FALSE(T.empty());
         // The first output point past 0.3 s is the last.
         EXPECT_NEAR(T.back(), 0.31, 0.0051);
       }},
      {"a finish condition on a body the model lacks",
       {"/Ebody99.fin", "/Vpend.var", "/Xr"},
       [](const fs::path& F) {
         std::ofstream(F / "body99.fin")
             << "with finishcondition; enabled=true; opcode=0; value=1;\n"
                "  with grvar; name=xb; comment=\"x of a body\"; subs=1; ielem=99;\n"
                "  type=rellin; loctype=r_r; loctypeadv=0; bd2=0; isubs2=1; bdref=0; subref=1;\n"
                "  component=x;\nwith end;\n";
         // The variable list is a good one, so the failure can only come from the finish
         // condition, and a missing pend.igr shows that the list was not put to use either.
         fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "pend.var",
                       F / "pend.var");
       },
       1,
       [](const fs::path& F, const std::string& Out) {
         // Refused before the run: nothing recorded, the variable and what
         // the model lacks named.
         EXPECT_FALSE(fs::exists(F / "r.xva"));
         EXPECT_FALSE(fs::exists(F / "pend.igr"));
         // No elementname was given, so the message names the body by its numbers. The next row
         // gives a name, and there the name is reported.
         EXPECT_NE(Out.find(FormatText(LoadString(23), {"xb", "subs=1; ielem=99"})),
                   std::string::npos)
             << Out;
       }},
      {"a finish condition on a body of a name the model lacks",
       {"/Enobody.fin", "/Xr"},
       [](const fs::path& F) {
         // The numbers alone would find a body, since ielem=1 is the bob in the row after this
         // one. The name that does not match must still lead to the refusal.
         std::ofstream(F / "nobody.fin")
             << "with finishcondition; enabled=true; opcode=2; value=-5;\n"
                "  with grvar; name=zb; comment=\"z\"; elementname=nobody; subs=1; ielem=1;\n"
                "  type=rellin; loctype=r_r; loctypeadv=0; bd2=0; isubs2=1; bdref=0; subref=1;\n"
                "  component=z;\nwith end;\n";
       },
       1,
       [](const fs::path& F, const std::string& Out) {
         EXPECT_FALSE(fs::exists(F / "r.xva"));
         EXPECT_NE(Out.find(FormatText(LoadString(23), {"zb", "nobody"})), std::string::npos)
             << Out;
       }},
      {"a condition that is never met runs to the time condition beside it",
       {"/Enever.fin", "/Xr"},
       [](const fs::path& F) {
         // One condition that is met is enough to end the run: x cannot reach 1e9, so the second
         // condition stops it just past 0.3 s. If all had to be met, the last frame would be at 1
         // s.
         std::ofstream(F / "never.fin")
             << "with finishcondition; enabled=true; opcode=0; value=1e9;\n"
                "  with grvar; name=xb; comment=\"x of the bob\"; subs=1; ielem=1;\n"
                "  type=rellin; loctype=r_r; loctypeadv=0; bd2=0; isubs2=1; bdref=0; subref=1;\n"
                "  component=x;\n"
                "with finishcondition; enabled=true; opcode=0; value=0.3;\nwith end;\n";
       },
       0,
       [](const fs::path& F, const std::string&) {
         const std::vector<float> T = CmdLineFrameTimes(F / "r.xva");
         ASSERT_FALSE(T.empty());
         EXPECT_NEAR(T.back(), 0.31, 0.0051);
       }},
      {"an initial state with a wrong header",
       {"/Ibad.xv", "/Xr"},
       [](const fs::path& F) { std::ofstream(F / "bad.xv") << "not a state"; },
       1,
       [](const fs::path& F, const std::string& Out) {
         EXPECT_FALSE(fs::exists(F / "r.xva"));
         EXPECT_NE(Out.find("bad.xv"), std::string::npos) << Out;
       }},
      {"a run configuration with a bad number",
       {"/Xr"},
       [](const fs::path& F) {
         // This replaces the file written by Model(). No switch names it, so the program must find
         // last.icf in the model folder by itself and must not fall back to default values.
         std::ofstream(F / "last.icf") << "icf\nwith integr;\ntout = 1; step = abc;\nwith end;\n";
       },
       1,
       [](const fs::path& F, const std::string& Out) {
         EXPECT_FALSE(fs::exists(F / "r.xva"));
         EXPECT_NE(Out.find("last.icf"), std::string::npos) << Out;
       }},
      {"a log file that cannot be written",
       {"/Xr", "/F/nonexistent/dir/log.txt"},
       nullptr,
       1,
       [](const fs::path& F, const std::string& Out) {
         // Unlike the refusals above, the run itself is completed with all 101 frames; only the
         // exit code and the message tell of the lost log.
         EXPECT_EQ(CmdLineFrameTimes(F / "r.xva").size(), 101u);
         EXPECT_NE(Out.find("/nonexistent/dir/log.txt"), std::string::npos) << Out;
       }},
      {"a recording that cannot be written",
       {"/X/nonexistent/dir/run"},
       nullptr,
       1,
       [](const fs::path&, const std::string& Out) {
         EXPECT_NE(Out.find("/nonexistent/dir/run"), std::string::npos) << Out;
       }},
      {"a recording name that is all extension",
       {"/X.xva"},
       nullptr,
       0,
       [](const fs::path& F, const std::string&) {
         // With the extension removed no name is left, so the recording takes the name of the
         // model folder, for example m26/m26.xva.
         EXPECT_EQ(CmdLineFrameTimes(F / (F.filename().string() + ".xva")).size(), 101u);
         EXPECT_FALSE(fs::exists(F / ".xva.xva"));
         EXPECT_FALSE(fs::exists(F / ".xva.xvp"));
       }},
  };
  const std::vector<std::vector<std::string>> Starts = {{"/B", "/S"}, {"/S"}};
  // The counter runs on through both loops, so each of the 28 runs has a fresh folder, m0 to m27,
  // and finds no results of an earlier one.
  int n = 0;
  for (const TRow& R : Rows) {
    for (const auto& Start : Starts) {
      // The label is chosen by the number of start switches; a further start needs its own case
      // here.
      SCOPED_TRACE(std::string(R.Name) + (Start.size() == 2 ? " (/B /S)" : " (/S)"));
      const fs::path F = Model("m" + std::to_string(n++));
      if (R.Prepare) R.Prepare(F);
      std::vector<std::string> Args{F.string()};
      Args.insert(Args.end(), Start.begin(), Start.end());
      Args.insert(Args.end(), R.Switches.begin(), R.Switches.end());
      const TProcessResult P = RunAndCapture(CmdLineSimul(), Args, Temp.Path, 300000);
      // A process that did not end by itself has no exit code worth comparing, so this leaves the
      // whole test. A wrong exit code below is only noted, and Check still adds its findings.
      ASSERT_TRUE(P.Started && !P.TimedOut && !P.Crashed) << P.Error << P.Output;
      EXPECT_EQ(P.ExitCode, R.ExitCode) << P.Output;
      R.Check(F, P.Output);
    }
  }
}

// A batch run without a model path makes no run and says so.
TEST_F(CommandLineTest, NoModelPathIsAFailure) {
  // The empty first argument stands where the other runs pass the model folder.
  const TProcessResult P = RunAndCapture(CmdLineSimul(), {"", "/B"}, Temp.Path, 60000);
  ASSERT_TRUE(P.Started && !P.TimedOut && !P.Crashed) << P.Error;
  EXPECT_EQ(P.ExitCode, 1);
  EXPECT_NE(P.Output.find(LoadString(90495)), std::string::npos) << P.Output;
}

}  // namespace
