// Eigenvalues of real non-symmetric matrices against known spectra: the
// closed-form 2x2 blocks and their order, companion matrices of polynomials
// with known roots, similarity transforms of quasi-triangular matrices
// (rotation-scaling blocks, a defective eigenvalue), and random matrices
// against their trace, power traces and determinant; the failures reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

#include "foundation/Eigenproblem.h"

namespace {

using Dense = std::vector<std::vector<double>>;
using Cx = std::complex<double>;

TEigenvalues Solve(Dense A, bool* Ok = nullptr) {
  std::vector<double*> Rows;
  for (auto& R : A) Rows.push_back(R.data());
  TEigenvalues E;
  const bool Result = SolveEigenproblem(int32_t(A.size()), Rows.data(), E);
  if (Ok) *Ok = Result;
  return E;
}

Dense MulEigenproblem(const Dense& A, const Dense& B) {
  const size_t n = A.size();
  Dense C(n, std::vector<double>(n, 0));
  for (size_t i = 0; i < n; ++i)
    for (size_t k = 0; k < n; ++k)
      for (size_t j = 0; j < n; ++j) C[i][j] += A[i][k] * B[k][j];
  return C;
}

// Q D Q^T with the Householder reflector Q = I - 2 u u^T / u^T u.
Dense Similar(const Dense& D, std::mt19937& Gen) {
  const size_t n = D.size();
  std::uniform_real_distribution<double> U(-1, 1);
  std::vector<double> u(n);
  double uu = 0;
  for (double& x : u) {
    x = U(Gen);
    uu += x * x;
  }
  Dense Q(n, std::vector<double>(n));
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) Q[i][j] = (i == j) - 2 * u[i] * u[j] / uu;
  return MulEigenproblem(MulEigenproblem(Q, D), Q);  // Q is symmetric and its own inverse
}

// Each expected value matched to a distinct computed one within Tol.
void ExpectSpectrum(const TEigenvalues& E, std::vector<Cx> Want, double Tol, const char* Name) {
  ASSERT_EQ(E.Re.size(), Want.size()) << Name;
  std::vector<bool> Used(Want.size(), false);
  for (const Cx& w : Want) {
    size_t Best = Want.size();
    double Dist = 1e300;
    for (size_t i = 0; i < Want.size(); ++i)
      if (!Used[i] && std::abs(Cx(E.Re[i], E.Im[i]) - w) < Dist) {
        Dist = std::abs(Cx(E.Re[i], E.Im[i]) - w);
        Best = i;
      }
    ASSERT_LT(Best, Want.size()) << Name;
    Used[Best] = true;
    EXPECT_LE(Dist, Tol) << Name << " value " << w;
  }
}

// Complex pairs sit side by side, the positive imaginary part first.
void ExpectPairsAdjacent(const TEigenvalues& E, const char* Name) {
  for (size_t i = 0; i < E.Re.size(); ++i) {
    if (E.Im[i] == 0) continue;
    ASSERT_GT(E.Im[i], 0) << Name << " at " << i;
    ASSERT_LT(i + 1, E.Re.size()) << Name;
    EXPECT_EQ(E.Re[i + 1], E.Re[i]) << Name << " at " << i;
    EXPECT_EQ(E.Im[i + 1], -E.Im[i]) << Name << " at " << i;
    ++i;
  }
}

TEST(EigenproblemTest, ClosedFormsAndTheirOrder) {
  struct TCase {
    const char* Name;
    Dense A;
    std::vector<double> Re, Im;
  };
  const std::vector<TCase> Cases = {
      {"rotation", {{0, -1}, {1, 0}}, {0, 0}, {1, -1}},
      {"diag(2,3)", {{2, 0}, {0, 3}}, {3, 2}, {0, 0}},
      {"diag(1,5,7)", {{1, 0, 0}, {0, 5, 0}, {0, 0, 7}}, {1, 7, 5}, {0, 0, 0}},
      {"upper triangular",
       {{1, 2, 3, 4}, {0, 6, 7, 8}, {0, 0, 2, 9}, {0, 0, 0, 5}},
       {1, 6, 5, 2},
       {0, 0, 0, 0}},
      // h = -1e-15: inside the band around 0, a real double value.
      {"tiny negative discriminant", {{1, 1e-8}, {-1e-7, 1}}, {1, 1}, {0, 0}},
      {"rotation-scaling 3x3", {{2, -3, 0}, {3, 2, 0}, {0, 0, -1}}, {2, 2, -1}, {3, -3, 0}},
  };
  for (const auto& C : Cases) {
    bool Ok = false;
    const TEigenvalues E = Solve(C.A, &Ok);
    EXPECT_TRUE(Ok) << C.Name;
    for (size_t i = 0; i < C.Re.size(); ++i) {
      EXPECT_NEAR(E.Re[i], C.Re[i], 1e-13) << C.Name << " " << i;
      EXPECT_NEAR(E.Im[i], C.Im[i], 1e-13) << C.Name << " " << i;
    }
  }
}

// The companion matrix of prod (x - r): ones on the subdiagonal, minus the
// coefficients in the last column.
Dense Companion(const std::vector<Cx>& Roots) {
  std::vector<Cx> c = {1.0};  // c[k]: coefficient of x^k
  for (const Cx& r : Roots) {
    std::vector<Cx> d(c.size() + 1, 0.0);
    for (size_t k = 0; k < c.size(); ++k) {
      d[k + 1] += c[k];
      d[k] -= r * c[k];
    }
    c = d;
  }
  const size_t n = Roots.size();
  Dense A(n, std::vector<double>(n, 0));
  for (size_t i = 1; i < n; ++i) A[i][i - 1] = 1;
  for (size_t i = 0; i < n; ++i) A[i][n - 1] = -c[i].real();
  return A;
}

TEST(EigenproblemTest, KnownSpectra) {
  std::mt19937 Gen(7);
  struct TCase {
    const char* Name;
    Dense A;
    std::vector<Cx> Want;
    double Tol;
  };
  const Cx i1(0, 1);
  std::vector<TCase> Cases;
  {
    const std::vector<Cx> R = {1.0, 2.0, -3.0, 0.5, -1.0 + 2.0 * i1, -1.0 - 2.0 * i1};
    Cases.push_back({"companion", Companion(R), R, 1e-9});
  }
  {
    const std::vector<Cx> R = {
        -0.1 + 3.0 * i1, -0.1 - 3.0 * i1, 2.0 + 0.5 * i1, 2.0 - 0.5 * i1, -4.0, 0.25};
    Cases.push_back({"companion of pairs", Companion(R), R, 1e-9});
  }
  {
    // Quasi-triangular: rotation-scaling blocks 1 +- 2i and -0.5 +- 0.1i,
    // then 3 and -2, with coupling above the blocks.
    Dense D = {{1, 2, 0.3, -0.7, 1, 2},  {-2, 1, 0.5, 0.2, -1, 0}, {0, 0, -0.5, 0.1, 0.4, 1},
               {0, 0, -0.1, -0.5, 2, 0}, {0, 0, 0, 0, 3, 0.6},     {0, 0, 0, 0, 0, -2}};
    Cases.push_back({"rotation-scaling blocks",
                     Similar(D, Gen),
                     {1.0 + 2.0 * i1, 1.0 - 2.0 * i1, -0.5 + 0.1 * i1, -0.5 - 0.1 * i1, 3.0, -2.0},
                     1e-10});
  }
  {
    // Repeated but not defective: 2 twice in a diagonal, -1 and 4.
    Dense D = {{2, 0, 1, 0}, {0, 2, 0, 3}, {0, 0, -1, 0}, {0, 0, 0, 4}};
    Cases.push_back({"repeated", Similar(D, Gen), {2.0, 2.0, -1.0, 4.0}, 1e-7});
  }
  {
    // A 3-fold defective eigenvalue 1.5 (one Jordan block) moves by about
    // eps^(1/3).
    Dense D = {{1.5, 1, 0, 0.2}, {0, 1.5, 1, 0}, {0, 0, 1.5, 0.3}, {0, 0, 0, -2}};
    Cases.push_back({"defective", Similar(D, Gen), {1.5, 1.5, 1.5, -2.0}, 1e-4});
  }
  for (const auto& C : Cases) {
    bool Ok = false;
    const TEigenvalues E = Solve(C.A, &Ok);
    EXPECT_TRUE(Ok) << C.Name;
    ExpectSpectrum(E, C.Want, C.Tol, C.Name);
    ExpectPairsAdjacent(E, C.Name);
  }
}

// Determinant by elimination with partial pivoting, in the test.
double Determinant(Dense A) {
  const size_t n = A.size();
  double Det = 1;
  for (size_t k = 0; k < n; ++k) {
    size_t p = k;
    for (size_t r = k + 1; r < n; ++r)
      if (std::fabs(A[r][k]) > std::fabs(A[p][k])) p = r;
    if (p != k) {
      std::swap(A[p], A[k]);
      Det = -Det;
    }
    Det *= A[k][k];
    for (size_t r = k + 1; r < n; ++r) {
      const double f = A[r][k] / A[k][k];
      for (size_t j = k; j < n; ++j) A[r][j] -= f * A[k][j];
    }
  }
  return Det;
}

// trace(A^k) = sum lambda^k for k = 1..3 and det A = prod lambda.
void ExpectCharacteristics(const Dense& A, const TEigenvalues& E, const std::string& Name) {
  const size_t n = A.size();
  double Norm = 0;
  for (const auto& R : A)
    for (double x : R) Norm = std::max(Norm, std::fabs(x));
  Norm *= double(n);
  Dense P = A;
  for (int k = 1; k <= 3; ++k) {
    double Trace = 0;
    for (size_t i = 0; i < n; ++i) Trace += P[i][i];
    Cx Sum = 0;
    for (size_t i = 0; i < n; ++i) Sum += std::pow(Cx(E.Re[i], E.Im[i]), k);
    EXPECT_NEAR(Sum.real(), Trace, 1e-10 * std::pow(Norm, k) * double(n)) << Name << " k=" << k;
    EXPECT_NEAR(Sum.imag(), 0, 1e-10 * std::pow(Norm, k) * double(n)) << Name << " k=" << k;
    P = MulEigenproblem(P, A);
  }
  Cx Prod = 1;
  for (size_t i = 0; i < n; ++i) Prod *= Cx(E.Re[i], E.Im[i]);
  const double Det = Determinant(A);
  EXPECT_NEAR(Prod.real(), Det, 1e-9 * std::fabs(Det) + 1e-300) << Name;
}

TEST(EigenproblemTest, RandomMatricesMatchTheirCharacteristics) {
  std::mt19937 Gen(2026);
  std::uniform_real_distribution<double> U(-1, 1);
  std::uniform_int_distribution<int> Order(3, 60);
  for (int m = 0; m < 60; ++m) {
    const size_t n = m == 0 ? 30 : size_t(Order(Gen));
    Dense A(n, std::vector<double>(n));
    for (auto& R : A)
      for (double& x : R) x = U(Gen);
    bool Ok = false;
    const TEigenvalues E = Solve(A, &Ok);
    const std::string Name = "matrix " + std::to_string(m) + " of order " + std::to_string(n);
    EXPECT_TRUE(Ok) << Name;
    ExpectPairsAdjacent(E, Name.c_str());
    ExpectCharacteristics(A, E, Name);
  }
}

TEST(EigenproblemTest, FailuresAreReported) {
  const double Inf = std::numeric_limits<double>::infinity();
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  struct TCase {
    const char* Name;
    size_t Row, Col;
    double Value;
  };
  for (const TCase& C : {TCase{"NaN", 2, 1, NaN}, TCase{"+inf", 0, 0, Inf},
                         TCase{"-inf", 3, 3, -Inf}, TCase{"NaN corner", 3, 0, NaN}}) {
    Dense A = {{4, 1, 2, 0.5}, {1, 3, 0, 1}, {0.5, 2, 1, 1}, {1, 0, 1, 2}};
    A[C.Row][C.Col] = C.Value;
    std::vector<double*> Rows;
    for (auto& R : A) Rows.push_back(R.data());
    const Dense Before = A;
    TEigenvalues E;
    EXPECT_FALSE(SolveEigenproblem(4, Rows.data(), E)) << C.Name;
    ASSERT_EQ(E.Re.size(), 4u);
    // Checked before any rotation: the matrix is untouched.
    for (size_t i = 0; i < 4; ++i)
      for (size_t j = 0; j < 4; ++j)
        if (!(i == C.Row && j == C.Col)) {
          EXPECT_EQ(A[i][j], Before[i][j]) << C.Name;
        }
  }
  // The cyclic permutation is orthogonal: the unshifted step leaves it as
  // it is and the trailing block never settles, so after 1000 iterations it
  // is split by force. The values are still filled.
  bool Ok = true;
  const TEigenvalues E = Solve({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, &Ok);
  EXPECT_FALSE(Ok);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(std::isfinite(E.Re[i]));
    EXPECT_TRUE(std::isfinite(E.Im[i]));
  }
}

TEST(EigenproblemTest, MatrCalcFormFillsTheArrays) {
  MatrCalcMatrix A = nullptr;
  CreateMatrix(A, 3, 3);
  const double V[3][3] = {{0, 1, 0}, {0, 0, 1}, {6, -11, 6}};  // roots 1, 2, 3
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) MatrixRows(A)[i][j] = V[i][j];
  double Re[3], Im[3];
  ASSERT_TRUE(SolveEigenproblem(3, A, Re, Im));
  std::vector<double> Got(Re, Re + 3);
  std::sort(Got.begin(), Got.end());
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(Got[size_t(i)], i + 1.0, 1e-10);
    EXPECT_EQ(Im[i], 0);
  }
  DeleteMatrix(A);
}

}  // namespace
