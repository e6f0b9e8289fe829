// Response surfaces against their own construction done here and against
// exact second-order polynomials, whose stationary points and extrema on the
// coded box are known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "foundation/LangTable.h"
#include "optimisation/surfaces/Approximation.h"

namespace {

class Surfaces : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc"));
  }
};

// A raw quadratic g(x) = c0 + sum c_j x_j + sum_{i>j} c_ij x_i x_j + sum c_jj x_j^2.
struct TPoly {
  double C0;
  TRealArray C;
  TArrayOfRealArray Cross;  // [i][j], j < i
  TRealArray Sq;
  double operator()(const TRealArray& X) const {
    double F = C0;
    for (size_t j = 0; j < X.size(); ++j) F += C[j] * X[j] + Sq[j] * X[j] * X[j];
    for (size_t i = 1; i < X.size(); ++i)
      for (size_t j = 0; j < i; ++j) F += Cross[i][j] * X[i] * X[j];
    return F;
  }
};

std::unique_ptr<TOCAPApproximation> FitTo(const TPoly& G, int32_t N) {
  auto A = std::make_unique<TOCAPApproximation>();
  A->SetParameterCount(N);
  TRealArray V;
  for (int32_t k = 0; k < A->DesignPointCount(); ++k) V.push_back(G(A->DesignPoint(k)));
  A->SetValues(V);
  EXPECT_TRUE(A->Validate());
  return A;
}

// The same polynomial given as coefficients, without a fit (exact zeros stay
// exact).
std::unique_ptr<TOCAPApproximation> Direct(const TPoly& G, int32_t N) {
  auto A = std::make_unique<TOCAPApproximation>();
  A->SetParameterCount(N);
  A->BLinear = G.C;
  A->BSquare = G.Sq;
  A->BCross = G.Cross;
  double SumSq = 0;
  for (double b : G.Sq) SumSq += b;
  A->B0 = G.C0 + A->MeanSquare * SumSq;
  A->Fitted = true;
  return A;
}

// Solves H x = -g for the small systems of the tests (Cramer's rule).
TRealArray GradientZero(const TPoly& G) {
  const size_t N = G.C.size();
  std::vector<TRealArray> H(N, TRealArray(N));
  for (size_t i = 0; i < N; ++i)
    for (size_t j = 0; j < N; ++j)
      H[i][j] = i == j ? 2 * G.Sq[i] : G.Cross[std::max(i, j)][std::min(i, j)];
  auto Det = [N](const std::vector<TRealArray>& M) {
    if (N == 1) return M[0][0];
    if (N == 2) return M[0][0] * M[1][1] - M[0][1] * M[1][0];
    return M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) -
           M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
           M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
  };
  const double D = Det(H);
  TRealArray X(N);
  for (size_t c = 0; c < N; ++c) {
    auto M = H;
    for (size_t r = 0; r < N; ++r) M[r][c] = -G.C[r];
    X[c] = Det(M) / D;
  }
  return X;
}

TEST_F(Surfaces, DesignOfTheOrthogonalCompositePlan) {
  const double RefAlpha[] = {0.762325, 1, 1.215412}, RefS[] = {0.632456, 0.666667, 0.730297};
  for (int32_t N = 1; N <= 3; ++N) {
    SCOPED_TRACE(N);
    TOCAPApproximation A;
    EXPECT_EQ(A.Name, LoadString(20369));  // the orthogonal central composite design
    A.SetParameterCount(N);
    const int32_t Count = (1 << N) + 2 * N + 1;
    ASSERT_EQ(A.DesignPointCount(), Count);
    const double Alpha = std::sqrt(std::sqrt(std::pow(2.0, N - 2) * Count) - std::pow(2.0, N - 1));
    EXPECT_DOUBLE_EQ(A.Alpha, Alpha);
    EXPECT_NEAR(A.Alpha, RefAlpha[N - 1], 1e-6);
    EXPECT_DOUBLE_EQ(A.MeanSquare, (std::pow(2.0, N) + 2 * Alpha * Alpha) / Count);
    EXPECT_NEAR(A.MeanSquare, RefS[N - 1], 1e-6);
    TArrayOfRealArray Expected;
    for (int32_t r = 0; r < (1 << N); ++r) {  // binary counting, 0 = +1, last bit fastest
      TRealArray P(static_cast<size_t>(N));
      for (int32_t j = 0; j < N; ++j) P[size_t(j)] = (r >> (N - 1 - j)) & 1 ? -1 : 1;
      Expected.push_back(P);
    }
    for (int32_t j = 0; j < N; ++j)
      for (double Sign : {1.0, -1.0}) {
        TRealArray P(size_t(N), 0.0);
        P[size_t(j)] = Sign * Alpha;
        Expected.push_back(P);
      }
    Expected.push_back(TRealArray(size_t(N), 0.0));
    for (int32_t k = 0; k < Count; ++k) EXPECT_EQ(A.DesignPoint(k), Expected[size_t(k)]) << k;
    // Mean square equal for every coordinate, columns orthogonal.
    for (int32_t j = 0; j < N; ++j) {
      double S = 0;
      for (int32_t k = 0; k < Count; ++k) S += std::pow(A.Design[size_t(k)][size_t(j)], 2);
      EXPECT_NEAR(S / Count, A.MeanSquare, 1e-12);
    }
    TRealArray Zero(size_t(Count), 0.0);
    A.SetValues(Zero);
    A.Fit();
    EXPECT_EQ(A.TermCount, 1 + N + N * (N - 1) / 2 + N);
  }
  EXPECT_EQ(BinomialCoefficient(1, 2), 0);
  EXPECT_EQ(BinomialCoefficient(5, 2), 10);
  EXPECT_EQ(Factorial(0), 1);
  EXPECT_EQ(Factorial(5), 120);
}

TEST_F(Surfaces, ReproducesExactQuadratics) {
  const TPoly Polys[] = {
      {1.5, {-2}, {{0}}, {0.7}},
      {-0.5, {1, -3}, {{0, 0}, {2.5, 0}}, {-1.2, 0.4}},
      {2, {0.3, -1, 4}, {{0, 0, 0}, {1.5, 0, 0}, {-0.8, 2.2, 0}}, {1.1, -0.6, 3}},
  };
  std::mt19937 Gen(7);
  for (int32_t N = 1; N <= 3; ++N) {
    SCOPED_TRACE(N);
    const TPoly& G = Polys[N - 1];
    auto A = FitTo(G, N);
    EXPECT_TRUE(A->Fitted);
    for (int32_t k = 0; k < A->DesignPointCount(); ++k)
      EXPECT_NEAR(A->Evaluate(A->DesignPoint(k)), G(A->DesignPoint(k)), 1e-10);
    std::uniform_real_distribution<double> U(-1.5, 1.5);
    for (int k = 0; k < 50; ++k) {
      TRealArray X(static_cast<size_t>(N));
      for (double& x : X) x = U(Gen);
      EXPECT_NEAR(A->Evaluate(X), G(X), 1e-10);
    }
    double SumSq = 0;
    for (int32_t j = 0; j < N; ++j) {
      EXPECT_NEAR(A->BLinear[size_t(j)], G.C[size_t(j)], 1e-12);
      EXPECT_NEAR(A->BSquare[size_t(j)], G.Sq[size_t(j)], 1e-12);
      for (int32_t i = j + 1; i < N; ++i)
        EXPECT_NEAR(A->BCross[size_t(i)][size_t(j)], G.Cross[size_t(i)][size_t(j)], 1e-12);
      SumSq += G.Sq[size_t(j)];
    }
    EXPECT_NEAR(A->B0, G.C0 + A->MeanSquare * SumSq, 1e-12);

    // The zero of the full gradient, interaction terms included.
    TRealArray X;
    ASSERT_TRUE(A->StationaryPoint(X));
    EXPECT_TRUE(A->HasStationaryPoint());
    const TRealArray Expected = GradientZero(G);
    for (int32_t j = 0; j < N; ++j) EXPECT_NEAR(X[size_t(j)], Expected[size_t(j)], 1e-10);
    // New values make a new fit and a new stationary point.
    TRealArray V = A->Values;
    for (double& v : V) v = -v;
    A->SetValues(V);
    ASSERT_TRUE(A->StationaryPoint(X));
    for (int32_t j = 0; j < N; ++j) EXPECT_NEAR(X[size_t(j)], Expected[size_t(j)], 1e-10);
  }
}

// A strong interaction, where x_j = -b_j / (2 b_jj) would be far off; a zero
// b_jj and a singular gradient system give no point.
TEST_F(Surfaces, StationaryPointOfCoupledSurfaces) {
  const TPoly Strong{0, {1, -2}, {{0, 0}, {3, 0}}, {1, 2}};
  auto A = FitTo(Strong, 2);
  TRealArray X;
  ASSERT_TRUE(A->StationaryPoint(X));
  // 2x + 3y = -1, 3x + 4y = 2: x = 10, y = -7.
  EXPECT_NEAR(X[0], 10, 1e-10);
  EXPECT_NEAR(X[1], -7, 1e-10);
  EXPECT_GT(std::fabs(X[0] - (-1.0 / 2)), 5);
  EXPECT_FALSE(A->StationaryPointInside());

  const TPoly NoPoint[] = {
      {0, {1, 1}, {{0, 0}, {1, 0}}, {0, 1}},  // b_11 = 0
      {0, {1, 1}, {{0, 0}, {2, 0}}, {1, 1}},  // 2*2 - 2*2 = 0
  };
  for (const TPoly& G : NoPoint) {
    auto B = Direct(G, 2);
    TRealArray Y{42};
    EXPECT_FALSE(B->StationaryPoint(Y));
    EXPECT_EQ(Y, TRealArray{42});
    EXPECT_FALSE(B->HasStationaryPoint());
  }
}

TEST_F(Surfaces, MaximaAndMinimaOnTheCodedBox) {
  const double A1 = std::sqrt(std::sqrt(2.5) - 1);  // the coded bound of one parameter
  struct TCase {
    const char* Name;
    int32_t N;
    TPoly G;
    bool Minima;
    TArrayOfRealArray Expected;
  };
  const TCase Cases[] = {
      {"one parameter, interior maximum", 1, {0, {0.4}, {{0}}, {-1}}, false, {{0.2}}},
      {"one parameter, equal ends", 1, {0, {0}, {{0}}, {1}}, false, {{A1}, {-A1}}},
      {"one parameter, rising", 1, {0, {1}, {{0}}, {0}}, false, {{A1}}},
      {"one parameter, falling", 1, {0, {-1}, {{0}}, {0}}, false, {{-A1}}},
      // Interior maximum of a concave surface: x = 0.2, y = -0.3 solves the gradient.
      {"interior maximum",
       2,
       {0, {0.4 - 0.1 * -0.3, -0.6 - 0.1 * 0.2}, {{0, 0}, {0.1, 0}}, {-1, -1}},
       false,
       {{0.2, -0.3}}},
      // x^2 - y^2 + 0.5x: best face point (1, 0), value 1.5.
      {"saddle", 2, {0, {0.5, 0}, {{0, 0}, {0, 0}}, {1, -1}}, false, {{1, 0}}},
      // Minima of the saddle: on y = -1 and y = +1 at x = -0.25, value -1.0625.
      {"minima of the saddle",
       2,
       {0, {0.5, 0}, {{0, 0}, {0, 0}}, {1, -1}},
       true,
       {{-0.25, -1}, {-0.25, 1}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto A = FitTo(C.G, C.N);
    TArrayOfRealArray Found{{99}};
    if (C.Minima)
      A->FindMinima(Found);
    else
      A->FindMaxima(Found);
    ASSERT_EQ(Found.size(), C.Expected.size());
    for (size_t k = 0; k < Found.size(); ++k)
      for (size_t j = 0; j < Found[k].size(); ++j)
        EXPECT_NEAR(Found[k][j], C.Expected[k][j], 1e-9) << k << " " << j;
  }
}

// Maxima and minima over the whole box of the design's limits, [-a, a]^n,
// against every node of a fine grid that includes the faces, edges and
// vertices: no node may beat them, they lie in the box and none is listed
// twice. The first surface
// of each size is a concave bowl, whose minimum is a vertex.
TEST_F(Surfaces, ExtremaAreNeverBeatenByAGridOverTheBox) {
  std::mt19937 Rng(17);
  std::uniform_real_distribution<double> U(-1, 1);
  const int32_t Levels[] = {0, 201, 41, 17, 9};
  for (int32_t N = 1; N <= 4; ++N) {
    for (int32_t Case = 0; Case < 6; ++Case) {
      SCOPED_TRACE(::testing::Message() << "n = " << N << ", surface " << Case);
      TPoly G{U(Rng), TRealArray(size_t(N)), TArrayOfRealArray(size_t(N), TRealArray(size_t(N), 0)),
              TRealArray(size_t(N))};
      for (int32_t j = 0; j < N; ++j) {
        G.C[size_t(j)] = Case == 0 ? 0.1 * (j + 1) : U(Rng);
        G.Sq[size_t(j)] = Case == 0 ? -1 : U(Rng);
        for (int32_t i = j + 1; i < N; ++i) G.Cross[size_t(i)][size_t(j)] = Case == 0 ? 0 : U(Rng);
      }
      auto A = FitTo(G, N);
      const double Bound = A->CodedBound();
      const int32_t L = Levels[N];
      double GridMax = -1e300, GridMin = 1e300;
      TIntArray Node(size_t(N), 0);
      do {
        TRealArray X(static_cast<size_t>(N));
        for (int32_t j = 0; j < N; ++j)
          X[size_t(j)] = -Bound + 2 * Bound * Node[size_t(j)] / (L - 1);
        GridMax = std::max(GridMax, G(X));
        GridMin = std::min(GridMin, G(X));
      } while (TSecondOrderApproximation::NextGridNode(Node, L));
      for (bool Minima : {false, true}) {
        TArrayOfRealArray Found;
        Minima ? A->FindMinima(Found) : A->FindMaxima(Found);
        ASSERT_FALSE(Found.empty()) << Minima;
        // A point found on several faces (its coordinates there differing in
        // the last bits) is listed once.
        for (size_t k = 0; k < Found.size(); ++k)
          for (size_t l = 0; l < k; ++l) {
            double Apart = 0;
            for (int32_t j = 0; j < N; ++j)
              Apart = std::max(Apart, std::fabs(Found[k][size_t(j)] - Found[l][size_t(j)]));
            EXPECT_GT(Apart, 1e-6) << Minima << ": points " << l << " and " << k;
          }
        for (const TRealArray& P : Found) {
          for (double x : P) EXPECT_LE(std::fabs(x), Bound + 1e-12) << Minima;
          if (Minima)
            EXPECT_LE(G(P), GridMin + 1e-9);
          else
            EXPECT_GE(G(P), GridMax - 1e-9);
        }
      }
    }
  }
}

TEST_F(Surfaces, GridSearchesInOdometerOrder) {
  TSecondOrderApproximation Shape;
  TIntArray Node{0, 0};
  std::vector<TIntArray> Seen{Node};
  while (TSecondOrderApproximation::NextGridNode(Node, 3)) Seen.push_back(Node);
  ASSERT_EQ(Seen.size(), 9u);
  for (size_t k = 0; k < 9; ++k)
    EXPECT_EQ(Seen[k], (TIntArray{int32_t(k / 3), int32_t(k % 3)})) << k;

  // x + y on the 4 x 4 grid of [-1, 1): the top node; x^2: every node with
  // x = 0, in visiting order.
  auto Sum = FitTo({0, {1, 1}, {{0, 0}, {0, 0}}, {0, 0}}, 2);
  TArrayOfRealArray Found;
  Sum->GridMaxima(Found, 4);
  EXPECT_EQ(Found, (TArrayOfRealArray{{0.5, 0.5}}));
  Sum->GridMinima(Found, 4);
  EXPECT_EQ(Found, (TArrayOfRealArray{{-1, -1}}));
  auto Bowl = Direct({0, {0, 0}, {{0, 0}, {0, 0}}, {1, 0}}, 2);
  Bowl->GridMinima(Found, 4);
  ASSERT_EQ(Found.size(), 4u);
  const double Ys[] = {-1, -0.5, 0, 0.5};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(Found[k][0], 0, 1e-12);
    EXPECT_EQ(Found[k][1], Ys[k]);
  }
}

TEST_F(Surfaces, ValidateRefusesWrongCounts) {
  TOCAPApproximation A;
  for (int32_t N : {0, -1}) {
    A.SetParameterCount(N);
    A.ErrorText.clear();
    EXPECT_FALSE(A.Validate());
    EXPECT_EQ(A.ErrorText, LoadString(20366));
    EXPECT_FALSE(A.ErrorText.empty());
    EXPECT_FALSE(A.Fitted);
  }
  A.SetParameterCount(2);
  A.SetValues(TRealArray(8, 1.0));
  EXPECT_FALSE(A.Validate());
  EXPECT_EQ(A.ErrorText, LoadString(20367));
  EXPECT_FALSE(A.Fitted);
  A.SetValues(TRealArray(9, 1.0));
  EXPECT_TRUE(A.Validate());
  EXPECT_NEAR(A.Evaluate({0.3, -0.2}), 1, 1e-12);

  EXPECT_TRUE(PointInList({1, 2}, {{0, 0}, {1, 2}}));
  EXPECT_FALSE(PointInList({1, 2}, {{1, 2.0000001}}));
  EXPECT_TRUE(PointInList({1, 2}, {{1, std::nextafter(2.0, 3.0)}}));
  EXPECT_TRUE(PointInList({0, 1e-17}, {{-1e-17, 0}}));
  EXPECT_FALSE(PointInList({1, 2}, {{1, 2, 3}}));
  EXPECT_FALSE(PointInList({1, 2}, {}));
}

}  // namespace
