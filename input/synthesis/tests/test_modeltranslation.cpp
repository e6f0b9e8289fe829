// Translation of real model objects (read by the model's reader from
// description texts and from the example folders) into the synthesis state.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "foundation/Identifiers.h"
#include "foundation/Translator.h"
#include "input/codegen/VXPolyglot.h"
#include "input/synthesis/ModelTranslation.h"
#include "input/synthesis/tests/SynthesisTestSupport.h"
#include "model/Joints.h"
#include "model/ModelFile.h"
#include "model/tests/ModelFileTestUtil.h"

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
    // Identifiers g, l, m; one rotational coordinate; one body; method 0:
    // S = 3 + R0 1 + 6 bodies*1 + 1 + DofCount 1 + 3 R0 = 15.
    EXPECT_EQ(S.N_Global_Symbols(), 15);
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
        {14, Pas ? "_.g" : "_->g"},
        {15, Pas ? "_._ap[1]" : "_->_ap[0]"},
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
    EXPECT_EQ(OneTerm(S.GravityVector[2], 14), -1.0);
    EXPECT_EQ(S.APredTerms.size(), 2u);
    EXPECT_EQ(S.SyntSubsystems.size(), 1u);
  }
}

TEST_F(ModelTranslationTest, DoublePendulumAndSeparateBodies) {
  LoadExample("double_pendulum");
  Build(olPascal, 0);
  TSynthesisState& S = SynthesisState;
  // Identifiers g, l1, l2, m1, m2: 5 + R0 2 + 12 + 1 + DofCount 2 + 3 R0 = 28.
  EXPECT_EQ(S.N_Global_Symbols(), 28);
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
  EXPECT_EQ(S.N_Global_Symbols(), 26);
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
  // Identifiers of every included level count: g, track, c and two r.
  EXPECT_EQ(S.N_Global_Symbols(), 5 + 5 + 2 * 3 + 1 + 6 * 3 + 1 + 2 + 2 + 8 + 3 * 5);
  EXPECT_EQ(S.JointSRecs[2].Body1, 1);
  EXPECT_EQ(S.JointSRecs[2].Body2, 2);
  EXPECT_EQ(S.JointSRecs[3].Body2, 3);
  EXPECT_EQ(S.JointSRecs[3].CoordOffset, 7);
  ASSERT_EQ(S.BiForces.size(), 1u);
  EXPECT_EQ(OneTerm(S.BiForces[0].ForceSymbol, 48), 1.0);
  EXPECT_EQ(Name(48), "_->_bifrc_1");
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

}  // namespace
