#include "model/Topology.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <unordered_map>
#include <utility>

#include "model/Body.h"
#include "model/Joints.h"
#include "model/SpecialJoints.h"
#include "model/VXObject.h"

TTopologyCounts TopologyCounts;

namespace Topology {

namespace {

struct TSearch {
  std::vector<TNode>& Nodes;
  std::vector<TEdge>& Edges;

  bool Connects(const TEdge& J, int32_t A, int32_t B) const {
    return (J.Body1 == A && J.Body2 == B) || (J.Body1 == B && J.Body2 == A);
  }

  // Settles B with the first joint (in list order) of least weight between B
  // and its tree parent; every such joint is among B's attached joints.
  void SettleBody(int32_t B) {
    TNode& N = Nodes[static_cast<size_t>(B)];
    N.Settled = true;
    const int32_t P = N.TreeParent;
    double Min = EdgeBound;
    for (int32_t I : N.AttachedJoints) {
      const TEdge& J = Edges[static_cast<size_t>(I)];
      if (!J.NoTree && Connects(J, P, B)) Min = std::min(Min, J.Weight);
    }
    for (int32_t I : N.AttachedJoints) {
      TEdge& J = Edges[static_cast<size_t>(I)];
      if (J.NoTree || std::fabs(J.Weight - Min) >= Tolerance) continue;
      if (J.Body1 == P && J.Body2 == B) {
        J.Direction = 1;
      } else if (J.Body1 == B && J.Body2 == P) {
        J.Direction = -1;
      } else {
        continue;
      }
      J.Cut = false;
      N.TreeJoint = I;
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
    if (J.Body1 >= 0)
      Nodes[static_cast<size_t>(J.Body1)].AttachedJoints.push_back(static_cast<int32_t>(I));
    if (J.Body2 >= 0)
      Nodes[static_cast<size_t>(J.Body2)].AttachedJoints.push_back(static_cast<int32_t>(I));
  }
  TSearch S{Nodes, Edges};
  // The bodies not yet settled by their distance, the lowest body number
  // first among equal distances; an entry whose distance has since been
  // lowered, or whose body has been settled, is passed over.
  using TEntry = std::pair<double, int32_t>;
  std::priority_queue<TEntry, std::vector<TEntry>, std::greater<TEntry>> Queue;
  // Per neighbour of the current body: the least weight of the joints
  // between them that may be tree joints.
  std::vector<double> Least(Nodes.size(), EdgeBound);
  std::vector<int32_t> Reached;
  double Depth = 0;
  int32_t Current = 0;
  double D = 0;
  for (int32_t Pass = 1; Pass < Count; ++Pass) {
    Reached.clear();
    for (int32_t I : Nodes[static_cast<size_t>(Current)].AttachedJoints) {
      const TEdge& J = Edges[static_cast<size_t>(I)];
      if (J.NoTree) continue;
      const int32_t O = J.Body1 == Current ? J.Body2 : J.Body1;
      if (O < 1 || Nodes[static_cast<size_t>(O)].Settled) continue;
      double& L = Least[static_cast<size_t>(O)];
      if (L == EdgeBound) Reached.push_back(O);
      L = std::min(L, J.Weight);
    }
    for (int32_t O : Reached) {
      double& L = Least[static_cast<size_t>(O)];
      const double W = L < EdgeBound ? L : 0;
      L = EdgeBound;
      TNode& N = Nodes[static_cast<size_t>(O)];
      if (W > Tolerance && D + W < N.TreeDistance) {
        N.TreeDistance = D + W;
        N.TreeParent = Current;
        Queue.emplace(N.TreeDistance, O);
      }
    }
    int32_t Best = 0;
    double BestDist = Unreachable;
    while (!Queue.empty()) {
      const TEntry E = Queue.top();
      const TNode& N = Nodes[static_cast<size_t>(E.second)];
      if (N.Settled || E.first != N.TreeDistance) {
        Queue.pop();
        continue;
      }
      if (E.first < Unreachable) {
        Best = E.second;
        BestDist = E.first;
        Queue.pop();
      }
      break;
    }
    if (Best == 0) break;  // nothing more is reachable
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

// Places the children of B along the joints that are not cut, in list
// order, each child's own children before the next; Attached holds each
// node's joints in list order.
void Place(int32_t B, const std::vector<TEdge>& Edges,
           const std::vector<std::vector<int32_t>>& Attached,
           const std::vector<TEdgeTransform>& Transforms, std::vector<TPlacement>& Placements,
           std::vector<bool>& Placed) {
  for (int32_t K : Attached[static_cast<size_t>(B)]) {
    const size_t I = static_cast<size_t>(K);
    const TEdge& J = Edges[I];
    if (J.Cut) continue;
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
    Place(C, Edges, Attached, Transforms, Placements, Placed);
  }
}

}  // namespace

void PlaceBodies(int32_t From, const std::vector<TEdge>& Edges,
                 const std::vector<TEdgeTransform>& Transforms,
                 std::vector<TPlacement>& Placements) {
  if (From < 0 || From >= static_cast<int32_t>(Placements.size()) ||
      Transforms.size() < Edges.size())
    return;
  const int32_t Count = static_cast<int32_t>(Placements.size());
  // Each node's joints between two different nodes, in list order.
  std::vector<std::vector<int32_t>> Attached(Placements.size());
  for (size_t I = 0; I < Edges.size(); ++I) {
    const TEdge& J = Edges[I];
    if (J.Body1 < 0 || J.Body2 < 0 || J.Body1 >= Count || J.Body2 >= Count || J.Body1 == J.Body2)
      continue;
    Attached[static_cast<size_t>(J.Body1)].push_back(static_cast<int32_t>(I));
    Attached[static_cast<size_t>(J.Body2)].push_back(static_cast<int32_t>(I));
  }
  std::vector<bool> Placed(Placements.size(), false);
  Placed[0] = true;
  Placed[static_cast<size_t>(From)] = true;
  Place(From, Edges, Attached, Transforms, Placements, Placed);
}

}  // namespace Topology

// ---------------------------------------------------------------------------
// The model's analysis and placement

namespace {

// The joint links outside its model object and is no own connection there.
bool IsForeignLink(TJoint* J) {
  if (!J->IsExternalLink()) return false;
  auto* M = dynamic_cast<TVXSimpleObject*>(TBasicElement::GetModelObject(J));
  return M == nullptr || !IsOwnLinkConnection(M, J);
}

// Step of the analysis that gives every joint its tree weight and counts.
void PrepareJoint(TJoint* J) {
  J->CoordCount = 0;
  J->SetCut(true);
  J->Direction = 1;
  J->TreeCoordCount = 0;
  J->Weight = Topology::DefaultWeight;
  J->ExtraCoords = 0;
  J->DrivenCount = 0;
  J->CutConstraints = 0;
  // The chain is counted as it stands: the transformations that a joint
  // puts off are not made here (a large model's joints would each get six).
  if (TGeneralizedJoint* G = J->ChainAsIs()) {
    const TGeneralizedJoint::TTransformCounts T = G->TransformCounts();
    if (T.Items > 0) J->Weight = Topology::TransformBaseWeight + T.Variable;
    J->CoordCount = T.Variable;
    J->DrivenCount = T.Driven;
    if (std::fabs(J->GivenWeight) > Topology::Tolerance) J->Weight = std::fabs(J->GivenWeight);
    J->TreeCoordCount = J->CoordCount;
    J->CutConstraints = 6;
  } else if (auto* F = dynamic_cast<TFictJoint*>(J->Data.get());
             F != nullptr && J->Kind == JointType::Fict) {
    J->CoordCount = Topology::FictCoordinates;
    J->Weight = J->GivenWeight > Topology::Tolerance ? J->GivenWeight : Topology::FictWeight;
    J->CutConstraints = F->CutConstraintCount();
    J->TreeCoordCount = Topology::FictCoordinates;
  } else if (J->Kind == JointType::Rod && J->Data != nullptr) {
    J->CutConstraints = 1;
  }
}

// The model's own joints in the order of its joint index (the object's own,
// then those of its subsystems that are not included as whole models).
void CollectOwnJoints(const TVXSimpleObject* Model, std::vector<TObject*>& Out) {
  const TList1* L = Model->GetList(ElementKind::Joints, false);
  if (L != nullptr)
    for (int32_t I = 0; I < L->Count(); ++I) Out.push_back(static_cast<TObject*>(L->Get(I)));
  for (auto& [Obj, Kind] : Model->SubsystemObjects())
    if (Kind != 1) CollectOwnJoints(Obj, Out);
}

}  // namespace

void AnalyzeTopology(TVXSimpleObject* Model, bool UseAllBodies) {
  const TList1& BodyList = UseAllBodies ? Model->AllBodies : Model->BodyIndexList;
  if (BodyList.Count() == 0) {
    // No tree: the counts of the model analysed before must not stand for
    // this one's.
    TopologyCounts = TTopologyCounts{};
    Model->TreeDepth = 0;
    return;
  }
  std::vector<TBody*> Bodies{Base0};
  for (void* P : BodyList) Bodies.push_back(static_cast<TBody*>(static_cast<TBasicElement*>(P)));
  // A body's node: the first place it holds in the list.
  std::unordered_map<const TBody*, int32_t> NodeNumbers;
  NodeNumbers.reserve(Bodies.size());
  for (size_t I = 0; I < Bodies.size(); ++I)
    NodeNumbers.emplace(Bodies[I], static_cast<int32_t>(I));
  auto NodeOf = [&](const TBody* B) -> int32_t {
    if (B == nullptr || B == External) return -1;
    const auto It = NodeNumbers.find(B);
    return It != NodeNumbers.end() ? It->second : -1;
  };
  std::vector<TJoint*> Joints;
  for (void* P : Model->AllJoints)
    if (auto* J = dynamic_cast<TJoint*>(static_cast<TBasicElement*>(P))) Joints.push_back(J);
  std::vector<Topology::TEdge> Edges(Joints.size());
  for (size_t I = 0; I < Joints.size(); ++I) {
    TJoint* J = Joints[I];
    PrepareJoint(J);
    Topology::TEdge& E = Edges[I];
    E.Body1 = NodeOf(J->Body1);
    E.Body2 = NodeOf(J->GetBody2());
    E.Weight = J->Weight;
    E.NoTree = J->Kind == JointType::Rod || J->Kind == JointType::Cont || IsForeignLink(J);
    E.DefaultWeld = J->DefaultWeld;
    E.BodyJoint = J->IsBodyJoint;
  }
  std::vector<Topology::TNode> Nodes(Bodies.size());
  Model->TreeDepth = Topology::BuildTree(Nodes, Edges);
  for (size_t I = 0; I < Joints.size(); ++I) {
    Joints[I]->SetCut(Edges[I].Cut);
    Joints[I]->Direction = Edges[I].Direction;
  }
  for (size_t I = 1; I < Bodies.size(); ++I) {
    TBody* B = Bodies[I];
    const Topology::TNode& N = Nodes[I];
    B->TreeDistance = N.TreeDistance;
    B->TreeParent = N.TreeParent >= 0 ? Bodies[static_cast<size_t>(N.TreeParent)] : nullptr;
    B->Settled = N.Settled;
    B->TreeJoint = N.TreeJoint >= 0
                       ? static_cast<TBasicElement*>(Joints[static_cast<size_t>(N.TreeJoint)])
                       : nullptr;
    B->AttachedJoints = std::make_unique<TList1>();
    for (int32_t K : N.AttachedJoints)
      B->AttachedJoints->Add(static_cast<TBasicElement*>(Joints[static_cast<size_t>(K)]));
  }

  // Counts over the model's own joints.
  TTopologyCounts C;
  std::vector<TObject*> Own;
  CollectOwnJoints(Model, Own);
  for (TObject* P : Own) {
    auto* J = dynamic_cast<TJoint*>(P);
    if (J == nullptr) continue;
    if (!J->IsFreeCut()) {
      if (TGeneralizedJoint* G = J->ChainAsIs()) {
        const TGeneralizedJoint::TTransformCounts T = G->TransformCounts();
        if (T.Items > 0) J->Weight = 0;
        C.TranslationTransforms += T.Translations;
        C.RotationTransforms += T.Rotations;
        C.VariableRotations += T.VariableRotations;
        C.LinearizableVariables += T.LinearizableVariables;
        C.LinearizableRotations += T.LinearizableRotations;
        C.LawVariables += T.LawVariables;
      } else if (auto* F = dynamic_cast<TFictJoint*>(J->Data.get());
                 F != nullptr && J->Kind == JointType::Fict) {
        J->CoordCount = F->CoordinateCount();
        J->TreeCoordCount = J->CoordCount;
        if (!J->Cut) ++C.FictInTree;
      } else if (J->Kind == JointType::Rod && J->Data != nullptr) {
        ++C.RodJoints;
      }
    }
    C.TotalCoordinates += J->CoordCount + J->ExtraCoords;
    C.DrivenTransforms += J->DrivenCount;
    if (!J->Cut)
      C.TreeCoordinates += J->CoordCount;
    else if (IsForeignLink(J))
      ++C.ForeignCutLinks;
    else
      C.CutConstraintCount += J->CutConstraints;
  }
  TopologyCounts = C;
}

void UpdateJointTransforms(TVXSimpleObject* Model, TBasicElement* Joints) {
  if (Joints != nullptr) {
    if (auto* J = dynamic_cast<TJoint*>(Joints)) J->ComposeInitialTransform();
  } else {
    AnalyzeTopology(Model, true);
    for (void* P : Model->AllJoints)
      if (auto* J = dynamic_cast<TJoint*>(static_cast<TBasicElement*>(P)))
        J->ComposeInitialTransform();
  }
  PlaceModelBodies(Model);
}

namespace {

// The model object whose lists hold the element: the object of an included
// subsystem for its own joints (GetModelObject answers the object whose file
// holds it, the root for an included subsystem), whose placement is the
// frame of the joint's points on Base0.
TVXObject* HoldingModelObject(TBasicElement* Element) {
  for (TBasicElement* E = Element->Owner; E != nullptr; E = E->Owner)
    if (E->IsModelObject()) return dynamic_cast<TVXObject*>(E);
  return nullptr;
}

}  // namespace

void PlaceModelBodies(TVXSimpleObject* Model) {
  std::vector<TBody*> Bodies{Base0};
  std::vector<TJoint*> Joints;
  // A body's node: numbered in the order the joints first name it.
  std::unordered_map<const TBody*, int32_t> NodeNumbers{{Base0, 0}};
  auto NodeOf = [&](TBody* B) -> int32_t {
    if (B == nullptr || B == External) return -1;
    const auto [It, Added] = NodeNumbers.emplace(B, static_cast<int32_t>(Bodies.size()));
    if (Added) Bodies.push_back(B);
    return It->second;
  };
  for (void* P : Model->AllJoints)
    if (auto* J = dynamic_cast<TJoint*>(static_cast<TBasicElement*>(P))) Joints.push_back(J);
  std::vector<Topology::TEdge> Edges(Joints.size());
  std::vector<Topology::TEdgeTransform> T(Joints.size());
  for (size_t I = 0; I < Joints.size(); ++I) {
    TJoint* J = Joints[I];
    Edges[I].Body1 = NodeOf(J->Body1);
    Edges[I].Body2 = NodeOf(J->GetBody2());
    Edges[I].Cut = J->Cut;
    Edges[I].Direction = J->Direction;
    T[I].Translation = J->Translation;
    T[I].Rotation = J->Rotation;
    if (TVXObject* M = HoldingModelObject(J)) {
      T[I].FramePosition = M->Position;
      T[I].FrameRotation = M->Rotation;
    }
  }
  std::vector<Topology::TPlacement> P(Bodies.size());
  for (size_t I = 0; I < Bodies.size(); ++I) {
    P[I].Position = Bodies[I]->Position;
    P[I].Rotation = Bodies[I]->Rotation;
  }
  Topology::PlaceBodies(0, Edges, T, P);
  for (size_t I = 1; I < Bodies.size(); ++I) {
    Bodies[I]->Position = P[I].Position;
    Bodies[I]->Rotation = P[I].Rotation;
  }
}

// ---------------------------------------------------------------------------
// Joint questions of the model object

int32_t TVXSimpleObject::CountFictJoints() const {
  int32_t N = 0;
  const int32_t Count = ElementCount(ElementKind::Joints, false);
  for (int32_t I = 0; I < Count; ++I) {
    auto* J = dynamic_cast<TJoint*>(ElementByIndex(I, ElementKind::Joints, false));
    if (J != nullptr && J->Kind == JointType::Fict && !J->Cut) ++N;
  }
  return N;
}

namespace {

// Removes the free cut joints of the Joints lists of Model and of every
// subsystem object below it; collects the objects that lost one.
void RemoveFreeCutJointsOf(TVXSimpleObject* Model, std::vector<TVXSimpleObject*>& Changed) {
  bool Removed = false;
  for (int32_t I = Model->Joints.Count() - 1; I >= 0; --I) {
    auto* J = dynamic_cast<TJoint*>(Model->Joints.Element(I));
    if (J == nullptr || !J->IsFreeCut()) continue;
    // The bodies' lists of attached joints must not keep the destroyed joint.
    for (TBody* B : {J->Body1, J->Body2, J->GetBody2()})
      if (B != nullptr && B->AttachedJoints) B->AttachedJoints->Remove(J);
    Model->Joints.Delete(I);
    Removed = true;
  }
  if (Removed) Changed.push_back(Model);
  for (auto& [Obj, Kind] : Model->SubsystemObjects()) RemoveFreeCutJointsOf(Obj, Changed);
}

}  // namespace

void TVXSimpleObject::RemoveFreeCutJoints() {
  std::vector<TVXSimpleObject*> Changed;
  RemoveFreeCutJointsOf(this, Changed);
  // Innermost objects were collected last: rebuild from there up to the root.
  for (auto It = Changed.rbegin(); It != Changed.rend(); ++It) {
    TVXObject* O = *It;
    while (O != nullptr) {
      if (auto* S = dynamic_cast<TVXSimpleObject*>(O)) S->UpdateLists(false);
      O = O->OwnerObject();
    }
  }
  UpdateLists(false);
}
