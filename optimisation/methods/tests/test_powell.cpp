// Powell's parabola search and connected directions against parabolas and
// quadratics whose line minima are known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "optimisation/methods/OptimizationMethod.h"

namespace {

using TFunc = std::function<double(const TOptDoubleArray&)>;

// f = (x - s - 12a)^2: trial points s + 5a and s + 10a, then exactly s + 12a,
// which its sides s + 11a and s + 13a confirm.
TEST(QuadraticPowell, FirstInterpolationLandsOnTheVertex) {
  const double Cases[][2] = {{0, 1}, {3, 0.01}, {-2, 0.5}};
  for (const auto& C : Cases) {
    const double S = C[0], A = C[1];
    SCOPED_TRACE(S);
    TOptDoubleArray Start{S}, Steps{A};
    TRestrictionArray R(1);
    auto M = CreateOptimizationMethod(3, Start, Steps, R);
    ASSERT_NE(dynamic_cast<TQuadraticPawellMethod*>(M.get()), nullptr);
    std::vector<double> Seen;
    M->OnEvaluate = [&](const TOptDoubleArray& X, double& V) {
      Seen.push_back(X[0]);
      V = std::pow(X[0] - S - 12 * A, 2);
    };
    M->Execute();
    ASSERT_EQ(Seen.size(), 6u);
    EXPECT_DOUBLE_EQ(Seen[1], S + 5 * A);
    EXPECT_DOUBLE_EQ(Seen[2], S + 10 * A);
    EXPECT_NEAR(Seen[3], S + 12 * A, 1e-12);
    EXPECT_NEAR(Seen[4], S + 11 * A, 1e-12);
    EXPECT_NEAR(Seen[5], S + 13 * A, 1e-12);
    EXPECT_NEAR(M->BestPoint()[0], S + 12 * A, 1e-12);
    EXPECT_NEAR(M->BestValue(), 0, 1e-20);
  }
}

// Maximising a concave parabola: its vertex, and the point with the smallest
// value is the one replaced.
TEST(QuadraticPowell, MaximisesAConcaveParabola) {
  TOptDoubleArray Start{0}, Steps{0.1};
  TRestrictionArray R(1);
  TQuadraticPawellMethod M(&Start, Steps, R);
  M.Mode = 1;
  M.OnEvaluate = [](const TOptDoubleArray& X, double& V) { V = 3 - std::pow(X[0] - 7, 2); };
  M.Execute();
  EXPECT_NEAR(M.BestPoint()[0], 7, 1e-12);
  EXPECT_NEAR(M.BestValue(), 3, 1e-12);
  EXPECT_NEAR(M.X1, 7, 1e-12);  // x1 = 0 scored least and was replaced
  EXPECT_EQ(M.X2, 0.5);
  EXPECT_EQ(M.X3, 1);
}

// Three values on a line: an infinite vertex is clamped to a bound (the
// answer for a linear objective, confirmed by its side inside); without a bound, or for an
// undefined vertex, it is never evaluated and the best of the three points is the result.
TEST(QuadraticPowell, ValuesOnALine) {
  struct TCase {
    const char* Name;
    bool Bounded;
    TFunc F;
    double Result;
    size_t Evaluations;
  };
  const TCase Cases[] = {
      {"linear, bounded below", true, [](const TOptDoubleArray& X) { return X[0]; }, -3, 5},
      {"linear, no bound", false, [](const TOptDoubleArray& X) { return X[0]; }, -0.5, 3},
      {"constant: undefined vertex, first point wins", false,
       [](const TOptDoubleArray&) { return 1.0; }, 0, 3},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TOptDoubleArray Start{0}, Steps{0.1};
    TRestrictionArray R(1);
    if (C.Bounded) R[0] = {false, -3, true, 0};
    TQuadraticPawellMethod M(&Start, Steps, R);
    bool NonFinite = false;
    M.OnEvaluate = [&](const TOptDoubleArray& X, double& V) {
      NonFinite = NonFinite || !std::isfinite(X[0]);
      V = C.F(X);
    };
    M.Execute();
    EXPECT_FALSE(NonFinite);
    EXPECT_TRUE(M.HasResult);
    EXPECT_EQ(M.BestPoint()[0], C.Result);
    EXPECT_EQ(size_t(M.EvaluationCount), C.Evaluations);
  }
}

// f = (x + 3y)^2 + y^2 from (5, -3): the first cycle lands on the exact line
// minima along x and y, four evaluations each, then along its displacement
// (4, 0.3) from the cycle's start; a stop at the origin of the second
// cycle's first line search ends both objects and leaves that displacement
// as the last direction.
TEST(ConnectedDirections, FirstCycleOnACoupledQuadratic) {
  TOptDoubleArray Start{5, -3}, Steps{1e-3, 1e-3};
  TRestrictionArray R(2);
  auto Made = CreateOptimizationMethod(3, Start, Steps, R);
  auto* M = dynamic_cast<TPawellsConnectedDirectionMethod*>(Made.get());
  ASSERT_NE(M, nullptr);
  TOptDoubleMatrix Seen;
  bool SearcherStopped = false;
  M->OnEvaluate = [&](const TOptDoubleArray& X, double& V) {
    Seen.push_back(X);
    V = std::pow(X[0] + 3 * X[1], 2) + X[1] * X[1];
    if (Seen.size() == 20) {
      M->Stop();
      SearcherStopped = M->LineSearcher != nullptr && M->LineSearcher->Stopped;
    }
  };
  M->Execute();
  // Start, 3 x (origin, two trial points, the vertex and its two sides), the
  // next origin.
  ASSERT_EQ(Seen.size(), 20u);
  // Along (4, 0.3): (0.9 + 4.9t)^2 + (-2.7 + 0.3t)^2 is least at t = -3.6/24.1.
  const double T = -3.6 / 24.1;
  const TOptDoubleArray Minima[] = {{9, -3}, {9, -2.7}, {9 + 4 * T, -2.7 + 0.3 * T}};
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const TOptDoubleArray Origin = k == 0 ? Start : Minima[k - 1];
    EXPECT_NEAR(Seen[1 + 6 * k][0], Origin[0], 1e-9);
    EXPECT_NEAR(Seen[1 + 6 * k][1], Origin[1], 1e-9);
    EXPECT_NEAR(Seen[4 + 6 * k][0], Minima[k][0], 1e-9);
    EXPECT_NEAR(Seen[4 + 6 * k][1], Minima[k][1], 1e-9);
  }
  EXPECT_TRUE(SearcherStopped);
  EXPECT_TRUE(M->Stopped);
  EXPECT_EQ(M->LineSearcher, nullptr);
  ASSERT_EQ(M->Points.size(), 2u);
  EXPECT_NEAR(M->BestPoint()[0], Minima[2][0], 1e-9);
  EXPECT_NEAR(M->BestPoint()[1], Minima[2][1], 1e-9);
  const double L = std::hypot(4, 0.3);
  EXPECT_EQ(M->Directions[0], (TOptDoubleArray{0, 1}));
  EXPECT_NEAR(M->Directions[1][0], 4 / L, 1e-9);
  EXPECT_NEAR(M->Directions[1][1], 0.3 / L, 1e-9);
}

// Every cycle takes its new direction from its own start, so the search
// reaches the minimum of a coupled quadratic (in two cycles and a third that
// finds nothing to improve) and follows the curved valley of Rosenbrock's
// function to (1, 1).
TEST(ConnectedDirections, ReachesTheMinimum) {
  struct TCase {
    const char* Name;
    TOptDoubleArray Start, Minimum;
    TFunc F;
    double Tolerance;
  };
  const TCase Cases[] = {
      {"(x + 3y)^2 + y^2",
       {5, -3},
       {0, 0},
       [](const TOptDoubleArray& X) { return std::pow(X[0] + 3 * X[1], 2) + X[1] * X[1]; },
       1e-6},
      {"Rosenbrock",
       {-1.2, 1},
       {1, 1},
       [](const TOptDoubleArray& X) {
         return 100 * std::pow(X[1] - X[0] * X[0], 2) + std::pow(1 - X[0], 2);
       },
       1e-2},
      {"Rosenbrock from (5, -3)",
       {5, -3},
       {1, 1},
       [](const TOptDoubleArray& X) {
         return 100 * std::pow(X[1] - X[0] * X[0], 2) + std::pow(1 - X[0], 2);
       },
       1e-2},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TOptDoubleArray Steps{1e-4, 1e-4};
    TRestrictionArray R(2);
    TPawellsConnectedDirectionMethod M(&C.Start, Steps, R);
    M.OnEvaluate = [&](const TOptDoubleArray& X, double& V) { V = C.F(X); };
    M.Execute();
    EXPECT_FALSE(M.Stopped);
    EXPECT_NEAR(M.BestPoint()[0], C.Minimum[0], C.Tolerance);
    EXPECT_NEAR(M.BestPoint()[1], C.Minimum[1], C.Tolerance);
    EXPECT_LT(M.BestValue(), C.Tolerance * C.Tolerance);
    EXPECT_LT(M.EvaluationCount, 5000);
  }
}

// The first cycle reaches the minimum of a separable quadratic; the second,
// on directions worn by it, moves nothing, so the directions are reset and a
// third cycle with the unit vectors ends there; a fourth, along turned
// directions (none of them along an axis, square to each other), confirms
// the end.
TEST(ConnectedDirections, SeparableQuadraticEndsOnFreshDirections) {
  TOptDoubleArray Start{5, -3}, Steps{1e-3, 1e-3};
  TRestrictionArray R(2);
  TPawellsConnectedDirectionMethod M(&Start, Steps, R);
  M.OnEvaluate = [](const TOptDoubleArray& X, double& V) {
    V = std::pow(X[0] - 1, 2) + 4 * std::pow(X[1] + 2, 2);
  };
  M.Execute();
  EXPECT_EQ(M.Points.size(), 5u);  // start and four cycles
  EXPECT_EQ(M.RestartCount, 1);
  EXPECT_NEAR(M.BestPoint()[0], 1, 1e-3);
  EXPECT_NEAR(M.BestPoint()[1], -2, 1e-3);
  EXPECT_FALSE(M.Stopped);
  EXPECT_TRUE(M.FreshCycle);
  const TOptDoubleMatrix& D = M.Directions;
  ASSERT_EQ(D.size(), 2u);
  EXPECT_NEAR(D[0][0] * D[1][0] + D[0][1] * D[1][1], 0, 1e-12);
  for (const TOptDoubleArray& d : D) {
    EXPECT_NEAR(std::hypot(d[0], d[1]), 1, 1e-12);
    EXPECT_GT(std::fabs(d[0]), 0.1);
    EXPECT_GT(std::fabs(d[1]), 0.1);
  }
}

// Rosenbrock from (-1.2, 1) at the accuracies the parameter dialog proposes
// (|value| / 100): two cycle ends at one point on the valley's side counted
// as the end (f = 3.976 at 0.01, 3.995 at 0.005); the line minima within a
// fraction of the step and the confirming cycle on fresh directions follow
// the valley to (1, 1).
TEST(ConnectedDirections, CoarseAccuracyOnRosenbrock) {
  for (double A : {1e-2, 5e-3}) {
    SCOPED_TRACE(A);
    TOptDoubleArray Start{-1.2, 1}, Steps{A, A};
    TRestrictionArray R(2);
    auto M = CreateOptimizationMethod(3, Start, Steps, R);
    M->Mode = 1;
    M->OnEvaluate = [](const TOptDoubleArray& X, double& V) {
      V = -(100 * std::pow(X[1] - X[0] * X[0], 2) + std::pow(1 - X[0], 2));
    };
    M->Execute();
    EXPECT_NEAR(M->BestPoint()[0], 1, 5 * A);
    EXPECT_NEAR(M->BestPoint()[1], 1, 5 * A);
    EXPECT_GT(M->BestValue(), -1e-3);
    EXPECT_TRUE(M->IsConverged());
  }
}

// f = -x^2 from 0.1 at accuracy 0.01: every parabola opens downward, its
// vertex 0 is the worst place (the search evaluated it again and again
// without end). The search steps beyond its best point instead, by the
// distance to the farthest of the other two: 0.3, 0.45, 0.7, 1.1, 1.75, and
// the bound 2 ends it, its side 1.99 being no better. Without a bound it
// ends after its parabola limit.
TEST(QuadraticPowell, ParabolaOpeningTheWrongWay) {
  for (bool Bounded : {true, false}) {
    SCOPED_TRACE(Bounded);
    TOptDoubleArray Start{0.1}, Steps{0.01};
    TRestrictionArray R(1);
    if (Bounded) R[0] = {false, -1, false, 2};
    TQuadraticPawellMethod M(&Start, Steps, R);
    std::vector<double> Seen;
    M.OnEvaluate = [&](const TOptDoubleArray& X, double& V) {
      Seen.push_back(X[0]);
      V = -X[0] * X[0];
      if (Seen.size() > 10000) M.Stop();
    };
    M.Execute();
    EXPECT_FALSE(M.Stopped);
    EXPECT_TRUE(M.HasResult);
    const std::vector<double> First = {0.1, 0.15, 0.2, 0.3, 0.45, 0.7, 1.1, 1.75};
    ASSERT_GE(Seen.size(), First.size());
    for (size_t k = 0; k < First.size(); ++k) EXPECT_NEAR(Seen[k], First[k], 1e-12) << k;
    if (Bounded) {
      // The bound, then its side inside.
      ASSERT_EQ(Seen.size(), First.size() + 2);
      EXPECT_EQ(Seen[First.size()], 2);
      EXPECT_EQ(Seen.back(), 1.99);
      EXPECT_EQ(M.BestPoint()[0], 2);
      EXPECT_EQ(M.BestValue(), -4);
    } else {
      EXPECT_EQ(Seen.size(), size_t(M.IterationLimit) + 3);
      EXPECT_EQ(M.BestPoint()[0], Seen.back());
    }
  }
}

// One line search along a given direction through bounds x, y in [-1, 1]: a
// negative component swaps the limits of t, a zero one imposes none; the
// linear objectives end on the bound the line meets first.
TEST(ConnectedDirections, LineSearchKeepsInsideTheBounds) {
  struct TCase {
    const char* Name;
    TOptDoubleArray X, D;
    TFunc F;
    TOptDoubleArray Expected;
  };
  const TCase Cases[] = {
      {"(-0.6, 0.8), up",
       {0, 0},
       {-0.6, 0.8},
       [](const TOptDoubleArray& P) { return -P[1]; },
       {-0.75, 1}},
      {"(-0.6, -0.8), right",
       {0, 0},
       {-0.6, -0.8},
       [](const TOptDoubleArray& P) { return P[0]; },
       {-0.75, -1}},
      {"(-0.8, -0.6), left",
       {0.5, 0},
       {-0.8, -0.6},
       [](const TOptDoubleArray& P) { return P[0]; },
       {0.5 - 0.8 / 0.6, -1}},
      {"(0, 1) on the bound of x",
       {1, 0},
       {0, 1},
       [](const TOptDoubleArray& P) { return std::pow(P[1] - 0.5, 2); },
       {1, 0.5}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRestrictionArray R(2, {false, -1, false, 1});
    TOptDoubleArray Steps{1e-3, 1e-3};
    TPawellsConnectedDirectionMethod M(&C.X, Steps, R);
    bool Outside = false;
    M.OnEvaluate = [&](const TOptDoubleArray& P, double& V) {
      Outside = Outside || !M.PointInBounds(P);
      V = C.F(P);
    };
    M.Start();
    M.Directions[0] = C.D;
    TOptDoubleArray XOut;
    double F = 0;
    M.LineSearch(0, C.X, XOut, F);
    EXPECT_FALSE(Outside);
    ASSERT_EQ(XOut.size(), 2u);
    EXPECT_NEAR(XOut[0], C.Expected[0], 1e-9);
    EXPECT_NEAR(XOut[1], C.Expected[1], 1e-9);
    EXPECT_NEAR(F, C.F(C.Expected), 1e-9);
    EXPECT_LT(M.EvaluationCount, 20);
  }
}

}  // namespace
