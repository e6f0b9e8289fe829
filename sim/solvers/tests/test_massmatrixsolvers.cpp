// The mass-matrix solvers against a dense LU with partial pivoting written
// here, on random symmetric positive definite profile matrices and on
// unsymmetric iteration matrices.
#include <gtest/gtest.h>

#include "DenseReference.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "sim/solvers/MassMatrixSolvers.h"

namespace {

// A table of row pointers over owned full rows.
struct RowTable {
  Dense Rows;
  std::vector<double*> Ptr;
  explicit RowTable(const Dense& M) : Rows(M) {
    for (auto& r : Rows) Ptr.push_back(r.data());
  }
  double** A() { return Ptr.data(); }
};

double Norm(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x * x;
  return std::sqrt(s);
}

double ResidualNorm(const Dense& M, const std::vector<double>& x, const std::vector<double>& b) {
  std::vector<double> r(b.size());
  for (size_t i = 0; i < b.size(); ++i) {
    double s = -b[i];
    for (size_t j = 0; j < b.size(); ++j) s += M[i][j] * x[j];
    r[i] = s;
  }
  return Norm(r);
}

// Pattern of a lower factor: Parent[i] < i or -1; row i couples with its
// ancestors. A band of width w is the chain pattern cut after w ancestors.
struct Pattern {
  std::vector<int32_t> Parent;
  int32_t Band = -1;                          // >= 0: band pattern
  bool Coupled(int32_t i, int32_t j) const {  // j <= i
    if (Band >= 0) return i - j <= Band;
    for (int32_t a = i; a >= 0; a = Parent[a])
      if (a == j) return true;
    return false;
  }
};

Pattern BandPattern(int32_t w) {
  Pattern p;
  p.Band = w;
  return p;
}

// A forest in depth-first order: each coordinate hangs on one of the few
// coordinates before it or starts a new tree.
Pattern TreePattern(int32_t n, std::mt19937& g) {
  Pattern p;
  std::uniform_real_distribution<double> u(0, 1);
  for (int32_t i = 0; i < n; ++i) {
    if (i == 0 || u(g) < 0.15) {
      p.Parent.push_back(-1);
    } else {
      std::uniform_int_distribution<int32_t> back(1, std::min(i, 4));
      p.Parent.push_back(i - back(g));
    }
  }
  return p;
}

// M = F^T F with F lower-triangular in the pattern: symmetric positive
// definite, and its lower triangle stays inside the pattern.
Dense RandomSpd(int32_t n, const Pattern& pat, std::mt19937& g) {
  std::uniform_real_distribution<double> off(-0.5, 0.5), diag(1.0, 2.0);
  Dense F(n, std::vector<double>(n, 0.0));
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j <= i; ++j)
      if (j == i)
        F[i][j] = diag(g);
      else if (pat.Coupled(i, j))
        F[i][j] = off(g);
  Dense M(n, std::vector<double>(n, 0.0));
  for (int32_t i = 0; i < n; ++i)
    for (int32_t k = 0; k < n; ++k) {
      double s = 0;
      for (int32_t j = std::max(i, k); j < n; ++j) s += F[j][i] * F[j][k];
      M[i][k] = s;
    }
  return M;
}

std::vector<double> RandomVector(int32_t n, std::mt19937& g) {
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> v(n);
  for (auto& x : v) x = u(g);
  return v;
}

// Lower-triangle rows (row i with i + 1 entries) of a symmetric matrix.
RowTable LowerRows(const Dense& M) {
  Dense L(M.size());
  for (size_t i = 0; i < M.size(); ++i) L[i].assign(M[i].begin(), M[i].begin() + i + 1);
  return RowTable(L);
}

struct RhsSet {
  std::vector<std::vector<double>> B, X;
  RhsTriple T;
  RhsSet(const std::vector<std::vector<double>>& b, int32_t count) : B(b), X(b) {
    for (int32_t r = 0; r < count; ++r) T.V[r] = X[r].data();
  }
};

class RhsCountGuardMassmatrixsolvers {
 public:
  explicit RhsCountGuardMassmatrixsolvers(int32_t c) : FOld(RhsCount) { RhsCount = c; }
  ~RhsCountGuardMassmatrixsolvers() { RhsCount = FOld; }

 private:
  int32_t FOld;
};

struct SpdCase {
  int32_t n;
  bool tree;  // else a band of width 3
};

class ProfileCholeskyCases : public ::testing::TestWithParam<SpdCase> {};

TEST_P(ProfileCholeskyCases, SolvesOneToThreeRightHandSides) {
  const SpdCase c = GetParam();
  std::mt19937 g(1234 + c.n + (c.tree ? 7 : 0));
  const Pattern pat = c.tree ? TreePattern(c.n, g) : BandPattern(3);
  const Dense M = RandomSpd(c.n, pat, g);
  std::vector<std::vector<double>> b = {RandomVector(c.n, g), RandomVector(c.n, g),
                                        RandomVector(c.n, g)};
  for (int32_t count = 1; count <= 3; ++count) {
    RhsCountGuardMassmatrixsolvers guard(count);
    RowTable L = LowerRows(M);
    std::vector<int32_t> prof(c.n), col(c.n, -7);
    RowProfile(L.A(), c.n, prof.data());
    for (int32_t i = 0; i < c.n; ++i) {  // the profile is the first non-zero of the row
      int32_t j = 0;
      while (j < i && !pat.Coupled(i, j)) ++j;
      EXPECT_LE(prof[i], j);
    }
    RhsSet rhs(b, count);
    int32_t status = -1;
    ProfileCholeskySolve(L.A(), rhs.T, c.n, status, prof.data(), col.data(), true);
    ASSERT_EQ(status, SolverStatusOk);
    for (int32_t r = 0; r < 3; ++r) {
      if (r >= count) {
        EXPECT_EQ(rhs.X[r], b[r]) << "vector " << r << " beyond RhsCount";
        continue;
      }
      EXPECT_LE(ResidualNorm(M, rhs.X[r], b[r]), 1e-12 * Norm(b[r]));
      const auto ref = DenseSolve(M, b[r]);
      for (int32_t i = 0; i < c.n; ++i) EXPECT_NEAR(rhs.X[r][i], ref[i], 1e-11);
    }
    // The same factor substitutes again with a column profile scanned from it.
    RhsSet again(b, count);
    int32_t st2 = 0;
    std::vector<int32_t> col2(c.n, -7);
    ProfileCholeskySubstitute(L.A(), again.T, c.n, st2, prof.data(), col2.data(), true);
    EXPECT_EQ(st2, 0);
    for (int32_t r = 0; r < count; ++r)
      EXPECT_LE(ResidualNorm(M, again.X[r], b[r]), 1e-12 * Norm(b[r]));
  }
}

INSTANTIATE_TEST_SUITE_P(BandAndTree, ProfileCholeskyCases,
                         ::testing::Values(SpdCase{1, false}, SpdCase{7, false}, SpdCase{60, false},
                                           SpdCase{1, true}, SpdCase{7, true}, SpdCase{60, true}));

TEST(DenseCholesky, FactorReproducesTheMatrix) {
  for (int32_t n : {1, 7, 60}) {
    std::mt19937 g(99 + n);
    const Pattern pat = TreePattern(n, g);
    const Dense M = RandomSpd(n, pat, g);
    RowTable L = LowerRows(M);
    int32_t status = -1;
    CholeskyFactor(L.A(), n, status);
    ASSERT_EQ(status, 0);
    double worst = 0;
    for (int32_t i = 0; i < n; ++i)
      for (int32_t k = 0; k <= i; ++k) {
        double s = 0;
        for (int32_t j = 0; j <= k; ++j) s += L.Rows[i][j] * L.Rows[k][j];
        worst = std::max(worst, std::fabs(s - M[i][k]));
      }
    EXPECT_LT(worst, 1e-12) << "n = " << n;
    // The inverse of the factor, in place.
    Dense Lf = L.Rows;
    InvertLowerTriangle(L.A(), n);
    for (int32_t i = 0; i < n; ++i)
      for (int32_t k = 0; k <= i; ++k) {
        double s = 0;
        for (int32_t j = k; j <= i; ++j) s += Lf[i][j] * L.Rows[j][k];
        EXPECT_NEAR(s, i == k ? 1.0 : 0.0, 1e-12);
      }
  }
}

TEST(ProfileCholesky, DiagonalMatrixAndEmptyMatrix) {
  RowTable L(Dense{{4.0}, {0.0, 9.0}, {0.0, 0.0, 2.25}});
  std::vector<int32_t> prof(3), col(3);
  RowProfile(L.A(), 3, prof.data());
  ColumnProfileFromMatrix(L.A(), 3, col.data());
  EXPECT_EQ(prof, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(col, (std::vector<int32_t>{0, 1, 2}));
  int32_t status = -1;
  ProfileCholeskyFactor(L.A(), 3, status, prof.data());
  EXPECT_EQ(status, 0);
  EXPECT_DOUBLE_EQ(L.Rows[0][0], 2.0);
  EXPECT_DOUBLE_EQ(L.Rows[1][1], 3.0);
  EXPECT_DOUBLE_EQ(L.Rows[2][2], 1.5);

  status = -1;
  ProfileCholeskyFactor(nullptr, 0, status, nullptr);
  EXPECT_EQ(status, 0);
  status = -1;
  ProfileLUFactor(nullptr, 0, status, nullptr, nullptr);
  EXPECT_EQ(status, 0);
}

// A massless coordinate: row and column 2 of a 4 x 4 matrix are zero.
Dense MasslessCoordinateMatrix() {
  return Dense{{4, 1, 0, 0.5}, {1, 3, 0, 0}, {0, 0, 0, 0}, {0.5, 0, 0, 2}};
}

TEST(ProfileCholesky, SingularPivotLeavesRightHandSidesAndKeepsTheFactor) {
  const Dense M = MasslessCoordinateMatrix();
  RowTable L = LowerRows(M);
  std::vector<int32_t> prof(4), col(4);
  RowProfile(L.A(), 4, prof.data());
  const std::vector<std::vector<double>> b = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 1, 2, 3}};
  RhsCountGuardMassmatrixsolvers guard(3);
  RhsSet rhs(b, 3);
  int32_t status = 0;
  ProfileCholeskySolve(L.A(), rhs.T, 4, status, prof.data(), col.data(), true);
  EXPECT_EQ(status, SolverStatusSingularPivot);
  EXPECT_EQ(rhs.X, b);
  // Column 2 of the factor is zero; the factor reproduces the other rows.
  for (int32_t k = 2; k < 4; ++k) EXPECT_EQ(L.Rows[k][2], 0.0);
  for (int32_t i = 0; i < 4; ++i)
    for (int32_t k = 0; k <= i; ++k) {
      double s = 0;
      for (int32_t j = 0; j <= k; ++j) s += L.Rows[i][j] * L.Rows[k][j];
      EXPECT_NEAR(s, M[i][k], 1e-14) << i << "," << k;
    }
  // Substituting with that factor stops at the zero diagonal with status 2:
  // the rows before it are done, the rest untouched.
  RhsSet sub(b, 3);
  int32_t st2 = 0;
  ProfileCholeskySubstitute(L.A(), sub.T, 4, st2, prof.data(), col.data(), true);
  EXPECT_EQ(st2, SolverStatusTinyDiagonal);
  for (int32_t r = 0; r < 3; ++r) {
    EXPECT_DOUBLE_EQ(sub.X[r][0], b[r][0] / 2.0);
    EXPECT_EQ(sub.X[r][3], b[r][3]);
  }

  // The dense factorisation reports the same pivot.
  RowTable D = LowerRows(M);
  int32_t st3 = 0;
  CholeskyFactor(D.A(), 4, st3);
  EXPECT_EQ(st3, SolverStatusSingularPivot);
  EXPECT_EQ(D.Rows[2][2], 0.0);
  EXPECT_EQ(D.Rows[3][2], 0.0);
}

TEST(ProfileCholesky, PivotThresholds) {
  // The dense pivot limit is 1e-12, the profile limit 1e-15.
  for (double d : {1e-13, 1e-16}) {
    RowTable A(Dense{{d}}), B(Dense{{d}});
    int32_t prof = 0, sd = -1, sp = -1;
    CholeskyFactor(A.A(), 1, sd);
    ProfileCholeskyFactor(B.A(), 1, sp, &prof);
    EXPECT_EQ(sd, 1) << d;
    EXPECT_EQ(sp, d > 1e-15 ? 0 : 1) << d;
  }
}

// An unsymmetric iteration matrix M + h C inside a profile: symmetric
// positive definite M of the pattern plus an unsymmetric coupling in the same
// envelope, optionally with extra entries above the diagonal only.
Dense RandomIterationMatrix(int32_t n, const Pattern& pat, std::mt19937& g, bool upperExtra) {
  Dense A = RandomSpd(n, pat, g);
  std::uniform_real_distribution<double> u(-0.3, 0.3);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < i; ++j)
      if (A[i][j] != 0) {
        A[i][j] += u(g);
        A[j][i] += u(g);
      }
  if (upperExtra && n > 3) A[0][n - 1] = 0.25;  // a column reaching row 0 only
  return A;
}

class ProfileLUCases : public ::testing::TestWithParam<SpdCase> {};

TEST_P(ProfileLUCases, SolvesOneToThreeRightHandSides) {
  const SpdCase c = GetParam();
  std::mt19937 g(777 + c.n + (c.tree ? 3 : 0));
  const Pattern pat = c.tree ? TreePattern(c.n, g) : BandPattern(2);
  const Dense M = RandomIterationMatrix(c.n, pat, g, true);
  std::vector<std::vector<double>> b = {RandomVector(c.n, g), RandomVector(c.n, g),
                                        RandomVector(c.n, g)};
  for (int32_t count = 1; count <= 3; ++count) {
    RhsCountGuardMassmatrixsolvers guard(count);
    RowTable A(M);
    std::vector<int32_t> rs(c.n), cs(c.n);
    RhsSet rhs(b, count);
    int32_t status = -1;
    ProfileLUSolve(A.A(), rhs.T, c.n, status, rs.data(), cs.data());
    ASSERT_EQ(status, 0);
    if (c.n > 3) {
      EXPECT_EQ(cs[c.n - 1], 0);  // the extra entry above the diagonal
    }
    for (int32_t r = 0; r < 3; ++r) {
      if (r >= count) {
        EXPECT_EQ(rhs.X[r], b[r]);
        continue;
      }
      EXPECT_LE(ResidualNorm(M, rhs.X[r], b[r]), 1e-12 * Norm(b[r]));
      const auto ref = DenseSolve(M, b[r]);
      for (int32_t i = 0; i < c.n; ++i) EXPECT_NEAR(rhs.X[r][i], ref[i], 1e-11);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BandAndTree, ProfileLUCases,
                         ::testing::Values(SpdCase{1, false}, SpdCase{7, false}, SpdCase{60, false},
                                           SpdCase{7, true}, SpdCase{60, true}));

TEST(ProfileLU, SingularPivotLeavesRightHandSidesAndKeepsTheFactor) {
  Dense M = MasslessCoordinateMatrix();
  M[0][1] = 1.5;  // unsymmetric
  RowTable A(M);
  const std::vector<std::vector<double>> b = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  RhsCountGuardMassmatrixsolvers guard(2);
  RhsSet rhs(b, 2);  // the third pointer stays null and is not read
  std::vector<int32_t> rs(4), cs(4);
  int32_t status = 0;
  ProfileLUSolve(A.A(), rhs.T, 4, status, rs.data(), cs.data());
  EXPECT_EQ(status, SolverStatusSingularPivot);
  EXPECT_EQ(rhs.X, b);
  // With a unit pivot the factor is that of M + e2 e2^T.
  Dense P = M;
  P[2][2] = 1;
  for (int32_t i = 0; i < 4; ++i)
    for (int32_t k = 0; k < 4; ++k) {
      double s = 0;
      for (int32_t j = 0; j <= std::min(i, k); ++j)
        s += (j == i ? 1.0 : A.Rows[i][j]) * (j <= k ? A.Rows[j][k] : 0.0);
      EXPECT_NEAR(s, P[i][k], 1e-14) << i << "," << k;
    }
}

TEST(Profiles, RefreshKeepsAnEmptyStartAndColumnsFollowRows) {
  RowTable A(Dense{{1}, {0, 1}, {0, 0, 1}, {0, 2, 0, 1}});
  std::vector<int32_t> prof = {0, 0, 1, 0};
  RefreshRowProfile(A.A(), 4, prof.data());
  EXPECT_EQ(prof, (std::vector<int32_t>{0, 0, 1, 1}));  // rows 1 and 2 keep their start

  std::vector<int32_t> col = {-1, -1, -1, -1};
  ColumnProfileFromRows(4, std::vector<int32_t>{0, 1, 0, 2}.data(), col.data());
  EXPECT_EQ(col, (std::vector<int32_t>{2, 2, 3, 3}));

  // Against the definition, every element's column reached from its row,
  // on random profiles (a row starts anywhere from the first column, or from
  // two columns before its diagonal, to the diagonal).
  std::mt19937 Gen(5);
  for (int32_t n : {1, 2, 7, 40}) {
    for (int round = 0; round < 20; ++round) {
      std::vector<int32_t> rows, got(static_cast<size_t>(n), -1), want = got;
      for (int32_t i = 0; i < n; ++i) {
        const int32_t First = round % 2 ? std::max(0, i - 2) : 0;
        rows.push_back(std::uniform_int_distribution<int32_t>(First, i)(Gen));
      }
      for (int32_t i = 0; i < n; ++i)
        for (int32_t j = rows[size_t(i)]; j <= i; ++j) want[size_t(j)] = i;
      ColumnProfileFromRows(n, rows.data(), got.data());
      EXPECT_EQ(got, want) << n << " rows, round " << round;
    }
  }

  std::vector<int32_t> target = {9, 9, 9, 9};
  SpreadProfileStart(4, std::vector<int32_t>{0, 0, 2, 1}.data(), target.data());
  EXPECT_EQ(target, (std::vector<int32_t>{0, 1, 1, 1}));
}

}  // namespace

namespace {

// The profile Cholesky factor column by column: each column's diagonal,
// then its elements in the rows below, each sum in the order of j.
void ColumnByColumnFactor(Dense& L, const std::vector<int32_t>& Profile, int32_t& Status) {
  const int32_t n = int32_t(L.size());
  Status = SolverStatusOk;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t p = Profile[size_t(i)];
    double x = L[i][i];
    for (int32_t j = p; j < i; ++j) x -= L[i][j] * L[i][j];
    if (x <= ProfileCholeskyPivotMin) {
      Status = SolverStatusSingularPivot;
      L[i][i] = 0;
      for (int32_t k = i + 1; k < n; ++k) L[k][i] = 0;
      continue;
    }
    L[i][i] = std::sqrt(x);
    for (int32_t k = i + 1; k < n; ++k) {
      if (Profile[size_t(k)] > i) continue;
      double s = L[k][i];
      for (int32_t j = std::max(Profile[size_t(k)], p); j < i; ++j) s -= L[i][j] * L[k][j];
      L[k][i] = s / L[i][i];
    }
  }
}

// The mass matrix of a planar chain of N rods (m = 1, L = 1, centre at L/2)
// in absolute rod angles phi: A_jk cos(phi_j - phi_k) + I delta_jk.
Dense ChainMassMatrix(int32_t N, std::mt19937& g) {
  auto d = [](int32_t j, int32_t i) { return j < i ? 1.0 : j == i ? 0.5 : 0.0; };
  std::uniform_real_distribution<double> u(-1.5, 1.5);
  std::vector<double> phi(static_cast<size_t>(N));
  for (double& x : phi) x = u(g);
  Dense M(size_t(N), std::vector<double>(size_t(N), 0.0));
  for (int32_t j = 0; j < N; ++j)
    for (int32_t k = 0; k < N; ++k) {
      double a = 0;
      for (int32_t i = 0; i < N; ++i) a += d(j, i) * d(k, i);
      M[j][k] = a * std::cos(phi[size_t(j)] - phi[size_t(k)]) + (j == k ? 1.0 / 12 : 0.0);
    }
  return M;
}

// The factor of the step solve against the column-by-column factor written
// out above, element by element, on random profile matrices of every size
// around the column blocks, the chain's dense mass matrices and matrices
// with massless coordinates (singular pivots). Elements before a row's
// profile hold NaN: the factor must never read them.
TEST(ProfileCholesky, TheBlockedFactorIsTheColumnByColumnFactor) {
  std::mt19937 g(99);
  struct TCase {
    std::string Name;
    Dense M;
  };
  std::vector<TCase> Cases;
  for (int32_t n : {1, 2, 3, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 47, 64, 100}) {
    Cases.push_back({"tree " + std::to_string(n), RandomSpd(n, TreePattern(n, g), g)});
    Cases.push_back({"band " + std::to_string(n), RandomSpd(n, BandPattern(5), g)});
    Cases.push_back({"dense " + std::to_string(n), RandomSpd(n, BandPattern(n), g)});
  }
  for (int32_t n : {2, 8, 32, 64})
    Cases.push_back({"chain " + std::to_string(n), ChainMassMatrix(n, g)});
  for (int32_t n : {12, 40}) {
    // Coordinates without mass: their rows and columns are zero.
    Dense M = RandomSpd(n, TreePattern(n, g), g);
    for (int32_t z : {3, n / 2, n - 2})
      for (int32_t k = 0; k < n; ++k) M[z][k] = M[k][z] = 0;
    Cases.push_back({"massless " + std::to_string(n), M});
  }
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const int32_t n = int32_t(C.M.size());
    RowTable L = LowerRows(C.M);
    std::vector<int32_t> prof(static_cast<size_t>(n));
    RowProfile(L.A(), n, prof.data());
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < prof[size_t(i)]; ++j) L.Rows[i][j] = std::nan("");
    Dense Ref = L.Rows;
    int32_t RefStatus = -1, Status = -1;
    ColumnByColumnFactor(Ref, prof, RefStatus);
    ProfileCholeskyFactor(L.A(), n, Status, prof.data());
    EXPECT_EQ(Status, RefStatus);
    int32_t Differ = 0;
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = prof[size_t(i)]; j <= i; ++j)
        if (!(L.Rows[i][j] == Ref[i][j]) && Differ++ < 5)
          ADD_FAILURE() << "L(" << i << ", " << j << ") " << L.Rows[i][j] << " against "
                        << Ref[i][j];
  }
}

}  // namespace
