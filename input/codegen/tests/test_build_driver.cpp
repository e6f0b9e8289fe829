// The build driver with the real outside compilers on small projects that
// the emitter writes: a good project becomes a loadable VxTask.so, a broken
// one a failure with the compiler's file and line and no library, whatever
// the model folder is called.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "input/codegen/BuildDriver.h"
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

// The 1-based line of the first line of File that holds Text; 0 when none.
int32_t LineOf(const fs::path& File, const std::string& Text) {
  std::ifstream In(File);
  std::string L;
  for (int32_t n = 1; std::getline(In, L); ++n)
    if (L.find(Text) != std::string::npos) return n;
  return 0;
}

// A library project of one unit through the emitter: VXVer answers 30 and
// Twice(x) calls the unit's TwiceA. A broken project leaves an operand out
// in the unit.
void WriteTestProject(int32_t Language, const fs::path& ModelFolder, bool Broken) {
  TVXPolyglot& E = PolyglotOf(Language);
  const fs::path Folder = ModelFolder / E.Folder;
  fs::create_directories(Folder);
  E.ModuleHeader("@TstU");
  E.InterfaceSection();
  E.UsesClause({"NoxSt", "NoxDll"});
  E.RoutineHeader("TwiceA", "real_", 0, {"~real_", "x"});
  E.ImplementationSection();
  E.RoutineDefinition("TwiceA", "real_", 0, {"~real_", "x"});
  E.RoutineBodyBegin({});
  E.ResultStatement(Broken ? "2.0 * x *" : "2.0 * x");
  E.RoutineEnd();
  E.ModuleEnd();
  E.SaveModule("@" + (Folder / "TstU").string());

  E.ModuleHeader("|VxTask");
  E.UsesClause({"NoxSt", "NoxDll", "DGetVars", "TstU"});
  E.RoutineDefinition("VXVer", "integer", rfExport | rfCdecl, {});
  E.RoutineBodyBegin({});
  E.ResultStatement("30");
  E.RoutineEnd();
  E.RoutineDefinition("Twice", "real_", rfExport | rfCdecl, {"~real_", "x"});
  E.RoutineBodyBegin({});
  E.ResultStatement(E.CallExpr("TwiceA", {"x"}));
  E.RoutineEnd();
  E.ExportsBegin();
  E.ExportsList({"VXVer", "Twice"});
  E.ExportsEnd(ModelFolder, "VxTask");
  E.ModuleEnd();
  E.SaveModule("|" + (Folder / "VxTask").string());
}

class BuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadStringTableFrom(fs::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc"));
    SetSilentMessageBoxes(true);
    BatchMode = 1;
    MessageLog->clear();
    SavedRoot = InstallRoot;
    InstallRoot = VX_BUILD_ROOT;  // its com/ holds the frame units
    SavedOptions = InputOptions;
    InputOptions = &Options;
    SearchFolders.clear();
  }
  void TearDown() override {
    BatchMode = 0;
    MessageLog->clear();
    InstallRoot = SavedRoot;
    InputOptions = SavedOptions;
    OpenSourceAtLineHook = nullptr;
  }
  std::string Log() const {
    std::string S;
    for (const std::string& L : *MessageLog) S += L + "\n";
    return S;
  }

  TInputOptions Options;
  TInputOptions* SavedOptions = nullptr;
  std::string SavedRoot;
};

struct TBuildCase {
  int32_t Language;
  const char* Folder;
};

class BuildProjects : public BuildTest, public ::testing::WithParamInterface<TBuildCase> {};

TEST_P(BuildProjects, GoodProjectBecomesTheLibraryAndNothingElseRuns) {
  const TBuildCase C = GetParam();
  THarnessTempFolder T("vx-build");
  TVXSimpleObject M(nullptr);
  M.SetName(C.Folder);
  M.Dir = T.Path().string();
  const fs::path D = T.Path() / C.Folder;
  WriteTestProject(C.Language, D, false);

  TStrings Protocol;
  ASSERT_TRUE(BuildModelLibrary(M, C.Language, &Protocol))
      << Log() << ReadAll(D / CompilerOutputName);
  const fs::path Lib = D / "VxTask.so";
  ASSERT_TRUE(fs::is_regular_file(Lib));
  TDynLib L;
  ASSERT_TRUE(L.Load(Lib)) << L.LastError();
  auto Ver = reinterpret_cast<int32_t (*)()>(L.Proc("VXVer"));
  auto Twice = reinterpret_cast<double (*)(double)>(L.Proc("Twice"));
  ASSERT_NE(Ver, nullptr);
  ASSERT_NE(Twice, nullptr);
  EXPECT_EQ(Ver(), 30);
  EXPECT_EQ(Twice(1.25), 2.5);

  // A library in use is replaced, never written over: the mapped one still
  // runs after the next build.
  const auto Inode = [](const fs::path& P) {
    struct stat S {};
    stat(P.c_str(), &S);
    return S.st_ino;
  };
  const auto Before = Inode(Lib);
  ASSERT_TRUE(BuildModelLibrary(M, C.Language, &Protocol)) << Log();
  EXPECT_NE(Inode(Lib), Before);
  EXPECT_EQ(Ver(), 30);
  EXPECT_EQ(Twice(2.0), 4.0);
  L.Free();

  // The script holds no path; the build leaves neither its work folder nor
  // the end marker; nothing that the folder's name spells was run.
  const std::string Script = ReadAll(D / BuildScriptName);
  EXPECT_EQ(Script, BuildScriptText());
  EXPECT_EQ(Script.find(T.Path().string()), std::string::npos);
  EXPECT_FALSE(fs::exists(D / ".vxbuild"));
  EXPECT_FALSE(fs::exists(D / EndMarkerName));
  for (const fs::path& Where : {D, T.Path(), fs::current_path()})
    EXPECT_FALSE(fs::exists(Where / "pwned")) << Where;
  EXPECT_TRUE(MessageLog->empty()) << Log();
}

TEST_P(BuildProjects, CompilerErrorGivesFileLineAndNoLibrary) {
  const TBuildCase C = GetParam();
  THarnessTempFolder T("vx-build");
  TVXSimpleObject M(nullptr);
  M.SetName(C.Folder);
  M.Dir = T.Path().string();
  const fs::path D = T.Path() / C.Folder;
  WriteTestProject(C.Language, D, true);
  WriteAll(D / "VxTask.so", "an old library");  // from an earlier build

  const fs::path Unit = D / (C.Language == 1 ? "C/TstU.hpp" : "Pascal/TstU.pas");
  const int32_t Line = LineOf(Unit, "2.0 * x *");
  ASSERT_GT(Line, 0);

  // Interactively the editor opens the unit at the line.
  BatchMode = 0;
  fs::path Opened;
  int32_t OpenedLine = 0;
  OpenSourceAtLineHook = [&](const fs::path& F, int32_t L) {
    Opened = F;
    OpenedLine = L;
  };
  TakeSilentMessages();
  TStrings Protocol;
  EXPECT_FALSE(BuildModelLibrary(M, C.Language, &Protocol));
  EXPECT_FALSE(fs::exists(D / "VxTask.so"));
  EXPECT_FALSE(fs::exists(D / ".vxbuild"));
  EXPECT_EQ(fs::weakly_canonical(Opened), fs::weakly_canonical(Unit));
  EXPECT_EQ(OpenedLine, Line);
  const std::vector<TMessageBoxRequest> Boxes = TakeSilentMessages();
  ASSERT_FALSE(Boxes.empty());
  EXPECT_EQ(Boxes.front().DlgType, mtError);
  EXPECT_NE(Boxes.front().Text.find(":" + std::to_string(Line) + ":"), std::string::npos)
      << Boxes.front().Text;

  // In a batch run the same line goes to the log and nothing is opened.
  BatchMode = 1;
  Opened.clear();
  EXPECT_FALSE(BuildModelLibrary(M, C.Language, &Protocol));
  EXPECT_TRUE(Opened.empty());
  ASSERT_FALSE(MessageLog->empty());
  const std::string First = MessageLog->front();
  EXPECT_NE(First.find(fs::path(Unit).lexically_normal().string() + ":" + std::to_string(Line)),
            std::string::npos)
      << First;
}

INSTANTIATE_TEST_SUITE_P(
    BothCompilers, BuildProjects,
    ::testing::Values(TBuildCase{olPascal, "plain"}, TBuildCase{olCpp, "plain"},
                      TBuildCase{olPascal, "we ird \"q\" 'a' $(touch pwned) `touch pwned` ;x"},
                      TBuildCase{olCpp, "we ird \"q\" 'a' $(touch pwned) `touch pwned` ;x"}),
    [](const ::testing::TestParamInfo<TBuildCase>& I) {
      return std::string(I.param.Language == olPascal ? "Pascal" : "Cpp") +
             (std::string(I.param.Folder) == "plain" ? "" : "OddFolderName");
    });

// C++: the separate source units of VxTask.units are compiled to objects at
// the same time and linked with VxTask.cpp; names in the list that are not
// plain source names are left alone. A unit that does not compile fails the
// build with its own file and line.
TEST_F(BuildTest, CppSourceUnitsOfTheListAreCompiledAndLinked) {
  THarnessTempFolder T("vx-build");
  const std::string Name = "we ird \"q\" $(touch pwned) ;x";
  TVXSimpleObject M(nullptr);
  M.SetName(Name);
  M.Dir = T.Path().string();
  const fs::path D = T.Path() / Name;
  WriteTestProject(olCpp, D, false);
  // TwiceA moves out of the unit header into the first source unit; it calls
  // OnceA of the second.
  const fs::path Header = D / "C" / "TstU.hpp";
  std::string H = ReadAll(Header);
  const size_t Impl = H.find("/* implementation */");
  ASSERT_NE(Impl, std::string::npos) << H;
  WriteAll(Header, H.substr(0, Impl) + "#endif\r\n");
  auto Units = [&](const std::string& Once) {
    WriteAll(D / "C" / "TstU1.cpp",
             "#include\"NoxSt.hpp\"\nreal_ OnceA( real_ x );\n"
             "real_ TwiceA( real_ x ) { return 2.0 * OnceA( x ); }\n");
    WriteAll(D / "C" / "TstU2.cpp",
             "#include\"NoxSt.hpp\"\nreal_ OnceA( real_ x )\n{ return " + Once + "; }\n");
    WriteAll(D / "C" / SourceUnitListName,
             "TstU1.cpp\r\nTstU2.cpp\n../pwned.cpp\nx.cpp;touch pwned\n\n");
  };
  Units("x");
  EXPECT_EQ(ReadSourceUnitList(D / "C" / SourceUnitListName),
            (std::vector<std::string>{"TstU1.cpp", "TstU2.cpp"}));

  TStrings Protocol;
  ASSERT_TRUE(BuildModelLibrary(M, olCpp, &Protocol)) << Log() << ReadAll(D / CompilerOutputName);
  {
    TDynLib L;
    ASSERT_TRUE(L.Load(D / "VxTask.so")) << L.LastError();
    auto Twice = reinterpret_cast<double (*)(double)>(L.Proc("Twice"));
    ASSERT_NE(Twice, nullptr);
    EXPECT_EQ(Twice(1.25), 2.5);
  }
  EXPECT_FALSE(fs::exists(D / ".vxbuild"));
  for (const fs::path& Where : {D, T.Path(), fs::current_path()})
    EXPECT_FALSE(fs::exists(Where / "pwned")) << Where;

  Units("x *");
  EXPECT_FALSE(BuildModelLibrary(M, olCpp, &Protocol));
  EXPECT_FALSE(fs::exists(D / "VxTask.so"));
  EXPECT_FALSE(fs::exists(D / ".vxbuild"));
  ASSERT_FALSE(MessageLog->empty());
  EXPECT_NE(MessageLog->front().find((D / "C" / "TstU2.cpp").lexically_normal().string() + ":3"),
            std::string::npos)
      << Log();
}

// A stand-in compiler that answers the probe as fpc does, writes the
// library it is asked for and then fails: by exit code or by a signal.
std::string FakeCompiler(const fs::path& Folder, const std::string& Ending) {
  const fs::path P = Folder / "fakefpc";
  WriteAll(P,
           "#!/bin/sh\n"
           "if [ \"$1\" = \"-iV\" ]; then echo 3.2.2; exit 0; fi\n"
           "for a in \"$@\"; do case \"$a\" in -o*) out=\"${a#-o}\";; esac; done\n"
           "echo library >\"$out\"\n" +
               Ending + "\n");
  chmod(P.c_str(), 0755);
  return P.string();
}

TEST_F(BuildTest, FailedCompilerIsAFailureEvenWhenItWroteTheLibrary) {
  for (const std::string Ending : {"exit 3", "kill -KILL $$"}) {
    THarnessTempFolder T("vx-build");
    TVXSimpleObject M(nullptr);
    M.SetName("m");
    M.Dir = T.Path().string();
    fs::create_directories(T.Path() / "m" / "Pascal");
    Options.DCCPath = FakeCompiler(T.Path(), Ending);
    TStrings Protocol;
    EXPECT_FALSE(BuildModelLibrary(M, olPascal, &Protocol)) << Ending;
    EXPECT_FALSE(fs::exists(T.Path() / "m" / "VxTask.so")) << Ending;
    ASSERT_FALSE(Protocol.empty());
    EXPECT_NE(Protocol.back().find("ended with"), std::string::npos) << Protocol.back();
  }
}

TEST_F(BuildTest, MissingCompilerIsError218NamingIt) {
  THarnessTempFolder T("vx-build");
  TVXSimpleObject M(nullptr);
  M.SetName("m");
  M.Dir = T.Path().string();
  fs::create_directories(T.Path() / "m");
  Options.DCCPath = (T.Path() / "nofpc").string();
  const std::string Path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", T.Path().c_str(), 1);
  const bool Built = BuildModelLibrary(M, olPascal, nullptr);
  setenv("PATH", Path.c_str(), 1);
  EXPECT_FALSE(Built);
  ASSERT_EQ(MessageLog->size(), 1u);
  EXPECT_NE(MessageLog->front().find(FormatText(LoadString(283), {"fpc"})), std::string::npos)
      << Log();
}

TEST(CompilerErrorLine, FormsOfTheCompilers) {
  struct TCase {
    const char* Text;
    bool Ok;
    const char* File;
    int32_t Line;
  };
  const TCase Cases[] = {
      {"C/VxTask.cpp:12:7: error: expected ';' before '}' token", true, "C/VxTask.cpp", 12},
      {"C/TstU.hpp:3: error: no column", true, "C/TstU.hpp", 3},
      {"/abs/a(1)/x.cpp:40:2: fatal error: y.h: No such file", true, "/abs/a(1)/x.cpp", 40},
      {"TstU.pas(14,21) Error: Illegal expression", true, "TstU.pas", 14},
      {"VxTask.dpr(9,1) Fatal: Syntax error, \";\" expected", true, "VxTask.dpr", 9},
      {"unit1.pas(27) : error C2065: 'x' : undeclared", true, "unit1.pas", 27},
      {"Error E2451 VxTask.cpp 31: Undefined symbol 'x'", true, "VxTask.cpp", 31},
      {"Error: /usr/bin/ppcx64 returned an error exitcode", false, "", 0},
      {"collect2: error: ld returned 1 exit status", false, "", 0},
  };
  for (const TCase& C : Cases) {
    std::string File;
    int32_t Line = -1;
    EXPECT_EQ(ParseCompilerErrorLine(C.Text, File, Line), C.Ok) << C.Text;
    EXPECT_EQ(File, C.File) << C.Text;
    EXPECT_EQ(Line, C.Line) << C.Text;
  }
}

TEST_F(BuildTest, ShowCompilerErrorResolvesNamesAgainstTheModelFolder) {
  THarnessTempFolder T("vx-build");
  const fs::path D = T.Path();
  WriteAll(D / "Pascal" / "TstU.pas", "unit TstU;\n");
  struct TCase {
    std::string Output;
    int32_t Language;
    fs::path File;
    int32_t Line;
  };
  const TCase Cases[] = {
      {"Free Pascal Compiler\nTstU.pas(2,3) Error: x\nlater error\n", olPascal,
       D / "Pascal" / "TstU.pas", 2},
      {"C/TstU.hpp: In function 'real_ VXErrorProc(real_)':\nC/TstU.hpp:5:1: error: x\n", olCpp,
       D / "C" / "TstU.hpp", 5},
      {"/usr/include/x.h:7:2: error: y\n", olCpp, "/usr/include/x.h", 7},
  };
  for (const TCase& C : Cases) {
    WriteAll(D / CompilerOutputName, C.Output);
    TCompilerError E;
    ASSERT_TRUE(ShowCompilerError(D, C.Language, E)) << C.Output;
    EXPECT_EQ(E.File, C.File) << C.Output;
    EXPECT_EQ(E.Line, C.Line);
    EXPECT_FALSE(fs::exists(D / CompilerOutputName));
  }
  // Output without an error line stays for the user; no output at all is no error.
  WriteAll(D / CompilerOutputName, "Compiling TstU.pas\n");
  TCompilerError E;
  EXPECT_FALSE(ShowCompilerError(D, olPascal, E));
  EXPECT_TRUE(fs::exists(D / CompilerOutputName));
  fs::remove(D / CompilerOutputName);
  EXPECT_FALSE(ShowCompilerError(D, olPascal, E));

  // Only the model folder and the installation's com/ are opened.
  EXPECT_TRUE(MayOpenInEditor(D / "Pascal" / "TstU.pas", D));
  EXPECT_FALSE(MayOpenInEditor(D / ".." / "x.pas", D));
  EXPECT_FALSE(MayOpenInEditor("/usr/include/x.h", D));
  EXPECT_TRUE(MayOpenInEditor(fs::path(InstallRoot) / "com" / "NoxDll.pas", D));
}

TEST_F(BuildTest, SubModelsAreBuiltOncePerFolderAndUpToDateOnesKept) {
  THarnessTempFolder T("vx-build");
  const fs::path Root = T.Path() / "root";
  WriteAll(Root / "drive" / "input.dat", "with main;\nwith body1; name=\"motor\";\nwith end;\n");
  WriteAll(Root / "gear" / "input.dat", "with main;\nwith body1; name=\"g1\";\nwith end;\n");
  WriteAll(Root / "input.dat",
           "with main; version=30 ;\n"
           "with subs1; name=\"d1\"; type=mbsexternal;\n  parent=drive;\n"
           "with subs2; name=\"d2\"; type=mbsexternal;\n  parent=drive;\n"
           "with subs3; name=\"g\"; type=mbsexternal;\n  parent=gear;\n"
           "with main;\n"
           "with body1; name=\"b\";\n"
           "with end;\n");
  WriteTestProject(olPascal, Root, false);
  WriteTestProject(olPascal, Root / "drive", false);
  // The gear's library is newer than its description and has no user unit.
  WriteAll(Root / "gear" / "VxTask.so", "built before");
  fs::last_write_time(Root / "gear" / "input.dat",
                      fs::last_write_time(Root / "gear" / "VxTask.so") - std::chrono::hours(1));

  TVXSimpleObject M(nullptr);
  ASSERT_TRUE(LoadModel(&M, Root)) << Log();
  MessageLog->clear();
  ModelName = "other";
  ModelParentDir = "/elsewhere";
  TStrings Protocol;
  EXPECT_TRUE(CompileSubsystemTree(M, olPascal, &Protocol)) << Log();
  const TStrings Expected = {"Compiling : " + T.Path().string() + "-->root",
                             "   " + LoadString(575),
                             "Compiling : " + Root.string() + "-->drive",
                             "   " + LoadString(575),
                             "VXTask.DLL exists : -->drive",
                             "Old DLL exists : -->gear"};
  EXPECT_EQ(Protocol, Expected);
  EXPECT_TRUE(fs::is_regular_file(Root / "VxTask.so"));
  EXPECT_TRUE(fs::is_regular_file(Root / "drive" / "VxTask.so"));
  EXPECT_EQ(ReadAll(Root / "gear" / "VxTask.so"), "built before");
  EXPECT_EQ(ModelName, "root");
  EXPECT_EQ(ModelParentDir, T.Path().string());
  ASSERT_EQ(MessageLog->size(), 1u);
  EXPECT_NE(MessageLog->front().find(LoadString(575)), std::string::npos);

  // An edited user unit makes the gear's library old: it is built again
  // (and fails here, having no sources), which fails the whole tree.
  WriteAll(UserUnitFile(Root / "gear", olPascal, "gear"), "unit Clgear;\n");
  Protocol.clear();
  MessageLog->clear();
  EXPECT_FALSE(CompileSubsystemTree(M, olPascal, &Protocol));
  EXPECT_EQ(Protocol.back(), "   " + LoadString(576));
  EXPECT_FALSE(fs::exists(Root / "gear" / "VxTask.so"));
}

TEST(UserUnit, NameOfTheWriter) {
  EXPECT_EQ(UserUnitFile("/m/x y", olPascal, "my model"), fs::path("/m/x y/Pascal/Clmymodel.pas"));
  EXPECT_EQ(UserUnitFile("/m/x", olCpp, "car"), fs::path("/m/x/C/Clcar.hpp"));
}

}  // namespace
