// The separate-bodies kinematics evaluated at a state against values worked
// out by hand for a small chain: an arm on a hinge of the base, a bracket
// welded to it (a joint without coordinates) and a wheel on an axle of the
// bracket.
#include <cmath>

#include "input/synthesis/SeparateBodies.h"
#include "input/synthesis/tests/DirectTestSupport.h"

namespace {

using V3 = std::array<double, 3>;

const char* const ChainText = R"(with main; version=30 ;
  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; scene=0; 
  bkgcolor=15723509; gridcolor=16711680; axessaturation= 1.E2; 
  gridstep= 5.E-1; axelengthx= 3.; axelengthy= 3.; axelengthz= 3.; 
  with egravity; gravityz=-1.0; 
$ Bodies
with body1; name="arm"; 
  m=2; ixx=0.1; iyy=0.2; izz=0.3; 
with body2; name="bracket"; 
  m=1; ixx=0.01; iyy=0.02; izz=0.03; 
with body3; name="wheel"; 
  m=0.5; ixx=0.05; iyy=0.04; izz=0.04; 
$ Joints
with joint1; name="hinge"; type=rotat; bd1="Base0"; bd2="arm"; 
  with jnt1dof; 
  ro2z=0.5; 
  e1y= 1.; e2y= 1.; 
with joint2; name="weld"; type=comm; bd1="arm"; bd2="bracket"; 
  with et; type=tc; ex=0.2; 
with joint3; name="axle"; type=rotat; bd1="bracket"; bd2="wheel"; 
  with jnt1dof; 
  ro1z=-0.1; 
  e1x= 1.; e2x= 1.; 
with end;
)";

V3 CrossSeparatebodies(V3 a, V3 b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A body's values at the state, taken before the records are released.
struct TBodyValues {
  std::array<double, 9> A{};
  V3 r{}, a{}, e{}, Rij{};
  int32_t Count = -1;
  bool Nil = false;
  std::vector<V3> Lin, Ang;
  std::array<double, 9> J{};
  std::array<bool, 9> Held{};
};

class SeparateBodiesTest : public DirectSynthesisTest {
 protected:
  std::vector<TBodyValues> Values;
  TEvalState At;

  void TakeValues() {
    Snap.Take();
    const std::vector<double> V = EvaluateSnapshot(Snap, At);
    auto Vec = [&](const PolyVector& P) {
      return V3{Value(P[0], V), Value(P[1], V), Value(P[2], V)};
    };
    Values.assign(size_t(SynthesisState.BodyCount) + 1, TBodyValues{});
    for (int32_t k = 1; k <= SynthesisState.BodyCount; ++k) {
      const TSBody& B = *SynthesisState.SyntBodies[size_t(k)];
      const SepBodySRec& R = SepBodySRecs[size_t(k)];
      TBodyValues& X = Values[size_t(k)];
      for (size_t i = 0; i < 9; ++i) {
        X.A[i] = Value(B.Rotation[i], V);
        X.J[i] = Value(R.Inertia[i], V);
        X.Held[i] = !R.Inertia[i].IsNil();
      }
      X.r = Vec(B.Position);
      X.a = Vec(B.Acceleration);
      X.e = Vec(B.AngularAcceleration);
      X.Rij = Vec(R.Rij);
      X.Count = R.CoordCount;
      X.Nil = !R.PartialLinear && !R.PartialAngular;
      if (R.PartialLinear)
        for (const PolyVector& P : *R.PartialLinear) X.Lin.push_back(Vec(P));
      if (R.PartialAngular)
        for (const PolyVector& P : *R.PartialAngular) X.Ang.push_back(Vec(P));
    }
  }
};

void ExpectNear(const V3& a, const V3& b, const char* What) {
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-12) << What << "[" << i << "]";
}

TEST_F(SeparateBodiesTest, RecordsHoldEachJointsOwnMotionInGlobalAxes) {
  Prepare("sepchain", ChainText);
  const double q1 = 0.7, q3 = -0.4, w1 = 1.3, w3 = 2.1;
  At.q = {q1, q3};
  At.qd = {w1, w3};
  At.ap = {0, 0};
  SetSynthesisInspector([this] { TakeValues(); });
  std::vector<std::string> Protocol = {"Synthesis"};
  ASSERT_TRUE(Run("sepchain", 1, 0, &Protocol)) << (MessageLog->empty() ? "" : MessageLog->back());
  ASSERT_EQ(Values.size(), 4u);
  bool Shown = false;
  for (const std::string& L : Protocol) Shown = Shown || L.find("100%") != std::string::npos;
  EXPECT_TRUE(Shown) << "progress of the bodies";

  // The arm on the base: origin 0.5 below the hinge point along its own z,
  // turning about the global y axis.
  const TBodyValues& Arm = Values[1];
  const V3 y{0, 1, 0}, Body_z{Arm.A[6], Arm.A[7], Arm.A[8]};
  ExpectNear(Arm.r, {-0.5 * Body_z[0], -0.5 * Body_z[1], -0.5 * Body_z[2]}, "arm r");
  EXPECT_NEAR(Arm.A[4], 1.0, 1e-12);  // the y axes stay together
  EXPECT_NEAR(Arm.A[0], std::cos(q1), 1e-12);
  EXPECT_NEAR(std::abs(Arm.A[2]), std::sin(q1), 1e-12);
  ExpectNear(Arm.Rij, Arm.r, "arm r_ij");
  const double Sq = w1 * w1;
  ExpectNear(Arm.a, {-Sq * Arm.r[0], -Sq * Arm.r[1], -Sq * Arm.r[2]}, "arm a");
  ExpectNear(Arm.e, {0, 0, 0}, "arm e");
  ASSERT_EQ(Arm.Count, 1);
  ASSERT_EQ(Arm.Ang.size(), 1u);
  ExpectNear(Arm.Ang[0], y, "arm angular partial");
  ExpectNear(Arm.Lin[0], CrossSeparatebodies(y, Arm.r), "arm linear partial");
  // Inertia in global axes: A^T diag(0.1, 0.2, 0.3) A; the upper entries are freed.
  const double D[3] = {0.1, 0.2, 0.3};
  for (size_t i = 0; i < 3; ++i)
    for (size_t k = 0; k < 3; ++k) {
      if (k > i) {
        EXPECT_FALSE(Arm.Held[3 * i + k]) << "upper entry " << i << "," << k;
        continue;
      }
      double Jg = 0;
      for (size_t m = 0; m < 3; ++m) Jg += Arm.A[3 * m + i] * D[m] * Arm.A[3 * m + k];
      EXPECT_NEAR(Arm.J[3 * i + k], Jg, 1e-12) << i << "," << k;
    }

  // The bracket's weld has no coordinates: no partials at all.
  EXPECT_EQ(Values[2].Count, 0);
  EXPECT_TRUE(Values[2].Nil);

  // The wheel: its axle is the bracket's x axis, in global axes the first row
  // of the bracket's rotation; its accelerations hold only the velocity
  // products of its own joint (the parent turning at w1), not the arm's.
  const TBodyValues& Wheel = Values[3];
  const TBodyValues& Bracket = Values[2];
  const V3 Axle{Bracket.A[0], Bracket.A[1], Bracket.A[2]};
  ASSERT_EQ(Wheel.Count, 1);
  ExpectNear(Wheel.Ang[0], Axle, "wheel angular partial");
  ExpectNear(Wheel.Lin[0], {0, 0, 0}, "wheel linear partial");
  const V3 wP{0, w1, 0};
  ExpectNear(Wheel.e, CrossSeparatebodies(wP, {w3 * Axle[0], w3 * Axle[1], w3 * Axle[2]}),
             "wheel e");
  ExpectNear(Wheel.a, CrossSeparatebodies(wP, CrossSeparatebodies(wP, Wheel.Rij)), "wheel a");
  const V3 Down{-0.1 * Bracket.A[6], -0.1 * Bracket.A[7], -0.1 * Bracket.A[8]};
  ExpectNear(Wheel.Rij, Down, "wheel r_ij");
}

// A model without bodies passes without a progress division.
TEST_F(SeparateBodiesTest, ModelWithoutBodiesWritesItsEmptyRecords) {
  const std::string Text =
      std::string(ChainText).substr(0, std::string(ChainText).find("$ Bodies")) + "with end;\n";
  Prepare("empty", Text);
  EXPECT_TRUE(Run("empty", 1, 0)) << (MessageLog->empty() ? "" : MessageLog->back());
}

}  // namespace
