// A two-link loop closed to the base: hinges "h0" (Base0 - b1), "h1" (b1 -
// b2) and "c" (b2 - Base0, saved with cut=true), all about z. The tree
// analysis reaches b2 through "c" from the base (a reversed tree joint) and
// cuts "h1" instead, so the libraries' coordinates are (h0, c, h1), the cut
// joint joins b1 to b2, and b2 turns by +q_c against the base. The closure at
// that cut joint is written out here in plain doubles from the bodies'
// placements; the nonlinear library's ConstrCalc and the linear library's
// LinConstr must be that closure and its derivatives, and its zero set must be
// that of the closure at "c" written as for a cut "c".
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "input/codegen/writers/tests/EndToEndSupport.h"

namespace {

using namespace e2e;

const double l = 0.3, d = 0.4, e = 0.1;

std::string LoopText(const std::string& EqType) {
  return "with main; version=30 ;\n  type=mbs; eqtype = " + EqType +
         ";  autogravity=true; size=1; scene=0; \nwith const;\n  cnst=(l, 0.3, \"link\");\n"
         "  cnst=(bx, 0.4, \"base x\");\n  cnst=(by, 0.1, \"base y\");\n\n"
         "  with egravity; gravityy=-1.0; \n$ Bodies\n"
         "with body1; name=\"b1\"; \n  m=1; ixx=0.001; iyy=0.01; izz=0.01; \n"
         "with body2; name=\"b2\"; \n  m=1; ixx=0.001; iyy=0.01; izz=0.01; \n\n$ Joints\n"
         "with joint1; name=\"h0\"; type=rotat; bd1=\"Base0\"; bd2=\"b1\"; \n  with jnt1dof; \n"
         "  ro2x=-0.5*l; \n  e1z= 1.; e2z= 1.; \n"
         "with joint2; name=\"h1\"; type=rotat; bd1=\"b1\"; bd2=\"b2\"; \n  with jnt1dof; \n"
         "  ro1x=0.5*l; ro2x=-0.5*l; \n  e1z= 1.; e2z= 1.; \n"
         "with joint3; name=\"c\"; type=rotat; bd1=\"b2\"; bd2=\"Base0\"; cut=true; \n"
         "  with jnt1dof; \n  ro1x=0.5*l; ro2x=bx; ro2y=by; \n  e1z= 1.; e2z= 1.; \nwith end;\n";
}

// The C++ library of the loop with the given equation type, built by VxInput
// in a folder of the suite's own.
fs::path BuildLoop(const fs::path& Work, const std::string& EqType) {
  const fs::path Folder = Work / ("baseloop_" + EqType);
  if (fs::exists(Folder / "VxTask.so")) return Folder;
  fs::create_directories(Folder);
  std::ofstream(Folder / "input.dat", std::ios::binary) << LoopText(EqType);
  const std::vector<std::string> Args = {Folder.string(), "/G", "/C",
                                         "/F" + (Work / "log").string(), "/L1"};
  const TProcessResult R = RunAndCapture(VX_VXINPUT_BIN, Args, Work, 600000);
  EXPECT_TRUE(R.Ok()) << R.Error << R.Output;
  EXPECT_TRUE(fs::exists(Folder / "VxTask.so")) << Folder;
  return Folder;
}

// Placements in the libraries' coordinates q = (h0, c, h1): body to global
// rotation and origin.
struct TPlacement {
  Mat3 R1, R2;
  Vec3 P1, P2;
};
TPlacement Place(const std::vector<double>& q) {
  TPlacement P;
  P.R1 = RotZ(q[0]);
  P.P1 = MulV(P.R1, {0.5 * l, 0, 0});
  P.R2 = RotZ(q[1]);
  P.P2 = Sub(Vec3{d, e, 0}, MulV(P.R2, {0.5 * l, 0, 0}));
  return P;
}

// Closure at the cut joint h1: b2's frame reached from b1 through h1 against
// b2's placement. Position (global axes), then the skew part of
// A2^T M A1 = R2^T R(h1-child), halved: (C23 - C32, C31 - C13, C12 - C21) / 2.
std::vector<double> CutClosure(const std::vector<double>& q) {
  const TPlacement P = Place(q);
  const Mat3 Rc = Mul(P.R1, RotZ(q[2]));
  const Vec3 Oc =
      Sub(Add(P.P1, MulV(P.R1, {0.5 * l, 0, 0})), MulV(Rc, {-0.5 * l, 0, 0}));  // child origin
  const Vec3 Pos = Sub(Oc, P.P2);
  const Mat3 C = Mul(P.R2, Transposed(Rc));  // A2^T M A1, each A the transposed placement
  return {Pos[0],
          Pos[1],
          Pos[2],
          0.5 * (C[1][2] - C[2][1]),
          0.5 * (C[2][0] - C[0][2]),
          0.5 * (C[0][1] - C[1][0])};
}

// The closure as written for a cut "c" with the tree h0, h1, in the joint's
// own sense (the base turned by a_c against b2): the base origin and
// orientation reached through the loop.
std::vector<double> ClosureAtC(double a0, double a1, double ac) {
  const double t1 = a0, t2 = a0 + a1, t3 = t2 + ac;
  const double Px = l * std::cos(t1) + l * std::cos(t2), Py = l * std::sin(t1) + l * std::sin(t2);
  return {Px - (d * std::cos(t3) - e * std::sin(t3)), Py - (d * std::sin(t3) + e * std::cos(t3)),
          std::sin(t3)};
}

// The two closed states: b1's tip B on the circles |B| = l and |B - (d, e)| = l.
std::vector<std::vector<double>> ClosedStates() {
  const Vec3 D = {d, e, 0};
  const double L = std::sqrt(Dot(D, D)), h = std::sqrt(l * l - 0.25 * L * L);
  const Vec3 u = Scale(D, 1 / L), n = {-u[1], u[0], 0};
  std::vector<std::vector<double>> Out;
  for (double s : {1.0, -1.0}) {
    const Vec3 B = Add(Scale(u, 0.5 * L), Scale(n, s * h));
    const double t1 = std::atan2(B[1], B[0]), t2 = std::atan2(e - B[1], d - B[0]);
    Out.push_back({t1, t2, t2 - t1});
  }
  return Out;
}

using TConstrCalc = void (*)(void*, double*, double*, int32_t, int32_t);
using TLinConstr = void (*)(double*, double**, double**, double***, int32_t);

class BaseLoop : public EndToEnd {};

// ConstrCalc with the library's own placements gives the closure written out
// here at closed and open states, and that closure and the closure at "c"
// (with a_c = -q_c) vanish together.
TEST_F(BaseLoop, ConstrCalcIsTheClosureAtTheChosenCutJoint) {
  TModelLib Lib(BuildLoop(Work->Path(), "nonlinear"), 2, 2, {l, d, e});
  std::vector<std::vector<double>> States = ClosedStates();
  States.push_back({0.3, -0.4, 0.9});
  States.push_back({-1.1, 0.2, 0.5});
  for (size_t s = 0; s < States.size(); ++s) {
    SCOPED_TRACE(s);
    std::vector<double> q = States[s], v(3, 0.0), M, F;
    ASSERT_EQ(Lib.Evaluate(q, v, std::vector<double>(3, 0.0), M, F), 1);
    // The library places the bodies as written out here (b2 at +q_c).
    const TPlacement P = Place(q);
    const Mat3 A1 = Lib.Orientation(q, v, 1), A2 = Lib.Orientation(q, v, 2);
    const Vec3 R1 = Lib.Vector("CoorCalc", q, v, 1), R2 = Lib.Vector("CoorCalc", q, v, 2);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(R1[i], P.P1[i], 1e-12);
      EXPECT_NEAR(R2[i], P.P2[i], 1e-12);
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(A1[i][k], P.R1[k][i], 1e-12);
        EXPECT_NEAR(A2[i][k], P.R2[k][i], 1e-12);
      }
    }
    // The cut joint is h1, joint number 2 (b1 to b2).
    TNormRec J;
    for (double* p = &J.aij[0][0]; p < &J.aij[0][0] + 24; ++p) *p = -999;
    Lib.H.ProcAs<TConstrCalc>("ConstrCalc")(&J, q.data(), v.data(), 2, 1);
    Mat3 Mr;
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) Mr[i][k] = J.aij[i][k];
    const Vec3 Pos = Sub(Add(MulV(Transposed(A1), {J.rij[0], J.rij[1], J.rij[2]}), R1), R2);
    const Mat3 C = Mul(Transposed(A2), Mul(Mr, A1));
    const std::vector<double> Lib6 = {Pos[0],
                                      Pos[1],
                                      Pos[2],
                                      0.5 * (C[1][2] - C[2][1]),
                                      0.5 * (C[2][0] - C[0][2]),
                                      0.5 * (C[0][1] - C[1][0])};
    const std::vector<double> Want = CutClosure(q);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(Lib6[size_t(i)], Want[size_t(i)], 1e-12) << i;
    // Same zero set: both closures vanish at the closed states only.
    const std::vector<double> AtC = ClosureAtC(q[0], q[2], -q[1]);
    double NormCut = 0, NormC = 0;
    for (double x : Want) NormCut += std::abs(x);
    for (double x : AtC) NormC += std::abs(x);
    if (s < 2) {
      EXPECT_LT(NormCut, 1e-12);
      EXPECT_LT(NormC, 1e-12);
    } else {
      EXPECT_GT(NormCut, 1e-3);
      EXPECT_GT(NormC, 1e-3);
    }
  }
}

// The linear library's rows at the operating point (every coordinate 0, an
// open state) are the derivatives of the closure at the chosen cut joint:
// the y position and the turn about z; the other rows have no constant part.
TEST_F(BaseLoop, LinConstrRowsAreDerivativesOfTheClosureAtTheChosenCut) {
  const fs::path F = BuildLoop(Work->Path(), "linear");
  std::ifstream Integer(F / "integer.txt");
  int32_t First = 0, Rows = -1;
  Integer >> First >> Rows;
  ASSERT_EQ(Rows, 2);
  const int32_t N = 3;
  const int32_t Kept[2] = {1, 5};
  TModelLib Lib(F, 2, 2, {l, d, e});
  std::vector<double> x(3, 0.0), v(3, 0.0), M, Fc;
  ASSERT_EQ(Lib.Evaluate(x, v, std::vector<double>(3, 0.0), M, Fc), 1);
  std::vector<double> G(size_t(Rows * N), -999), Gq(size_t(Rows * N), 0.0);
  std::vector<double*> Gp = {&G[0], &G[3]}, Gqp = {&Gq[0], &Gq[3]};
  std::vector<std::vector<double>> Qd(2, std::vector<double>(9, 0.0));
  std::vector<std::vector<double*>> Qr(2);
  std::vector<double**> Qp;
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 3; ++j) Qr[size_t(i)].push_back(&Qd[size_t(i)][size_t(3 * j)]);
    Qp.push_back(Qr[size_t(i)].data());
  }
  Lib.H.ProcAs<TLinConstr>("LinConstr")(x.data(), Gp.data(), Gqp.data(), Qp.data(), 1);
  const double h = 1e-5, h2 = 1e-4;
  for (int i = 0; i < Rows; ++i) {
    SCOPED_TRACE(i);
    const size_t r = size_t(Kept[i]);
    for (int j = 0; j < N; ++j) {
      std::vector<double> qp(3, 0.0), qm(3, 0.0);
      qp[size_t(j)] += h;
      qm[size_t(j)] -= h;
      EXPECT_NEAR(G[size_t(i * N + j)], (CutClosure(qp)[r] - CutClosure(qm)[r]) / (2 * h), 1e-7)
          << j;
      for (int k = 0; k < N; ++k) {
        auto At = [&](double sj, double sk) {
          std::vector<double> q(3, 0.0);
          q[size_t(j)] += sj * h2;
          q[size_t(k)] += sk * h2;
          return CutClosure(q)[r];
        };
        const double D2 = (At(1, 1) - At(1, -1) - At(-1, 1) + At(-1, -1)) / (4 * h2 * h2);
        EXPECT_NEAR(Qd[size_t(i)][size_t(3 * j + k)], D2, 1e-5) << j << "," << k;
      }
    }
  }
  // Orientation row in the order (h0, c, h1): the turn h0 + h1 - c.
  EXPECT_NEAR(G[3], 1, 1e-12);
  EXPECT_NEAR(G[4], -1, 1e-12);
  EXPECT_NEAR(G[5], 1, 1e-12);
}

}  // namespace
