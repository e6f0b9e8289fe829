/*
 * Computes the loads that linear springs and dampers, springs with one main axis and
 * library-defined external forces put on a pair of bodies. For the first two, Prepare turns the
 * model's texts and values into numbers, and Evaluate measures the displacement of the bodies from
 * the neutral placement, applies the stiffness in body-1 axes and converts the result.
 * PlaceSecondPoint needs the neutral point read by Prepare, and later calls of Prepare put the
 * placed point back. External forces come ready-made from a library call that receives the
 * subsystem's coordinates and velocities.
 */
#include "sim/binding/LinearForceElements.h"

#include <cmath>

#include "foundation/NumUtils.h"
#include "foundation/Parser.h"
#include "model/CamSpring.h"
#include "model/LinearForces.h"
#include "model/ModelEvaluator.h"
#include "model/Points.h"
#include "model/SFrcData.h"
#include "sim/binding/Dispatch.h"
#include "sim/binding/ElementKeys.h"
#include "sim/binding/ElementServices.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimBodies.h"
#include "sim/binding/SimMath.h"

using namespace simmath;

namespace {

bool AnyNonZero(const std::array<double, 9>& m) {
  double s = 0;
  // Magnitudes are summed, so entries such as 5 and -5 do not cancel.
  for (double x : m) s += std::fabs(x);
  return s > 0;
}

// Point 2 of E where Ro2, fixed on body 1 (body-1 axes), lies at the
// present positions of the bodies: a2 = A2 (r1 + A1^T Ro2 - r2). The model
// element Link takes it as the coordinate texts of its connection point, or
// as its point-2 texts and evaluated point.
TVec3 PlaceSecondPointOf(TSimBiLinkElement& E, const TVec3& Ro2, TBiLinkElement* Link) {
  // P is the neutral point in common axes. Without a body 1, its axes are the common ones and Ro2
  // is already that point; without a body 2 the same holds for the result.
  const V3 P = E.BodyObj1 != nullptr
                   ? Add(V3(E.BodyObj1->Position()), MulT(M3(E.BodyObj1->Orientation()), V3(Ro2)))
                   : V3(Ro2);
  const V3 a2 = E.BodyObj2 != nullptr
                    ? Mul(M3(E.BodyObj2->Orientation()), Sub(P, V3(E.BodyObj2->Position())))
                    : P;
  E.Attach2 = {a2[0], a2[1], a2[2]};
  if (Link == nullptr) return E.Attach2;
  for (int32_t k = 1; k <= 3; ++k) {
    const std::string Text = FormatGeneral(a2[size_t(k - 1)], 15);
    if (Link->ConnectionPoint != nullptr)
      Link->ConnectionPoint->SetCoordText(k, Text);
    else
      Link->SetPointText(2, k, Text);
  }
  // The texts recalculated the element: its own placement from the model's
  // bodies gives way to this one.
  if (Link->ConnectionPoint == nullptr) Link->PointVector[1] = {a2[0], a2[1], a2[2]};
  return E.Attach2;
}

}  // namespace

TSimLFrc::TSimLFrc(TBasicElement* AModelElement) : TSimAppliedForce(AModelElement) {
  Model = dynamic_cast<TLFrc*>(AModelElement);
  if (Model != nullptr) {
    // Springs and dampers share the matrices: for a damper the C blocks multiply velocities
    // instead of displacements.
    Damping = Model->Kind == LinearForceType::Diss;
    Autodetection = Model->Autodetection2;
  }
}

void TSimLFrc::PlaceSecondPoint() {
  // ro2 is filled by Prepare, which therefore has to run before the point is placed.
  PlacedPoint = PlaceSecondPointOf(*this, ro2, Model);
  SecondPointPlaced = true;
}

void TSimLFrc::Prepare() {
  TSimBiLinkElement::Prepare();
  if (Model == nullptr) return;
  // Put back after the base class has prepared, so that the placed point takes precedence over the
  // model's own.
  if (Autodetection && SecondPointPlaced) {
    Attach2 = PlacedPoint;
    if (Model->ConnectionPoint == nullptr)
      Model->PointVector[1] = {PlacedPoint[0], PlacedPoint[1], PlacedPoint[2]};
  }
  TIdentifierList* Ids = OwningIdentifiers(Model);
  auto Value = [&](const std::string& T) { return T.empty() ? 0.0 : EvaluateText(Ids, T); };
  for (size_t i = 0; i < 3; ++i) {
    F0[i] = Value(Model->ForceText[i]);
    T0[i] = Value(Model->ForceText[i + 3]);
  }
  ro2 = {Model->Point2.x, Model->Point2.y, Model->Point2.z};
  for (size_t k = 0; k < 9; ++k) R0[k] = Model->Rotation.e[k];
  Bilinear = Model->Bilinear;
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) {
      // The 6x6 matrix is split into 3x3 blocks stored by rows; the first letter after C stands
      // for force or moment, the second for displacement or rotation. Model entry C[4][2], a
      // moment from a displacement, has i = 1 and j = 2 and lands in Crt[5].
      const size_t k = 3 * i + j;
      Ctt[k] = Value(Model->C[i][j]);
      Ctr[k] = Value(Model->C[i][j + 3]);
      Crt[k] = Value(Model->C[i + 3][j]);
      Crr[k] = Value(Model->C[i + 3][j + 3]);
      // Without the bilinear set the B blocks are cleared, so values of an earlier Prepare cannot
      // remain.
      Btt[k] = Btr[k] = Brt[k] = Brr[k] = 0;
      if (Bilinear) {
        Btt[k] = Value(Model->B[i][j]);
        Btr[k] = Value(Model->B[i][j + 3]);
        Brt[k] = Value(Model->B[i + 3][j]);
        Brr[k] = Value(Model->B[i + 3][j + 3]);
      }
    }
  h = Value(Model->DHeight);
  // Evaluate refers to these blocks by position: 0 to 3 are Ctt, Ctr, Crt and Crr, 4 to 7 the B
  // blocks in the same order. Changing the order here means changing its tests.
  const std::array<const std::array<double, 9>*, 8> Blocks{&Ctt, &Ctr, &Crt, &Crr,
                                                           &Btt, &Btr, &Brt, &Brr};
  for (size_t b = 0; b < 8; ++b) NonZero[b] = AnyNonZero(*Blocks[b]);
  k1 = k2 = s0 = e0 = 0;
  n = {};
  if (Bilinear) {
    const V3 r = Sub(ro2, Attach1);
    const double L = std::sqrt(Dot(r, r));
    // If the neutral point coincides with point 1, n stays zero, k1 becomes zero and the second
    // stage is switched off.
    if (L > 0) n = Scale(r, 1.0 / L);
    // The stiffness along n alone, which sets how far the preload has already compressed the
    // element.
    k1 = Dot(n, Mul(Ctt, n));
    if (k1 > 0) {
      k2 = Dot(n, Mul(Btt, n));
      s0 = Dot(n, F0) / k1;
      e0 = 0;
      if (s0 > h) {
        // The preload reaches into the second stage, so both stiffnesses share it. With k1 = 1000,
        // k2 = 500, h = 0.01 and a preload of 25, the first guess 0.025 exceeds h; s0 becomes 30 /
        // 1500 = 0.02 and e0 = 0.01. Check: 1000 * 0.02 + 500 * 0.01 = 25.
        s0 = (Dot(n, F0) + k2 * h) / (k2 + k1);
        e0 = s0 - h;
      }
    }
  }
}

void TSimLFrc::Evaluate() {
  V3 F{}, M{};
  // Results are cleared before the Enabled test, so a disabled element reports zeros and not its
  // last load.
  Force = Moment1 = Moment2 = {};
  Deflection = Rotation = {};
  if (!Enabled) return;
  UpdateAttachPoints(true, true);
  // The orientation matrices take common axes into body axes: Mul goes into the body, MulT comes
  // back out.
  const M3 A1 = BodyObj1 != nullptr ? M3(BodyObj1->Orientation()) : Identity();
  const M3 A2 = BodyObj2 != nullptr ? M3(BodyObj2->Orientation()) : Identity();
  // Body 0 stands still at the origin of its subsystem.
  const V3 P1 = BodyObj1 != nullptr ? V3(Pos1) : Attach1;
  const V3 P2 = BodyObj2 != nullptr ? V3(Pos2) : Attach2;
  // Q takes body-1 axes into body-2 axes.
  const M3 Q = MatMul(A2, Transpose(A1));
  // Both types start from the preload, as the equations of a model library
  // do: a damper's preload acts as well as a spring's.
  F = F0;
  M = T0;
  if (Damping) {
    // Blocks without entries are skipped, and with them the velocity queries.
    if (NonZero[0] || NonZero[2]) {
      // The body-1 point at point 2's place, and its velocity against point 2's.
      const V3 s = Add(Attach1, Mul(A1, Sub(P2, P1)));
      TVec3 v1{}, v2{};
      int32_t Unused = -1;
      if (BodyObj1 != nullptr) BodyObj1->PointVelocity(s, v1, false, Unused);
      if (BodyObj2 != nullptr) BodyObj2->PointVelocity(Attach2, v2, false, PointIndex2);
      // Body 1 minus body 2, so a positive damping value pulls body 2 along with body 1. The
      // reported Deflection has the opposite sign, the motion of point 2 against body 1.
      const V3 dv = Mul(A1, Sub(v1, v2));
      Deflection = Scale(dv, -1);
      F = Add(F, Mul(Ctt, dv));
      M = Add(M, Mul(Crt, dv));
    }
    if (NonZero[1] || NonZero[3]) {
      const V3 w1 = BodyObj1 != nullptr ? V3(BodyObj1->AngularVelocity()) : V3{};
      const V3 w2 = BodyObj2 != nullptr ? V3(BodyObj2->AngularVelocity()) : V3{};
      const V3 dw = Mul(A1, Sub(w1, w2));
      Rotation = Scale(dw, -1);
      M = Add(M, Mul(Crr, dw));
      F = Add(F, Mul(Ctr, dw));
    }
  } else {
    // The way from point 2 back to its neutral point, in body-1 axes; it vanishes in the neutral
    // placement, where only the preload is left.
    const V3 D = Mul(A1, Sub(Add(P1, MulT(A1, Sub(ro2, Attach1))), P2));
    const M3 Mr = MatMul(Transpose(R0), Q);
    // The relative orientation of the bodies measured from the neutral one, R0.
    const V3 Phi{(Mr[7] - Mr[5]) / 2, (Mr[2] - Mr[6]) / 2, (Mr[3] - Mr[1]) / 2};
    bool Second = false;
    if (NonZero[0] || NonZero[2]) {
      Deflection = Scale(D, -1);
      F = Add(F, Mul(Ctt, D));
      M = Add(M, Mul(Crt, D));
      if (Bilinear && k1 > 0) {
        // F0 already contains the second stage's share of the preload, k2 * e0; it is taken out
        // here because the full second-stage term is added below.
        F = Sub(F, Scale(n, k2 * e0));
        if (Dot(n, D) + s0 > h) {
          // D2 is the travel beyond h, counted from the preloaded state. With s0 = 0.02, h = 0.01,
          // k2 = 500 and D = 0 it is 0.01 along n and gives 5, which cancels the 5 removed above
          // and leaves the preload unchanged. With s0 below h it starts from zero at contact.
          const V3 D2 = Sub(D, Scale(n, h - s0));
          F = Add(F, Mul(Btt, D2));
          M = Add(M, Mul(Brt, D2));
          Second = true;
        }
      }
    }
    if (NonZero[1] || NonZero[3] || (Second && (NonZero[5] || NonZero[7]))) {
      Rotation = Scale(Phi, -1);
      M = Add(M, Mul(Crr, Phi));
      F = Add(F, Mul(Ctr, Phi));
      if (NonZero[7]) M = Add(M, Mul(Brr, Phi));
      if (NonZero[5]) F = Add(F, Mul(Btr, Phi));
    }
  }
  // The lever arm from point 1 to point 2, in body-1 axes like F and M.
  const V3 d = Mul(A1, Sub(P2, P1));
  // Body 1 takes the opposite load, moved from point 2 to point 1. For F = (0, 10, 0), d = (2, 0,
  // 0) and M = 0 the moment is (0, 0, -20).
  Moment1 = Scale(Add(M, Cross(d, F)), -1);
  // Force leaves in common axes, while Moment1 stays in body-1 axes and Moment2 goes into body-2
  // axes.
  Force = MulT(A1, F);
  Moment2 = Mul(Q, M);
  // A model library carries the element in its own equations: the load is
  // applied here only for a subsystem computed by the built-in objects.
  const bool NoLibrary = OwnerSubsystem >= 1 && size_t(OwnerSubsystem) < SimSubsystems.size() &&
                         SimSubsystems[size_t(OwnerSubsystem)] &&
                         SimSubsystems[size_t(OwnerSubsystem)]->NoLibrary;
  if (NoLibrary) ApplyElementForce(true);
}

// Copies the results of the last Evaluate; a null pointer skips that output.
bool TSimLFrc::LinearForceState(double* o1, double* o2, double* o3) const {
  for (size_t i = 0; i < 3; ++i) {
    if (o1 != nullptr) o1[i] = Deflection[i];
    if (o2 != nullptr) o2[i] = Rotation[i];
    if (o3 != nullptr) o3[i] = Force[i];
  }
  return true;
}

TSimSpring::TSimSpring(TBasicElement* AModelElement) : TSimAppliedForce(AModelElement) {
  // Spring stays null when the element carries other data, and Prepare then stops after the base
  // class.
  if (auto* S = dynamic_cast<TSpecialFrc*>(AModelElement))
    Spring = dynamic_cast<TSpringFrc*>(S->Data.get());
}

void TSimSpring::PlaceSecondPoint() {
  PlacedPoint = PlaceSecondPointOf(*this, ro2, dynamic_cast<TBiLinkElement*>(ModelElement));
  SecondPointPlaced = true;
  // The second attachment vector read back from the element.
  if (auto* L = dynamic_cast<TBiLinkElement*>(ModelElement)) {
    if (L->ConnectionPoint == nullptr)
      L->PointVector[1] = {PlacedPoint[0], PlacedPoint[1], PlacedPoint[2]};
    TVector3 V;
    L->GetAttachVector(2, V);
    Attach2 = {V.x, V.y, V.z};
  }
}

void TSimSpring::Prepare() {
  // Stays ahead of the reads of clVal, csVal, cphiVal, caVal and HeightVal below.
  if (Spring != nullptr) Spring->Recalculate();
  TSimBiLinkElement::Prepare();
  if (Spring == nullptr) return;
  Autodetection = Spring->Autodetection2;
  if (Autodetection && SecondPointPlaced) {
    Attach2 = PlacedPoint;
    if (auto* L = dynamic_cast<TBiLinkElement*>(ModelElement); L && L->ConnectionPoint == nullptr)
      L->PointVector[1] = {PlacedPoint[0], PlacedPoint[1], PlacedPoint[2]};
  }
  TIdentifierList* Ids = OwningIdentifiers(Spring);
  auto Value = [&](const std::string& T) { return T.empty() ? 0.0 : EvaluateText(Ids, T); };
  ro2 = {Spring->Point2.x, Spring->Point2.y, Spring->Point2.z};
  for (size_t i = 0; i < 3; ++i) F0[i] = Value(Spring->ForceText[i]);
  for (size_t k = 0; k < 9; ++k) R0[k] = Spring->Rotation.e[k];
  cl = Spring->clVal;
  cs = Spring->csVal;
  cphi = Spring->cphiVal;
  ca = Spring->caVal;
  IAxis = Spring->IAxis;
  // Half the height times the lateral stiffness couples shear and bending: a height of 0.4 and cs
  // = 2000 give 400. Odd values of IAxis reverse the sign, so each pair of values shares one case
  // in Evaluate.
  c = Spring->HeightVal * 0.5 * cs;
  if (IAxis % 2 != 0) c = -c;
}

void TSimSpring::Evaluate() {
  Force = Moment2 = {};
  if (!Enabled) {
    Moment1 = {};
    return;
  }
  UpdateAttachPoints(true, true);
  const M3 A1 = BodyObj1 != nullptr ? M3(BodyObj1->Orientation()) : Identity();
  const M3 A2 = BodyObj2 != nullptr ? M3(BodyObj2->Orientation()) : Identity();
  const V3 P1 = BodyObj1 != nullptr ? V3(Pos1) : Attach1;
  const V3 P2 = BodyObj2 != nullptr ? V3(Pos2) : Attach2;
  const M3 Q = MatMul(A2, Transpose(A1));
  const V3 D = Mul(A1, Sub(Add(P1, MulT(A1, Sub(ro2, Attach1))), P2));
  const M3 Mr = MatMul(Transpose(R0), Q);
  const V3 p{(Mr[7] - Mr[5]) / 2, (Mr[2] - Mr[6]) / 2, (Mr[3] - Mr[1]) / 2};
  V3 F{}, M{};
  // The three branches are one law with the axes exchanged: cl acts along the main axis, cs across
  // it, ca on twist and cphi on bending. For IAxis 0, cs = 2000, c = 400 and a D of 0.01 along y
  // without rotation, F is (0, 20, 0) and M is (0, 0, -4).
  switch (IAxis) {
    case 0:
    case 1:
      F = {cl * D[0], cs * D[1] - c * p[2], cs * D[2] + c * p[1]};
      M = {ca * p[0], cphi * p[1] + c * D[2], cphi * p[2] - c * D[1]};
      break;
    case 2:
    case 3:
      F = {cs * D[0] + c * p[2], cl * D[1], cs * D[2] - c * p[0]};
      M = {cphi * p[0] - c * D[2], ca * p[1], cphi * p[2] + c * D[0]};
      break;
    case 4:
    case 5:
      F = {cs * D[0] - c * p[1], cs * D[1] + c * p[0], cl * D[2]};
      M = {cphi * p[0] + c * D[1], cphi * p[1] - c * D[0], ca * p[2]};
      break;
    // Another axis number gives no stiffness at all; the preload below still acts.
    default:
      break;
  }
  F = Add(F, F0);
  const V3 d = Mul(A1, Sub(P2, P1));
  Moment1 = Scale(Add(M, Cross(d, F)), -1);
  Force = MulT(A1, F);
  Moment2 = Mul(Q, M);
  // Applied without asking whether the subsystem has a library, unlike in TSimLFrc.
  ApplyElementForce(true);
}

void TSimExternalFrc::Evaluate() {
  Force = Moment1 = Moment2 = {};
  if (!Enabled) return;
  const int32_t isubs = OwnerSubsystem;
  if (isubs < 1 || size_t(isubs) >= SimSubsystems.size() || !SimSubsystems[size_t(isubs)]) return;
  TSimSubsystem& S = *SimSubsystems[size_t(isubs)];
  // The predictor state is used when it is as long as the coordinates; otherwise the current state
  // is passed.
  const bool Stored = S.PredictorCoords.size() == S.Coords.size();
  double* x = Stored ? S.PredictorCoords.data() : S.Coords.data();
  double* v = Stored ? S.PredictorVelocities.data() : S.Velocities.data();
  CallExtFrcCalc(Force.data(), Moment1.data(), x, v, Number, isubs);
  // Force and Moment1 were cleared above, so a call that writes nothing ends here without a load.
  if (Dot(Force, Force) == 0 && Dot(Moment1, Moment1) == 0) return;
  if (Swapped)
    AddForceToPair(Body2, Subsys2, Body1, Subsys1, Force.data(), Moment1.data());
  else
    AddForceToPair(Body1, Subsys1, Body2, Subsys2, Force.data(), Moment1.data());
}

// What Prepare and Evaluate above compute: the preloads, the neutral point
// of point 2, the frame's rotations and the 6x6 matrix. The bilinear set
// (bilinear, dheight, b11 .. b66) is left to a library, and so is the
// placement of point 2 at the zero configuration (autodetection2).
std::vector<std::string> LinearForceComputedKeys() {
  std::vector<std::string> Keys = {"fx",     "fy",     "fz",     "tx",           "ty",    "tz",
                                   "ro2x1",  "ro2y1",  "ro2z1",  "axis1",        "axis2", "axis3",
                                   "angle1", "angle2", "angle3", "autocomputing"};
  // Adds c11 to c66, the 36 matrix entries, to the 16 keys above.
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) Keys.push_back("c" + std::to_string(i) + std::to_string(j));
  return Keys;
}

void InstallLinearForceElements() {
  RegisterSimElementClass(
      ElementKind::ExternalLinks, 0,
      {ExternalForceList,
       [](TSimSubsystem* S, TBasicElement* E) {
         // The list's length before this element joins it gives numbers from 1 in creation order;
         // Evaluate passes that number to the library.
         const int32_t n = int32_t(S->ElementLists[ExternalForceList].size());
         return std::unique_ptr<TSimBasicElement>(std::make_unique<TSimExternalFrc>(E, n + 1));
       },
       [](TBasicElement& E) { return KeysOf(E); }});
  RegisterSimElementClass(
      ElementKind::SpecialForces, SpecialForceType::Spring,
      {SpringList,
       [](TSimSubsystem*, TBasicElement* E) {
         return std::unique_ptr<TSimBasicElement>(std::make_unique<TSimSpring>(E));
       },
       // The spring is computed here with a library too, from its whole block.
       [](TBasicElement& E) { return KeysOf(E); }});
  // One class serves both types, since its constructor tells dampers from springs by the model's
  // Kind.
  for (int32_t Type : {LinearForceType::Elast, LinearForceType::Diss})
    RegisterSimElementClass(
        ElementKind::LinearForces, Type,
        {LinearForceList,
         [](TSimSubsystem*, TBasicElement* E) {
           return std::unique_ptr<TSimBasicElement>(std::make_unique<TSimLFrc>(E));
         },
         KeyList(LinearForceComputedKeys())});
}
