// The symmetric eigen solver on matrices of known spectrum: diagonal, a
// 2 x 2 turned by a rotation, an orthogonal similarity of a chosen spectrum
// with and without repeated values, Wilkinson's W21+ against a Jacobi
// reference written here and its published largest pair; eigenvectors that
// satisfy A v = lambda v and are orthogonal; a NaN that fails at once.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sim/analysis/SymmetricEigen.h"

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

}  // namespace
