// Eigenvectors and sorted modes: residuals of A v = lambda v on random
// matrices, multiple and defective eigenvalues, the grouping of nearly
// equal eigenvalues and the order and scaling of the sorted modes.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "foundation/EigenVectors.h"

namespace {

using Dense = std::vector<std::vector<double>>;
using Cx = std::complex<double>;

MatrCalcMatrix Make(const Dense& V) {
  MatrCalcMatrix M = nullptr;
  CreateMatrix(M, int32_t(V.size()), int32_t(V.size()));
  for (size_t i = 0; i < V.size(); ++i)
    for (size_t j = 0; j < V.size(); ++j) MatrixRows(M)[i][j] = V[i][j];
  return M;
}

struct TSystem {
  std::vector<double> Re, Im;
  Dense Modes;
  bool Ok = false;
};

TSystem Compute(const Dense& AV, bool Sorted) {
  MatrCalcMatrix A = Make(AV), Modes = nullptr;
  MatrCalcVector Re = nullptr, Im = nullptr;
  TSystem S;
  S.Ok = Sorted ? SortedEigenSystem(A, Re, Im, Modes) : EigenSystem(A, Re, Im, Modes);
  const size_t n = AV.size();
  S.Re.assign(VectorData(Re), VectorData(Re) + n);
  S.Im.assign(VectorData(Im), VectorData(Im) + n);
  for (size_t i = 0; i < n; ++i)
    S.Modes.emplace_back(MatrixRows(Modes)[i], MatrixRows(Modes)[i] + n);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) EXPECT_EQ(MatrixRows(A)[i][j], AV[i][j]);  // unchanged
  DeleteMatrix(A);
  DeleteMatrix(Modes);
  DeleteVector(Re);
  DeleteVector(Im);
  return S;
}

// The complex mode of position k (a pair recombined).
std::vector<Cx> Mode(const TSystem& S, size_t k) {
  std::vector<Cx> v(S.Re.size());
  for (size_t c = 0; c < v.size(); ++c) {
    if (S.Im[k] > 0)
      v[c] = Cx(S.Modes[k][c], S.Modes[k + 1][c]);
    else if (S.Im[k] < 0)
      v[c] = Cx(S.Modes[k - 1][c], -S.Modes[k][c]);
    else
      v[c] = S.Modes[k][c];
  }
  return v;
}

// ||A v - lambda v|| <= Tol ||A|| ||v|| for every mode, and v != 0.
void ExpectResiduals(const Dense& A, const TSystem& S, double Tol, const std::string& Name) {
  const size_t n = A.size();
  double NormA = 0;
  for (const auto& R : A)
    for (double x : R) NormA += x * x;
  NormA = std::sqrt(NormA);
  for (size_t k = 0; k < n; ++k) {
    const std::vector<Cx> v = Mode(S, k);
    const Cx l(S.Re[k], S.Im[k]);
    double Res = 0, Norm = 0;
    for (size_t i = 0; i < n; ++i) {
      Cx s = -l * v[i];
      for (size_t j = 0; j < n; ++j) s += A[i][j] * v[j];
      Res += std::norm(s);
      Norm += std::norm(v[i]);
    }
    EXPECT_GT(Norm, 0) << Name << " mode " << k;
    EXPECT_LE(std::sqrt(Res), Tol * NormA * std::sqrt(Norm)) << Name << " mode " << k;
  }
}

TEST(EigenSystemTest, RandomMatricesHaveSmallResiduals) {
  std::mt19937 Gen(103);
  std::uniform_real_distribution<double> U(-1, 1);
  std::uniform_int_distribution<int> Order(3, 30);
  for (int m = 0; m < 25; ++m) {
    const size_t n = size_t(Order(Gen));
    Dense A(n, std::vector<double>(n));
    for (auto& R : A)
      for (double& x : R) x = U(Gen);
    const std::string Name = "matrix " + std::to_string(m) + " of order " + std::to_string(n);
    const TSystem S = Compute(A, false);
    EXPECT_TRUE(S.Ok) << Name;
    ExpectResiduals(A, S, 1e-8, Name);
  }
}

TEST(EigenSystemTest, MultipleAndDefectiveEigenvalues) {
  {
    const Dense A = {{2, 0}, {0, 2}};
    const TSystem S = Compute(A, false);
    EXPECT_TRUE(S.Ok);
    ExpectResiduals(A, S, 1e-12, "2 I");
    const double Det = S.Modes[0][0] * S.Modes[1][1] - S.Modes[0][1] * S.Modes[1][0];
    EXPECT_GT(std::fabs(Det), 0.5);  // two independent unit-direction modes
  }
  {
    const Dense A = {{2, 1}, {0, 2}};
    const TSystem S = Compute(A, false);
    EXPECT_TRUE(S.Ok);
    ExpectResiduals(A, S, 1e-12, "Jordan block");
    EXPECT_EQ(S.Modes[1], S.Modes[0]);
  }
  {
    // 1 +- 1e-8 i: nearly real, one real group of two.
    const Dense A = {{1, 1e-8}, {-1e-8, 1}};
    const TSystem S = Compute(A, false);
    EXPECT_EQ(S.Im, std::vector<double>({0, 0}));
    EXPECT_EQ(S.Re, std::vector<double>({1, 1}));
  }
  {
    // A complex pair of multiplicity two: two independent complex modes.
    const Dense A = {{0, -3, 0, 0}, {3, 0, 0, 0}, {0, 0, 0, -3}, {0, 0, 3, 0}};
    const TSystem S = Compute(A, false);
    EXPECT_TRUE(S.Ok);
    ExpectResiduals(A, S, 1e-12, "double pair");
  }
}

// The same matrices scaled by 1e-6 ... 1e6: the eigenvalues scale with the
// matrix, the groups stay the same and every mode stays a mode. The state
// matrix of a damped three-mass chain (three complex pairs) and a matrix
// with a double eigenvalue beside close single ones.
TEST(EigenSystemTest, ScaledMatricesKeepTheirEigensystem) {
  const Dense Chain = {{0, 0, 0, 1, 0, 0},
                       {0, 0, 0, 0, 1, 0},
                       {0, 0, 0, 0, 0, 1},
                       {-2, 1, 0, -0.02, 0.01, 0},
                       {1, -2, 1, 0.01, -0.02, 0.01},
                       {0, 1, -1, 0, 0.01, -0.01}};
  // diag(2, 2, 1.5, 1.4) under a non-orthogonal similarity.
  const Dense Double = {{2, 0.3, -0.2, 0.1}, {0, 2, 0.5, 0.2}, {0, 0, 1.5, 0.4}, {0, 0, 0, 1.4}};
  for (const Dense* Base : {&Chain, &Double}) {
    const TSystem Unscaled = Compute(*Base, false);
    ASSERT_TRUE(Unscaled.Ok);
    for (int e = -6; e <= 6; ++e) {
      const double F = std::pow(10.0, e);
      const std::string Name =
          "size " + std::to_string(Base->size()) + ", scale 1e" + std::to_string(e);
      Dense A = *Base;
      for (auto& R : A)
        for (double& x : R) x *= F;
      const TSystem S = Compute(A, false);
      EXPECT_TRUE(S.Ok) << Name;
      ExpectResiduals(A, S, 1e-8, Name);
      for (size_t k = 0; k < A.size(); ++k) {
        EXPECT_NEAR(S.Re[k], Unscaled.Re[k] * F, 1e-9 * F) << Name << " " << k;
        EXPECT_NEAR(S.Im[k], Unscaled.Im[k] * F, 1e-9 * F) << Name << " " << k;
      }
    }
  }
}

TEST(EigenSystemTest, GroupingGathersEqualValues) {
  struct TCase {
    const char* Name;
    std::vector<double> Re, Im, WantRe, WantIm;
    std::vector<int32_t> WantG;
  };
  const std::vector<TCase> Cases = {
      {"small absolute", {0.5, 0.5 + 5e-7}, {0, 0}, {0.5, 0.5}, {0, 0}, {1, 1}},
      {"relative", {1000, 1000.0005}, {0, 0}, {1000, 1000}, {0, 0}, {1, 1}},
      {"moved next to its leader",
       {1, 3, 1 + 1e-9, 2},
       {0, 0, 0, 0},
       {1, 1, 3, 2},
       {0, 0, 0, 0},
       {1, 1, 2, 3}},
      {"pair moved past a real value",
       {-1, -1, 5, -1, -1},
       {2, -2, 0, 2, -2},
       {-1, -1, -1, -1, 5},
       {2, -2, 2, -2, 0},
       {1, -1, 1, -1, 2}},
      {"nearly real pair", {1, 1}, {1e-8, -1e-8}, {1, 1}, {0, 0}, {1, 1}},
  };
  for (const auto& C : Cases) {
    TEigenvalues E{C.Re, C.Im};
    std::vector<int32_t> G;
    GroupEigenvalues(int32_t(C.Re.size()), E, G);
    EXPECT_EQ(E.Re, C.WantRe) << C.Name;
    EXPECT_EQ(E.Im, C.WantIm) << C.Name;
    EXPECT_EQ(G, C.WantG) << C.Name;
  }
}

TEST(EigenSystemTest, SortedModesComeByDecreasingRealPartWithUnitCoordinates) {
  // -0.1 +- 2i, -1, -3 mixed by a non-orthogonal similarity.
  const Dense D = {{-1, 0.3, 0.5, 0.1}, {0, -0.1, 2, 0.7}, {0, -2, -0.1, 0.2}, {0, 0, 0, -3}};
  const Dense S = {{1, 0.2, 0, 0.1}, {0, 1, 0.3, 0}, {0, 0, 1, 0.4}, {0, 0, 0, 1}};
  // S^-1 of the unit upper triangular S, by back substitution here.
  Dense Si(4, std::vector<double>(4, 0));
  for (int c = 0; c < 4; ++c)
    for (int i = 3; i >= 0; --i) {
      double s = i == c;
      for (int k = i + 1; k < 4; ++k) s -= S[size_t(i)][size_t(k)] * Si[size_t(k)][size_t(c)];
      Si[size_t(i)][size_t(c)] = s;
    }
  Dense A(4, std::vector<double>(4, 0));
  for (size_t i = 0; i < 4; ++i)
    for (size_t j = 0; j < 4; ++j)
      for (size_t k = 0; k < 4; ++k)
        for (size_t l = 0; l < 4; ++l) A[i][j] += S[i][k] * D[k][l] * Si[l][j];
  const TSystem R = Compute(A, true);
  EXPECT_TRUE(R.Ok);
  const double Want[4][2] = {{-0.1, 2}, {-0.1, -2}, {-1, 0}, {-3, 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(R.Re[i], Want[i][0], 1e-10) << i;
    EXPECT_NEAR(R.Im[i], Want[i][1], 1e-10) << i;
  }
  ExpectResiduals(A, R, 1e-10, "sorted");
  const auto Half = [&](size_t k) {
    return R.Modes[k][0] * R.Modes[k][0] + R.Modes[k][1] * R.Modes[k][1];
  };
  EXPECT_NEAR(Half(0) + Half(1), 1.0, 1e-12);
  EXPECT_NEAR(Half(2), 1.0, 1e-12);
  EXPECT_NEAR(Half(3), 1.0, 1e-12);

  // The mode of 2 has a zero first half: kept as it is.
  const TSystem Z = Compute({{1, 0}, {0, 2}}, true);
  EXPECT_EQ(Z.Re, std::vector<double>({2, 1}));
  EXPECT_EQ(Z.Modes[0], std::vector<double>({0, 1}));
  EXPECT_NEAR(std::fabs(Z.Modes[1][0]), 1.0, 1e-15);
}

}  // namespace
