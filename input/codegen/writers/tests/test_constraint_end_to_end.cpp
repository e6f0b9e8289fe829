// The cut joints of fourbar and slider_crank through their built libraries:
// at states assembled here in plain doubles (circle intersection, slider
// position), ConstrCalc's relative kinematics together with the bodies'
// placements and velocities from the library must close the loop, the cut
// joint's partial-velocity rows of SMatrCalc must match central differences
// of the cut joint's child frame computed here, and the C++ and Pascal
// builds must agree.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "input/codegen/writers/tests/EndToEndSupport.h"

namespace {

using namespace e2e;

// A closed-loop state: the joint coordinates (tree coordinates first, then
// the cut joint's) and their rates; the child frame of the cut joint as a
// function of its coordinate with everything else held.
struct TLoopState {
  std::vector<double> q, v;
  std::function<void(double, Mat3&, Vec3&)> ChildFrame;  // body to global, origin
};

struct TLoopModel {
  const char* Fixture;
  int32_t Bodies, Dofs, CutNumber, Body1, Body2;
  std::vector<double> Params;
  std::function<TLoopState(double, double)> Assemble;  // crank angle and rate
};

Vec3 Dir(double phi) { return {std::cos(phi), std::sin(phi), 0}; }
Vec3 Nrm(double phi) { return {-std::sin(phi), std::cos(phi), 0}; }

// Four-bar: crank a turning about the base origin, coupler b, rocker c
// hinged at (d, 0, 0); the cut joint joins the coupler's far end (body
// point 0.5 b) and the rocker's far end (0.5 c). Absolute angles phi2 of the
// coupler and phi3 of the rocker from the circle intersection.
const double a = 0.2, b = 0.5, c = 0.4, d = 0.45;
TLoopState FourBar(double q1, double w1) {
  const Vec3 B = Scale(Dir(q1), a), D = {d, 0, 0};
  const Vec3 BD = Sub(D, B);
  const double e = std::sqrt(Dot(BD, BD));
  const double al = (b * b - c * c + e * e) / (2 * e), h = std::sqrt(b * b - al * al);
  const Vec3 u = Scale(BD, 1 / e), n = {-u[1], u[0], 0};
  const Vec3 C = Add(B, Add(Scale(u, al), Scale(n, h)));
  const double phi2 = std::atan2(C[1] - B[1], C[0] - B[0]);
  const double phi3 = std::atan2(C[1] - D[1], C[0] - D[0]);
  // B' + b phi2' n2 = c phi3' n3, solved for the two rates.
  const Vec3 dB = Scale(Nrm(q1), a * w1), n2 = Scale(Nrm(phi2), b), n3 = Scale(Nrm(phi3), -c);
  const double det = n2[0] * n3[1] - n2[1] * n3[0];
  const double w2 = (-dB[0] * n3[1] + dB[1] * n3[0]) / det;
  const double w3 = (-n2[0] * dB[1] + n2[1] * dB[0]) / det;
  TLoopState S;
  S.q = {q1, phi2 - q1, phi3, phi3 - phi2};
  S.v = {w1, w2 - w1, w3, w3 - w2};
  S.ChildFrame = [=](double q4, Mat3& R, Vec3& p) {
    R = RotZ(phi2 + q4);
    p = Sub(C, MulV(R, {0.5 * c, 0, 0}));
  };
  return S;
}

// Slider-crank: crank r about the base origin, rod l, slider on the base's
// x axis; the cut joint joins the rod's far end to the slider origin.
const double r = 0.1, lConstraint = 0.4;
TLoopState SliderCrank(double th, double w1) {
  const double s = std::sin(th), co = std::cos(th);
  const double x = r * co + std::sqrt(lConstraint * lConstraint - r * r * s * s);
  const double phi2 = -std::asin(r * s / lConstraint);
  const double w2 = -r * co * w1 / (lConstraint * std::cos(phi2));
  const double dx = -r * s * w1 - lConstraint * std::sin(phi2) * w2;
  TLoopState S;
  S.q = {th, phi2 - th, x, -phi2};
  S.v = {w1, w2 - w1, dx, -w2};
  const Vec3 E = Add(Scale(Dir(th), r), Scale(Dir(phi2), lConstraint));
  S.ChildFrame = [=](double q4, Mat3& R, Vec3& p) {
    R = RotZ(phi2 + q4);
    p = E;
  };
  return S;
}

const TLoopModel Models[] = {
    {"fourbar", 3, 3, 4, 2, 3, {a, b, c, d}, FourBar},
    {"slider_crank", 3, 3, 4, 2, 3, {r, lConstraint}, SliderCrank},
};

using TConstrCalc = void (*)(void*, double*, double*, int32_t, int32_t);
using TSMatrCalc = void (*)(double (&)[6][6], double*, double*, int32_t, int32_t);

// Every output of one library at one state, for the comparison of languages.
std::vector<double> CheckLoop(TModelLib& Lib, const TLoopModel& Model, const TLoopState& St) {
  std::vector<double> q = St.q, v = St.v, M, F;
  EXPECT_EQ(Lib.Evaluate(q, v, std::vector<double>(q.size(), 0.0), M, F), 1);
  // Record filled with a marker first: all 24 doubles must be written.
  TNormRec J;
  for (double* p = &J.aij[0][0]; p < &J.aij[0][0] + 24; ++p) *p = -999;
  Lib.H.ProcAs<TConstrCalc>("ConstrCalc")(&J, q.data(), v.data(), Model.CutNumber, 1);
  for (const double* p = &J.aij[0][0]; p < &J.aij[0][0] + 24; ++p) EXPECT_NE(*p, -999);
  Mat3 Mr;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) Mr[i][k] = J.aij[i][k];
  const Vec3 rij = {J.rij[0], J.rij[1], J.rij[2]}, vij = {J.vij[0], J.vij[1], J.vij[2]};
  const Vec3 om = {J.omij[0], J.omij[1], J.omij[2]};
  const Mat3 A1 = Lib.Orientation(q, v, Model.Body1), A2 = Lib.Orientation(q, v, Model.Body2);
  const Vec3 R1 = Lib.Vector("CoorCalc", q, v, Model.Body1);
  const Vec3 R2 = Lib.Vector("CoorCalc", q, v, Model.Body2);
  const Vec3 V1 = Lib.Vector("VelCalc", q, v, Model.Body1);
  const Vec3 V2 = Lib.Vector("VelCalc", q, v, Model.Body2);
  const Vec3 W1 = Lib.Vector("VelaCalc", q, v, Model.Body1);
  const Vec3 W2 = Lib.Vector("VelaCalc", q, v, Model.Body2);
  // Position and orientation closure.
  const Vec3 Pos = Sub(Add(MulV(Transposed(A1), rij), R1), R2);
  const Mat3 Rot = Mul(Transposed(A2), Mul(Mr, A1));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(Pos[i], 0, 1e-12) << "position " << i;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(Rot[i][k], i == k ? 1 : 0, 1e-12);
  }
  // Velocity closure: V2 = V1 + A1^T (vij + W1 x rij), A2^T W2 = A1^T (W1 + omij).
  const Vec3 Vel = Sub(Add(V1, MulV(Transposed(A1), Add(vij, Cross(W1, rij)))), V2);
  const Vec3 Ang = Sub(MulV(Transposed(A1), Add(W1, om)), MulV(Transposed(A2), W2));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(Vel[i], 0, 1e-10) << "velocity " << i;
    EXPECT_NEAR(Ang[i], 0, 1e-10) << "angular velocity " << i;
  }
  // Partial velocities of the cut coordinate: the angular velocity of the
  // child frame and the velocity of its point at the global origin, by
  // central differences of the frame computed here.
  double Sm[6][6] = {};
  Lib.H.ProcAs<TSMatrCalc>("SMatrCalc")(Sm, q.data(), v.data(), Model.CutNumber, 1);
  const double h = 1e-6, q4 = q[3];
  Mat3 Rp, Rm, R0;
  Vec3 pp, pm, p0;
  St.ChildFrame(q4 + h, Rp, pp);
  St.ChildFrame(q4 - h, Rm, pm);
  St.ChildFrame(q4, R0, p0);
  Mat3 dR;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) dR[i][k] = (Rp[i][k] - Rm[i][k]) / (2 * h);
  const Mat3 Wm = Mul(dR, Transposed(R0));
  const Vec3 G = {Wm[2][1], Wm[0][2], Wm[1][0]};
  const Vec3 U = Sub(Scale(Sub(pp, pm), 1 / (2 * h)), Cross(G, p0));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(Sm[0][i], U[i], 1e-7) << "translational " << i;
    EXPECT_NEAR(Sm[0][i + 3], G[i], 1e-7) << "angular " << i;
  }
  std::vector<double> Out(&J.aij[0][0], &J.aij[0][0] + 24);
  for (auto& Row : Sm) Out.insert(Out.end(), Row, Row + 6);
  return Out;
}

TEST_F(EndToEnd, CutJointsCloseTheirLoopsInBothLanguages) {
  for (const TLoopModel& Model : Models) {
    SCOPED_TRACE(Model.Fixture);
    std::vector<std::vector<double>> Out[2];
    for (int32_t L : {0, 1}) {
      SCOPED_TRACE(L == 0 ? "Pascal" : "C++");
      TModelLib Lib(Folder(Model.Fixture, L), Model.Bodies, Model.Dofs, Model.Params);
      for (double th : {0.3, 1.4, 2.6, -2.0, -0.7})
        Out[L].push_back(CheckLoop(Lib, Model, Model.Assemble(th, 1.7)));
    }
    ASSERT_EQ(Out[0].size(), Out[1].size());
    for (size_t s = 0; s < Out[0].size(); ++s)
      for (size_t i = 0; i < Out[0][s].size(); ++i)
        EXPECT_TRUE(Near(Out[0][s][i], Out[1][s][i], 1e-13)) << s << "," << i;
  }
}

// rod_pendulum: the rod (joint 2) joins the bob point (p, 0, -0.1) to the
// base point (0.8, 0.1, l) with the length L0 + amp sin(om t). ConstrCalc
// is called with nil state vectors, as the simulator calls it for a rod.
TEST_F(EndToEnd, RodRecordHoldsPointsAndLengthAtEveryTime) {
  const double lConstraint = 1, m = 2, p = 0.3, L0 = 1.2, amp = 0.1, om = 2;
  const std::vector<double> Params = {lConstraint, m, p, L0, amp, om};
  for (int32_t L : {0, 1}) {
    SCOPED_TRACE(L == 0 ? "Pascal" : "C++");
    TModelLib Lib(Folder("rod_pendulum", L), 1, 1, Params);
    auto ParCalc = Lib.H.ProcAs<void (*)(double, int32_t, const double*)>("ParCalc");
    for (double t : {0.0, 0.7, 2.3}) {
      ParCalc(t, 1, Params.data());
      std::vector<double> M, F;
      ASSERT_EQ(Lib.Evaluate({0.4}, {0.2}, {0}, M, F), 1);
      // The record and a tail that must stay as it is.
      struct {
        TBeamRec Rod;
        double Tail[3] = {-5, -5, -5};
      } Rec;
      TBeamRec& Rod = Rec.Rod;
      for (double* x = &Rod.ro[0][0]; x < &Rod.ro[0][0] + 9; ++x) *x = -999;
      Lib.H.ProcAs<TConstrCalc>("ConstrCalc")(&Rec, nullptr, nullptr, 2, 1);
      for (double x : Rec.Tail) EXPECT_EQ(x, -5);
      const double Want[9] = {p,
                              0,
                              -0.1,
                              0.8,
                              0.1,
                              lConstraint,
                              L0 + amp * std::sin(om * t),
                              amp * om * std::cos(om * t),
                              -amp * om * om * std::sin(om * t)};
      const double* Got = &Rod.ro[0][0];
      for (int i = 0; i < 9; ++i) EXPECT_NEAR(Got[i], Want[i], 1e-12) << t << "," << i;
    }
    // The rod's joint point is its body-1 attachment point.
    std::vector<double> q = {0.4}, v = {0.2};
    const Vec3 Jp = Lib.Vector("JointPtCalc", q, v, 2);
    EXPECT_NEAR(Jp[0], p, 1e-15);
    EXPECT_NEAR(Jp[1], 0, 1e-15);
    EXPECT_NEAR(Jp[2], -0.1, 1e-15);
  }
}

// Index 0, a tree joint's number and a number beyond the joints leave the
// record as it was; SMatrCalc numbers the joints as ConstrCalc does (joint 3,
// the rocker's hinge at (d, 0, 0) about z: its point at the global origin
// moves by (0, -d, 0) per unit rate).
TEST_F(EndToEnd, ConstrCalcLeavesRecordsOfOtherNumbersUntouched) {
  const TLoopModel& Model = Models[0];
  TModelLib Lib(Folder(Model.Fixture, 1), Model.Bodies, Model.Dofs, Model.Params);
  TLoopState St = Model.Assemble(0.5, 0.3);
  std::vector<double> M, F;
  ASSERT_EQ(Lib.Evaluate(St.q, St.v, std::vector<double>(4, 0.0), M, F), 1);
  for (int32_t Index : {0, 1, 3, 5, 99}) {
    double Rec[30];
    for (int i = 0; i < 30; ++i) Rec[i] = 1000 + i;
    Lib.H.ProcAs<TConstrCalc>("ConstrCalc")(Rec, St.q.data(), St.v.data(), Index, 1);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(Rec[i], 1000 + i) << Index << "," << i;
  }
  double Sm[6][6] = {};
  Lib.H.ProcAs<TSMatrCalc>("SMatrCalc")(Sm, St.q.data(), St.v.data(), 3, 1);
  const double Row[6] = {0, -d, 0, 0, 0, 1};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(Sm[0][i], Row[i], 1e-14) << i;
}

}  // namespace
