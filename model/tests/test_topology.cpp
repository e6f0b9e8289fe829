#include "model/Topology.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/JointTransforms.h"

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
  EXPECT_TRUE(Edges[2].Cut);   // the coupler is reached through the crank first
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
  EXPECT_TRUE(Edges[2].Cut);   // body 3 takes the lighter joint to Base0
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

TEST(TopologyPlacement, ChainIsPlacedAlongItsJoints) {
  // Base0 -J0-> 1 -J1-> 2, and 3 placed through J2 given from 3 to 2.
  std::vector<TNode> Nodes(4);
  std::vector<TEdge> Edges{Edge(0, 1), Edge(1, 2), Edge(3, 2)};
  BuildTree(Nodes, Edges);
  ASSERT_EQ(Edges[2].Direction, -1);
  std::vector<TEdgeTransform> T(3);
  T[0].Translation = {1, 0, 0};
  T[0].Rotation = Rz(M_PI / 2);
  T[0].FramePosition = {0, 0, 5};          // the frame of the model object holding J0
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
