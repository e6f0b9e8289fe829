/*
 * Checks the matrix storage forms, the products and the linear and nonlinear solvers of
 * DynMatrix.h against plain dense loops and systems with known solutions. A typical solver test
 * keeps a dense copy of the matrix, multiplies it by a chosen solution with Mul to get the
 * right-hand side, and expects the solver to return that solution. The linear solver works in
 * place: the solution replaces the right-hand side and the factorization replaces the matrix, so a
 * second solve needs a fresh copy or the stored factorization. The tests own their matrices and
 * index arrays and release each with the function that matches its allocation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/DynMatrix.h"

namespace {

using Dense = std::vector<std::vector<double>>;

// A full matrix filled from rows.
double** MakeFull(const Dense& d) {
  // The column count comes from the first row, so d needs at least one row and the others must be
  // as long. The caller releases the result with FreeMatrix and the same row count.
  double** A;
  const int n = int(d.size()), m = int(d[0].size());
  AllocMatrix(A, n, m, false);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < m; ++c) A[r][c] = d[r][c];
  return A;
}

// The reference product, deliberately independent of DynMatVecMul. Each row of d must hold at
// least x.size() elements.
std::vector<double> Mul(const Dense& d, const std::vector<double>& x) {
  std::vector<double> y(d.size(), 0.0);
  for (size_t r = 0; r < d.size(); ++r)
    for (size_t c = 0; c < x.size(); ++c) y[r] += d[r][c] * x[c];
  return y;
}

TEST(DynMatrix, AllocationForms) {
  double* v = nullptr;
  // A length of 0 leaves the pointer null; with a positive length the last argument true gives
  // zeroed elements.
  AllocVector(v, 0, true);
  EXPECT_EQ(v, nullptr);
  AllocVector(v, 4, true);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v[3], 0);
  v[2] = 5;
  ClearVector(v, 4);
  EXPECT_EQ(v[2], 0);
  FreeVector(v);
  EXPECT_EQ(v, nullptr);

  double** A = nullptr;
  // No rows means no matrix at all, while rows without columns still give an array of row
  // pointers, each row checked here being null.
  AllocMatrix(A, 0, 3, true);
  EXPECT_EQ(A, nullptr);
  AllocMatrix(A, 3, 0, true);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A[0], nullptr);
  FreeMatrix(A, 3);
  EXPECT_EQ(A, nullptr);
  AllocMatrix(A, 3, -3, true);  // lower triangle: row i holds i + 1 elements
  A[2][2] = 1;
  A[1][1] = 2;
  FreeMatrix(A, 3);
  AllocMatrix(A, 3, DynSquare, true);
  A[2][2] = 1;
  EXPECT_EQ(A[1][2], 0);
  FreeMatrix(A, 3);
}

TEST(DynMatrix, ProfileRowsKeepTheirValues) {
  double** A;
  int32_t *first = nullptr, *last = nullptr;
  // Band width 3 is the diagonal and one neighbour on each side, clipped at the edges: row 0 holds
  // columns 0..1, row 2 holds 1..3 and row 4 holds 3..4. Elements are addressed by their full
  // column number, not by an offset into the row.
  AllocProfileMatrix(A, 5, 5, 3, first, last);  // tridiagonal
  const int32_t ef[5] = {0, 0, 1, 2, 3}, el[5] = {1, 2, 3, 4, 4};
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(first[r], ef[r]);
    EXPECT_EQ(last[r], el[r]);
    for (int c = first[r]; c <= last[r]; ++c) A[r][c] = 10 * r + c;
  }
  // Row 2 held 21, 22, 23 in columns 1..3. With false the new range replaces the old one: 21 and
  // 22 lie in both and survive, and the new column 0 starts at 0.
  SetProfileRow(A, 2, 0, 2, first, last, false);  // columns 3 dropped, 0 added
  EXPECT_EQ(first[2], 0);
  EXPECT_EQ(last[2], 2);
  EXPECT_EQ(A[2][0], 0);
  EXPECT_EQ(A[2][1], 21);
  EXPECT_EQ(A[2][2], 22);
  // With true the range can only grow. Columns 0..2 and 4..4 join to 0..4, including the gap at
  // column 3, because a row is one contiguous block.
  SetProfileRow(A, 2, 4, 4, first, last, true);  // union with 0..2
  EXPECT_EQ(first[2], 0);
  EXPECT_EQ(last[2], 4);
  EXPECT_EQ(A[2][2], 22);
  EXPECT_EQ(A[2][4], 0);
  SetProfileRow(A, 4, 3, 1, first, last, false);  // empty range: no block
  EXPECT_EQ(A[4], nullptr);
  // The index entries must move with the rows: old row 1, columns 0..2 with 12 in column 2, is now
  // row 0, and old row 0 ends at column 1.
  SwapMatrixRows(A, 0, 1, first, last);
  EXPECT_EQ(A[0][2], 12);
  EXPECT_EQ(last[0], 2);
  EXPECT_EQ(last[1], 1);
  FreeProfileMatrix(A, 5, first, last, false);
  EXPECT_EQ(A, nullptr);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(last, nullptr);

  // One variable for both index arrays: a symmetric profile, row i to i.
  int32_t* f = nullptr;
  AllocProfileMatrix(A, 4, 4, 3, f, f);
  EXPECT_EQ(f[0], 0);
  EXPECT_EQ(f[3], 2);
  A[3][2] = 1;
  A[3][3] = 2;
  FreeProfileMatrix(A, 4, f, f, false);
  EXPECT_EQ(f, nullptr);
}

// y = A x for each storage form against the dense product.
TEST(DynMatrix, MatrixVectorProductForEveryStorage) {
  // Small integers and halves make every product and sum exact in binary, so the results can be
  // compared with EXPECT_EQ whatever the order of summation: want is (6, -12, 13.5, -1).
  const Dense d = {{4, -1, 0, 0}, {-1, 4, -1, 0}, {0, -1, 4, -1}, {0, 0, -1, 4}};
  const std::vector<double> x = {1, -2, 3, 0.5};
  const std::vector<double> want = Mul(d, x);
  std::vector<double> y(4);

  double** F = MakeFull(d);
  DynMatVecMul(F, x.data(), y.data(), 4, DynSquare, nullptr, nullptr);
  EXPECT_EQ(y, want);

  double** L;
  AllocMatrix(L, 4, -4, true);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c <= r; ++c) L[r][c] = d[r][c];
  // The negative column count marks a lower triangle; elements above the diagonal are taken from
  // their mirror images, so the matrix must be symmetric.
  DynMatVecMul(L, x.data(), y.data(), 4, -4, nullptr, nullptr);
  EXPECT_EQ(y, want);

  double** P;
  int32_t *first = nullptr, *last = nullptr;
  AllocProfileMatrix(P, 4, 4, 3, first, last);
  for (int r = 0; r < 4; ++r)
    for (int c = first[r]; c <= last[r]; ++c) P[r][c] = d[r][c];
  DynMatVecMul(P, x.data(), y.data(), 4, 4, first, last);
  EXPECT_EQ(y, want);

  double** S;
  int32_t* sf = nullptr;
  AllocProfileMatrix(S, 4, 4, 3, sf, sf);
  for (int r = 0; r < 4; ++r)
    for (int c = sf[r]; c <= r; ++c) S[r][c] = d[r][c];
  // First without Last marks the symmetric profile: each row runs from sf[r] to the diagonal, and
  // the upper half is mirrored.
  DynMatVecMul(S, x.data(), y.data(), 4, 4, sf, nullptr);
  EXPECT_EQ(y, want);

  // C = A B with a profile A; A B A^T for a symmetric B.
  const Dense bd = {{1, 2}, {0, 1}, {-1, 3}, {2, 2}};
  double** B = MakeFull(bd);
  double** C;
  AllocMatrix(C, 4, 2, true);
  DynMatMul(P, B, C, 4, 4, 2, first, last);
  for (int r = 0; r < 4; ++r)
    for (int j = 0; j < 2; ++j) {
      double s = 0;
      for (int c = 0; c < 4; ++c) s += d[r][c] * bd[c][j];
      EXPECT_EQ(C[r][j], s);
    }
  double** CT;
  AllocMatrix(CT, 4, -4, true);
  // The -4 applies to both L and CT: L supplies the symmetric middle factor as a lower triangle,
  // and only the lower triangle of the symmetric result is computed.
  DynMatMul(P, L, CT, 4, 4, -4, first, last);  // A D A^T with D = d itself
  for (int r = 0; r < 4; ++r)
    for (int q = 0; q <= r; ++q) {
      double s = 0;
      for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) s += d[r][a] * d[a][b] * d[q][b];
      EXPECT_DOUBLE_EQ(CT[r][q], s) << r << "," << q;
    }
  FreeMatrix(F, 4);
  FreeMatrix(L, 4);
  FreeMatrix(B, 4);
  FreeMatrix(C, 4);
  FreeMatrix(CT, 4);
  FreeProfileMatrix(P, 4, first, last, false);
  FreeProfileMatrix(S, 4, sf, sf, false);
}

TEST(DynMatrix, PivotingExchangesRowsAndDetectsSingularity) {
  // [[0, 1], [1, 1]] x = (2, 3): x = (1, 2); needs a row exchange.
  double** A = MakeFull({{0, 1}, {1, 1}});
  double b[2] = {2, 3};
  int32_t piv[2];
  // Column 0 has 0 on the diagonal, so step 0 takes row 1 as its pivot row, and piv[0] records
  // that 1.
  EXPECT_TRUE(SolveLinearSystem(2, A, b, 0.0, nullptr, nullptr, slvPivoting, piv));
  EXPECT_DOUBLE_EQ(b[0], 1);
  EXPECT_DOUBLE_EQ(b[1], 2);
  EXPECT_EQ(piv[0], 1);
  FreeMatrix(A, 2);
  A = MakeFull({{0, 1}, {1, 1}});
  double b2[2] = {2, 3};
  EXPECT_FALSE(SolveLinearSystem(2, A, b2, 0.0, nullptr, nullptr, 0));  // zero diagonal pivot
  FreeMatrix(A, 2);

  // Relative tolerance: a pivot below 1e-8 of the largest one fails.
  const Dense small = {{1, 0}, {0, 1e-9}};
  A = MakeFull(small);
  double b4[2] = {1, 1};
  // The second pivot is 1e-9 of the first, below the limit of 1e-8. With tolerance 0 the same
  // matrix is solved and gives 1 / 1e-9 = 1e9.
  EXPECT_FALSE(SolveLinearSystem(2, A, b4, 1e-8));
  FreeMatrix(A, 2);
  A = MakeFull(small);
  double b5[2] = {1, 1};
  EXPECT_TRUE(SolveLinearSystem(2, A, b5, 0.0));
  EXPECT_NEAR(b5[1], 1e9, 1e-3);
  FreeMatrix(A, 2);
  // A system of order 0 is reported as a failure, not as a trivial success.
  EXPECT_FALSE(SolveLinearSystem(0, A, b5));
}

TEST(DynMatrix, EqualPivotsTakeTheUpperRow) {
  int32_t piv[3];
  // Pivots are compared by absolute value: -3 and 3 tie in column 0, and the upper of the two
  // rows, row 1, must win.
  double** A = MakeFull({{1, 1, 1}, {-3, 1, 2}, {3, 5, 1}});
  double b[3] = {6, 5, 16};  // x = (1, 2, 3)
  ASSERT_TRUE(SolveLinearSystem(3, A, b, 0.0, nullptr, nullptr, slvPivoting, piv));
  EXPECT_EQ(piv[0], 1);
  EXPECT_NEAR(b[0], 1, 1e-14);
  EXPECT_NEAR(b[1], 2, 1e-14);
  EXPECT_NEAR(b[2], 3, 1e-14);
  FreeMatrix(A, 3);
}

// A dense system with a known solution, one and several right-hand sides,
// and the solve-only replay of a stored factorization.
TEST(DynMatrix, DenseSolutionsAndStoredFactorization) {
  const Dense d = {
      {2, -1, 0, 3, 1}, {4, 1, -2, 0, 0}, {-1, 5, 1, 1, 2}, {0, 2, 7, -1, 1}, {3, 0, 1, 1, 6}};
  const std::vector<double> x = {1, -1, 2, 0.5, -3};
  std::vector<double> b = Mul(d, x);
  double** A = MakeFull(d);
  int32_t piv[5];
  ASSERT_TRUE(SolveLinearSystem(5, A, b.data(), 1e-8, nullptr, nullptr, slvPivoting, piv));
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(b[i], x[i], 1e-13);

  // Replay with another right-hand side.
  const std::vector<double> x2 = {0, 1, 0, -2, 4};
  std::vector<double> b2 = Mul(d, x2);
  // The replay reads the factors in A and the exchanges in piv left by the solve above, so both
  // must be unchanged since then. Only the new right-hand side is transformed.
  ASSERT_TRUE(SolveLinearSystem(5, A, b2.data(), 0.0, nullptr, nullptr, slvSolveOnly, piv));
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(b2[i], x2[i], 1e-13);
  FreeMatrix(A, 5);

  // Two right-hand sides as columns of a matrix.
  A = MakeFull(d);
  const std::vector<double> y1 = Mul(d, x), y2 = Mul(d, x2);
  double** B;
  AllocMatrix(B, 5, 2, false);
  for (int r = 0; r < 5; ++r) B[r][0] = y1[r], B[r][1] = y2[r];
  // Each row of B holds one equation's right-hand sides, and each column is a separate system
  // solved in place.
  ASSERT_TRUE(SolveLinearSystem(5, A, B, 2, 0.0));
  for (int r = 0; r < 5; ++r) {
    EXPECT_NEAR(B[r][0], x[r], 1e-13);
    EXPECT_NEAR(B[r][1], x2[r], 1e-13);
  }
  FreeMatrix(A, 5);
  FreeMatrix(B, 5);
}

TEST(DynMatrix, ProfileSystems) {
  // Tridiagonal (band 3), diagonally dominant: no row exchange, no fill-in.
  const int n = 6;
  double** A;
  int32_t *first = nullptr, *last = nullptr;
  AllocProfileMatrix(A, n, n, 3, first, last);
  Dense d(n, std::vector<double>(n, 0.0));
  // The diagonal 4 + r outweighs its neighbours, at most 1.5 each in size, so the largest element
  // of each column stays on the diagonal and the profile need not grow. The copy of last is taken
  // before the solve to prove that.
  for (int r = 0; r < n; ++r)
    for (int c = first[r]; c <= last[r]; ++c)
      A[r][c] = d[r][c] = (r == c) ? 4.0 + r : -1.0 - 0.1 * c;
  const std::vector<int32_t> lastBefore(last, last + n);
  std::vector<double> x = {1, 2, 3, 4, 5, 6};
  std::vector<double> b = Mul(d, x);
  ASSERT_TRUE(SolveLinearSystem(n, A, b.data(), 0.0, first, last));
  for (int i = 0; i < n; ++i) EXPECT_NEAR(b[i], x[i], 1e-13);
  EXPECT_EQ(std::vector<int32_t>(last, last + n), lastBefore);
  FreeProfileMatrix(A, n, first, last, false);

  // A row that ends before the pivot row is widened during elimination.
  first = AllocIndexArray(3, 0);
  last = AllocIndexArray(3, 0);
  first[0] = 0, last[0] = 2;
  first[1] = 0, last[1] = 0;
  first[2] = 1, last[2] = 2;
  // Band width -1 takes the row ranges from the index arrays as the caller filled them, so they
  // must be set before this call.
  AllocProfileMatrix(A, 3, 3, -1, first, last);
  A[0][0] = 2, A[0][1] = 1, A[0][2] = 1;
  A[1][0] = 1;
  A[2][1] = 1, A[2][2] = 3;
  double b3[3] = {7, 1, 11};  // x = (1, 2, 3)
  ASSERT_TRUE(SolveLinearSystem(3, A, b3, 0.0, first, last));
  // Row 0 is (2, 1, 1). Subtracting half of it from row 1 puts -0.5 in columns 1 and 2, which row
  // 1 did not store, so its end moves from 0 to 2.
  EXPECT_EQ(last[1], 2);
  EXPECT_NEAR(b3[0], 1, 1e-14);
  EXPECT_NEAR(b3[1], 2, 1e-14);
  EXPECT_NEAR(b3[2], 3, 1e-14);
  FreeProfileMatrix(A, 3, first, last, false);
}

// A band matrix with weak diagonals: pivoting exchanges rows and fills in
// beyond the band; the profile solution equals the dense one.
TEST(DynMatrix, BandSystemWithRowExchangesMatchesDenseSolve) {
  const int n = 40;
  double** P;
  int32_t *first = nullptr, *last = nullptr;
  AllocProfileMatrix(P, n, n, 5, first, last);
  Dense d(n, std::vector<double>(n, 0.0));
  // Diagonal elements are only 0, 0.01 or 0.02 beside sines of up to 1 in size, which forces
  // exchanges. Band width 5 reaches two columns to each side.
  for (int r = 0; r < n; ++r)
    for (int c = first[r]; c <= last[r]; ++c)
      P[r][c] = d[r][c] = (r == c) ? 0.01 * (r % 3) : std::sin(1.0 + 0.7 * r + 1.3 * c);
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = std::cos(0.3 * i);
  std::vector<double> b = Mul(d, x), bd = b;
  int32_t piv[n];
  ASSERT_TRUE(SolveLinearSystem(n, P, b.data(), 1e-12, first, last, slvPivoting, piv));
  // Counts the steps that took a row other than their own; without at least one, the test would
  // not cover fill-in from exchanges.
  int exchanges = 0;
  for (int i = 0; i < n; ++i) exchanges += piv[i] != i;
  EXPECT_GT(exchanges, 0);
  double** F = MakeFull(d);
  // F[0][0] is 0, so this call can succeed only because the default flags allow row exchanges,
  // unlike the explicit 0 in the pivoting test.
  ASSERT_TRUE(SolveLinearSystem(n, F, bd.data(), 1e-12));
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(b[i], x[i], 1e-9) << i;
    EXPECT_NEAR(b[i], bd[i], 1e-9) << i;
  }
  FreeMatrix(F, n);
  FreeProfileMatrix(P, n, first, last, false);
}

TEST(DynMatrix, SymmetricSystems) {
  // Indefinite (negative entries in the factor's diagonal), lower triangle with flag 8.
  const Dense d = {{-4, 1, 2}, {1, 3, 0}, {2, 0, -5}};
  const std::vector<double> x = {1, -2, 0.5};
  std::vector<double> b = Mul(d, x);
  double** L;
  AllocMatrix(L, 3, -3, false);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c <= r; ++c) L[r][c] = d[r][c];
  ASSERT_TRUE(SolveLinearSystem(3, L, b.data(), 0.0, nullptr, nullptr, slvSymmetric));
  // The first pivot is -4. The factorization keeps its sign on the diagonal, so it handles
  // indefinite matrices, where a Cholesky square root would fail.
  EXPECT_LT(L[0][0], 0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(b[i], x[i], 1e-14);
  FreeMatrix(L, 3);

  // Positive definite, symmetric profile (First only), two right-hand sides.
  const int n = 5;
  double** S;
  int32_t* f = nullptr;
  AllocProfileMatrix(S, n, n, 3, f, f);
  Dense sd(n, std::vector<double>(n, 0.0));
  for (int r = 0; r < n; ++r) {
    S[r][r] = sd[r][r] = 3;
    // S stores just the lower half, but Mul needs the full matrix, so sd gets both mirrored
    // elements.
    if (r > 0) S[r][r - 1] = sd[r][r - 1] = sd[r - 1][r] = -1;
  }
  const std::vector<double> x1 = {1, 2, 3, 4, 5}, x2 = {-1, 0, 1, 0, -1};
  const std::vector<double> y1 = Mul(sd, x1), y2 = Mul(sd, x2);
  double** B;
  AllocMatrix(B, n, 2, false);
  for (int r = 0; r < n; ++r) B[r][0] = y1[r], B[r][1] = y2[r];
  // A null Last beside a given First selects the symmetric solution here without passing
  // slvSymmetric.
  ASSERT_TRUE(SolveLinearSystem(n, S, B, 2, 0.0, f, nullptr));
  for (int r = 0; r < n; ++r) {
    EXPECT_NEAR(B[r][0], x1[r], 1e-14);
    EXPECT_NEAR(B[r][1], x2[r], 1e-14);
  }
  FreeMatrix(B, n);
  FreeProfileMatrix(S, n, f, f, false);

  // A zero pivot fails; its component comes back 0.
  AllocMatrix(L, 2, -2, false);
  L[0][0] = 0, L[1][0] = 0, L[1][1] = 2;
  double z[2] = {5, 4};
  // The failure does not stop the solution: the component of the zero pivot becomes 0, and the
  // other is still 4 / 2 = 2.
  EXPECT_FALSE(SolveLinearSystem(2, L, z, 0.0, nullptr, nullptr, slvSymmetric));
  EXPECT_EQ(z[0], 0);
  EXPECT_DOUBLE_EQ(z[1], 2);
  FreeMatrix(L, 2);
}

// F(x, y) = (x^2 + y^2 - 4, x - y): root (sqrt 2, sqrt 2).
struct TCircle {
  // Chooses how CircleResidual supplies the Jacobian: false fills it analytically, true leaves it
  // to difference quotients.
  bool difference = false;
  int calls = 0;
  // The solver's own count as seen on entry to the latest call, to be compared with calls.
  int countedAtLastCall = 0;
};

// A null J asks for the residual alone, so F is filled before that check. J[i][k] is the
// derivative of F[i] by X[k]. Setting S.Step instead of filling J makes the solver build the
// Jacobian from differences with that step.
void CircleResidual(double* X, double* F, double** J, TNonlinearSettings& S, void* data) {
  auto* c = static_cast<TCircle*>(data);
  ++c->calls;
  c->countedAtLastCall = S.Evaluations;
  F[0] = X[0] * X[0] + X[1] * X[1] - 4;
  F[1] = X[0] - X[1];
  if (!J) return;
  if (c->difference) {
    S.Step = 1e-7;
  } else {
    J[0][0] = 2 * X[0], J[0][1] = 2 * X[1];
    J[1][0] = 1, J[1][1] = -1;
  }
}

void TightTolerance(TNonlinearSettings& S, void*) { S.Tolerance = 1e12; }  // counts as 1e-12

TEST(DynMatrix, NewtonSolverWithAnalyticAndDifferenceJacobian) {
  for (bool difference : {false, true}) {
    TCircle c;
    c.difference = difference;
    // The start lies on the side of the positive root; the other root is (-sqrt 2, -sqrt 2). The
    // first Newton step goes from (3, 1) to (1.75, 1.75), the next to about (1.446, 1.446).
    double X[2] = {3, 1};
    EXPECT_TRUE(SolveNonlinearSystem(CircleResidual, 2, X, TightTolerance, &c));
    EXPECT_NEAR(X[0], std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(X[1], std::sqrt(2.0), 1e-9);
    if (difference) {
      // Each iteration: N + 1 = 3 calls, of which one is counted.
      // The last call is a difference quotient after the last counted one.
      EXPECT_EQ(c.calls, 3 * c.countedAtLastCall);
    } else {
      // The count read inside a call does not yet include that call, so it lags by one.
      EXPECT_EQ(c.calls, c.countedAtLastCall + 1);
    }
  }
}

TEST(DynMatrix, NewtonSolverStopsAtAnExactStart) {
  TCircle c;
  auto linear = [](double* X, double* F, double** J, TNonlinearSettings&, void* data) {
    ++static_cast<TCircle*>(data)->calls;
    F[0] = X[0] + X[1] - 3;
    F[1] = X[0] - X[1] + 1;
    if (J) J[0][0] = 1, J[0][1] = 1, J[1][0] = 1, J[1][1] = -1;
  };
  // The start (1, 2) solves both equations exactly, so one evaluation must suffice and X must come
  // back bit for bit.
  double X[2] = {1, 2};
  EXPECT_TRUE(SolveNonlinearSystem(linear, 2, X, TightTolerance, &c));
  EXPECT_EQ(c.calls, 1);
  EXPECT_EQ(X[0], 1);
  EXPECT_EQ(X[1], 2);
  // With tolerance 0 an exact start is a success as well.
  c.calls = 0;
  EXPECT_TRUE(SolveNonlinearSystem(linear, 2, X, nullptr, &c));
  EXPECT_EQ(c.calls, 1);
}

TEST(DynMatrix, NewtonSolverGivesUpOnASingularJacobian) {
  // F = (x^2 + 1): no real root; the Jacobian 2x is singular at x = 0.
  auto noRoot = [](double* X, double* F, double** J, TNonlinearSettings&, void*) {
    F[0] = X[0] * X[0] + 1;
    if (J) J[0][0] = 2 * X[0];
  };
  double X[1] = {0};
  // At x = 0 the residual is 1 and the derivative 0, so no step can be computed and X keeps its
  // start value.
  EXPECT_FALSE(SolveNonlinearSystem(noRoot, 1, X, TightTolerance, nullptr));
  EXPECT_EQ(X[0], 0);
  // A null residual function is refused with false rather than called.
  EXPECT_FALSE(SolveNonlinearSystem(nullptr, 1, X, nullptr, nullptr));
}

}  // namespace
