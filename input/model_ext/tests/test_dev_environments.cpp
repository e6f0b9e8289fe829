/*
 * Checks the search for Pascal and C++ compilers against shell scripts that stand in for them, and
 * the copying of a search result into the input options. The fixture reduces PATH to a bin folder
 * below its own Dir, so a compiler of the machine cannot answer by accident; one test widens PATH
 * again to try the real ones. What the scripts print decides what the search learns: version and
 * target lead to the unit folder of fpc, a file name and a folder list to the library and header
 * folders of the C++ compilers. The last test uses no fixture and expects the queries for
 * development environments to find nothing.
 */
#include "input/model_ext/DevEnvironments.h"

#include <sys/stat.h>

#include <fstream>

#include "InputExtTestSupport.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "input/model_ext/InputOptions.h"

namespace fs = std::filesystem;

namespace {

// The stream is a temporary that closes at the end of its statement, so the script is complete on
// disk before chmod sets its mode. Mode 0644 gives a file that exists but cannot be run.
void WriteScript(const fs::path& File, const std::string& Body, bool Executable = true) {
  fs::create_directories(File.parent_path());
  std::ofstream(File) << "#!/bin/sh\n" << Body;
  chmod(File.c_str(), Executable ? 0755 : 0644);
}

// The folders come first because an ofstream does not create them and would fail without a
// message.
void Touch(const fs::path& File) {
  fs::create_directories(File.parent_path());
  std::ofstream(File) << "x";
}

// A PATH of the test's own for the length of a test.
class TCompilerSearchTest : public TSettingsTest {
 protected:
  void SetUp() override {
    TSettingsTest::SetUp();
    // Copied into a string at once, since the later setenv may invalidate the text that getenv
    // points to.
    if (const char* p = std::getenv("PATH")) FOldPath = p;
    Bin = Dir / "bin";
    fs::create_directories(Bin);
    // The scripts still start under this PATH, because their first line names /bin/sh by its full
    // path.
    setenv("PATH", Bin.c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", FOldPath.c_str(), 1);
    TSettingsTest::TearDown();
  }
  // A fake fpc of version 9.9.1 with its unit folder below Prefix.
  fs::path FakeFpc(const fs::path& Prefix, bool WithUnits) {
    // The answers 9.9.1, x86_64 and linux are the parts of the folder
    // lib/fpc/9.9.1/units/x86_64-linux/rtl formed below; both must change together. Any other
    // argument ends with status 1.
    WriteScript(Prefix / "bin" / "fpc",
                "case \"$1\" in\n -iV) echo 9.9.1;;\n -iTP) echo x86_64;;\n -iTO) echo linux;;\n"
                " *) exit 1;;\nesac\n");
    const fs::path units = Prefix / "lib" / "fpc" / "9.9.1" / "units" / "x86_64-linux" / "rtl";
    // Without units neither system.ppu nor its folder exists, though the path is returned either
    // way.
    if (WithUnits) Touch(units / "system.ppu");
    return units;
  }
  // A fake C++ compiler answering --version, the library query and the
  // include search list.
  void FakeCpp(const std::string& Name) {
    Touch(Dir / "gcc" / "libstdc++.so");
    Touch(Dir / "inc" / "c++" / "stdlib.h");
    Touch(Dir / "inc" / "stdlib.h");
    // This folder is listed last by the script but holds no stdlib.h, so the header search cannot
    // simply take the last line of the list.
    fs::create_directories(Dir / "inc" / "empty");
    // Only shell built-ins: PATH holds nothing but the test's own folder.
    WriteScript(Bin / Name, "case \"$1\" in\n --version) echo \"" + Name +
                                " (Fake) 12.2.0\";;\n -print-file-name=libstdc++.so) echo " +
                                (Dir / "gcc" / "libstdc++.so").string() +
                                ";;\n -E) printf '%s\\n' '#include \"...\" search starts here:' "
                                "'#include <...> search starts here:' ' " +
                                (Dir / "inc" / "c++").string() + "' ' " + (Dir / "inc").string() +
                                "' ' " + (Dir / "inc" / "empty").string() +
                                "' 'End of search list.' >&2;;\n *) exit 1;;\nesac\n");
  }
  fs::path Bin;

 private:
  std::string FOldPath;
};

}  // namespace

TEST_F(TCompilerSearchTest, PascalCompilerOnPathFillsCompilerAndUnitFolder) {
  const fs::path units = FakeFpc(Dir, true);  // Dir/bin is PATH
  const TCompilerSearch s = SearchCompiler(TCompilerKind::Pascal, {});
  EXPECT_TRUE(s.Complete);
  EXPECT_EQ(s.Compiler, (Bin / "fpc").string());
  EXPECT_EQ(s.LibraryPath, units.string());
  EXPECT_EQ(PascalCompilerVersion((Bin / "fpc").string()), "9.9.1");

  TInputOptions o;
  // A value that differs from the found folder, so that the overwriting shows.
  o.DCUPath = "/kept";
  ApplyCompilerSearch(TCompilerKind::Pascal, s, o);
  EXPECT_EQ(o.DCCPath, s.Compiler);
  EXPECT_EQ(o.DCUPath, units.string());
}

TEST_F(TCompilerSearchTest, PascalCompilerWithoutUnitsStopsAfterTheCompiler) {
  FakeFpc(Dir / "other", false);
  // Not on PATH: found through the folder of the stored compiler.
  TInputOptions o;
  // No file old-fpc is created: only the folder of the stored path counts, and there the search
  // finds fpc.
  o.DCCPath = (Dir / "other" / "bin" / "old-fpc").string();
  o.DCUPath = "/kept";
  const TCompilerSearch s = SearchCompiler(TCompilerKind::Pascal, OptionCompilerFolders(o));
  EXPECT_FALSE(s.Complete);
  EXPECT_EQ(s.Compiler, (Dir / "other" / "bin" / "fpc").string());
  // An incomplete result still carries the compiler, which is stored; DCUPath, for which nothing
  // was found, keeps its value.
  ApplyCompilerSearch(TCompilerKind::Pascal, s, o);
  EXPECT_EQ(o.DCCPath, s.Compiler);
  EXPECT_EQ(o.DCUPath, "/kept");
  // The table's text 633: the compiler was not found or does not answer.
  ASSERT_NE(LoadString(633).find("%s"), std::string::npos);
  EXPECT_EQ(CompilerNotFoundText(TCompilerKind::Pascal), FormatText(LoadString(633), {"fpc"}));
}

TEST_F(TCompilerSearchTest, CandidatesThatDoNotAnswerAreRefused) {
  WriteScript(Bin / "fpc", "echo 'not a version'\n");             // answers no version
  WriteScript(Bin / "g++", "exit 0\n");                           // answers nothing
  // The printed text looks like a version, so the exit status 3 has to be the reason for refusing
  // it.
  WriteScript(Bin / "clang++", "echo clang 14\nexit 3\n");        // fails
  WriteScript(Dir / "x" / "bin" / "fpc", "echo 3.2.2\n", false);  // not executable
  fs::create_directories(Dir / "y" / "fpc");                      // a folder
  for (TCompilerKind k : {TCompilerKind::Pascal, TCompilerKind::Gnu, TCompilerKind::Clang}) {
    // The empty entry among the folders must not lead to a candidate either.
    const TCompilerSearch s = SearchCompiler(k, {(Dir / "x").string(), (Dir / "y").string(), ""});
    EXPECT_FALSE(s.Complete) << CompilerProgramName(k);
    EXPECT_TRUE(s.Compiler.empty()) << CompilerProgramName(k);
  }
  // Folders usually carry execute permission too, so a test of the permission alone would accept
  // this one.
  EXPECT_FALSE(IsExecutableFile((Dir / "y" / "fpc").string()));
}

TEST_F(TCompilerSearchTest, CppCompilersFillCompilerLibraryAndHeaderFolders) {
  for (const std::string name : {"g++", "clang++"}) {
    // In the second round the g++ script is still on PATH, so the result also shows that each kind
    // picks its own program.
    FakeCpp(name);
    const TCompilerKind kind = name == "g++" ? TCompilerKind::Gnu : TCompilerKind::Clang;
    const TCompilerSearch s = SearchCompiler(kind, {});
    EXPECT_TRUE(s.Complete) << name;
    EXPECT_EQ(s.Compiler, (Bin / name).string());
    // The script prints the full name of libstdc++.so; the option receives the folder that holds
    // it.
    EXPECT_EQ(s.LibraryPath, (Dir / "gcc").string());
    EXPECT_EQ(s.HeaderPath, (Dir / "inc").string());  // the last folder holding stdlib.h
    TInputOptions o;
    ApplyCompilerSearch(kind, s, o);
    EXPECT_EQ(o.VisualCLPath, s.Compiler);
    EXPECT_EQ(o.VisualCLibPath, s.LibraryPath);
    EXPECT_EQ(o.VisualCHPath, s.HeaderPath);
  }
}

TEST_F(TCompilerSearchTest, InstalledCompilersAreFound) {
  // Replaces the single folder set by SetUp; TearDown still puts back the PATH saved there.
  setenv("PATH", "/usr/local/bin:/usr/bin:/bin", 1);
  int found = 0;
  for (TCompilerKind k : {TCompilerKind::Pascal, TCompilerKind::Gnu, TCompilerKind::Clang}) {
    // A kind that is not installed is passed over. With none installed the test is reported as
    // skipped, not as passed.
    if (LocateCompiler(k, {}).empty()) continue;
    ++found;
    const TCompilerSearch s = SearchCompiler(k, {});
    EXPECT_TRUE(s.Complete) << CompilerProgramName(k);
    if (k == TCompilerKind::Pascal) {
      EXPECT_TRUE(FolderHolds(s.LibraryPath, "system.ppu"));
    } else {
      EXPECT_TRUE(FolderHolds(s.LibraryPath, "libstdc++.so"));
      EXPECT_TRUE(FolderHolds(s.HeaderPath, "stdlib.h"));
    }
  }
  if (found == 0) GTEST_SKIP() << "no compiler installed";
}

TEST(InstalledProducts, NoDevelopmentEnvironmentIsEverInstalled) {
  EXPECT_FALSE(IsDelphiInstalled());
  EXPECT_FALSE(CBuilderInstalled());
  EXPECT_FALSE(VisualCInstalled());
  EXPECT_TRUE(GetDelphiVersions().empty());
  EXPECT_EQ(CountCppBuilderVersions(), 0);
  EXPECT_FALSE(DelphiVersionInstalled("6.0"));
  EXPECT_TRUE(GetDelphiIDECommand().empty());
  EXPECT_TRUE(GetCBuilderIDECommand().empty());
  EXPECT_TRUE(GetVisualCIDECommand().empty());
}
