/*
 * Stores, reads, writes, copies and checks the data of a cam contact and of a coil spring, and
 * turns their texts into numbers. The key readers take one key at a time and either store its
 * value or call a setter that also rebuilds derived state. The cam derives its profile frame from
 * E1 and its angle, and finds its profile element by index in the picture of the force's first
 * body. The spring takes its bodies and first point from the holding force, and Recalculate then
 * rebuilds its second point, axis and rates. Order matters: E1 comes before the cam's angle, and
 * the force's body and picture before a profile index.
 */
#include "model/CamSpring.h"

#include <cmath>
#include <sstream>

#include "foundation/ExprTransforms.h"
#include "foundation/LangTable.h"
#include "foundation/Parser.h"
#include "foundation/Rotations.h"
#include "model/ForceLaws.h"
#include "model/GraphicObject.h"
#include "model/ModelEvaluator.h"
#include "model/SFrcData.h"
#include "platform/Text.h"

namespace {

// Head and Message are string table numbers; the line reads "head: prefix - message", and Obj goes
// with it as the element concerned.
void AddLine(TErrorLines& Errors, int32_t Head, const std::string& Prefix, int32_t Message,
             TBasicElement* Obj) {
  Errors.push_back({LoadString(Head) + ": " + Prefix + " - " + LoadString(Message), Obj});
}

void WriteVectorKeys(TStrings& Lines, const TVector3& V, const char* X, const char* Y,
                     const char* Z) {
  WriteFloatKey(Lines, X, false, V.x);
  WriteFloatKey(Lines, Y, false, V.y);
  WriteFloatKey(Lines, Z, false, V.z);
}

// The key readers compare with "true" and take other text as false, so this spelling must stay in
// step with them.
const char* BoolText(bool B) { return B ? "true" : "false"; }

}  // namespace

// ReadCamKey accepts these same names, so a new contact kind has to be added in both places to
// survive a save and a load.
std::string CamContactName(int32_t Contact) {
  switch (Contact) {
    case CamContact::Roller:
      return "roller";
    case CamContact::Point:
      return "point";
    case CamContact::Plane:
      return "plane";
    default:
      return "";
  }
}

// The identity is the frame that SetAngle would give for the default E1 along x and an angle of 0.
TCamForce::TCamForce(TBasicElement* AOwner) : TBasicElement(AOwner) { MatIdentity(Rotation); }

// The number is worked out once, here. A later change of an identifier, or a rename by
// ReplaceIdent, does not refresh RollerRadiusValue.
void TCamForce::SetRollerRadius(const std::string& Text) {
  RollerRadius = Text;
  RollerRadiusValue = EvaluateText(OwningIdentifiers(this), Text);
}

// Builds the frame in two steps: the shortest turn that takes x onto E1, then the turn by Degrees
// about E1. E1 is read as it stands at the call, so a later change of E1 needs another call.
void TCamForce::SetAngle(double Degrees) {
  Angle = Degrees;
  const TVector3 X{1, 0, 0};
  TVector3 e = E1;
  VecNormalize(e);
  TVector3 p;
  VecCrossTo(p, X, e);
  const double s = VecLength(p);
  VecNormalize(p);
  const double c = VecDot(X, e);
  // The cross product gives the sine and the dot product the cosine, so atan2 covers the whole
  // range from 0 to pi. With E1 = (0, 1, 0), p is (0, 0, 1), s is 1, c is 0 and Theta is pi/2.
  const double Theta = std::atan2(s, c);
  if (std::fabs(Theta) <= 1e-10) {
    MatIdentity(Rotation);
  } else {
    // With E1 exactly opposite to x the cross product vanishes and gives no axis, though Theta is
    // pi. Any axis square to x serves for the half turn; y is used.
    if (s == 0) p = TVector3{0, 1, 0};
    // The rotation by Theta about p takes X onto e.
    AxisAngleToMatrix(-Theta, p, Rotation);
  }
  if (std::fabs(Degrees) > 1e-10) {
    TMatrix3 R;
    AxisAngleToMatrix(-Degrees * M_PI / 180, e, R);
    // The product is written into Rotation, so its former value is kept apart as an operand. R
    // stands on the left because the turn about e follows the turn onto e.
    TMatrix3 Old = Rotation;
    MatProductTo(Rotation, R, Old);
  }
}

// Gives nullptr when the force, its first body, the body's model or a valid picture index is
// missing, so callers need only one test.
TInpGraphicObject* TCamForce::FirstBodyPicture() const {
  if (Force == nullptr || Force->Body1 == nullptr) return nullptr;
  TBody* B = Force->Body1;
  TVXSimpleObject* M = B->Model();
  if (M == nullptr || B->GraphicIndex < 0 || B->GraphicIndex >= M->GraphicObjects.Count())
    return nullptr;
  return M->GraphicObjects.Object(B->GraphicIndex);
}

// Counts only elements with a section profile: if the picture holds a plain element, then two with
// profiles, the last has index 1. The stored pointer is compared but not dereferenced. When it is
// not found it is cleared, so this query can change the cam, also when called from Save or Verify.
int32_t TCamForce::GetProfileIndex() {
  int32_t N = 0;
  if (TInpGraphicObject* G = FirstBodyPicture())
    for (const auto& E : G->Elements) {
      if (!E->HasSectionProfile()) continue;
      if (E.get() == ProfileElement) return N;
      ++N;
    }
  ProfileElement = nullptr;
  return -1;
}

// The same filter and order as in GetProfileIndex are needed here, or a saved index would select
// another element on loading. The old element is dropped first, so every failure leaves none.
void TCamForce::SetProfileIndex(int32_t Index) {
  ProfileElement = nullptr;
  TInpGraphicObject* G = FirstBodyPicture();
  if (G == nullptr || Index < 0) return;
  int32_t N = 0;
  for (const auto& E : G->Elements) {
    if (!E->HasSectionProfile()) continue;
    if (N++ == Index) {
      ProfileElement = E.get();
      return;
    }
  }
}

// Without a usable element or picture the placement falls back to the first attachment point, even
// when GoFromBody is set. ProfileElement is dereferenced here, so it must still exist;
// GetProfileIndex drops one that has left the picture.
void TCamForce::GetProfilePlacement(TVector3& Position, TMatrix3& ARotation, bool Global) const {
  Position = {0, 0, 0};
  MatIdentity(ARotation);
  if (Force == nullptr) return;
  TInpGraphicObject* G = GoFromBody && ProfileElement != nullptr ? FirstBodyPicture() : nullptr;
  if (G != nullptr) {
    Position = G->Position;
    ARotation = G->Rotation;
    TVector3 o;
    TMatrix3 S;
    ProfileElement->GetSectionFrame(o, S);
    // The section origin o is given in the picture's axes, so it is turned by the picture's
    // rotation before it is added to the picture's position. The section axes S are chained in the
    // same way.
    VecAdd(Position, MatVecMul(G->Rotation, o));
    TMatrix3 R = ARotation;
    MatProductTo(ARotation, R, S);
  } else {
    Position = Force->PointVector[0];
    ARotation = Rotation;
  }
  // Up to here the placement is in the first body's axes; the body's own rotation and position
  // carry it into the model's axes. Copies serve as operands because the results overwrite the
  // inputs.
  if (Global && Force->Body1 != nullptr) {
    TBody* B = Force->Body1;
    TMatrix3 R = ARotation;
    MatProductTo(ARotation, B->Rotation, R);
    TVector3 P;
    MatVecMulTo(P, B->Rotation, Position);
    VecSumTo(Position, B->Position, P);
  }
}

// The e1 keys are written before the angle, so that SetAngle finds the right E1 when the block is
// read back in this order.
void TCamForce::Save(TStrings& Lines) {
  TBasicElement::Save(Lines);
  Lines.emplace_back("    ");
  WriteTextKey(Lines, CamContactName(Contact), "contact");
  WriteVectorKeys(Lines, E1, "e1x", "e1y", "e1z");
  WriteVectorKeys(Lines, E2, "e2x", "e2y", "e2z");
  Lines.emplace_back("    ");
  WriteTextKeyKeepEmpty(Lines, RollerRadius, "rroller");
  WriteTextKeyKeepEmpty(Lines, ffr, "ffr");
  WriteTextKeyKeepEmpty(Lines, ffr0, "ffr0");
  WriteTextKeyKeepEmpty(Lines, cstiff, "cstiff");
  WriteTextKeyKeepEmpty(Lines, cdiss, "cdiss");
  WriteFloatKey(Lines, "angle", false, Angle);
  WriteTextKey(Lines, BoolText(Unilateral), "unilateral");
  WriteTextKey(Lines, BoolText(GoFromBody), "gofrombody");
  // The index is written instead of the pointer; it is -1 when no element is found, which
  // SetProfileIndex reads back as none.
  if (GoFromBody) WriteIntKey(Lines, GetProfileIndex(), "profileindex");
  if (Profile->Count() > 0) {
    Lines.emplace_back("  profile={");
    std::ostringstream S;
    Profile->WriteToStream(S, 4);
    for (std::string& L : SplitLines(S.str()))
      if (!L.empty()) Lines.push_back(std::move(L));
    Lines.emplace_back("  };");
  }
}

void TCamForce::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const TCamForce*>(Source);
  if (S == nullptr) return;
  E1 = S->E1;
  E2 = S->E2;
  Contact = S->Contact;
  ffr = S->ffr;
  ffr0 = S->ffr0;
  cstiff = S->cstiff;
  cdiss = S->cdiss;
  // The text is evaluated anew, since this cam's model may give its identifiers other values than
  // the source's model does.
  SetRollerRadius(S->RollerRadius);
  Unilateral = S->Unilateral;
  // E1 has been copied above, which this call needs to rebuild Rotation.
  SetAngle(S->Angle);
  Profile->Assign(*S->Profile);
  GoFromBody = S->GoFromBody;
  // The pointer still refers to the source's picture element. If this cam's first body shows
  // another picture, the next GetProfileIndex finds no match and clears it.
  ProfileElement = S->ProfileElement;
}

// E2 matters only for a plane contact. E1 and the cam's own profile are checked only when the
// profile does not come from the body's picture.
void TCamForce::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TBasicElement::Verify(Errors, Prefix, Obj);
  if (Contact == CamContact::Plane && VecLength(E2) == 0) AddLine(Errors, 272, Prefix, 240, Obj);
  if (GoFromBody) {
    if (GetProfileIndex() < 0) AddLine(Errors, 272, Prefix, 211, Obj);
  } else {
    if (VecLength(E1) == 0) AddLine(Errors, 272, Prefix, 240, Obj);
    if (!Profile->HasInterior()) AddLine(Errors, 272, Prefix, 211, Obj);
  }
}

int32_t TCamForce::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  int32_t N = 0;
  for (std::string* T : {&ffr, &ffr0, &cstiff, &cdiss, &RollerRadius})
    N += ::ReplaceIdentifier(OldName, NewName, *T);
  return N;
}

// True means that the key belongs to the cam, even when its value was bad; the caller learns of a
// bad value from Rec.ErrorCode. An unknown contact name sets no error and leaves the contact as it
// was.
bool ReadCamKey(TCamForce& Cam, const std::string& Key, const std::string& Value,
                TReadUtilRec& Rec) {
  if (Key == "contact") {
    const std::string V = LowerText(Value);
    if (V == "roller")
      Cam.SetContact(CamContact::Roller);
    else if (V == "point")
      Cam.SetContact(CamContact::Point);
    else if (V == "plane")
      Cam.SetContact(CamContact::Plane);
    return true;
  }
  static const char* const VecKeys[6] = {"e1x", "e1y", "e1z", "e2x", "e2y", "e2z"};
  for (int I = 0; I < 6; ++I)
    if (Key == VecKeys[I]) {
      // The first three keys go to E1 and the rest to E2: "e2y" has I = 4, so it sets E2[1].
      // Rotation is not rebuilt here; the angle key does that.
      const double X = ReadFloat(Value, Rec.ErrorCode);
      (I < 3 ? Cam.E1 : Cam.E2)[I % 3] = X;
      return true;
    }
  if (Key == "angle") {
    Cam.SetAngle(ReadFloat(Value, Rec.ErrorCode));
    return true;
  }
  if (Key == "rroller") {
    std::string T;
    ReadExpressionText(Value, Rec, &Cam, true, T);
    Cam.SetRollerRadius(T);
    return true;
  }
  std::string* Text = Key == "ffr"      ? &Cam.ffr
                      : Key == "ffr0"   ? &Cam.ffr0
                      : Key == "cstiff" ? &Cam.cstiff
                      : Key == "cdiss"  ? &Cam.cdiss
                                        : nullptr;
  if (Text != nullptr) {
    ReadExpressionText(Value, Rec, &Cam, true, *Text);
    return true;
  }
  if (Key == "unilateral") {
    Cam.Unilateral = LowerText(Value) == "true";
    return true;
  }
  if (Key == "gofrombody") {
    Cam.GoFromBody = LowerText(Value) == "true";
    return true;
  }
  if (Key == "profileindex") {
    // The first body and its picture are known by now.
    const int32_t N = ReadInt(Value, Rec.ErrorCode);
    if (Rec.ErrorCode == 0) Cam.SetProfileIndex(N);
    return true;
  }
  if (Key == "profile") {
    // A text that does not parse leaves the profile as it was.
    auto P = std::make_unique<TContinuum>();
    if (!P->LoadFromString(Value)) {
      Rec.ErrorCode = 3;
      return true;
    }
    Cam.Profile->Assign(*P);
    return true;
  }
  return false;
}

// The defaults for R, d and n replace zeros before any division. For E = 2e11, Mu = 0.3, d = 0.05,
// n = 10, R = 0.15, H = 1 and e = 0, cl is about 222,600, cs about 60,800 and cphi about 20,860.
TSpringRates SpringBarRates(double E, double Mu, double d, double n, double R, double H, double e,
                            double LastCphi) {
  auto Finite = [](double X) { return std::isfinite(X) ? X : 0.0; };
  if (R == 0) R = 0.15;
  if (d == 0) d = 0.01;
  if (n == 0) n = 5;
  TSpringRates Out;
  Out.H = H;
  Out.cphi = LastCphi;
  // The factor is 1/128: 2 from G = E / (2 (1 + Mu)), 8 from the formula's divisor and 8 from D^3
  // = 8 R^3.
  Out.cl = Finite(0.0078125 * E * std::pow(d, 4) / (1 + Mu) / n / (R * R * R));
  if (Out.cl > 0) {
    // A negative e shortens the spring: with cl = 222,600 and e = -22,260 a height of 1 becomes
    // 0.9. The lateral and bending rates below use this loaded height.
    Out.H = H + e / Out.cl;
    const double q = Out.H * Out.H / (R * R);
    Out.cs = Finite(24 * Out.cl * (1 + Mu) / ((2 + Mu) * q + 12));
    Out.cphi = Finite((Out.H * Out.H / 3 + R * R / (2 + Mu)) * Out.cs);
  } else {
    Out.cs = 0;
  }
  return Out;
}

// ---------------------------------------------------------------------------
// Coil spring

void TSpringFrc::SetForce(TSpecialFrc* AForce) {
  Force = AForce;
  Recalculate();
}

void TSpringFrc::SetIAxis(int32_t Value) {
  IAxis = Value;
  Recalculate();
}

void TSpringFrc::SetHeight(const std::string& Text) {
  Height = Text;
  Recalculate();
}

// Does nothing until a force is set, so the setters can be called earlier and merely store. The
// second point's texts are taken afresh from the first point each time, so repeated calls do not
// add the height twice.
void TSpringFrc::Recalculate() {
  if (Force == nullptr) return;
  SetBody1(Force->Body1);
  SetBody2(Force->GetBody2());
  for (int32_t N = 1; N <= 3; ++N) Point2Text[size_t(N - 1)] = Force->GetPointText(1, N);
  if (IAxis >= 0 && IAxis <= 5) {
    // The height in parentheses, so that a height given as a sum keeps its
    // sign as a whole.
    std::string& T = Point2Text[size_t(IAxis / 2)];
    // Half of IAxis picks the coordinate and its parity the sign: with IAxis 3, a y text "0.5" and
    // Height "h+0.2" give "0.5-(h+0.2)".
    T += (IAxis % 2 == 0 ? "+(" : "-(") + Height + ")";
  }
  // The base works on the second point, so its texts must be complete before this call, and Point2
  // is read only after it.
  TLFrc::Recalculate();
  TIdentifierList* Ids = OwningIdentifiers(this);
  auto Val = [Ids](const std::string& T) { return EvaluateText(Ids, T); };
  RadiusVal = Val(Radius);
  VecDiffTo(AxisVector, Point2, Force->PointVector[0]);
  VecNormalize(AxisVector);
  const TVector3 F{Val(ForceText[0]), Val(ForceText[1]), Val(ForceText[2])};
  // The part of the static force along the spring, positive from the first point towards the
  // second; only the geometry branch uses it.
  const double e = VecDot(AxisVector, F);
  caVal = 0;
  HeightVal = std::fabs(Val(Height));
  if (BarStiff) {
    DiameterVal = Val(Diameter);
    MuVal = Val(Mu);
    EVal = Val(E);
    NumOfCoilVal = Val(NumOfCoil);
    const TSpringRates R =
        SpringBarRates(EVal, MuVal, DiameterVal, NumOfCoilVal, RadiusVal, HeightVal, e, cphiVal);
    clVal = R.cl;
    csVal = R.cs;
    cphiVal = R.cphi;
    // Replaces the unloaded height by the loaded one. The Height text keeps the unloaded value, so
    // the next call starts from it again.
    HeightVal = R.H;
  } else {
    csVal = Val(cs);
    cphiVal = Val(cphi);
    clVal = Val(cl);
    caVal = Val(ca);
  }
  if (Autodetection2) Force->PointVector[1] = PointVector[1];
}

// Only the texts of the active mode are written: wire and coil geometry with BarStiff, the four
// rate texts otherwise.
void TSpringFrc::Save(TStrings& Lines) {
  Lines.emplace_back("  ");
  WriteTextKey(Lines, SType == 0 ? "linear" : "nonlinear", "stype");
  WriteTextKeyKeepEmpty(Lines, Radius, "Radius");
  WriteTextKeyKeepEmpty(Lines, Height, "Height");
  WriteIntKey(Lines, IAxis, "iaxis");
  if (BarStiff) {
    WriteTextKey(Lines, "true", "barstiff");
    WriteTextKeyKeepEmpty(Lines, E, "E");
    WriteTextKeyKeepEmpty(Lines, Mu, "Mu");
    WriteTextKeyKeepEmpty(Lines, Diameter, "diameter");
    WriteTextKeyKeepEmpty(Lines, NumOfCoil, "NumOfCoil");
  } else {
    WriteTextKey(Lines, cs, "cs");
    WriteTextKey(Lines, cphi, "cphi");
    WriteTextKey(Lines, cl, "cl");
    WriteTextKey(Lines, ca, "ca");
  }
  static const char* const P2[3] = {"ro2x1", "ro2y1", "ro2z1"};
  for (size_t I = 0; I < 3; ++I) WriteTextKey(Lines, Point2Text[I], P2[I]);
  for (size_t I = 0; I < 3; ++I) WriteTextKey(Lines, ForceText[I], ForceTextKeys[I]);
  if (Autocomputing) Lines.emplace_back("  autocomputing=true; ");
  SaveFrame(Lines);
  if (Autodetection2) Lines.emplace_back("  autodetection2=true;");
}

// Force is not copied: the spring stays with its own holder and takes its bodies and first point
// from there.
void TSpringFrc::ElAssign(const TBasicElement* Source, bool) {
  auto* S = dynamic_cast<const TSpringFrc*>(Source);
  if (S == nullptr || S == this) return;
  E = S->E;
  Mu = S->Mu;
  Height = S->Height;
  Radius = S->Radius;
  Diameter = S->Diameter;
  NumOfCoil = S->NumOfCoil;
  Point2Text = S->Point2Text;
  Angle = S->Angle;
  Axis = S->Axis;
  UpdateOrientation();
  SType = S->SType;
  cs = S->cs;
  cphi = S->cphi;
  cl = S->cl;
  ca = S->ca;
  BarStiff = S->BarStiff;
  ForceText = S->ForceText;
  Autocomputing = S->Autocomputing;
  Autodetection2 = S->Autodetection2;
  // Must stay last: it recalculates, and by then all the copied texts and flags are in place.
  // Height is assigned directly above to avoid an early recalculation.
  SetIAxis(S->IAxis);
}

void TSpringFrc::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  if (TrimText(cs).empty() && TrimText(cl).empty() && TrimText(cphi).empty())
    Errors.push_back({LoadString(271) + ": " + Prefix + " - " + LoadString(802), Obj});
}

int32_t TSpringFrc::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  int32_t N = TLFrc::ReplaceIdent(OldName, NewName);
  for (std::string* T : {&Height, &Radius, &E, &Mu, &cs, &cphi, &cl, &ca, &Diameter, &NumOfCoil})
    N += ::ReplaceIdentifier(OldName, NewName, *T);
  return N;
}

// Only some keys go through setters that recalculate; texts such as cs or radius are merely
// stored, and their numbers follow at the next Recalculate.
bool ReadSpringKey(TSpringFrc& S, const std::string& Key, const std::string& Value,
                   TReadUtilRec& Rec) {
  auto Expr = [&](std::string& Dest) { ReadExpressionText(Value, Rec, &S, true, Dest); };
  if (Key == "iaxis") {
    // The sign is dropped, so -3 is read as 3, the -y direction. On an error IAxis keeps its
    // former value.
    const int32_t A = std::abs(ReadInt(Value, Rec.ErrorCode));
    // Only six directions exist: another number is a wrong value.
    if (Rec.ErrorCode == 0 && A > 5) Rec.ErrorCode = 9;
    if (Rec.ErrorCode == 0) S.SetIAxis(A);
  } else if (Key == "height") {
    std::string T;
    Expr(T);
    S.SetHeight(T);
  } else if (Key == "cs" || Key == "cx") {
    Expr(S.cs);
  } else if (Key == "cl" || Key == "cz") {
    Expr(S.cl);
  } else if (Key == "cphi") {
    Expr(S.cphi);
  } else if (Key == "ca") {
    Expr(S.ca);
  } else if (Key == "autocomputing") {
    if (LowerText(Value) == "true") S.SetAutocomputing(true);
  } else if (Key == "autodetection2") {
    S.Autodetection2 = Value == "true";
  } else if (Key == "fx" || Key == "fy" || Key == "fz") {
    // The letter gives the index: "fy" has 'y' - 'x' = 1, the second force text.
    Expr(S.ForceText[size_t(Key[1] - 'x')]);
  } else if (Key == "barstiff") {
    S.BarStiff = LowerText(Value) == "true";
  } else if (Key == "e") {
    Expr(S.E);
  } else if (Key == "mu") {
    Expr(S.Mu);
  } else if (Key == "radius") {
    Expr(S.Radius);
  } else if (Key == "diameter") {
    Expr(S.Diameter);
  } else if (Key == "numofcoil") {
    Expr(S.NumOfCoil);
  } else if (Key.size() == 5 && Key.compare(0, 4, "axis") == 0 && Key[4] >= '1' && Key[4] <= '3') {
    S.SetAxis(Key[4] - '0', ReadInt(Value, Rec.ErrorCode));
  } else if (Key.size() == 6 && Key.compare(0, 5, "angle") == 0 && Key[5] >= '1' && Key[5] <= '3') {
    S.SetAngle(Key[5] - '0', ReadFloat(Value, Rec.ErrorCode));
  } else if (Key == "ro2x1" || Key == "ro2y1" || Key == "ro2z1") {
    std::string T;
    Expr(T);
    // Coordinates count from 1 here, so "ro2y1" sets number 2. Once a force is set, Recalculate
    // replaces this text with one built from the first point and the height.
    S.SetPoint2Text(Key[2] - 'x' + 1, T);
  } else if (Key == "stype") {
    S.SType = LowerText(Value) == "linear" ? 0 : 1;
  } else {
    return false;
  }
  return true;
}
