// The estimation functions of the scales and the priorities of a pairwise
// comparison, against hand values, closed forms and an independent
// eigenvector.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/EigenVectors.h"
#include "optimisation/hierarchy/EstimationFunctions.h"
#include "optimisation/hierarchy/PairwiseCompare.h"

namespace {

double Est(int32_t Kind, double X) { return CreateEstimationFunction(Kind)->Evaluate(X); }

TEST(EstimationFunctions, FactoryAndHandValues) {
  EXPECT_EQ(CreateEstimationFunction(0), nullptr);
  EXPECT_EQ(CreateEstimationFunction(10), nullptr);
  for (int32_t k = 1; k <= 9; ++k) EXPECT_EQ(CreateEstimationFunction(k)->Kind, k);
  struct Case {
    int32_t Kind;
    double X, Value, Estimate;
  };
  const Case Cases[] = {
      {3, 0.3, 0.3, 0.3},
      {7, 0.3, 0.7, 0.7},
      {9, 0.42, 1, 1},
      {1, 0.5, 0.875, 0.875},
      {1, 0.05, -0.25, 0},
      {5, 0.05, 1.25, 1},
      {5, 0.5, 0.125, 0.125},
      {4, 0.5, 1, 1},
      {4, 0.7, std::exp(-1.0), std::exp(-1.0)},
      {8, 0.7, 1 - std::exp(-1.0), 1 - std::exp(-1.0)},
      {8, 0.5, 0, 0},
      {2, 0.5, 0.125, 0.125},
      {6, 0.5, 0.875, 0.875},
  };
  for (const Case& C : Cases) {
    auto F = CreateEstimationFunction(C.Kind);
    EXPECT_NEAR(F->Value(C.X), C.Value, 1e-12) << "kind " << C.Kind << " at " << C.X;
    EXPECT_NEAR(F->Evaluate(C.X), C.Estimate, 1e-12) << "kind " << C.Kind << " at " << C.X;
  }
}

// Outside [0, 1] and for NaN every kind gives 0; at the poles the cut
// saturates (kinds 1 and 5 at 0, 2 and 6 at 1); every value lies in [0, 1].
TEST(EstimationFunctions, DomainPolesAndRange) {
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  for (int32_t k = 1; k <= 9; ++k) {
    EXPECT_EQ(Est(k, -0.1), 0) << k;
    EXPECT_EQ(Est(k, 1.1), 0) << k;
    EXPECT_EQ(Est(k, NaN), 0) << k;
    for (int32_t i = 0; i <= 100; ++i) {
      const double V = Est(k, i / 100.0);
      EXPECT_TRUE(V >= 0 && V <= 1) << k << " at " << i;
    }
  }
  EXPECT_EQ(Est(1, 0), 0);
  EXPECT_EQ(Est(5, 0), 1);
  EXPECT_EQ(Est(2, 1), 1);
  EXPECT_EQ(Est(6, 1), 0);
}

// The shapes: saturation at 1/16 and 15/16, rising and falling kinds.
TEST(EstimationFunctions, Shapes) {
  EXPECT_EQ(Est(1, 1.0 / 16), 0);
  EXPECT_GT(Est(1, 0.07), 0);
  EXPECT_NEAR(Est(1, 1), 0.9375, 1e-12);
  EXPECT_EQ(Est(2, 15.0 / 16), 1);
  EXPECT_LT(Est(2, 0.9), 1);
  EXPECT_EQ(Est(5, 1.0 / 16), 1);
  EXPECT_LT(Est(5, 0.07), 1);
  EXPECT_EQ(Est(6, 15.0 / 16), 0);
  EXPECT_GT(Est(6, 0.9), 0);
  const double Xs[] = {0.1, 0.3, 0.45, 0.6, 0.9};
  for (size_t i = 0; i + 1 < std::size(Xs); ++i) {
    const double a = Xs[i], b = Xs[i + 1];
    for (int32_t k : {1, 2, 3}) EXPECT_LT(Est(k, a), Est(k, b)) << k;
    for (int32_t k : {5, 6, 7}) EXPECT_GT(Est(k, a), Est(k, b)) << k;
  }
  EXPECT_GT(Est(4, 0.5), Est(4, 0.4));
  EXPECT_GT(Est(4, 0.5), Est(4, 0.6));
  EXPECT_LT(Est(8, 0.5), Est(8, 0.4));
  EXPECT_LT(Est(8, 0.5), Est(8, 0.6));
}

TSingleMatrix FromWeights(const std::vector<double>& W) {
  TSingleMatrix M(W.size(), std::vector<float>(W.size()));
  for (size_t i = 0; i < W.size(); ++i)
    for (size_t j = 0; j < W.size(); ++j) M[i][j] = float(W[i] / W[j]);
  return M;
}

// A 3×3 reciprocal matrix from a12, a23, a13.
TSingleMatrix Reciprocal3(double a12, double a23, double a13) {
  return {{1, float(a12), float(a13)},
          {float(1 / a12), 1, float(a23)},
          {float(1 / a13), float(1 / a23), 1}};
}

TEST(PairwiseComparison, HandCases) {
  TSingleArray P;
  bool Consistent = false;
  float Lambda = 0;
  PriorityVector({{1, 3}, {1.0f / 3, 1}}, P, Consistent, &Lambda);
  ASSERT_EQ(P.size(), 2u);
  EXPECT_NEAR(P[0], 0.75, 1e-4);
  EXPECT_NEAR(P[1], 0.25, 1e-4);
  EXPECT_TRUE(Consistent);

  PriorityVector(FromWeights({1, 1, 1}), P, Consistent, &Lambda);
  for (float p : P) EXPECT_NEAR(p, 1.0 / 3, 1e-6);
  EXPECT_NEAR(Lambda, 3, 1e-5);
  EXPECT_TRUE(Consistent);

  PriorityVector(FromWeights({8, 4, 2, 1}), P, Consistent, &Lambda);
  const double W[] = {8 / 15.0, 4 / 15.0, 2 / 15.0, 1 / 15.0};
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(P[i], W[i], 1e-4);
  EXPECT_NEAR(Lambda, 4, 1e-4);
  EXPECT_TRUE(Consistent);

  PriorityVector({{1}}, P, Consistent, &Lambda);
  EXPECT_EQ(P, TSingleArray{1.0f});
  EXPECT_TRUE(Consistent);

  // A 9/9/9 cycle is far from consistent.
  PriorityVector(Reciprocal3(9, 9, 1.0 / 9), P, Consistent, &Lambda);
  EXPECT_FALSE(Consistent);
}

TEST(PairwiseComparison, RandomIndexTable) {
  const float Expected[] = {0,     0,     0,     0.58f, 0.9f,  1.12f, 1.24f, 1.32f, 1.41f,
                            1.45f, 1.49f, 1.51f, 1.48f, 1.56f, 1.57f, 1.59f, 1.59f};
  for (int32_t n = 0; n < int32_t(std::size(Expected)); ++n)
    EXPECT_EQ(RandomConsistencyIndex(n), Expected[n]) << n;
  EXPECT_EQ(RandomConsistencyIndex(40), 1.59f);
}

// λmax of a 3×3 reciprocal matrix is 1 + c^(1/3) + c^(−1/3), c = a12·a23/a13;
// the priorities are the principal eigenvector of an independent solver.
TEST(PairwiseComparison, ThreeByThreeAgainstClosedFormAndEigenvector) {
  const double Cases[][3] = {{2, 3, 5}, {3, 2, 4}, {5, 1.0 / 2, 3}, {1.0 / 4, 2, 1.0 / 3}};
  for (const auto& A : Cases) {
    const TSingleMatrix M = Reciprocal3(A[0], A[1], A[2]);
    TSingleArray P;
    bool Consistent = false;
    float Lambda = 0;
    PriorityVector(M, P, Consistent, &Lambda);
    const double c = A[0] * A[1] / A[2];
    const double LambdaMax = 1 + std::cbrt(c) + 1 / std::cbrt(c);
    EXPECT_NEAR(Lambda, LambdaMax, 0.005 * LambdaMax);

    MatrCalcMatrix E = nullptr, Modes = nullptr;
    MatrCalcVector Re = nullptr, Im = nullptr;
    CreateMatrix(E, 3, 3);
    for (size_t i = 0; i < 3; ++i)
      for (size_t j = 0; j < 3; ++j) MatrixRows(E)[i][j] = M[i][j];
    ASSERT_TRUE(EigenSystem(E, Re, Im, Modes));
    int32_t Best = 0;
    for (int32_t k = 1; k < 3; ++k)
      if (VectorData(Re)[k] > VectorData(Re)[Best]) Best = k;
    EXPECT_NEAR(VectorData(Re)[Best], LambdaMax, 1e-6);  // the matrix holds singles
    EXPECT_NEAR(VectorData(Im)[Best], 0, 1e-9);
    double Sum = 0;
    for (int32_t j = 0; j < 3; ++j) Sum += MatrixRows(Modes)[Best][j];
    for (size_t j = 0; j < 3; ++j) EXPECT_NEAR(P[j], MatrixRows(Modes)[Best][j] / Sum, 2e-3);
    DeleteMatrix(E);
    DeleteMatrix(Modes);
    DeleteVector(Re);
    DeleteVector(Im);
  }
}

// c chosen so that CR = (λ − 3) / 2 / RI(3) is 0.08 and 0.12: the first
// passes, the second does not.
TEST(PairwiseComparison, ConsistencyThreshold) {
  for (double CR : {0.08, 0.12}) {
    const double Lambda = 3 + 2 * CR * RandomConsistencyIndex(3);
    // 1 + t + 1/t = λ with t = c^(1/3) > 1.
    const double s = Lambda - 1;
    const double t = (s + std::sqrt(s * s - 4)) / 2;
    const double c = t * t * t;
    // a12 = 2, a23 = 3, a13 = a12·a23 / c.
    TSingleArray P;
    bool Consistent = true;
    PriorityVector(Reciprocal3(2, 3, 6 / c), P, Consistent);
    EXPECT_EQ(Consistent, CR < 0.1) << CR;
  }
}

TEST(PairwiseComparison, NonFiniteMatrixIsNotConsistent) {
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  TSingleArray P;
  bool Consistent = true;
  PriorityVector({{1, NaN, 2}, {NaN, 1, 1}, {0.5f, 1, 1}}, P, Consistent);
  EXPECT_FALSE(Consistent);
  Consistent = true;
  PriorityVector({{1, 2}, {NaN, 1}}, P, Consistent);
  EXPECT_FALSE(Consistent);
  // A matrix whose iteration swings between (1/2, 1/2) and (2/3, 1/3) for
  // ever: the rounds end, and even two items count as not consistent.
  Consistent = true;
  PriorityVector({{0, 2}, {1, 0}}, P, Consistent);
  EXPECT_FALSE(Consistent);
}

}  // namespace
