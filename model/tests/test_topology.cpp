#include "model/Topology.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "model/BipolarForces.h"
#include "model/JointTransforms.h"
#include "model/Joints.h"
#include "model/LinearForces.h"
#include "model/Points.h"
#include "model/SpecialJoints.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "model/tests/ModelTestSupport.h"
#include "model/tests/ModelTestUtil.h"

namespace {

using namespace Topology;

TEdge Edge(int32_t B1, int32_t B2, double W = 1.001) {
  TEdge E;
  E.Body1 = B1;
  E.Body2 = B2;
  E.Weight = W;
  return E;
}

TEST(TopologyTree, PlanarFourBarCutsTheClosingJoint) {
  // Base0 - crank 1 - coupler 2 - rocker 3 - Base0, one rotation each.
  std::vector<TNode> Nodes(4);
  std::vector<TEdge> Edges{Edge(0, 1), Edge(1, 2), Edge(2, 3), Edge(3, 0)};
  double Depth = BuildTree(Nodes, Edges);
  EXPECT_FALSE(Edges[0].Cut);
  EXPECT_FALSE(Edges[1].Cut);
  EXPECT_TRUE(Edges[2].Cut);  // the coupler is reached through the crank first
  EXPECT_FALSE(Edges[3].Cut);
  EXPECT_EQ(Edges[3].Direction, -1);  // the rocker hangs on its joint's second body
  EXPECT_EQ(Edges[0].Direction, 1);
  EXPECT_EQ(Nodes[2].TreeParent, 1);
  EXPECT_EQ(Nodes[3].TreeParent, 0);
  EXPECT_EQ(Nodes[2].TreeJoint, 1);
  EXPECT_NEAR(Nodes[2].TreeDistance, 2.002, 1e-12);
  EXPECT_NEAR(Depth, 2.002, 1e-12);
  for (int I = 1; I < 4; ++I) EXPECT_TRUE(Nodes[static_cast<size_t>(I)].Settled);
  EXPECT_TRUE(Nodes[0].AttachedJoints.empty());  // Base0's list lives for the analysis only
}

TEST(TopologyTree, BranchedTreeAndWeights) {
  // Base0 - 1, 1 - 2, 1 - 3, 3 - 4, and a second, lighter joint 0 - 3.
  std::vector<TNode> Nodes(5);
  std::vector<TEdge> Edges{Edge(0, 1), Edge(1, 2), Edge(3, 1), Edge(3, 4), Edge(0, 3, 0.5)};
  BuildTree(Nodes, Edges);
  EXPECT_FALSE(Edges[0].Cut);
  EXPECT_FALSE(Edges[1].Cut);
  EXPECT_TRUE(Edges[2].Cut);  // body 3 takes the lighter joint to Base0
  EXPECT_FALSE(Edges[3].Cut);
  EXPECT_FALSE(Edges[4].Cut);
  EXPECT_EQ(Nodes[3].TreeParent, 0);
  EXPECT_EQ(Nodes[4].TreeParent, 3);
  EXPECT_NEAR(Nodes[4].TreeDistance, 1.501, 1e-12);

  // Equal weights: the joint met first in the list wins.
  Edges = {Edge(0, 1, 2), Edge(1, 0, 2)};
  Nodes.assign(2, TNode{});
  BuildTree(Nodes, Edges);
  EXPECT_FALSE(Edges[0].Cut);
  EXPECT_TRUE(Edges[1].Cut);
}

TEST(TopologyTree, EdgesThatNeverJoinTheTree) {
  // Body 1 is tied only by a rod (no tree edge), body 2 by a joint to itself,
  // body 3 carries its own body joint behind a long chain of weight 50.
  std::vector<TNode> Nodes(5);
  TEdge Rod = Edge(0, 1);
  Rod.NoTree = true;
  TEdge BodyJoint = Edge(0, 3, 10000);
  BodyJoint.BodyJoint = true;
  std::vector<TEdge> Edges{Rod, Edge(2, 2), BodyJoint, Edge(0, 4, 50)};
  BuildTree(Nodes, Edges);
  EXPECT_TRUE(Edges[0].Cut);
  EXPECT_FALSE(Nodes[1].Settled);
  EXPECT_EQ(Nodes[1].TreeDistance, InitialDistance);
  EXPECT_FALSE(Nodes[2].Settled);
  EXPECT_TRUE(Edges[1].Cut);
  EXPECT_FALSE(Edges[2].Cut);
  EXPECT_EQ(Nodes[3].TreeDistance, BodyJointDistance);  // regardless of its weight
  EXPECT_FALSE(Edges[3].Cut);
}

TEST(TopologyTree, DefaultWeldsHangOnTheirBody) {
  // Body 1 on Base0; body 2 welded to 1 by a default weld given from 2 to 1;
  // body 3 welded to 2. A heavier direct joint 0 - 3 stays cut.
  std::vector<TNode> Nodes(4);
  TEdge W12 = Edge(2, 1, 100);
  W12.DefaultWeld = true;
  TEdge W23 = Edge(2, 3, 100);
  W23.DefaultWeld = true;
  std::vector<TEdge> Edges{Edge(0, 1), W12, W23, Edge(0, 3, 200)};
  BuildTree(Nodes, Edges);
  EXPECT_FALSE(Edges[1].Cut);
  EXPECT_EQ(Edges[1].Direction, -1);
  EXPECT_FALSE(Edges[2].Cut);
  EXPECT_EQ(Edges[2].Direction, 1);
  EXPECT_TRUE(Edges[3].Cut);
  EXPECT_EQ(Nodes[3].TreeJoint, 2);
}

TMatrix3 Rz(double t) { return AxisRotation({0, 0, 1}, t); }
TMatrix3 Rx(double t) { return AxisRotation({1, 0, 0}, t); }

void ExpectPlacement(const TPlacement& P, const TVector3& Pos, const TMatrix3& Rot) {
  for (int I = 0; I < 3; ++I) EXPECT_NEAR(P.Position[I], Pos[I], 1e-12) << I;
  for (int I = 0; I < 9; ++I) EXPECT_NEAR(P.Rotation[I], Rot[I], 1e-12) << I;
}

// The search as a scan over every body for every settled one: the reference
// that the queue-driven search must match exactly.
struct TScanSearch {
  std::vector<TNode>& Nodes;
  std::vector<TEdge>& Edges;
  bool Connects(const TEdge& J, int32_t A, int32_t B) const {
    return (J.Body1 == A && J.Body2 == B) || (J.Body1 == B && J.Body2 == A);
  }
  double EdgeWeight(int32_t A, int32_t B) const {
    double W = EdgeBound;
    for (int32_t I : Nodes[size_t(B)].AttachedJoints) {
      const TEdge& J = Edges[size_t(I)];
      if (J.NoTree || !Connects(J, A, B)) continue;
      W = std::min(W, J.Weight);
    }
    return W < EdgeBound ? W : 0;
  }
  void SettleBody(int32_t B) {
    TNode& N = Nodes[size_t(B)];
    N.Settled = true;
    const int32_t P = N.TreeParent;
    double Min = EdgeBound;
    for (const TEdge& J : Edges)
      if (!J.NoTree && Connects(J, P, B)) Min = std::min(Min, J.Weight);
    for (size_t I = 0; I < Edges.size(); ++I) {
      TEdge& J = Edges[I];
      if (J.NoTree || std::fabs(J.Weight - Min) >= Tolerance) continue;
      if (J.Body1 == P && J.Body2 == B)
        J.Direction = 1;
      else if (J.Body1 == B && J.Body2 == P)
        J.Direction = -1;
      else
        continue;
      J.Cut = false;
      N.TreeJoint = int32_t(I);
      break;
    }
    ExtendWelds(B);
  }
  void ExtendWelds(int32_t B) {
    const std::vector<int32_t> Attached = Nodes[size_t(B)].AttachedJoints;
    for (int32_t I : Attached) {
      TEdge& J = Edges[size_t(I)];
      if (I == Nodes[size_t(B)].TreeJoint || !J.DefaultWeld) continue;
      const int32_t O = J.Body2 == B ? J.Body1 : J.Body2;
      if (O <= 0 || Nodes[size_t(O)].Settled) continue;
      J.Cut = false;
      TNode& ON = Nodes[size_t(O)];
      ON.TreeJoint = I;
      ON.Settled = true;
      if (J.Body2 == B) J.Direction = -1;
      ExtendWelds(O);
    }
  }
};

double ScanBuildTree(std::vector<TNode>& Nodes, std::vector<TEdge>& Edges) {
  const int32_t Count = int32_t(Nodes.size());
  for (TNode& N : Nodes) N = TNode{};
  for (size_t I = 0; I < Edges.size(); ++I) {
    TEdge& J = Edges[I];
    J.Cut = true;
    J.Direction = 1;
    if (J.Body1 < 0 || J.Body1 >= Count) J.Body1 = -1;
    if (J.Body2 < 0 || J.Body2 >= Count) J.Body2 = -1;
    if (J.Body1 == J.Body2) continue;
    if (J.Body1 >= 0) Nodes[size_t(J.Body1)].AttachedJoints.push_back(int32_t(I));
    if (J.Body2 >= 0) Nodes[size_t(J.Body2)].AttachedJoints.push_back(int32_t(I));
  }
  TScanSearch S{Nodes, Edges};
  double Depth = 0, D = 0;
  int32_t Current = 0;
  for (int32_t Pass = 1; Pass < Count; ++Pass) {
    int32_t Best = 0;
    double BestDist = Unreachable;
    for (int32_t B = 1; B < Count; ++B) {
      TNode& N = Nodes[size_t(B)];
      if (N.Settled || B == Current) continue;
      const double W = S.EdgeWeight(Current, B);
      if (W > Tolerance && D + W < N.TreeDistance) {
        N.TreeDistance = D + W;
        N.TreeParent = Current;
      }
      if (N.TreeDistance < BestDist) {
        Best = B;
        BestDist = N.TreeDistance;
      }
    }
    if (Best == 0) continue;
    S.SettleBody(Best);
    TNode& BN = Nodes[size_t(Best)];
    if (BN.TreeJoint >= 0 && Edges[size_t(BN.TreeJoint)].BodyJoint) {
      BN.TreeDistance = BodyJointDistance;
      BestDist = BodyJointDistance;
    }
    Depth = std::max(Depth, BestDist);
    Current = Best;
    D = BestDist;
  }
  Nodes[0].AttachedJoints.clear();
  return Depth;
}

// Random graphs with everything the search weighs: equal weights (so the
// lowest body number decides), parallel joints, weights at or below the
// tolerance and at the edge bound, joints that never join the tree, default
// welds, body joints, joints to missing bodies or to themselves, and parts
// not connected to Base0. The tree, the cuts, directions and depths must be
// those of the scan, bit for bit.
TEST(TopologyTree, QueueSearchMatchesTheScanOnRandomGraphs) {
  std::mt19937 Gen(2024);
  const double Weights[] = {1.001, 1.001, 2.002, 6.0, 0.001, 100.0, 1.001, 2.002, 1e6, 3e6};
  for (int Trial = 0; Trial < 60; ++Trial) {
    const int32_t Bodies = Trial < 50 ? 2 + int32_t(Gen() % 60) : 2000 - 150 * (59 - Trial);
    const int32_t Count = Bodies + 1;
    const int32_t Joints = int32_t(Bodies * (Gen() % 100) / 100) + 1;
    std::vector<TEdge> Edges;
    auto Add = [&](TEdge E, bool Backbone) {
      E.NoTree = !Backbone && Gen() % 15 == 0;
      E.DefaultWeld = Gen() % 60 == 0;
      E.BodyJoint = Gen() % 12 == 0;
      Edges.push_back(E);
      if (Gen() % 10 == 0) Edges.push_back(Edges.back());  // a parallel joint
    };
    // A backbone that reaches most bodies from Base0 at equal or few
    // distinct weights, then joints anywhere with every kind of weight.
    for (int32_t B = 1; B < Count; ++B) {
      const int32_t A = std::max(0, B - 1 - int32_t(Gen() % 3));
      TEdge E = Gen() % 2 ? Edge(A, B) : Edge(B, A);
      E.Weight = 1.001 + double(Gen() % 3) * 0.5;
      Add(E, true);
    }
    for (int32_t I = 0; I < Joints; ++I) {
      const int32_t A = int32_t(Gen() % uint32_t(Count));
      int32_t B = Gen() % 4 == 0 ? int32_t(Gen() % uint32_t(Count))
                                 : std::min(Count - 1, A + 1 + int32_t(Gen() % 3));
      if (Gen() % 50 == 0) B = Gen() % 2 ? -1 : Count + 3;
      if (Gen() % 60 == 0) B = A;
      TEdge E = Gen() % 2 ? Edge(A, B) : Edge(B, A);
      E.Weight = Gen() % 7 == 0 ? 1.001 + double(Gen() % 5) * 0.5 : Weights[Gen() % 10];
      if (Gen() % 40 == 0) E.Weight = Gen() % 2 ? 0.0 : 1e-11;  // at or below the tolerance
      Add(E, false);
    }
    std::vector<TNode> N1(static_cast<size_t>(Count)), N2(static_cast<size_t>(Count));
    std::vector<TEdge> E1 = Edges, E2 = Edges;
    const double D1 = ScanBuildTree(N1, E1);
    const double D2 = BuildTree(N2, E2);
    SCOPED_TRACE(testing::Message() << "trial " << Trial << ", " << Bodies << " bodies");
    EXPECT_EQ(D1, D2);
    int32_t Settled = 0;
    for (size_t I = 0; I < N1.size(); ++I) {
      ASSERT_EQ(N1[I].TreeParent, N2[I].TreeParent) << "body " << I;
      ASSERT_EQ(N1[I].TreeJoint, N2[I].TreeJoint) << "body " << I;
      ASSERT_EQ(N1[I].Settled, N2[I].Settled) << "body " << I;
      ASSERT_EQ(N1[I].TreeDistance, N2[I].TreeDistance) << "body " << I;
      ASSERT_EQ(N1[I].AttachedJoints, N2[I].AttachedJoints) << "body " << I;
      Settled += N1[I].Settled;
    }
    for (size_t I = 0; I < E1.size(); ++I) {
      ASSERT_EQ(E1[I].Cut, E2[I].Cut) << "joint " << I;
      ASSERT_EQ(E1[I].Direction, E2[I].Direction) << "joint " << I;
      ASSERT_EQ(E1[I].Body1, E2[I].Body1) << "joint " << I;
      ASSERT_EQ(E1[I].Body2, E2[I].Body2) << "joint " << I;
    }
    // The graphs are not trivial: most bodies join the tree.
    if (Bodies >= 500) {
      EXPECT_GT(Settled, Bodies / 2);
    }
  }
}

TEST(TopologyPlacement, ChainIsPlacedAlongItsJoints) {
  // Base0 -J0-> 1 -J1-> 2, and 3 placed through J2 given from 3 to 2.
  std::vector<TNode> Nodes(4);
  std::vector<TEdge> Edges{Edge(0, 1), Edge(1, 2), Edge(3, 2)};
  BuildTree(Nodes, Edges);
  ASSERT_EQ(Edges[2].Direction, -1);
  std::vector<TEdgeTransform> T(3);
  T[0].Translation = {1, 0, 0};
  T[0].Rotation = Rz(M_PI / 2);
  T[0].FramePosition = {0, 0, 5};  // the frame of the model object holding J0
  T[0].FrameRotation = Rx(M_PI / 2);
  T[1].Translation = {2, 0, 0};
  T[1].Rotation = Rx(0.3);
  T[2].Translation = {0, 1, 0};
  T[2].Rotation = Rz(0.4);
  std::vector<TPlacement> P(4);
  PlaceBodies(0, Edges, T, P);
  // Body 1: frame · (t, R); body 2: x = p1 + R1 t; body 3 from x2 = t + R x3 inverted.
  TVector3 p1 = VecSum(MatVecMul(T[0].FrameRotation, T[0].Translation), T[0].FramePosition);
  TMatrix3 R1 = MatProduct(T[0].FrameRotation, T[0].Rotation);
  ExpectPlacement(P[1], p1, R1);
  TVector3 p2 = VecSum(p1, MatVecMul(R1, T[1].Translation));
  TMatrix3 R2 = MatProduct(R1, T[1].Rotation);
  ExpectPlacement(P[2], p2, R2);
  TMatrix3 R3 = MatProduct(R2, MatTransposed(T[2].Rotation));
  TVector3 p3 = VecDiff(p2, MatVecMul(R3, T[2].Translation));
  ExpectPlacement(P[3], p3, R3);
  // Check: a point x2 = (1, 2, 3) of body 2 has x3 = t + R x2 in the axes of
  // body 3, the joint's first body.
  TVector3 x2{1, 2, 3};
  TVector3 g = VecSum(P[2].Position, MatVecMul(P[2].Rotation, x2));
  TVector3 x3 = MatVecMul(P[3].Rotation, VecDiff(g, P[3].Position), true);
  TVector3 e = VecSum(T[2].Translation, MatVecMul(T[2].Rotation, x2));
  for (int I = 0; I < 3; ++I) EXPECT_NEAR(x3[I], e[I], 1e-12);
  EXPECT_EQ(P[0].Position.z, 0);  // Base0 is not moved

  // A first joint given from the body to Base0 places the body inverted.
  Edges = {Edge(1, 0)};
  Nodes.assign(2, TNode{});
  BuildTree(Nodes, Edges);
  T.assign(1, TEdgeTransform{});
  T[0].Translation = {0, 1, 0};
  T[0].Rotation = Rz(M_PI / 2);
  P.assign(2, TPlacement{});
  PlaceBodies(0, Edges, T, P);
  ExpectPlacement(P[1], TVector3{-1, 0, 0}, Rz(-M_PI / 2));
}

}  // namespace

// ---------------------------------------------------------------------------
// The analysis of a model object

namespace {

class ModelTopologyTest : public ModelElementTest {
 protected:
  TVXSimpleObject M{nullptr};

  void SetUp() override {
    ModelElementTest::SetUp();
    CreateGlobalBodies();
    InstallJointServices();
  }
  void TearDown() override {
    BodyJointServices = {};
    ModelServices = {};
    ModelElementTest::TearDown();
  }
  // A rotational joint about z between the bodies, its first point at P1.
  TJoint* Rotat(TBody* B1, TBody* B2, const std::string& P1x = "", double Coord0 = 0) {
    auto* J = new TJoint(&M);
    M.Joints.Add(J);
    J->SetKind(JointType::Rotat);
    J->SetName('j' + std::to_string(M.Joints.Count()));
    J->SetBody1(B1);
    J->SetBody2(B2);
    auto* D = static_cast<T1dofJoint*>(J->Data.get());
    D->E1 = {0, 0, 1};
    D->E2 = {0, 0, 1};
    D->SetPointText(1, 1, P1x);
    D->SetInitialCoord(Coord0);
    D->SyncEndTransforms();
    return J;
  }
};

TEST_F(ModelTopologyTest, PlanarFourBar) {
  TBody* Crank = AddBody(&M, "crank");
  TBody* Coupler = AddBody(&M, "coupler");
  TBody* Rocker = AddBody(&M, "rocker");
  TJoint* J0 = Rotat(Base0, Crank);
  TJoint* J1 = Rotat(Crank, Coupler, "1");
  TJoint* J2 = Rotat(Coupler, Rocker, "2");
  TJoint* J3 = Rotat(Rocker, Base0, "1");
  M.UpdateLists(true);
  EXPECT_FALSE(J0->Cut);
  EXPECT_FALSE(J1->Cut);
  EXPECT_TRUE(J2->Cut);
  EXPECT_FALSE(J3->Cut);
  EXPECT_EQ(J3->Direction, -1);
  EXPECT_EQ(Coupler->TreeJoint, J1);
  EXPECT_EQ(Coupler->TreeParent, Crank);
  EXPECT_TRUE(Rocker->Settled);
  ASSERT_NE(Crank->AttachedJoints, nullptr);
  EXPECT_EQ(Crank->AttachedJoints->Count(), 2);
  EXPECT_NEAR(M.TreeDepth, 2.002, 1e-12);
  EXPECT_EQ(TopologyCounts.TreeCoordinates, 3);
  EXPECT_EQ(TopologyCounts.TotalCoordinates, 4);
  EXPECT_EQ(TopologyCounts.CutConstraintCount, 6);
  EXPECT_EQ(TopologyCounts.RotationTransforms, 4);
  EXPECT_EQ(TopologyCounts.VariableRotations, 4);
  EXPECT_EQ(TopologyCounts.LinearizableRotations, 4);
  EXPECT_EQ(TopologyCounts.TranslationTransforms, 0);
  EXPECT_EQ(TopologyCounts.ForeignCutLinks, 0);
  EXPECT_EQ(J0->Weight, 0);  // the counting pass clears a chain's weight
  EXPECT_EQ(J0->CutConstraints, 6);
}

// The analysis counts a one-degree joint whose transformations are put off
// from its data, and leaves them unmade (a large model's joints would each
// get six): every kind and flag of such a joint, in the tree and cut,
// gives the weights, coordinates and counts of the same joints made.
TEST_F(ModelTopologyTest, JointsWithTransformsPutOffAreCountedWithoutMakingThem) {
  const struct {
    int32_t Kind;
    bool CanLinear, Driven, Law;
  } Rows[] = {
      {JointType::Rotat, true, false, false},  {JointType::Rotat, false, false, false},
      {JointType::Transl, true, false, false}, {JointType::Transl, false, false, false},
      {JointType::Rotat, true, true, false},   {JointType::Transl, true, false, true},
  };
  auto Build = [&](TVXSimpleObject& Model) {
    std::vector<TJoint*> Joints;
    TBody* Last = Base0;
    for (const auto& R : Rows) {
      TBody* B = AddBody(&Model, "b" + std::to_string(Joints.size()));
      auto* J = new TJoint(&Model);
      Model.Joints.Add(J);
      J->SetKind(R.Kind);
      J->SetName("j" + std::to_string(Joints.size()));
      J->SetBody1(Last);
      J->SetBody2(B);
      auto* D = static_cast<T1dofJoint*>(J->Data.get());
      D->SetCanLinear(R.CanLinear);
      if (R.Driven) D->SetDriven(true);
      if (R.Law) D->SetForceLawType(ForceLaw::Linear);
      Joints.push_back(J);
      Last = B;
    }
    // A loop back to Base0: one joint is cut.
    auto* Cut = new TJoint(&Model);
    Model.Joints.Add(Cut);
    Cut->SetKind(JointType::Rotat);
    Cut->SetName("loop");
    Cut->SetBody1(Last);
    Cut->SetBody2(Base0);
    Joints.push_back(Cut);
    return Joints;
  };
  TVXSimpleObject Made(nullptr);
  const std::vector<TJoint*> MadeJoints = Build(Made);
  for (TJoint* J : MadeJoints) J->Chain();  // every item made
  Made.UpdateLists(true);
  const TTopologyCounts Expected = TopologyCounts;
  const std::vector<TJoint*> Joints = Build(M);
  M.UpdateLists(true);
  const TTopologyCounts& C = TopologyCounts;
  EXPECT_EQ(C.TreeCoordinates, Expected.TreeCoordinates);
  EXPECT_EQ(C.TotalCoordinates, Expected.TotalCoordinates);
  EXPECT_EQ(C.DrivenTransforms, Expected.DrivenTransforms);
  EXPECT_EQ(C.CutConstraintCount, Expected.CutConstraintCount);
  EXPECT_EQ(C.TranslationTransforms, Expected.TranslationTransforms);
  EXPECT_EQ(C.RotationTransforms, Expected.RotationTransforms);
  EXPECT_EQ(C.VariableRotations, Expected.VariableRotations);
  EXPECT_EQ(C.LinearizableVariables, Expected.LinearizableVariables);
  EXPECT_EQ(C.LinearizableRotations, Expected.LinearizableRotations);
  EXPECT_EQ(C.LawVariables, Expected.LawVariables);
  EXPECT_EQ(C.TotalCoordinates, 6);
  EXPECT_GT(C.CutConstraintCount, 0);
  EXPECT_EQ(C.LinearizableVariables, 4);
  EXPECT_EQ(C.LawVariables, 1);
  for (size_t I = 0; I < Joints.size(); ++I) {
    SCOPED_TRACE(Joints[I]->GetName());
    EXPECT_EQ(Joints[I]->Cut, MadeJoints[I]->Cut);
    EXPECT_EQ(Joints[I]->CoordCount, MadeJoints[I]->CoordCount);
    EXPECT_EQ(Joints[I]->DrivenCount, MadeJoints[I]->DrivenCount);
    EXPECT_EQ(Joints[I]->Weight, MadeJoints[I]->Weight);
    EXPECT_EQ(Joints[I]->CutConstraints, MadeJoints[I]->CutConstraints);
  }
  // Plain joints stay put off; a driven joint or one with a force law was
  // made when it was set.
  for (size_t I = 0; I < Joints.size(); ++I) {
    const bool PutOff = I == Joints.size() - 1 || (!Rows[I].Driven && !Rows[I].Law);
    EXPECT_EQ(Joints[I]->ChainAsIs()->HasDeferredItems(), PutOff) << I;
  }
}

TEST_F(ModelTopologyTest, AnalysisWithoutTheJointServicesIsReported) {
  Rotat(Base0, AddBody(&M, "b1"));
  ModelServices = {};
  M.UpdateLists(false);  // the lists alone need no service
  EXPECT_EQ(M.AllJoints.Count(), 1);
  EXPECT_THROW(M.UpdateLists(true), EServicesNotInstalled);
  InstallJointServices();
  M.UpdateLists(true);
  EXPECT_EQ(TopologyCounts.TreeCoordinates, 1);
}

TEST_F(ModelTopologyTest, BranchedTreeWithTimeDrivenAndSpecialJoints) {
  TBody* B1 = AddBody(&M, "b1");
  TBody* B2 = AddBody(&M, "b2");
  TBody* B3 = AddBody(&M, "b3");
  TBody* B4 = AddBody(&M, "b4");
  Rotat(Base0, B1);
  TJoint* T = Rotat(B1, B2);
  static_cast<T1dofJoint*>(T->Data.get())->SetDriven(true);
  static_cast<T1dofJoint*>(T->Data.get())->SetCanLinear(false);
  auto* F = new TJoint(&M);
  M.Joints.Add(F);
  F->SetKind(JointType::Fict);
  F->SetBody1(B1);
  F->SetBody2(B3);
  static_cast<TFictJoint*>(F->Data.get())->FreeZ = false;
  auto* R = new TJoint(&M);
  M.Joints.Add(R);
  R->SetKind(JointType::Rod);
  R->SetBody1(Base0);
  R->SetBody2(B4);
  TJoint* L = Rotat(B3, B4);
  static_cast<T1dofJoint*>(L->Data.get())->SetForceLawType(ForceLaw::Linear);
  M.UpdateLists(true);
  EXPECT_FALSE(T->Cut);  // no coordinate: weight 0.001
  EXPECT_FALSE(F->Cut);
  EXPECT_TRUE(R->Cut);  // a rod is never a tree joint
  EXPECT_FALSE(L->Cut);
  EXPECT_EQ(B4->TreeParent, B3);
  EXPECT_NEAR(B4->TreeDistance, 1.001 + 6 + 1.001, 1e-12);
  // Coordinates: b1 1, b2 none (driven), b3 the fict's 4 rotation parameters
  // and 2 free shifts, b4 1.
  EXPECT_EQ(TopologyCounts.TreeCoordinates, 1 + 0 + 6 + 1);
  EXPECT_EQ(TopologyCounts.DrivenTransforms, 1);
  EXPECT_EQ(TopologyCounts.FictInTree, 1);
  EXPECT_EQ(TopologyCounts.RodJoints, 1);
  EXPECT_EQ(TopologyCounts.CutConstraintCount, 1);
  EXPECT_EQ(TopologyCounts.RotationTransforms, 3);
  EXPECT_EQ(TopologyCounts.VariableRotations, 2);
  EXPECT_EQ(TopologyCounts.LinearizableVariables, 2);
  EXPECT_EQ(TopologyCounts.LawVariables, 1);

  // A given weight is preferred: 0.5 on a second joint to b4 makes it the
  // tree joint (the driven joint's 0.001 would still win over it).
  TJoint* W = Rotat(Base0, B4);
  W->GivenWeight = 0.5;
  M.UpdateLists(true);
  EXPECT_FALSE(W->Cut);
  EXPECT_FALSE(T->Cut);
  EXPECT_NEAR(B4->TreeDistance, 0.5, 1e-12);
  // b3 now hangs on b4 (1.501) rather than on the fict joint (7.001): the
  // cut fict joint adds its one fixed translation, the rod its length.
  EXPECT_FALSE(L->Cut);
  EXPECT_TRUE(F->Cut);
  EXPECT_EQ(B3->TreeParent, B4);
  EXPECT_EQ(TopologyCounts.CutConstraintCount, 1 + 1);
  EXPECT_EQ(TopologyCounts.FictInTree, 0);
  EXPECT_EQ(TopologyCounts.TreeCoordinates, 1 + 0 + 1 + 1);
}

TEST_F(ModelTopologyTest, BodyJointsAndDefaultWelds) {
  TBody* B1 = AddBody(&M, "b1");
  TBody* B2 = AddBody(&M, "b2");
  ASSERT_TRUE(B1->CreateBodyJoint());
  auto* BJ = static_cast<TJoint*>(B1->BodyJoint.get());
  EXPECT_TRUE(BJ->IsBodyJoint);
  EXPECT_EQ(BJ->Kind, JointType::SixDof);
  BodyJointServices.SetInitial(BJ, 3, 0.75);
  EXPECT_EQ(BodyJointServices.GetInitial(BJ, 3), 0.75);
  // A comm joint made from the bodies welds b2 to b1.
  B2->Position = {1, 2.5, 0.1234};
  auto* C = new TJoint(&M);
  M.Joints.Add(C);
  C->SetKind(JointType::Comm);
  C->SetBody1(B1);
  C->SetBody2(B2);
  C->InitFromBodies();
  EXPECT_TRUE(C->DefaultWeld);
  TETtc* Tc = C->Chain()->Item(0)->Tc();
  EXPECT_EQ(Tc->GetCoordText(1), "1");
  EXPECT_EQ(Tc->GetCoordText(2), "2.5");
  EXPECT_EQ(Tc->GetCoordText(3), "0.123");
  M.UpdateLists(true);
  EXPECT_FALSE(BJ->Cut);
  EXPECT_EQ(B1->TreeDistance, 6.0);
  EXPECT_FALSE(C->Cut);
  EXPECT_EQ(B2->TreeJoint, C);
  EXPECT_EQ(TopologyCounts.TreeCoordinates, 6);
  EXPECT_EQ(M.GetOwnJoints()->Count(), 2);
}

TEST_F(ModelTopologyTest, InitialPlacementOfAChain) {
  TBody* B1 = AddBody(&M, "b1");
  TBody* B2 = AddBody(&M, "b2");
  TBody* B3 = AddBody(&M, "b3");
  Rotat(Base0, B1, "", 90);              // a quarter turn about z at the origin
  Rotat(B1, B2, "2", -90);               // at x = 2 of b1, back by a quarter turn
  TJoint* J = Rotat(B3, B2, "0.5", 30);  // given from b3 to b2
  static_cast<T1dofJoint*>(J->Data.get())->SetPointText(2, 2, "1");
  J->Data->Recalculate();
  static_cast<T1dofJoint*>(J->Data.get())->SyncEndTransforms();
  M.UpdateLists(false);
  M.UpdateJointTransforms(nullptr);
  EXPECT_NEAR(B1->Position.x, 0, 1e-15);
  EXPECT_NEAR(B1->Rotation(2, 1), 1, 1e-15);  // b1's x along the model's y
  EXPECT_NEAR(B2->Position.y, 2, 1e-15);
  EXPECT_NEAR(B2->Position.x, 0, 1e-15);
  EXPECT_NEAR(B2->Rotation(1, 1), 1, 1e-15);
  // b3: its point (0.5, 0, 0) meets b2's point (0, 1, 0).
  TVector3 P3 = VecSum(B3->Position, MatVecMul(B3->Rotation, TVector3{0.5, 0, 0}));
  TVector3 P2 = VecSum(B2->Position, MatVecMul(B2->Rotation, TVector3{0, 1, 0}));
  for (int I = 0; I < 3; ++I) EXPECT_NEAR(P3[I], P2[I], 1e-12);
  EXPECT_EQ(J->Direction, -1);
  // b2 is turned against b3 by the joint's 30 degrees.
  TMatrix3 Rel = MatProduct(MatTransposed(B3->Rotation), B2->Rotation);
  EXPECT_NEAR(Rel(2, 1), std::sin(M_PI / 6), 1e-12);
}

// ---------------------------------------------------------------------------
// A model with two levels of included subsystems and an external one:
//   root m: body r1 on Base0; joint jc from r1 to a point of u2 (a loop
//     closed through a connection, made heavy so that it is the cut joint);
//     joint jf from r1 to a point of the external subsystem's body x1;
//   s (included, shifted to (2, 0, 0), a quarter turn about z): body s1 on
//     its Base0 at (0, 1, 0); body s2 on s1 by a fict joint;
//   ss inside s (shifted by (1, 0, 0) in s's axes, a further quarter turn):
//     u1 on its Base0 at (1, 0, 0), u2 on u1 at u1's (1, 0, 0), and a free
//     six-degree joint u1 - u2 that the tree leaves cut;
//   e (external): x1 on its Base0 at (3, 0, 0), x2 on x1 by a fict joint.

class SubsystemTopologyTest : public ModelTopologyTest {
 protected:
  TVXSimpleObject* S = nullptr;
  TVXSimpleObject* SS = nullptr;
  TVXSimpleObject* E = nullptr;
  TBody *R1 = nullptr, *S1 = nullptr, *S2 = nullptr, *U1 = nullptr, *U2 = nullptr, *X1 = nullptr;
  TJoint *Jc = nullptr, *Jf = nullptr, *Jfree = nullptr;

  static TVXSimpleObject* Holder(TVXSimpleObject* Owner, const std::string& Name, uint8_t Kind) {
    auto* H = new TSubsystem(Owner);
    Owner->Subsystems.Add(H);
    H->SetKind(Kind);
    H->SetName(Name);
    return H->ModelObject();
  }
  static TJoint* NewJoint(TVXSimpleObject* Model, int32_t Kind, TBody* B1, TBody* B2,
                          const std::string& Name) {
    auto* J = new TJoint(Model);
    Model->Joints.Add(J);
    J->SetKind(Kind);
    J->SetName(Name);
    J->SetBody1(B1);
    J->SetBody2(B2);
    return J;
  }
  // A rotation about z; the first body's point at (x1, y1, 0).
  static TJoint* Rot(TVXSimpleObject* Model, TBody* B1, TBody* B2, const std::string& Name,
                     const std::string& X1, const std::string& Y1 = "") {
    TJoint* J = NewJoint(Model, JointType::Rotat, B1, B2, Name);
    auto* D = static_cast<T1dofJoint*>(J->Data.get());
    D->E1 = {0, 0, 1};
    D->E2 = {0, 0, 1};
    D->SetPointText(1, 1, X1);
    D->SetPointText(1, 2, Y1);
    D->Recalculate();
    D->SyncEndTransforms();
    return J;
  }
  // A connection of the root from Link to the origin of Body.
  void Connect(TJoint* Link, TBody* Body) {
    auto* C = new TConnection();
    M.Connections.Add(C);
    C->SetElement(Link, &M);
    TVX3DOrientedPoint P(Body);
    C->SetPoint(&P);
  }

  void SetUp() override {
    ModelTopologyTest::SetUp();
    M.Name = "m";
    R1 = AddBody(&M, "r1");
    Rot(&M, Base0, R1, "jr", "");

    S = Holder(&M, "s", SubsystemKind::Included);
    S->Shift1Text = {"2", "", ""};
    S->PlaceAxis = {3, 0, 0};
    S->PlaceAngle = {90, 0, 0};
    S1 = AddBody(S, "s1");
    S2 = AddBody(S, "s2");
    Rot(S, Base0, S1, "js", "", "1");
    TJoint* F = NewJoint(S, JointType::Fict, S1, S2, "jfict");
    static_cast<TFictJoint*>(F->Data.get())->FreeZ = false;

    SS = Holder(S, "ss", SubsystemKind::Included);
    SS->Shift1Text = {"1", "", ""};
    SS->PlaceAxis = {3, 0, 0};
    SS->PlaceAngle = {90, 0, 0};
    U1 = AddBody(SS, "u1");
    U2 = AddBody(SS, "u2");
    Rot(SS, Base0, U1, "ju", "1");
    Rot(SS, U1, U2, "ju2", "1");
    Jfree = NewJoint(SS, JointType::SixDof, U1, U2, "jfree");

    E = Holder(&M, "e", SubsystemKind::External);
    X1 = AddBody(E, "x1");
    Rot(E, Base0, X1, "jx", "3");
    NewJoint(E, JointType::Fict, X1, AddBody(E, "x2"), "jxfict");

    for (TVXSimpleObject* O : {SS, S, E, &M}) O->UpdateLists(false);
    Jc = Rot(&M, R1, External, "jc", "");
    Jc->GivenWeight = 5;
    Connect(Jc, U2);
    Jf = Rot(&M, R1, External, "jf", "");
    Connect(Jf, X1);
    M.UpdatePlacement();
    M.UpdateLists(false);
    M.UpdateJointTransforms(nullptr);
  }

  static void ExpectPlaced(const TBody* B, TVector3 P, double TurnZ) {
    for (int I = 0; I < 3; ++I) EXPECT_NEAR(B->Position[I], P[I], 1e-12) << B->Name << " " << I;
    const double c = std::cos(TurnZ), d = std::sin(TurnZ);
    const TMatrix3 R{{c, -d, 0, d, c, 0, 0, 0, 1}};
    for (int I = 1; I <= 3; ++I)
      for (int J = 1; J <= 3; ++J)
        EXPECT_NEAR(B->Rotation(I, J), R(I, J), 1e-12) << B->Name << " " << I << J;
  }
};

TEST_F(SubsystemTopologyTest, BodiesArePlacedInTheirSubsystemsFrames) {
  EXPECT_NEAR(SS->Position.x, 2, 1e-12);
  EXPECT_NEAR(SS->Position.y, 1, 1e-12);
  ExpectPlaced(R1, {0, 0, 0}, 0);
  // s1 hangs on s's Base0 at s's (0, 1, 0): (2, 0, 0) + (-1, 0, 0), turned with s.
  ExpectPlaced(S1, {1, 0, 0}, M_PI / 2);
  // u1 on ss's Base0 at ss's (1, 0, 0): (2, 1, 0) + (-1, 0, 0), turned half round.
  ExpectPlaced(U1, {1, 1, 0}, M_PI);
  ExpectPlaced(U2, {0, 1, 0}, M_PI);
  ExpectPlaced(X1, {3, 0, 0}, 0);
}

TEST_F(SubsystemTopologyTest, TreeAndCountsAcrossTheLevels) {
  EXPECT_EQ(M.AllBodies.Count(), 7);
  EXPECT_EQ(M.BodyIndexList.Count(), 5);  // x1 and x2 belong to the external subsystem
  // The loop r1 - u2 closes through the own connection jc: u2 keeps its
  // tree joint in ss, jc is the cut joint and counts its constraints.
  EXPECT_EQ(Jc->GetBody2(), U2);
  EXPECT_TRUE(Jc->Cut);
  EXPECT_EQ(U2->TreeParent, U1);
  // jf reaches into the external subsystem: never a tree joint, counted apart.
  EXPECT_TRUE(Jf->Cut);
  EXPECT_EQ(X1->TreeParent, Base0);
  EXPECT_TRUE(Jfree->Cut);
  EXPECT_TRUE(Jfree->IsFreeCut());
  // Coordinates of the tree joints: jr, js, ju, ju2 one each, the fict joint
  // of s 6 (rotation parameters and two free shifts); e's joints are left out.
  EXPECT_EQ(TopologyCounts.TreeCoordinates, 1 + 1 + 6 + 1 + 1);
  EXPECT_EQ(TopologyCounts.ForeignCutLinks, 1);
  EXPECT_EQ(TopologyCounts.CutConstraintCount, 6 + 6);  // jc and the free jfree
  EXPECT_EQ(TopologyCounts.FictInTree, 1);
  EXPECT_EQ(M.CountFictJoints(), 1);  // the external subsystem's fict joint is not counted
  EXPECT_EQ(E->CountFictJoints(), 1);

  // The free cut joint goes at every level; the lists up to the root follow.
  const int32_t AllJoints = M.AllJoints.Count();
  M.RemoveFreeCutJoints();
  EXPECT_EQ(SS->Joints.Count(), 2);
  EXPECT_EQ(SS->AllJoints.Count(), 2);
  EXPECT_EQ(S->AllJoints.Count(), 2 + 2);
  EXPECT_EQ(M.AllJoints.Count(), AllJoints - 1);
  ASSERT_NE(U1->AttachedJoints, nullptr);
  EXPECT_EQ(U1->AttachedJoints->IndexOf(Jfree), -1);
  M.UpdateLists(true);
  EXPECT_EQ(TopologyCounts.CutConstraintCount, 6);
  EXPECT_EQ(TopologyCounts.ForeignCutLinks, 1);
  ExpectPlaced(U2, {0, 1, 0}, M_PI);
}

// Copying a model with numbers: elements, force laws (paired by position)
// and the reference body of a generalized force keep the source's numbers.
TEST_F(ModelTopologyTest, CopyWithNumbersCarriesLawAndReferenceNumbers) {
  M.Name = "m";
  TBody* B1 = AddBody(&M, "b1");
  TBody* B2 = AddBody(&M, "b2");
  Rotat(Base0, B1);
  TJoint* J = Rotat(B1, B2, "1");
  static_cast<T1dofJoint*>(J->Data.get())->SetForceLawType(ForceLaw::Linear);
  auto* F = new TBFrc(&M);
  M.BFrcs.Add(F);
  F->SetName("spring");
  F->SetBody1(B1);
  F->SetBody2(B2);
  F->SetKind(ForceLaw::Linear);
  auto* A = new TAFrc(&M);
  M.AFrcs.Add(A);
  A->SetName("push");
  A->SetBody1(B1);
  A->SetBody2(B2);
  A->SetRefBody(B2);
  auto* H = new TSubsystem(&M);
  M.Subsystems.Add(H);
  H->SetKind(SubsystemKind::Included);
  H->SetName("s");
  TBody* S1 = AddBody(H->ModelObject(), "s1");
  auto* G = new TBFrc(H->ModelObject());
  H->ModelObject()->BFrcs.Add(G);
  G->SetName("damper");
  G->SetBody1(Base0);
  G->SetBody2(S1);
  G->SetKind(ForceLaw::Linear);
  H->ModelObject()->UpdateLists(false);
  M.UpdateLists(true);

  const auto Laws = M.GetLawHolders();
  ASSERT_EQ(Laws.size(), 3u);
  EXPECT_EQ(Laws[0].first, "spring");
  EXPECT_EQ(Laws[1].first, "damper");
  EXPECT_EQ(Laws[2].first, "j2.force2");  // the coordinate is the joint's second item
  EXPECT_EQ(Laws[0].second, F->Law.get());

  TVXSimpleObject C(nullptr);
  C.ElAssign(&M, true);
  const auto Copied = C.GetLawHolders();
  ASSERT_EQ(Copied.size(), Laws.size());
  for (size_t I = 0; I < Laws.size(); ++I) {
    EXPECT_EQ(Copied[I].first, Laws[I].first);
    EXPECT_NE(Copied[I].second, Laws[I].second);
    EXPECT_EQ(Copied[I].second->Number, Laws[I].second->Number) << Laws[I].first;
  }
  ASSERT_EQ(C.AFrcs.Count(), 1);
  auto* CA = static_cast<TAFrc*>(C.AFrcs.Element(0));
  EXPECT_EQ(CA->RefBodyCode, A->RefBodyCode);
  EXPECT_EQ(CA->RefBodyCode, CA->RefBody->Number);  // the copied body took the source's number
  EXPECT_EQ(C.CountFictJoints(), 0);
}

}  // namespace
