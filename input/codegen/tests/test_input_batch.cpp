// VxInput's batch run: the switches, the exit code and the log, with the
// real build behind a stand-in synthesis that writes a small emitted
// project, and the synthesis driver putting names and owners back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "input/codegen/BuildDriver.h"
#include "input/codegen/InputBatch.h"
#include "input/codegen/SynthesizeModified.h"
#include "input/codegen/VXPolyglot.h"
#include "input/model_ext/InputOptions.h"
#include "model/ModelFile.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "modellib/tests/harness/LibHarness.h"
#include "platform/DynLib.h"
#include "platform/Messages.h"
#include "platform/tests/support/FileText.h"

namespace fs = std::filesystem;

namespace {

// What a synthesis writes, reduced to a library that answers VXVer.
void WriteVersionProject(int32_t Language, const fs::path& ModelFolder) {
  // The emitter is shared: PolyglotOf hands out the same object for a language at each call.
  // SaveModule at the end empties it, so a second synthesis in the same process starts with no
  // lines left from the first.
  TVXPolyglot& E = PolyglotOf(Language);
  // The language folder has to exist before the emitter is used further, because the C++ back end
  // writes its export list there in ExportsEnd, and an unwritable path raises EVXWriteError.
  fs::create_directories(ModelFolder / E.Folder);
  E.ModuleHeader("|VxTask");
  E.UsesClause({"NoxSt", "NoxDll", "DGetVars"});
  // The export and cdecl flags let the batch test find the routine in the built library under its
  // plain name and call it through an ordinary function pointer.
  E.RoutineDefinition("VXVer", "integer", rfExport | rfCdecl, {});
  E.RoutineBodyBegin({});
  E.ResultStatement("30");
  E.RoutineEnd();
  E.ExportsBegin();
  E.ExportsList({"VXVer"});
  // ExportsEnd takes the model folder, not the language folder: the C++ back end adds "C" itself
  // and writes VxTask.def there, while the Pascal back end ends the list inside the module text.
  E.ExportsEnd(ModelFolder, "VxTask");
  E.ModuleEnd();
  // The leading "|" saves the module as a project, which decides the extension: .dpr in Pascal,
  // .cpp in C++. The rest is the path without extension.
  E.SaveModule("|" + (ModelFolder / E.Folder / "VxTask").string());
}

// Batch runs work on process-wide state, so the fixture saves the install root and the options
// pointer, puts its own in place and gives the old ones back afterwards. Each test gets its own
// copy of the pendulum model in a temporary folder, so it may overwrite input.dat or leave build
// results there.
class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests compare the log with LoadString texts, so the string table must be loaded first;
    // without it there is nothing meaningful to look for.
    ASSERT_TRUE(LoadStringTableFrom(fs::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc"));
    SetSilentMessageBoxes(true);
    BatchMode = 2;
    MessageLog->clear();
    SavedRoot = InstallRoot;
    InstallRoot = VX_BUILD_ROOT;
    SavedOptions = InputOptions;
    InputOptions = &Options;
    SearchFolders.clear();
    // The folder's name is also the model's name: the synthesis receives "pendulum" as
    // P.ModelName, and the log is searched for it.
    Model = T.Path() / "pendulum";
    fs::create_directories(Model);
    fs::copy_file(fs::path(VX_TEST_DATA_DIR) / "pendulum" / "input.dat", Model / "input.dat");
    LogFile = T.Path() / "log.txt";
  }
  void TearDown() override {
    BatchMode = 0;
    MessageLog->clear();
    InstallRoot = SavedRoot;
    InputOptions = SavedOptions;
    // Hooks installed by the tests capture the fixture or locals of the test body. One left in
    // place would be called with dangling references by a later test.
    SynthesizeEquationsHook = nullptr;
    OutputFileName.clear();
  }

  // A synthesis that writes the sources of the model in work and succeeds.
  void InstallWritingSynthesis() {
    // The hook leaves two traces: the model's name in Synthesised, which counts the runs, and a
    // protocol line that must turn up in the log. The language comes from the parameters, so the
    // /L switch decides which project is written.
    SynthesizeEquationsHook = [this](TSyntParam& P, TVXSimpleObject& M, TStrings& Protocol) {
      Synthesised.push_back(M.GetName());
      Protocol.push_back("synthesised " + P.ModelName);
      WriteVersionProject(P.OutputLanguage, fs::path(P.ModelParentDir) / P.ModelName);
      return true;
    };
  }

  // Builds the command line as the program would get it: model folder first, since argument 1 is
  // not read as a switch, then the switches, then the log file glued to /F. Model is read at the
  // call, so a test can point it elsewhere between runs. The result is the exit code.
  int32_t Run(const std::vector<std::string>& Switches) {
    std::vector<std::string> Args = {Model.string()};
    Args.insert(Args.end(), Switches.begin(), Switches.end());
    Args.push_back("/F" + LogFile.string());
    TStrings Progress;
    return RunInputBatch(ParseInputCommandLine(Args), Progress);
  }

  THarnessTempFolder T{"vx-batch"};
  fs::path Model, LogFile;
  TInputOptions Options;
  TInputOptions* SavedOptions = nullptr;
  std::string SavedRoot;
  std::vector<std::string> Synthesised;
};

TEST(InputCommandLine, Switches) {
  struct TCase {
    std::vector<std::string> Args;
    uint8_t Mode;
    bool All, Show, NoRewrite;
    int32_t Language;
    const char* Log;
    // Last and defaulted, so that rows without a method switch can leave it off; -1 means no
    // method was chosen, as it does for Language.
    int32_t Method = -1;
  };
  // Synthesis alone gives mode 2, build alone 3, and both in either order 4, with repeats changing
  // nothing. /B counts as /G and also sets All, so /B with /C gives 4. Case and the leading "/" or
  // "-" don't matter. A value out of range, such as /L2 or /M4, or with extra digits, such as
  // /M22, leaves the field at -1.
  const TCase Cases[] = {
      {{"/m"}, 0, false, false, false, -1, ""},  // argument 1 is never a switch
      {{"/m", "/G"}, 2, false, false, false, -1, ""},
      {{"/m", "/c"}, 3, false, false, false, -1, ""},
      {{"/m", "/G", "/C"}, 4, false, false, false, -1, ""},
      {{"/m", "-c", "-g"}, 4, false, false, false, -1, ""},
      {{"/m", "/B", "/C"}, 4, true, false, false, -1, ""},
      // A synthesis switch after the build keeps the build.
      {{"/m", "/G", "/C", "/B"}, 4, true, false, false, -1, ""},
      {{"/m", "/C", "/G", "/G"}, 4, false, false, false, -1, ""},
      {{"/m", "/C", "/C"}, 3, false, false, false, -1, ""},
      {{"/m", "/B", "/G"}, 2, true, false, false, -1, ""},
      {{"/m", "/G", "/L1", "/I", "/N", "/F/tmp/a b.txt"}, 2, false, true, true, 1, "/tmp/a b.txt"},
      {{"/m", "/G", "/L0"}, 2, false, false, false, 0, ""},
      {{"/m", "/G", "/L2", "/Lx", "x", "/"}, 2, false, false, false, -1, ""},
      {{"/m", "/G", "/M2"}, 2, false, false, false, -1, "", 2},
      {{"/m", "-g", "-m0"}, 2, false, false, false, -1, "", 0},
      {{"/m", "/G", "/M4", "/M", "/M22"}, 2, false, false, false, -1, ""},
  };
  for (const TCase& C : Cases) {
    const TInputCommandLine L = ParseInputCommandLine(C.Args);
    EXPECT_EQ(L.ModelPath, "/m");
    EXPECT_EQ(L.BatchMode, C.Mode) << C.Args.size();
    EXPECT_EQ(L.SynthesizeAll, C.All);
    EXPECT_EQ(L.ShowProgress, C.Show);
    EXPECT_EQ(L.RewriteOff, C.NoRewrite);
    EXPECT_EQ(L.Language, C.Language);
    EXPECT_EQ(L.LogFile, C.Log);
    EXPECT_EQ(L.Method, C.Method);
  }
}

// Argument 1 spelled relative to the current folder names the folder it
// leads to, in full: "." in the model's folder synthesises and builds it.
TEST_F(BatchTest, ARelativeModelFolderIsTheFolderItNames) {
  // The current folder belongs to the whole process, so it is kept here and put back before the
  // final checks; otherwise later tests would start inside this test's temporary folder.
  const fs::path Here = fs::current_path();
  const std::pair<fs::path, const char*> Spellings[] = {
      {Model, "."}, {Model, "./"}, {Model, "../pendulum"}, {Model.parent_path(), "pendulum/"}};
  for (const auto& [From, Arg] : Spellings) {
    // The relative spelling is resolved while parsing, so the folder must be changed before the
    // call. From the parent folder "pendulum/" has to give the same path as "." does from inside,
    // without the trailing slash.
    fs::current_path(From);
    EXPECT_EQ(ParseInputCommandLine({Arg, "/G"}).ModelPath, fs::canonical(Model).string()) << Arg;
  }
  InstallWritingSynthesis();
  fs::current_path(Model);
  TStrings Progress;
  const int32_t Code = RunInputBatch(
      ParseInputCommandLine({".", "/G", "/C", "/L1", "/F" + LogFile.string()}), Progress);
  fs::current_path(Here);
  EXPECT_EQ(Code, 0) << ReadAll(LogFile);
  EXPECT_TRUE(fs::exists(Model / "VxTask.so"));
}

TEST_F(BatchTest, SynthesisAndBuildInBothLanguages) {
  InstallWritingSynthesis();
  for (const auto& [Switch, Language] : {std::pair{"/L0", olPascal}, {"/L1", olCpp}}) {
    // Removes the library of the previous pass, so that the one loaded below can only come from
    // this pass.
    fs::remove(Model / "VxTask.so");
    EXPECT_EQ(Run({"/G", "/C", Switch}), 0) << ReadAll(LogFile);
    const std::string Log = ReadAll(LogFile);
    EXPECT_NE(Log.find("synthesised pendulum"), std::string::npos) << Log;
    EXPECT_NE(Log.find("Compiling : " + T.Path().string() + "-->pendulum"), std::string::npos)
        << Log;
    EXPECT_NE(Log.find(LoadString(575)), std::string::npos) << Log;
    ASSERT_TRUE(fs::exists(Model / LanguageFolder(Language)));
    TDynLib L;
    ASSERT_TRUE(L.Load(Model / "VxTask.so")) << L.LastError();
    // 30 is the number WriteVersionProject emitted as the routine's result, so this shows that the
    // written source was really compiled, linked and exported.
    EXPECT_EQ(reinterpret_cast<int32_t (*)()>(L.Proc("VXVer"))(), 30);
    // The model was saved with its equations ready and its language.
    TVXSimpleObject M(nullptr);
    // Loads into a new object, so the flag and the language checked below come from the saved file
    // and not from the run's memory.
    ASSERT_TRUE(M.Load(Model));
    EXPECT_TRUE(M.EqnOk);
    EXPECT_EQ(M.Language, Language);
  }
  // A build alone of the ready model, in the language it was written in.
  fs::remove(Model / "VxTask.so");
  // No /L switch is given, so the build has to take the language saved with the model, which is
  // C++ from the last pass.
  EXPECT_EQ(Run({"/C"}), 0) << ReadAll(LogFile);
  EXPECT_TRUE(fs::exists(Model / "VxTask.so"));
  // One entry for each pass of the loop; a third would mean that the build alone had synthesised
  // again.
  EXPECT_EQ(Synthesised.size(), 2u);
}

// The steps share one model folder and build on each other: the first two leave the equations not
// ready, which is what the build alone then trips over.
TEST_F(BatchTest, FailuresEndWithNonZeroAndTheReasonInTheLog) {
  const std::string NotReady = LoadString(279);
  // No synthesis installed.
  EXPECT_NE(Run({"/G", "/C"}), 0);
  std::string Log = ReadAll(LogFile);
  EXPECT_NE(Log.find(SynthesisNotAvailableText), std::string::npos) << Log;
  EXPECT_NE(Log.find(NotReady), std::string::npos) << Log;
  // The missing build script shows that the run stopped before the build began, not that the build
  // failed.
  EXPECT_FALSE(fs::exists(Model / BuildScriptName));

  // A synthesis that fails: text 279, no build.
  SynthesizeEquationsHook = [](TSyntParam&, TVXSimpleObject&, TStrings&) { return false; };
  EXPECT_NE(Run({"/G", "/C"}), 0);
  Log = ReadAll(LogFile);
  EXPECT_NE(Log.find(NotReady), std::string::npos) << Log;
  EXPECT_FALSE(fs::exists(Model / BuildScriptName));
  EXPECT_FALSE(fs::exists(Model / "VxTask.so"));

  // A build of equations that are not ready: error 214.
  EXPECT_NE(Run({"/C"}), 0);
  Log = ReadAll(LogFile);
  EXPECT_NE(Log.find(NotReady), std::string::npos) << Log;

  // A compiler error: file and line in the log, no library.
  SynthesizeEquationsHook = [](TSyntParam& P, TVXSimpleObject&, TStrings&) {
    const fs::path D = fs::path(P.ModelParentDir) / P.ModelName;
    WriteVersionProject(P.OutputLanguage, D);
    WriteAll(D / "C" / "VxTask.cpp", "int broken(\n");
    return true;
  };
  EXPECT_NE(Run({"/G", "/C", "/L1"}), 0);
  Log = ReadAll(LogFile);
  EXPECT_NE(Log.find((Model / "C" / "VxTask.cpp").string() + ":1:"), std::string::npos) << Log;
  EXPECT_NE(Log.find(LoadString(576)), std::string::npos) << Log;
  EXPECT_FALSE(fs::exists(Model / "VxTask.so"));

  // No model folder: error 207 (file not found).
  Model = T.Path() / "absent";
  // The log lies beside the model folder, not in it, so the reason can still be written when the
  // model folder doesn't exist.
  EXPECT_NE(Run({"/G"}), 0);
  Log = ReadAll(LogFile);
  EXPECT_NE(Log.find(FormatText(LoadString(304), {(Model / "input.dat").string()})),
            std::string::npos)
      << Log;
}

TEST_F(BatchTest, InvalidModelIsNotSynthesised) {
  InstallWritingSynthesis();
  WriteAll(Model / "input.dat", "with main; version=30 ;\nwith end;\n");  // no body
  EXPECT_NE(Run({"/G", "/C"}), 0);
  // A working synthesis is installed, so an empty list proves that the model check comes before
  // the synthesis.
  EXPECT_TRUE(Synthesised.empty());
  EXPECT_NE(ReadAll(LogFile).find(LoadString(272)), std::string::npos) << ReadAll(LogFile);
}

TEST_F(BatchTest, SynthesisPutsNamesAndOwnersBackAfterAnException) {
  const fs::path Root = T.Path() / "root";
  WriteAll(Root / "drive" / "input.dat", "with main;\nwith body1; name=\"motor\";\nwith end;\n");
  // The subsystem's parent names the folder written above, so the loaded root holds a second model
  // with its own folder, and the synthesis has two models to visit.
  WriteAll(Root / "input.dat",
           "with main; version=30 ;\n"
           "with subs1; name=\"d1\"; type=mbsexternal;\n  parent=drive;\n"
           "with main;\nwith body1; name=\"b\";\nwith end;\n");
  TVXSimpleObject M(nullptr);
  ASSERT_TRUE(LoadModel(&M, Root));
  auto* Holder = static_cast<TSubsystem*>(M.Subsystems.Element(0));
  TMBSSubsystem* Sub = Holder->ModelObject();
  ASSERT_NE(Sub, nullptr);
  // Must be non-null here, or the comparison at the end couldn't tell a restored owner from one
  // that was left cleared.
  TBasicElement* Owner = Sub->Owner;
  ASSERT_NE(Owner, nullptr);

  // Marker values that no model here has, so that finding them again afterwards proves the driver
  // restored the globals.
  ModelName = "before";
  ModelParentDir = "/before";
  std::vector<std::pair<std::string, std::string>> Seen;
  SynthesizeEquationsHook = [&](TSyntParam& P, TVXSimpleObject& Mo, TStrings&) -> bool {
    Seen.push_back({ModelParentDir, ModelName});
    // The exception is thrown from the inner model, when the driver has both the names and the
    // owner changed. The owner is null at that moment, so the submodel is synthesised as if it
    // stood alone.
    if (&Mo == Sub) {
      EXPECT_EQ(Sub->Owner, nullptr);
      throw std::runtime_error("synthesis broke");
    }
    EXPECT_EQ(P.ModelName, "root");
    return true;
  };
  TStrings Protocol;
  // The driver must clean up and still let the exception through to its caller.
  EXPECT_THROW(SynthesizeModified(M, Protocol, false, false, true), std::runtime_error);
  // The root comes first, under the temporary folder, then the submodel with the root's folder as
  // its parent.
  const std::vector<std::pair<std::string, std::string>> Expected = {{T.Path().string(), "root"},
                                                                     {Root.string(), "drive"}};
  EXPECT_EQ(Seen, Expected);
  EXPECT_EQ(ModelName, "before");
  EXPECT_EQ(ModelParentDir, "/before");
  EXPECT_EQ(Sub->Owner, Owner);
}

}  // namespace
