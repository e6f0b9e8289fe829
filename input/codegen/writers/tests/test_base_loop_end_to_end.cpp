// A two-link loop closed to the base: hinges "h0" (Base0 - b1), "h1" (b1 -
// b2) and "c" (b2 - Base0, saved with cut=true), all about z.
// - As saved, the tree analysis reaches b2 through "c" from the base (a
//   reversed tree joint) and cuts "h1" instead: the libraries' coordinates are
//   (h0, c, h1), the cut joint joins b1 to b2, and b2 turns by +q_c against
//   the base (the negative of the joint's own angle).
// - With a heavy weight on "c" the tree is h0, h1 and "c" is cut, its body 2
//   the base: coordinates (h0, h1, c).
// The closure at the cut joint is written out here in plain doubles from the
// bodies' placements; the nonlinear library's ConstrCalc and the linear
// library's LinConstr must be that closure and its derivatives, and its zero
// set must be that of the loop closing written in the joints' own angles.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "input/codegen/writers/tests/EndToEndSupport.h"

namespace {

using namespace e2e;

const double l = 0.3, bx = 0.4, by = 0.1;

std::string LoopText(const std::string& EqType, const std::string& Weight) {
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
         "with joint3; name=\"c\"; type=rotat; bd1=\"b2\"; bd2=\"Base0\"; cut=true; " +
         Weight +
         "\n"
         "  with jnt1dof; \n  ro1x=0.5*l; ro2x=bx; ro2y=by; \n  e1z= 1.; e2z= 1.; \nwith end;\n";
}

// The C++ library of the loop with the given equation type and weight text
// of "c", built by VxInput in a folder of the suite's own.
fs::path BuildLoop(const fs::path& Work, const std::string& Name, const std::string& EqType,
                   const std::string& Weight) {
  const fs::path Folder = Work / (Name + "_" + EqType);
  if (fs::exists(Folder / "VxTask.so")) return Folder;
  fs::create_directories(Folder);
  std::ofstream(Folder / "input.dat", std::ios::binary) << LoopText(EqType, Weight);
  const std::vector<std::string> Args = {Folder.string(), "/G", "/C",
                                         "/F" + (Work / "log").string(), "/L1"};
  const TProcessResult R = RunAndCapture(VX_VXINPUT_BIN, Args, Work, 600000);
  EXPECT_TRUE(R.Ok()) << R.Error << R.Output;
  EXPECT_TRUE(fs::exists(Folder / "VxTask.so")) << Folder;
  return Folder;
}

// Placements of b1 and b2: body to global rotation and origin.
struct TPlacement {
  Mat3 R1, R2;
  Vec3 P1, P2;
};

// The skew part of C = A2^T M A1, halved: (C23 - C32, C31 - C13, C12 - C21) / 2.
Vec3 Skew(const Mat3& C) {
  return {0.5 * (C[1][2] - C[2][1]), 0.5 * (C[2][0] - C[0][2]), 0.5 * (C[0][1] - C[1][0])};
}

// The closure at a cut joint from body B1 (rotation R1, origin P1) through the
// joint (points Ro1 on B1, Ro2 on B2, turn q about z) against B2's placement.
std::vector<double> HingeClosure(const Mat3& R1, Vec3 P1, const Mat3& R2, Vec3 P2, Vec3 Ro1,
                                 Vec3 Ro2, double q) {
  const Mat3 Rc = Mul(R1, RotZ(q));
  const Vec3 Pos = Sub(Sub(Add(P1, MulV(R1, Ro1)), MulV(Rc, Ro2)), P2);
  // A = body-to-global transposed, M = turn of the joint transposed.
  const Vec3 W = Skew(Mul(R2, Transposed(Rc)));
  return {Pos[0], Pos[1], Pos[2], W[0], W[1], W[2]};
}

// The loop closing in the joints' own angles (a0, a1, ac) (tree h0, h1): the
// base origin and orientation reached through the loop.
std::vector<double> OwnClosure(const std::vector<double>& a) {
  const Mat3 R1 = RotZ(a[0]), R2 = RotZ(a[0] + a[1]);
  const Vec3 P1 = MulV(R1, {0.5 * l, 0, 0});
  const Vec3 P2 = Add(Add(P1, MulV(R1, {0.5 * l, 0, 0})), MulV(R2, {0.5 * l, 0, 0}));
  return HingeClosure(R2, P2, RotZ(0), {0, 0, 0}, {0.5 * l, 0, 0}, {bx, by, 0}, a[2]);
}

struct TLoopCase {
  const char* Name;
  const char* Weight;  // key text of "c"
  int32_t CutNumber, Body1, Body2;
  std::function<TPlacement(const std::vector<double>&)> Place;  // library coordinates
  std::function<std::vector<double>(const std::vector<double>&)> Closure;
  std::function<std::vector<double>(const std::vector<double>&)> FromOwn;  // own angles to q
  std::vector<int32_t> Rows;    // closure components with a constant Jacobian row at q = 0
  std::vector<double> TurnRow;  // the turn about z's row at q = 0
};

// As saved: tree h0 and reversed c, cut h1; q = (h0, c, h1).
TPlacement PlaceSaved(const std::vector<double>& q) {
  TPlacement P;
  P.R1 = RotZ(q[0]);
  P.P1 = MulV(P.R1, {0.5 * l, 0, 0});
  P.R2 = RotZ(q[1]);
  P.P2 = Sub(Vec3{bx, by, 0}, MulV(P.R2, {0.5 * l, 0, 0}));
  return P;
}
std::vector<double> ClosureSaved(const std::vector<double>& q) {
  const TPlacement P = PlaceSaved(q);
  return HingeClosure(P.R1, P.P1, P.R2, P.P2, {0.5 * l, 0, 0}, {-0.5 * l, 0, 0}, q[2]);
}

// Weighted: tree h0, h1, cut c to the base; q = (h0, h1, c).
TPlacement PlaceWeighted(const std::vector<double>& q) {
  TPlacement P;
  P.R1 = RotZ(q[0]);
  P.P1 = MulV(P.R1, {0.5 * l, 0, 0});
  P.R2 = RotZ(q[0] + q[1]);
  P.P2 = Add(Add(P.P1, MulV(P.R1, {0.5 * l, 0, 0})), MulV(P.R2, {0.5 * l, 0, 0}));
  return P;
}

const TLoopCase Cases[] = {
    {"saved",
     "",
     2,
     1,
     2,
     PlaceSaved,
     ClosureSaved,
     [](const std::vector<double>& a) {
       return std::vector<double>{a[0], -a[2], a[1]};
     },
     {1, 5},
     {1, -1, 1}},
    {"weighted",
     "weight=5; ",
     3,
     2,
     0,
     PlaceWeighted,
     OwnClosure,
     [](const std::vector<double>& a) { return a; },
     {0, 1, 5},
     {1, 1, 1}},
};

// Own angles of the two closed states (b1's tip B on the circles |B| = l and
// |B - (bx, by)| = l), then two open states.
std::vector<std::vector<double>> States() {
  const Vec3 D = {bx, by, 0};
  const double L = std::sqrt(Dot(D, D)), h = std::sqrt(l * l - 0.25 * L * L);
  const Vec3 u = Scale(D, 1 / L), n = {-u[1], u[0], 0};
  std::vector<std::vector<double>> Out;
  for (double s : {1.0, -1.0}) {
    const Vec3 B = Add(Scale(u, 0.5 * L), Scale(n, s * h));
    const double t1 = std::atan2(B[1], B[0]), t2 = std::atan2(by - B[1], bx - B[0]);
    Out.push_back({t1, t2 - t1, -t2});
  }
  Out.push_back({0.3, 0.9, 0.4});
  Out.push_back({-1.1, 0.5, -0.2});
  return Out;
}

double Norm1(const std::vector<double>& x) {
  double n = 0;
  for (double v : x) n += std::abs(v);
  return n;
}

using TConstrCalc = void (*)(void*, double*, double*, int32_t, int32_t);
using TLinConstr = void (*)(double*, double**, double**, double***, int32_t);

class BaseLoop : public EndToEnd {};

// ConstrCalc with the library's own placements gives the closure written out
// here at closed and open states, and that closure vanishes where the loop
// closes in the joints' own angles, and only there.
TEST_F(BaseLoop, ConstrCalcIsTheClosureAtTheCutJoint) {
  for (const TLoopCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TModelLib Lib(BuildLoop(Work->Path(), Case.Name, "nonlinear", Case.Weight), 2, 2, {l, bx, by});
    const std::vector<std::vector<double>> Own = States();
    for (size_t s = 0; s < Own.size(); ++s) {
      SCOPED_TRACE(s);
      std::vector<double> q = Case.FromOwn(Own[s]), v(3, 0.0), M, F;
      ASSERT_EQ(Lib.Evaluate(q, v, std::vector<double>(3, 0.0), M, F), 1);
      // The library places the bodies as written out here.
      const TPlacement P = Case.Place(q);
      const Mat3 Ab[2] = {Lib.Orientation(q, v, 1), Lib.Orientation(q, v, 2)};
      const Vec3 Rb[2] = {Lib.Vector("CoorCalc", q, v, 1), Lib.Vector("CoorCalc", q, v, 2)};
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(Rb[0][i], P.P1[i], 1e-12);
        EXPECT_NEAR(Rb[1][i], P.P2[i], 1e-12);
        for (int k = 0; k < 3; ++k) {
          EXPECT_NEAR(Ab[0][i][k], P.R1[k][i], 1e-12);
          EXPECT_NEAR(Ab[1][i][k], P.R2[k][i], 1e-12);
        }
      }
      auto Side = [&](int32_t Body, Mat3& A, Vec3& R) {
        A = Body == 0 ? RotZ(0) : Ab[Body - 1];
        R = Body == 0 ? Vec3{0, 0, 0} : Rb[Body - 1];
      };
      Mat3 A1, A2;
      Vec3 R1, R2;
      Side(Case.Body1, A1, R1);
      Side(Case.Body2, A2, R2);
      TNormRec J;
      for (double* p = &J.aij[0][0]; p < &J.aij[0][0] + 24; ++p) *p = -999;
      Lib.H.ProcAs<TConstrCalc>("ConstrCalc")(&J, q.data(), v.data(), Case.CutNumber, 1);
      Mat3 Mr;
      for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) Mr[i][k] = J.aij[i][k];
      const Vec3 Pos = Sub(Add(MulV(Transposed(A1), {J.rij[0], J.rij[1], J.rij[2]}), R1), R2);
      const Vec3 W = Skew(Mul(Transposed(A2), Mul(Mr, A1)));
      const std::vector<double> Got = {Pos[0], Pos[1], Pos[2], W[0], W[1], W[2]};
      const std::vector<double> Want = Case.Closure(q);
      for (int i = 0; i < 6; ++i) EXPECT_NEAR(Got[size_t(i)], Want[size_t(i)], 1e-12) << i;
      // The same zero set as the loop closing in the joints' own angles.
      if (s < 2) {
        EXPECT_LT(Norm1(Want), 1e-12);
        EXPECT_LT(Norm1(OwnClosure(Own[s])), 1e-12);
      } else {
        EXPECT_GT(Norm1(Want), 1e-3);
      }
    }
  }
}

// The linear library's rows at the operating point (every coordinate 0, an
// open state) are the first and second derivatives of the closure at the cut
// joint; the rows without a constant part are not written.
TEST_F(BaseLoop, LinConstrRowsAreDerivativesOfTheClosureAtTheCutJoint) {
  for (const TLoopCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const fs::path F = BuildLoop(Work->Path(), Case.Name, "linear", Case.Weight);
    std::ifstream Integer(F / "integer.txt");
    int32_t First = 0, Rows = -1;
    Integer >> First >> Rows;
    ASSERT_EQ(Rows, int32_t(Case.Rows.size()));
    const int32_t N = 3;
    TModelLib Lib(F, 2, 2, {l, bx, by});
    std::vector<double> x(3, 0.0), v(3, 0.0), M, Fc;
    ASSERT_EQ(Lib.Evaluate(x, v, std::vector<double>(3, 0.0), M, Fc), 1);
    std::vector<double> G(size_t(Rows * N), -999), Gq(size_t(Rows * N), 0.0);
    std::vector<std::vector<double>> Qd(size_t(Rows), std::vector<double>(9, 0.0));
    std::vector<std::vector<double*>> Qr(static_cast<size_t>(Rows));
    std::vector<double*> Gp, Gqp;
    std::vector<double**> Qp;
    for (int i = 0; i < Rows; ++i) {
      Gp.push_back(&G[size_t(i * N)]);
      Gqp.push_back(&Gq[size_t(i * N)]);
      for (int j = 0; j < N; ++j) Qr[size_t(i)].push_back(&Qd[size_t(i)][size_t(N * j)]);
      Qp.push_back(Qr[size_t(i)].data());
    }
    Lib.H.ProcAs<TLinConstr>("LinConstr")(x.data(), Gp.data(), Gqp.data(), Qp.data(), 1);
    const double h = 1e-5, h2 = 1e-4;
    for (int i = 0; i < Rows; ++i) {
      SCOPED_TRACE(i);
      const size_t r = size_t(Case.Rows[size_t(i)]);
      for (int j = 0; j < N; ++j) {
        std::vector<double> qp(3, 0.0), qm(3, 0.0);
        qp[size_t(j)] += h;
        qm[size_t(j)] -= h;
        EXPECT_NEAR(G[size_t(i * N + j)], (Case.Closure(qp)[r] - Case.Closure(qm)[r]) / (2 * h),
                    1e-7)
            << j;
        for (int k = 0; k < N; ++k) {
          auto At = [&](double sj, double sk) {
            std::vector<double> q(3, 0.0);
            q[size_t(j)] += sj * h2;
            q[size_t(k)] += sk * h2;
            return Case.Closure(q)[r];
          };
          const double D2 = (At(1, 1) - At(1, -1) - At(-1, 1) + At(-1, -1)) / (4 * h2 * h2);
          EXPECT_NEAR(Qd[size_t(i)][size_t(N * j + k)], D2, 1e-5) << j << "," << k;
        }
      }
    }
    // The turn about z: the sum of the joint turns around the loop, in the
    // library's order and signs.
    for (int j = 0; j < N; ++j)
      EXPECT_NEAR(G[size_t((Rows - 1) * N + j)], Case.TurnRow[size_t(j)], 1e-12) << j;
  }
}

}  // namespace
