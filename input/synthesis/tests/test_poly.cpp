// Sparse polynomial engine: term order, merging, products with truncation,
// derivatives, cos^2 reduction, zero-state part, chunks, and the errors that
// end a run. Identities are checked by evaluation at random points.
#include <gtest/gtest.h>

#include <cmath>

#include "input/synthesis/Poly.h"
#include "input/synthesis/PolyEngineState.h"
#include "input/synthesis/SynthesisError.h"
#include "input/synthesis/tests/PolyTestSupport.h"

namespace {

using TermList = std::vector<TTermSpec>;

TEST_F(PolyTest, TermsAreHeldInDescendingOrderOfTheHighestSymbol) {
  struct Case {
    TermList Terms;
    std::string Expected;
  } Cases[] = {
      {{{2, {{1, 1}}}, {3, {{10, 1}}}, {5, {}}}, "3*s10 + 2*s1 + 5"},
      {{{1, {{1, 1}}}, {1, {{1, 2}}}, {1, {{1, 1}, {2, 1}}}}, "1*s1*s2 + 1*s1^2 + 1*s1"},
      {{{1, {{9, 1}}}, {1, {{10, 1}}}, {1, {{9, 1}, {10, 1}}}}, "1*s10*s9 + 1*s10 + 1*s9"},
      {{{4, {}}, {1, {{20, 1}, {1, 1}}}, {1, {{19, 8}}}}, "1*s20*s1 + 1*s19^8 + 4"},
  };
  for (const Case& C : Cases) EXPECT_EQ(PolyText(MakePoly(C.Terms)), C.Expected);

  // Symbols 9 and 10 lie in words 1 and 2; the term holds word 2 first.
  Poly Both = MakePoly({{1, {{9, 1}, {10, 1}}}});
  ASSERT_EQ(Both.Terms[0].Words.size(), 2u);
  EXPECT_EQ(Both.Terms[0].Words[0], (ExponentWord{2, 1}));
  EXPECT_EQ(Both.Terms[0].Words[1], (ExponentWord{1, 387420489 / 9}));
}

TEST_F(PolyTest, AdditionMergesCancelsAndDropsBelowTheLimit) {
  Poly A = MakePoly({{1, {{3, 1}}}}), B = MakePoly({{-1, {{3, 1}}}}), R;
  PolySum(A, B, R);
  EXPECT_TRUE(R.IsNil());
  EXPECT_EQ(PolyText(A), "1*s3");  // kept
  EXPECT_EQ(PolyText(B), "-1*s3");
  PolyAddInto(A, B, R);
  EXPECT_TRUE(R.IsNil());
  EXPECT_TRUE(A.IsNil());  // consumed
  EXPECT_TRUE(B.IsNil());

  struct Case {
    double Sum;
    bool Kept;
  } Limits[] = {{1e-15, true}, {0.9e-15, false}, {-1e-15, true}, {-0.9e-15, false}};
  for (const Case& C : Limits) {
    // The sum C.Sum + 0 is exact, so the limit itself is tested.
    Poly U, V = PolySymbolTerm(4, 0), S;
    U.Terms = {PolyTerm{{ExponentWord{1, 729}}, C.Sum}, PolyTerm{{}, 2.0}};  // C.Sum * s4 + 2
    PolySum(U, V, S);
    EXPECT_EQ(PolyTermCount(S), C.Kept ? 2 : 1) << C.Sum;
    PolyAddInto(U, V, S);
    EXPECT_EQ(PolyTermCount(S), C.Kept ? 2 : 1) << C.Sum;
  }
}

TEST_F(PolyTest, ProductsMergeEqualTermsAndHandleNil) {
  Poly A = MakePoly({{1, {{1, 1}}}, {1, {}}}), B = MakePoly({{1, {{1, 1}}}, {-1, {}}}), R;
  PolyMul(A, B, R);
  EXPECT_EQ(PolyText(R), "1*s1^2 + -1");
  Poly Nil;
  PolyMul(A, Nil, R);
  EXPECT_TRUE(R.IsNil());
  PolyMul(Nil, B, R);
  EXPECT_TRUE(R.IsNil());
  // The output may be an operand.
  PolyMul(A, A, A);
  EXPECT_EQ(PolyText(A), "1*s1^2 + 2*s1 + 1");
}

TEST_F(PolyTest, LinearModeDropsProductsAboveTheTruncationOrder) {
  State.LinearMode = true;
  State.LinearisedSymbols[1] = State.LinearisedSymbols[2] = 1;
  Poly A = MakePoly({{1, {{1, 1}}}, {1, {{3, 1}}}}), B = MakePoly({{1, {{2, 1}}}, {1, {}}}), R;
  State.TruncationOrder = 1;
  PolyMul(A, B, R);
  EXPECT_EQ(PolyText(R), "1*s2*s3 + 1*s3 + 1*s1");
  State.TruncationOrder = 2;
  PolyMul(A, B, R);
  EXPECT_EQ(PolyText(R), "1*s2*s3 + 1*s3 + 1*s1*s2 + 1*s1");

  // Truncation helpers restore the order they found.
  Poly Q = MakePoly({{1, {{1, 2}}}, {1, {{1, 1}, {17, 1}}}, {2, {{17, 1}}}, {3, {}}});
  Poly Zero = PolyOrderZeroPart(Q);
  EXPECT_EQ(PolyText(Zero), "2*s17 + 3");
  EXPECT_EQ(State.TruncationOrder, 2);
  PolyTruncate(Q, 1);
  EXPECT_EQ(PolyText(Q), "1*s17*s1 + 2*s17 + 3");
  EXPECT_EQ(State.TruncationOrder, 2);
  State.LinearMode = false;
  Poly Same = MakePoly({{1, {{1, 2}}}, {3, {}}});
  PolyTruncate(Same, 0);
  EXPECT_EQ(PolyText(Same), "1*s1^2 + 3");
}

TEST_F(PolyTest, ConstructionThresholds) {
  State.ZeroThreshold = 1e-15;
  EXPECT_TRUE(PolyMonomial(5, 1, 1e-16).IsNil());
  // Below the threshold nothing is checked, not even the symbol range.
  EXPECT_TRUE(PolyMonomial(State.N_Global_Symbols + 1, 1, 1e-16).IsNil());
  EXPECT_EQ(PolyText(PolyMonomial(0, 3, 2.0)), "2");
  EXPECT_EQ(PolyText(PolyMonomial(-1, 3, 2.0)), "2");
  EXPECT_EQ(PolyText(PolyMonomial(12, 3, -2.0)), "-2*s12^3");
  EXPECT_EQ(PolyText(PolyCoordinateTerm(2, 1, 1.5)), "1.5*s10");
  EXPECT_EQ(PolyText(PolyCoordinateTerm(2, 0, 1.5)), "1.5*s12");
  EXPECT_TRUE(PolyCoordinateTerm(2, 0, 0.5e-15).IsNil());
  // A symbol term is not compared with any threshold and may name an id.
  EXPECT_EQ(PolyText(PolySymbolTerm(100000, -1)), "-1*s100000");
  EXPECT_EQ(PolyText(PolySymbolTerm(0, 0)), "0");

  Poly A = MakePoly({{2, {{1, 1}}}});
  PolyScale(A, 1e-15);
  EXPECT_EQ(PolyText(A), "2e-15*s1");
  PolyScale(A, 1e-16);
  EXPECT_TRUE(A.IsNil());

  Poly Small = MakePoly({{1, {{1, 1}}}});
  PolyScale(Small, 1e-10);  // tiny terms stay until dropped
  PolyScale(Small, 1e-10);
  Poly Mixed = MakePoly({{2, {}}});
  PolyAddInto(Small, Mixed, Mixed);
  EXPECT_EQ(PolyTermCount(Mixed), 2);
  PolyDropSmall(Mixed);
  EXPECT_EQ(PolyText(Mixed), "2");
}

TEST_F(PolyTest, BadInputEndsTheRunWithAClearError) {
  State.SymbolNames[3] = "phi1";
  Poly A = MakePoly({{1, {{3, 5}}}}), B = MakePoly({{1, {{3, 4}, {1, 1}}}}), R;
  try {
    PolyMul(A, B, R);
    FAIL() << "exponent 9 was accepted";
  } catch (const ESynthesisError& E) {
    EXPECT_NE(std::string(E.what()).find("above 8"), std::string::npos) << E.what();
    EXPECT_NE(std::string(E.what()).find("s3 (phi1)"), std::string::npos) << E.what();
  }
  // A carry out of symbol 9 would leave word 1; one out of symbol 1 would
  // land in symbol 2.
  Poly S9 = MakePoly({{1, {{9, 8}}}}), S1 = MakePoly({{1, {{1, 8}}}});
  EXPECT_THROW(PolyMul(S9, MakePoly({{1, {{9, 1}}}}), R), ESynthesisError);
  EXPECT_THROW(PolyMul(S1, MakePoly({{1, {{1, 1}}}}), R), ESynthesisError);
  EXPECT_THROW(PolyMonomial(4, 9, 1.0), ESynthesisError);
  std::vector<int32_t> E(21, 0);
  E[7] = 9;
  EXPECT_THROW(PolyFromExponents(E, 1.0), ESynthesisError);
  // cos^2 reduction multiplies by sin^2: sin^7 cos^2 cannot be reduced.
  Poly Trig = MakePoly({{1, {{9, 7}, {11, 2}}}});
  EXPECT_THROW(PolyReduceCosSquares(Trig), ESynthesisError);

  try {
    PolyMonomial(21, 1, 1.0);
    FAIL() << "symbol above N_Global_Symbols was accepted";
  } catch (const ESynthesisError& Err) {
    EXPECT_STREQ(Err.what(), "Integrnal error: N_Global_Symbols exceed");
  }
  std::vector<int32_t> Long(25, 0);
  Long[22] = 1;
  EXPECT_THROW(PolyFromExponents(Long, 1.0), ESynthesisError);
  EXPECT_THROW(PolyCoordinateTerm(3, 1, 1.0), ESynthesisError);
}

TEST_F(PolyTest, DerivativesOfTermsAndAngles) {
  Poly P = MakePoly({{3, {{4, 2}, {7, 1}}}}), R;
  PolyDerivative(P, 4, R);
  EXPECT_EQ(PolyText(R), "6*s4*s7");
  PolyDerivative(P, 5, R);
  EXPECT_TRUE(R.IsNil());
  PolyDerivative(P, 0, R);
  EXPECT_TRUE(R.IsNil());

  // T = 1, R = 1: angle 1 has position s2, sine s5, cosine s6.
  State.TransSymbolCount = 1;
  State.RotSymbolCount = 1;
  struct Case {
    TermList In;
    std::string Expected;
  } Cases[] = {
      {{{1, {{5, 1}}}}, "1*s6"},
      {{{1, {{6, 1}}}}, "-1*s5"},
      {{{1, {{5, 1}, {6, 1}}}}, "1*s6^2 + -1*s5^2"},
      {{{2, {{2, 1}, {6, 1}}}}, "2*s6 + -2*s2*s5"},
      {{{1, {{1, 1}}}}, "nil"},
  };
  for (const Case& C : Cases) {
    PolyAngleDerivative(MakePoly(C.In), 1, R);
    EXPECT_EQ(PolyText(R), C.Expected);
  }
  PolyAngleDerivative(MakePoly({{1, {{5, 1}}}}), 0, R);
  EXPECT_TRUE(R.IsNil());
}

TEST_F(PolyTest, TimeDerivativeFollowsTheTimeFunctions) {
  State.TimeFunctions = {14};
  // d/dt (t^2 f + f') = 2 t f + t^2 f' + f''
  Poly P = MakePoly({{1, {{13, 2}, {14, 1}}}, {1, {{15, 1}}}}), R;
  PolyDerivative(P, 13, R);
  EXPECT_EQ(PolyText(R), "1*s16 + 1*s13^2*s15 + 2*s13*s14");
  // With respect to another symbol the time functions are independent.
  PolyDerivative(P, 14, R);
  EXPECT_EQ(PolyText(R), "1*s13^2");
}

TEST_F(PolyTest, CosSquaresAndZeroState) {
  State.TransSymbolCount = 1;
  State.RotSymbolCount = 1;
  Poly A = MakePoly({{2, {{6, 2}}}});
  PolyReduceCosSquares(A);
  EXPECT_EQ(PolyText(A), "-2*s5^2 + 2");
  Poly B = MakePoly({{1, {{6, 4}}}});
  PolyReduceCosSquares(B);
  EXPECT_EQ(PolyText(B), "-1*s5^2*s6^2 + 1*s6^2");
  Poly C = MakePoly({{3, {}}});
  PolyReduceCosSquares(C);
  EXPECT_EQ(PolyText(C), "3");

  // s9 lies above 2T + 4R = 6.
  Poly Z = PolyZeroStatePart(MakePoly({{4, {{6, 1}, {9, 1}}}, {1, {{5, 1}}}, {3, {}}}));
  EXPECT_EQ(PolyText(Z), "4*s9 + 0*s5 + 3");
  // In linear mode the zeroed terms that hold a small symbol are gone, and
  // terms that became equal are not combined.
  State.LinearMode = true;
  State.LinearisedSymbols[1] = 1;
  Poly Y = PolyZeroStatePart(MakePoly({{2, {{6, 2}}}, {5, {{6, 1}}}, {1, {{1, 1}}}, {7, {}}}));
  EXPECT_EQ(PolyText(Y), "2 + 5 + 7");
}

TEST_F(PolyTest, ChunksListFactorsInWordOrderAboveTheThreshold) {
  State.ZeroThreshold = 1e-12;
  Poly P = MakePoly({{2.5, {{3, 2}, {12, 1}, {10, 1}}}, {1e-12, {{1, 1}}}, {-4, {}}});
  TermChunkList L;
  PolyToChunks(P, L);
  ASSERT_EQ(L.size(), 2u);
  EXPECT_EQ(L[0].Coefficient, 2.5);
  EXPECT_EQ(L[0].FactorCount, 3);
  EXPECT_EQ(L[0].Symbols, (std::vector<int32_t>{10, 12, 3}));
  EXPECT_EQ(L[0].Exponents, (std::vector<int32_t>{1, 1, 2}));
  EXPECT_EQ(L[1].Coefficient, -4.0);
  EXPECT_EQ(L[1].FactorCount, 0);
  FreeChunks(L);
  EXPECT_TRUE(L.empty());
  PolyToChunks(MakePoly({{1e-12, {{1, 1}}}}), L);
  EXPECT_TRUE(L.empty());

  // More factors than the old fixed chunk held: every symbol is listed.
  State.SetGlobalSymbolCount(60);
  std::vector<TTermSpec> Wide{{1, {}}};
  for (int32_t S = 1; S <= 40; ++S) Wide[0].Factors.push_back({S, 1});
  PolyToChunks(MakePoly(Wide), L);
  ASSERT_EQ(L.size(), 1u);
  EXPECT_EQ(L[0].FactorCount, 40);
  EXPECT_EQ(L[0].Symbols.front(), 37);
  EXPECT_EQ(L[0].Symbols.back(), 9);
}

// Identities checked by value on random polynomials.
TEST_F(PolyTest, RandomPolynomialsSatisfyTheIdentitiesByValue) {
  const std::vector<int32_t> Symbols{1, 3, 5, 9, 10, 11, 12, 17, 20};
  for (int Round = 0; Round < 40; ++Round) {
    Poly A = RandomPoly(6, Symbols), B = RandomPoly(8, Symbols), C = RandomPoly(5, Symbols);
    const std::vector<double> X = RandomPoint();
    double Scale = 0.0;

    // A (B + C) = A B + A C
    Poly BC, Left, AB, AC, Right;
    PolySum(B, C, BC);
    PolyMul(A, BC, Left);
    PolyMul(A, B, AB);
    PolyMul(A, C, AC);
    PolyAddInto(AB, AC, Right);
    EXPECT_TRUE(IsSortedPoly(Left) && IsSortedPoly(Right) && IsSortedPoly(BC));
    const double L = Evaluate(Left, X, &Scale);
    EXPECT_NEAR(PolyEvaluate(Left, X), L, 1e-13 * (1 + Scale));
    EXPECT_NEAR(L, Evaluate(Right, X), 1e-12 * (1 + Scale));
    EXPECT_NEAR(Evaluate(A, X) * Evaluate(BC, X), L, 1e-12 * (1 + Scale));

    // cos^2 reduction keeps the value where sin^2 + cos^2 = 1; each call
    // takes one cos^2 off a term, so repeated calls leave no cos^2 at all.
    Poly Red = PolyCopy(Left);
    for (int Pass = 0; Pass < 4; ++Pass) {
      PolyReduceCosSquares(Red);
      EXPECT_NEAR(Evaluate(Red, X), L, 1e-11 * (1 + Scale));
    }
    EXPECT_TRUE(IsSortedPoly(Red));
    for (const PolyTerm& T : Red.Terms) {
      EXPECT_LT(TermExponent(T, 11), 2);
      EXPECT_LT(TermExponent(T, 12), 2);
    }

    // The zero-state part is the value at zero positions and velocities.
    std::vector<double> Zero = X;
    for (int32_t S = 1; S <= 8; ++S) Zero[S] = 0.0;
    SetAngles(Zero);
    Poly ZS = PolyZeroStatePart(Left);
    EXPECT_NEAR(Evaluate(ZS, X), Evaluate(Left, Zero), 1e-12 * (1 + Scale));

    // Derivatives against central differences.
    const double H = 1e-5;
    Poly D;
    for (int32_t S : {1, 5, 17}) {
      PolyDerivative(Left, S, D);
      std::vector<double> Xp = X, Xm = X;
      Xp[S] += H;
      Xm[S] -= H;
      const double FD = (Evaluate(Left, Xp) - Evaluate(Left, Xm)) / (2 * H);
      EXPECT_NEAR(Evaluate(D, X), FD, 1e-6 * (1 + Scale)) << "symbol " << S;
    }
    for (int32_t Angle : {1, 2}) {
      PolyAngleDerivative(Left, Angle, D);
      std::vector<double> Xp = X, Xm = X;
      Xp[2 + Angle] += H;
      Xm[2 + Angle] -= H;
      SetAngles(Xp);
      SetAngles(Xm);
      const double FD = (Evaluate(Left, Xp) - Evaluate(Left, Xm)) / (2 * H);
      EXPECT_NEAR(Evaluate(D, X), FD, 1e-6 * (1 + Scale)) << "angle " << Angle;
      EXPECT_TRUE(IsSortedPoly(D));
    }
  }
}

// A product equals, bit for bit, the row-by-row merge into a running sum
// (rows from the last term of the shorter operand back to its first), with
// the merge's rule that a sum below 1e-15 removes the term before later rows
// add to it again.
TEST_F(PolyTest, ProductsEqualTheRowByRowMergeExactly) {
  auto Reference = [](const Poly& A, const Poly& B) {
    const Poly& S = A.Terms.size() > B.Terms.size() ? B : A;
    const Poly& L = A.Terms.size() > B.Terms.size() ? A : B;
    Poly R;
    for (size_t I = S.Terms.size(); I-- > 0;) {
      Poly Row;
      for (const PolyTerm& U : L.Terms) Row.Terms.push_back(TermMul(S.Terms[I], U));
      PolyAddInto(R, Row, R);
    }
    return R;
  };
  std::uniform_int_distribution<int> Pick(0, 5), E(0, 1);
  const double Coefs[] = {1.0, -1.0, 0.5, 1.0 - 4e-16, -0.3, 2.0};
  for (int Round = 0; Round < 200; ++Round) {
    std::vector<TTermSpec> SA, SB;
    for (int I = 0; I < 5; ++I) {
      SA.push_back({Coefs[Pick(Rng)], {{1, E(Rng)}, {2, E(Rng)}}});
      SB.push_back({Coefs[Pick(Rng)], {{1, E(Rng)}, {2, E(Rng)}, {10, E(Rng)}}});
    }
    Poly A = MakePoly(SA), B = MakePoly(SB), R;
    PolyMul(A, B, R);
    const Poly Want = Reference(A, B);
    ASSERT_EQ(R.Terms.size(), Want.Terms.size()) << PolyText(R) << " vs " << PolyText(Want);
    for (size_t I = 0; I < R.Terms.size(); ++I) {
      EXPECT_EQ(R.Terms[I].Coefficient, Want.Terms[I].Coefficient);
      EXPECT_EQ(R.Terms[I].Words, Want.Terms[I].Words);
    }
  }
}

TEST_F(PolyTest, TimeDerivativeMatchesCentralDifferencesAlongTheTimeFunction) {
  // f(t) = exp(0.3 t) with its derivatives as symbols 14, 15, 16.
  State.TimeFunctions = {14};
  auto At = [&](std::vector<double> X, double T) {
    X[13] = T;
    X[14] = std::exp(0.3 * T);
    X[15] = 0.3 * std::exp(0.3 * T);
    X[16] = 0.09 * std::exp(0.3 * T);
    return X;
  };
  for (int Round = 0; Round < 20; ++Round) {
    Poly P = RandomPoly(7, {13, 14, 15, 17}), D;
    PolyDerivative(P, 13, D);
    const std::vector<double> X = RandomPoint();
    const double T = X[13], H = 1e-5;
    double Scale = 0.0;
    Evaluate(P, At(X, T), &Scale);
    const double FD = (Evaluate(P, At(X, T + H)) - Evaluate(P, At(X, T - H))) / (2 * H);
    EXPECT_NEAR(Evaluate(D, At(X, T)), FD, 1e-6 * (1 + Scale));
  }
}

TEST_F(PolyTest, StateScopeAndResetRestoreTheStartValues) {
  TPolyEngineState Other;
  Other.SetGlobalSymbolCount(3);
  {
    TPolyStateScope Inner(Other);
    EXPECT_EQ(&PolyState(), &Other);
    EXPECT_THROW(PolyMonomial(4, 1, 1.0), ESynthesisError);
  }
  EXPECT_EQ(&PolyState(), &State);
  State.LinearMode = true;
  State.TruncationOrder = 0;
  State.ZeroThreshold = 1e-9;
  State.Reset();
  EXPECT_FALSE(State.LinearMode);
  EXPECT_EQ(State.TruncationOrder, 2);
  EXPECT_EQ(State.ZeroThreshold, 1e-15);
  EXPECT_EQ(State.N_Global_Symbols, 0);
  EXPECT_TRUE(State.FactorTree.CollectFactors);
}

}  // namespace
