// The symmetric eigen solver on matrices of known spectrum: diagonal, a
// 2 x 2 turned by a rotation, an orthogonal similarity of a chosen spectrum
// with and without repeated values, Wilkinson's W21+ against a Jacobi
// reference written here and its published largest pair; eigenvectors that
// satisfy A v = lambda v and are orthogonal; a NaN that fails at once; and
// one table of the structures a mode-shape calculation meets (chains of
// equal springs of every length and scale, repeated eigenvalues, random
// matrices) judged by the residual of every pair, their orthogonality and
// the eigenvalues of closed forms or of LAPACK.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "sim/analysis/SymmetricEigen.h"

#ifdef VX_HAVE_LAPACK
extern "C" void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda,
                       double* w, double* work, const int* lwork, int* info);
#endif

namespace {

using Dense = std::vector<std::vector<double>>;

struct TResult {
  bool Ok = false;
  std::vector<double> Values;
  Dense Vectors;
};

TResult Solve(Dense A, bool WantVectors = true) {
  const int32_t n = int32_t(A.size());
  TResult R;
  R.Values.assign(size_t(n), 0);
  R.Vectors.assign(size_t(n), std::vector<double>(size_t(n), 0));
  std::vector<double*> Rows, VRows;
  for (auto& Row : A) Rows.push_back(Row.data());
  for (auto& Row : R.Vectors) VRows.push_back(Row.data());
  R.Ok = SymmetricEigen(n, R.Values.data(), Rows.data(), WantVectors, VRows.data());
  return R;
}

// The reference: cyclic Jacobi rotations until the off-diagonal part vanishes.
std::vector<double> JacobiEigenvalues(Dense A) {
  const size_t n = A.size();
  for (int Sweep = 0; Sweep < 100; ++Sweep) {
    double Off = 0;
    for (size_t p = 0; p < n; ++p)
      for (size_t q = p + 1; q < n; ++q) Off += A[p][q] * A[p][q];
    if (Off < 1e-30) break;
    for (size_t p = 0; p < n; ++p)
      for (size_t q = p + 1; q < n; ++q) {
        if (A[p][q] == 0) continue;
        const double th = (A[q][q] - A[p][p]) / (2 * A[p][q]);
        const double t = (th >= 0 ? 1 : -1) / (std::fabs(th) + std::sqrt(th * th + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (size_t k = 0; k < n; ++k) {
          const double kp = A[k][p], kq = A[k][q];
          A[k][p] = c * kp - s * kq;
          A[k][q] = s * kp + c * kq;
        }
        for (size_t k = 0; k < n; ++k) {
          const double pk = A[p][k], qk = A[q][k];
          A[p][k] = c * pk - s * qk;
          A[q][k] = s * pk + c * qk;
        }
      }
  }
  std::vector<double> V;
  for (size_t i = 0; i < n; ++i) V.push_back(A[i][i]);
  std::sort(V.begin(), V.end());
  return V;
}

// Q diag(Spectrum) Q^T with Q the Householder reflection of a fixed vector.
Dense WithSpectrum(const std::vector<double>& Spectrum) {
  const size_t n = Spectrum.size();
  std::vector<double> w(n);
  double ww = 0;
  for (size_t i = 0; i < n; ++i) ww += (w[i] = 1.0 + 0.37 * double(i) - 0.05 * double(i * i));
  ww = 0;
  for (double x : w) ww += x * x;
  Dense A(n, std::vector<double>(n, 0));
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      for (size_t k = 0; k < n; ++k) {
        const double Qik = (i == k) - 2 * w[i] * w[k] / ww;
        const double Qjk = (j == k) - 2 * w[j] * w[k] / ww;
        A[i][j] += Qik * Spectrum[k] * Qjk;
      }
  return A;
}

// max |A v - lambda v| over the vectors, and max |cos| between two vectors.
void ExpectEigenvectors(const Dense& A, const TResult& R, double Tol) {
  const size_t n = A.size();
  for (size_t k = 0; k < n; ++k) {
    const std::vector<double>& v = R.Vectors[k];
    double Largest = 0;
    for (double x : v) Largest = std::max(Largest, std::fabs(x));
    EXPECT_NEAR(Largest, 1.0, 1e-12) << "vector " << k;
    for (size_t i = 0; i < n; ++i) {
      double Av = 0;
      for (size_t j = 0; j < n; ++j) Av += A[i][j] * v[j];
      EXPECT_NEAR(Av, R.Values[k] * v[i], Tol) << "vector " << k << " row " << i;
    }
    for (size_t m = 0; m < k; ++m) {
      double d = 0, a = 0, b = 0;
      for (size_t i = 0; i < n; ++i) {
        d += v[i] * R.Vectors[m][i];
        a += v[i] * v[i];
        b += R.Vectors[m][i] * R.Vectors[m][i];
      }
      EXPECT_NEAR(d / std::sqrt(a * b), 0.0, 1e-8) << "vectors " << m << ", " << k;
    }
  }
}

TEST(SymmetricEigenTest, KnownSpectraAndTheirVectors) {
  struct TCase {
    const char* Name;
    Dense A;
    std::vector<double> Values;
  };
  const double c = std::cos(0.3), s = std::sin(0.3);
  const std::vector<TCase> Cases = {
      {"diagonal", {{3, 0, 0}, {0, -1, 0}, {0, 0, 2}}, {-1, 2, 3}},
      {"2 x 2 turned",
       {{c * c + 3 * s * s, (3 - 1) * c * s}, {(3 - 1) * c * s, s * s + 3 * c * c}},
       {1, 3}},
      {"1 x 1", {{-4}}, {-4}},
      {"six distinct", WithSpectrum({-2, 0.5, 1, 4, 7.5, 100}), {-2, 0.5, 1, 4, 7.5, 100}},
      {"threefold 2", WithSpectrum({2, 5, 2, 2}), {2, 2, 2, 5}},
      {"two pairs", WithSpectrum({1, 1, -3, -3, 0}), {-3, -3, 0, 1, 1}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TResult R = Solve(C.A);
    ASSERT_TRUE(R.Ok);
    for (size_t k = 0; k < C.Values.size(); ++k) EXPECT_NEAR(R.Values[k], C.Values[k], 1e-10);
    ExpectEigenvectors(C.A, R, 1e-8);
  }
}

// W21+: diagonal |10 - i| for i = 0..20 and ones beside it; its two largest
// eigenvalues agree to about 14 digits (10.746194182903...).
TEST(SymmetricEigenTest, WilkinsonW21PlusAgainstJacobi) {
  Dense W(21, std::vector<double>(21, 0));
  for (int i = 0; i < 21; ++i) {
    W[size_t(i)][size_t(i)] = std::abs(10 - i);
    if (i < 20) W[size_t(i)][size_t(i) + 1] = W[size_t(i) + 1][size_t(i)] = 1;
  }
  const std::vector<double> Ref = JacobiEigenvalues(W);
  const TResult R = Solve(W);
  ASSERT_TRUE(R.Ok);
  for (size_t k = 0; k < 21; ++k) EXPECT_NEAR(R.Values[k], Ref[k], 1e-10) << k;
  EXPECT_NEAR(R.Values[20], 10.746194182903, 1e-11);
  EXPECT_NEAR(R.Values[19], 10.746194182903, 1e-11);
  EXPECT_NEAR(R.Values[0], -1.125441522119985, 1e-11);
}

TEST(SymmetricEigenTest, LargerMatrixAgainstJacobi) {
  const size_t n = 40;
  Dense A(n, std::vector<double>(n));
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j <= i; ++j)
      A[i][j] = A[j][i] = std::sin(double(3 * i + 7 * j + 1)) + (i == j ? double(i) : 0);
  const std::vector<double> Ref = JacobiEigenvalues(A);
  const TResult R = Solve(A);
  ASSERT_TRUE(R.Ok);
  for (size_t k = 0; k < n; ++k) EXPECT_NEAR(R.Values[k], Ref[k], 1e-9) << k;
  ExpectEigenvectors(A, R, 1e-7);
}

TEST(SymmetricEigenTest, ANumberThatIsNotFiniteFailsWithoutLooping) {
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  for (double Bad : {NaN, std::numeric_limits<double>::infinity()}) {
    const TResult R = Solve({{1, 2, 0}, {2, Bad, 1}, {0, 1, 3}});
    EXPECT_FALSE(R.Ok);
  }
  std::string Error;
  double Values[2];
  double R1[2] = {1, NaN}, R2[2] = {NaN, 1};
  double* Rows[2] = {R1, R2};
  EXPECT_FALSE(SymmetricEigen(2, Values, Rows, false, nullptr, &Error));
  EXPECT_FALSE(Error.empty());
}

TEST(SymmetricEigenTest, NormalizeByLargestKeepsTheSignOfTheFirstLargest) {
  std::vector<double> V = {0.5, -2, 2, 1};
  EXPECT_EQ(NormalizeByLargest(4, V.data()), 2);
  EXPECT_EQ(V, (std::vector<double>{-0.25, 1, -1, -0.5}));
  std::vector<double> Zero = {0, 0};
  EXPECT_EQ(NormalizeByLargest(2, Zero.data()), 0);
}

// The stiffness matrix of n equal masses between two walls on n + 1 equal
// springs k (FixedFree: the last spring missing), its eigenvalues
// 2k (1 - cos(j pi / (n + 1))), j = 1..n (fixed-free: 2k (1 - cos((2j - 1)
// pi / (2n + 1)))).
Dense Chain(size_t n, double k, bool FixedFree) {
  Dense A(n, std::vector<double>(n, 0));
  for (size_t i = 0; i < n; ++i) {
    A[i][i] = 2 * k;
    if (i + 1 < n) A[i][i + 1] = A[i + 1][i] = -k;
  }
  if (FixedFree) A[n - 1][n - 1] = k;
  return A;
}

std::vector<double> ChainValues(size_t n, double k, bool FixedFree) {
  std::vector<double> V;
  for (size_t j = 1; j <= n; ++j)
    V.push_back(
        FixedFree ? 2 * k * (1 - std::cos(double(2 * j - 1) * std::numbers::pi / double(2 * n + 1)))
                  : 2 * k * (1 - std::cos(double(j) * std::numbers::pi / double(n + 1))));
  std::sort(V.begin(), V.end());
  return V;
}

// Q diag(Spectrum) Q^T with Q a random orthogonal matrix (Gram-Schmidt of
// random columns).
Dense RandomWithSpectrum(const std::vector<double>& Spectrum, uint32_t Seed) {
  const size_t n = Spectrum.size();
  std::mt19937 G(Seed);
  std::uniform_real_distribution<double> U(-1, 1);
  Dense Q(n, std::vector<double>(n));
  for (size_t c = 0; c < n; ++c) {
    for (size_t i = 0; i < n; ++i) Q[c][i] = U(G);
    for (int Twice = 0; Twice < 2; ++Twice)
      for (size_t p = 0; p < c; ++p) {
        double d = 0;
        for (size_t i = 0; i < n; ++i) d += Q[c][i] * Q[p][i];
        for (size_t i = 0; i < n; ++i) Q[c][i] -= d * Q[p][i];
      }
    double L = 0;
    for (double x : Q[c]) L += x * x;
    for (double& x : Q[c]) x /= std::sqrt(L);
  }
  Dense A(n, std::vector<double>(n, 0));
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j <= i; ++j) {
      double s = 0;
      for (size_t k = 0; k < n; ++k) s += Q[k][i] * Spectrum[k] * Q[k][j];
      A[i][j] = A[j][i] = s;
    }
  return A;
}

Dense RandomSymmetric(size_t n, uint32_t Seed) {
  std::mt19937 G(Seed);
  std::uniform_real_distribution<double> U(-1, 1);
  Dense A(n, std::vector<double>(n));
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j <= i; ++j) A[i][j] = A[j][i] = U(G);
  return A;
}

// Two equal chains side by side (a tridiagonal matrix with a zero between
// them): every eigenvalue twice.
Dense TwoChains(size_t n, double k) {
  Dense A(2 * n, std::vector<double>(2 * n, 0));
  const Dense C = Chain(n, k, false);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) A[i][j] = A[n + i][n + j] = C[i][j];
  return A;
}

#ifdef VX_HAVE_LAPACK
std::vector<double> Dsyev(const Dense& A) {
  const int n = int(A.size());
  std::vector<double> a(A.size() * A.size()), w(A.size()), work(size_t(8 * n + 8));
  for (size_t i = 0; i < A.size(); ++i)
    for (size_t j = 0; j < A.size(); ++j) a[j * A.size() + i] = A[i][j];
  const int lwork = int(work.size());
  int info = 0;
  dsyev_("N", "L", &n, a.data(), &n, w.data(), work.data(), &lwork, &info);
  EXPECT_EQ(info, 0);
  return w;
}
#endif

// Every returned pair of every matrix of the family: the call answers
// success; each value agrees with the closed form or LAPACK to 1e-12 of the
// matrix's size; each vector has its largest element 1, a residual
// |A v - lambda v| within 1e-12 of |A| |v|, and is orthogonal to every other
// vector to 1e-9 (also within a repeated eigenvalue).
TEST(SymmetricEigenTest, EveryPairOfTheModeShapeFamilyHoldsItsResidual) {
  struct TCase {
    std::string Name;
    Dense A;
    std::vector<double> Values;  // empty: LAPACK's
  };
  std::vector<TCase> Cases;
  Cases.push_back({"[[2, -1, 0], [-1, 2, -1], [0, -1, 2]]",
                   {{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}},
                   {2 - std::numbers::sqrt2, 2, 2 + std::numbers::sqrt2}});
  for (size_t n = 1; n <= 12; ++n)
    for (double k : {1e-3, 1.0, 7.0, 1e4, 1e6})
      for (bool FixedFree : {false, true}) {
        Cases.push_back({(FixedFree ? "fixed-free chain of " : "fixed-fixed chain of ") +
                             std::to_string(n) + " masses, k = " + std::to_string(k),
                         Chain(n, k, FixedFree), ChainValues(n, k, FixedFree)});
      }
  for (size_t n : {1, 2, 3, 5, 6})
    for (double k : {1e-3, 1e4}) {
      std::vector<double> V = ChainValues(n, k, false);
      V.insert(V.end(), V.begin(), V.end());
      std::sort(V.begin(), V.end());
      Cases.push_back({"two equal chains of " + std::to_string(n) + ", k = " + std::to_string(k),
                       TwoChains(n, k), V});
    }
  const std::vector<std::vector<double>> Repeated = {
      {1, 1, 2, 3}, {2, 2, 2, 5}, {4, 4, 4, 4}, {-1, 3, 3, -1, 0}, {1e4, 1e4, 3e4, 3e4, 3e4, 7}};
  for (size_t r = 0; r < Repeated.size(); ++r)
    for (uint32_t Seed : {1u, 2u, 3u}) {
      std::vector<double> V = Repeated[r];
      std::sort(V.begin(), V.end());
      Cases.push_back({"random orthogonal similarity of repeated spectrum " + std::to_string(r) +
                           ", seed " + std::to_string(Seed),
                       RandomWithSpectrum(Repeated[r], Seed), V});
    }
  Cases.push_back({"identity 5 x 5", RandomWithSpectrum({1, 1, 1, 1, 1}, 0), {1, 1, 1, 1, 1}});
#ifdef VX_HAVE_LAPACK
  for (size_t n = 2; n <= 20; n += 3)
    for (uint32_t Seed = 1; Seed <= 4; ++Seed)
      Cases.push_back({"random symmetric " + std::to_string(n) + " x " + std::to_string(n) +
                           ", seed " + std::to_string(Seed),
                       RandomSymmetric(n, Seed),
                       {}});
#endif
  int32_t Failing = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const size_t n = C.A.size();
    double Norm = 0;
    for (const auto& Row : C.A) {
      double s = 0;
      for (double x : Row) s += std::fabs(x);
      Norm = std::max(Norm, s);
    }
    std::vector<double> Ref = C.Values;
#ifdef VX_HAVE_LAPACK
    if (Ref.empty()) Ref = Dsyev(C.A);
#endif
    const TResult R = Solve(C.A);
    EXPECT_TRUE(R.Ok);
    ASSERT_EQ(Ref.size(), n);
    bool Good = R.Ok;
    for (size_t k = 0; k < n; ++k) {
      EXPECT_NEAR(R.Values[k], Ref[k], 1e-12 * Norm) << "value " << k;
      const std::vector<double>& v = R.Vectors[k];
      double Largest = 0, vv = 0, Res = 0;
      for (double x : v) Largest = std::max(Largest, std::fabs(x)), vv += x * x;
      for (size_t i = 0; i < n; ++i) {
        double Av = 0;
        for (size_t j = 0; j < n; ++j) Av += C.A[i][j] * v[j];
        Res += (Av - R.Values[k] * v[i]) * (Av - R.Values[k] * v[i]);
      }
      Res = std::sqrt(Res / vv);
      EXPECT_NEAR(Largest, 1.0, 1e-12) << "vector " << k;
      EXPECT_LE(Res, 1e-12 * Norm) << "vector " << k << " for " << R.Values[k];
      Good = Good && std::fabs(Largest - 1) <= 1e-12 && Res <= 1e-12 * Norm;
      for (size_t m = 0; m < k; ++m) {
        double d = 0, b = 0;
        for (size_t i = 0; i < n; ++i)
          d += v[i] * R.Vectors[m][i], b += R.Vectors[m][i] * R.Vectors[m][i];
        const double Cos = d / std::sqrt(vv * b);
        EXPECT_LE(std::fabs(Cos), 1e-9) << "vectors " << m << ", " << k;
        Good = Good && std::fabs(Cos) <= 1e-9;
      }
    }
    Failing += Good ? 0 : 1;
  }
  EXPECT_EQ(Failing, 0) << "of " << Cases.size() << " matrices";
}

// The chains the report names, with their exact modes: (1, 0, -1) for the
// middle value of the 3 x 3, and (1, -1, 0, 1, -1) for 30,000 of the chain
// of five springs k = 1e4.
TEST(SymmetricEigenTest, TheModeOfAChainsMiddleValue) {
  const TResult R3 = Solve({{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}});
  ASSERT_TRUE(R3.Ok);
  EXPECT_NEAR(R3.Values[1], 2, 1e-14);
  const std::vector<double> V3 = {1, 0, -1};
  for (size_t i = 0; i < 3; ++i)
    EXPECT_NEAR(std::fabs(R3.Vectors[1][i]), std::fabs(V3[i]), 1e-12) << i;
  EXPECT_NEAR(R3.Vectors[1][0] * R3.Vectors[1][2], -1, 1e-12);
  const TResult R5 = Solve(Chain(5, 1e4, false));
  ASSERT_TRUE(R5.Ok);
  EXPECT_NEAR(R5.Values[3], 3e4, 1e-9);
  const std::vector<double> V5 = {1, -1, 0, 1, -1};
  const double Sign = R5.Vectors[3][0];
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(R5.Vectors[3][i] * Sign, V5[i], 1e-12) << i;
}

}  // namespace
