// Linear models through their built libraries: EqCalc of a linear library
// against hand values and against the finite-difference linearisation of
// its nonlinear twin, LinConstr of the linear four-bar against the closure
// functions written out here, and the protocol eqn/linall.pas.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "input/codegen/writers/tests/EndToEndSupport.h"

namespace {

using namespace e2e;

using TLinConstr = void (*)(double*, double**, double**, double***, int32_t);
using TLmCalc = void (*)(double**, double**, double*, double*, int32_t&);

// A dense matrix with the row-address array the library expects (moved,
// never copied: the addresses point into its own data).
struct TRows {
  std::vector<double> Data;
  std::vector<double*> Ptr;
  TRows(int32_t n, int32_t m, double Fill) : Data(size_t(n * m), Fill), Ptr(size_t(n)) {
    for (int32_t i = 0; i < n; ++i) Ptr[size_t(i)] = &Data[size_t(i * m)];
  }
  TRows(const TRows&) = delete;
  TRows(TRows&&) = default;
  double& At(int32_t i, int32_t j) { return Ptr[size_t(i)][j]; }
};

std::string ReadTextLinearEndToEnd(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// Mass matrix (lower triangle mirrored) and force column of a library at (q, v).
void Equations(TModelLib& Lib, std::vector<double> q, std::vector<double> v, std::vector<double>& M,
               std::vector<double>& F) {
  ASSERT_EQ(Lib.Evaluate(q, v, std::vector<double>(q.size(), 0.0), M, F), 1);
  const int32_t n = Lib.N;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = i + 1; j < n; ++j) M[size_t(i * n + j)] = M[size_t(j * n + i)];
}

TEST_F(EndToEnd, LinearOscillatorEquationsInBothLanguages) {
  const double k = 200, m = 2;
  for (int32_t L : {0, 1}) {
    SCOPED_TRACE(L);
    TModelLib Lib(Folder("oscillator_linear", L), 1, 1, {k});
    // EqCalc of a linear model writes both parts whatever the flags say.
    for (int32_t Flags : {0, 1}) {
      std::vector<double> x = {0.03}, v = {-0.4};
      int32_t isubs = 1;
      Lib.H.UserVars.KinemCalculation = Lib.H.UserVars.ForcesCalculation = 1;
      Lib.AllCalc(x.data(), v.data(), isubs, 0, 0);
      TRows M(1, 1, -777);
      std::vector<double> F(1, -777);
      double** Mp = M.Ptr.data();
      double* Fp = F.data();
      Lib.H.UserVars.MassMatrixCalculation = Flags;
      Lib.H.UserVars.ForcesCalculation = Flags;
      Lib.EqCalc(Mp, x.data(), v.data(), Fp, nullptr, 1);
      EXPECT_NEAR(M.At(0, 0), m, 1e-14);
      EXPECT_NEAR(F[0], k * x[0], 1e-12);  // M a + F = 0
    }
    // LmCalc leaves both matrices as they were; a model without closed loops
    // has a LinConstr that writes nothing.
    TRows K(1, 1, 5.5), D(1, 1, 6.5), G(1, 1, 7.5);
    std::vector<double> x = {0.1}, v = {0.2};
    int32_t isubs = 1;
    Lib.H.ProcAs<TLmCalc>("LmCalc")(K.Ptr.data(), D.Ptr.data(), x.data(), v.data(), isubs);
    Lib.H.ProcAs<TLinConstr>("LinConstr")(x.data(), G.Ptr.data(), nullptr, nullptr, 1);
    EXPECT_EQ(K.At(0, 0), 5.5);
    EXPECT_EQ(D.At(0, 0), 6.5);
    EXPECT_EQ(G.At(0, 0), 7.5);
  }
  // The protocol: stiffness k, no constraint section, no dissipation entry.
  const std::string P =
      ReadTextLinearEndToEnd(Folder("oscillator_linear", 1) / "eqn" / "linall.pas");
  EXPECT_NE(P.find("    C^[1]^[1]_->k\r\n"), std::string::npos) << P;
  EXPECT_EQ(P.find("Уравнения связей"), std::string::npos);
  EXPECT_EQ(P.find("    D^[1]"), std::string::npos);
  EXPECT_NE(P.find("    MassM^[1]^[1]=2.0;\r\n"), std::string::npos);
}

// The linear chain's equations equal the linearisation of the nonlinear
// chain at the operating point: the same mass matrix, and a force column
// F(0, 0) + dF/dx x + dF/dv v with both derivatives by central differences.
TEST_F(EndToEnd, LinearChainMatchesLinearisedNonlinearTwin) {
  const std::vector<double> Par = {300, 200, 100, 2, 1.5, 1};
  TModelLib Lin(Folder("chain_linear", 1), 3, 3, Par);
  TModelLib Non(Folder("chain_nonlinear", 1), 3, 3, Par);
  const std::vector<double> Zero(3, 0.0);
  std::vector<double> Ml, Fl, Mn, Fn, F0, M0;
  Equations(Lin, Zero, Zero, Ml, Fl);
  Equations(Non, Zero, Zero, Mn, F0);
  for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(Ml[i], Mn[i], 1e-12) << i;
  // Hand value of the chain of relative slides: M(i, j) = sum of the masses
  // from max(i, j) on.
  const double m[3] = {1, 2, 3};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double Sum = 0;
      for (int bLinear = std::max(i, j); bLinear < 3; ++bLinear) Sum += m[bLinear];
      EXPECT_NEAR(Ml[size_t(i * 3 + j)], Sum, 1e-12);
    }
  const std::vector<double> x = {2e-3, -1e-3, 1.5e-3}, v = {0.01, -0.02, 0.005};
  std::vector<double> Expected = F0;
  const double h = 1e-5;
  for (int32_t j = 0; j < 3; ++j)
    for (bool Velocity : {false, true}) {
      std::vector<double> qp = Zero, qm = Zero, vp = Zero, vm = Zero;
      (Velocity ? vp : qp)[size_t(j)] += h;
      (Velocity ? vm : qm)[size_t(j)] -= h;
      std::vector<double> Fp, Fm;
      Equations(Non, qp, vp, M0, Fp);
      Equations(Non, qm, vm, M0, Fm);
      for (size_t i = 0; i < 3; ++i)
        Expected[i] += (Fp[i] - Fm[i]) / (2 * h) * (Velocity ? v : x)[size_t(j)];
    }
  Equations(Lin, x, v, Ml, Fl);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_TRUE(Near(Fl[i], Expected[i], 1e-6)) << i << ": " << Fl[i] << " " << Expected[i];
  // Hand value (M a + F = 0): the first coordinate carries spring k1 and damper
  // c1 alone.
  EXPECT_NEAR(Fl[0], Par[0] * x[0] + Par[3] * v[0], 1e-9);
}

// Linear four-bar, a parallelogram closed at the operating point: crank a
// (along y at rest) about the base origin, coupler b (along x), rocker c
// (along y) hinged at (d, 0), cut joint between the coupler's far end and
// the rocker's far end. The closure, in terms of the four joint angles:
// position = coupler end as reached through the cut joint minus the rocker's
// origin seen from the rocker, orientation = the skew part of the relative
// turn, sin(q1 + q2 + q4 - q3).
const double aLinearEndToEnd = 0.3, bLinear = 0.5, cLinear = 0.3, dLinear = 0.5;
Vec3 Rotated(double t, Vec3 p) { return MulV(RotZ(t), p); }
std::vector<double> Closure(const std::vector<double>& q) {
  const Vec3 Through =
      Add(Add(Rotated(q[0], {0, aLinearEndToEnd, 0}), Rotated(q[0] + q[1], {bLinear, 0, 0})),
          Rotated(q[0] + q[1] + q[3], {0, -0.5 * cLinear, 0}));
  const Vec3 Rocker = Add(Vec3{dLinear, 0, 0}, Rotated(q[2], {0, 0.5 * cLinear, 0}));
  const Vec3 P = Sub(Through, Rocker);
  return {P[0], P[1], std::sin(q[0] + q[1] + q[3] - q[2])};
}

int32_t SecondLine(const fs::path& File) {
  std::ifstream In(File);
  int32_t First = 0, Second = -1;
  In >> First >> Second;
  return Second;
}

TEST_F(EndToEnd, LinearFourBarConstraintRowsMatchClosureDerivatives) {
  const int32_t N = 4, Rows = 3;
  std::vector<double> Out[2];
  for (int32_t L : {0, 1}) {
    SCOPED_TRACE(L);
    const fs::path F = Folder("fourbar_linear", L);
    // The rows of the z position and of the turns about x and y have a zero
    // constant Jacobian: they are not written and not counted.
    EXPECT_EQ(SecondLine(F / "integer.txt"), Rows);
    TModelLib Lib(F, 3, 3, {aLinearEndToEnd, bLinear, cLinear, dLinear});
    auto LinConstr = Lib.H.ProcAs<TLinConstr>("LinConstr");
    auto Call = [&](std::vector<double> x, TRows& G, TRows* Gq, std::vector<TRows>* Gqq) {
      std::vector<double> v(size_t(N), 0.0), M, Fc;
      // The state-dependent entries use intermediates of the kinematics pass,
      // which sees every coordinate, the cut joint's included.
      ASSERT_EQ(Lib.Evaluate(x, v, std::vector<double>(3, 0.0), M, Fc), 1);
      std::vector<double**> Q;
      if (Gqq != nullptr)
        for (TRows& R : *Gqq) Q.push_back(R.Ptr.data());
      LinConstr(x.data(), G.Ptr.data(), Gq != nullptr ? Gq->Ptr.data() : nullptr,
                Gqq != nullptr ? Q.data() : nullptr, 1);
    };
    const std::vector<double> Zero(size_t(N), 0.0);
    TRows G(Rows, N, -999), Gq(Rows, N, 0.0);
    std::vector<TRows> Gqq;
    for (int32_t i = 0; i < Rows; ++i) Gqq.emplace_back(N, N, 0.0);
    Call(Zero, G, &Gq, &Gqq);
    const double h = 1e-5;
    for (int32_t j = 0; j < N; ++j) {
      std::vector<double> qp = Zero, qm = Zero;
      qp[size_t(j)] += h;
      qm[size_t(j)] -= h;
      const std::vector<double> Cp = Closure(qp), Cm = Closure(qm);
      for (int32_t i = 0; i < Rows; ++i)
        EXPECT_NEAR(G.At(i, j), (Cp[size_t(i)] - Cm[size_t(i)]) / (2 * h), 1e-7) << i << "," << j;
    }
    // Second derivatives, both halves.
    const double h2 = 1e-4;
    for (int32_t j = 0; j < N; ++j)
      for (int32_t k = 0; k < N; ++k) {
        auto At = [&](double sj, double sk) {
          std::vector<double> q = Zero;
          q[size_t(j)] += sj * h2;
          q[size_t(k)] += sk * h2;
          return Closure(q);
        };
        const auto pp = At(1, 1), pm = At(1, -1), mp = At(-1, 1), mm = At(-1, -1);
        for (int32_t i = 0; i < Rows; ++i) {
          const double D2 =
              (pp[size_t(i)] - pm[size_t(i)] - mp[size_t(i)] + mm[size_t(i)]) / (4 * h2 * h2);
          EXPECT_NEAR(Gqq[size_t(i)].At(j, k), D2, 1e-5) << i << ": " << j << "," << k;
        }
      }
    // G + Gq(x) is the Jacobian at a small state up to O(|x|^2).
    const double s = 1e-3;
    const std::vector<double> x = {s, -0.5 * s, 0.7 * s, 1.2 * s};
    TRows Gx(Rows, N, -999), Gqx(Rows, N, 0.0);
    Call(x, Gx, &Gqx, nullptr);
    for (int32_t j = 0; j < N; ++j) {
      std::vector<double> qp = x, qm = x;
      qp[size_t(j)] += h;
      qm[size_t(j)] -= h;
      const std::vector<double> Cp = Closure(qp), Cm = Closure(qm);
      for (int32_t i = 0; i < Rows; ++i) {
        EXPECT_EQ(Gx.At(i, j), G.At(i, j));  // the constant part does not move
        const double J = (Cp[size_t(i)] - Cm[size_t(i)]) / (2 * h);
        EXPECT_NEAR(Gx.At(i, j) + Gqx.At(i, j), J, 10 * s * s) << i << "," << j;
        EXPECT_GT(std::abs(Gx.At(i, j) - J) + 1e-12, std::abs(Gx.At(i, j) + Gqx.At(i, j) - J));
      }
    }
    // Nil Gq and Gqq: G is written alone.
    TRows G2(Rows, N, -999);
    Call(x, G2, nullptr, nullptr);
    EXPECT_EQ(G2.Data, Gx.Data);
    Out[L] = G.Data;
    for (TRows& R : Gqq) Out[L].insert(Out[L].end(), R.Data.begin(), R.Data.end());
    Out[L].insert(Out[L].end(), Gqx.Data.begin(), Gqx.Data.end());
  }
  // The Pascal and the C++ library agree.
  ASSERT_EQ(Out[0].size(), Out[1].size());
  for (size_t i = 0; i < Out[0].size(); ++i) EXPECT_TRUE(Near(Out[0][i], Out[1][i], 1e-13)) << i;
}

TEST_F(EndToEnd, LinearProtocolOfClosedLoop) {
  const fs::path F = Folder("fourbar_linear", 1);
  const std::string P = ReadTextLinearEndToEnd(F / "eqn" / "linall.pas");
  EXPECT_NE(P.find("Уравнения связей"), std::string::npos);
  // A second-derivative entry off the diagonal is printed mirrored.
  EXPECT_NE(P.find("      Gqq[1][2][1]"), std::string::npos);
  EXPECT_NE(P.find("      Gqq^[1][1][2]"), std::string::npos);
  // An empty constant entry gets no protocol line (row 2 has no q3, q4 entry).
  EXPECT_EQ(P.find("    G[2][3]:="), std::string::npos);
  // The named assignments are wrapped at 79 characters, and their names are
  // cut to 30 (the lines of a name and an expression text are not wrapped).
  std::istringstream In(P);
  std::string Line;
  int32_t Assignments = 0;
  while (std::getline(In, Line)) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    const size_t Eq = Line.find('=');
    if (Eq == std::string::npos || Line.find(":=") != std::string::npos) continue;
    ++Assignments;
    EXPECT_LE(Line.size(), 79u) << Line;
    EXPECT_LE(Eq, 30u) << Line;
  }
  EXPECT_GT(Assignments, 50);
}

}  // namespace
