// Dense elimination on row-pointer matrices against hand-solved systems and
// residuals, and the misuse messages of the work vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "foundation/NormMatr.h"

namespace {

using Dense = std::vector<std::vector<double>>;

// The column count is taken from the first row, so V needs at least one row and rows of equal
// length. The caller owns the result and must delete it.
MatrCalcMatrix MakeNorm(const Dense& V) {
  MatrCalcMatrix M = nullptr;
  CreateMatrix(M, int32_t(V.size()), int32_t(V[0].size()));
  for (size_t i = 0; i < V.size(); ++i)
    for (size_t j = 0; j < V[0].size(); ++j) MatrixRows(M)[i][j] = V[i][j];
  return M;
}

// Reads through the current row pointers, so it shows the rows in the order that the elimination
// left them in.
Dense Read(MatrCalcMatrix M) {
  int32_t m = 0, n = 0;
  GetDimensions(M, m, n);
  Dense V(size_t(m), std::vector<double>(size_t(n), 0.0));
  for (int32_t i = 0; i < m; ++i)
    for (int32_t j = 0; j < n; ++j) V[size_t(i)][size_t(j)] = MatrixRows(M)[i][j];
  return V;
}

// X stays empty for a system that must fail, because the content of B is not looked at then.
struct TGaussCase {
  const char* Name;
  Dense A, B;
  bool Ok;
  Dense X;  // the expected B after a success
};

TEST(GaussSolveTest, HandCasesAndRowOrder) {
  const std::vector<TGaussCase> Cases = {
      {"1x1 zero", {{0.0}}, {{4.0}}, false, {}},
      {"1x1 two", {{2.0}}, {{4.0}}, true, {{2.0}}},
      {"permutation", {{0, 1}, {1, 0}}, {{1, 0}, {0, 1}}, true, {{0, 1}, {1, 0}}},
      // The first column ties at |3|: the upper row is the pivot, and the
      // solution is still the exact one.
      {"tie", {{3, 1}, {-3, 2}}, {{5}, {1}}, true, {{1.0}, {2.0}}},
      {"singular column", {{1, 2}, {2, 4}}, {{1}, {1}}, false, {}},
      {"3x3 two right sides",
       {{2, 1, 1}, {4, -6, 0}, {-2, 7, 2}},
       {{5, 4}, {-2, -2}, {9, 7}},
       true,
       {{1, 1}, {1, 1}, {2, 1}}},
  };
  for (const auto& C : Cases) {
    MatrCalcMatrix A = MakeNorm(C.A), B = MakeNorm(C.B);
    // The solution replaces B. In the case "singular column" taking twice the first row from the
    // second leaves 0 0, so no pivot remains and the answer is false.
    EXPECT_EQ(GaussSolve(A, B), C.Ok) << C.Name;
    if (C.Ok) {
      const Dense X = Read(B);
      for (size_t i = 0; i < C.X.size(); ++i)
        for (size_t j = 0; j < C.X[0].size(); ++j)
          EXPECT_NEAR(X[i][j], C.X[i][j], 1e-14) << C.Name << " " << i << "," << j;
    }
    // Both matrices still belong to the caller after a failed solution too.
    DeleteMatrix(A);
    DeleteMatrix(B);
  }
}

// Adding the rows gives 3y = 3, so y = 1 and x = 0.
TEST(GaussSolveTest, TieKeepsTheUpperRowAsPivot) {
  // After elimination with the upper row as pivot, A's first row pointer
  // still holds the original first row.
  MatrCalcMatrix A = MakeNorm({{-3, 1}, {3, 2}}), B = MakeNorm({{1}, {2}});
  double* First = MatrixRows(A)[0];
  ASSERT_TRUE(GaussSolve(A, B));
  EXPECT_EQ(MatrixRows(A)[0], First);
  EXPECT_NEAR(MatrixRows(B)[0][0], 0.0, 1e-15);
  EXPECT_NEAR(MatrixRows(B)[1][0], 1.0, 1e-15);
  DeleteMatrix(A);
  DeleteMatrix(B);
}

TEST(GaussSolveTest, AnotherRowCountChangesNothing) {
  const Dense AV = {{1, 2}, {3, 4}}, BV = {{1}, {2}, {3}};
  MatrCalcMatrix A = MakeNorm(AV), B = MakeNorm(BV);
  // Two rows against three: the sizes must be compared before the first step of the elimination,
  // since both matrices have to come back untouched.
  EXPECT_FALSE(GaussSolve(A, B));
  EXPECT_EQ(Read(A), AV);
  EXPECT_EQ(Read(B), BV);
  DeleteMatrix(A);
  DeleteMatrix(B);
}

TEST(GaussSolveTest, Random30SystemHasASmallResidual) {
  // A fixed seed, so that each run solves the same system.
  std::mt19937 Gen(77);
  std::uniform_real_distribution<double> U(-1, 1);
  const size_t n = 30, m = 3;
  Dense AV(n, std::vector<double>(n)), BV(n, std::vector<double>(m));
  for (auto& R : AV)
    for (double& x : R) x = U(Gen);
  for (auto& R : BV)
    for (double& x : R) x = U(Gen);
  // The solver overwrites both matrices; AV and BV keep the original numbers that the residual
  // needs.
  MatrCalcMatrix A = MakeNorm(AV), B = MakeNorm(BV);
  ASSERT_TRUE(GaussSolve(A, B));
  const Dense X = Read(B);
  double NormA = 0, NormX = 0, NormR = 0;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) NormA = std::max(NormA, std::fabs(AV[i][j]));
  for (size_t c = 0; c < m; ++c)
    for (size_t i = 0; i < n; ++i) {
      // Starts from -b and adds the products, which leaves A * x - b for this row and right side.
      double s = -BV[i][c];
      for (size_t k = 0; k < n; ++k) s += AV[i][k] * X[k][c];
      NormR = std::max(NormR, std::fabs(s));
      NormX = std::max(NormX, std::fabs(X[i][c]));
    }
  // Each of the n products in a row is at most NormA * NormX, so the bound is relative to the size
  // of the numbers and holds for any scaling of the system.
  EXPECT_LE(NormR, 1e-12 * NormA * NormX * double(n));
  DeleteMatrix(A);
  DeleteMatrix(B);
}

// The hook receives nothing but the text, so the messages are gathered in a variable outside the
// test and must be cleared before use.
std::vector<std::string> Shown;
void Capture(const std::string& Text) { Shown.push_back(Text); }

TEST(NormVectorTest, MisuseIsReportedAndHandledSoundly) {
  Shown.clear();
  NormMatrMessageHook = &Capture;
  double* V = nullptr;
  // A size of 0 is reported and leaves the pointer nil.
  CreateNormVector(V, 0);
  EXPECT_EQ(V, nullptr);
  CreateNormVector(V, 4);
  ASSERT_NE(V, nullptr);
  V[3] = 1.5;  // all four slots are ours
  // The wrong size is reported, but the vector is freed and the pointer cleared all the same, so
  // the next deletion finds nil and reports that.
  DeleteNormVector(V, -1);
  EXPECT_EQ(V, nullptr);
  DeleteNormVector(V, 4);
  EXPECT_EQ(V, nullptr);
  double* W = nullptr;
  CreateNormVector(W, 2);
  // Creating over an existing vector reports it and gives a new block without freeing the old one.
  // The address is kept here so that the test can free it.
  double* Old = W;
  CreateNormVector(W, 3);
  EXPECT_NE(W, nullptr);
  delete[] Old;
  DeleteNormVector(W, 3);
  // Taken out again so that messages from later tests do not land in Shown.
  NormMatrMessageHook = nullptr;
  const std::vector<std::string> Want = {
      "NormMatr: Неверная размерность вектора при создании",
      "NormMatr: Неверная размерность вектора при удалении",
      "NormMatr: Попытка удалить пустой вектор",
      "NormMatr: Повторное создание вектора",
  };
  // Comparing the whole list also proves that the correct calls stayed silent.
  EXPECT_EQ(Shown, Want);
  double a = 1, b = 2;
  SwapReals(a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
}

}  // namespace
