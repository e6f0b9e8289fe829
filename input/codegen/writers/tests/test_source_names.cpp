// Names and numbers that cannot reach the compilers: a synthesis refuses them
// before it writes anything (no language folder, no work folder), naming the
// element, the text and the reason; a batch build ends non-zero without a
// library and leaves an old library as it was.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "foundation/Identifiers.h"
#include "input/codegen/writers/tests/WriterTestSupport.h"
#include "input/synthesis/SyntValidate.h"

namespace {

// A block on a slide with a spring whose law is an expression and a damping
// identifier computed from the stiffness.
const char* const SpringModel = R"(with main; version=30 ;
  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; scene=0;
with const;
  cnst=(k, 200, "stiffness");
  cnst=(c, k/100, "damping");

  with egravity; gravityz=-1;
$ Bodies
with body1; name="block";
  m=1.5; ixx=0.01; iyy=0.01; izz=0.01;

$ Joints
with joint1; name="slide"; type=transl; bd1="Base0"; bd2="block";
  with jnt1dof;
  e1z= 1.; e2z= 1.;

$ Bipolar forces
with bfrc; name="spring"; type=expression; bd1="Base0"; bd2="block";
  ro1z=1; expression=k*x+c*v;
with end;
)";

std::string Replaced(std::string Text, const std::string& From, const std::string& To) {
  const size_t p = Text.find(From);
  EXPECT_NE(p, std::string::npos) << From;
  if (p != std::string::npos) Text.replace(p, From.size(), To);
  return Text;
}

// The model text with one more identifier Name = 2 that the mass reads.
std::string WithIdentifier(const std::string& Name) {
  return Replaced(
      Replaced(SpringModel, "  cnst=(k, 200", "  cnst=(" + Name + ", 2, \"\");\n  cnst=(k, 200"),
      "m=1.5;", "m=" + Name + ";");
}

class SourceNamesTest : public SourceWriterTest {
 protected:
  // Nothing of a run was written: no language folder, no work folder.
  void ExpectNothingWritten(const std::string& Name) {
    EXPECT_FALSE(fs::exists(Parent / Name / "Pascal"));
    EXPECT_FALSE(fs::exists(Parent / Name / "C"));
    EXPECT_FALSE(fs::exists(Parent / "VxTmp"));
    EXPECT_FALSE(fs::exists(Parent / Name / "integer.txt"));
  }
};

TEST_F(SourceNamesTest, RefusedNamesAndNumbersStopTheRunBeforeAnySourceIsWritten) {
  struct Case {
    std::string Text;
    std::vector<std::string> Named;     // element, text, reason
    const char* DampingText = nullptr;  // given after reading (the reader evaluates its texts)
  };
  const std::string Macro = "a macro of the C headers of the model library";
  const Case Cases[] = {
      {WithIdentifier("EXTERN_C"), {"identifier \"EXTERN_C\"", Macro}},
      {WithIdentifier("M_PI"), {"identifier \"M_PI\"", Macro}},
      {WithIdentifier("RAND_MAX"), {"identifier \"RAND_MAX\"", Macro}},
      {WithIdentifier("EXIT_SUCCESS"), {"identifier \"EXIT_SUCCESS\"", Macro}},
      {WithIdentifier("INFINITY"), {"identifier \"INFINITY\"", Macro}},
      {WithIdentifier("NULL"), {"identifier \"NULL\"", "reserved word of C++"}},
      // pi and e are read as constants before any identifier.
      {WithIdentifier("pi"), {"identifier \"pi\"", "reserved word", "the constant pi"}},
      {WithIdentifier("E"), {"identifier \"E\"", "reserved word", "the constant e"}},
      // Pascal refuses these as fields in its Delphi mode.
      {WithIdentifier("strict"), {"identifier \"strict\"", "reserved word of Pascal"}},
      {WithIdentifier("System"), {"identifier \"System\"", "reserved word of Pascal"}},
      // Numbers that are no double.
      {Replaced(SpringModel, "k*x+c*v", "k*x+1e400*v"),
       {"bipolar force \"spring\"", "\"1e400\"", "not finite"}},
      {SpringModel, {"identifier \"c\"", "\"1E309\"", "not finite"}, "k*1E309"},
  };
  for (const Case& C : Cases) {
    for (int32_t L : {0, 1}) {
      SCOPED_TRACE(C.Text.substr(C.Text.find("cnst"), 60) + " language " + std::to_string(L));
      Prepare("bad", "", C.Text);
      if (C.DampingText != nullptr)
        Model->Identifiers->FindByName("c")->SetExpression(C.DampingText);
      MessageLog->clear();
      EXPECT_FALSE(Run("bad", L));
      const std::string Log = AllLogged();
      for (const std::string& N : C.Named) EXPECT_NE(Log.find(N), std::string::npos) << Log;
      ExpectNothingWritten("bad");
      fs::remove_all(Parent / "bad");
    }
  }
  // The model itself is synthesised in both languages.
  for (int32_t L : {0, 1}) {
    Prepare("good", "", SpringModel);
    EXPECT_TRUE(Run("good", L)) << AllLogged();
  }
}

TEST_F(SourceNamesTest, PascalUnitNamesFromTheModelFolderAreChecked) {
  // The spring's law a routine of the user unit named like the user unit itself.
  const std::string UserLaw = Replaced(
      SpringModel, "type=expression; bd1=\"Base0\"; bd2=\"block\";\n  ro1z=1; expression=k*x+c*v;",
      "type=external; bd1=\"Base0\"; bd2=\"block\";\n  forcename=Clblock;");
  const struct {
    const char* Folder;
    const char* Unit;
    const char* Reason;
    const std::string& Text = SpringModel;
  } Cases[] = {
      {"typ", "typE", "a reserved word of Pascal"},
      {"whil", "whilE", "a reserved word of Pascal"},
      {"ass", "Class", "a reserved word of Pascal"},
      {"otherwis", "otherwisE", "a reserved word of Pascal"},
      {"Calc", "EqCalc", "a routine that the model library exports"},
      {"ParCal", "ParCalC", "a name of the model library's frame"},
      {"Get1stOrderOD", "Get1stOrderODE", "a routine that the model library exports"},
      {"block", "Clblock", "a routine of the user unit", UserLaw},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Folder);
    Prepare(C.Folder, "", C.Text);
    MessageLog->clear();
    EXPECT_FALSE(Run(C.Folder, 0));
    const std::string Log = AllLogged();
    for (const std::string& N : {"model \"" + std::string(C.Folder) + "\"",
                                 "unit \"" + std::string(C.Unit) + "\"", std::string(C.Reason)})
      EXPECT_NE(Log.find(N), std::string::npos) << Log;
    ExpectNothingWritten(C.Folder);
    // The C++ units are files and include guards: the same folder is fine there.
    EXPECT_TRUE(Run(C.Folder, 1)) << AllLogged();
    EXPECT_TRUE(fs::exists(LanguageFolder(C.Folder, 1) / (std::string(C.Unit) + ".hpp")));
  }
}

// The object-like macros that g++ sees through the frame's headers, as the
// library's source includes them.
std::set<std::string> FrameMacros() {
  const fs::path Probe = fs::temp_directory_path() / ("vx_macros_" + std::to_string(getpid()));
  fs::create_directories(Probe);
  WriteAll(Probe / "probe.cpp", "#include <stdlib.h>\n#include \"DGetVars.hpp\"\n");
  const TProcessResult R =
      RunAndCapture("g++",
                    {"-std=c++17", "-dM", "-E", "-x", "c++", "-I" + FrameFolder().string(),
                     (Probe / "probe.cpp").string()},
                    Probe, 600000);
  fs::remove_all(Probe);
  EXPECT_TRUE(R.Ok()) << R.Error << R.Output;
  std::set<std::string> Names;
  std::istringstream In(R.Output);
  const std::regex Define("^#define ([A-Za-z_][A-Za-z0-9_]*)( .*)?$");
  std::smatch M;
  for (std::string Line; std::getline(In, Line);)
    if (std::regex_match(Line, M, Define)) Names.insert(M[1]);
  return Names;
}

TEST(SourceNames, EveryObjectMacroOfTheFrameHeadersIsRefused) {
  const std::set<std::string> Macros = FrameMacros();
  // The headers were read: the frame's own macro and those of the issue's report.
  for (const char* Known : {"EXTERN_C", "M_PI", "RAND_MAX", "EXIT_SUCCESS", "INFINITY"})
    EXPECT_EQ(Macros.count(Known), 1u) << Known;
  int32_t Checked = 0;
  for (const std::string& Name : Macros) {
    if (Name[0] == '_') continue;  // no model name begins with "_"
    ++Checked;
    EXPECT_FALSE(IsSafeIdentifier(Name)) << Name << " would reach g++ as a field";
  }
  EXPECT_GT(Checked, 100);
}

// VxInput's batch build of each kind of fault: exit code not 0, the reason in
// the log, no library, and an old library kept byte for byte.
TEST(SourceNamesBatch, EachFaultEndsTheBuildWithoutALibrary) {
  THarnessTempFolder Work("vx_names_batch");
  const struct {
    const char* Folder;
    std::string Text;
    const char* Language;
    const char* Logged;
    bool OldLibrary;
  } Cases[] = {
      {"typ", SpringModel, "/L0", "Pascal unit \"typE\"", true},
      {"macro", WithIdentifier("M_PI"), "/L1", "identifier \"M_PI\"", false},
      {"number", Replaced(SpringModel, "k*x+c*v", "k*x+1e400*v"), "/L1", "\"1e400\"", false},
      {"constant", WithIdentifier("pi"), "/L1", "identifier \"pi\"", true},
  };
  const std::string OldBytes = std::string("not a library \0 but kept", 24);
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Folder);
    const fs::path Folder = Work.Path() / C.Folder;
    WriteAll(Folder / "input.dat", C.Text);
    if (C.OldLibrary) WriteAll(Folder / "VxTask.so", OldBytes);
    const fs::path Log = Work.Path() / (std::string(C.Folder) + ".log");
    const TProcessResult R = RunAndCapture(
        VX_VXINPUT_BIN, {Folder.string(), "/G", "/C", C.Language, "/F" + Log.string()}, Work.Path(),
        600000);
    ASSERT_TRUE(R.Started) << R.Error;
    EXPECT_FALSE(R.TimedOut || R.Crashed) << R.Error;
    EXPECT_NE(R.ExitCode, 0);
    EXPECT_NE(ReadAll(Log).find(C.Logged), std::string::npos) << ReadAll(Log);
    if (C.OldLibrary)
      EXPECT_EQ(ReadAll(Folder / "VxTask.so"), OldBytes);
    else
      EXPECT_FALSE(fs::exists(Folder / "VxTask.so"));
    EXPECT_FALSE(fs::exists(Folder / "Pascal"));
    EXPECT_FALSE(fs::exists(Folder / "C"));
  }
}

}  // namespace
