#include "model/Topology.h"

#include <algorithm>
#include <cmath>

TTopologyCounts TopologyCounts;

namespace Topology {

namespace {

struct TSearch {
  std::vector<TNode>& Nodes;
  std::vector<TEdge>& Edges;

  bool Connects(const TEdge& J, int32_t A, int32_t B) const {
    return (J.Body1 == A && J.Body2 == B) || (J.Body1 == B && J.Body2 == A);
  }

  // The smallest weight among B's joints to A that may be tree joints; 0
  // when there is none below the edge bound.
  double EdgeWeight(int32_t A, int32_t B) const {
    double W = EdgeBound;
    for (int32_t I : Nodes[static_cast<size_t>(B)].AttachedJoints) {
      const TEdge& J = Edges[static_cast<size_t>(I)];
      if (J.NoTree || !Connects(J, A, B)) continue;
      W = std::min(W, J.Weight);
    }
    return W < EdgeBound ? W : 0;
  }

  void SettleBody(int32_t B) {
    TNode& N = Nodes[static_cast<size_t>(B)];
    N.Settled = true;
    const int32_t P = N.TreeParent;
    double Min = EdgeBound;
    for (const TEdge& J : Edges)
      if (!J.NoTree && Connects(J, P, B)) Min = std::min(Min, J.Weight);
    for (size_t I = 0; I < Edges.size(); ++I) {
      TEdge& J = Edges[I];
      if (J.NoTree || std::fabs(J.Weight - Min) >= Tolerance) continue;
      if (J.Body1 == P && J.Body2 == B) {
        J.Direction = 1;
      } else if (J.Body1 == B && J.Body2 == P) {
        J.Direction = -1;
      } else {
        continue;
      }
      J.Cut = false;
      N.TreeJoint = static_cast<int32_t>(I);
      break;
    }
    ExtendWelds(B);
  }

  // Bodies welded to B by a joint made as a default weld hang on B directly.
  void ExtendWelds(int32_t B) {
    const std::vector<int32_t> Attached = Nodes[static_cast<size_t>(B)].AttachedJoints;
    for (int32_t I : Attached) {
      TEdge& J = Edges[static_cast<size_t>(I)];
      if (I == Nodes[static_cast<size_t>(B)].TreeJoint || !J.DefaultWeld) continue;
      const int32_t O = J.Body2 == B ? J.Body1 : J.Body2;
      if (O <= 0 || Nodes[static_cast<size_t>(O)].Settled) continue;
      J.Cut = false;
      TNode& ON = Nodes[static_cast<size_t>(O)];
      ON.TreeJoint = I;
      ON.Settled = true;
      if (J.Body2 == B) J.Direction = -1;
      ExtendWelds(O);
    }
  }
};

}  // namespace

double BuildTree(std::vector<TNode>& Nodes, std::vector<TEdge>& Edges) {
  const int32_t Count = static_cast<int32_t>(Nodes.size());
  for (TNode& N : Nodes) N = TNode{};
  auto Valid = [&](int32_t B) { return B >= 0 && B < Count; };
  for (size_t I = 0; I < Edges.size(); ++I) {
    TEdge& J = Edges[I];
    J.Cut = true;
    J.Direction = 1;
    if (!Valid(J.Body1)) J.Body1 = -1;
    if (!Valid(J.Body2)) J.Body2 = -1;
    if (J.Body1 == J.Body2) continue;
    if (J.Body1 >= 0) Nodes[static_cast<size_t>(J.Body1)].AttachedJoints.push_back(static_cast<int32_t>(I));
    if (J.Body2 >= 0) Nodes[static_cast<size_t>(J.Body2)].AttachedJoints.push_back(static_cast<int32_t>(I));
  }
  TSearch S{Nodes, Edges};
  double Depth = 0;
  int32_t Current = 0;
  double D = 0;
  for (int32_t Pass = 1; Pass < Count; ++Pass) {
    int32_t Best = 0;
    double BestDist = Unreachable;
    for (int32_t B = 1; B < Count; ++B) {
      TNode& N = Nodes[static_cast<size_t>(B)];
      if (N.Settled || B == Current) continue;
      double W = S.EdgeWeight(Current, B);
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
    TNode& BN = Nodes[static_cast<size_t>(Best)];
    if (BN.TreeJoint >= 0 && Edges[static_cast<size_t>(BN.TreeJoint)].BodyJoint) {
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

namespace {

void Place(int32_t B, const std::vector<TEdge>& Edges, const std::vector<TEdgeTransform>& Transforms,
           std::vector<TPlacement>& Placements, std::vector<bool>& Placed) {
  const int32_t Count = static_cast<int32_t>(Placements.size());
  for (size_t I = 0; I < Edges.size(); ++I) {
    const TEdge& J = Edges[I];
    if (J.Cut || J.Body1 < 0 || J.Body2 < 0 || J.Body1 >= Count || J.Body2 >= Count || J.Body1 == J.Body2)
      continue;
    int32_t C;
    if (J.Direction == 1 && B == J.Body1)
      C = J.Body2;
    else if (J.Direction == -1 && B == J.Body2)
      C = J.Body1;
    else
      continue;
    if (C == 0 || Placed[static_cast<size_t>(C)]) continue;
    const TEdgeTransform& T = Transforms[I];
    const TPlacement& P = Placements[static_cast<size_t>(B)];
    TPlacement& Q = Placements[static_cast<size_t>(C)];
    if (B == 0) {
      TVector3 Pos = T.Translation;
      TMatrix3 Rot = T.Rotation;
      if (J.Direction == -1) {
        MatTransposeTo(Rot, T.Rotation);
        MatVecMulTo(Pos, Rot, T.Translation);
        VecNegate(Pos);
      }
      MatProductTo(Q.Rotation, T.FrameRotation, Rot);
      MatVecMulTo(Q.Position, T.FrameRotation, Pos);
      VecAdd(Q.Position, T.FramePosition);
    } else if (J.Direction == -1) {
      TMatrix3 Rt;
      MatTransposeTo(Rt, T.Rotation);
      MatProductTo(Q.Rotation, P.Rotation, Rt);
      TVector3 d;
      MatVecMulTo(d, Q.Rotation, T.Translation);
      VecDiffTo(Q.Position, P.Position, d);
    } else {
      TVector3 d;
      MatVecMulTo(d, P.Rotation, T.Translation);
      VecSumTo(Q.Position, P.Position, d);
      MatProductTo(Q.Rotation, P.Rotation, T.Rotation);
    }
    Placed[static_cast<size_t>(C)] = true;
    Place(C, Edges, Transforms, Placements, Placed);
  }
}

}  // namespace

void PlaceBodies(int32_t From, const std::vector<TEdge>& Edges, const std::vector<TEdgeTransform>& Transforms,
                 std::vector<TPlacement>& Placements) {
  if (From < 0 || From >= static_cast<int32_t>(Placements.size()) || Transforms.size() < Edges.size()) return;
  std::vector<bool> Placed(Placements.size(), false);
  Placed[0] = true;
  Placed[static_cast<size_t>(From)] = true;
  Place(From, Edges, Transforms, Placements, Placed);
}

}  // namespace Topology
