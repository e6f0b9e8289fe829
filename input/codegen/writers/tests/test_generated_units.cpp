// The source of real synthesis runs: every unit compiles on its own in both
// languages, the whole library builds and behaves at run time (instances,
// identifiers, constant cells, release), and the operation counts in the
// protocol are those of the DoElement text.
#include <regex>

#include "input/codegen/writers/tests/WriterTestSupport.h"
#include "model/tests/ChainModel.h"
#include "platform/Text.h"

namespace {

const char* const Fixtures[] = {"synth_pendulum", "synth_double_pendulum", "synth_spring_mass",
                                "chain8"};

TEST_F(SourceWriterTest, EveryUnitOfTheFixturesCompilesOnItsOwnInBothLanguages) {
  for (const char* Name : Fixtures) {
    for (int32_t Language : {0, 1}) {
      SCOPED_TRACE(std::string(Name) + (Language == 0 ? " Pascal" : " C++"));
      Prepare(Name, Name);
      ASSERT_TRUE(Run(Name, Language)) << AllLogged();
      const fs::path F = LanguageFolder(Name, Language);
      const std::string Ext = Language == 0 ? ".pas" : ".hpp";
      const std::string N = SourceModelName(Name);
      for (const std::string& Unit : {N + "E", "_T" + N, N + "C", "Cl" + N}) {
        ASSERT_TRUE(fs::exists(F / (Unit + Ext))) << Unit;
        EXPECT_EQ(CompileUnit(F / (Unit + Ext)), "");
      }
      EXPECT_TRUE(fs::exists(F / (Language == 0 ? "VxTask.dpr" : "VxTask.cpp")));
      if (Language == 1) {
        EXPECT_TRUE(fs::exists(F / "VxTask.def"));
      }
    }
  }
}

// Counts of "+"/"-" and "*" per pass of DoElement, read from the text: the
// right-hand side of every assignment in the sub-procedures DoElement<m>_<k>,
// without a leading sign, index texts and the signs of number exponents.
struct TPassCounts {
  std::map<int, std::pair<int, int>> ByPass;
};
TPassCounts CountOperations(const std::string& Text, bool Pascal) {
  TPassCounts C;
  const std::regex Head(Pascal ? R"(procedure DoElement(\d+)_\d+)" : R"(void DoElement(\d+)_\d+)");
  const std::regex Exponent(R"(([0-9.])E[-+])");
  int Pass = 0;
  std::string Statement;
  for (const std::string& Line : SplitLines(Text)) {
    std::smatch M;
    if (std::regex_search(Line, M, Head)) {
      Pass = std::stoi(M[1]);
      continue;
    }
    if (Line.find("DoElement(") != std::string::npos) Pass = 0;  // the routine itself
    if (Pass == 0) continue;
    Statement += Line;
    if (Statement.find(';') == std::string::npos) continue;
    const std::string Op = Pascal ? ":=" : " = ";
    const size_t At = Statement.find(Op);
    if (At != std::string::npos) {
      std::string Rhs = Statement.substr(At + Op.size());
      Rhs.erase(std::remove_if(Rhs.begin(), Rhs.end(), [](char c) { return c == ' '; }), Rhs.end());
      // Index texts and the C++ member arrow are no arithmetic of the model.
      Rhs = std::regex_replace(Rhs, std::regex(R"(\[[^\[\]]*\])"), "[]");
      Rhs = std::regex_replace(Rhs, std::regex("->"), ".");
      if (!Rhs.empty() && Rhs[0] == '-') Rhs.erase(0, 1);
      Rhs = std::regex_replace(Rhs, Exponent, "$1E");
      auto& [Add, Mul] = C.ByPass[Pass];
      for (char c : Rhs) {
        if (c == '+' || c == '-') ++Add;
        if (c == '*') ++Mul;
      }
    }
    Statement.clear();
  }
  return C;
}

std::pair<int, int> ProtocolCounts(const std::vector<std::string>& Protocol,
                                   const std::string& Label) {
  for (const std::string& L : Protocol)
    if (L.rfind("  " + Label, 0) == 0 && L.find("+/- : ") != std::string::npos) {
      const size_t Colon = L.find("+/- : ");
      const size_t Star = L.find("; * :");
      return {std::stoi(L.substr(Colon + 6, Star - Colon - 6)), std::stoi(L.substr(Star + 5))};
    }
  ADD_FAILURE() << "no protocol line " << Label;
  return {-1, -1};
}

TEST_F(SourceWriterTest, PassesSplitIntoManySubProceduresCompile) {
  ElementChunkSize = 50;
  for (int32_t Language : {0, 1}) {
    SCOPED_TRACE(Language);
    Prepare("chain8", "chain8");
    ASSERT_TRUE(Run("chain8", Language)) << AllLogged();
    const fs::path E =
        LanguageFolder("chain8", Language) / (Language == 0 ? "chain8E.pas" : "chain8E.hpp");
    EXPECT_NE(ReadAll(E).find("DoElement1_3"), std::string::npos);
    EXPECT_EQ(CompileUnit(E), "");
  }
  ElementChunkSize = 2000;
}

TEST_F(SourceWriterTest, RerunOfOneModelObjectGivesTheSameCounts) {
  Prepare("chain8", "chain8");
  std::vector<std::string> First, Second;
  ASSERT_TRUE(Run("chain8", 0, &First)) << AllLogged();
  ASSERT_TRUE(Run("chain8", 0, &Second)) << AllLogged();
  EXPECT_EQ(ProtocolCounts(First, "Altogether"), ProtocolCounts(Second, "Altogether"));
}

TEST_F(SourceWriterTest, OperationCountsOfChain8AreThoseOfTheElementText) {
  for (int32_t Language : {0, 1}) {
    SCOPED_TRACE(Language);
    Prepare("chain8", "chain8");
    std::vector<std::string> Protocol;
    ASSERT_TRUE(Run("chain8", Language, &Protocol)) << AllLogged();
    ASSERT_GE(ElementPasses.M, 3);
    ASSERT_EQ(ElementPasses.F, 1);
    ASSERT_EQ(ElementPasses.S, 2);
    const TPassCounts C = CountOperations(ReadAll(LanguageFolder("chain8", Language) /
                                                  (Language == 0 ? "chain8E.pas" : "chain8E.hpp")),
                                          Language == 0);
    auto Pass = [&](int p) {
      auto It = C.ByPass.find(p);
      return It == C.ByPass.end() ? std::pair<int, int>{0, 0} : It->second;
    };
    const auto Kin = Pass(1), For = Pass(2);
    const std::pair<int, int> Mass{Pass(3).first + Pass(4).first + Pass(5).first,
                                   Pass(3).second + Pass(4).second + Pass(5).second};
    EXPECT_EQ(ProtocolCounts(Protocol, "Kinematics"), Kin);
    EXPECT_EQ(ProtocolCounts(Protocol, "Forces"), For);
    EXPECT_EQ(ProtocolCounts(Protocol, "Mass matrix"), Mass);
    EXPECT_EQ(ProtocolCounts(Protocol, "Altogether"),
              (std::pair<int, int>{Kin.first + For.first + Mass.first,
                                   Kin.second + For.second + Mass.second}));
    EXPECT_GT(Kin.second, 0);
    bool Header = false;
    for (const std::string& L : Protocol) Header = Header || L == "      NUMBER OF OPERATIONS";
    EXPECT_TRUE(Header);
  }
}

// The in-memory chain generator of the benchmarks builds the model that
// examples/chain8 holds: its synthesis gives the same element routine and
// the same operation counts as the model read from the file.
TEST_F(SourceWriterTest, ChainGeneratorSynthesizesLikeTheChain8File) {
  Prepare("chain8", "chain8");
  std::vector<std::string> FromFile, FromGenerator;
  ASSERT_TRUE(Run("chain8", 0, &FromFile)) << AllLogged();
  const fs::path Element = LanguageFolder("chain8", 0) / "chain8E.pas";
  const std::string FileElement = ReadAll(Element);
  Model = MakeChainModel(8, "chain8");
  ASSERT_TRUE(Run("chain8", 0, &FromGenerator)) << AllLogged();
  for (const char* Label : {"Kinematics", "Forces", "Mass matrix", "Altogether"})
    EXPECT_EQ(ProtocolCounts(FromGenerator, Label), ProtocolCounts(FromFile, Label)) << Label;
  EXPECT_EQ(ReadAll(Element), FileElement);
}

// The model of the run-time test: two numbers and an identifier computed
// from them and the time.
const char* const ParamModel = R"(with main; version=30 ;
  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; scene=0;
with const;
  cnst=(l, 1, "length");
  cnst=(m, 3, "mass");
  cnst=(t, 0, "no field");
  cnst=(k, m*2+t, "computed");

  with egravity; gravityz=-1;
$ Bodies
with body1; name="bob";
  m=m; ixx=0.01; iyy=0.02; izz=0.03; rcx=0.1; rcz=0.05;

$ Joints
with joint1; name="hinge"; type=rotat; bd1="Base0"; bd2="bob";
  with jnt1dof;
  ro2z=l;
  e1y= 1.; e2y= 1.;
  coord0= 5.E-1;
with end;
)";

TEST_F(SourceWriterTest, TheBuiltLibraryMakesInstancesMovesIdentifiersAndFreesOnce) {
  for (int32_t Language : {0, 1}) {
    SCOPED_TRACE(Language == 0 ? "Pascal" : "C++");
    Prepare("param model", "", ParamModel);
    ASSERT_TRUE(Run("param model", Language)) << AllLogged();
    const fs::path F = LanguageFolder("param model", Language);
    WriteStandInUnits(F, "parammodel", Language);
    const fs::path Lib = F / "VxTask.so";
    std::string Log;
    const bool Built = Language == 0 ? CompilePascalLibrary(F / "VxTask.dpr", Lib, Log)
                                     : CompileCppLibrary(F / "VxTask.cpp", Lib, Log);
    ASSERT_TRUE(Built) << Log;
    TLibHarness H(2, 1);
    ASSERT_TRUE(H.Load(Lib)) << H.LastError();
    H.InitData();
    EXPECT_EQ(H.ProcAs<int32_t (*)()>("VXVer")(), 30);
    auto InPzMem = H.ProcAs<void (*)(int32_t)>("InPzMem");
    auto FreePzMem = H.ProcAs<void (*)(int32_t)>("FreePzMem");
    auto ParCalc = H.ProcAs<void (*)(double, int32_t, double*)>("ParCalc");
    auto GetIdentifiers = H.ProcAs<void (*)(int32_t, double*)>("GetIdentifiers");
    auto GetParamStructure = H.ProcAs<void* (*)(int32_t)>("GetParamStructure");
    H.SubIndx = {1, 2};
    InPzMem(2);
    // The record: l, m, k (t has no field), then the work array.
    struct TRecord {
      double l, m, k;
      double* Work;
    };
    auto* R1 = static_cast<TRecord*>(GetParamStructure(1));
    auto* R2 = static_cast<TRecord*>(GetParamStructure(2));
    ASSERT_NE(R1, nullptr);
    ASSERT_NE(R2, nullptr);
    EXPECT_NE(R1, R2);
    // Constant cells hold the constants of the tree in both instances.
    ASSERT_GT(WorkLength, 0);
    int32_t Checked = 0;
    for (size_t c = 1; c < Constants.size(); ++c) {
      ++Checked;
      bool Found1 = false, Found2 = false;
      for (int32_t i = 0; i < WorkLength; ++i) {
        Found1 = Found1 || R1->Work[i] == Constants[c].Magnitude;
        Found2 = Found2 || R2->Work[i] == Constants[c].Magnitude;
      }
      EXPECT_TRUE(Found1 && Found2) << Constants[c].Magnitude;
    }
    EXPECT_GT(Checked, 0);
    // Identifiers: numbers in, the expression computed and written back.
    std::vector<double> P1 = {0.5, 3.0, -99.0}, P2 = {2.0, 10.0, -99.0};
    ParCalc(0.25, 1, P1.data());
    ParCalc(0.75, 2, P2.data());
    EXPECT_EQ(R1->l, 0.5);
    EXPECT_EQ(R1->m, 3.0);
    EXPECT_DOUBLE_EQ(R1->k, 6.25);
    EXPECT_DOUBLE_EQ(P1[2], 6.25);
    EXPECT_DOUBLE_EQ(R2->k, 20.75);
    std::vector<double> Out(3, 0.0);
    GetIdentifiers(2, Out.data());
    EXPECT_EQ(Out, (std::vector<double>{2.0, 10.0, 20.75}));
    // Freeing twice does nothing the second time; a new table can follow.
    FreePzMem(2);
    FreePzMem(2);
    ParCalc(1.0, 1, P1.data());  // no table: nothing is read or written
    GetIdentifiers(1, Out.data());
    EXPECT_EQ(Out, (std::vector<double>{2.0, 10.0, 20.75}));
    EXPECT_EQ(GetParamStructure(1), nullptr);  // the guard answers nil for no table
    InPzMem(1);
    EXPECT_NE(GetParamStructure(1), nullptr);
    FreePzMem(1);
    // An allocation that fails is caught inside and leaves no table.
    InPzMem(-1);
    EXPECT_EQ(GetParamStructure(1), nullptr);
    FreePzMem(-1);
    EXPECT_EQ(H.MXCSRControl(), TLibHarness::MXCSRControl());
  }
}

}  // namespace
