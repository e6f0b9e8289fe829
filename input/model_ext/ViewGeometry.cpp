/*
 * Computes points, directions and arrows for showing a model: the vertex nearest to a point, axes
 * and normals of force elements, and the radii of a gear pair. Points and directions kept in a
 * body's frame are rotated into the global frame, and points are then moved by the body's
 * position. The arrow functions fill a vector stored in the element itself and return its address,
 * or nullptr when there is nothing to show.
 */
#include "input/model_ext/ViewGeometry.h"

#include <cmath>

#include "foundation/Parser.h"
#include "graphics3d/elements/GraphicElement.h"
#include "model/Body.h"
#include "model/CamSpring.h"
#include "model/Contacts.h"
#include "model/GraphicObject.h"
#include "model/SFrcData.h"
#include "model/VXObject.h"

namespace {

TVector3 Add(const TVector3& A, const TVector3& B) { return {A.x + B.x, A.y + B.y, A.z + B.z}; }
TVector3 Sub(const TVector3& A, const TVector3& B) { return {A.x - B.x, A.y - B.y, A.z - B.z}; }
TVector3 Scale(const TVector3& A, double S) { return {A.x * S, A.y * S, A.z * S}; }
double Dot(const TVector3& A, const TVector3& B) { return A.x * B.x + A.y * B.y + A.z * B.z; }
double Length(const TVector3& A) { return std::sqrt(Dot(A, A)); }
TVector3 Cross(const TVector3& A, const TVector3& B) {
  return {A.y * B.z - A.z * B.y, A.z * B.x - A.x * B.z, A.x * B.y - A.y * B.x};
}
// The unit vector; false for a zero vector.
bool Unit(const TVector3& A, TVector3& U) {
  // Written as a negated comparison so that a NaN length is refused too. U is left untouched on
  // failure.
  const double L = Length(A);
  if (!(L > 0)) return false;
  U = Scale(A, 1 / L);
  return true;
}

bool RealBody(const TBody* B) { return B != nullptr && B != Base0 && B != External; }

TVector3 AttachPoint(const TBiLinkElement* L, int32_t Which) {
  TVector3 V;
  L->GetAttachVector(Which, V);
  return V;
}

TAVector* SetArrow(TAVector& A, const TVector3& Origin, const TVector3& Direction, int32_t Colour) {
  A.Origin = Origin;
  A.Vector = Direction;
  A.SetColor(Colour);
  return &A;
}

// The body of a two-body force for Which: 1 the first, 2 the effective second.
TBody* ForceBody(const TBiLinkElement* F, int32_t Which) {
  // Any Which other than 1 means the second body, so callers check the range themselves.
  if (F == nullptr) return nullptr;
  TBody* B = Which == 1 ? F->Body1 : F->GetBody2();
  return RealBody(B) ? B : nullptr;
}

}  // namespace

// A distance of 1e20 stands for no vertex, with Q equally far away.
double NearestVertex(const TGraphicElement* Element, const TVector3& P, TVector3& Q) {
  Q = {1e20, 1e20, 1e20};
  if (Element == nullptr || !Element->Mesh) return 1e20;
  return double(Element->NearestSnapPoint(P, Q));
}

bool NearestPointOnElement(const TVisualElement* Element, const TVector3& P, TVector3& Q) {
  if (Element == nullptr || Element->GraphicIndex < 0) return false;
  auto* M = dynamic_cast<TVXObject*>(Element->Owner);
  if (M == nullptr || Element->GraphicIndex >= M->GraphicObjects.Count()) return false;
  const TInpGraphicObject* G = M->GraphicObjects.Object(Element->GraphicIndex);
  // Takes P into the object's own frame, where the element vertices are; the found point is turned
  // back the same way at the end.
  const TVector3 Po = MatVecMul(G->Rotation, Sub(P, G->Position), true);
  double Best = 1e20;
  TVector3 BestQ{1e20, 1e20, 1e20};
  for (const auto& E : G->Elements) {
    TVector3 C;
    const double D = NearestVertex(E.get(), Po, C);
    if (D < Best) Best = D, BestQ = C;
  }
  // If no element improved on the start value, BestQ is still (1e20, 1e20, 1e20) with length about
  // 1.7e20, and Q stays unchanged.
  if (!(Length(BestQ) < 1e20)) return false;
  Q = Add(MatVecMul(G->Rotation, BestQ), G->Position);
  return true;
}

TVector3 ElementToObject(const TGraphicElement* Element, const TVector3& P) {
  return Add(Element->Origin, MatVecMul(Element->Rotation, P));
}

void SetElementShift(TGraphicElement* Element, const TVector3& P) { Element->MoveTo(P); }

// N must be a unit vector. V = (1, 2, 3) and N = (0, 0, 1) give (1, 2, 0), but N = (0, 0, 2) would
// give z = -9.
TVector3 PlaneProjection(const TVector3& V, const TVector3& N) {
  return Sub(V, Scale(N, Dot(N, V)));
}

TVector3 GlobalBodyPoint(const TBody* Body, const TVector3& P) {
  return Add(Body->Position, MatVecMul(Body->Rotation, P));
}

// The axis is rotated but not normalized, so the arrow keeps the length of E1 or E2.
TAVector* ShowAxis(TGearingFRC* Gear, int32_t Which) {
  TBody* B = ForceBody(Gear->Force, Which);
  if (B == nullptr || (Which != 1 && Which != 2)) return nullptr;
  const TVector3& E = Which == 1 ? Gear->E1 : Gear->E2;
  return SetArrow(Gear->Vector, GlobalBodyPoint(B, AttachPoint(Gear->Force, Which)),
                  MatVecMul(B->Rotation, E), ArrowRed);
}

TAVector* ShowAxis(TCamForce* Cam, int32_t Which) {
  TBody* B = ForceBody(Cam->Force, Which);
  TVector3 E;
  if (B == nullptr || (Which != 1 && Which != 2) || !Unit(Which == 1 ? Cam->E1 : Cam->E2, E))
    return nullptr;
  return SetArrow(Cam->Vector, GlobalBodyPoint(B, AttachPoint(Cam->Force, Which)),
                  MatVecMul(B->Rotation, E), Which == 1 ? ArrowRed : ArrowBlue);
}

TAVector* ShowAxis(TComboFriction* Friction, int32_t Which) {
  TBody* B1 = ForceBody(Friction->Force, 1);
  TVector3 E;
  if (B1 == nullptr || (Which != 1 && Which != 2) ||
      !Unit(Which == 1 ? Friction->E : Friction->EF, E))
    return nullptr;
  TBody* B2 = Friction->Force->GetBody2();
  // The arrow starts on the first body, but its direction may be given in the second body's frame.
  // Base0 is accepted as that frame; a missing or External second body falls back to the first.
  const TBody* R = Friction->SC1 || B2 == nullptr || B2 == External ? B1 : B2;
  return SetArrow(Friction->Vector, GlobalBodyPoint(B1, AttachPoint(Friction->Force, 1)),
                  MatVecMul(R->Rotation, E), Which == 1 ? ArrowRed : ArrowBlue);
}

TAVector* ShowNormal(TContPlaneCircle* Contact) {
  TBody* B = ForceBody(Contact->Force, 1);
  if (B == nullptr) return nullptr;
  return SetArrow(Contact->NormalVector, GlobalBodyPoint(B, Contact->SphereCenter),
                  MatVecMul(B->Rotation, Contact->CircleNormal), ArrowBlue);
}

void UpdateRadii(TGearingFRC* Gear) {
  // Zero radii mean undetermined, and every early return below leaves them so.
  Gear->Value1 = Gear->Value2 = 0;
  TBody* B1 = ForceBody(Gear->Force, 1);
  TBody* B2 = ForceBody(Gear->Force, 2);
  if (B1 == nullptr || B2 == nullptr) return;
  TIdentifierList* Ids =
      Gear->Force->Owner != nullptr ? Gear->Force->Owner->GetIdentifierList() : nullptr;
  const double Ratio = EvaluateText(Ids, Gear->gearratio);
  if (!(std::fabs(Ratio) > 0) || !std::isfinite(Ratio)) return;
  // k is the second radius over the first; the sign of the ratio plays no part.
  const double k = 1 / std::fabs(Ratio);
  const TVector3 d = Sub(GlobalBodyPoint(B2, AttachPoint(Gear->Force, 2)),
                         GlobalBodyPoint(B1, AttachPoint(Gear->Force, 1)));
  const TVector3 e1 = MatVecMul(B1->Rotation, Gear->E1);
  const TVector3 e2 = MatVecMul(B2->Rotation, Gear->E2);
  double r1 = 0;
  // This is the gear's own flag, not the External body.
  if (Gear->External) {
    TVector3 b, c, f;
    // A zero vector here (d along e1, e1 along b) leaves the radii 0.
    if (!Unit(Cross(d, e1), b) || !Unit(Cross(e1, b), c) || !Unit(Cross(b, e2), f)) return;
    // c and f are the radius directions, perpendicular to each axis. Taking d as r1 along c plus
    // r1 * k along f and multiplying by d gives the formula for r1. Parallel axes 3 apart with k =
    // 2 give s = 3, t = -3, Den = 9, so the radii are 1 and 2.
    const double s = std::fabs(Dot(c, d)), t = -std::fabs(Dot(f, d));
    const double Den = s - t * k;
    if (!(std::fabs(Den) > 0)) return;
    r1 = Dot(d, d) / Den;
  } else if (k > 1) {
    // Here the distance is the difference of the radii: 3 with k = 2 gives 3 and 6. Equal radii, k
    // = 1, have no solution.
    r1 = Length(d) / (k - 1);
  } else if (k < 1) {
    r1 = Length(d) / (1 - k);
  } else {
    return;
  }
  if (!std::isfinite(r1)) return;
  Gear->Value1 = r1;
  Gear->Value2 = r1 * k;
}
