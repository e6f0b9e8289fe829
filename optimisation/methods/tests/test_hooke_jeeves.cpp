// The method frame and the Hooke-Jeeves search on functions with known
// minima.
#include <gtest/gtest.h>

#include <cmath>

#include "optimisation/methods/OptimizationMethod.h"

namespace {

TEST(OptimizationFrame, BoundsPenaltyAndHelpers) {
  TOptDoubleArray Start{0, 0}, Steps{0.1, 0.1};
  TRestrictionArray R(2);
  R[0] = {false, -1, false, 1};
  THookJeevesMethod_Modification2 M(&Start, Steps, R);
  EXPECT_EQ(M.LowerBounds[1], -2e11);
  EXPECT_EQ(M.UpperBounds[1], 2e11);
  EXPECT_EQ(M.Ranges[0], 2);
  EXPECT_TRUE(M.InBounds(0, 1));  // on the bound is inside
  EXPECT_FALSE(M.InBounds(0, 1.0001));

  int Calls = 0;
  M.OnEvaluate = [&](const TOptDoubleArray&, double& V) { V = 5, ++Calls; };
  double V = 0;
  M.EvaluatePoint({2, 0}, V);
  EXPECT_EQ(V, 1e20);
  M.Mode = 1;
  M.EvaluatePoint({-2, 0}, V);
  EXPECT_EQ(V, -1e20);
  EXPECT_EQ(Calls, 0);
  EXPECT_EQ(M.EvaluationCount, 0);
  M.EvaluatePoint({1, 0}, V);
  EXPECT_EQ(V, 5);
  EXPECT_EQ(M.EvaluationCount, 1);
  EXPECT_FALSE(M.IsBetter(3, 3));
  M.Mode = 0;
  EXPECT_FALSE(M.IsBetter(3, 3));

  M.EvaluateLastPoint();  // the start point
  M.EvaluateLastPoint();  // nothing new
  EXPECT_EQ(M.Values.size(), 1u);
  EXPECT_EQ(M.EvaluationCount, 2);

  TOptDoubleArray P{5, 5};
  M.ClampToBounds(P);
  EXPECT_EQ(P, (TOptDoubleArray{1, 5}));
  EXPECT_DOUBLE_EQ(StdDeviation({1, 3}), 1);
  EXPECT_DOUBLE_EQ(StdDeviation({2, 2, 2}), 0);
  EXPECT_TRUE(SamePoint({1, 2}, {1 + 0.5e-5, 2 - 0.5e-5}));
  EXPECT_FALSE(SamePoint({1, 2}, {1, 2 + 2e-5}));
  EXPECT_FALSE(SamePoint({1, 2}, {1, 2, 3}));
}

struct TCase {
  const char* Name;
  TOptDoubleArray Start, Minimum;
  double Step, Tolerance;
  std::function<double(const TOptDoubleArray&)> F;
};

TEST(HookeJeeves, FindsKnownMinima) {
  const TCase Cases[] = {
      {"shifted quadratic",
       {0, 0, 0},
       {1.5, -2, 0.25},
       1e-4,
       1e-3,
       [](const TOptDoubleArray& X) {
         return std::pow(X[0] - 1.5, 2) + 2 * std::pow(X[1] + 2, 2) + 3 * std::pow(X[2] - 0.25, 2);
       }},
      {"Rosenbrock",
       {-1.2, 1},
       {1, 1},
       1e-4,  // the crawl along the curved valley stops within a few 1e-2
       0.04,
       [](const TOptDoubleArray& X) {
         return 100 * std::pow(X[1] - X[0] * X[0], 2) + std::pow(1 - X[0], 2);
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TOptDoubleArray Steps(C.Start.size(), C.Step);
    TRestrictionArray R(C.Start.size());
    THookJeevesMethod_Modification2 M(&C.Start, Steps, R);
    int Calls = 0, NewPoints = 0;
    M.OnEvaluate = [&](const TOptDoubleArray& X, double& V) { V = C.F(X), ++Calls; };
    M.OnNewPoint = [&](const TOptDoubleArray&, double) { ++NewPoints; };
    M.Execute();
    const TOptDoubleArray& P = M.BestPoint();
    ASSERT_EQ(P.size(), C.Start.size());
    for (size_t i = 0; i < P.size(); ++i) EXPECT_NEAR(P[i], C.Minimum[i], C.Tolerance) << i;
    EXPECT_DOUBLE_EQ(M.BestValue(), C.F(P));
    EXPECT_EQ(M.EvaluationCount, Calls);
    EXPECT_EQ(size_t(M.EvaluationCount), M.Values.size());
    EXPECT_EQ(size_t(NewPoints), M.BasePoints.size());
    EXPECT_TRUE(M.IsConverged());
    EXPECT_LT(M.BestValue(), 1e-3);
  }
}

// The classical pattern: each pattern point repeats the last move of the
// base, and the exploration around it adds one more step, so on a steady
// slope the moves grow by one step each (the bases 0, 1, 3, 6, 10, 15 for the
// step 1); a pattern whose exploration does not improve on the base is
// dropped and the search explores around the base again.
TEST(HookeJeeves, PatternMovesFollowTheClassicalRule) {
  TOptDoubleArray Start{0}, Steps{0.1};
  TRestrictionArray R(1);
  THookJeevesMethod_Modification2 M(&Start, Steps, R);
  M.OnEvaluate = [](const TOptDoubleArray& X, double& V) { V = std::pow(X[0] - 100, 2); };
  M.Execute();
  ASSERT_GT(M.BasePoints.size(), 6u);
  const double Bases[] = {0, 1, 3, 6, 10, 15};
  for (size_t k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(M.BasePoints[k][0], Bases[k]) << k;
  for (size_t k = 1; k < M.BaseValues.size(); ++k) EXPECT_LT(M.BaseValues[k], M.BaseValues[k - 1]);
  // The first pattern point 2 is evaluated, then 3 around it; 2 is no base.
  EXPECT_EQ(M.Points[2], (TOptDoubleArray{2}));
  EXPECT_EQ(M.Points[3], (TOptDoubleArray{3}));
  EXPECT_NEAR(M.BestPoint()[0], 100, 1e-9);
  EXPECT_TRUE(M.IsConverged());
}

// Rosenbrock from (-1.2, 1) at the accuracies the parameter dialog proposes:
// the pattern search follows the curved valley to (1, 1) (a pattern that grew
// by the factors 4, 6, 8, ... stopped at f = 0.214 and 0.0152).
TEST(HookeJeeves, FollowsRosenbrocksValley) {
  for (double A : {1e-2, 1e-3}) {
    SCOPED_TRACE(A);
    TOptDoubleArray Start{-1.2, 1}, Steps{A, A};
    TRestrictionArray R(2);
    THookJeevesMethod_Modification2 M(&Start, Steps, R);
    M.OnEvaluate = [](const TOptDoubleArray& X, double& V) {
      V = 100 * std::pow(X[1] - X[0] * X[0], 2) + std::pow(1 - X[0], 2);
    };
    M.Execute();
    EXPECT_NEAR(M.BestPoint()[0], 1, A);
    EXPECT_NEAR(M.BestPoint()[1], 1, A);
    EXPECT_LT(M.BestValue(), 1e-6);
    EXPECT_LT(M.EvaluationCount, 300);
  }
}

// A bound that cuts the quadratic's minimum: the search stays inside and
// never passes an outside point to the objective.
TEST(HookeJeeves, StaysInsideRestrictions) {
  TOptDoubleArray Start{0}, Steps{1e-4};
  TRestrictionArray R{{true, 0, false, 1}};
  THookJeevesMethod_Modification2 M(&Start, Steps, R);
  bool Outside = false;
  M.OnEvaluate = [&](const TOptDoubleArray& X, double& V) {
    Outside = Outside || X[0] > 1;
    V = (X[0] - 3) * (X[0] - 3);
  };
  M.Execute();
  EXPECT_FALSE(Outside);
  EXPECT_NEAR(M.BestPoint()[0], 1, 1e-3);
  EXPECT_LE(M.BestPoint()[0], 1);
}

// A stop during the exploration of the second parameter still adopts the
// move of the first and evaluates one pattern point; then the search returns.
TEST(HookeJeeves, StopEndsTheSearch) {
  TOptDoubleArray Start{0, 0}, Steps{0.01, 0.01};
  TRestrictionArray R(2);
  THookJeevesMethod_Modification2 M(&Start, Steps, R);
  M.OnEvaluate = [&](const TOptDoubleArray& X, double& V) {
    V = std::pow(X[0] - 5, 2) + std::pow(X[1] - 5, 2);
    if (M.EvaluationCount == 2) M.Stop();  // the move of y, after that of x
  };
  M.Execute();
  EXPECT_TRUE(M.Stopped);
  EXPECT_EQ(M.EvaluationCount, 4);     // start, x, y, one pattern point
  ASSERT_EQ(M.BasePoints.size(), 2u);  // the pattern point is not adopted after a stop
  EXPECT_EQ(M.BasePoints[1], (TOptDoubleArray{0.1, 0}));
  EXPECT_EQ(M.Points.back(), (TOptDoubleArray{0.2, 0}));
}

}  // namespace
