// The forces of the example forces_chain through its built library: the
// force column of EqCalc against generalized forces computed here in plain
// doubles (a forward kinematics of the two-body chain, partial velocities by
// central differences, each element's force from its own formula), and the
// force pairs, joint vectors and joint points of the library routines
// against values derived by hand. external_joint gives the pair of a joint
// to the outside.
#include <gtest/gtest.h>

#include "input/codegen/writers/tests/EndToEndSupport.h"

namespace {

using namespace e2e;

// forces_chain: the arm turns by q1 about x, its origin 0.5 below the hinge;
// the carriage takes the slider from the arm point (0.1, 0, -0.5) along the
// arm's x by q2, turns it about z by the time function (0.4 at t = 0, rate
// and acceleration 0 there) and about y by q3, then moves it by
// (-0.05, 0.02, 0).
const double Theta = 0.4;

struct TChain {
  Mat3 R[3];  // body to global; 0 is the base
  Vec3 r[3];
  explicit TChain(const std::vector<double>& q) {
    R[0] = RotX(0);
    r[0] = {0, 0, 0};
    R[1] = RotX(q[0]);
    r[1] = MulV(R[1], {0, 0, -0.5});
    const Mat3 Turn = Mul(RotZ(Theta), RotY(q[2]));
    R[2] = Mul(R[1], Turn);
    r[2] = Add(r[1], MulV(R[1], Add({0.1 + q[1], 0, -0.5}, MulV(Turn, {-0.05, 0.02, 0}))));
  }
  Vec3 Point(int b, Vec3 u) const { return Add(r[b], MulV(R[b], u)); }
  // Body coordinates of the global point p.
  Vec3 Local(int b, Vec3 p) const { return MulV(Transposed(R[b]), Sub(p, r[b])); }
};

const double h = 1e-6;

std::vector<double> Shifted(std::vector<double> q, const std::vector<double>& Dir, double s) {
  for (size_t i = 0; i < q.size(); ++i) q[i] += s * Dir[i];
  return q;
}
std::vector<double> Unit(int j) {
  std::vector<double> e(3, 0.0);
  e[size_t(j)] = 1;
  return e;
}

// Rate of the point u of body b and angular velocity of b (global axes) as q
// moves along Dir.
Vec3 PointRate(const std::vector<double>& q, const std::vector<double>& Dir, int b, Vec3 u) {
  const TChain P(Shifted(q, Dir, h)), M(Shifted(q, Dir, -h));
  return Scale(Sub(P.Point(b, u), M.Point(b, u)), 0.5 / h);
}
Vec3 AngularRate(const std::vector<double>& q, const std::vector<double>& Dir, int b) {
  const TChain P(Shifted(q, Dir, h)), M(Shifted(q, Dir, -h)), C(q);
  Mat3 dR;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) dR[i][k] = (P.R[b][i][k] - M.R[b][i][k]) * 0.5 / h;
  const Mat3 W = Mul(dR, Transposed(C.R[b]));
  return {W[2][1], W[0][2], W[1][0]};
}

// Generalized forces of a force F at the global point p acting on body b and
// of a couple C on b (both global axes); the reaction -F, -C on body a.
void AddPair(std::array<double, 3>& Q, const std::vector<double>& q, int a, int b, Vec3 p, Vec3 F,
             Vec3 C) {
  const TChain K(q);
  for (int j = 0; j < 3; ++j) {
    const std::vector<double> e = Unit(j);
    Q[size_t(j)] += Dot(F, PointRate(q, e, b, K.Local(b, p))) + Dot(C, AngularRate(q, e, b));
    if (a > 0)
      Q[size_t(j)] -= Dot(F, PointRate(q, e, a, K.Local(a, p))) + Dot(C, AngularRate(q, e, a));
  }
}

using Mat6 = std::array<std::array<double, 6>, 6>;

// A linear element between the arm (a) and the slider (b): point 2 in the
// slider's axes, preloads, matrix, and for elastic elements l0 and the frame.
struct TLinear {
  bool Elastic;
  Vec3 Point2, G1, G2, L0;
  Mat6 C;
  Mat3 R0;
};

Mat6 Matrix(std::initializer_list<std::tuple<int, int, double>> Entries) {
  Mat6 C{};
  for (auto [i, k, x] : Entries) C[size_t(i - 1)][size_t(k - 1)] = x;
  return C;
}

// Position of point 2 relative to body a, in a's axes, and the rotation of b
// relative to a (b components to a components).
Vec3 Rho(const std::vector<double>& q, Vec3 Point2) {
  const TChain K(q);
  return K.Local(1, K.Point(2, Point2));
}
Mat3 Relative(const std::vector<double>& q) {
  const TChain K(q);
  return Mul(Transposed(K.R[1]), K.R[2]);
}

// The element's force and moment (a's axes) at q with rates qd, the matrix
// part only when WithPreload is false.
void LinearForce(const TLinear& E, const std::vector<double>& q, const std::vector<double>& qd,
                 bool WithPreload, Vec3& F, Vec3& M) {
  Vec3 delta, theta;
  if (E.Elastic) {
    delta = Sub(Rho(q, E.Point2), E.L0);
    const Mat3 Em = Mul(Transposed(E.R0), Transposed(Relative(q)));  // R0^T D
    theta = {(Em[1][2] - Em[2][1]) / 2, (Em[2][0] - Em[0][2]) / 2, (Em[0][1] - Em[1][0]) / 2};
  } else {
    delta =
        Scale(Sub(Rho(Shifted(q, qd, h), E.Point2), Rho(Shifted(q, qd, -h), E.Point2)), 0.5 / h);
    const Mat3 P = Relative(Shifted(q, qd, h)), Mm = Relative(Shifted(q, qd, -h));
    Mat3 dQ;
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) dQ[i][k] = (P[i][k] - Mm[i][k]) * 0.5 / h;
    const Mat3 W = Mul(dQ, Transposed(Relative(q)));
    theta = {W[2][1], W[0][2], W[1][0]};
  }
  F = WithPreload ? E.G1 : Vec3{0, 0, 0};
  M = WithPreload ? E.G2 : Vec3{0, 0, 0};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) {
      F[size_t(i)] -= E.C[size_t(i)][size_t(k)] * delta[size_t(k)] +
                      E.C[size_t(i)][size_t(k + 3)] * theta[size_t(k)];
      M[size_t(i)] -= E.C[size_t(i + 3)][size_t(k)] * delta[size_t(k)] +
                      E.C[size_t(i + 3)][size_t(k + 3)] * theta[size_t(k)];
    }
}

void AddLinear(std::array<double, 3>& Q, const TLinear& E, const std::vector<double>& q,
               const std::vector<double>& qd, bool WithPreload) {
  Vec3 F, M;
  LinearForce(E, q, qd, WithPreload, F, M);
  const TChain K(q);
  AddPair(Q, q, 1, 2, K.Point(2, E.Point2), MulV(K.R[1], F), MulV(K.R[1], M));
}

const TLinear Bushing = {true,
                         {0.03, 0.01, 0},
                         {1.5, 0, -2},
                         {0, 0.3, 0},
                         {0.2, 0, -0.45},
                         Matrix({{1, 1, 100},
                                 {1, 2, 5},
                                 {1, 5, 2},
                                 {2, 2, 80},
                                 {3, 3, 120},
                                 {4, 4, 4},
                                 {5, 5, 6},
                                 {6, 1, 1},
                                 {6, 6, 5}}),
                         RotZ(20 * M_PI / 180)};
const TLinear Dashpot = {false,
                         {0, 0.02, 0},
                         {0, 0.5, 0},
                         {0, 0, 0.1},
                         {0, 0, 0},
                         Matrix({{1, 1, 7},
                                 {1, 3, 1},
                                 {2, 2, 5},
                                 {3, 3, 6},
                                 {4, 2, 0.1},
                                 {4, 4, 0.3},
                                 {5, 5, 0.2},
                                 {6, 6, 0.4}}),
                         RotX(0)};

// The bipolar ends: the spring (linear law) from the base point to the slider, the
// damper from the arm to the slider.
const Vec3 SpringBase = {0.3, 0.2, 0.1}, SpringSlider = {0, 0.05, 0};
const Vec3 DamperArm = {0.1, 0, -0.3}, DamperSlider = {0.02, 0, 0};
const double k = 40, cForces = 3;

double DamperLength(const std::vector<double>& q) {
  const TChain K(q);
  const Vec3 d = Sub(K.Point(2, DamperSlider), K.Point(1, DamperArm));
  return std::sqrt(Dot(d, d));
}

// The simulator's loads of the two bipolar elements (a pull of the law's
// value between the points), as force (global) and moment about the body
// origin (body axes) per body.
struct TLoads {
  Vec3 F[3] = {}, M[3] = {};
  void Add(const TChain& K, int b, Vec3 p, Vec3 Force) {
    if (b == 0) return;
    F[b] = e2e::Add(F[b], Force);
    M[b] = e2e::Add(M[b], MulV(Transposed(K.R[b]), Cross(Sub(p, K.r[b]), Force)));
  }
};
TLoads BipolarLoads(TModelLib& Lib, const std::vector<double>& q, const std::vector<double>& qd) {
  auto CalcBiFrc = Lib.H.ProcAs<double (*)(int32_t, int32_t, double, double, double)>("CalcBiFrc");
  const TChain K(q);
  TLoads L;
  {
    const Vec3 p1 = SpringBase, p2 = K.Point(2, SpringSlider), d = Sub(p2, p1);
    // A linear law: the simulator evaluates it itself, k (x - x0) with x0 = 0.
    const double Len = std::sqrt(Dot(d, d)), Law = k * Len;
    L.Add(K, 2, p2, Scale(d, -Law / Len));
  }
  {
    const Vec3 p1 = K.Point(1, DamperArm), p2 = K.Point(2, DamperSlider), d = Sub(p2, p1);
    const double Len = std::sqrt(Dot(d, d));
    const double Rate =
        (DamperLength(Shifted(q, qd, h)) - DamperLength(Shifted(q, qd, -h))) * 0.5 / h;
    const double Law = CalcBiFrc(2, 1, Len, Rate, 0);
    EXPECT_TRUE(Near(Law, cForces * Rate, 1e-14)) << Law;
    L.Add(K, 2, p2, Scale(d, -Law / Len));
    L.Add(K, 1, p1, Scale(d, Law / Len));
  }
  return L;
}

void SetLoads(TModelLib& Lib, const TLoads& L) {
  for (int b = 1; b <= 2; ++b)
    for (int i = 0; i < 3; ++i) {
      Lib.H.Conn.bForce[0][b - 1][i] = L.F[b][size_t(i)];
      Lib.H.Conn.bMoment[0][b - 1][i] = L.M[b][size_t(i)];
    }
}

// The generalized applied forces at rest, every element but the force pairs.
std::array<double, 3> AppliedAtRest(const std::vector<double>& q, const TLoads& Loads) {
  const TChain K(q);
  std::array<double, 3> Q{};
  // Gravity (0, 0, -1) in units of g at the centres of mass.
  AddPair(Q, q, 0, 1, K.Point(1, {0.1, 0, -0.2}), {0, 0, -2 * g}, {0, 0, 0});
  AddPair(Q, q, 0, 2, K.Point(2, {0.05, 0.02, 0}), {0, 0, -1 * g}, {0, 0, 0});
  // The carriage's force laws: the values the simulator's service hands out.
  Q[1] += TLibHarness::JointForce(1, 1);
  Q[2] += TLibHarness::JointForce(1, 2);
  // "push": components in the arm's axes, at a slider point, the reaction on
  // the arm.
  AddPair(Q, q, 1, 2, K.Point(2, {0.04, 0, 0.01}), MulV(K.R[1], {3, -1, 2}),
          MulV(K.R[1], {0.2, 0, -0.1}));
  AddLinear(Q, Bushing, q, {0, 0, 0}, true);
  AddLinear(Q, Dashpot, q, {0, 0, 0}, true);  // at rest: its preload
  for (int b = 1; b <= 2; ++b) AddPair(Q, q, 0, b, K.r[b], Loads.F[b], MulV(K.R[b], Loads.M[b]));
  return Q;
}

class ForcesEndToEnd : public EndToEnd {};

using TPairCalc = void (*)(double (&)[3], double (&)[3], double*, double*, int32_t, int32_t);

TEST_F(ForcesEndToEnd, ForceColumnIsMinusTheGeneralizedAppliedForces) {
  for (int32_t L : {1, 0}) {
    SCOPED_TRACE(L == 0 ? "Pascal" : "C++");
    TModelLib Lib(Folder("forces_chain", L), 2, 3, {k, cForces});
    for (int n = 0; n < 5; ++n) {
      std::vector<double> q = {Uniform(-1.5, 1.5), Uniform(-0.3, 0.3), Uniform(-1.5, 1.5)};
      std::vector<double> v = {0, 0, 0}, ap = {0, 0, 0}, M, F;
      const TLoads Loads = BipolarLoads(Lib, q, v);
      ASSERT_EQ(Lib.Evaluate(q, v, ap, M, F, [&] { SetLoads(Lib, Loads); }), 1);
      // The reference placement is the library's.
      const TChain K(q);
      for (int b = 1; b <= 2; ++b) {
        const Vec3 r = Lib.Vector("CoorCalc", q, v, b);
        const Mat3 A = Lib.Orientation(q, v, b);
        for (int i = 0; i < 3; ++i) {
          ASSERT_TRUE(Near(r[i], K.r[b][size_t(i)], 1e-13))
              << b << "," << i << ": " << r[i] << " vs " << K.r[b][size_t(i)] << " q " << q[0];
          for (int j = 0; j < 3; ++j)
            ASSERT_TRUE(Near(A[i][j], K.R[b][size_t(j)][size_t(i)], 1e-13));
        }
      }
      const std::array<double, 3> Q = AppliedAtRest(q, Loads);
      for (int j = 0; j < 3; ++j)
        EXPECT_TRUE(Near(F[size_t(j)], -Q[size_t(j)], 1e-7))
            << "coordinate " << j + 1 << ": " << F[size_t(j)] << " vs " << -Q[size_t(j)];
    }
    // In motion: the part of the column odd in the rates is minus the
    // generalized forces of the dampers (-c dL/dt dL/dq for the bipolar one,
    // the matrix part of the dissipative element); everything else is even.
    for (int n = 0; n < 3; ++n) {
      std::vector<double> q = {Uniform(-1.5, 1.5), Uniform(-0.3, 0.3), Uniform(-1.5, 1.5)};
      std::vector<double> v = {Uniform(-2, 2), Uniform(-1, 1), Uniform(-2, 2)};
      std::vector<double> vm = {-v[0], -v[1], -v[2]}, ap = {0, 0, 0}, M, Fp, Fm;
      const TLoads Lp = BipolarLoads(Lib, q, v), Lm = BipolarLoads(Lib, q, vm);
      ASSERT_EQ(Lib.Evaluate(q, v, ap, M, Fp, [&] { SetLoads(Lib, Lp); }), 1);
      ASSERT_EQ(Lib.Evaluate(q, vm, ap, M, Fm, [&] { SetLoads(Lib, Lm); }), 1);
      std::array<double, 3> Q{};
      double Rate = 0;
      std::array<double, 3> dL{};
      for (int j = 0; j < 3; ++j) {
        dL[size_t(j)] =
            (DamperLength(Shifted(q, Unit(j), h)) - DamperLength(Shifted(q, Unit(j), -h))) * 0.5 /
            h;
        Rate += dL[size_t(j)] * v[size_t(j)];
      }
      for (int j = 0; j < 3; ++j) Q[size_t(j)] = -cForces * Rate * dL[size_t(j)];
      AddLinear(Q, Dashpot, q, v, false);
      for (int j = 0; j < 3; ++j) {
        const double Odd = 0.5 * (Fp[size_t(j)] - Fm[size_t(j)]);
        EXPECT_TRUE(Near(Odd, -Q[size_t(j)], 1e-7))
            << "coordinate " << j + 1 << ": " << Odd << " vs " << -Q[size_t(j)];
      }
    }
  }
}

TEST_F(ForcesEndToEnd, ForcePairsJointVectorsAndJointPoints) {
  TModelLib Lib(Folder("forces_chain", 1), 2, 3, {k, cForces});
  std::vector<double> q = {0.7, 0.15, -0.4}, v = {0.3, -0.2, 0.5}, ap = {0, 0, 0}, M, F;
  ASSERT_EQ(Lib.Evaluate(q, v, ap, M, F), 1);
  const TChain K(q);
  auto Pair = [&](const char* Routine, int32_t i, Vec3& Force, Vec3& Moment) {
    double A[3] = {-9, -9, -9}, B[3] = {-9, -9, -9};
    Lib.H.ProcAs<TPairCalc>(Routine)(A, B, q.data(), v.data(), i, 1);
    Force = {A[0], A[1], A[2]};
    Moment = {B[0], B[1], B[2]};
  };
  auto ExpectVec = [](Vec3 Got, Vec3 Exp, const char* What) {
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(Near(Got[i], Exp[i], 1e-13))
          << What << "[" << i << "]: " << Got[i] << " vs " << Exp[i];
  };
  Vec3 Fo, Mo;
  // "thrust" on the slider (no second body): force in global axes, moment
  // about the slider's origin in its axes, with the arm of its point.
  Pair("ExtFrcCalc", 1, Fo, Mo);
  const Vec3 Ft = {0.7, 0, 1.1};
  ExpectVec(Fo, Ft, "thrust force");
  ExpectVec(Mo, MulV(Transposed(K.R[2]), Add({0, 0.05, 0}, Cross(MulV(K.R[2], {0, 0.1, 0}), Ft))),
            "thrust moment");
  // "wind" on the base: the raw components.
  Pair("ExtFrcCalc", 2, Fo, Mo);
  ExpectVec(Fo, {0.25, -0.5, 0}, "wind force");
  ExpectVec(Mo, {0, 0, 0.125}, "wind moment");
  // The carriage's force on the arm (arm axes) and moment about the arm's
  // origin: -jf1 along x at the arm point (0.1, 0, -0.5), and the reaction
  // of the torque jf2 about the slider's y axis.
  const double jf1 = TLibHarness::JointForce(1, 1), jf2 = TLibHarness::JointForce(1, 2);
  Pair("SingleJointFrc", 2, Fo, Mo);
  ExpectVec(Fo, {-jf1, 0, 0}, "carriage force");
  ExpectVec(Mo, {jf2 * std::sin(Theta), 0.5 * jf1 - jf2 * std::cos(Theta), 0}, "carriage moment");
  Pair("SingleJointFrc", 1, Fo, Mo);
  ExpectVec(Fo, {0, 0, 0}, "hinge force");
  ExpectVec(Mo, {0, 0, 0}, "hinge moment");
  // Joint points: the translation reached at the first moving link (the
  // hinge turns at the base origin; the carriage's slide includes q2).
  ExpectVec(Lib.Vector("JointPtCalc", q, v, 1), {0, 0, 0}, "hinge point");
  ExpectVec(Lib.Vector("JointPtCalc", q, v, 2), {0.1 + q[1], 0, -0.5}, "carriage point");
  // Coincident ends: the damper's law is finite and zero.
  auto CalcBiFrc = Lib.H.ProcAs<double (*)(int32_t, int32_t, double, double, double)>("CalcBiFrc");
  EXPECT_EQ(CalcBiFrc(2, 1, 0, 0, 0), 0.0);

  // A joint to the outside with a parent body is a force pair of the body:
  // the tether pulls the block with jf1 along its z axis at (0.1, 0, 0).
  TModelLib Ext(Folder("external_joint", 1), 1, 1, {});
  std::vector<double> qe = {0.3}, ve = {0}, ape = {0};
  ASSERT_EQ(Ext.Evaluate(qe, ve, ape, M, F), 1);
  double A[3], B[3];
  Ext.H.ProcAs<TPairCalc>("ExtFrcCalc")(A, B, qe.data(), ve.data(), 1, 1);
  ExpectVec({A[0], A[1], A[2]}, MulV(RotY(0.3), {0, 0, -jf1}), "tether force");
  ExpectVec({B[0], B[1], B[2]}, {0, 0.1 * jf1, 0}, "tether moment");
  // The block on its hinge: the pair does not enter the equations.
  EXPECT_TRUE(Near(M[0], 0.02 + 1.5 * 0.16, 1e-13)) << M[0];
  EXPECT_TRUE(Near(F[0], 0, 1e-13)) << F[0];
}

}  // namespace
