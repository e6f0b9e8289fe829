// The text of each writer in both languages for the cases that matter:
// names, export lists, the instance record, constant cells, the passes of
// DoElement with their split and counts, and the user unit across reruns.
#include <algorithm>
#include <charconv>
#include <random>
#include <regex>

#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "input/codegen/writers/tests/WriterTestSupport.h"
#include "input/synthesis/ExpressionText.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/SynthesisWork.h"
#include "model/Subsystems.h"
#include "platform/Text.h"

namespace {

// A synthesis state filled by hand: symbols a, b, c and the unit name m.
class WriterTextTest : public HandSynthesisTest {
 protected:
  // Fills the parts of the shared SynthesisState that the writers under test read. That state and
  // the two globals at the end outlive a test, so each test starts from known values here.
  void SetUp() override {
    HandSynthesisTest::SetUp();
    TSynthesisState& S = SynthesisState;
    // Symbol slots count from 1, so a factor or sum id of 1, 2 or 3 in the tests below stands for
    // a, b or c.
    S.Engine.SymbolNames[1].assign(1, 'a');
    S.Engine.SymbolNames[2].assign(1, 'b');
    S.Engine.SymbolNames[3].assign(1, 'c');
    // The ids 1 to 3 belong to the symbols, so the first AddNode gets id 4. The cell of an
    // intermediate follows from its id: s5 is _._[2] in Pascal, where cells count from 1, and
    // _->_[1] in C++.
    S.Engine.FactorTree.NextIntermediateId = 3;
    S.ModelType = 0;
    WorkArrayLength = 0;
    ElementChunkSize = 2000;
  }
  // Puts back what a test may have changed outside the fixture, in particular the chunk size,
  // which some tests cut to 1 or 3 and which would split the routines of later tests.
  void TearDown() override {
    SynthesisState.ProtocolLines.clear();
    ElementChunkSize = 2000;
    HandSynthesisTest::TearDown();
  }
  // The language is part of the shared state and not an argument of the writers, so it has to be
  // set before each writer call and before PolyToText.
  static void Language(int32_t L) { SynthesisState.OutputLanguage = L; }
  // Appends a node to the tree: a product of Factors or a signed sum.
  static void AddNode(const std::vector<int32_t>& Factors, const std::vector<int32_t>& SumIds = {},
                      const std::vector<int32_t>& Signs = {}) {
    TFactorTree& T = SynthesisState.Engine.FactorTree;
    FactorNode* N = T.NewNode();
    // The counter is raised before it is used, so ids follow the order of the calls: 4, 5, 6 and
    // so on. The tests rely on this when a node names an earlier one by its number.
    N->Id = ++T.NextIntermediateId;
    // An empty SumIds chooses a product, so a sum is given as AddNode({}, ids, signs) and its
    // Factors are not used.
    if (SumIds.empty()) {
      N->Kind = FactorNodeProduct;
      N->Factors = Factors;
    } else {
      N->Kind = FactorNodeSum;
      N->SumIds = SumIds;
      N->SumSigns = Signs;
    }
    // The first node becomes the head of the list; a later one is hung on the old last node.
    // SetLast comes after this, because the old last node is still needed for the link.
    if (T.LastNode() == nullptr)
      T.FactorNodeList = N;
    else
      T.LastNode()->Next = N;
    T.SetLast(N);
  }
};

// Joins the lines with CR LF, also after the last one. A search for the result therefore matches
// only complete, adjacent lines with the line ends the writers produce, except that the first line
// may begin in the middle of a longer one.
std::string Lines(std::initializer_list<const char*> L) {
  std::string S;
  for (const char* l : L) S += std::string(l) + "\r\n";
  return S;
}

// Blanks are dropped, other characters that cannot stand in a name become "_", and a leading digit
// gets a "_" in front. The two bytes of the UTF-8 letter give a single "_", and " 9 a b" shows
// that the digit rule looks at the text after the blanks are gone: "9ab" becomes "_9ab".
TEST(SourceModelNameTest, KeepsValidNamesAndMapsTheRest) {
  const std::pair<const char*, const char*> Cases[] = {
      {"chain", "chain"},  {"my chain", "mychain"},
      {"a-b.c", "a_b_c"},  {"2link", "_2link"},
      {"q\"x;y", "q_x_y"}, {"Pendel \xC3\xA4x", "Pendel_x"},
      {" 9 a b", "_9ab"},  {"Under_Score1", "Under_Score1"}};
  for (auto [In, Out] : Cases) EXPECT_EQ(SourceModelName(In), Out) << In;
  // With the blanks dropped nothing is left to name a unit by, so both a blank and an empty name
  // end in an error instead of an empty unit name.
  EXPECT_THROW(SourceModelName("   "), ESynthesisError);
  EXPECT_THROW(SourceModelName(""), ESynthesisError);
}

TEST(ConstantTextTest, ShortestTextThatReadsBackInTheFormsOfBothLanguages) {
  // The columns are the value, its Pascal text and its C++ text. They differ only for a whole
  // number without an exponent: C++ gets "2.0", since a plain 2 would be an integer literal there
  // and a quotient of two such literals would be cut to a whole number. 1E20 already reads as a
  // floating-point literal and needs no ".0".
  const std::tuple<double, const char*, const char*> Cases[] = {
      {0.0125, "0.0125", "0.0125"},
      {4.9e-12, "4.9E-12", "4.9E-12"},
      {2, "2", "2.0"},
      {0.1, "0.1", "0.1"},
      {1e20, "1E20", "1E20"},
      {1e-5, "0.00001", "0.00001"},
      {123456.5, "123456.5", "123456.5"},
      {1.0 / 3, "0.3333333333333333", "0.3333333333333333"}};
  for (auto [X, Pascal, Cpp] : Cases) {
    EXPECT_EQ(ConstantText(X, olPascal), Pascal);
    EXPECT_EQ(ConstantText(X, olCpp), Cpp);
  }
  // Every magnitude reads back to the same double (15 digits would not).
  std::mt19937_64 R(7);
  // A mantissa from 1 to 10 times a power of ten from -30 to 30 spreads the samples over the
  // magnitudes; a plain uniform range would give almost only large values. The fixed seed makes a
  // failure repeatable.
  std::uniform_real_distribution<double> Mantissa(1, 10);
  std::uniform_int_distribution<int> Exponent(-30, 30);
  for (int i = 0; i < 2000; ++i) {
    const double X = Mantissa(R) * std::pow(10.0, Exponent(R));
    const std::string T = ConstantText(X, olCpp);
    double Back = 0;
    // from_chars reads independently of the locale and rounds correctly, so the exact comparison
    // below tests the text and not the reader.
    std::from_chars(T.data(), T.data() + T.size(), Back);
    ASSERT_EQ(Back, X) << T;
  }
}

TEST(LibraryExportsTest, ListsByMethodLinearityAndModelType) {
  const TVXStrings Common = LibraryExports(2, false, false, false);
  // The arguments are the method, then the flags for a linear model, for surface graphics and for
  // a railway model. The total catches a routine that is added or lost without being named in the
  // cases below.
  EXPECT_EQ(Common.size(), 31u);  // composite bodies, not linear: 31 routines
  struct TCase {
    int32_t Method;
    bool Linear, ZGO, Railway;
    std::vector<std::string> In, Out;
  };
  const TCase Cases[] = {
      {0,
       false,
       false,
       false,
       {"EqCalc", "DBCalc", "SMatrCalc", "ConstrCalc"},
       {"RijCalc", "LmCalc", "ArtBodyCalc", "ArtBodiesCalc"}},
      {1,
       false,
       false,
       false,
       {"MassMCalc", "SMatrCalc", "RijCalc", "ArtBodyCalc", "ArtBodiesCalc"},
       {"EqCalc", "DBCalc"}},
      {2, true, false, false, {"LinConstr", "LmCalc", "UserConCalc"}, {"ConstrCalc"}},
      {2, false, true, true, {"ZGraphicElementFunctions", "TrackStiffness"}, {}}};
  for (const TCase& C : Cases) {
    const TVXStrings L = LibraryExports(C.Method, C.Linear, C.ZGO, C.Railway);
    // In holds routines that must be exported for the combination, Out those that must be missing.
    // For example, the linear case has LinConstr in place of ConstrCalc.
    for (const auto& n : C.In) EXPECT_NE(std::find(L.begin(), L.end(), n), L.end()) << n;
    for (const auto& n : C.Out) EXPECT_EQ(std::find(L.begin(), L.end(), n), L.end()) << n;
    EXPECT_EQ(L.front(), "VXVer");
    // The railway routines come after the surface function, so the railway flag is asked first:
    // the last case sets both flags and must end with TrackProfile, although
    // ZGraphicElementFunctions is in its list too.
    EXPECT_EQ(L.back(), C.Railway ? "TrackProfile"
                        : C.ZGO   ? "ZGraphicElementFunctions"
                                  : "ControlPanelMessage");
  }
}

TEST_F(WriterTextTest, ProjectUsesListDllInitDataAndExportEnd) {
  TSynthesisState& S = SynthesisState;
  // Method 1 of a railway model: the uses clause goes from Ctm straight to Alm, without the Eqm
  // unit that method 0 lists below, and the railway parameters and track routines appear.
  S.SynthesisMethod = 1;
  S.ModelType = 1;
  Language(olPascal);
  WriteLibraryProject();
  const std::string P = ReadAll(Folder / "Pascal" / "VxTask.dpr");
  EXPECT_NE(
      P.find(Lines({"library VxTask;", "", "uses", "  NoxDll, Clm, _Km, Ctm, Alm, mC, DGetVars;"})),
      std::string::npos)
      << P;
  EXPECT_NE(P.find("    RwDllParameters := DllRec.RwDllPar;\r\n"), std::string::npos);
  EXPECT_NE(P.find("    GetVarsProc := VXProcAt( DllRec.GetVarsProcPtr );\r\n"), std::string::npos);
  EXPECT_NE(P.find("    CommonDataSource := DllRec.CommonDataSource;\r\n"), std::string::npos);
  EXPECT_NE(P.find(Lines({"  TrackStiffness,", "  TrackProfile;", "begin", "end."})),
            std::string::npos)
      << P;

  // The same state is turned into method 0 of a linear model that is no railway. Eqm and Lmm join
  // the includes, and the railway parameters have to disappear.
  S.SynthesisMethod = 0;
  S.ModelType = 0;
  S.LinearModel = true;
  Language(olCpp);
  WriteLibraryProject();
  const std::string C = ReadAll(Folder / "C" / "VxTask.cpp");
  EXPECT_NE(
      C.find(Lines({"#include\"NoxDll.hpp\"", "#include\"Clm.hpp\"", "#include\"_Km.hpp\"",
                    "#include\"Ctm.hpp\"", "#include\"Eqm.hpp\"", "#include\"Alm.hpp\"",
                    "#include\"mC.hpp\"", "#include\"Lmm.hpp\"", "#include\"DGetVars.hpp\""})),
      std::string::npos)
      << C;
  EXPECT_NE(C.find("GetVarsProc = VXProcAt( DllRec.GetVarsProcPtr );"), std::string::npos);
  EXPECT_EQ(C.find("RwDllParameters"), std::string::npos);
  const std::string Def = ReadAll(Folder / "C" / "VxTask.def");
  // rfind with start position 0 can match only at the very beginning, so this requires the .def
  // file to open with these lines and not just to contain them.
  EXPECT_EQ(
      Def.rfind(Lines({"LIBRARY VxTask", "EXPORTS", "  VXVer", "  VXModelInfo", "  ParCalc"}), 0),
      0u)
      << Def;
  EXPECT_NE(Def.find(Lines({"  LinConstr", "  LmCalc", "  SingleAFrcCalc"})), std::string::npos);
}

TEST_F(WriterTextTest, TypesUnitsWithoutWorkArrayAndWithConstants) {
  TSynthesisState& S = SynthesisState;
  S.JointCoordCount = 2;
  // Entry 0 is not used, since coordinates count from 1. Coordinate 1 refers to symbol 1 and gets
  // no extra fields; the -1 of coordinate 2 brings the sine and cosine fields _s2 and _c2 into the
  // record.
  S.CoordSymbols = {0, 1, -1};  // coordinate 2 is an angle
  for (int32_t L : {olPascal, olCpp}) {
    Language(L);
    // Set again in each pass, because a length above 0 would make the writer add the code that
    // allocates and frees the work array.
    WorkArrayLength = 0;
    WriteTypesUnits(nullptr);
    const std::string T = Unit("_Tm"), C = Unit("mC");
    if (L == olPascal) {
      EXPECT_NE(
          T.find(Lines({"  _mVars = record", "    _, _ap : VectRPtr;", "    _s2, _c2 : real_;",
                        "  end;", "  _mVarPtr = ^_mVars;", "  _PzPtr = ^_PzArr;",
                        "  _PzArr = array[1..NSubsMax] of _mVarPtr;"})),
          std::string::npos)
          << T;
    } else {
      EXPECT_NE(T.find(Lines({"struct _mVars", " {", "  VectRPtr _, _ap;", "  real_ _s2, _c2;",
                              " };", "typedef _mVars*  _mVarPtr;", "typedef _mVarPtr* _PzPtr;"})),
                std::string::npos)
          << T;
    }
    // No work array: neither allocated nor released.
    EXPECT_EQ(C.find("sizeof(real_)"), std::string::npos) << C;
    // The tail of a call whose last argument is the work array pointer, as in VXFreeMem(
    // _PzAll[i]._ ). The allocation is covered by the search for sizeof(real_) above.
    EXPECT_EQ(C.find(L == olPascal ? "._ )" : "->_ )"), std::string::npos) << C;
  }
  // With a work array and two constants after the head record.
  S.Engine.FactorTree.ConstantList = {{0.0, 0}, {0.0125, 5}, {4.9e-12, 6}};
  WorkArrayLength = 4;
  Language(olPascal);
  WriteTypesUnits(nullptr);
  std::string C = Unit("mC");
  EXPECT_NE(C.find("_PzAll[i]._ := VXGetMem( 4*sizeof(real_) );"), std::string::npos) << C;
  EXPECT_NE(C.find(Lines({"      _._[2] := 0.0125;", "      _._[3] := 4.9E-12;", "    end;"})),
            std::string::npos)
      << C;
  EXPECT_EQ(C.find("_._[0]"), std::string::npos);
  EXPECT_NE(C.find("VXFreeMem( _PzAll[i]._ );"), std::string::npos);
  Language(olCpp);
  WriteTypesUnits(nullptr);
  C = Unit("mC");
  EXPECT_NE(C.find("_->_[1] = 0.0125;"), std::string::npos) << C;
  // The instance array counts from 0 in C++, so instance i is at i-1, while the Pascal text above
  // uses i itself.
  EXPECT_NE(C.find("_PzAll[i-1]->_ = VXGetMem( 4*sizeof(real_) );"), std::string::npos) << C;
}

// With no statements all three pass numbers are 0, yet the element routine still has to contain a
// branch for label 0, so that a call with that label finds one.
TEST_F(WriterTextTest, ElementUnitEmptyTreeGivesLabelZero) {
  for (int32_t L : {olPascal, olCpp}) {
    Language(L);
    WriteElementUnit();
    EXPECT_EQ(ElementPasses.M, 0);
    EXPECT_EQ(ElementPasses.F, 0);
    EXPECT_EQ(ElementPasses.S, 0);
    const std::string E = Unit("mE");
    EXPECT_NE(E.find(L == olPascal ? Lines({"    0 : begin", "    end;"})
                                   : Lines({"    case 0 :", "     {", "      break;"})),
              std::string::npos)
        << E;
  }
}

TEST_F(WriterTextTest, ElementUnitPassesSplitAndCounts) {
  TSynthesisState& S = SynthesisState;
  // Kinematics: s4 = a*b, s5 = a*s4*c; forces: s6 = s5-c+1; factors: s7 = b*b.
  AddNode({1, 2});
  AddNode({1, 4, 3});
  // In a sum the id 0 stands for the constant 1. With the signs 1, -1, 1 the ids 5, 3, 0 read s5 -
  // c + 1.
  AddNode({}, {5, 3, 0}, {1, -1, 1});
  AddNode({2, 2});
  // These two ids cut the list into passes: up to 5 is kinematics, 6 is forces, and s7 beyond them
  // holds a factor of the mass matrix.
  S.LastKinIntermediate = 5;
  S.LastIntermediate = 6;
  S.DofCount = 2;
  // Rows and columns count from 1, so two degrees of freedom need a size of 3.
  SynthesisWork.SyntMassMatrix.assign(3, std::vector<Poly>(3));
  SynthesisWork.SyntMassMatrix[1][1] = PolySymbolTerm(7, 1);
  PolyScale(SynthesisWork.SyntMassMatrix[1][1], 2.0);
  // The entry is stored in row 1, column 2, but the generated code assigns it to row 2, column 1,
  // as the expected texts below show.
  SynthesisWork.SyntMassMatrix[1][2] = PolySymbolTerm(6, -1);
  // One statement per routine: the two kinematic statements become DoElement1_1 and DoElement1_2,
  // and the two mass matrix entries DoElement4_1 and DoElement4_2.
  ElementChunkSize = 1;
  for (int32_t L : {olPascal, olCpp}) {
    Language(L);
    // The writer appends its operation counts to the protocol, so without this the second language
    // would be compared with the lines of both.
    S.ProtocolLines.clear();
    WriteElementUnit();
    // The label of the mass matrix pass. It is 4 because kinematics, forces and factors each take
    // a label before it, and it must agree with the branch "4" searched for below.
    EXPECT_EQ(ElementPasses.M, 4);
    EXPECT_EQ(ElementPasses.F, 1);
    EXPECT_EQ(ElementPasses.S, 2);
    const std::string E = Unit("mE");
    if (L == olPascal) {
      EXPECT_NE(E.find(Lines({"procedure DoElement1_2( _x, _v : VectRPtr; _isubs : integer; _ : "
                              "_mVarPtr );",
                              "", "begin", "  _._[2] := a*_._[1]*c;", "end;"})),
                std::string::npos)
          << E;
      EXPECT_NE(E.find("  _._[3] := _._[2]-c+1;"), std::string::npos);
      EXPECT_NE(E.find("  _lMassMatrix[1, 1] := 2*_._[4];"), std::string::npos);
      EXPECT_NE(E.find("  _lMassMatrix[2, 1] := -_._[3];"), std::string::npos);
      EXPECT_NE(E.find(Lines({"    1 : begin", "      DoElement1_1( _x, _v, _isubs, _ );",
                              "      DoElement1_2( _x, _v, _isubs, _ );", "    end;"})),
                std::string::npos)
          << E;
      EXPECT_NE(E.find(Lines({"    4 : begin", "      DoElement4_1( _x, _v, _isubs, _ );",
                              "      DoElement4_2( _x, _v, _isubs, _ );", "    end;"})),
                std::string::npos);
    } else {
      EXPECT_NE(E.find("  _->_[1] = a*_->_[0]*c;"), std::string::npos) << E;
      EXPECT_NE(E.find("  _lMassMatrix[0][0] = 2.0*_->_[3];"), std::string::npos) << E;
      EXPECT_NE(E.find("  _lMassMatrix[1][0] = -_->_[2];"), std::string::npos) << E;
      EXPECT_NE(E.find("void DoElement1_2( VectRPtr _x, VectRPtr _v, integer _isubs, _mVarPtr _ )"),
                std::string::npos);
    }
    // Kinematics a*b, a*s4*c: 3 *; forces s5-c+1: 2 +/-; mass matrix 2*s7: 1 *.
    const std::vector<std::string> Want = {
        "      NUMBER OF OPERATIONS", "  Kinematics   +/- : 0; * :3",
        "  Forces       +/- : 2; * :0", "  Mass matrix  +/- : 0; * :2",
        "  Altogether   +/- : 2; * :5"};
    // The product b*b of s7 is counted with the mass matrix, which together with 2*s7 makes the 2
    // there and 3 + 2 = 5 altogether. The leading minus of -s6 is no operation. The counts must
    // not depend on the language or on the split.
    EXPECT_EQ(S.ProtocolLines, Want);
  }
}

// Intermediate variables become locals of the routine that assigns them only
// when no other routine and no text outside DoElement reads them.
TEST_F(WriterTextTest, ElementUnitLocalsOnlyForCellsNoOtherTextReads) {
  TSynthesisState& S = SynthesisState;
  // Routine 1_1: s4 = a*b, s5 = s4*c, s6 = s5+a; routine 1_2: s7 = s4*s4.
  AddNode({1, 2});
  AddNode({4, 3});
  AddNode({}, {5, 1}, {1, 1});
  AddNode({4, 4});
  // Both limits at the last id put all four nodes into the kinematics pass, so there is neither a
  // force nor a factor pass and the mass matrix gets label 2.
  S.LastKinIntermediate = 7;
  S.LastIntermediate = 7;
  S.DofCount = 1;
  SynthesisWork.SyntMassMatrix.assign(2, std::vector<Poly>(2));
  SynthesisWork.SyntMassMatrix[1][1] = PolySymbolTerm(7, 1);  // read by routine 2_1
  // Three statements per routine put s4, s5 and s6 into 1_1 and leave s7 for 1_2. This makes s4 a
  // value that crosses a routine border, while s5 stays within one.
  ElementChunkSize = 3;
  Language(olCpp);
  // This shared record notes which intermediates are read by text outside the element unit. It
  // must be empty before the first writing, or earlier reads would keep cells that could be
  // locals.
  IntermediateRefsRead.clear();
  WriteElementUnit();  // its own statements are no outside reads
  EXPECT_TRUE(std::all_of(IntermediateRefsRead.begin(), IntermediateRefsRead.end(),
                          [](char C) { return C == 0; }));
  EXPECT_EQ(Unit("mE").find("_w"), std::string::npos);
  // Not only a check: making the text enters s6 in IntermediateRefsRead, and this is what keeps s6
  // a cell in the writing below.
  EXPECT_EQ(PolyToText(PolySymbolTerm(6, 1)), "_->_[2]");  // another unit reads s6
  for (int32_t L : {olPascal, olCpp}) {
    Language(L);
    S.ProtocolLines.clear();
    // Given the record of outside reads, the writer may use locals. Only s5 qualifies and becomes
    // _w2: s4 is read by 1_2, s7 by 2_1, and s6 was read from outside. The number of the local is
    // the id minus 3 in both languages, also where the C++ cell would be _[1].
    WriteElementUnitText(&IntermediateRefsRead);
    // This second writing must not report the operation counts again, since WriteElementUnit has
    // already done so.
    EXPECT_TRUE(S.ProtocolLines.empty());
    EXPECT_EQ(ElementPasses.M, 2);
    const std::string E = Unit("mE");
    if (L == olCpp) {
      EXPECT_NE(E.find(Lines({" {", "  real_ _w2;", "  _->_[0] = a*b;", "  _w2 = _->_[0]*c;",
                              "  _->_[2] = _w2+a;", " }"})),
                std::string::npos)
          << E;
      EXPECT_NE(E.find(Lines({" {", "  _->_[3] = _->_[0]*_->_[0];", " }"})), std::string::npos);
      EXPECT_NE(E.find("  _lMassMatrix[0][0] = _->_[3];"), std::string::npos);
    } else {
      EXPECT_NE(E.find(Lines({"var", "  _w2 : real_;", "", "begin", "  _._[1] := a*b;",
                              "  _w2 := _._[1]*c;", "  _._[3] := _w2+a;", "end;"})),
                std::string::npos)
          << E;
    }
  }
  // Nothing is left switched on for the text written afterwards; text that
  // would read a local afterwards ends the run instead of reading a cell
  // that nothing assigns.
  EXPECT_EQ(PolyToText(PolySymbolTerm(7, 1)), "_->_[3]");
  EXPECT_THROW(PolyToText(PolySymbolTerm(5, 1)), ESynthesisError);
  // That s5 is a local holds only until the tree is reset. Afterwards the same id has to give its
  // cell again, or a second synthesis in the same process would fail on it.
  SynthesisState.Engine.FactorTree.Reset();  // a new run
  EXPECT_EQ(PolyToText(PolySymbolTerm(5, 1)), "_->_[1]");
}

TEST_F(WriterTextTest, IdentifierFieldsSkipTheTimeAndExternalSubModels) {
  TVXSimpleObject M(nullptr);
  M.Identifiers->AddIdentifier("a", true, 1.5, true, "");
  M.Identifiers->AddIdentifier("t", true, 0, true, "");
  // Hangs a submodel of the given kind below M and returns its model object, so that the caller
  // can add identifiers to it.
  auto AddSub = [&](uint8_t Kind, const std::string& Name) {
    auto* H = new TSubsystem(&M);
    M.Subsystems.Add(H);
    H->SetKind(Kind);
    H->ModelObject()->SetDirName(Name);
    return H->ModelObject();
  };
  AddSub(SubsystemKind::External, "ext")->Identifiers->AddIdentifier("x1", true, 2, true, "");
  TVXSimpleObject* W = AddSub(SubsystemKind::Included, "wheel");
  W->Identifiers->AddIdentifier("c", true, 3, true, "");
  // The expression makes d a computed identifier. In the generated code it is calculated from the
  // field c, and t stays a bare name because the time is no field of the record.
  W->Identifiers->AddIdentifier("d", true, 0, true, "")->SetExpression("c*2+t");
  for (int32_t L : {olPascal, olCpp}) {
    Language(L);
    WriteTypesUnits(&M);
    const std::string T = Unit("_Tm"), C = Unit("mC");
    EXPECT_EQ(T.find("ext"), std::string::npos) << T;
    EXPECT_EQ(T.find(" t "), std::string::npos) << T;
    if (L == olPascal) {
      EXPECT_NE(T.find(Lines({"  _mVars = record", "    a : real_;", "    wheel : record",
                              "      c : real_;", "      d : real_;", "    end;"})),
                std::string::npos)
          << T;
      // Only identifiers that become fields take a place in _parmarr: a is 1, wheel.c is 2 and
      // wheel.d is 3, with nothing left free for t or for the x1 of the external submodel. C++
      // counts the same places from 0.
      EXPECT_NE(C.find("    _.a := _parmarr[1];"), std::string::npos) << C;
      EXPECT_NE(C.find("    _.wheel.c := _parmarr[2];"), std::string::npos) << C;
      // A computed identifier goes the other way: it is not read from _parmarr but calculated and
      // then written back, so that the array holds the value in use.
      EXPECT_NE(C.find(Lines({"    _.wheel.d := _.wheel.c*2+t;", "    _parmarr[3] := _.wheel.d;"})),
                std::string::npos)
          << C;
    } else {
      EXPECT_NE(T.find(Lines({"  real_ a;", "  struct tagwheel", "   {", "    real_ c;",
                              "    real_ d;", "   } wheel;"})),
                std::string::npos)
          << T;
      EXPECT_NE(C.find("    _->wheel.d = _->wheel.c*2.0+t;"), std::string::npos) << C;
      EXPECT_NE(C.find("    _parmarr[2] = _->wheel.d;"), std::string::npos) << C;
    }
  }
  // The same model refuses a reserved word or a name given twice.
  EXPECT_NO_THROW(CheckSourceNames(&M));
  for (const char* Bad : {"C", "int", "Begin", "SubIndx", "_x"}) {
    // Renames d, the second identifier of wheel, and each round overwrites the name of the round
    // before. "C" is refused because it differs from the neighbour c only in case, which Pascal
    // does not tell apart.
    W->Identifiers->Identifier(1)->Name = Bad;
    EXPECT_THROW(CheckSourceNames(&M), ESynthesisError) << Bad;
  }
}

TEST_F(WriterTextTest, UserUnitOfARailwayModelWithUserFunctionsCompiles) {
  TSynthesisState& S = SynthesisState;
  S.ModelType = 1;
  // Works for the four kinds of user function alike, since they share the three fields set here; F
  // is taken by value and handed over to the list.
  auto Add = [](auto& List, auto F, const std::string& Name, bool Duplicate) {
    F->Name = Name;
    F->Kind = 1;
    F->Duplicate = Duplicate;
    List.push_back(std::move(F));
  };
  Add(S.TimeFunctions, std::make_unique<TTimeFunctionS>(), "Lift", false);
  // A second use of the same time function, marked as a duplicate. It must not produce a second
  // routine, which the count of "Lift(" below checks.
  Add(S.TimeFunctions, std::make_unique<TTimeFunctionS>(), "Lift", true);
  Add(S.ForceFunctions, std::make_unique<TForceFunction>(), "Spring", false);
  Add(S.ContactFunctions, std::make_unique<TContFunction>(), "Ground", false);
  Add(S.ZGOFunctions, std::make_unique<TZGOFunction>(), "Wave", false);
  Add(S.ZGOFunctions, std::make_unique<TZGOFunction>(), "Dune", false);
  for (int32_t L : {olPascal, olCpp}) {
    SCOPED_TRACE(L);
    Language(L);
    WriteTypesUnits(nullptr);
    WriteControlUnit();
    const fs::path F = Folder / (L == olPascal ? "Pascal/Clm.pas" : "C/Clm.hpp");
    const std::string T = ReadAll(F);
    // CompileUnit returns an empty text when the unit compiles; otherwise the comparison shows
    // what it reported.
    EXPECT_EQ(CompileUnit(F), "");
    // One routine per user function name, a label per surface function.
    size_t n = 0;
    for (size_t p = T.find("Lift("); p != std::string::npos; p = T.find("Lift(", p + 1)) ++n;
    EXPECT_EQ(n, 2u);  // declaration and body
    EXPECT_NE(T.find("Function Wave"), std::string::npos);
    EXPECT_NE(T.find("Function Dune"), std::string::npos);
    EXPECT_NE(T.find("TrackProfile"), std::string::npos);
  }
  // A second model's time function of the same name is the same routine;
  // a force function of that name, or one named like a routine of the
  // library, is refused.
  Add(S.TimeFunctions, std::make_unique<TTimeFunctionS>(), "LIFT", false);
  EXPECT_NO_THROW(CheckUserRoutineNames());
  Language(olPascal);
  WriteControlUnit();
  // Clm.pas exists from the loop above, so the fresh text of this run is in Clm.new. The routine
  // appears there under its first spelling only.
  EXPECT_EQ(ReadAll(Folder / "Pascal/Clm.new").find("LIFT"), std::string::npos);
  Add(S.ForceFunctions, std::make_unique<TForceFunction>(), "lift", false);
  EXPECT_THROW(CheckUserRoutineNames(), ESynthesisError);
  // Takes the clashing function out again, so that the next refusal can come only from the name
  // UserCalc.
  S.ForceFunctions.pop_back();
  Add(S.ContactFunctions, std::make_unique<TContFunction>(), "UserCalc", false);
  EXPECT_THROW(CheckUserRoutineNames(), ESynthesisError);
}

// The user unit across reruns, in both languages.
class UserUnitTest : public SourceWriterTest {};

// A pendulum: one body on a hinge about y, with the length l as its only identifier. The line that
// defines l is also the place where the last test inserts its bad identifiers, so its indentation
// matters.
const char* const UserModel = R"(with main; version=30 ;
  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; scene=0;
with const;
  cnst=(l, 1, "length");

  with egravity; gravityz=-1;
$ Bodies
with body1; name="bob";
  m=1; ixx=0.01; iyy=0.02; izz=0.03;

$ Joints
with joint1; name="hinge"; type=rotat; bd1="Base0"; bd2="bob";
  with jnt1dof;
  ro2z=l;
  e1y= 1.; e2y= 1.;
with end;
)";

// Compares complete protocol lines. A message must therefore match with its inserted names and
// paths, not just contain the text.
bool Has(const std::vector<std::string>& Protocol, const std::string& Text) {
  for (const std::string& L : Protocol)
    if (L == Text) return true;
  return false;
}

TEST_F(UserUnitTest, CreatedKeptWithNewRewrittenWithOldAndKeptWhenTheCopyFails) {
  for (int32_t L : {0, 1}) {
    SCOPED_TRACE(L);
    // The model folder keeps the blank while the unit names lose it, which is why paths below use
    // both "my chain" and "mychain".
    Prepare("my chain", "", UserModel);
    const fs::path F = LanguageFolder("my chain", L);
    const fs::path Unit = F / (L == 0 ? "Clmychain.pas" : "Clmychain.hpp");
    const fs::path New = F / "Clmychain.new", Old = F / "Clmychain.old";
    std::vector<std::string> P;
    // First synthesis: the unit, no copies; the other unit names of "my chain".
    ASSERT_TRUE(Run("my chain", L, &P)) << AllLogged();
    ASSERT_TRUE(fs::exists(Unit));
    EXPECT_FALSE(fs::exists(New));
    EXPECT_FALSE(fs::exists(Old));
    const std::string Ext = L == 0 ? ".pas" : ".hpp";
    for (const char* U : {"mychainE", "_Tmychain", "mychainC"})
      EXPECT_TRUE(fs::exists(F / (std::string(U) + Ext))) << U;
    // The text a fresh synthesis writes. The later steps compare .new and the rewritten unit with
    // it byte for byte, so the output must not vary between runs.
    const std::string Default = ReadAll(Unit);
    EXPECT_NE(Default.find(LoadString(578)), std::string::npos);
    EXPECT_NE(Default.find("VXFault"), std::string::npos);  // exported bodies are guarded
    EXPECT_EQ(CompileUnit(Unit), "");

    // The author's unit without the ODE routines, one of them named in a
    // comment: only the other one is added; the fresh text goes to .new.
    std::string Authors = Default;
    const std::string Cut =
        L == 0 ? "procedure Get2ndOrderODE" : "EXTERN_C void cdecl Get2ndOrderODE";
    // Erases from the first From up to the next To, which itself stays. A failed ASSERT leaves
    // only this lambda, not the test.
    auto Remove = [&](const std::string& From, const std::string& To) {
      const size_t a = Authors.find(From);
      ASSERT_NE(a, std::string::npos) << From;
      const size_t b = Authors.find(To, a + From.size());
      ASSERT_NE(b, std::string::npos) << To;
      Authors.erase(a, b - a);
    };
    // Drop both declarations of Get2ndOrderODE and its body.
    if (L == 0) {
      // The same call twice: the first removes the declaration and the second finds the body,
      // because both begin alike in Pascal. In C++ the two begin differently and need separate
      // search texts.
      Remove("procedure Get2ndOrderODE", "procedure UserConCalc");
      Remove("procedure Get2ndOrderODE", "procedure UserConCalc");
    } else {
      Remove("EXTERN_C void cdecl Get2ndOrderODE", "EXTERN_C void cdecl UserConCalc");
      Remove("void Get2ndOrderODE", "void UserConCalc");
    }
    // With each occurrence renamed, the unit has no Get1stOrderODE any more. The comment inserted
    // below then names it in lower case, and that mention alone must keep the synthesis from
    // adding the routine.
    Authors = std::regex_replace(Authors, std::regex("Get1stOrderODE"), "Own1stOrder");
    Authors += L == 0 ? "" : "";
    Authors.insert(
        Authors.find(L == 0 ? "implementation" : "/* implementation */"),
        L == 0 ? "{ get1storderode is written by hand }\r\n" : "/* get1storderode by hand */\r\n");
    WriteAll(Unit, Authors);
    P.clear();
    ASSERT_TRUE(Run("my chain", L, &P)) << AllLogged();
    EXPECT_EQ(ReadAll(New), Default);
    const std::string Kept = ReadAll(Unit);
    // find respects case, so the author's lower-case comment does not count here; only a routine
    // added by the synthesis would.
    EXPECT_EQ(Kept.find("Get1stOrderODE"), std::string::npos);
    EXPECT_NE(Kept.find("Get2ndOrderODE"), std::string::npos);
    EXPECT_NE(Kept.find("Own1stOrder"), std::string::npos);
    EXPECT_TRUE(Has(P, FormatText(LoadString(830), {"Get2ndOrderODE"})));
    EXPECT_TRUE(Has(P, FormatText(LoadString(646), {Unit.string(), New.string()})));
    EXPECT_FALSE(Has(P, FormatText(LoadString(830), {"Get1stOrderODE"})));
    EXPECT_EQ(CompileUnit(Unit), "");  // the added routine fits the author's unit

    // Rewrite: the author's text to .old byte for byte, the default text in place.
    const std::string Before = ReadAll(Unit);
    P.clear();
    // The last argument asks for the rewrite; the runs before left it out and so kept the author's
    // unit.
    ASSERT_TRUE(Run("my chain", L, &P, true)) << AllLogged();
    EXPECT_EQ(ReadAll(Old), Before);
    EXPECT_EQ(ReadAll(Unit), Default);
    EXPECT_TRUE(Has(P, FormatText(LoadString(644), {Old.string()})));

    // The copy fails (the .old name is taken by a folder): the unit stays,
    // the fresh text is in .new, and text 645 says so.
    WriteAll(Unit, Before);
    fs::remove(Old);
    // Without the .new of the earlier run, finding the file afterwards proves that this run wrote
    // it.
    fs::remove(New);
    // The folder is not empty, so neither a file copy nor a plain remove can free the name.
    fs::create_directories(Old / "x");
    P.clear();
    ASSERT_TRUE(Run("my chain", L, &P, true)) << AllLogged();
    EXPECT_EQ(ReadAll(Unit), Before);
    EXPECT_EQ(ReadAll(New), Default);
    EXPECT_TRUE(Has(P, FormatText(LoadString(645), {Old.string(), New.string()})));
    fs::remove_all(Parent / "my chain");
  }
}

TEST_F(UserUnitTest, IdentifiersThatCannotBeFieldsStopTheSynthesisNamingThem) {
  const std::pair<const char*, const char*> Cases[] = {
      {"cnst=(end, 1, \"\");", "\"end\""},
      {"cnst=(power, 1, \"\");", "\"power\""},
      {"cnst=(double, 1, \"\");", "\"double\""},
      {"cnst=(CommonData, 1, \"\");", "\"CommonData\""}};
  // All cases run for Pascal only, yet "double", a keyword of C++, is refused as well: a name has
  // to suit both languages whichever one is written.
  for (auto [Line, Named] : Cases) {
    SCOPED_TRACE(Line);
    std::string Text = UserModel;
    Text.insert(Text.find("  cnst=(l"), std::string("  ") + Line + "\n");
    Prepare("bad", "", Text);
    // Drops earlier messages, so that the name found in the log comes from this run.
    MessageLog->clear();
    EXPECT_FALSE(Run("bad", 0));
    EXPECT_NE(AllLogged().find(Named), std::string::npos) << AllLogged();
    // The refusal must come before the writers start, so not even the element unit may exist.
    EXPECT_FALSE(fs::exists(Parent / "bad" / "Pascal" / "badE.pas"));
    fs::remove_all(Parent / "bad");
  }
}

}  // namespace
