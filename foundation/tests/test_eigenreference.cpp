// The eigenvalues and eigenvectors of random matrices against LAPACK's
// dgeev: the same multiset of eigenvalues, conjugate pairs adjacent with the
// positive imaginary part first, and for simple eigenvalues each mode
// parallel to the reference eigenvector.
#include <gtest/gtest.h>

#ifdef VX_HAVE_LAPACK

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "foundation/EigenVectors.h"

extern "C" void dgeev_(const char* jobvl, const char* jobvr, const int* n, double* a,
                       const int* lda, double* wr, double* wi, double* vl, const int* ldvl,
                       double* vr, const int* ldvr, double* work, const int* lwork, int* info);

namespace {

using Dense = std::vector<std::vector<double>>;
using Cx = std::complex<double>;

struct TReference {
  std::vector<Cx> Values;
  std::vector<std::vector<Cx>> Vectors;
};

TReference Dgeev(const Dense& A) {
  const int n = int(A.size());
  const size_t N = A.size();
  std::vector<double> a(N * N), wr(N), wi(N), vr(N * N);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[size_t(j * n + i)] = A[size_t(i)][size_t(j)];
  const int lwork = 8 * n;
  std::vector<double> work(8 * N);
  int info = 0, one = 1;
  double vl = 0;
  dgeev_("N", "V", &n, a.data(), &n, wr.data(), wi.data(), &vl, &one, vr.data(), &n, work.data(),
         &lwork, &info);
  EXPECT_EQ(info, 0);
  TReference R;
  for (int k = 0; k < n; ++k) {
    R.Values.emplace_back(wr[size_t(k)], wi[size_t(k)]);
    std::vector<Cx> v(N);
    for (int i = 0; i < n; ++i) {
      if (wi[size_t(k)] == 0)
        v[size_t(i)] = vr[size_t(k * n + i)];
      else if (wi[size_t(k)] > 0)
        v[size_t(i)] = Cx(vr[size_t(k * n + i)], vr[size_t((k + 1) * n + i)]);
      else
        v[size_t(i)] = Cx(vr[size_t((k - 1) * n + i)], -vr[size_t(k * n + i)]);
    }
    R.Vectors.push_back(v);
  }
  return R;
}

// The iteration's heuristic can fail to separate eigenvalues of nearly equal
// modulus within its 1000 steps (matrix 182 here: two pairs of modulus
// 0.676 and 0.677 in one 4x4 block). Such a matrix must be reported (false)
// and stay rare; every other one must agree with the reference.
TEST(EigenReferenceTest, RandomMatricesAgreeWithDgeev) {
  std::mt19937 Gen(4711);
  int Reported = 0;
  std::uniform_real_distribution<double> U(-1, 1);
  std::uniform_int_distribution<int> Order(3, 60);
  for (int m = 0; m < 200; ++m) {
    const size_t n = size_t(Order(Gen));
    Dense A(n, std::vector<double>(n));
    double Norm = 0;
    for (auto& R : A)
      for (double& x : R) {
        x = U(Gen);
        Norm += x * x;
      }
    Norm = std::sqrt(Norm);
    const std::string Name = "matrix " + std::to_string(m) + " of order " + std::to_string(n);
    const TReference Ref = Dgeev(A);
    MatrCalcMatrix M = nullptr, Modes = nullptr;
    MatrCalcVector Re = nullptr, Im = nullptr;
    CreateMatrix(M, int32_t(n), int32_t(n));
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j) MatrixRows(M)[i][j] = A[i][j];
    const bool WithVectors = m < 50;
    bool Ok;
    std::vector<double> r(n), im(n);
    if (WithVectors) {
      Ok = EigenSystem(M, Re, Im, Modes);
      r.assign(VectorData(Re), VectorData(Re) + n);
      im.assign(VectorData(Im), VectorData(Im) + n);
    } else {
      Ok = SolveEigenproblem(int32_t(n), M, r.data(), im.data());
    }
    if (!Ok) {
      ++Reported;
      DeleteMatrix(M);
      DeleteMatrix(Modes);
      DeleteVector(Re);
      DeleteVector(Im);
      continue;
    }
    // Pairs adjacent, positive imaginary part first.
    for (size_t k = 0; k < n; ++k)
      if (im[k] != 0) {
        ASSERT_GT(im[k], 0) << Name;
        ASSERT_LT(k + 1, n) << Name;
        EXPECT_EQ(im[k + 1], -im[k]) << Name;
        EXPECT_EQ(r[k + 1], r[k]) << Name;
        ++k;
      }
    // Each reference value matched to the nearest unused computed one.
    std::vector<bool> Used(n, false);
    for (size_t q = 0; q < n; ++q) {
      size_t Best = n;
      double Dist = 1e300;
      for (size_t k = 0; k < n; ++k)
        if (!Used[k] && std::abs(Cx(r[k], im[k]) - Ref.Values[q]) < Dist) {
          Dist = std::abs(Cx(r[k], im[k]) - Ref.Values[q]);
          Best = k;
        }
      Used[Best] = true;
      EXPECT_LE(Dist, 1e-9 * Norm) << Name << " value " << Ref.Values[q];
      if (!WithVectors) continue;
      // Simple eigenvalue: the mode is parallel to the reference vector.
      double Gap = 1e300;
      for (size_t p = 0; p < n; ++p)
        if (p != q) Gap = std::min(Gap, std::abs(Ref.Values[p] - Ref.Values[q]));
      if (Gap < 1e-3) continue;
      std::vector<Cx> v(n);
      for (size_t c = 0; c < n; ++c) {
        const double* Row = MatrixRows(Modes)[Best];
        if (im[Best] > 0)
          v[c] = Cx(Row[c], MatrixRows(Modes)[Best + 1][c]);
        else if (im[Best] < 0)
          v[c] = Cx(MatrixRows(Modes)[Best - 1][c], -Row[c]);
        else
          v[c] = Row[c];
      }
      Cx Dot = 0;
      double Nv = 0, Nu = 0;
      for (size_t c = 0; c < n; ++c) {
        Dot += std::conj(v[c]) * Ref.Vectors[q][c];
        Nv += std::norm(v[c]);
        Nu += std::norm(Ref.Vectors[q][c]);
      }
      EXPECT_GE(std::abs(Dot) / std::sqrt(Nv * Nu), 1 - 1e-8) << Name << " mode " << q;
    }
    DeleteMatrix(M);
    DeleteMatrix(Modes);
    DeleteVector(Re);
    DeleteVector(Im);
  }
  EXPECT_LE(Reported, 2);
}

}  // namespace

#endif
