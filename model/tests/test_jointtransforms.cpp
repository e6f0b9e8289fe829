#include "model/JointTransforms.h"

#include <array>
#include <cmath>

#include "model/ModelTime.h"
#include "model/tests/ModelTestSupport.h"

namespace {

// Homogeneous 4 x 4 transforms, written here apart from the numeric library.
using H4 = std::array<std::array<double, 4>, 4>;

H4 Identity4() {
  H4 H{};
  for (int I = 0; I < 4; ++I) H[I][I] = 1;
  return H;
}
H4 Trans(double x, double y, double z) {
  H4 H = Identity4();
  H[0][3] = x;
  H[1][3] = y;
  H[2][3] = z;
  return H;
}
// Right-handed rotation by t about the axis (x, y, z) (Rodrigues).
H4 Rot(double x, double y, double z, double t) {
  double n = std::sqrt(x * x + y * y + z * z);
  x /= n, y /= n, z /= n;
  double c = std::cos(t), s = std::sin(t), C = 1 - c;
  H4 H = Identity4();
  H[0] = {x * x * C + c, x * y * C - z * s, x * z * C + y * s, 0};
  H[1] = {y * x * C + z * s, y * y * C + c, y * z * C - x * s, 0};
  H[2] = {z * x * C - y * s, z * y * C + x * s, z * z * C + c, 0};
  return H;
}
H4 operator*(const H4& A, const H4& B) {
  H4 R{};
  for (int I = 0; I < 4; ++I)
    for (int J = 0; J < 4; ++J)
      for (int K = 0; K < 4; ++K) R[I][J] += A[I][K] * B[K][J];
  return R;
}

void ExpectTransform(const TVector3& r, const TMatrix3& A, const H4& H, double Tol = 1e-12) {
  for (int I = 0; I < 3; ++I) {
    EXPECT_NEAR(r[I], H[I][3], Tol) << "r" << I;
    for (int J = 0; J < 3; ++J) EXPECT_NEAR(A(I + 1, J + 1), H[I][J], Tol) << "A" << I << J;
  }
}

class JointTransformTest : public ModelElementTest {
 protected:
  TElemTestModel Model;
  TETList List;

  void TearDown() override {
    ModelTime = 0;
    ModelElementTest::TearDown();
  }
  TET* Add(int32_t Type) {
    auto* E = new TET(&Model);
    E->SetType(Type);
    List.Add(E);
    return E;
  }
  TET* Tc(const std::string& x, const std::string& y, const std::string& z) {
    TET* E = Add(ETType::tc);
    E->Tc()->SetCoordText(1, x);
    E->Tc()->SetCoordText(2, y);
    E->Tc()->SetCoordText(3, z);
    return E;
  }
  TET* Axis(int32_t Type, TVector3 Axis, double Coord0 = 0) {
    TET* E = Add(Type);
    E->General()->Axis = Axis;
    E->General()->Coord0 = Coord0;
    return E;
  }
  TET* Timed(int32_t Type, TVector3 Axis, const std::string& Expr) {
    TET* E = this->Axis(Type, Axis);
    E->Ttrt()->TimeFunction->Expression = Expr;
    return E;
  }
  TChainMotion Current(int32_t Direction, const std::vector<double>& q,
                       const std::vector<double>& qd, const std::vector<double>& qdd) {
    PrepareUnitAxes(List);
    TChainState S{q.data(), qd.data(), qdd.data(), true};
    TChainMotion M;
    ComposeCurrentChain(List, false, Direction, S, true, nullptr, M);
    return M;
  }
};

// A rotational joint's chain: attachment point, coordinate about E1, constant
// angle, shift along E1, the turn of E2 onto E1, attachment point of body 2.
TEST_F(JointTransformTest, InitialChainIsTheProductOfItsTransforms) {
  Model.Set("h", "0.5");
  Tc("1", "h*2", "0");
  Axis(ETType::rv, {0, 0, 1}, 30);
  Axis(ETType::rc, {0, 0, 1}, 15);
  Tc("0", "0", "0.25");
  TET* Align = Axis(ETType::rc, {0, 1, 0}, -90);
  Tc("0.2", "-0.1", "0.3");
  const double d = M_PI / 180;
  H4 H = Trans(1, 1, 0) * Rot(0, 0, 1, 30 * d) * Rot(0, 0, 1, 15 * d) * Trans(0, 0, 0.25) *
         Rot(0, 1, 0, -90 * d) * Trans(-0.2, 0.1, -0.3);
  TVector3 r, P;
  TMatrix3 A;
  ComposeInitialChain(List, false, r, A, P);
  ExpectTransform(r, A, H);
  // The joint point: right after the coordinate, which does not move it.
  EXPECT_NEAR(P.x, 1, 1e-15);
  EXPECT_NEAR(P.y, 1, 1e-15);
  // As a general chain the last translation adds.
  ComposeInitialChain(List, true, r, A, P);
  H = Trans(1, 1, 0) * Rot(0, 0, 1, 45 * d) * Trans(0, 0, 0.25) * Rot(0, 1, 0, -90 * d) *
      Trans(0.2, -0.1, 0.3);
  ExpectTransform(r, A, H);
  // The item that maps E2 = (1, 0, 0) onto E1 = (0, 0, 1).
  TVector3 X = MatVecMul(AxisRotation(Align->General()->Axis, -M_PI / 2), TVector3{1, 0, 0});
  EXPECT_NEAR(X.z, 1, 1e-15);

  // The fixed transform stops at the last coordinate: here the only one.
  TMatrix3 M;
  GetChainFixedTransform(List, P, M);
  ExpectTransform(P, M, Trans(1, 1, 0) * Rot(0, 0, 1, 30 * d));
}

TEST_F(JointTransformTest, InitialChainEdges) {
  // A tv whose axis has length 2 moves by twice its initial value; a tt adds
  // nothing; an rt turns by its stored angle; an inactive item is left out;
  // an rc of angle 0 and a rotation about a zero axis leave the frame alone.
  Axis(ETType::tv, {0, 2, 0}, 0.75);
  Axis(ETType::tt, {1, 0, 0}, 5);
  Axis(ETType::rt, {1, 0, 0}, 90);
  Axis(ETType::rc, {0, 0, 1}, 0);
  Axis(ETType::rv, {0, 0, 0}, 45);
  Tc("0", "0", "1")->Active = false;
  Tc("0", "0", "1");
  TVector3 r, P;
  TMatrix3 A;
  ComposeInitialChain(List, true, r, A, P);
  H4 H = Trans(0, 1.5, 0) * Rot(1, 0, 0, M_PI / 2) * Trans(0, 0, 1);
  ExpectTransform(r, A, H);
  EXPECT_NEAR(P.y, 1.5, 1e-15);  // after the first tv, its own translation included
  EXPECT_EQ(ChainFreeCount(List), 2);
}

// The directions of the coordinates are the partial derivatives of the
// chain, and the velocities their sums with the coordinate rates.
TEST_F(JointTransformTest, CoordinateAxesAreTheChainDerivatives) {
  Tc("0.3", "0", "0.1");
  Axis(ETType::tv, {1, 0, 0});
  Axis(ETType::tv, {0, 1, 1});
  Axis(ETType::rv, {0, 0, 1});
  Axis(ETType::rc, {1, 0, 0}, 20);
  Axis(ETType::rv, {0, 1, 0});
  Axis(ETType::rv, {1, 1, 0});
  Tc("0.2", "0.4", "-0.5");
  const std::vector<double> q{0.1, -0.2, 0.7, 0.3, -1.1};
  const std::vector<double> qd{0.5, 0.25, -0.4, 0.8, 0.3};
  const std::vector<double> qdd(5, 0.0);
  TChainMotion M = Current(1, q, qd, qdd);
  ASSERT_EQ(M.CoordinateAxes.size(), 5u);
  TVector3 v, w;
  const double h = 1e-6;
  for (size_t j = 0; j < q.size(); ++j) {
    std::vector<double> qp = q, qm = q;
    qp[j] += h;
    qm[j] -= h;
    TChainMotion P = Current(1, qp, qd, qdd), N = Current(1, qm, qd, qdd);
    for (int I = 0; I < 3; ++I)
      EXPECT_NEAR((P.Translation[I] - N.Translation[I]) / (2 * h), M.CoordinateAxes[j].u[I], 1e-8)
          << j;
    // dA/dq A^T is the skew matrix of w.
    TMatrix3 dA = MatScaled(MatDiff(P.Rotation, N.Rotation), 1 / (2 * h));
    TMatrix3 S = MatProduct(dA, MatTransposed(M.Rotation));
    EXPECT_NEAR(S(3, 2), M.CoordinateAxes[j].w.x, 1e-8) << j;
    EXPECT_NEAR(S(1, 3), M.CoordinateAxes[j].w.y, 1e-8) << j;
    EXPECT_NEAR(S(2, 1), M.CoordinateAxes[j].w.z, 1e-8) << j;
    VecAdd(v, VecScaled(M.CoordinateAxes[j].u, qd[j]));
    VecAdd(w, VecScaled(M.CoordinateAxes[j].w, qd[j]));
  }
  for (int I = 0; I < 3; ++I) {
    EXPECT_NEAR(M.Velocity[I], v[I], 1e-12);
    EXPECT_NEAR(M.AngularVelocity[I], w[I], 1e-12);
  }
  // At the initial values the current chain is the initial one.
  List.GetItem(1)->General()->Coord0 = q[0];
  List.GetItem(2)->General()->Coord0 =
      -0.2 * std::sqrt(2.0) / 2;  // the initial chain does not normalise
  List.GetItem(3)->General()->Coord0 = q[2] * 180 / M_PI;
  List.GetItem(5)->General()->Coord0 = q[3] * 180 / M_PI;
  List.GetItem(6)->General()->Coord0 = q[4] * 180 / M_PI;
  TVector3 r, P;
  TMatrix3 A;
  ComposeInitialChain(List, false, r, A, P);
  for (int I = 0; I < 3; ++I) EXPECT_NEAR(r[I], M.Translation[I], 1e-12);
  for (int I = 0; I < 9; ++I) EXPECT_NEAR(A[I], M.Rotation[I], 1e-12);
}

// A time-driven chain: velocities and accelerations against finite
// differences of the transform over the model time.
TEST_F(JointTransformTest, TimeDrivenChainAgainstFiniteDifferences) {
  Tc("0.5", "0", "0");
  Timed(ETType::rt, {0, 0, 1}, "0.8*t+0.3*t*t");
  Timed(ETType::tt, {1, 0, 0}, "sin(2*t)");
  Axis(ETType::rc, {0, 1, 0}, 40);
  Timed(ETType::rt, {1, 1, 1}, "cos(t)");
  Tc("0.1", "0.2", "0.3");
  auto At = [&](double t) {
    ModelTime = t;
    return Current(1, {}, {}, {});
  };
  const double t0 = 0.7, h = 1e-4;
  TChainMotion M = At(t0), P = At(t0 + h), N = At(t0 - h);
  // The transform itself against the product written out.
  const double a1 = 0.8 * t0 + 0.3 * t0 * t0;
  H4 H = Trans(0.5, 0, 0) * Rot(0, 0, 1, a1) * Trans(std::sin(2 * t0), 0, 0) *
         Rot(0, 1, 0, 40 * M_PI / 180) * Rot(1, 1, 1, std::cos(t0)) * Trans(-0.1, -0.2, -0.3);
  ExpectTransform(M.Translation, M.Rotation, H);
  for (int I = 0; I < 3; ++I) {
    EXPECT_NEAR((P.Translation[I] - N.Translation[I]) / (2 * h), M.Velocity[I], 1e-7);
    EXPECT_NEAR((P.Translation[I] - 2 * M.Translation[I] + N.Translation[I]) / (h * h),
                M.Acceleration[I], 1e-5);
    EXPECT_NEAR((P.AngularVelocity[I] - N.AngularVelocity[I]) / (2 * h), M.AngularAcceleration[I],
                1e-7);
  }
  TMatrix3 dA = MatScaled(MatDiff(P.Rotation, N.Rotation), 1 / (2 * h));
  TMatrix3 S = MatProduct(dA, MatTransposed(M.Rotation));
  EXPECT_NEAR(S(3, 2), M.AngularVelocity.x, 1e-7);
  EXPECT_NEAR(S(1, 3), M.AngularVelocity.y, 1e-7);
  EXPECT_NEAR(S(2, 1), M.AngularVelocity.z, 1e-7);
  // The joint point is where the first time-driven rotation sits.
  EXPECT_NEAR(M.JointPoint.x, 0.5, 1e-15);
}

TEST_F(JointTransformTest, CoordinateAccelerationsAndReversedWalk) {
  Tc("0", "1", "0");
  Axis(ETType::rv, {0, 0, 2});
  Axis(ETType::tv, {0, 3, 0});
  Tc("0.5", "0", "0");
  // q(t) = (0.3 + 0.4 t + 0.5 t^2, 1 - t^2): accelerations from the state
  // against second differences of the transform.
  auto At = [&](double t, int32_t Dir) {
    return Current(Dir, {0.3 + 0.4 * t + 0.5 * t * t, 1 - t * t}, {0.4 + t, -2 * t}, {1, -2});
  };
  const double t0 = 0.2, h = 1e-4;
  for (int32_t Dir : {1, -1}) {
    SCOPED_TRACE(Dir);
    TChainMotion M = At(t0, Dir), P = At(t0 + h, Dir), N = At(t0 - h, Dir);
    for (int I = 0; I < 3; ++I) {
      EXPECT_NEAR((P.Translation[I] - N.Translation[I]) / (2 * h), M.Velocity[I], 1e-7);
      EXPECT_NEAR((P.Translation[I] - 2 * M.Translation[I] + N.Translation[I]) / (h * h),
                  M.Acceleration[I], 1e-5);
    }
  }
  // Walked from the second body, the first attachment point enters
  // subtracted and the translation comes before the rotation.
  TChainMotion R = At(0, -1);
  // (The tv, met first, takes the first coordinate.)
  H4 H = Trans(0.5, 0, 0) * Trans(0, 0.3, 0) * Rot(0, 0, 1, 1) * Trans(0, -1, 0);
  ExpectTransform(R.Translation, R.Rotation, H);
  // Without predicted accelerations the coordinates' q'' is left out.
  PrepareUnitAxes(List);
  const double q[2] = {0.3, 1}, qd[2] = {0, 0}, qdd[2] = {5, 5};
  TChainMotion Z;
  ComposeCurrentChain(List, false, 1, TChainState{q, qd, qdd, false}, true, nullptr, Z);
  EXPECT_EQ(VecLength(Z.Acceleration), 0);
  EXPECT_EQ(VecLength(Z.AngularAcceleration), 0);
  // A connection point is taken off in the axes of the chain's end.
  TVector3 Pc{0, 0, 2};
  TChainMotion C;
  ComposeCurrentChain(List, false, 1, TChainState{q, qd, qdd, false}, false, &Pc, C);
  EXPECT_NEAR(C.Translation.z, Z.Translation.z - 2, 1e-15);
}

TEST_F(JointTransformTest, ExpressionLawsOfCoordinatesAreEvaluatedAtTheirState) {
  TET* E = Axis(ETType::tv, {1, 0, 0});
  E->Tvrv()->SetForceLawType(ForceLaw::Expression);
  static_cast<TBFrcExpression*>(E->Tvrv()->ForceLaw.get())->Expression = "-100*x-3*v";
  Axis(ETType::rv, {0, 0, 1});
  TChainMotion M = Current(1, {0.2, 1}, {2, 0}, {0, 0});
  ASSERT_EQ(M.CoordinateForces.size(), 2u);
  EXPECT_DOUBLE_EQ(M.CoordinateForces[0], -26);
  EXPECT_EQ(M.CoordinateForces[1], 0);
}

}  // namespace
