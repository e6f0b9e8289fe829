// Dragging a body of a planar chain to a target by its joint coordinates,
// cancelling exactly, and which coordinates a drag collects.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "elementbase/tests/BaseTestSupport.h"
#include "input/model_ext/BodyDrag.h"
#include "input/model_ext/ModelEdits.h"
#include "model/Body.h"
#include "model/Joints.h"
#include "model/tests/ModelFileTestUtil.h"

namespace {

// Three unit links b1..b3 along x, turning about z: j1 at the origin, j2 and
// j3 at the ends of the links before them.
const char* DragChainText = R"(with main; version=30 ;
  type=mbs; eqtype = nonlinear; size=1;
$ Bodies
with body1; name="b1";
  m=1; ixx=1; iyy=1; izz=1;
with body2; name="b2";
  m=1; ixx=1; iyy=1; izz=1;
with body3; name="b3";
  m=1; ixx=1; iyy=1; izz=1;
$ Joints
with joint1; name="j1"; type=rotat; bd1="Base0"; bd2="b1";
  with jnt1dof;
  e1z= 1.; e2z= 1.;
with joint2; name="j2"; type=rotat; bd1="b1"; bd2="b2";
  with jnt1dof;
  ro1x=1;
  e1z= 1.; e2z= 1.;
with joint3; name="j3"; type=rotat; bd1="b2"; bd2="b3";
  with jnt1dof;
  ro1x=1;
  e1z= 1.; e2z= 1.;
with end;
)";

class BodyDragTest : public LoggedBatchTest {
 protected:
  void SetUp() override {
    LoggedBatchTest::SetUp();
    CreateGlobalBodies();
    InstallJointServices();
    ASSERT_TRUE(ReadText(&M, TextLines(DragChainText)));
    M.UpdateLists(true);
    M.UpdateJointTransforms(nullptr);
  }
  TVector3 Tip() { return BodyPointToGlobal(M.FindBody("b3"), {1, 0, 0}); }
  static double Dist(const TVector3& A, const TVector3& B) {
    return std::sqrt(std::pow(A.x - B.x, 2) + std::pow(A.y - B.y, 2) + std::pow(A.z - B.z, 2));
  }
  double Coord(int i) {
    return static_cast<T1dofJoint*>(static_cast<TJoint*>(M.Joints.Element(i))->Data.get())
        ->GetInitialCoord();
  }

  TVXSimpleObject M{nullptr};
};

TEST_F(BodyDragTest, TipReachesTheTargetAndCancelsExactly) {
  ASSERT_NEAR(Dist(Tip(), {3, 0, 0}), 0, 1e-12);
  TBody* B3 = M.FindBody("b3");
  SetDragAnchor(B3, {3, 0, 0});
  EXPECT_NEAR(Dist(B3->DragAnchor, {1, 0, 0}), 0, 1e-12);

  const TVector3 Target{1.5, 1.5, 0};
  BeginDrag(B3, Target, false);
  EXPECT_LT(Dist(Tip(), Target), 1e-3);
  ASSERT_EQ(B3->SavedCoordinates.size(), 3u);
  EXPECT_TRUE(B3->DragCoordinates.empty());  // released after the step
  BeginDrag(B3, {1, 2, 0}, false);           // a second step keeps the start values
  EXPECT_LT(Dist(Tip(), {1, 2, 0}), 1e-3);
  for (double S : B3->SavedCoordinates) EXPECT_EQ(S, 0);

  ApplySavedCoordinates(B3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Coord(i), 0) << i;
  EXPECT_NEAR(Dist(Tip(), {3, 0, 0}), 0, 1e-12);
  EXPECT_TRUE(B3->SavedCoordinates.empty());

  // The undo with values puts them back the same way.
  RestoreCoordinates(B3, {10, 20, 30}, {});
  EXPECT_EQ(Coord(0), 30);  // collected from the body towards the base
  EXPECT_EQ(Coord(2), 10);
}

TEST_F(BodyDragTest, FirstOnlyMovesTheLastJointAlone) {
  TBody* B3 = M.FindBody("b3");
  SetDragAnchor(B3, {3, 0, 0});
  BeginDrag(B3, {2, 1, 0}, true);
  EXPECT_LT(Dist(Tip(), {2, 1, 0}), 1e-3);
  EXPECT_EQ(Coord(0), 0);
  EXPECT_EQ(Coord(1), 0);
  EXPECT_NEAR(Coord(2), 90, 0.01);
}

// b3 on b2 by a six-degree joint free in all six (its translations are
// dragged), b2 on b1 by one with a locked rotation (five): 3 + 5 collected,
// the six reached, so j1 is not visited.
TEST_F(BodyDragTest, CollectionStopsAtSixBeforeTheNextJoint) {
  auto* J2 = static_cast<TJoint*>(M.Joints.Element(1));
  auto* J3 = static_cast<TJoint*>(M.Joints.Element(2));
  J3->SetKind(JointType::SixDof);
  J2->SetKind(JointType::SixDof);
  J2->Chain()->Item(6)->Active = false;
  M.UpdateLists(true);
  TBody* B3 = M.FindBody("b3");
  CollectDragCoordinates(B3, false);
  EXPECT_EQ(B3->DragCoordinates.size(), 8u);
  ASSERT_EQ(B3->DragJoints.size(), 2u);
  EXPECT_EQ(B3->DragJoints[0], J3);
  CollectDragCoordinates(B3, true);
  EXPECT_EQ(B3->DragCoordinates.size(), 3u);
  EXPECT_EQ(B3->DragJoints.size(), 1u);
}

TEST_F(BodyDragTest, OwnJointPlacementAndChainRoot) {
  EXPECT_EQ(FindChainRootBody(Base0), nullptr);
  EXPECT_EQ(FindChainRootBody(M.FindBody("b3")), nullptr);  // no body has its own joint
  // b1 hangs on its own joint instead of j1.
  TBody* B1 = M.FindBody("b1");
  M.Joints.Delete(0);
  ASSERT_TRUE(B1->CreateBodyJoint());
  M.UpdateLists(true);
  ASSERT_FALSE(static_cast<TJoint*>(B1->BodyJoint.get())->Cut);
  EXPECT_EQ(FindChainRootBody(M.FindBody("b3")), B1);

  RestoreCoordinates(B1, {}, {0.5, -1, 2});
  for (int k = 1; k <= 3; ++k)
    EXPECT_DOUBLE_EQ(BodyJointServices.GetInitial(B1->BodyJoint.get(), k),
                     (TVector3{0.5, -1, 2}).Comp(k));
  // A quarter turn about z goes into the own joint's angles in degrees.
  SetBodyJointAngles(B1, TMatrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}});
  double Sum = 0;
  for (int k = 4; k <= 6; ++k)
    Sum += std::fabs(BodyJointServices.GetInitial(B1->BodyJoint.get(), k));
  EXPECT_NEAR(Sum, 90, 1e-9);
}

}  // namespace
