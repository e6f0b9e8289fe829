// The all-in-one, equations and kinematics writers on synthesis states filled
// by hand: the mass-matrix profile, the blocks of AllCalc around the passes,
// time functions with a duplicate, force laws summed by code, and the empty
// case labels that Pascal needs.
#include <cerrno>
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "input/codegen/writers/tests/WriterTestSupport.h"
#include "input/synthesis/ExpressionText.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/SynthesisWork.h"
#include "platform/SystemText.h"

namespace {

class LaterUnitTest : public HandSynthesisTest {
 protected:
  void SetUp() override {
    HandSynthesisTest::SetUp();
    SynthesisState.SyntBodies.push_back(std::make_unique<TSBody>());
    ElementPasses = TElementPasses{};
  }
  // A mass matrix of n coordinates with the entries (row, column) present.
  static void MassPattern(int32_t n, const std::vector<std::pair<int32_t, int32_t>>& Present) {
    SynthesisState.DofCount = n;
    auto& MM = SynthesisWork.SyntMassMatrix;
    MM.assign(size_t(n) + 1, std::vector<Poly>(size_t(n) + 1));
    for (auto [r, c] : Present) MM[size_t(c)][size_t(r)] = PolyMonomial(1, 1, 1.0);
  }
};

TEST_F(LaterUnitTest, MassProfileOfPresentEntries) {
  struct TCase {
    const char* Name;
    int32_t n;
    std::vector<std::pair<int32_t, int32_t>> Present;
    const char* Text;
  };
  const TCase Cases[] = {
      {"no coordinates", 0, {}, ""},
      {"diagonal", 3, {{1, 1}, {2, 2}, {3, 3}}, "1\n2\n3\n1\n2\n3\n"},
      {"full 3x3", 3, {{1, 1}, {2, 1}, {3, 1}, {2, 2}, {3, 2}, {3, 3}}, "3\n3\n3\n1\n1\n1\n"},
      {"one off-diagonal", 3, {{1, 1}, {2, 2}, {3, 3}, {3, 1}}, "3\n2\n3\n1\n2\n1\n"},
      {"empty diagonal counts", 2, {{2, 1}}, "2\n2\n1\n1\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    MassPattern(C.n, C.Present);
    const fs::path F = Folder / "MassIndx.txt";
    std::ofstream(F) << "old text\n";
    WriteMassIndex(F.string());
    EXPECT_EQ(ReadAll(F), C.Text);
  }
}

TEST_F(LaterUnitTest, AllCalcBlocksAroundThePasses) {
  TSynthesisState& S = SynthesisState;
  MassPattern(1, {{1, 1}});
  struct TCase {
    const char* Name;
    int32_t M, F, S;
    bool Linear;
    // The order of the markers in the text, and markers that must be absent.
    std::vector<std::string> Order, Absent;
  };
  const TCase Cases[] = {
      {"chain",
       4,
       1,
       2,
       false,
       {"KinemCalculation", "DoElement( _x, _v, 1", "ForcesCalculation", "_code = -1",
        "DoElement( _x, _v, 2", "MassMatrixCalculation", "_code = -2", "DoElement( _x, _v, 3",
        "DoElement( _x, _v, 4", "UserCalc"},
       {}},
      {"F and S zero",
       2,
       0,
       0,
       false,
       {"KinemCalculation", "TimeFuncCalc", "ForcesCalculation", "ForceFuncCalc",
        "MassMatrixCalculation", "DoElement( _x, _v, 1", "DoElement( _x, _v, 2"},
       {}},
      {"linear",
       2,
       1,
       0,
       true,
       {"KinemCalculation", "DoElement( _x, _v, 1", "ForcesCalculation"},
       {"MassMatrixCalculation", "UserCalc"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    S.OutputLanguage = 1;
    S.LinearModel = C.Linear;
    ElementPasses.M = C.M;
    ElementPasses.F = C.F;
    ElementPasses.S = C.S;
    WriteAllCalcUnit(nullptr);
    const std::string T = Unit("Alm");
    size_t At = 0;
    for (const std::string& Mark : C.Order) {
      const size_t p = T.find(Mark, At);
      ASSERT_NE(p, std::string::npos) << Mark << "\n" << T;
      At = p;
    }
    for (const std::string& Mark : C.Absent) EXPECT_EQ(T.find(Mark), std::string::npos) << Mark;
  }
}

TEST_F(LaterUnitTest, TimeFunctionsSkipDuplicatesAndTablesCountFromZero) {
  TSynthesisState& S = SynthesisState;
  auto Add = [&](int32_t Kind, const std::string& Name, bool Duplicate) {
    auto F = std::make_unique<TTimeFunctionS>();
    F->Kind = Kind;
    F->Name = Name;
    F->Duplicate = Duplicate;
    S.TimeFunctions.push_back(std::move(F));
  };
  Add(0, "sin(2*t)", false);
  Add(1, "drive", false);
  Add(1, "drive", true);
  Add(3, "", false);
  for (int32_t L : {0, 1}) {
    S.OutputLanguage = L;
    WriteAllCalcUnit(nullptr);
    const std::string T = Unit("Alm");
    EXPECT_NE(T.find("_timefunc1_2"), std::string::npos) << T;
    EXPECT_NE(T.find("drive( _isubs, t"), std::string::npos) << T;
    EXPECT_EQ(T.find("_timefunc3"), std::string::npos) << T;  // the duplicate leaves a gap
    EXPECT_NE(T.find("GetTFunctionFromFile( _isubs, 0"), std::string::npos) << T;
  }
  // A function the differentiation does not know ends the synthesis.
  S.TimeFunctions.clear();
  Add(0, "nofunc(t)", false);
  EXPECT_THROW(WriteAllCalcUnit(nullptr), ESynthesisError);
}

TEST_F(LaterUnitTest, PiecewiseTimeFunctionsNestInElseBranches) {
  TSynthesisState& S = SynthesisState;
  struct Case {
    std::vector<std::string> Bounds, Texts;
    int32_t Ifs;            // conditions written (the last piece has none)
    std::string LastPiece;  // the value statement of the last piece
  } Cases[] = {
      {{"1", "2", "3"}, {"t", "2*t", "7"}, 2, "_timefunc1 = 7"},
      {{"5"}, {"t*t"}, 0, "_timefunc1 = t*t"},
      {{}, {}, 0, "_timefunc1 = 0"},  // an empty schedule is 0
  };
  for (const Case& C : Cases) {
    S.TimeFunctions.clear();
    auto F = std::make_unique<TTimeFunctionS>();
    F->Kind = 2;
    F->PieceBounds = C.Bounds;
    F->PieceTexts = C.Texts;
    S.TimeFunctions.push_back(std::move(F));
    S.OutputLanguage = 1;
    WriteAllCalcUnit(nullptr);
    const std::string T = Unit("Alm");
    size_t Ifs = 0;
    for (size_t p = T.find("if( t < "); p != std::string::npos; p = T.find("if( t < ", p + 1))
      ++Ifs;
    EXPECT_EQ(Ifs, size_t(C.Ifs)) << T;
    EXPECT_NE(T.find(C.LastPiece), std::string::npos) << T;
    // The Pascal text nests the same way and closes every block.
    S.OutputLanguage = 0;
    WriteAllCalcUnit(nullptr);
    const std::string P = Unit("Alm");
    size_t Elses = 0;
    for (size_t p = P.find("end else begin"); p != std::string::npos;
         p = P.find("end else begin", p + 1))
      ++Elses;
    EXPECT_EQ(Elses, size_t(C.Ifs)) << P;
  }
  S.TimeFunctions.clear();
}

TEST_F(LaterUnitTest, KinematicsUnitEmptyLabelsAndForceLawsByCode) {
  TSynthesisState& S = SynthesisState;
  S.BodyCount = 0;
  S.JointCount = 0;
  auto Law = [&](int32_t Id, const std::string& Text) {
    auto F = std::make_unique<TForceFunction>();
    F->Kind = 0;
    F->Name = Text;
    F->ForceId = Id;
    S.ForceFunctions.push_back(std::move(F));
  };
  for (int32_t L : {0, 1}) {
    SCOPED_TRACE(L);
    S.OutputLanguage = L;
    S.ForceFunctions.clear();
    Law(4, "2*x");
    Law(7, "v");
    Law(4, "  ");
    WriteKinematicsUnit(nullptr);
    const std::string T = Unit("_Km");
    // Laws of one code are summed in list order; a blank law counts 0.
    EXPECT_NE(T.find(L == 0 ? "+(2*_x)+(0)" : "+(2.0*_x)+(0)"), std::string::npos) << T;
    EXPECT_NE(T.find("+(_v)"), std::string::npos) << T;
    for (const auto& F : S.ForceFunctions) EXPECT_EQ(F->Flag, 1);
    // Without bodies, joints and forces every routine still has a label.
    const std::string Case = L == 0 ? "case _index of" : "switch( _index )";
    size_t p = 0;
    int32_t Cases = 0;
    while ((p = T.find(Case, p)) != std::string::npos) {
      ++Cases;
      const std::string After = T.substr(p, 80);
      EXPECT_NE(After.find(L == 0 ? "0 :" : "case 0 :"), std::string::npos) << After;
      ++p;
    }
    EXPECT_EQ(Cases, 15);
  }
}

// The direct method's per-body files feed the body matrices: a body whose
// file is missing ends the writing as an input/output failure naming the
// file, never with an empty branch for the body.
TEST_F(LaterUnitTest, AMissingBodyFileOfTheDirectMethodIsAnInputOutputFailure) {
  TSynthesisState& S = SynthesisState;
  TSynthesisWork& W = SynthesisWork;
  S.BodyCount = 1;
  S.JointCount = 0;
  S.SynthesisMethod = 0;
  S.SyntBodies.clear();
  for (int i = 0; i < 2; ++i) S.SyntBodies.push_back(std::make_unique<TSBody>());
  const fs::path B = Folder / "B_1", D = Folder / "D_1";
  W.BFiles = {Folder / "B_0", B};
  W.DFiles = {Folder / "D_0", D};
  for (const fs::path& Missing : {B, D}) {
    SCOPED_TRACE(Missing.filename().string());
    std::ofstream(B) << "";
    std::ofstream(D) << "";
    fs::remove(Missing);
    try {
      WriteKinematicsUnit(nullptr);
      ADD_FAILURE() << "no failure";
    } catch (const ESynthesisError& E) {
      // The table's text with the file and the system's reason.
      EXPECT_NE(std::string(E.what()).find(
                    FormatText(LoadString(93811), {Missing.string(), SystemErrorText(ENOENT)})),
                std::string::npos)
          << E.what();
    }
  }
  // Both files there (a body with no coordinates writes them empty): written.
  std::ofstream(B) << "";
  std::ofstream(D) << "";
  EXPECT_NO_THROW(WriteKinematicsUnit(nullptr));
  S.SyntBodies.clear();
  S.BodyCount = 0;
  W.BFiles.clear();
  W.DFiles.clear();
}

}  // namespace
