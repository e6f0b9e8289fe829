// The linear-model equations with constraints: the dense elimination, the
// dependent/independent split, the reduced inverse mass matrix with the
// multiplier terms, and the extra state entries, each against equations
// reduced by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sim/solvers/LinearModel.h"
#include "sim/solvers/RunState.h"

namespace {

TEST(LinearModelTest, SolveDenseSolvesAndLeavesSingularRows) {
  // A x = b with x = (1, -2, 3), pivoting needed (zero leading entry).
  std::vector<double> A = {0, 2, 1, 4, 1, -1, 2, 3, 5}, B = {-1, -1, 11};
  SolveDense(A, B, 3, 1);
  EXPECT_NEAR(B[0], 1, 1e-14);
  EXPECT_NEAR(B[1], -2, 1e-14);
  EXPECT_NEAR(B[2], 3, 1e-14);
  // Two right-hand sides: the inverse of a 2 x 2 matrix.
  std::vector<double> M = {4, 1, 1, 3}, I = {1, 0, 0, 1};
  SolveDense(M, I, 2, 2);
  EXPECT_NEAR(I[0], 3.0 / 11, 1e-15);
  EXPECT_NEAR(I[1], -1.0 / 11, 1e-15);
  EXPECT_NEAR(I[3], 4.0 / 11, 1e-15);
  // A zero row: its right-hand side stays, no division by zero.
  std::vector<double> S = {1, 1, 0, 0}, b = {2, 7};
  SolveDense(S, b, 2, 1);
  EXPECT_EQ(b[1], 7);
  EXPECT_TRUE(std::isfinite(b[0]));
}

TEST(LinearModelTest, ReduceConstraintsChoosesFreePivotColumns) {
  struct TCase {
    const char* Name;
    std::vector<double> C;
    int32_t Rows, Columns;
    std::vector<uint8_t> Fixed;
    int32_t Rank;
    std::vector<int32_t> Pivots, Independent;
  };
  const TCase Cases[] = {
      {"two coordinates fixed", {1, 0, 0, 0, 0, 0, 1, 0}, 2, 4, {}, 2, {0, 2}, {1, 3}},
      {"fixed column never a pivot", {3, 2, 0}, 1, 3, {1, 0, 0}, 1, {1}, {0, 2}},
      {"dependent rows", {1, 1, 2, 2}, 2, 2, {}, 1, {0}, {1}},
      {"largest entry first", {1, 5, 0, 1}, 2, 2, {}, 2, {1, 0}, {}},
  };
  for (const TCase& T : Cases) {
    SCOPED_TRACE(T.Name);
    std::vector<double> C = T.C;
    int32_t Rank = -1;
    std::vector<int32_t> Pivots, Independent;
    ReduceConstraints(C, T.Rows, T.Columns, T.Fixed, Rank, Pivots, Independent);
    EXPECT_EQ(Rank, T.Rank);
    EXPECT_EQ(Pivots, T.Pivots);
    EXPECT_EQ(Independent, T.Independent);
    // Each pivot row is normalised and clear in the other pivot columns.
    for (int32_t k = 0; k < Rank; ++k)
      for (int32_t q = 0; q < Rank; ++q)
        EXPECT_NEAR(C[size_t(k * T.Columns + Pivots[size_t(q)])], k == q ? 1 : 0, 1e-15);
  }
}

// Two masses on springs to the ground, held by the constraint a x1 - x2 = 0,
// with preloads (a p, -p) that the constraint takes up at the operating point
// and a state-dependent constraint row P2 = (s x1, 0): the hand-reduced
// equation of x1 (x2 = a x1) is (m1 + a^2 m2) x1'' + (k1 + a^2 k2 - mu s) x1
// = 0 with the multiplier factor mu = (C C^T)^-1 C f = p.
struct TConstrainedPair {
  double m1 = 1, m2 = 3, k1 = 10, k2 = 30, a, p, s;
  TLinearModel L;
  TConstrainedPair(double A, double P, double S) : a(A), p(P), s(S) {
    L.Resize(2, 2);
    L.Forces = [this](double, const double* q, const double*, double* F) {
      F[0] = a * p + k1 * q[0];
      F[1] = -p + k2 * q[1];
    };
    L.Constraints = [this](const double* q, double* P1, double* P2) {
      P1[0] = a;
      P1[1] = -1;
      P2[0] = s * q[0];
      P2[1] = 0;
    };
    EXPECT_EQ(PrepareLinearEquations(L, {m1, 0, 0, m2}, {a * p, -p}, {a, -1}, 1, {}), 0);
  }
  double Omega() const { return std::sqrt((k1 + a * a * k2 - p * s) / (m1 + a * a * m2)); }
};

TEST(LinearModelTest, ConstrainedPairFollowsItsHandReducedEquation) {
  struct TCase {
    double a, p, s;
  };
  for (const TCase& C : {TCase{1, 0, 0}, TCase{2, 0, 0}, TCase{1, 5, 3}, TCase{0.5, -4, 2}}) {
    SCOPED_TRACE(testing::Message() << C.a << " " << C.p << " " << C.s);
    TConstrainedPair P(C.a, C.p, C.s);
    // x1 is the pivot of the largest entry (a >= 1) or x2 (a < 1): one
    // dependent coordinate either way, and one integrated.
    ASSERT_EQ(P.L.Independent.size(), 1u);
    ASSERT_EQ(P.L.SparseRows.size(), 1u);
    const double x0 = 0.1, w = P.Omega();
    P.L.Q = {x0, C.a * x0};
    P.L.V = {0, 0};
    AdvanceRungeKutta4(P.L, 0, 2, 1e-3);
    EXPECT_NEAR(P.L.Q[0], x0 * std::cos(w * 2), 1e-9);
    EXPECT_NEAR(P.L.Q[1], C.a * P.L.Q[0], 1e-12);  // the dependent one filled
    EXPECT_NEAR(P.L.V[0], -x0 * w * std::sin(w * 2), 1e-8);
  }
}

// An extra state entry defined by a constraint row, x3 = (x1 + x2) / 2, and
// a second row x1 = x2: the entry is filled from the coordinates, and an
// extra entry that no row holds is error 43.
TEST(LinearModelTest, ExtraStateEntriesAreEliminatedThroughTheirRows) {
  TLinearModel L;
  L.Resize(3, 2);
  L.Forces = [](double, const double* q, const double*, double* F) {
    F[0] = 4 * q[0];
    F[1] = 4 * q[1];
  };
  // Row order: the coupling row first, so that the extra entry's row must
  // be found and moved to the front.
  const std::vector<double> C = {1, -1, 0, -0.5, -0.5, 1};
  ASSERT_EQ(PrepareLinearEquations(L, {1, 0, 0, 1}, {0, 0}, C, 2, {}), 0);
  ASSERT_EQ(L.DenseRows.size(), 1u);
  EXPECT_EQ(L.ConstraintOrder[0], 1);
  std::vector<double> X = {0.2, 0.4, -9}, V = {1, 3, -9};
  FillDependentCoordinates(L, X.data(), V.data(), nullptr);
  // The coupling row makes one of x1, x2 dependent on the other first.
  EXPECT_EQ(X[0], X[1]);
  EXPECT_NEAR(X[2], (X[0] + X[1]) / 2, 1e-15);
  EXPECT_NEAR(V[2], (V[0] + V[1]) / 2, 1e-15);
  EXPECT_NE(X[2], -9);
  // The remaining row couples x1 and x2: one integrated coordinate, and the
  // pair moves as one mass of 2 on a spring of 8.
  ASSERT_EQ(L.Independent.size(), 1u);
  L.Q = {0.1, 0.1, 0};
  L.V = {0, 0, 0};
  AdvanceRungeKutta4(L, 0, 1, 1e-3);
  EXPECT_NEAR(L.Q[0], 0.1 * std::cos(2.0), 1e-9);
  EXPECT_NEAR(L.Q[2], L.Q[0], 1e-12);

  TLinearModel Bad;
  Bad.Resize(3, 2);
  EXPECT_EQ(PrepareLinearEquations(Bad, {1, 0, 0, 1}, {0, 0}, {1, -1, 0}, 1, {}), 43);
}

TEST(LinearModelTest, WithoutConstraintsTheInverseIsTheFullInverse) {
  TLinearModel L;
  L.Resize(2, 2);
  ASSERT_EQ(PrepareLinearEquations(L, {2, 1, 1, 3}, {0, 0}, {}, 0, {}), 0);
  EXPECT_TRUE(L.Independent.empty());
  EXPECT_NEAR(L.InverseMass[0], 0.6, 1e-15);
  EXPECT_NEAR(L.InverseMass[1], -0.2, 1e-15);
  EXPECT_NEAR(L.InverseMass[3], 0.4, 1e-15);
  // Without dependent rows nothing is filled.
  std::vector<double> X = {1, 2}, V = {3, 4};
  FillDependentCoordinates(L, X.data(), V.data(), nullptr);
  EXPECT_EQ(X, (std::vector<double>{1, 2}));
}

}  // namespace

namespace {

// The linear four-bar's rows (parallelogram at rest): the cut joint's
// coordinate is the extra state entry, eliminated through the orientation
// row; the two position rows leave one independent coordinate, and the
// dependent ones follow the parallelogram: q2 = -q1, q3 = q1, q4 = q1.
TEST(LinearModelTest, FourBarRowsLeaveOneIndependentCoordinate) {
  TLinearModel L;
  L.Resize(4, 3);
  const std::vector<double> C = {-0.15, 0.15, 0.15, 0.15, 0.5, 0.5, 0, 0, 1, 1, -1, 1};
  ASSERT_EQ(PrepareLinearEquations(L, {0.2, 0.1, 0.05, 0.1, 0.3, 0.02, 0.05, 0.02, 0.1}, {0, 0, 0},
                                   C, 3, {}),
            0);
  EXPECT_EQ(L.DenseRows.size(), 1u);
  ASSERT_EQ(L.Independent.size(), 1u);
  ASSERT_EQ(L.SparseRows.size(), 2u);
  std::vector<double> X(4, 0.0), V(4, 0.0);
  X[size_t(L.Independent[0])] = V[size_t(L.Independent[0])] = 0.01;
  FillDependentCoordinates(L, X.data(), V.data(), nullptr);
  const double q1 = X[0];
  EXPECT_NEAR(std::fabs(q1), 0.01, 1e-15);
  EXPECT_NEAR(X[1], -q1, 1e-15);
  EXPECT_NEAR(X[2], q1, 1e-15);
  EXPECT_NEAR(X[3], q1, 1e-15);
}

}  // namespace
