// Translation of real model objects (read by the model's reader from
// description texts and from the example folders) into the synthesis state.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>

#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/Translator.h"
#include "input/codegen/VXPolyglot.h"
#include "input/synthesis/ModelTranslation.h"
#include "input/synthesis/tests/SynthesisTestSupport.h"
#include "model/BipolarForces.h"
#include "model/Body.h"
#include "model/ForceLaws.h"
#include "model/Joints.h"
#include "model/ModelFile.h"
#include "model/Subsystems.h"
#include "model/tests/ModelFileTestUtil.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

namespace {

class ModelTranslationTest : public SynthesisStateTest {
 protected:
  std::unique_ptr<TVXSimpleObject> Model = std::make_unique<TVXSimpleObject>(nullptr);

  void LoadExample(const std::string& Name) {
    ASSERT_TRUE(LoadModel(Model.get(), fs::path(VX_SOURCE_ROOT) / "examples" / Name));
  }
  void ReadDescription(const std::string& Text) {
    ASSERT_TRUE(ReadText(Model.get(), TextLines(Text)))
        << (MessageLog->empty() ? "" : MessageLog->front());
  }
  void Build(int32_t Language = olPascal, int32_t Method = 0) {
    ResetSynthesis();
    SynthesisState.OutputLanguage = Language;
    SynthesisState.SynthesisMethod = Method;
    BuildSyntModel(Model.get());
  }
  static std::string Name(int32_t s) { return SynthesisState.Engine.SymbolNames[size_t(s)]; }
  static std::string Dump() {
    std::string D;
    for (int32_t s = 1; s <= SynthesisState.N_Global_Symbols(); ++s)
      D += std::to_string(s) + "=" + Name(s) + "\n";
    return D;
  }
};

// The coefficient of the one-term polynomial P on symbol Symbol (0 when P is
// not that single term).
double OneTerm(const Poly& P, int32_t Symbol) {
  if (P.Terms.size() != 1) return 0;
  TermChunk C;
  TermFactors(P.Terms[0], C);
  if (Symbol == 0) return C.FactorCount == 0 ? P.Terms[0].Coefficient : 0;
  if (C.FactorCount != 1 || C.Symbols[0] != Symbol || C.Exponents[0] != 1) return 0;
  return P.Terms[0].Coefficient;
}

TEST_F(ModelTranslationTest, PendulumInBothLanguages) {
  LoadExample("pendulum");
  for (int32_t Language : {olPascal, olCpp}) {
    SCOPED_TRACE(Language);
    Build(Language);
    TSynthesisState& S = SynthesisState;
    // Identifiers l, m; one rotational coordinate; one body; method 0:
    // S = 2 + R0 1 + 6 bodies*1 + 1 + DofCount 1 + 3 R0 = 14.
    EXPECT_EQ(S.N_Global_Symbols(), 14);
    EXPECT_EQ(S.T(), 0);
    EXPECT_EQ(S.R(), 1);
    EXPECT_EQ(S.CoordSymbolCount, 4);
    EXPECT_EQ(S.DofCount, 1);
    EXPECT_EQ(S.JointCoordCount, 1);
    EXPECT_EQ(S.Engine.TimeSymbol, 5);
    ASSERT_GE(S.CoordSymbols.size(), 2u);
    EXPECT_EQ(S.CoordSymbols[1], -1);
    const bool Pas = Language == olPascal;
    const std::vector<std::pair<int32_t, std::string>> Names = {
        {1, Pas ? "_x[1]" : "_x[0]"},
        {2, Pas ? "_v[1]" : "_v[0]"},
        {3, Pas ? "_._s1" : "_->_s1"},
        {4, Pas ? "_._c1" : "_->_c1"},
        {5, "t"},
        {6, Pas ? "_.l" : "_->l"},
        {7, Pas ? "_bForce[_isubs, 1, 1]" : "_bForce[_isubs-1][0][0]"},
        {13, Pas ? "_.m" : "_->m"},
        {14, Pas ? "_._ap[1]" : "_->_ap[0]"},
    };
    for (auto& [Sym, Text] : Names) EXPECT_EQ(Name(Sym), Text) << Sym;

    // Joint: Base0 -> bob, its chain of six items in list order.
    const JointSRec& J = S.JointSRecs[1];
    EXPECT_EQ(J.Body1, 0);
    EXPECT_EQ(J.Body2, 1);
    EXPECT_EQ(J.CoordOffset, 0);
    EXPECT_EQ(J.CoordCount, 1);
    EXPECT_EQ(J.Reversed, 0);
    EXPECT_EQ(J.SecondFlag, 1);
    std::vector<int32_t> Kinds;
    for (const ETSRec& E : J.Chain) Kinds.push_back(E.Kind);
    EXPECT_EQ(Kinds, (std::vector<int32_t>{0, 3, 5, 0, 5, 0}));
    EXPECT_EQ(J.Chain[1].Coordinate, 1);
    // The last constant translation holds the bob's point (0, 0, l), negated.
    EXPECT_EQ(OneTerm(J.Chain[5].Vector[2], 6), -1.0);
    EXPECT_EQ(OneTerm(J.Chain[1].Vector[1], 0), 1.0);  // the axis y
    EXPECT_EQ(S.BodyJoint[1], 1);
    EXPECT_EQ(S.BodyPath[1][1], 1);

    // Body: mass m, inertia numbers, forces as connection-array references.
    ASSERT_EQ(S.SyntBodies.size(), 2u);
    const TSBody& B = *S.SyntBodies[1];
    EXPECT_EQ(OneTerm(B.Mass, 13), 1.0);
    EXPECT_DOUBLE_EQ(OneTerm(S.SyntBodies[1]->InertiaAt(2, 2), 0), 0.008);
    EXPECT_TRUE(S.SyntBodies[1]->InertiaAt(1, 2).IsNil());
    EXPECT_EQ(OneTerm(B.Force[0], 7), 1.0);
    EXPECT_EQ(OneTerm(S.SyntBodies[0]->Rotation[4], 0), 1.0);  // the base: identity
    // Gravity is given in units of g: the constant -1 along z.
    EXPECT_EQ(OneTerm(S.GravityVector[2], 0), -1.0);
    EXPECT_EQ(S.APredTerms.size(), 2u);
    EXPECT_EQ(S.SyntSubsystems.size(), 1u);
  }
}

TEST_F(ModelTranslationTest, DoublePendulumAndSeparateBodies) {
  LoadExample("double_pendulum");
  Build(olPascal, 0);
  TSynthesisState& S = SynthesisState;
  // Identifiers l1, l2, m1, m2: 4 + R0 2 + 12 + 1 + DofCount 2 + 3 R0 = 27.
  EXPECT_EQ(S.N_Global_Symbols(), 27);
  EXPECT_EQ(S.R(), 2);
  EXPECT_EQ(S.DofCount, 2);
  EXPECT_EQ(S.CoordSymbols[1], -1);
  EXPECT_EQ(S.CoordSymbols[2], -2);
  EXPECT_EQ(Name(2), "_x[2]");
  EXPECT_EQ(Name(8), "_._c2");
  EXPECT_EQ(S.JointSRecs[2].Body1, 1);
  EXPECT_EQ(S.JointSRecs[2].Body2, 2);
  EXPECT_EQ(S.JointSRecs[2].CoordOffset, 1);
  EXPECT_EQ(S.BodyJoint[2], 2);
  EXPECT_EQ(S.BodyPath[2][1], 1);
  EXPECT_EQ(S.BodyPath[2][2], 1);
  EXPECT_EQ(S.BodyPath[1][2], 0);
  // ixx = 0.0833*m1*l1*l1: one term 0.0833 * m1 * l1^2.
  const Poly& Ixx = S.SyntBodies[1]->InertiaAt(1, 1);
  ASSERT_EQ(Ixx.Terms.size(), 1u);
  EXPECT_DOUBLE_EQ(Ixx.Terms[0].Coefficient, 0.0833);
  // Separate bodies: no predicted accelerations, two symbols fewer.
  Build(olPascal, 1);
  EXPECT_EQ(S.N_Global_Symbols(), 25);
  EXPECT_TRUE(S.APredTerms.empty());
}

TEST_F(ModelTranslationTest, ModelWithIncludedSubModels) {
  LoadExample("with_subsystem");
  Build(olCpp);
  TSynthesisState& S = SynthesisState;
  // The floating frame (three translations, three rotations) and two axles.
  EXPECT_EQ(S.T(), 3);
  EXPECT_EQ(S.R(), 5);
  EXPECT_EQ(S.DofCount, 8);
  EXPECT_EQ(S.BodyCount, 3);
  EXPECT_EQ(S.CoordSymbolCount, 2 * 3 + 4 * 5);
  // Identifiers of every included level count: track, c and two r.
  EXPECT_EQ(S.N_Global_Symbols(), 4 + 5 + 2 * 3 + 1 + 6 * 3 + 1 + 2 + 2 + 8 + 3 * 5);
  EXPECT_EQ(S.JointSRecs[2].Body1, 1);
  EXPECT_EQ(S.JointSRecs[2].Body2, 2);
  EXPECT_EQ(S.JointSRecs[3].Body2, 3);
  EXPECT_EQ(S.JointSRecs[3].CoordOffset, 7);
  ASSERT_EQ(S.BiForces.size(), 1u);
  EXPECT_EQ(OneTerm(S.BiForces[0].ForceSymbol, 47), 1.0);
  EXPECT_EQ(Name(47), "_->_bifrc_1");
  // Placements: turned by 90 degrees about x and shifted by ±0.5 track.
  ASSERT_EQ(S.SyntSubsystems.size(), 3u);
  const int32_t Track = 28;
  EXPECT_EQ(Name(Track), "_->track");
  EXPECT_DOUBLE_EQ(OneTerm(S.SyntSubsystems[1]->Position[1], Track), 0.5);
  EXPECT_DOUBLE_EQ(OneTerm(S.SyntSubsystems[2]->Position[1], Track), -0.5);
  const PolyMatrix& Rot = S.SyntSubsystems[1]->Rotation;
  EXPECT_DOUBLE_EQ(OneTerm(Rot[0], 0), 1.0);
  EXPECT_NEAR(std::fabs(OneTerm(Rot[5], 0)), 1.0, 1e-12);
  EXPECT_NEAR(std::fabs(OneTerm(Rot[7], 0)), 1.0, 1e-12);
}

// A model text: identifiers a, b, c and the given bodies and joints.
std::string ModelText(const std::string& Main, const std::string& Elements) {
  return "with main; version=30 ;\n  type=mbs; eqtype = nonlinear; size=1; " + Main +
         "\nwith const;\n  cnst=(a, 1.3);\n  cnst=(b, 0.7);\n  cnst=(c, 2.1);\n" + Elements +
         "with end;\n";
}

const char* OneBody = "$ Bodies\nwith body1; name=\"b1\";\n  m=1; ixx=1; iyy=1; izz=1;\n";

// The value of a translated polynomial with a, b, c, t set: each symbol's
// name is read back as an expression (its member prefix removed).
double PolyValue(const Poly& P, double a, double b, double c, double t) {
  double Sum = 0;
  for (const PolyTerm& T : P.Terms) {
    TermChunk C;
    TermFactors(T, C);
    double v = T.Coefficient;
    for (int32_t f = 0; f < C.FactorCount; ++f) {
      std::string Text = SynthesisState.Engine.SymbolNames[size_t(C.Symbols[size_t(f)])];
      for (size_t p = Text.find("_."); p != std::string::npos; p = Text.find("_."))
        Text.erase(p, 2);
      TTranslatorLocal lt{"t", t, false, nullptr}, lc{"c", c, false, &lt}, lb{"b", b, false, &lc},
          la{"a", a, false, &lb};
      TExprError Err;
      const double x = TranslateExpression(nullptr, Text, &la, Err, false);
      EXPECT_EQ(Err.Code, 0) << Text;
      v *= std::pow(x, C.Exponents[size_t(f)]);
    }
    Sum += v;
  }
  return Sum;
}

TEST_F(ModelTranslationTest, ExpressionsEvaluateLikeTheFoundationEvaluator) {
  ReadDescription(ModelText("", OneBody));
  Build();
  std::mt19937 Gen(11);
  auto Pick = [&](int n) { return int(Gen() % unsigned(n)); };
  const char* Names[] = {"a", "b", "c", "t", "A"};
  const char* Divisors[] = {"2", "a", "(a*b)", "(a+2*b)", "0.5", "c", "(b-a/4)"};
  std::function<std::string(int)> Expr = [&](int Depth) {
    std::string s;
    const int Terms = 1 + Pick(3);
    for (int k = 0; k < Terms; ++k) {
      s += k == 0 ? (Pick(3) == 0 ? "-" : "") : (Pick(2) ? "+" : "-");
      const int Factors = 1 + Pick(3);
      for (int f = 0; f < Factors; ++f) {
        if (f > 0) s += "*";
        const int Kind = Pick(Depth > 0 ? 7 : 5);
        if (Kind == 0)
          s += std::to_string(1 + Pick(9)) + (Pick(2) ? ".25" : "");
        else if (Kind <= 2)
          s += Names[Pick(5)];
        else if (Kind == 3)
          s += std::string(Names[Pick(4)]) + "^" + std::to_string(Pick(4));
        else if (Kind == 4)
          s += std::string("-") + Names[Pick(3)] + "^2";
        else if (Kind == 5)
          s += '(' + Expr(Depth - 1) + ')';
        else
          s += '(' + Expr(Depth - 1) + ")^2";
      }
      if (Pick(3) == 0) s += std::string("/") + Divisors[Pick(7)];
    }
    return s;
  };
  int Refused = 0;
  for (int n = 0; n < 200; ++n) {
    const std::string Text = Expr(2);
    Poly P;
    try {
      P = ParseSyntExpression(Text, Model.get(), "test");
    } catch (const ESynthesisError& E) {
      // Products beyond the exponent limit of the engine are refused.
      ASSERT_NE(std::string(E.what()).find("Exponent above 8"), std::string::npos) << E.what();
      ++Refused;
      continue;
    }
    for (int k = 0; k < 3; ++k) {
      const double a = 0.5 + Pick(100) / 50.0, b = 0.5 + Pick(100) / 50.0,
                   c = 0.5 + Pick(100) / 50.0;
      const double t = Pick(100) / 25.0;
      Model->Identifiers->FindByName("a")->SetValue(a);
      Model->Identifiers->FindByName("b")->SetValue(b);
      Model->Identifiers->FindByName("c")->SetValue(c);
      TTranslatorLocal lt{"t", t, false, nullptr};
      std::string E = Text;
      TExprError Err;
      const double Want = TranslateExpression(Model->Identifiers.get(), E, &lt, Err, false);
      ASSERT_EQ(Err.Code, 0) << Text;
      EXPECT_NEAR(PolyValue(P, a, b, c, t), Want, 1e-9 * (1 + std::fabs(Want))) << Text;
    }
  }
  EXPECT_LT(Refused, 80);
  // Reciprocals of equal divisors share one symbol, written as the
  // reciprocal of the identifier's field.
  Poly P1 = ParseSyntExpression("1/a", Model.get());
  Poly P2 = ParseSyntExpression("b/a", Model.get());
  TermChunk C1, C2;
  TermFactors(P1.Terms[0], C1);
  TermFactors(P2.Terms[0], C2);
  EXPECT_EQ(Name(C1.Symbols[0]), "(1.0/_.a)");
  EXPECT_NE(std::find(C2.Symbols.begin(), C2.Symbols.end(), C1.Symbols[0]), C2.Symbols.end());
  EXPECT_TRUE(ParseSyntExpression("", Model.get()).IsNil());
  EXPECT_TRUE(ParseSyntExpression("1e-13", Model.get()).IsNil());
}

TEST_F(ModelTranslationTest, RefusedTextsNameTheElementAndTheText) {
  ReadDescription(ModelText("", OneBody));
  Build();
  const std::pair<const char*, const char*> Cases[] = {
      {"a+unknown", "the name \"unknown\" is unknown"},
      {"sin(a)", "the function call \"sin(...)\" cannot be translated; define an identifier"},
      {"1.5.2*a", "the number \"1.5.2\" is not valid"},
      {"2x", "the number \"2x\" is not valid"},
      {"1e999", "the number \"1e999\" is not valid"},
      {"a/t", "the divisor \"t\" holds more than numbers and identifiers"},
      {"a/(b+t)", "the divisor \"(b+t)\""},
      {"a/0", "division by zero"},
      {"a/(b-b)", "division by zero"},
      {"a^9", "the power \"9\" is not a whole number from 0 to 8"},
      {"a^1.5", "the power \"1.5\""},
      {"a^b", "the power \"b\" is not a number"},
      {"a^5*a^4", "a;"},  // the engine's exponent limit, named with the text
      {"a;b", "the character ';'"},
      {"a\"b", "the character '\"'"},
      {"_bforce[i]", "is not a reference to a connection array"},
      {"_bforce[1];x", "the character ';'"},
      {"_x[1]", "is not a reference to a connection array"},
      {"(a+b", "a \")\" is missing"},
      {"a+", "the expression ends too early"},
      {"w1", "there is no room for the additional coordinate"},
  };
  for (auto [Text, Message] : Cases) {
    try {
      ParseSyntExpression(Text, Model.get(), "body \"b1\"");
      ADD_FAILURE() << Text << " was accepted";
    } catch (const ESynthesisError& E) {
      const std::string W = E.what();
      if (std::string(Message) != "a;") {
        EXPECT_NE(W.find(Message), std::string::npos) << W;
      }
      EXPECT_EQ(W.rfind("body \"b1\": ", 0), 0u) << W;
      EXPECT_NE(W.find(std::string("\"") + Text + "\""), std::string::npos) << W;
    }
  }
  // A typed connection-array reference goes through the emitter's index form.
  Poly P = ParseSyntExpression("_BFORCE[2,3]", Model.get());
  TermChunk C;
  TermFactors(P.Terms[0], C);
  EXPECT_EQ(Name(C.Symbols[0]), "_bForce[2, 3]");
  // A model text that fails stops the build with the element named.
  auto* Bad = static_cast<TBody*>(Model->Bodies.Element(0));
  Bad->Name = "bad";
  Bad->BodyData->m = "a*q";
  try {
    Build();
    ADD_FAILURE() << "the unknown name was accepted";
  } catch (const ESynthesisError& E) {
    EXPECT_NE(std::string(E.what()).find("body \"bad\""), std::string::npos) << E.what();
  }
}

TEST_F(ModelTranslationTest, SymbolTableOverflowIsTheRunsError) {
  // Typed connection-array references extend the table instead of
  // overflowing it.
  std::string Gravity = "0";
  for (int i = 1; i <= 40; ++i) Gravity += "+_bForce[1," + std::to_string(i) + "]";
  ReadDescription(ModelText("", OneBody));
  Model->Gravity[0] = Gravity;
  Build();
  const int32_t N = SynthesisState.N_Global_Symbols();
  EXPECT_EQ(SynthesisState.GravityVector[0].Terms.size(), 40u);
  // Names counted in the bound stop at it with the run's error 201.
  try {
    for (int i = 0; i < 10; ++i) NamedSymbol("_extra" + std::to_string(i));
    ADD_FAILURE() << "no overflow";
  } catch (const ESymbolOverflow& E) {
    EXPECT_EQ(ESymbolOverflow::Code, 201);
    // The table's text 298 ("Too many symbols in the equations %s") begins it.
    const std::string Head = LoadString(298).substr(0, LoadString(298).find("%s"));
    ASSERT_GT(Head.size(), 10u);
    EXPECT_EQ(std::string(E.what()).rfind(Head, 0), 0u) << E.what();
  }
  EXPECT_EQ(SynthesisState.N_Global_Symbols(), N);
  // The program is alive and the next run works.
  Model->Gravity[0] = "0";
  Build();
  EXPECT_GT(SynthesisState.N_Global_Symbols(), 0);
}

TEST_F(ModelTranslationTest, ReversedJointsAndEmptyChains) {
  ReadDescription(ModelText("",
                            "$ Bodies\nwith body1; name=\"b1\";\n  m=1; ixx=1; iyy=1; izz=1;\n"
                            "with body2; name=\"b2\";\n  m=1; ixx=1; iyy=1; izz=1;\n"
                            "with body3; name=\"b3\";\n  m=1; ixx=1; iyy=1; izz=1;\n"
                            "$ Joints\n"
                            "with joint1; name=\"r\"; type=rotat; bd1=\"b1\"; bd2=\"Base0\";\n"
                            "  with jnt1dof;\n  ro1x=a; ro2x=3;\n  e1z= 1.; e2z= 1.;\n"
                            "with joint2; name=\"g\"; type=comm; bd1=\"b2\"; bd2=\"Base0\";\n"
                            "with et; type=tc; ex=1;\nwith et; type=rv; ez=1;\n"
                            "with et; type=tc; ey=2;\nwith et; type=rc; ez=1; coord0=30;\n"
                            "with joint3; name=\"e\"; type=comm; bd1=\"Base0\"; bd2=\"b3\";\n"));
  Build();
  TSynthesisState& S = SynthesisState;
  // Rotational joint traversed from Base0 to b1: bodies swapped, chain walked
  // backwards; the point of the second body, last in the list, keeps its
  // sign, the first body's point is negated.
  const JointSRec& R = S.JointSRecs[1];
  EXPECT_EQ(R.Reversed, 1);
  EXPECT_EQ(R.Body1, 0);
  EXPECT_EQ(R.Body2, 1);
  ASSERT_EQ(R.Chain.size(), 6u);
  EXPECT_EQ(R.Chain.front().Kind, 0);
  EXPECT_DOUBLE_EQ(OneTerm(R.Chain.front().Vector[0], 0), 3.0);
  const int32_t A = NamedSymbol("_.a");
  EXPECT_DOUBLE_EQ(OneTerm(R.Chain.back().Vector[0], A), -1.0);
  EXPECT_EQ(S.BodyJoint[1], 1);
  // General joint reversed: every constant translation and angle negated.
  const JointSRec& G = S.JointSRecs[2];
  EXPECT_EQ(G.Reversed, 1);
  std::vector<int32_t> Kinds;
  for (const ETSRec& E : G.Chain) Kinds.push_back(E.Kind);
  EXPECT_EQ(Kinds, (std::vector<int32_t>{5, 0, 3, 0}));
  EXPECT_NEAR(G.Chain[0].Angle, -30 * M_PI / 180, 1e-15);
  EXPECT_DOUBLE_EQ(OneTerm(G.Chain[1].Vector[1], 0), -2.0);
  EXPECT_DOUBLE_EQ(OneTerm(G.Chain[3].Vector[0], 0), -1.0);
  // A joint without transformations: an empty chain and no coordinates.
  const JointSRec& E = S.JointSRecs[3];
  EXPECT_TRUE(E.Chain.empty());
  EXPECT_EQ(E.CoordCount, -1);
  EXPECT_EQ(S.BodyPath[3][3], -1);
}

TEST_F(ModelTranslationTest, ShortJointSequenceAndSharedTimeFunction) {
  ReadDescription(ModelText(
      "jointseq=3;",
      "$ Bodies\nwith body1; name=\"b1\";\n  m=1; ixx=1; iyy=1; izz=1;\n"
      "with body2; name=\"b2\";\n  m=1; ixx=1; iyy=1; izz=1;\n"
      "with body3; name=\"b3\";\n  m=1; ixx=1; iyy=1; izz=1;\n"
      "$ Joints\n"
      "with joint1; name=\"j1\"; type=comm; bd1=\"Base0\"; bd2=\"b1\";\n"
      "with et; type=rv; ez=1;\nwith et; type=rt; ez=1; functiontype=external; function=drive;\n"
      "with joint2; name=\"j2\"; type=comm; bd1=\"b1\"; bd2=\"b2\";\n"
      "with et; type=tv; ex=1;\nwith et; type=rt; ex=1; functiontype=external; function=drive;\n"
      "with joint3; name=\"j3\"; type=comm; bd1=\"b2\"; bd2=\"b3\";\nwith et; type=rv; ey=1;\n"));
  Build();
  TSynthesisState& S = SynthesisState;
  // Joint 3 first, then joints 1 and 2 in list order.
  EXPECT_EQ(S.JointSRecs[3].CoordOffset, 0);
  EXPECT_EQ(S.JointSRecs[1].CoordOffset, 1);
  EXPECT_EQ(S.JointSRecs[2].CoordOffset, 2);
  EXPECT_EQ(S.JointSRecs[3].Chain[0].Coordinate, 1);
  EXPECT_EQ(S.JointSRecs[1].Chain[0].Coordinate, 2);
  EXPECT_EQ(S.JointSRecs[2].Chain[0].Coordinate, 3);
  EXPECT_EQ(S.CoordSymbols[3], 1);  // the translation
  // One named time function used by two joints: one set of symbols.
  ASSERT_EQ(S.TimeFunctions.size(), 2u);
  EXPECT_FALSE(S.TimeFunctions[0]->Duplicate);
  EXPECT_TRUE(S.TimeFunctions[1]->Duplicate);
  EXPECT_EQ(S.TimeFunctions[0]->Symbol, S.TimeFunctions[1]->Symbol);
  EXPECT_EQ(Name(S.TimeFunctions[0]->Symbol), "_._timefunc1");
  EXPECT_EQ(S.TimeFunctions[0]->Name, "drive");
  EXPECT_EQ(S.DrivenETCount, 2);
  EXPECT_EQ(S.JointSRecs[1].Chain[1].Aux, 4);  // driven coordinates after the joint ones
  EXPECT_EQ(S.JointSRecs[2].Chain[1].Aux, 5);
  for (int32_t s = 1; s <= S.CoordSymbolCount; ++s) EXPECT_FALSE(Name(s).empty()) << s;
}

TEST_F(ModelTranslationTest, IdentifiersOfNestedSubModelsAndAdditionalCoordinates) {
  LoadExample("pendulum");
  auto* Outer = new TSubsystem(Model.get());
  Model->Subsystems.Add(Outer);
  Outer->SetKind(SubsystemKind::Included);
  Outer->ModelObject()->SetDirName("outer");
  auto* Inner = new TSubsystem(Outer->ModelObject());
  Outer->ModelObject()->Subsystems.Add(Inner);
  Inner->SetKind(SubsystemKind::Included);
  TMBSSubsystem* In = Inner->ModelObject();
  In->SetDirName("inner");
  In->Identifiers->AddIdentifier("q", true, 2, true, "");
  auto* B = new TBody(In);
  B->Name = "deep";
  In->Bodies.Add(B);
  B->SetKind(1);
  B->BodyData->m = "q";
  In->UpdateLists(false);
  Outer->ModelObject()->UpdateLists(false);
  Model->UpdateLists(true);
  Build();
  TSynthesisState& S = SynthesisState;
  ASSERT_EQ(S.BodyCount, 2);
  ASSERT_EQ(S.SyntBodies[2]->Mass.Terms.size(), 1u);
  TermChunk C;
  TermFactors(S.SyntBodies[2]->Mass.Terms[0], C);
  EXPECT_EQ(Name(C.Symbols[0]), "_.outer.inner.q");
  EXPECT_EQ(S.SyntSubsystems.size(), 3u);

  // A railway vehicle: w1 used twice is one additional coordinate.
  Model->ObjectType = 1;
  Build();
  Poly W = ParseSyntExpression("w1*3+w1", nullptr);
  ASSERT_EQ(W.Terms.size(), 1u);
  EXPECT_DOUBLE_EQ(W.Terms[0].Coefficient, 4.0);
  Poly W2 = ParseSyntExpression("2*w1", nullptr);
  ASSERT_EQ(W2.Terms.size(), 1u);
  TermChunk D;
  TermFactors(W2.Terms[0], D);
  EXPECT_EQ(D.Symbols[0], 1);  // the first translational slot
  EXPECT_EQ(S.T(), 2);
  EXPECT_EQ(Name(1), "_x[" + std::to_string(S.DofCount + 1) + "]");
}

TEST_F(ModelTranslationTest, ForceElementsAndTheirFunctions) {
  LoadExample("all_families");
  Build(olCpp);
  TSynthesisState& S = SynthesisState;
  const int32_t K = NamedSymbol("_->k");
  const int32_t Block = Model->BodyIndex(Model->FindBody("block"));
  const int32_t Arm = Model->BodyIndex(Model->FindBody("arm"));
  ASSERT_GT(Block, 0);
  ASSERT_GT(Arm, 0);
  // Linear force "bushing": elastic, preload fz = -k kept as reference force.
  ASSERT_EQ(S.LinForces.size(), 1u);
  EXPECT_EQ(S.LinForceCount, 1);
  const LinFrcSRec& L = S.LinForces[0];
  EXPECT_EQ(L.Kind, 0);
  EXPECT_EQ(L.Body1, Block);
  EXPECT_EQ(L.Body2, Arm);
  EXPECT_DOUBLE_EQ(OneTerm(L.Preload[2], K), -1.0);
  EXPECT_DOUBLE_EQ(OneTerm(L.ReferenceForce[2], K), -1.0);
  EXPECT_DOUBLE_EQ(OneTerm(L.Orientation[0], 0), 1.0);
  // Generalized force "push": fz = 0.5 k on the block, Base0 the second body.
  ASSERT_EQ(S.VecForces.size(), 1u);
  EXPECT_EQ(S.VecForces[0].Body1, Block);
  EXPECT_EQ(S.VecForces[0].Body2, 0);
  EXPECT_EQ(S.VecForces[0].NoSecondBody, 0);
  EXPECT_DOUBLE_EQ(OneTerm(S.VecForces[0].Force[2], K), 0.5);
  // Bipolar force "support" between Base0 and the block.
  ASSERT_EQ(S.BiForces.size(), 1u);
  EXPECT_DOUBLE_EQ(OneTerm(S.BiForces[0].Point1[2], 0), 0.5);
  EXPECT_DOUBLE_EQ(OneTerm(S.BiForces[0].Point2[2], 0), 0.1);
  EXPECT_TRUE(S.ForceFunctions.empty());  // a linear law is no function

  // An expression law becomes a force function with the element's number;
  // a law that names an unknown quantity stops the synthesis.
  auto* F = static_cast<TBFrc*>(Model->BFrcs.Element(0));
  F->SetKind(ForceLaw::Expression);
  static_cast<TBFrcExpression*>(F->Law.get())->Expression = "k*x^2+v";
  Build(olCpp);
  ASSERT_EQ(S.ForceFunctions.size(), 1u);
  EXPECT_EQ(S.ForceFunctions[0]->ForceId, 1);
  EXPECT_EQ(S.ForceFunctions[0]->Kind, 0);
  EXPECT_EQ(S.ForceFunctions[0]->Name, "k*power(x,2)+v");
  EXPECT_EQ(S.BiForces[0].LawText, "k*x^2+v");
  static_cast<TBFrcExpression*>(F->Law.get())->Expression = "k*x+speed";
  try {
    Build(olCpp);
    ADD_FAILURE() << "the unknown name was accepted";
  } catch (const ESynthesisError& E) {
    const std::string W = E.what();
    EXPECT_NE(W.find("bipolar force \"support\""), std::string::npos) << W;
    EXPECT_NE(W.find("\"speed\""), std::string::npos) << W;
  }
}

TEST_F(ModelTranslationTest, LinearSynthesisLinearisesMarkedCoordinates) {
  LoadExample("pendulum");
  ResetSynthesis();
  SynthesisState.Engine.LinearMode = true;
  BuildSyntModel(Model.get());
  TSynthesisState& S = SynthesisState;
  // The marked rotation is translational kind: no sine and cosine symbols.
  EXPECT_EQ(S.T(), 1);
  EXPECT_EQ(S.R(), 0);
  EXPECT_EQ(S.CoordSymbolCount, 2);
  EXPECT_EQ(S.CoordSymbols[1], 1);
  EXPECT_EQ(Name(1), "_x[1]");
  EXPECT_EQ(Name(2), "_v[1]");
  EXPECT_EQ(S.Engine.LinearisedSymbols[1], 1);
  EXPECT_EQ(S.Engine.LinearisedSymbols[2], 1);
  EXPECT_EQ(S.JointSRecs[1].Chain[1].Linearised, 1);
  EXPECT_FALSE(S.NotAllLinearised);

  // No coordinate marked: the question is answered No in a batch run, and
  // the synthesis goes on nonlinear.
  auto* J = static_cast<TJoint*>(Model->Joints.Element(0));
  J->Chain()->Item(1)->CanLinear = false;
  ResetSynthesis();
  S.Engine.LinearMode = true;
  S.LinearModel = true;
  MessageLog->clear();
  BuildSyntModel(Model.get());
  EXPECT_FALSE(S.Engine.LinearMode);
  EXPECT_FALSE(S.LinearModel);
  EXPECT_TRUE(S.Engine.FactorTree.CollectFactors);
  EXPECT_FALSE(MessageLog->empty());
  EXPECT_EQ(S.R(), 1);
  EXPECT_EQ(S.JointSRecs[1].Chain[1].Linearised, 0);
}

TEST_F(ModelTranslationTest, StateOwnsTheEngineSettingsAndResets) {
  TSynthesisState& S = SynthesisState;
  EXPECT_EQ(&PolyState(), &S.Engine);
  // A model without bodies still has the base body.
  ReadDescription(ModelText("", ""));
  Build();
  ASSERT_EQ(S.SyntBodies.size(), 1u);
  EXPECT_DOUBLE_EQ(OneTerm(S.SyntBodies[0]->Rotation[8], 0), 1.0);
  // The inertia is one entry for (i, k) and (k, i).
  TSBody B;
  B.InertiaAt(1, 2) = PolyMonomial(0, 0, 4.0);
  EXPECT_DOUBLE_EQ(OneTerm(B.InertiaAt(2, 1), 0), 4.0);
  // Progress: nothing for a total of 0, else a percentage on the last line.
  S.ProtocolLines = {"Kinematics"};
  S.ProgressCount = 1;
  ShowProgress(0);
  EXPECT_EQ(S.ProtocolLines.back(), "Kinematics");
  ShowProgress(4);
  EXPECT_EQ(S.ProtocolLines.back(), "Kinematics 25%");
  S.ProgressCount = 3;
  ShowProgress(4);
  EXPECT_EQ(S.ProtocolLines.back(), "Kinematics 75%");
  // The reset empties the run and the engine's settings.
  S.Engine.ZeroThreshold = 1e-3;
  S.Engine.LinearMode = true;
  ResetSynthesis();
  EXPECT_EQ(S.N_Global_Symbols(), 0);
  EXPECT_TRUE(S.SyntBodies.empty());
  EXPECT_EQ(S.Engine.ZeroThreshold, 1e-15);
  EXPECT_FALSE(S.Engine.LinearMode);
  EXPECT_TRUE(S.Engine.FactorTree.CollectFactors);
  EXPECT_EQ(S.Engine.TruncationOrder, 2);
}

TEST_F(ModelTranslationTest, CutJointCoordinatesFollowTheTreeWithTheirOffset) {
  LoadExample("fourbar");
  for (int32_t Language : {olPascal, olCpp}) {
    Build(Language);
    TSynthesisState& S = SynthesisState;
    EXPECT_EQ(S.DofCount, 3);
    EXPECT_EQ(S.JointCoordCount, 4);
    const JointSRec& Cut = S.JointSRecs[4];
    EXPECT_EQ(Cut.Cut, 1);
    EXPECT_EQ(Cut.CoordOffset, 3);
    ASSERT_EQ(Cut.Chain[1].Coordinate, 4);
    EXPECT_EQ(S.CoordSymbols[4], -4);
    const int32_t T = S.T(), R = S.R();
    EXPECT_EQ(Name(T + 4), Language == olPascal ? "_x[4+_NAV[_isubs]]" : "_x[4+_NAV[_isubs-1]-1]");
    EXPECT_EQ(Name(2 * T + 2 * R + 4), Language == olPascal ? "_._s4" : "_->_s4");
    EXPECT_EQ(S.BodyJoint[3], 3);  // the rocker hangs on c0, not on the cut joint
  }
}

// The C++ text of translated polynomials and user expressions, compiled by
// g++ with the frame's functions and run: it computes in floating point
// (1/2 is 0.5) and gives the values of the foundation's evaluator.
TEST_F(ModelTranslationTest, GeneratedCppTextCompilesAndComputesLikeTheEvaluator) {
  ReadDescription(ModelText("", OneBody));
  Build(olCpp);
  LookupModel = Model.get();
  IdentifierMode = 2;
  const std::vector<std::string> PolyTexts = {"1/2*a+3/4*t", "b/a-c/(a+2*b)", "(a-t)^3/8"};
  const std::vector<std::string> UserTexts = {"1/2*a+x^2/4-sin(t)*pi", "a*v/3+sqr(b)/2",
                                              "x^3/c+1/4"};
  std::string Body;
  for (const std::string& T : PolyTexts)
    Body += "  std::printf(\"%.17g\\n\", double(" +
            PolyToText(ParseSyntExpression(T, Model.get())) + "));\n";
  for (const std::string& T : UserTexts)
    Body += "  std::printf(\"%.17g\\n\", double(" + UserExpressionText(T, "test") + "));\n";
  TTempFolder Dir;
  const fs::path Src = Dir.Path / "expr.cpp", Exe = Dir.Path / "expr";
  WriteWholeFile(Src,
                 "#include <cstdio>\n#include \"NoxSt.hpp\"\n"
                 "struct TRec { double a, b, c; };\n"
                 "int main() {\n  TRec Rec{1.3, 0.7, 2.1};\n  TRec* _ = &Rec;\n"
                 "  double t = 0.3, _x = 0.5, _v = 0.25;\n  (void)_x; (void)_v; (void)t;\n" +
                     Body + "  return 0;\n}\n");
  TProcessResult Build = RunAndCapture(
      "g++", {"-std=c++17", "-Wall", "-I", (fs::path(VX_SOURCE_ROOT) / "modellib").string(),
              Src.string(), "-o", Exe.string()});
  if (!Build.Started) GTEST_SKIP() << "g++ is not available";
  ASSERT_TRUE(Build.Ok()) << Build.Output;
  TProcessResult Run = RunAndCapture(Exe.string(), {});
  ASSERT_TRUE(Run.Ok()) << Run.Output;
  std::istringstream Out(Run.Output);
  TTranslatorLocal lv{"v", 0.25, false, nullptr}, lx{"x", 0.5, false, &lv},
      lt{"t", 0.3, false, &lx};
  std::vector<std::string> All = PolyTexts;
  All.insert(All.end(), UserTexts.begin(), UserTexts.end());
  for (const std::string& T : All) {
    double Got = 0;
    ASSERT_TRUE(Out >> Got) << T;
    std::string E = T;
    TExprError Err;
    const double Want = TranslateExpression(Model->Identifiers.get(), E, &lt, Err, false);
    ASSERT_EQ(Err.Code, 0) << T;
    EXPECT_NEAR(Got, Want, 1e-12 * (1 + std::fabs(Want))) << T;
  }
}

}  // namespace
