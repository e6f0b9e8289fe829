// Common-factor tree: collection of polynomials into constants, product and
// sum nodes; sharing, splitting and rewriting of nodes; and the round trip:
// evaluating the node list in order reproduces every collected polynomial.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "input/synthesis/FactorTree.h"
#include "input/synthesis/Poly.h"
#include "input/synthesis/PolyEngineState.h"
#include "input/synthesis/tests/PolyTestSupport.h"

namespace {

class FactorTreeTest : public PolyTest {
 protected:
  FactorTreeTest() { ResetFactorTree(); }

  TFactorTree& Tree() { return State.FactorTree; }

  std::vector<const FactorNode*> Nodes() {
    std::vector<const FactorNode*> R;
    for (const FactorNode* N = Tree().FactorNodeList; N; N = N->Next) R.push_back(N);
    return R;
  }

  // Values of every id: symbols from X, constants from the constant list,
  // nodes in list order. Fails when a node reads an id that is not defined
  // before it.
  std::vector<double> EvaluateTree(const std::vector<double>& X) {
    std::vector<double> V(static_cast<size_t>(Tree().NextIntermediateId) + 1, 0.0);
    std::vector<bool> Known(V.size(), false);
    for (int32_t S = 1; S <= State.N_Global_Symbols; ++S) {
      V[S] = X[S];
      Known[S] = true;
    }
    V[0] = 1.0;
    Known[0] = true;
    for (const CoefficientConstant& C : Tree().ConstantList) {
      if (C.Id == 0) continue;
      V[C.Id] = C.Magnitude;
      Known[C.Id] = true;
    }
    auto Read = [&](int32_t Id) {
      EXPECT_TRUE(Id >= 0 && static_cast<size_t>(Id) < V.size() && Known[Id])
          << "node reads id " << Id << " before it is defined";
      return (Id >= 0 && static_cast<size_t>(Id) < V.size()) ? V[Id] : NAN;
    };
    for (const FactorNode* N : Nodes()) {
      double Value;
      if (N->Kind == FactorNodeProduct) {
        EXPECT_GE(N->Factors.size(), 1u);
        Value = 1.0;
        for (int32_t F : N->Factors) Value *= Read(F);
      } else {
        EXPECT_EQ(N->SumIds.size(), N->SumSigns.size());
        Value = 0.0;
        for (size_t I = 0; I < N->SumIds.size(); ++I) {
          EXPECT_TRUE(N->SumSigns[I] == 1 || N->SumSigns[I] == -1);
          Value += N->SumSigns[I] * Read(N->SumIds[I]);
        }
      }
      EXPECT_FALSE(Known[N->Id]) << "id " << N->Id << " defined twice";
      V[N->Id] = Value;
      Known[N->Id] = true;
    }
    return V;
  }

  // Random polynomial with shared factors: terms over a few symbols with
  // coefficients from a short list (so constants and unit coefficients recur).
  Poly SharedPoly(int Terms, const std::vector<int32_t>& Symbols) {
    static const double Coefs[] = {1.0, -1.0, 2.0, -2.0, 0.5, 3.7, -3.7, 1.25};
    std::uniform_int_distribution<int> C(0, 7), E(0, 2), Pick(0, 2);
    std::vector<TTermSpec> Spec;
    for (int I = 0; I < Terms; ++I) {
      TTermSpec T{Coefs[C(Rng)], {}};
      for (int32_t S : Symbols)
        if (Pick(Rng) == 0) T.Factors.push_back({S, 1 + E(Rng) % 2});
      Spec.push_back(T);
    }
    return MakePoly(Spec);
  }
};

TEST_F(FactorTreeTest, SingleTermsAndConstants) {
  struct Case {
    std::vector<TTermSpec> In;
    std::string Out;
    int32_t Constants;
  } Cases[] = {
      {{{1, {{5, 1}}}}, "1*s5", 1},  // a one-factor product is its own id
      {{{-1, {{5, 1}}}}, "-1*s5", 1},
      {{{-1, {}}}, "-1", 1},    // the empty product, id 0
      {{{3, {}}}, "1*s21", 2},  // the constant 3 gets the first id
  };
  for (const Case& C : Cases) {
    ResetFactorTree();
    Poly P = MakePoly(C.In);
    PolyCollectFactors(P);
    EXPECT_EQ(PolyText(P), C.Out);
    EXPECT_EQ(Tree().NodeCount(), 0);
    EXPECT_EQ(static_cast<int32_t>(Tree().ConstantList.size()), C.Constants);
  }
  EXPECT_EQ(Tree().ConstantList[1].Magnitude, 3.0);
  EXPECT_EQ(Tree().ConstantList[1].Id, 21);
  // Magnitudes within the threshold share one constant; signs go to the product.
  EXPECT_EQ(CoefficientConstantId(3.0), 21);
  EXPECT_EQ(CoefficientConstantId(-3.0), 21);
  EXPECT_EQ(CoefficientConstantId(3.0 + 1e-16), 21);
  EXPECT_EQ(CoefficientConstantId(2.0), 22);

  // Terms at or below the threshold leave nil; with collection off nothing changes.
  State.ZeroThreshold = 1e-12;
  Poly Tiny = MakePoly({{1e-12, {{1, 1}}}, {-1e-13, {}}});
  PolyCollectFactors(Tiny);
  EXPECT_TRUE(Tiny.IsNil());
  Tree().CollectFactors = false;
  Poly Kept = MakePoly({{2, {{1, 1}}}, {2, {{2, 1}}}});
  PolyCollectFactors(Kept);
  EXPECT_EQ(PolyText(Kept), "2*s2 + 2*s1");
}

TEST_F(FactorTreeTest, SharedFactorsArePulledOutRecursively) {
  // 2 s1 s2 + 2 s1 s3 = c (s1 (s3 + s2)) with c the constant 2.
  Poly P = MakePoly({{2, {{1, 1}, {2, 1}}}, {2, {{1, 1}, {3, 1}}}});
  PolyCollectFactors(P);
  EXPECT_EQ(PolyText(P), "1*s24");
  ASSERT_EQ(Tree().ConstantList.size(), 2u);
  EXPECT_EQ(Tree().ConstantList[1].Id, 21);
  auto N = Nodes();
  ASSERT_EQ(N.size(), 3u);
  EXPECT_EQ(N[0]->Kind, FactorNodeSum);
  EXPECT_EQ(N[0]->Id, 22);
  EXPECT_EQ(N[0]->SumIds, (std::vector<int32_t>{2, 3}));  // entries in ascending id order
  EXPECT_EQ(N[0]->SumSigns, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(N[1]->Kind, FactorNodeProduct);
  EXPECT_EQ(N[1]->Id, 23);
  EXPECT_EQ(N[1]->Factors, (std::vector<int32_t>{22, 1}));
  EXPECT_EQ(N[2]->Id, 24);
  EXPECT_EQ(N[2]->Factors, (std::vector<int32_t>{23, 21}));

  // The same polynomial again reuses everything.
  Poly Q = MakePoly({{-2, {{1, 1}, {2, 1}}}, {-2, {{1, 1}, {3, 1}}}});
  PolyCollectFactors(Q);
  EXPECT_EQ(PolyText(Q), "-1*s24");
  EXPECT_EQ(Tree().NodeCount(), 3);
}

TEST_F(FactorTreeTest, AnIntermediateBesideItsOwnExpansionMerges) {
  // x = s1 s2 collected first (id 21); then polynomials that hold it once as
  // its id and once as the expanded product.
  Poly X = MakePoly({{1, {{1, 1}, {2, 1}}}});
  PolyCollectFactors(X);
  ASSERT_EQ(PolyText(X), "1*s21");
  auto With = [&](double K, const std::vector<TTermSpec>& Rest) {
    Poly P = MakePoly(Rest), Q = PolyCopy(X), Sum;
    PolyScale(Q, K);
    PolyAddInto(P, Q, Sum);
    return Sum;
  };
  struct Case {
    double K;  // times x, plus:
    std::vector<TTermSpec> Rest;
    std::string Out;  // collected form
    int32_t Nodes;    // node count afterwards
  } Cases[] = {
      {1, {{-1, {{1, 1}, {2, 1}}}}, "", 1},                     // x - x is zero
      {1, {{-1, {{1, 1}, {2, 1}}}, {1, {{4, 1}}}}, "1*s4", 1},  // one term is left
      {1, {{1, {{1, 1}, {2, 1}}}}, "1*s23", 2},                 // x + x is 2 x (constant 22)
  };
  for (const Case& C : Cases) {
    Poly P = With(C.K, C.Rest);
    PolyCollectFactors(P);
    EXPECT_EQ(P.IsNil() ? std::string() : PolyText(P), C.Out);
    EXPECT_EQ(Tree().NodeCount(), C.Nodes);
  }
  // Under a common factor s3: s3 x - s1 s2 s3 vanishes too.
  Poly F = MakePoly({{1, {{3, 1}}}}), P3, Q = MakePoly({{-1, {{1, 1}, {2, 1}, {3, 1}}}}), Sum;
  PolyMul(X, F, P3);
  PolyAddInto(P3, Q, Sum);
  PolyCollectFactors(Sum);
  EXPECT_TRUE(Sum.IsNil());
  std::vector<double> Pt = RandomPoint();
  std::vector<double> V = EvaluateTree(Pt);
  EXPECT_NEAR(V[23], 2 * Pt[1] * Pt[2], 1e-14);
}

TEST_F(FactorTreeTest, MostCommonFactorCountsRunsOnceAndKeepsTheFirstAtTies) {
  struct Case {
    ProductList L;
    int32_t Expected;
  } Cases[] = {
      {{{{1, 2}, 1}}, 0},
      {{{{1, 2}, 1}, {{1}, 1}}, 0},
      {{{{1, 2}, 1}, {{1, 3}, 1}}, 1},
      {{{{2, 2, 3}, 1}, {{4, 3}, 1}}, 3},  // 2 2 counts once: 2 and 3 both at 1 ...
      {{{{2, 2, 3}, 1}, {{4, 2}, 1}}, 2},  // ... and here 2 reaches 2 first
      {{{{2, 1}, 1}, {{1, 2}, 1}}, 1},     // 1 reaches count 2 first
      {{{{5}, 1}, {{5}, 1}, {{1, 2}, 1}}, 0},
  };
  for (const Case& C : Cases) EXPECT_EQ(MostCommonFactor(C.L), C.Expected);

  ProductList L{{{3, 2, 1}, 1}, {{3}, -1}, {{4, 3}, -1}, {{5, 6}, 1}};
  ProductList L2 = ExtractProductsWithFactor(L, 3);
  ASSERT_EQ(L2.size(), 2u);
  EXPECT_EQ(L2[0].Factors, (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(L2[1].Factors, (std::vector<int32_t>{4}));
  EXPECT_EQ(L2[1].Sign, -1);
  ASSERT_EQ(L.size(), 2u);
  EXPECT_EQ(L[0].Factors, (std::vector<int32_t>{3}));
}

TEST_F(FactorTreeTest, ProductsSplitAndRewriteStoredNodes) {
  // a b c after a b c d: the stored node is split in place.
  EXPECT_EQ(FindOrCreateProduct({{1, 2, 3, 4}, 1}), 21);
  EXPECT_EQ(FindOrCreateProduct({{2, 3, 4}, 1}), 22);
  auto N = Nodes();
  ASSERT_EQ(N.size(), 2u);
  EXPECT_EQ(N[0]->Id, 22);
  EXPECT_EQ(N[0]->Factors, (std::vector<int32_t>{4, 3, 2}));
  EXPECT_EQ(N[1]->Id, 21);
  EXPECT_EQ(N[1]->Factors, (std::vector<int32_t>{22, 1}));
  // Both are found again, the split pair through the pair tree.
  EXPECT_EQ(FindOrCreateProduct({{4, 3, 2}, 1}), 22);
  EXPECT_EQ(FindOrCreateProduct({{1, 22}, 1}), 21);
  // A later product that holds the split part is rewritten too.
  EXPECT_EQ(FindOrCreateProduct({{9, 8, 7, 6, 5}, 1}), 23);
  EXPECT_EQ(FindOrCreateProduct({{17, 9, 8, 7, 6, 5}, 1}), 24);
  EXPECT_EQ(Nodes().back()->Factors, (std::vector<int32_t>{23, 17}));
  EXPECT_EQ(FindOrCreateProduct({{9, 8, 7}, 1}), 25);
  N = Nodes();
  ASSERT_EQ(N.size(), 5u);
  EXPECT_EQ(N[2]->Factors, (std::vector<int32_t>{9, 8, 7}));
  EXPECT_EQ(N[3]->Factors, (std::vector<int32_t>{25, 6, 5}));
  EXPECT_EQ(N[3]->Id, 23);

  // a b c d after a b: the new product is rewritten as (a b) c d first.
  ResetFactorTree();
  EXPECT_EQ(FindOrCreateProduct({{4, 3}, 1}), 21);
  EXPECT_EQ(FindOrCreateProduct({{1, 2, 3, 4}, 1}), 22);
  EXPECT_EQ(Nodes().back()->Factors, (std::vector<int32_t>{21, 2, 1}));
  EXPECT_EQ(FindOrCreateProduct({{1, 2, 3, 4}, 1}), 22);
  EXPECT_EQ(Tree().NodeCount(), 2);
}

TEST_F(FactorTreeTest, SumsShareSignsSplitAndRewrite) {
  // Two sums that differ only in sign share one node.
  Poly A = MakePoly({{1, {{1, 1}}}, {-1, {{2, 1}}}}), B = MakePoly({{-1, {{1, 1}}}, {1, {{2, 1}}}});
  PolyCollectFactors(A);
  PolyCollectFactors(B);
  EXPECT_EQ(PolyText(A), "1*s21");
  EXPECT_EQ(PolyText(B), "-1*s21");
  EXPECT_EQ(Tree().NodeCount(), 1);

  // 5 - 7 + 9 stored; -5 + 7 is contained with ratio -1: split.
  ResetFactorTree();
  int32_t Sign = 0;
  std::vector<int32_t> Ids{5, 7, 9}, Signs{1, -1, 1};
  EXPECT_EQ(FindOrCreateSum(Ids, Signs, 3, Sign), 21);
  Ids = {5, 7};
  Signs = {-1, 1};
  EXPECT_EQ(FindOrCreateSum(Ids, Signs, 2, Sign), 22);
  EXPECT_EQ(Sign, 1);
  auto N = Nodes();
  ASSERT_EQ(N.size(), 2u);
  EXPECT_EQ(N[0]->Id, 22);
  EXPECT_EQ(N[0]->SumIds, (std::vector<int32_t>{5, 7}));
  EXPECT_EQ(N[0]->SumSigns, (std::vector<int32_t>{-1, 1}));
  EXPECT_EQ(N[1]->Id, 21);
  EXPECT_EQ(N[1]->SumIds, (std::vector<int32_t>{22, 9}));
  EXPECT_EQ(N[1]->SumSigns, (std::vector<int32_t>{-1, 1}));
  // The opposite sum is found with sign -1.
  Ids = {5, 7};
  Signs = {1, -1};
  EXPECT_EQ(FindOrCreateSum(Ids, Signs, 2, Sign), 22);
  EXPECT_EQ(Sign, -1);

  // A larger sum holding a stored one is rewritten before it is stored.
  Ids = {3, 4, 6};
  Signs = {1, 1, -1};
  EXPECT_EQ(FindOrCreateSum(Ids, Signs, 3, Sign), 23);
  Ids = {3, 4, 6, 8};
  Signs = {-1, -1, 1, 1};
  EXPECT_EQ(FindOrCreateSum(Ids, Signs, 4, Sign), 24);
  EXPECT_EQ(Nodes().back()->SumIds, (std::vector<int32_t>{23, 8}));
  EXPECT_EQ(Nodes().back()->SumSigns, (std::vector<int32_t>{-1, 1}));

  // Values: every node still equals its definition in symbols.
  std::vector<double> X = RandomPoint();
  std::vector<double> V = EvaluateTree(X);
  EXPECT_NEAR(V[21], X[5] - X[7] + X[9], 1e-14);
  EXPECT_NEAR(V[22], -X[5] + X[7], 1e-14);
  EXPECT_NEAR(V[24], -X[3] - X[4] + X[6] + X[8], 1e-14);

  // The library's evaluation gives the same values and refuses a node that
  // reads a later id.
  std::vector<double> Lib(X.begin(), X.begin() + 21);
  ASSERT_TRUE(EvaluateFactorNodes(Lib));
  for (int32_t Id = 21; Id <= 24; ++Id) EXPECT_DOUBLE_EQ(Lib[Id], V[Id]);
  Tree().FactorNodeList->SumIds[0] = 24;
  EXPECT_FALSE(EvaluateFactorNodes(Lib));
}

TEST_F(FactorTreeTest, ScopesHideEarlierPairsAndFastModeAppends) {
  EXPECT_EQ(FindOrCreateProduct({{4, 3}, 1}), 21);
  EXPECT_EQ(LastFactorNode(), Tree().FactorNodeList);  // no scope: the first node
  BeginFactorScope();
  EXPECT_EQ(FindOrCreateProduct({{4, 3}, 1}), 22);  // the old pair is not found
  EXPECT_EQ(FindOrCreateProduct({{4, 3}, 1}), 22);
  BeginFactorScope();
  EXPECT_EQ(Tree().ScopeStart, Tree().LastNode());
  EXPECT_EQ(LastFactorNode(), Tree().LastNode());

  Tree().FastProductMode = true;
  EXPECT_EQ(AppendProduct({{5, 6}, 1}), 23);
  EXPECT_EQ(AppendProduct({{6, 5}, 1}), 23);  // pairs are still shared
  EXPECT_EQ(AppendProduct({{5, 6, 7}, 1}), 24);
  EXPECT_EQ(AppendProduct({{7, 5, 6}, 1}), 24);  // longer products are shared too
  EXPECT_EQ(Tree().LastAppendedNode->Id, 24);
  EXPECT_EQ(AppendProduct({{7}, 1}), 7);
  EXPECT_EQ(AppendProduct({{}, 1}), 0);

  // A split rewrites the node of 8*9*10 (it becomes 9*10 under a new id):
  // the product asked for again gets a node of its own, of the right value.
  EXPECT_EQ(AppendProduct({{8, 9, 10}, 1}), 25);
  const int32_t Pair = FindOrCreateProduct({{9, 10}, 1});
  EXPECT_EQ(Pair, 26);
  const int32_t Again = AppendProduct({{10, 8, 9}, 1});
  EXPECT_EQ(Again, 27);
  std::vector<double> V(21, 0.0);
  for (int32_t S = 1; S <= 20; ++S) V[size_t(S)] = 1.0 + 0.5 * S;
  ASSERT_TRUE(EvaluateFactorNodes(V));
  EXPECT_DOUBLE_EQ(V[size_t(Again)], V[8] * V[9] * V[10]);
  EXPECT_DOUBLE_EQ(V[25], V[8] * V[9] * V[10]);
  EXPECT_EQ(AppendProduct({{8, 10, 9}, 1}), 27);
}

TEST_F(FactorTreeTest, ANewScopeForgetsTheSharedLongProducts) {
  Tree().FastProductMode = true;
  const int32_t First = AppendProduct({{5, 6, 7}, 1});
  BeginFactorScope();
  EXPECT_NE(AppendProduct({{5, 6, 7}, 1}), First);
}

TEST_F(FactorTreeTest, LargeIdsHashInSixtyFourBits) {
  for (auto [A, B] : {std::pair{1, 2}, {250000, 300000}, {2000000000, 2100000000}}) {
    const int32_t H = PairHash({A, B});
    EXPECT_GE(H, 0);
    EXPECT_LT(H, 10000);
    EXPECT_EQ(H, (int64_t{A} * 2117 + int64_t{B} * 9839) % 10000);
  }
  // Pairs of large ids are stored in and found through the pair tree.
  std::uniform_int_distribution<int32_t> Big(250000, 2000000000);
  std::vector<std::pair<int32_t, int32_t>> Pairs;
  std::vector<int32_t> PairIds;
  for (int I = 0; I < 300; ++I) {
    Pairs.push_back({Big(Rng), Big(Rng)});
    PairIds.push_back(FindOrCreateProduct({{Pairs.back().first, Pairs.back().second}, 1}));
  }
  const int32_t Count = Tree().NodeCount();
  for (size_t I = 0; I < Pairs.size(); ++I) {
    FactorNode* Hit = nullptr;
    std::vector<int32_t> Key{std::max(Pairs[I].first, Pairs[I].second),
                             std::min(Pairs[I].first, Pairs[I].second)};
    ASSERT_TRUE(FindPair(Key, Hit));
    EXPECT_EQ(Hit->Id, PairIds[I]);
    EXPECT_EQ(FindOrCreateProduct({{Pairs[I].second, Pairs[I].first}, 1}), PairIds[I]);
  }
  EXPECT_EQ(Tree().NodeCount(), Count);

  // A model with 300,000 symbols: the node list evaluates to the originals.
  State.SetGlobalSymbolCount(300000);
  ResetFactorTree();
  std::vector<Poly> Originals, Collected;
  for (int Round = 0; Round < 8; ++Round) {
    Poly P = SharedPoly(5, {299995, 299997, 299998, 300000});
    Originals.push_back(P);
    PolyCollectFactors(P);
    Collected.push_back(P);
  }
  EXPECT_GT(Tree().NextIntermediateId, 300000);
  std::vector<double> X(300001, 0.0);
  std::uniform_real_distribution<double> U(-2, 2);
  for (int32_t S = 299990; S <= 300000; ++S) X[S] = U(Rng);
  std::vector<double> V = EvaluateTree(X);
  for (size_t I = 0; I < Originals.size(); ++I) {
    double Scale = 0;
    const double Want = Evaluate(Originals[I], X, &Scale);
    EXPECT_LE(std::fabs(Evaluate(Collected[I], V) - Want), 1e-13 * Scale);
  }
}

// The node list evaluated in order, then each collected term, reproduces the
// original polynomials; splits made by later collections keep the earlier
// ones right. Runs with plain collection, scopes and fast product mode.
TEST_F(FactorTreeTest, RoundTripReproducesEveryCollectedPolynomial) {
  const std::vector<int32_t> Symbols{1, 2, 3, 9, 10, 11, 17, 18};
  std::vector<Poly> Originals, Collected;
  std::uniform_int_distribution<int> Terms(1, 12);
  for (int Round = 0; Round < 120; ++Round) {
    if (Round == 50 || Round == 70) BeginFactorScope();
    Tree().FastProductMode = Round >= 90;
    Poly P = SharedPoly(Terms(Rng), Symbols);
    if (Round % 7 == 0) {  // a product of two random sums: shared factors for sure
      Poly Q = SharedPoly(3, Symbols), R;
      PolyMul(P, Q, R);
      PolyMove(R, P);
    }
    Originals.push_back(P);
    PolyCollectFactors(P);
    EXPECT_LE(PolyTermCount(P), 1);
    Collected.push_back(P);
  }
  EXPECT_GT(Tree().NodeCount(), 50);
  // Splits happened: a split leaves a newer id in front of an older one.
  int Splits = 0, Sums = 0;
  for (const FactorNode* N = Tree().FactorNodeList; N && N->Next; N = N->Next) {
    Splits += N->Id > N->Next->Id;
    Sums += N->Kind == FactorNodeSum;
  }
  EXPECT_GT(Splits, 0);
  EXPECT_GT(Sums, 10);
  for (int Point = 0; Point < 3; ++Point) {
    const std::vector<double> X = RandomPoint();
    const std::vector<double> V = EvaluateTree(X);
    std::vector<double> Lib = X;
    ASSERT_TRUE(EvaluateFactorNodes(Lib));
    for (size_t I = 0; I < Originals.size(); ++I) {
      EXPECT_EQ(PolyEvaluate(Collected[I], Lib), Evaluate(Collected[I], V));
      double Scale = 0.0;
      const double Want = Evaluate(Originals[I], X, &Scale);
      const double Got = Evaluate(Collected[I], V);
      EXPECT_LE(std::fabs(Got - Want), 1e-13 * Scale)
          << "polynomial " << I << ": " << PolyText(Originals[I]);
    }
  }
}

}  // namespace
