// The synthesis run as its callers see it: the files it writes, its
// protocol, the inputs it refuses without writing anything, and a failed run
// that leaves nothing behind for the next one.
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/tests/DirectTestSupport.h"
#include "model/ElementaryTransforms.h"
#include "model/ForceLaws.h"
#include "model/JointTransforms.h"
#include "model/Joints.h"

namespace {

// Part may stand anywhere within a logged line, so callers pass a message without the text around
// it. The whole MessageLog is searched: a test with several cases has to clear it, or an earlier
// message would satisfy a later check.
bool LoggedSynthesisdriver(const std::string& Part) {
  for (const std::string& L : *MessageLog)
    if (L.find(Part) != std::string::npos) return true;
  return false;
}

std::string AllLogged() {
  std::string S;
  for (const std::string& L : *MessageLog) S += L + "\n";
  return S;
}

// The description text with Block added before its end.
std::string WithBlock(const std::string& Text, const std::string& Block) {
  // The last "with end;" counts, so Block lands behind the sections already in Text. An empty
  // Block gives Text back unchanged. Text must hold the terminator: without it End is npos and the
  // second substr throws std::out_of_range.
  const size_t End = Text.rfind("with end;");
  return Text.substr(0, End) + Block + Text.substr(End);
}

// Lists files and folders at every depth by their path relative to Folder. The iterator's order is
// unspecified, so the names are sorted to make two listings comparable with ==. Contents are not
// part of the listing.
std::vector<std::string> FolderEntries(const fs::path& Folder) {
  std::vector<std::string> Names;
  for (const auto& E : fs::recursive_directory_iterator(Folder))
    Names.push_back(fs::relative(E.path(), Folder).string());
  std::sort(Names.begin(), Names.end());
  return Names;
}

TEST_F(DirectSynthesisTest, RunWritesItsFilesAndProtocolInBothLanguages) {
  for (int32_t Language : {0, 1}) {
    SCOPED_TRACE(Language);
    Prepare("synth_pendulum");
    const fs::path Folder = Parent / "synth_pendulum";
    // A library from an earlier run is planted first; otherwise the check after the run that it is
    // gone would prove nothing.
    std::ofstream(Folder / "VxTask.so") << "old library";
    std::vector<std::string> Protocol = {"Model synth_pendulum"};
    WriterCalls = 0;
    ASSERT_TRUE(Run("synth_pendulum", 0, Language, &Protocol)) << AllLogged();
    EXPECT_EQ(WriterCalls, 1);
    // An ASSERT, since the fixed indices below reach Protocol[8]. The nine lines are the caller's
    // own first line, four pass names, the time, the equations line and two empty ones; the
    // caller's line must survive the run.
    ASSERT_EQ(Protocol.size(), 9u);
    const std::vector<std::string> Fixed = {"Model synth_pendulum", "  Kinematics", "  Forces",
                                            "  Mass matrix", "  OutputFiles"};
    for (size_t i = 0; i < Fixed.size(); ++i) EXPECT_EQ(Protocol[i], Fixed[i]);
    // rfind with start 0 can match only at position 0, so it tests a prefix. That prefix is 18
    // characters long, which is where the number begins for the substr in the next check;
    // std::stod throws if no number follows.
    EXPECT_EQ(Protocol[5].rfind("  GenerationTime: ", 0), 0u);
    EXPECT_GE(std::stod(Protocol[5].substr(18)), 0.0);
    EXPECT_EQ(Protocol[6], "  Equations : ok");
    EXPECT_EQ(Protocol[7], "");
    EXPECT_EQ(Protocol[8], "");
    // integer.txt: intermediates of the kinematics, no constraint equations.
    EXPECT_GT(Snap.IntermediateCount, 0);
    EXPECT_EQ(FileText(Folder / "integer.txt"),
              std::to_string(Snap.IntermediateCount) + "\n0\n0\n");
    EXPECT_FALSE(fs::exists(Folder / "VxTask.so"));
    EXPECT_FALSE(fs::exists(Parent / "VxTmp"));
    // The constraints unit: the instance selected, only the empty branch 0.
    const std::string Ct = Language == 0 ? FileText(Folder / "Pascal" / "Ctsynth_pendulum.pas")
                                         : FileText(Folder / "C" / "Ctsynth_pendulum.hpp");
    if (Language == 0) {
      for (const char* Line :
           {"unit Ctsynth_pendulum;", "  NoxSt, NoxDll;", "  synth_pendulumC, _Tsynth_pendulum;",
            "procedure  ConstrCalc( _Joint : pointer; _x, _v : VectRPtr; _index : integer; "
            "_isubs : integer ); cdecl; export;",
            "  _ : _synth_pendulumVarPtr;", "  _ := _PzAll[SubIndx[_isubs]];", "  case _index of",
            "    0 : begin", "end."})
        EXPECT_NE(Ct.find(std::string(Line) + "\r\n"), std::string::npos) << Line << "\n" << Ct;
    } else {
      // The SubIndx lookup is the Pascal one shifted for arrays that start at 0: for _isubs = 1
      // Pascal reads SubIndx[1], while C++ reads SubIndx[0] and takes 1 off the value before
      // indexing _PzAll.
      for (const char* Line : {"#include\"NoxSt.hpp\"", "switch( _index )",
                               "case 0 :", "_ = _PzAll[SubIndx[_isubs-1]-1];", "#endif"})
        EXPECT_NE(Ct.find(Line), std::string::npos) << Line << "\n" << Ct;
    }
    EXPECT_TRUE(MessageLog->empty()) << AllLogged();
  }
}

// A linear run: the protocol eqn/linall.pas with its sections as the model
// asks, the units Ct and Lm, and the recounted intermediates in integer.txt.
TEST_F(DirectSynthesisTest, LinearRunWritesProtocolAndUnits) {
  const std::string Chain = ExampleText("chain_linear");
  // The nested finds go from the name s3 to the next "with jnt1dof" and then to the end of that
  // line; the + 1 puts the new line right behind the line break, inside the same joint's block.
  std::string Fixed = Chain;
  // The third slide kept nonlinear: no stiffness, dissipation or static forces.
  Fixed.insert(Fixed.find("\n", Fixed.find("with jnt1dof", Fixed.find("name=\"s3\""))) + 1,
               "  canlinear = false; \n");
  // Sections tells whether the stiffness, dissipation and static force parts must appear in the
  // protocol; an empty Text takes the example called Name.
  struct TCase {
    const char* Name;
    std::string Text;
    bool Sections;
  };
  const std::vector<TCase> Cases = {{"chain_linear", "", true}, {"chain_fixed", Fixed, false}};
  for (const TCase& C : Cases)
    for (int32_t Language : {0, 1}) {
      SCOPED_TRACE(C.Name + std::string(" ") + std::to_string(Language));
      MessageLog->clear();
      Prepare(C.Name, C.Text);
      const fs::path Folder = Parent / C.Name;
      // A second run rewrites the protocol whole.
      fs::create_directories(Folder / "eqn");
      std::ofstream(Folder / "eqn" / "linall.pas") << "left over from an earlier run\n";
      ASSERT_TRUE(Run(C.Name, 0, Language)) << AllLogged();
      const std::string P = FileText(Folder / "eqn" / "linall.pas");
      EXPECT_EQ(P.find("left over"), std::string::npos);
      EXPECT_EQ(P.rfind(std::string(61, '*') + "\r\n", 0), 0u);
      EXPECT_NE(P.find("    MassM^[3]^[3]"), std::string::npos);
      EXPECT_NE(P.find("Полный столбец сил"), std::string::npos);
      // A tree: no constraint section, no constraint equations.
      EXPECT_EQ(P.find("Уравнения связей"), std::string::npos);
      // Comparing the search result with C.Sections checks both directions in one loop:
      // chain_linear must have each of these texts, chain_fixed must have none of them.
      for (const char* Section : {"Матрица жесткостей", "Матрица диссипации", "    C^[1]^[1]",
                                  "    D^[1]^[1]", "    F0^[1]"})
        EXPECT_EQ(P.find(Section) != std::string::npos, C.Sections) << Section;
      const std::string Integer = FileText(Folder / "integer.txt");
      EXPECT_NE(Integer.find("\n0\n0\n"), std::string::npos) << Integer;
      EXPECT_GT(std::stoi(Integer), 0);  // the collected intermediates, recounted
      const std::string Unit = Language == 0 ? "Pascal/" : "C/";
      const std::string Ext = Language == 0 ? ".pas" : ".hpp";
      const std::string Ct = FileText(Folder / (Unit + "Ct" + C.Name + Ext));
      const std::string Lm = FileText(Folder / (Unit + "Lm" + C.Name + Ext));
      EXPECT_NE(Ct.find("LinConstr"), std::string::npos) << Ct;
      EXPECT_EQ(Ct.find("_G["), std::string::npos);  // no statements
      EXPECT_NE(Lm.find("LmCalc"), std::string::npos) << Lm;
      EXPECT_EQ(Language == 1, Lm.find("#endif") != std::string::npos);
    }
}

// One run that must fail: Prepare gets Name and Text, Run gets Method, and Message has to turn up
// in the log. Early defaults to true, so only the rows that fail after VxTmp was set up spell out
// false.
struct TRefusal {
  const char* Name;
  std::string Text;  // empty: the example of that name
  int32_t Method;
  std::string Message;
  bool Early = true;  // refused before anything is written
};

TEST_F(DirectSynthesisTest, RefusedInputsWriteNothing) {
  const std::string Pendulum = ExampleText("synth_pendulum");
  // Several rows build their model from the pendulum text. A further body goes in front of "$
  // Joints", so that it belongs to the bodies section. The zeroaxis row drops the axis keys: the
  // searched text has 19 characters, and skipping 20 removes the one behind it as well. Where a
  // refusal for separate bodies names an element, the inner text is formatted first and then
  // inserted into the outer one.
  const std::vector<TRefusal> Cases = {
      {"synth_pendulum", "", 4, FormatText(LoadString(91241), {"4"})},
      {"synth_pendulum", "", -1, FormatText(LoadString(91241), {"-1"})},
      // Separate bodies are refused for a model with a cut joint, a
      // fictitious joint or a special force, naming the element.
      {"fourbar", "", 1, FormatText(LoadString(91238), {FormatText(LoadString(91247), {"bc"})})},
      {"fict",
       WithBlock(Pendulum.substr(0, Pendulum.find("$ Joints")) +
                     "with body2; name=\"float\"; \n  m=1; ixx=1; iyy=1; izz=1; \n" +
                     Pendulum.substr(Pendulum.find("$ Joints")),
                 "with joint2; name=\"drift\"; type=fict; bd1=\"Base0\"; bd2=\"float\";\n"
                 "  with fict; ez=1; angle=30; x0=0.5;\n"),
       1, FormatText(LoadString(91238), {FormatText(LoadString(91248), {"drift"})})},
      {"sfrc",
       WithBlock(Pendulum,
                 "with sfrc1; name=\"coil\"; type=spring; bd1=\"Base0\"; "
                 "bd2=\"bob\";\n"),
       1, FormatText(LoadString(91238), {FormatText(LoadString(91246), {"coil"})})},
      {"oscillator_linear", "", 2, LoadString(91239)},
      // Method 3 runs its passes, then refuses to write a library.
      {"synth_pendulum", "", 3, LoadString(91240), false},
      {"chain8", "", 3, LoadString(91240), false},
      {"orphan",
       WithBlock(Pendulum.substr(0, Pendulum.find("$ Joints")) +
                     "with body2; name=\"orphan\"; \n  m=1; ixx=1; iyy=1; izz=1; \n" +
                     Pendulum.substr(Pendulum.find("$ Joints")),
                 ""),
       0, "body \"orphan\": no joint of the tree carries the body", false},
      // The separate-bodies records are indexed by body but sized by joint.
      {"orphan1",
       WithBlock(Pendulum.substr(0, Pendulum.find("$ Joints")) +
                     "with body2; name=\"orphan\"; \n  m=1; ixx=1; iyy=1; izz=1; \n" +
                     Pendulum.substr(Pendulum.find("$ Joints")),
                 ""),
       1, "Separate bodies: the model has 2 bodies but only 1 joints", false},
      {"zeroaxis",
       Pendulum.substr(0, Pendulum.find("  e1y= 1.; e2y= 1.;")) +
           Pendulum.substr(Pendulum.find("  e1y= 1.; e2y= 1.;") + 20),
       0, "zero vector of rotation", false},
      // A force element whose body is gone after the translation.
      {"afrc",
       WithBlock(Pendulum,
                 "with afrc1; name=\"push\"; bd1=\"none\"; bd2=\"bob\"; "
                 "bdref=\"Base0\"; \n  fz=0.5; \n"),
       0, "generalized force \"push\": a body of the element is missing", false},
      {"lfrc",
       WithBlock(Pendulum,
                 "with lfrc1; name=\"bushing\"; type=elast; bd1=\"bob\"; "
                 "bd2=\"none\"; \n  fz=-1; ro2z1=0.5; \n"),
       0, "linear force \"bushing\": a body of the element is missing", false},
  };
  for (const TRefusal& C : Cases) {
    SCOPED_TRACE(C.Name + std::string(" ") + std::to_string(C.Method));
    // Text 384 is expected from every row, so without this an earlier row's entry would hide a
    // missing one.
    MessageLog->clear();
    Prepare(C.Name, C.Text);
    const fs::path Folder = Parent / C.Name;
    // Written before the listing is taken, so that Before contains it and the early rows compare
    // equal.
    std::ofstream(Folder / "VxTask.so") << "old library";
    const std::vector<std::string> Before = FolderEntries(Folder);
    std::vector<std::string> Protocol;
    WriterCalls = 0;
    EXPECT_FALSE(Run(C.Name, C.Method, 0, &Protocol));
    // Holds for the late rows too: a run that fails during its passes must not reach the source
    // writer, replace the old library or leave an integer.txt.
    EXPECT_EQ(WriterCalls, 0);
    EXPECT_TRUE(LoggedSynthesisdriver(C.Message)) << AllLogged();
    EXPECT_TRUE(LoggedSynthesisdriver(LoadString(384))) << AllLogged();
    EXPECT_EQ(FileText(Folder / "VxTask.so"), "old library");
    EXPECT_FALSE(fs::exists(Folder / "integer.txt"));
    if (C.Early) {
      // Refused before anything is written.
      EXPECT_EQ(FolderEntries(Folder), Before);
      EXPECT_FALSE(fs::exists(Parent / "VxTmp"));
    } else {
      // Met during the kinematics: VxTmp stays for inspection.
      EXPECT_TRUE(fs::exists(Parent / "VxTmp" / "b_"));
    }
    EXPECT_EQ(std::find(Protocol.begin(), Protocol.end(), "  Equations : ok"), Protocol.end());
  }
}

TEST_F(DirectSynthesisTest, TemporaryFolderThatIsALinkIsRefusedAndUserFilesStay) {
  Prepare("synth_pendulum");
  // The target of the link starts empty, so anything the run wrote through the link would show up
  // there.
  const fs::path Elsewhere = Parent / "elsewhere";
  fs::create_directories(Elsewhere);
  fs::create_directory_symlink(Elsewhere, Parent / "VxTmp");
  EXPECT_FALSE(Run("synth_pendulum"));
  EXPECT_TRUE(LoggedSynthesisdriver(FormatText(LoadString(91233), {(Parent / "VxTmp").string()})))
      << AllLogged();
  EXPECT_TRUE(fs::is_empty(Elsewhere));
  // A VxTmp of the user's with a file of its own keeps that file.
  fs::remove(Parent / "VxTmp");
  // fs::remove above took away the link and not its target, so the name is free for a real folder.
  fs::create_directories(Parent / "VxTmp");
  std::ofstream(Parent / "VxTmp" / "notes.txt") << "mine";
  MessageLog->clear();
  ASSERT_TRUE(Run("synth_pendulum")) << AllLogged();
  EXPECT_EQ(FileText(Parent / "VxTmp" / "notes.txt"), "mine");
  EXPECT_FALSE(fs::exists(Parent / "VxTmp" / "b_"));
}

TEST_F(DirectSynthesisTest, FailedRunLeavesNothingForTheNextRun) {
  // Returns the snapshot together with the texts of both files, because the next run replaces
  // them. Snap is moved from, so it has to be taken again by a later run before it is read.
  auto GoodRun = [&] {
    Prepare("synth_double_pendulum");
    EXPECT_TRUE(Run("synth_double_pendulum")) << AllLogged();
    TSynthSnapshot S = std::move(Snap);
    const fs::path Folder = Parent / "synth_double_pendulum";
    return std::make_tuple(std::move(S), FileText(Folder / "integer.txt"),
                           FileText(Folder / "Pascal" / "Ctsynth_double_pendulum.pas"));
  };
  auto [Fresh, FreshCounts, FreshCt] = GoodRun();
  // A run that fails in the middle of the kinematics.
  const std::string Text = ExampleText("synth_double_pendulum");
  // body3 has no joint, so the run stops with part of its symbolic data already built. The
  // comparisons below would expose any of it that leaked into the next run.
  Prepare("broken", WithBlock(Text.substr(0, Text.find("$ Joints")) +
                                  "with body3; name=\"orphan\"; \n  m=1; ixx=1; iyy=1; izz=1; \n" +
                                  Text.substr(Text.find("$ Joints")),
                              ""));
  EXPECT_FALSE(Run("broken"));
  auto [Again, Counts, Ct] = GoodRun();
  EXPECT_EQ(Counts, FreshCounts);
  EXPECT_EQ(Ct, FreshCt);
  // Equal ids, and not just equal values, show that the numbering started afresh; nodes or
  // constants left from the broken run would shift them.
  EXPECT_EQ(Again.N, Fresh.N);
  EXPECT_EQ(Again.NextId, Fresh.NextId);
  EXPECT_EQ(Again.Nodes, Fresh.Nodes);
  ASSERT_EQ(Again.Constants.size(), Fresh.Constants.size());
  for (size_t i = 0; i < Fresh.Constants.size(); ++i) {
    EXPECT_EQ(Again.Constants[i].Id, Fresh.Constants[i].Id);
    EXPECT_EQ(Again.Constants[i].Magnitude, Fresh.Constants[i].Magnitude);
  }
  // Coordinates count from 1. Mass is compared for j <= i only, its upper triangle; with Dof = 2
  // these are the entries [1][1], [1][2] and [2][2].
  for (int32_t i = 1; i <= Fresh.Dof; ++i) {
    EXPECT_EQ(PolyToText(Again.Column[size_t(i)]), PolyToText(Fresh.Column[size_t(i)]));
    for (int32_t j = 1; j <= i; ++j)
      EXPECT_EQ(PolyToText(Again.Mass[size_t(j)][size_t(i)]),
                PolyToText(Fresh.Mass[size_t(j)][size_t(i)]));
  }
  // The good run removed what the failed one kept.
  EXPECT_FALSE(fs::exists(Parent / "VxTmp"));
}

TEST_F(DirectSynthesisTest, RunWithoutSourceWriterFails) {
  // With no writer the run must fail with a message of its own and leave no integer.txt, so that
  // it cannot pass for a finished one.
  SetModelSourceWriter(nullptr);
  Prepare("synth_pendulum");
  EXPECT_FALSE(Run("synth_pendulum"));
  EXPECT_TRUE(LoggedSynthesisdriver("The library source writer is not installed")) << AllLogged();
  EXPECT_FALSE(fs::exists(Parent / "synth_pendulum" / "integer.txt"));
}

}  // namespace

namespace {

// An exception after the output files were written still fails the run,
// and the old library stays.
TEST_F(DirectSynthesisTest, LateFailureIsAFailure) {
  Prepare("synth_pendulum");
  std::ofstream(Parent / "synth_pendulum" / "VxTask.so") << "old library";
  // Throwing from the inspector stands in for a late error. Run has to catch it, log its text and
  // return false instead of letting it reach the test.
  SetSynthesisInspector([] { throw ESynthesisError("late trouble"); });
  std::vector<std::string> Protocol;
  EXPECT_FALSE(Run("synth_pendulum", 0, 0, &Protocol));
  EXPECT_TRUE(LoggedSynthesisdriver("late trouble")) << AllLogged();
  EXPECT_EQ(FileText(Parent / "synth_pendulum" / "VxTask.so"), "old library");
  EXPECT_EQ(std::find(Protocol.begin(), Protocol.end(), "  Equations : ok"), Protocol.end());
  // The next run is whole.
  SetSynthesisInspector([this] { Snap.Take(); });
  EXPECT_TRUE(Run("synth_pendulum")) << AllLogged();
  EXPECT_TRUE(Snap.Taken);
}

}  // namespace
