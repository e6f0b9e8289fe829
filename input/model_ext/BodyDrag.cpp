/*
 * Moves a body by changing the joint coordinates between it and the base until a point on the body
 * comes as near as it can to a target. SetDragAnchor comes first, then BeginDrag for each new
 * target: it collects pointers to the coordinates, lets the search write trial values through
 * them, and leaves the best ones in place. The start values stay in the body's SavedCoordinates,
 * from which ApplySavedCoordinates puts them back. The rest places a body through its own joint
 * and finds a body that has one.
 */
#include "input/model_ext/BodyDrag.h"

#include <cmath>
#include <set>

#include "foundation/Rotations.h"
#include "input/model_ext/ModelEdits.h"
#include "model/Body.h"
#include "model/Joints.h"
#include "model/Topology.h"
#include "optimisation/methods/OptimizationMethod.h"

namespace {

void ReleaseCollection(TBody* Body) {
  Body->DragCoordinates.clear();
  Body->DragJoints.clear();
}

// Composes the collected joints and places the bodies of the model that
// holds the body's equations.
void UpdateDragJoints(TBody* Body) {
  // The joints come first, since the bodies are placed from the transforms composed here.
  for (TBasicElement* E : Body->DragJoints)
    if (auto* J = dynamic_cast<TJoint*>(E)) J->ComposeInitialTransform();
  if (auto* M = dynamic_cast<TVXSimpleObject*>(TBasicElement::GetModelObject(Body)))
    PlaceModelBodies(M);
}

}  // namespace

void SetDragAnchor(TBody* Body, const TVector3& Point) {
  TVector3 D{Point.x - Body->Position.x, Point.y - Body->Position.y, Point.z - Body->Position.z};
  // Turns the offset back into body axes, the reverse of BodyPointToGlobal. With no rotation and
  // Position (1,0,0), the point (3,0,0) is stored as (2,0,0).
  Body->DragAnchor = MatVecMul(Body->Rotation, D, true);
  // An empty list is what makes the next BeginDrag record new start values.
  Body->SavedCoordinates.clear();
}

void GetDragCoordinates(TGeneralizedJoint* Data, std::vector<double*>& List) {
  const bool Free = Data->IsFree();
  for (int32_t i = 0; i < Data->Count(); ++i) {
    TET* T = Data->Item(i);
    if (!T->Active || !T->IsCoordinate()) continue;
    if (Free && T->Type != ETType::tv) continue;
    // The address is stored, not the value, so a write through the list changes the joint itself.
    if (TETGeneral* G = T->General()) List.push_back(&G->Coord0);
  }
}

void CollectDragCoordinates(TBody* Body, bool FirstOnly) {
  ReleaseCollection(Body);
  TBody* B = Body;
  while (B != nullptr && B != Base0) {
    auto* J = dynamic_cast<TJoint*>(B->TreeJoint);
    // The limit is tested between joints, so the list can pass 6: with 5 collected, a joint adding
    // 3 makes 8.
    if (J == nullptr || Body->DragCoordinates.size() >= 6) break;
    if (TGeneralizedJoint* G = J->Chain()) GetDragCoordinates(G, Body->DragCoordinates);
    Body->DragJoints.push_back(J);
    if (FirstOnly && J->CoordinateCount(false) > 0) break;
    TBody* Next = J->Body1;
    // Crosses to the body at the other end of the joint. If that end is Base0, GetBody2 gives B
    // again and the walk ends below.
    if (Next == nullptr || Next == Base0 || Next == B) Next = J->GetBody2();
    if (Next == B) break;
    B = Next;
  }
}

double DragDistance(TBody* Body, const std::vector<double>& X) {
  for (size_t i = 0; i < X.size() && i < Body->DragCoordinates.size(); ++i)
    *Body->DragCoordinates[i] = X[i];
  UpdateDragJoints(Body);
  const TVector3 P = BodyPointToGlobal(Body, Body->DragAnchor);
  const double dx = P.x - Body->DragTarget.x, dy = P.y - Body->DragTarget.y,
               dz = P.z - Body->DragTarget.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void BeginDrag(TBody* Body, const TVector3& Target, bool FirstOnly) {
  CollectDragCoordinates(Body, FirstOnly);
  Body->DragTarget = Target;
  if (!Body->DragCoordinates.empty()) {
    TOptDoubleArray Start;
    for (double* C : Body->DragCoordinates) Start.push_back(*C);
    // Later steps of the same drag keep the first values, so a cancel goes back to where the drag
    // began, not to the last step.
    if (Body->SavedCoordinates.empty()) Body->SavedCoordinates = Start;
    const TOptDoubleArray Steps(Start.size(), 0.01);
    const TRestrictionArray Free(Start.size());
    THookJeevesMethod_Modification2 H(&Start, Steps, Free);
    H.Mode = 0;
    H.OnEvaluate = [Body](const TOptDoubleArray& X, double& V) { V = DragDistance(Body, X); };
    H.Execute();
    // The last point tried need not be the best one, so the joints and bodies are placed once
    // more.
    DragDistance(Body, H.BestPoint());
  }
  ReleaseCollection(Body);
}

void ApplySavedCoordinates(TBody* Body) {
  // A list that is already filled is used as it is and left to its owner; otherwise one is
  // collected and released here.
  const bool Running = !Body->DragCoordinates.empty();
  if (!Running) CollectDragCoordinates(Body, false);
  // The full walk visits joints in the same order as a FirstOnly walk, so values saved by either
  // match from the front: 1 saved value goes to the first of 4 coordinates. With fewer coordinates
  // than values nothing is written.
  if (Body->DragCoordinates.size() >= Body->SavedCoordinates.size()) {
    for (size_t i = 0; i < Body->SavedCoordinates.size(); ++i)
      *Body->DragCoordinates[i] = Body->SavedCoordinates[i];
    UpdateDragJoints(Body);
  }
  if (!Running) ReleaseCollection(Body);
  Body->SavedCoordinates.clear();
}

void RestoreCoordinates(TBody* Body, const std::vector<double>& Values, const TVector3& Position) {
  if (Values.empty()) {
    SetJointPosition(Body, Position);
    if (auto* M = dynamic_cast<TVXSimpleObject*>(TBasicElement::GetModelObject(Body)))
      M->UpdateJointTransforms(nullptr);
    return;
  }
  Body->SavedCoordinates = Values;
  ApplySavedCoordinates(Body);
}

void SetBodyJointAngles(TBody* Body, const TMatrix3& Matrix) {
  auto* J = dynamic_cast<TJoint*>(Body->BodyJoint.get());
  if (J == nullptr || !BodyJointServices.SetInitial) return;
  double A[3];
  MatrixToAngles(Matrix, 1, A[0], A[1], A[2]);
  // The angles go to coordinates 4, 5 and 6, converted from radians: pi/2 is passed as 90.
  for (int32_t k = 0; k < 3; ++k) BodyJointServices.SetInitial(J, 4 + k, A[k] * 180 / M_PI);
  J->ComposeInitialTransform();
}

namespace {

// Searches depth first; Visited keeps closed loops of joints from recursing forever. A body whose
// own joint is cut is searched through, not returned.
TBody* ChainRoot(TBody* B, std::set<TBody*>& Visited) {
  Visited.insert(B);
  if (auto* Own = dynamic_cast<TJoint*>(B->BodyJoint.get()); Own != nullptr && !Own->Cut) return B;
  if (!B->AttachedJoints) return nullptr;
  for (void* P : *B->AttachedJoints) {
    auto* J = dynamic_cast<TJoint*>(static_cast<TBasicElement*>(P));
    if (J == nullptr || J->DefaultWeld) continue;
    TBody* Found = nullptr;
    for (TBody* N : {J->Body1, J->GetBody2()})
      if (N != nullptr && N != Base0 && Visited.count(N) == 0) Found = ChainRoot(N, Visited);
    if (Found != nullptr) return Found;
  }
  return nullptr;
}

}  // namespace

TBody* FindChainRootBody(TBody* Body) {
  if (Body == nullptr || Body == Base0) return nullptr;
  std::set<TBody*> Visited;
  return ChainRoot(Body, Visited);
}

TVector3 BodyPointToGlobal(const TBody* Body, const TVector3& P) {
  TVector3 Q = MatVecMul(Body->Rotation, P);
  return {Q.x + Body->Position.x, Q.y + Body->Position.y, Q.z + Body->Position.z};
}
