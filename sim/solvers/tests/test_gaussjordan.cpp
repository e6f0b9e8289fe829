#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "foundation/DynMatrix.h"
#include "sim/solvers/GaussJordan.h"

namespace {

using Mat = std::vector<std::vector<double>>;

// A matrix as owned rows plus the table of row addresses the solvers take.
struct RowsGaussjordan {
  std::vector<std::vector<double>> Data;
  std::vector<double*> Ptr;
  explicit RowsGaussjordan(Mat D) : Data(std::move(D)) {
    for (auto& r : Data) Ptr.push_back(r.data());
  }
  double** p() { return Ptr.data(); }
};

TEST(GaussJordan, RandomSystemsAgreeWithTheFoundationSolver) {
  std::mt19937 Gen(7);
  std::uniform_real_distribution<double> U(-1, 1);
  for (int32_t n = 1; n <= 7; ++n) {
    const size_t N = static_cast<size_t>(n);
    Mat M(N, std::vector<double>(N, 0.0));
    Mat Rhs(N, std::vector<double>(3, 0.0));
    for (auto& r : M)
      for (double& x : r) x = U(Gen);
    for (auto& r : Rhs)
      for (double& x : r) x = U(Gen);
    // Reference: one foundation solve per right-hand side.
    Mat Ref(3);
    for (size_t k = 0; k < 3; ++k) {
      RowsGaussjordan A(M);
      for (size_t i = 0; i < size_t(n); ++i) Ref[k].push_back(Rhs[i][k]);
      ASSERT_TRUE(SolveLinearSystem(n, A.p(), Ref[k].data()));
    }
    RowsGaussjordan A1(M), A2(M), A3(M), B(Rhs);
    std::vector<double> b1, b2;
    for (auto& r : Rhs) b1.push_back(r[0]);
    b2 = b1;
    int32_t Ok1 = 0, Ok2 = 0, Ok3 = 0;
    GaussJordanSolve(A1.p(), b1.data(), n, &Ok1, 1e-12);
    GaussJordanSolveRegularized(A2.p(), b2.data(), n, &Ok2, 1e-12, false);
    GaussJordanSolveMulti(A3.p(), B.p(), n, 3, &Ok3, 1e-12);
    EXPECT_EQ(Ok1, 1);
    EXPECT_EQ(Ok2, 1);
    EXPECT_EQ(Ok3, 1);
    for (size_t i = 0; i < size_t(n); ++i) {
      EXPECT_NEAR(b1[i], Ref[0][i], 1e-10) << "n=" << n;
      EXPECT_NEAR(b2[i], Ref[0][i], 1e-10) << "n=" << n;
      for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(B.Ptr[i][k], Ref[k][i], 1e-10) << "n=" << n;
    }
    // A ends as the identity (on the row order the pivoting left).
    for (size_t i = 0; i < size_t(n); ++i)
      for (size_t j = 0; j < size_t(n); ++j) EXPECT_NEAR(A1.Ptr[i][j], i == j ? 1 : 0, 1e-12);
  }
}

TEST(GaussJordan, PivotingSwapsRowAddressesAndKeepsTheUpperOfEqualMagnitudes) {
  // [[0, 1], [2, 0]] x = (3, 4): x = (2, 3); the rows change places.
  RowsGaussjordan A({{0, 1}, {2, 0}});
  double* Row0 = A.Ptr[0];
  double* Row1 = A.Ptr[1];
  double b[2] = {3, 4};
  int32_t Ok = 0;
  GaussJordanSolve(A.p(), b, 2, &Ok, 1e-10);
  EXPECT_EQ(Ok, 1);
  EXPECT_DOUBLE_EQ(b[0], 2);
  EXPECT_DOUBLE_EQ(b[1], 3);
  EXPECT_EQ(A.Ptr[0], Row1);
  EXPECT_EQ(A.Ptr[1], Row0);

  // Equal magnitudes in column 1: no swap. [[1, 1], [-1, 1]] x = (2, 0): x = (1, 1).
  RowsGaussjordan E({{1, 1}, {-1, 1}});
  double* E0 = E.Ptr[0];
  double** B = nullptr;
  std::vector<double> r0{2}, r1{0};
  std::vector<double*> BR{r0.data(), r1.data()};
  B = BR.data();
  GaussJordanSolveMulti(E.p(), B, 2, 1, &Ok, 1e-10);
  EXPECT_EQ(Ok, 1);
  EXPECT_EQ(E.Ptr[0], E0);
  EXPECT_DOUBLE_EQ(B[0][0], 1);
  EXPECT_DOUBLE_EQ(B[1][0], 1);
}

TEST(GaussJordan, SmallPivotsPerRoutine) {
  const double T = 1e-10;
  int32_t Ok = -1;
  // 1x1: [2] x = 4 in all three.
  {
    RowsGaussjordan A1(Mat{{2.0}}), A2(Mat{{2.0}}), A3(Mat{{2.0}});
    double b1 = 4, b2 = 4, r = 4;
    double* Br[1] = {&r};
    GaussJordanSolve(A1.p(), &b1, 1, &Ok, T);
    EXPECT_EQ(Ok, 1);
    EXPECT_DOUBLE_EQ(b1, 2);
    GaussJordanSolveRegularized(A2.p(), &b2, 1, &Ok, T, true);
    EXPECT_EQ(Ok, 1);
    EXPECT_DOUBLE_EQ(b2, 2);
    GaussJordanSolveMulti(A3.p(), Br, 1, 1, &Ok, T);
    EXPECT_EQ(Ok, 1);
    EXPECT_DOUBLE_EQ(r, 2);
  }
  // A zero column without load is skipped by the single solve, stops the multi solve.
  {
    RowsGaussjordan A({{0, 0}, {0, 1}}), M({{0, 0}, {0, 1}});
    double b[2] = {0, 3};
    GaussJordanSolve(A.p(), b, 2, &Ok, T);
    EXPECT_EQ(Ok, 1);
    EXPECT_DOUBLE_EQ(b[0], 0);
    EXPECT_DOUBLE_EQ(b[1], 3);
    double r0 = 0, r1 = 3;
    double* Br[2] = {&r0, &r1};
    GaussJordanSolveMulti(M.p(), Br, 2, 1, &Ok, T);
    EXPECT_EQ(Ok, 0);
  }
  // The skip compares the signed load: a negative load is skipped too, a positive one stops.
  for (double Load : {-5.0, 5.0}) {
    RowsGaussjordan A({{0, 0}, {0, 1}});
    double b[2] = {Load, 3};
    GaussJordanSolve(A.p(), b, 2, &Ok, T);
    EXPECT_EQ(Ok, Load < 0 ? 1 : 0) << Load;
    RowsGaussjordan S({{0, 0}, {0, 1}});
    double c[2] = {Load, 3};
    GaussJordanSolveRegularized(S.p(), c, 2, &Ok, T, true);
    EXPECT_EQ(Ok, Load < 0 ? 1 : 0) << Load;
  }
  // n <= 0: nothing to do, solved.
  for (int32_t n : {0, -3}) {
    Ok = 0;
    GaussJordanSolve(nullptr, nullptr, n, &Ok, T);
    EXPECT_EQ(Ok, 1);
    Ok = 0;
    GaussJordanSolveMulti(nullptr, nullptr, n, 2, &Ok, T);
    EXPECT_EQ(Ok, 1);
    Ok = 0;
    GaussJordanSolveRegularized(nullptr, nullptr, n, &Ok, T, false);
    EXPECT_EQ(Ok, 1);
  }
}

TEST(GaussJordan, RegularizedReplacesALoadedZeroColumnByAHundredTimesItsLoad) {
  // [[0, 2], [0, 1]] x = (5, 3): pivot 500, row 1 becomes (1, 0.004 | 0.01);
  // x2 = 3, x1 = 0.01 - 0.004 * 3.
  RowsGaussjordan A({{0, 2}, {0, 1}});
  double b[2] = {5, 3};
  int32_t Ok = 0;
  GaussJordanSolveRegularized(A.p(), b, 2, &Ok, 1e-10, false);
  EXPECT_EQ(Ok, 1);
  EXPECT_NEAR(b[0], 0.01 - 0.012, 1e-15);
  EXPECT_DOUBLE_EQ(b[1], 3);

  // The row of largest magnitude carries the load, the row itself has none:
  // 100 b[i] = 0 is raised to the threshold and the answer stays finite.
  // Pivot 1e-10: row 1 = (1, 1e10 | 0); row 2 = (0, 0.99 | 5).
  RowsGaussjordan Z({{0, 1}, {1e-12, 1}});
  double c[2] = {0, 5};
  GaussJordanSolveRegularized(Z.p(), c, 2, &Ok, 1e-10, false);
  EXPECT_EQ(Ok, 1);
  EXPECT_NEAR(c[1], 5 / 0.99, 1e-12);
  EXPECT_NEAR(c[0], -1e10 * 5 / 0.99, 1e-3);
}

}  // namespace
