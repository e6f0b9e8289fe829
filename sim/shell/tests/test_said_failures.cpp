// Failures that the programs say instead of going on as if all were well: a
// sub-model whose description is damaged fails the model that includes it;
// a sub-model folder whose name the writer quotes reopens and builds; a
// settings store that another program keeps locked is said and the program
// goes on; a damaged language table is said once.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "model/ModelFile.h"
#include "model/Subsystems.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

namespace {

std::string SaidBin(const char* Program) {
  return (fs::path(VX_BUILD_ROOT) / "bin" / Program).string();
}

// How often Part occurs in Text.
int SaidOccurrences(const std::string& Text, const std::string& Part) {
  int N = 0;
  for (size_t p = Text.find(Part); p != std::string::npos; p = Text.find(Part, p + 1)) ++N;
  return N;
}

// The count vxmodelinfo prints for Label ("bodies"), -1 when it prints none.
int SaidCount(const std::string& Out, const std::string& Label) {
  std::smatch M;
  if (!std::regex_search(Out, M, std::regex("(^|\n)" + Label + ": (\\d+)"))) return -1;
  return std::stoi(M[2]);
}

class SaidFailuresTest : public ShellTest {
 protected:
  // A copy of the two-axle vehicle: a body and two wheelsets included from
  // the sub-model folder "wheelset" beside it.
  fs::path Vehicle(const std::string& Name) {
    const fs::path F = Temp.Path / Name;
    fs::copy(fs::path(VX_SOURCE_ROOT) / "examples" / "two_axle_vehicle", F,
             fs::copy_options::recursive);
    return F;
  }
  static TProcessResult ModelInfo(const fs::path& Model) {
    return RunAndCapture(SaidBin("vxmodelinfo"), {Model.string()}, {}, 120000);
  }
};

// A damaged sub-model fails the model as a damaged root does: vxmodelinfo
// ends non-zero with the reader's reason instead of printing the counts of
// what was read before the damage, and vxinput refuses to derive equations
// from it.
TEST_F(SaidFailuresTest, ADamagedSubModelFailsTheModelThatIncludesIt) {
  const fs::path Whole = Vehicle("whole");
  const TProcessResult W = ModelInfo(Whole);
  ASSERT_TRUE(W.Ok()) << W.Output;
  EXPECT_EQ(SaidCount(W.Output, "bodies"), 5) << W.Output;
  EXPECT_EQ(SaidCount(W.Output, "joints"), 5) << W.Output;
  EXPECT_EQ(SaidCount(W.Output, "subsystems"), 4) << W.Output;
  const std::string Text = ReadWholeFile(Whole / "wheelset" / "input.dat");

  std::string Garbage(600, '\0');
  std::mt19937 Random(7);
  for (char& C : Garbage) C = char(Random() % 256);
  struct TRow {
    const char* Name;
    std::string Description;
  } Rows[] = {
      {"empty", ""},
      {"cut", Text.substr(0, Text.size() / 2)},
      {"garbage", Garbage},
  };
  int n = 0;
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    const fs::path F = Vehicle("v" + std::to_string(n++));
    WriteWholeFile(F / "wheelset" / "input.dat", R.Description);
    const TProcessResult I = ModelInfo(F);
    ASSERT_TRUE(I.Started && !I.TimedOut && !I.Crashed) << I.Error << I.Output;
    EXPECT_NE(I.ExitCode, 0) << I.Output;
    // The reason names the sub-model's description.
    EXPECT_NE(I.Output.find(FormatText(LoadString(91644),
                                       {"wheelset", (F / "wheelset" / "input.dat").string()})),
              std::string::npos)
        << I.Output;
    const TProcessResult G = RunModelInput(F, {"/G"});
    ASSERT_TRUE(G.Started && !G.TimedOut && !G.Crashed) << G.Error << G.Output;
    EXPECT_NE(G.ExitCode, 0) << G.Output;
  }
}

// A sub-model folder whose name holds a ";" or outer blanks is written in
// double quotes; the name is looked up without them, so the model reopens
// (written by the program, or by hand as parent="w 44"), and it builds.
TEST_F(SaidFailuresTest, QuotedSubModelFolderNamesReopenAndBuild) {
  struct TRow {
    const char* Folder;
    bool WrittenByHand;
  } Rows[] = {{"w 44", true}, {"w;44", false}, {" w 44 ", false}};
  int n = 0;
  for (const TRow& R : Rows) {
    SCOPED_TRACE(std::string("\"") + R.Folder + "\"");
    const fs::path F = Vehicle("q" + std::to_string(n++));
    fs::rename(F / "wheelset", F / R.Folder);
    std::string Text = ReadWholeFile(F / "input.dat");
    Text = std::regex_replace(Text, std::regex("parent=wheelset;"),
                              std::string("parent=\"") + R.Folder + "\";");
    WriteWholeFile(F / "input.dat", Text);
    if (!R.WrittenByHand) {
      // Read and written back by the model's own writer.
      TVXSimpleObject M(nullptr);
      ASSERT_TRUE(LoadModel(&M, F)) << JoinedLog();
      M.SetChanged(true);
      ASSERT_TRUE(SaveModel(&M)) << JoinedLog();
      EXPECT_EQ(SaidOccurrences(ReadWholeFile(F / "input.dat"),
                                std::string("parent=\"") + R.Folder + "\";"),
                2);
    }
    const TProcessResult I = ModelInfo(F);
    EXPECT_TRUE(I.Ok()) << I.Output;
    EXPECT_EQ(SaidCount(I.Output, "bodies"), 5) << I.Output;
    EXPECT_EQ(SaidCount(I.Output, "subsystems"), 4) << I.Output;
    if (n == 1) {
      // One of them is built through to its library.
      const TProcessResult B = RunModelInput(F, {"/G", "/C", "/L1"});
      EXPECT_TRUE(B.Ok()) << B.Output;
      EXPECT_TRUE(fs::exists(F / "VxTask.so"));
    }
  }
}

// Another program holds the settings store under its lock: each program
// says so once, waits a while and goes on with its work.
TEST_F(SaidFailuresTest, ALockedSettingsStoreIsSaidAndTheProgramGoesOn) {
  const fs::path Config = Temp.Path / "config";
  const fs::path Store = Config / "tarnex" / "registry.db";
  fs::create_directories(Store.parent_path());
  sqlite3* Db = nullptr;
  ASSERT_EQ(sqlite3_open(Store.c_str(), &Db), SQLITE_OK);
  // An exclusive lock that keeps even readers out until it is let go.
  ASSERT_EQ(sqlite3_exec(Db,
                         "PRAGMA locking_mode=EXCLUSIVE; CREATE TABLE IF NOT EXISTS t(x);"
                         "BEGIN EXCLUSIVE; INSERT INTO t VALUES(1);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  const char* Old = std::getenv("XDG_CONFIG_HOME");
  const std::string Saved = Old != nullptr ? Old : "";
  setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
  const std::string Said = FormatText(LoadString(91640), {Store.string()});
  // Each program with what it printed and its log.
  struct TRun {
    TProcessResult Result;
    std::string Output, Log;
  };
  struct TRow {
    const char* Name;
    std::function<TRun()> Run;
  } Rows[] = {
      {"vxinput /G",
       [&] {
         const fs::path F = Pendulum("pi");
         TRun R{RunModelInput(F, {"/G"}), "", ""};
         R.Output = ReadWholeFile(F.string() + ".in.out");
         R.Log = ReadWholeFile(F.string() + ".in.log");
         return R;
       }},
      {"vxsimul /B",
       [&] {
         const fs::path F = Temp.Path / "ps";
         fs::copy(GeneratedExample("pendulum"), F, fs::copy_options::recursive);
         const fs::path Log = Temp.Path / "ps.log";
         TRun R{
             RunAndCapture(SaidBin("vxsimul"), {F.string(), "/B", "/F" + Log.string()}, {}, 300000),
             "", ""};
         R.Output = R.Result.Output;
         R.Log = ReadWholeFile(Log);
         return R;
       }},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    const auto Start = std::chrono::steady_clock::now();
    const TRun P = R.Run();
    const double Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    EXPECT_TRUE(P.Result.Ok()) << P.Output;
    EXPECT_EQ(SaidOccurrences(P.Output, Said), 1) << P.Output;
    EXPECT_EQ(SaidOccurrences(P.Log, Said), 1) << P.Log;
    // A wait, not a wait for every call of the store.
    EXPECT_LT(Seconds, 60) << P.Output;
  }
  if (Old != nullptr)
    setenv("XDG_CONFIG_HOME", Saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(Db);
}

// A language table that is empty or holds no texts: each program says once,
// on its error output, that the table is damaged (and the batch run in its
// log), instead of showing empty messages.
TEST_F(SaidFailuresTest, ADamagedLanguageTableIsSaidOnce) {
  const fs::path Model = Temp.Path / "ps";
  fs::copy(GeneratedExample("pendulum"), Model, fs::copy_options::recursive);
  std::string Garbage(2000, '\0');
  std::mt19937 Random(11);
  for (char& C : Garbage) C = char(Random() % 256);
  const std::vector<std::pair<const char*, std::string>> Tables = {
      {"empty", ""}, {"one word", "vx"}, {"garbage", Garbage}};
  int n = 0;
  for (const auto& [Name, Table] : Tables) {
    // The program beside the damaged table, as an installation holds it.
    const fs::path Root = Temp.Path / ("inst" + std::to_string(n++));
    fs::create_directories(Root / "bin");
    for (const char* P : {"vxmodelinfo", "vxsimul"}) fs::copy_file(SaidBin(P), Root / "bin" / P);
    for (const char* R : {"GraphRes.rsc"})
      fs::copy_file(fs::path(VX_BUILD_ROOT) / "bin" / R, Root / "bin" / R);
    WriteWholeFile(Root / "bin" / "vx.rsc", Table);
    for (const char* P : {"vxmodelinfo", "vxsimul"}) {
      SCOPED_TRACE(std::string(Name) + ", " + P);
      const fs::path Log = Temp.Path / (std::string(P) + std::to_string(n) + ".log");
      std::vector<std::string> Args{Model.string()};
      if (std::string(P) == "vxsimul") Args.insert(Args.end(), {"/B", "/F" + Log.string()});
      const TProcessResult R = RunAndCapture((Root / "bin" / P).string(), Args, {}, 300000);
      ASSERT_TRUE(R.Started && !R.TimedOut && !R.Crashed) << R.Error << R.Output;
      const std::string Said = "The language table " + (Root / "bin" / "vx.rsc").string();
      EXPECT_EQ(SaidOccurrences(R.Output, Said), 1) << R.Output;
      if (std::string(P) == "vxsimul") {
        EXPECT_EQ(SaidOccurrences(ReadWholeFile(Log), Said), 1) << ReadWholeFile(Log);
      }
    }
  }
  // The shipped tables are whole.
  for (const fs::path& T : {fs::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc",
                            fs::path(VX_SOURCE_ROOT) / "lang" / "en" / "vx.rsc"}) {
    const fs::path Root = Temp.Path / ("whole" + std::to_string(n++));
    fs::create_directories(Root / "bin");
    fs::copy_file(SaidBin("vxmodelinfo"), Root / "bin" / "vxmodelinfo");
    fs::copy_file(T, Root / "bin" / "vx.rsc");
    const TProcessResult R =
        RunAndCapture((Root / "bin" / "vxmodelinfo").string(), {Model.string()}, {}, 120000);
    EXPECT_TRUE(R.Ok()) << R.Output;
    EXPECT_EQ(R.Output.find("The language table"), std::string::npos) << R.Output;
  }
}

}  // namespace
