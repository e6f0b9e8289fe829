/*
 * Models contact forces between two bodies: a TContFrc holds one geometry object with the
 * contact's parameters, and both can be saved, copied, checked and read back. SetKind picks the
 * geometry class and sets its Force pointer, through which the plane geometries reach the bodies.
 * Center and radius expressions are kept as text and evaluated into a cached number when set.
 * ReadCfrcBlock drives loading and offers keys to the geometry, whose ReadKey tries its base class
 * first and returns false for a key it does not take. Save, ElAssign and ReplaceIdent extend their
 * base versions in the same way.
 */
#include "model/Contacts.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "elementbase/ReaderChecks.h"
#include "foundation/ExprTransforms.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/Parser.h"
#include "model/ModelEvaluator.h"
#include "model/ModelFile.h"
#include "model/Points.h"
#include "model/VXObject.h"

namespace {

// The position in this table is the contact type number, and the names are the words used in the
// model text. Reordering entries would change the meaning of saved types.
const char* const TypeNames[7] = {"plane_point", "plane_sphere", "plane_circle", "sphere_sphere",
                                  "z_points",    "z_sphere",     "z_circle"};

// The message number is looked up with LoadString, and Obj travels with the line so that the error
// stays tied to its element.
void AddLineContacts(TErrorLines& Errors, const std::string& Prefix, int32_t Message,
                     TBasicElement* Obj) {
  Errors.push_back({LoadString(272) + ": " + Prefix + " - " + LoadString(Message), Obj});
}

void NewLine(TStrings& Lines) { Lines.emplace_back("    "); }

// Returns the sum of the counts from ReplaceIdentifier, so callers can add up the results of their
// base class and their own texts.
int32_t Rename(std::initializer_list<std::string*> Texts, const std::string& OldName,
               const std::string& NewName) {
  int32_t N = 0;
  for (std::string* T : Texts) N += ::ReplaceIdentifier(OldName, NewName, *T);
  return N;
}

bool Blank(const std::string& S) { return TrimText(S).empty(); }

// Index 1..3 of Key among three keys, 0 when none.
int32_t KeyIndex(const std::string& Key, const char* A, const char* B, const char* C) {
  // The 1-based result suits the Comp(I) and Set...Text(I) calls, and 0 doubles as false in the
  // "if (int32_t I = KeyIndex(...))" tests of the ReadKey methods.
  if (Key == A) return 1;
  if (Key == B) return 2;
  if (Key == C) return 3;
  return 0;
}

void WriteVector(TStrings& Lines, const TVector3& V, const char* X, const char* Y, const char* Z) {
  WriteFloatKey(Lines, X, false, V.x);
  WriteFloatKey(Lines, Y, false, V.y);
  WriteFloatKey(Lines, Z, false, V.z);
}

// The z lines shared by the surface geometries.
void SaveSurface(TStrings& Lines, const TSurfaceFunction& F) {
  NewLine(Lines);
  // The function type decides the key under which FunctionText is stored: z(x,y) for an
  // expression, functionname for an external function. With any other type the text is not
  // written.
  if (F.FunctionType == SurfaceFunction::Expression) {
    Lines.emplace_back("  functiontype=expression; ");
    WriteTextKey(Lines, F.FunctionText, "  z(x,y)");
  } else if (F.FunctionType == SurfaceFunction::External) {
    Lines.emplace_back("  functiontype=external; ");
    WriteTextKey(Lines, F.FunctionText, "  functionname");
  } else {
    Lines.emplace_back();
  }
}

// The surface keys; Err 12 for a z(x,y) text that is no expression in p1, p2.
bool ReadSurfaceKey(TSurfaceFunction& F, TBasicElement* Element, const std::string& Key,
                    const std::string& Value, int32_t& Err) {
  if (Key == "functiontype") {
    // Only "external" changes the type. Any other value is accepted without an error and leaves
    // the type as it was.
    if (LowerText(Value) == "external") F.SetFunctionType(SurfaceFunction::External);
    return true;
  }
  if (Key == "functionname") {
    F.FunctionText = Value;
    return true;
  }
  if (Key == "z(x,y)") {
    // The text is stored before it is checked, so a rejected expression is still in FunctionText
    // when Err becomes 12. ReadCfrcBlock looks for that code to stop with the expression as the
    // message text.
    F.FunctionText = Value;
    int32_t Pos = 0;
    if (!CheckExpression(Value, ExprKind::Surface, OwningModelObject(Element), true, Pos)) Err = 12;
    return true;
  }
  return false;
}

}  // namespace

// A number outside 0..6 becomes "notype", which ContactTypeByName turns back into
// ContactType::None, so a force without a geometry survives saving and reading.
std::string ContactTypeName(int32_t Type) {
  if (Type < 0 || Type > 6) return "notype";
  return TypeNames[Type];
}

// The lookup ignores letter case. An unknown name gives -2, which ReadCfrcBlock rejects with its T
// >= -1 test, while "notype" is a valid answer.
int32_t ContactTypeByName(const std::string& Name) {
  const std::string N = LowerText(Name);
  if (N == "notype") return ContactType::None;
  for (int32_t I = 0; I < 7; ++I)
    if (N == TypeNames[I]) return I;
  return -2;
}

// The caller takes ownership of the new object; TContFrc::SetKind puts it in Geometry. A type
// without a geometry gives null, which callers have to expect.
TBasicContact* CreateContactGeometry(int32_t Type, TBasicElement* AOwner) {
  switch (Type) {
    case ContactType::PlanePoint:
      return new TContPlanePoint(AOwner);
    case ContactType::PlaneSphere:
      return new TContPlaneSphere(AOwner);
    case ContactType::PlaneCircle:
      return new TContPlaneCircle(AOwner);
    case ContactType::SphereSphere:
      return new TContSphereSphere(AOwner);
    case ContactType::ZPoints:
      return new TContZPoints(AOwner);
    case ContactType::ZSphere:
      return new TContZSphere(AOwner);
    case ContactType::ZCircle:
      return new TContZCircle(AOwner);
    default:
      return nullptr;
  }
}

// Holds the keys of the different geometries together, whichever one is active. ReadCfrcBlock uses
// it to tell a key that belongs to another geometry, which it skips, from an unknown one, which is
// an error. A key added to a ReadKey method belongs here too, or it is refused when it comes
// before "type".
bool IsContactGeometryKey(const std::string& Key) {
  static const std::set<std::string> Keys = {"f",
                                             "f0",
                                             "cstiff",
                                             "cdiss",
                                             "px",
                                             "py",
                                             "pz",
                                             "ex",
                                             "ey",
                                             "ez",
                                             "minx",
                                             "maxx",
                                             "planelimited",
                                             "functiontype",
                                             "z(x,y)",
                                             "functionname",
                                             "cftype",
                                             "sx",
                                             "sy",
                                             "sz",
                                             "sr",
                                             "zsx",
                                             "zsy",
                                             "zsz",
                                             "zsr",
                                             "s1x",
                                             "s1y",
                                             "s1z",
                                             "s1r",
                                             "s2x",
                                             "s2y",
                                             "s2z",
                                             "s2r",
                                             "circle_ex",
                                             "circle_ey",
                                             "circle_ez",
                                             "zcircle_ex",
                                             "zcircle_ey",
                                             "zcircle_ez",
                                             "closecontact",
                                             "points",
                                             "clearance",
                                             "clearence",
                                             "autonormal",
                                             "unilateral",
                                             "dnormalx",
                                             "dnormaly",
                                             "dnormalz",
                                             "xmin",
                                             "xmax",
                                             "ymin",
                                             "ymax",
                                             "limitangle"};
  return Keys.count(Key) != 0;
}

// Treats the contact as a spring and damper on mass M. K = M*(2*pi)^2 gives 1 Hz and D matches a
// damping ratio of 0.15; the factors 900 = 30^2 and 30 raise the frequency to 30 Hz at the same
// ratio. For M = 1 that is about 35531 and 56.5 before formatting. Without a positive mass the
// fixed values lead to 90000000 and 300000.
void ContactParametersFromMass(double M, std::string& Stiffness, std::string& Damping) {
  double K = 100000, D = 10000;
  if (M > 0) {
    K = M * 4 * M_PI * M_PI;
    D = M * 0.6 * M_PI;
  }
  Stiffness = FormatGeneral(K * 900, 3);
  Damping = FormatGeneral(D * 30, 3);
}

// ---------------------------------------------------------------------------
// TBasicContact

TBasicContact::TBasicContact(TBasicElement* AOwner) : TBasicElement(AOwner) { Copyable = true; }

// The text is checked against the model object that owns this contact, so the owner has to be in
// place before keys are read.
void TBasicContact::ReadText(const std::string& Value, int32_t& Err, std::string& Dest) {
  ReadCheckedText(OwningModelObject(this), Value, Err, Dest, true);
}

// The identifiers come from the owning object. The const_cast is there because OwningIdentifiers
// takes a non-const element while evaluation is offered on const contacts.
double TBasicContact::Value(const std::string& Text) const {
  return EvaluateText(OwningIdentifiers(const_cast<TBasicContact*>(this)), Text);
}

void TBasicContact::Save(TStrings& Lines) {
  NewLine(Lines);
  WriteTextKey(Lines, f, "f");
  WriteTextKey(Lines, f0, "f0");
  WriteTextKeyKeepEmpty(Lines, cstiff, "cstiff");
  WriteTextKeyKeepEmpty(Lines, cdiss, "cdiss");
}

// The cast lets contacts of different classes be assigned to each other: a level copies its fields
// only if the source has them too. Assigning a sphere_sphere to a plane_sphere therefore copies
// these four texts but no plane or center data.
void TBasicContact::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  if (auto* S = dynamic_cast<const TBasicContact*>(Source)) {
    f = S->f;
    f0 = S->f0;
    cstiff = S->cstiff;
    cdiss = S->cdiss;
  }
}

int32_t TBasicContact::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  return Rename({&f, &f0, &cstiff, &cdiss}, OldName, NewName);
}

// True means that the key belongs to this class, even if its value was faulty; faults are reported
// through Err alone. Derived classes rely on this to stop looking once a base has taken the key.
bool TBasicContact::ReadKey(const std::string& Key, const std::string& Value, int32_t& Err) {
  std::string* T = Key == "f"        ? &f
                   : Key == "f0"     ? &f0
                   : Key == "cstiff" ? &cstiff
                   : Key == "cdiss"  ? &cdiss
                                     : nullptr;
  if (T == nullptr) return false;
  ReadText(Value, Err, *T);
  return true;
}

// ---------------------------------------------------------------------------
// TPlaneContact

std::string* TPlaneContact::PointText(int32_t I) {
  // Coordinates are numbered from 1, and any other index gives null, which both accessors below
  // test for.
  return I == 1 ? &px : I == 2 ? &py : I == 3 ? &pz : nullptr;
}

const std::string& TPlaneContact::GetPointText(int32_t I) const {
  // A static string is needed because the method returns a reference, which must stay valid after
  // the call even for an index outside 1..3.
  static const std::string Empty;
  std::string* T = const_cast<TPlaneContact*>(this)->PointText(I);
  return T != nullptr ? *T : Empty;
}

// Text and number change together here, so writing px, py or pz directly would leave PlanePoint
// behind. The number reflects the identifier values at the time of the call.
void TPlaneContact::SetPointText(int32_t I, const std::string& Text) {
  std::string* T = PointText(I);
  if (T == nullptr) return;
  *T = Text;
  PlanePoint.Comp(I) = Value(Text);
}

void TPlaneContact::Save(TStrings& Lines) {
  TBasicContact::Save(Lines);
  NewLine(Lines);
  WriteTextKey(Lines, px, "px");
  WriteTextKey(Lines, py, "py");
  WriteTextKey(Lines, pz, "pz");
  // The normal is kept as plain numbers, not as expressions, which is why ReplaceIdent has nothing
  // to do for it.
  WriteVector(Lines, Normal, "ex", "ey", "ez");
  WriteTextKey(Lines, minx, "minx");
  WriteTextKey(Lines, maxx, "maxx");
  // The key appears only for a limited plane; its absence stands for an unlimited one.
  if (!Unlimited) WriteTextKey(Lines, "true", "planelimited");
}

void TPlaneContact::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicContact::ElAssign(Source, CopyNumber);
  if (auto* S = dynamic_cast<const TPlaneContact*>(Source)) {
    px = S->px;
    py = S->py;
    pz = S->pz;
    PlanePoint = S->PlanePoint;
    Normal = S->Normal;
    Unlimited = S->Unlimited;
    minx = S->minx;
    maxx = S->maxx;
  }
}

void TPlaneContact::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TBasicElement::Verify(Errors, Prefix, Obj);
  // A zero vector has no direction, so it cannot serve as a plane normal.
  if (VecLength(Normal) == 0) AddLineContacts(Errors, Prefix, 229, Obj);
}

int32_t TPlaneContact::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  return TBasicContact::ReplaceIdent(OldName, NewName) + Rename({&px, &py, &pz}, OldName, NewName);
}

bool TPlaneContact::ReadKey(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBasicContact::ReadKey(Key, Value, Err)) return true;
  if (int32_t I = KeyIndex(Key, "px", "py", "pz")) {
    // The value goes through a temporary and then the setter, so that PlanePoint is evaluated
    // along with the text.
    std::string T;
    ReadText(Value, Err, T);
    SetPointText(I, T);
    return true;
  }
  if (int32_t I = KeyIndex(Key, "ex", "ey", "ez")) {
    SetNormalComponent(I, ReadFloat(Value, Err));
    return true;
  }
  if (Key == "minx" || Key == "maxx") {
    ReadText(Value, Err, Key == "minx" ? minx : maxx);
    return true;
  }
  if (Key == "planelimited") {
    // The key and the field have opposite senses: "true" makes the plane limited, and any other
    // value makes it unlimited.
    SetUnlimited(LowerText(Value) != "true");
    return true;
  }
  return false;
}

// The plane is fixed to the second body here; TContPlanePoint chooses differently for close
// contact. Without a Force there is no body to ask.
TBody* TPlaneContact::GetPlaneBody() const {
  return Force != nullptr ? Force->GetBody2() : nullptr;
}

// Turns the body-fixed plane into world coordinates: the point is rotated and then shifted by the
// body position, while the normal is a direction and is only rotated. With no rotation, a body at
// (1,0,0) and a plane point (0,0,2), the origin becomes (1,0,2). The result points to a member
// that the next call overwrites, and is null when there is no force or plane body.
TAVector* TPlaneContact::UpdateNormalVector() {
  TBody* B = GetPlaneBody();
  if (Force == nullptr || B == nullptr) return nullptr;
  TVector3 P;
  MatVecMulTo(P, B->Rotation, PlanePoint);
  VecSumTo(NormalVector.Origin, P, B->Position);
  MatVecMulTo(NormalVector.Vector, B->Rotation, Normal);
  NormalVector.SetColor(0x0000FF);  // pure red
  return &NormalVector;
}

// ---------------------------------------------------------------------------
// TContPlaneSphere, TContPlaneCircle

const std::string& TContPlaneSphere::GetCenterText(int32_t I) const {
  static const std::string Empty;
  return I == 1 ? sx : I == 2 ? sy : I == 3 ? sz : Empty;
}

void TContPlaneSphere::SetCenterText(int32_t I, const std::string& Text) {
  // An index outside 1..3 has to be turned away first, since the choice below would otherwise
  // treat it as 3 and overwrite sz.
  if (I < 1 || I > 3) return;
  (I == 1 ? sx : I == 2 ? sy : sz) = Text;
  SphereCenter.Comp(I) = Value(Text);
}

// Use this rather than assigning sr, so that SphereRadius follows the text.
void TContPlaneSphere::SetRadiusText(const std::string& Text) {
  sr = Text;
  SphereRadius = Value(Text);
}

void TContPlaneSphere::Save(TStrings& Lines) {
  TPlaneContact::Save(Lines);
  NewLine(Lines);
  WriteTextKeyKeepEmpty(Lines, sx, "sx");
  WriteTextKeyKeepEmpty(Lines, sy, "sy");
  WriteTextKeyKeepEmpty(Lines, sz, "sz");
  WriteTextKeyKeepEmpty(Lines, sr, "sr");
}

void TContPlaneSphere::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TPlaneContact::ElAssign(Source, CopyNumber);
  if (auto* S = dynamic_cast<const TContPlaneSphere*>(Source)) {
    sx = S->sx;
    sy = S->sy;
    sz = S->sz;
    sr = S->sr;
    // The cached numbers are copied as they are and not evaluated again, so they match the source
    // even if this contact has other identifiers in reach.
    SphereCenter = S->SphereCenter;
    SphereRadius = S->SphereRadius;
  }
}

int32_t TContPlaneSphere::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  return TPlaneContact::ReplaceIdent(OldName, NewName) +
         Rename({&sr, &sx, &sy, &sz}, OldName, NewName);
}

bool TContPlaneSphere::ReadKey(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TPlaneContact::ReadKey(Key, Value, Err)) return true;
  if (int32_t I = KeyIndex(Key, "sx", "sy", "sz")) {
    std::string T;
    ReadText(Value, Err, T);
    SetCenterText(I, T);
    return true;
  }
  if (Key == "sr") {
    // Passing through SetRadiusText keeps the numeric radius in line with the text that was read.
    std::string T;
    ReadText(Value, Err, T);
    SetRadiusText(T);
    return true;
  }
  return false;
}

// A circle uses the center and radius of the sphere class and adds only its axis. The keys carry a
// "circle_" prefix because ex, ey and ez already belong to the plane normal.
void TContPlaneCircle::Save(TStrings& Lines) {
  TContPlaneSphere::Save(Lines);
  NewLine(Lines);
  WriteVector(Lines, CircleNormal, "circle_ex", "circle_ey", "circle_ez");
}

void TContPlaneCircle::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TContPlaneSphere::ElAssign(Source, CopyNumber);
  if (auto* S = dynamic_cast<const TContPlaneCircle*>(Source)) CircleNormal = S->CircleNormal;
}

void TContPlaneCircle::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TContPlaneSphere::Verify(Errors, Prefix, Obj);
  // Reported in addition to a zero plane normal, because the two vectors are independent and both
  // may be missing.
  if (VecLength(CircleNormal) == 0) AddLineContacts(Errors, Prefix, 230, Obj);
}

bool TContPlaneCircle::ReadKey(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TContPlaneSphere::ReadKey(Key, Value, Err)) return true;
  if (int32_t I = KeyIndex(Key, "circle_ex", "circle_ey", "circle_ez")) {
    SetCircleNormalComponent(I, ReadFloat(Value, Err));
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// TContPlanePoint, TContZPoints

void TContPlanePoint::Save(TStrings& Lines) {
  TPlaneContact::Save(Lines);
  // The limits are written only for a limited plane, so texts entered for them are not kept in the
  // file once the plane is unlimited.
  if (!Unlimited) {
    WriteTextKeyKeepEmpty(Lines, xmin, "xmin");
    WriteTextKeyKeepEmpty(Lines, xmax, "xmax");
    WriteTextKeyKeepEmpty(Lines, ymin, "ymin");
    WriteTextKeyKeepEmpty(Lines, ymax, "ymax");
    // The angle is held in radians and written in degrees: pi/6 is saved as 30, and ReadKey
    // converts it back.
    WriteFloatKey(Lines, "limitangle", false, LimitAngle * 180 / M_PI);
  }
  if (!Unilateral) Lines.emplace_back("    unilateral=false;");
  // Clearance and the normal settings are saved only for close contact, and the three normal
  // corrections only when the normal is automatic.
  if (CloseContact) {
    Lines.emplace_back("    closecontact=true;");
    WriteTextKey(Lines, clearance, "clearance");
    if (AutoNormal) {
      WriteTextKey(Lines, "true", "autonormal");
      WriteTextKey(Lines, dnormalx, "dnormalx");
      WriteTextKey(Lines, dnormaly, "dnormaly");
      WriteTextKey(Lines, dnormalz, "dnormalz");
    } else {
      WriteTextKey(Lines, "false", "autonormal");
    }
  }
  SavePoints(Lines);
}

void TContPlanePoint::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TPlaneContact::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const TContPlanePoint*>(Source);
  if (S == nullptr) return;
  CloseContact = S->CloseContact;
  AutoNormal = S->AutoNormal;
  // Points are rebuilt from their texts, so the two contacts share no point objects.
  CopyPoints(*S);
  clearance = S->clearance;
  // With a manual normal in the source, the corrections already held here stay unchanged.
  if (S->AutoNormal) {
    dnormalx = S->dnormalx;
    dnormaly = S->dnormaly;
    dnormalz = S->dnormalz;
  }
  // Unlimited was already taken over from the source by TPlaneContact::ElAssign, so this asks
  // whether the source plane is limited. The base call has to come first for that reason.
  if (!Unlimited) {
    xmin = S->xmin;
    xmax = S->xmax;
    ymin = S->ymin;
    ymax = S->ymax;
    LimitAngle = S->LimitAngle;
  }
  Unilateral = S->Unilateral;
}

void TContPlanePoint::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TPlaneContact::Verify(Errors, Prefix, Obj);
  // Three points are the least that span a plane, so an automatic normal with two points is
  // reported. Contact that is not close needs at least one point; close contact with a manual
  // normal is accepted without points.
  if (CloseContact && AutoNormal && Points.Count() < 3) AddLineContacts(Errors, Prefix, 231, Obj);
  if (!CloseContact && Points.Count() == 0) AddLineContacts(Errors, Prefix, 232, Obj);
}

int32_t TContPlanePoint::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  int32_t N = TPlaneContact::ReplaceIdent(OldName, NewName);
  // Point coordinates are expressions as well, so they take part in the renaming and in the
  // returned count.
  N += RenameInPoints(OldName, NewName);
  return N + Rename({&clearance, &xmin, &xmax, &ymin, &ymax, &dnormalx, &dnormaly, &dnormalz},
                    OldName, NewName);
}

bool TContPlanePoint::ReadKey(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TPlaneContact::ReadKey(Key, Value, Err)) return true;
  if (Key == "closecontact") {
    SetCloseContact(LowerText(Value) == "true");
    return true;
  }
  if (Key == "autonormal") {
    SetAutoNormal(LowerText(Value) == "true");
    return true;
  }
  if (Key == "unilateral") {
    // This flag is on unless the value is "false", whereas closecontact and autonormal are on only
    // for "true". A misspelt value therefore falls to a different side.
    Unilateral = LowerText(Value) != "false";
    return true;
  }
  if (Key == "limitangle") {
    // The text is in degrees: 90 is stored as about 1.5708.
    LimitAngle = ReadFloat(Value, Err) * M_PI / 180;
    return true;
  }
  if (Key == "points") return ReadPoints(Value, Err);
  // Both spellings fill the same field, and Save writes "clearance", so the other form disappears
  // when a model is saved again.
  std::string* T = Key == "clearance" || Key == "clearence" ? &clearance
                   : Key == "dnormalx"                      ? &dnormalx
                   : Key == "dnormaly"                      ? &dnormaly
                   : Key == "dnormalz"                      ? &dnormalz
                   : Key == "xmin"                          ? &xmin
                   : Key == "xmax"                          ? &xmax
                   : Key == "ymin"                          ? &ymin
                   : Key == "ymax"                          ? &ymax
                                                            : nullptr;
  if (T == nullptr) return false;
  ReadText(Value, Err, *T);
  return true;
}

// In close contact UpdateNormal derives the plane from the contact points themselves, and the
// plane then goes with Body1 instead of the second body.
TBody* TContPlanePoint::GetPlaneBody() const {
  if (Force == nullptr) return nullptr;
  return CloseContact ? Force->Body1 : Force->GetBody2();
}

TVX3DPoint* TContPlanePoint::Point(int32_t Index) const {
  // The cast is unchecked, so Points must hold nothing but TVX3DPoint objects, and Index must be
  // within the list.
  return static_cast<TVX3DPoint*>(Points.Get(Index));
}

TVX3DPoint* TContPlanePoint::AddPoint(const std::string& X, const std::string& Y,
                                      const std::string& Z) {
  auto* P = new TVX3DPoint(this);
  Points.Add(P);
  P->SetCoordText(1, X);
  P->SetCoordText(2, Y);
  P->SetCoordText(3, Z);
  return P;
}

// Writes one line per point with each coordinate text in single quotes, for example '0' '1' 'a'.
// An empty list still gets its opening and closing lines.
void TContPlanePoint::SavePoints(TStrings& Lines) const {
  Lines.emplace_back("    points={");
  for (int32_t I = 0; I < Points.Count(); ++I) {
    std::string L = "      ";
    for (int32_t K = 1; K <= 3; ++K) L += "'" + Point(I)->GetCoordText(K) + "' ";
    Lines.push_back(std::move(L));
  }
  Lines.emplace_back("    };");
}

void TContPlanePoint::CopyPoints(const TContPlanePoint& Source) {
  // The list is emptied before the source is read, so Source must be a different object.
  // TContFrc::ElAssign leaves early when a force is assigned to itself.
  Points.Clear();
  for (int32_t I = 0; I < Source.Points.Count(); ++I) {
    const TVX3DPoint* P = Source.Point(I);
    AddPoint(P->GetCoordText(1), P->GetCoordText(2), P->GetCoordText(3));
  }
}

int32_t TContPlanePoint::RenameInPoints(const std::string& OldName, const std::string& NewName) {
  int32_t N = 0;
  for (int32_t I = 0; I < Points.Count(); ++I) N += Point(I)->ReplaceIdent(OldName, NewName);
  return N;
}

bool TContPlanePoint::ReadPoints(const std::string& Value, int32_t& Err) {
  // The points are parsed with a record of their own, and its error code is passed on only if Err
  // holds none, so the first error wins. The result is true even then, because the key was
  // recognized.
  TReadUtilRec Rec;
  ReadPointsText(Value, Points, this, false, TPointClass::Plain, Rec);
  if (Rec.ErrorCode != 0 && Err == 0) Err = Rec.ErrorCode;
  return true;
}

// Derives the plane from the contact points, so it has to run after the points and the corrections
// are known; ReadCfrcBlock calls it at the end of the block.
void TContPlanePoint::UpdateNormal() {
  if (Points.Count() == 0) return;
  // The first point becomes the plane point, and this happens even when the normal is left alone
  // below.
  for (int32_t I = 1; I <= 3; ++I) SetPointText(I, Point(0)->GetCoordText(I));
  const TVector3 Dn{Value(dnormalx), Value(dnormaly), Value(dnormalz)};
  if (Points.Count() < 3 || !AutoNormal) return;
  TVector3 P[3];
  for (int32_t I = 0; I < 3; ++I) Point(I)->Evaluate(P[I]);
  TVector3 A, B, N;
  // The cross product of two successive edges is perpendicular to the plane of the first three
  // points; further points have no influence. For (0,0,0), (1,0,0), (0,1,0) the edges are (1,0,0)
  // and (-1,1,0), which gives N = (0,0,1).
  VecDiffTo(A, P[1], P[0]);
  VecDiffTo(B, P[2], P[1]);
  VecCrossTo(N, A, B);
  // Points on one line give a zero product, and then the previous Normal is kept.
  if (VecLength(N) > 0) {
    VecNormalize(N);
    // The correction is subtracted from the unit normal before the sign is turned, so it acts with
    // its own sign on the result. In the example above Normal is (0,0,-1) without a correction,
    // and a dnormalx of 0.1 tilts it to about (0.1,0,-0.995).
    VecSub(N, Dn);
    VecNormalize(N);
    Normal = VecNegTo(N, N);
  }
}

void TContZPoints::Save(TStrings& Lines) {
  TContPlanePoint::Save(Lines);
  SaveSurface(Lines, *this);
}

void TContZPoints::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TContPlanePoint::ElAssign(Source, CopyNumber);
  if (auto* S = dynamic_cast<const TContZPoints*>(Source)) {
    FunctionText = S->FunctionText;
    FunctionType = S->FunctionType;
  }
}

void TContZPoints::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TContPlanePoint::Verify(Errors, Prefix, Obj);
  // Applies to both function types, since FunctionText holds either the expression or the name of
  // the external function.
  if (Blank(FunctionText)) AddLineContacts(Errors, Prefix, 249, Obj);
}

int32_t TContZPoints::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  int32_t N = TContPlanePoint::ReplaceIdent(OldName, NewName);
  // Identifiers occur only in an expression. For an external function the text is a function name
  // and must not be touched by a rename.
  if (FunctionType == SurfaceFunction::Expression) N += Rename({&FunctionText}, OldName, NewName);
  return N;
}

bool TContZPoints::ReadKey(const std::string& Key, const std::string& Value, int32_t& Err) {
  return TContPlanePoint::ReadKey(Key, Value, Err) || ReadSurfaceKey(*this, this, Key, Value, Err);
}

// ---------------------------------------------------------------------------
// TZContact, TContZSphere, TContZCircle

void TZContact::Save(TStrings& Lines) {
  // The cftype value is not written at this level; TContZSphere::Save adds it.
  TBasicContact::Save(Lines);
  SaveSurface(Lines, *this);
}

void TZContact::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicContact::ElAssign(Source, CopyNumber);
  if (auto* S = dynamic_cast<const TZContact*>(Source)) {
    FunctionText = S->FunctionText;
    FunctionType = S->FunctionType;
    cftype = S->cftype;
  }
}

void TZContact::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TBasicElement::Verify(Errors, Prefix, Obj);
  if (Blank(FunctionText)) AddLineContacts(Errors, Prefix, 249, Obj);
}

int32_t TZContact::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  int32_t N = TBasicContact::ReplaceIdent(OldName, NewName);
  if (FunctionType == SurfaceFunction::Expression) N += Rename({&FunctionText}, OldName, NewName);
  return N;
}

bool TZContact::ReadKey(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBasicContact::ReadKey(Key, Value, Err) || ReadSurfaceKey(*this, this, Key, Value, Err))
    return true;
  if (Key == "cftype") {
    // Only "large" has an effect. "small", as written by TContZSphere::Save, leaves cftype at the
    // value it already has.
    if (LowerText(Value) == "large") cftype = 1;
    return true;
  }
  return false;
}

const std::string& TContZSphere::GetCenterText(int32_t I) const {
  static const std::string Empty;
  return I == 1 ? zsx : I == 2 ? zsy : I == 3 ? zsz : Empty;
}

void TContZSphere::SetCenterText(int32_t I, const std::string& Text) {
  // Without this test a wrong index would end up in zsz, the last case of the choice below.
  if (I < 1 || I > 3) return;
  (I == 1 ? zsx : I == 2 ? zsy : zsz) = Text;
  SphereCenter.Comp(I) = Value(Text);
}

void TContZSphere::SetRadiusText(const std::string& Text) {
  zsr = Text;
  SphereRadius = Value(Text);
}

void TContZSphere::Save(TStrings& Lines) {
  TZContact::Save(Lines);
  // Any cftype other than 1 is written as "small".
  WriteTextKey(Lines, cftype == 1 ? "large" : "small", "  cftype");
  NewLine(Lines);
  WriteTextKeyKeepEmpty(Lines, zsx, "zsx");
  WriteTextKeyKeepEmpty(Lines, zsy, "zsy");
  WriteTextKeyKeepEmpty(Lines, zsz, "zsz");
  WriteTextKeyKeepEmpty(Lines, zsr, "zsr");
}

void TContZSphere::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TZContact::ElAssign(Source, CopyNumber);
  if (auto* S = dynamic_cast<const TContZSphere*>(Source)) {
    zsx = S->zsx;
    zsy = S->zsy;
    zsz = S->zsz;
    zsr = S->zsr;
    // Copied along with the texts, because the assignments above bypass the setters that would
    // evaluate them.
    SphereCenter = S->SphereCenter;
    SphereRadius = S->SphereRadius;
  }
}

int32_t TContZSphere::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  return TZContact::ReplaceIdent(OldName, NewName) +
         Rename({&zsx, &zsy, &zsz, &zsr}, OldName, NewName);
}

bool TContZSphere::ReadKey(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TZContact::ReadKey(Key, Value, Err)) return true;
  if (int32_t I = KeyIndex(Key, "zsx", "zsy", "zsz")) {
    std::string T;
    ReadText(Value, Err, T);
    SetCenterText(I, T);
    return true;
  }
  if (Key == "zsr") {
    std::string T;
    ReadText(Value, Err, T);
    SetRadiusText(T);
    return true;
  }
  return false;
}

void TContZCircle::Save(TStrings& Lines) {
  TContZSphere::Save(Lines);
  NewLine(Lines);
  // The longer prefix keeps these keys apart from the circle_ keys of TContPlaneCircle, which
  // matters because IsContactGeometryKey lists both sets together.
  WriteVector(Lines, CircleNormal, "zcircle_ex", "zcircle_ey", "zcircle_ez");
}

void TContZCircle::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TContZSphere::ElAssign(Source, CopyNumber);
  if (auto* S = dynamic_cast<const TContZCircle*>(Source)) CircleNormal = S->CircleNormal;
}

void TContZCircle::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TContZSphere::Verify(Errors, Prefix, Obj);
  // Uses the same message as the plane circle; a circle without an axis has no orientation.
  if (VecLength(CircleNormal) == 0) AddLineContacts(Errors, Prefix, 230, Obj);
}

bool TContZCircle::ReadKey(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TContZSphere::ReadKey(Key, Value, Err)) return true;
  if (int32_t I = KeyIndex(Key, "zcircle_ex", "zcircle_ey", "zcircle_ez")) {
    SetCircleNormalComponent(I, ReadFloat(Value, Err));
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// TContSphereSphere

const std::string& TContSphereSphere::GetCenter1Text(int32_t I) const {
  static const std::string Empty;
  return I == 1 ? s1x : I == 2 ? s1y : I == 3 ? s1z : Empty;
}

const std::string& TContSphereSphere::GetCenter2Text(int32_t I) const {
  static const std::string Empty;
  return I == 1 ? s2x : I == 2 ? s2y : I == 3 ? s2z : Empty;
}

void TContSphereSphere::SetCenter1Text(int32_t I, const std::string& Text) {
  // Sphere 1 and sphere 2 have separate texts and cached centers, and in both setters an index
  // outside 1..3 changes nothing.
  if (I < 1 || I > 3) return;
  (I == 1 ? s1x : I == 2 ? s1y : s1z) = Text;
  Sphere1Center.Comp(I) = Value(Text);
}

void TContSphereSphere::SetCenter2Text(int32_t I, const std::string& Text) {
  if (I < 1 || I > 3) return;
  (I == 1 ? s2x : I == 2 ? s2y : s2z) = Text;
  Sphere2Center.Comp(I) = Value(Text);
}

void TContSphereSphere::SetRadius1Text(const std::string& Text) {
  s1r = Text;
  Sphere1Radius = Value(Text);
}

void TContSphereSphere::SetRadius2Text(const std::string& Text) {
  s2r = Text;
  Sphere2Radius = Value(Text);
}

void TContSphereSphere::Save(TStrings& Lines) {
  TBasicContact::Save(Lines);
  // The two spheres are written on separate lines, the first with the s1 keys and the second with
  // the s2 keys.
  NewLine(Lines);
  WriteTextKeyKeepEmpty(Lines, s1x, "s1x");
  WriteTextKeyKeepEmpty(Lines, s1y, "s1y");
  WriteTextKeyKeepEmpty(Lines, s1z, "s1z");
  WriteTextKeyKeepEmpty(Lines, s1r, "s1r");
  NewLine(Lines);
  WriteTextKeyKeepEmpty(Lines, s2x, "s2x");
  WriteTextKeyKeepEmpty(Lines, s2y, "s2y");
  WriteTextKeyKeepEmpty(Lines, s2z, "s2z");
  WriteTextKeyKeepEmpty(Lines, s2r, "s2r");
}

void TContSphereSphere::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicContact::ElAssign(Source, CopyNumber);
  if (auto* S = dynamic_cast<const TContSphereSphere*>(Source)) {
    s1x = S->s1x;
    s1y = S->s1y;
    s1z = S->s1z;
    s1r = S->s1r;
    s2x = S->s2x;
    s2y = S->s2y;
    s2z = S->s2z;
    s2r = S->s2r;
    // Centers and radii come over as numbers too, since the direct text assignments do not
    // evaluate anything.
    Sphere1Center = S->Sphere1Center;
    Sphere1Radius = S->Sphere1Radius;
    Sphere2Center = S->Sphere2Center;
    Sphere2Radius = S->Sphere2Radius;
  }
}

int32_t TContSphereSphere::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  return TBasicContact::ReplaceIdent(OldName, NewName) +
         Rename({&s1x, &s1y, &s1z, &s1r, &s2x, &s2y, &s2z, &s2r}, OldName, NewName);
}

bool TContSphereSphere::ReadKey(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBasicContact::ReadKey(Key, Value, Err)) return true;
  // One temporary serves the four cases, because only one of them runs per call; the setters then
  // store the text and its number.
  std::string T;
  if (int32_t I = KeyIndex(Key, "s1x", "s1y", "s1z")) {
    ReadText(Value, Err, T);
    SetCenter1Text(I, T);
  } else if (int32_t J = KeyIndex(Key, "s2x", "s2y", "s2z")) {
    ReadText(Value, Err, T);
    SetCenter2Text(J, T);
  } else if (Key == "s1r") {
    ReadText(Value, Err, T);
    SetRadius1Text(T);
  } else if (Key == "s2r") {
    ReadText(Value, Err, T);
    SetRadius2Text(T);
  } else {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// TContFrc

TContFrc::TContFrc(TBasicElement* AOwner) : TBiLinkElement(AOwner) {
  // A new force has no geometry until SetKind is called with a real type, so the methods below
  // test Geometry before using it.
  Kind = ContactType::None;
  Copyable = true;
}

void TContFrc::SetName(const std::string& AName) {
  TBiLinkElement::SetName(AName);
  // Passes on GetName() rather than AName, so the geometry gets the name that the base class
  // actually holds.
  if (Geometry) Geometry->SetName(GetName());
}

void TContFrc::SetOwner(TBasicElement* AOwner) {
  TBiLinkElement::SetOwner(AOwner);
  if (Geometry) Geometry->SetOwner(Owner);
}

void TContFrc::SetKind(int32_t AKind) {
  // Setting the same kind again keeps the geometry and its data. A different kind destroys the old
  // geometry, and nothing is carried over to the new one.
  if (AKind == Kind) return;
  TBiLinkElement::SetKind(AKind);
  Geometry.reset(CreateContactGeometry(AKind, Owner));
  if (!Geometry) return;
  Geometry->SetName(GetName());
  // The back pointer lets the geometry find the bodies. Until it is set, GetPlaneBody returns
  // null.
  Geometry->Force = this;
}

void TContFrc::Save(TStrings& Lines) {
  // The name is enclosed in double quotes, so quotes inside it are changed to single ones: a"b is
  // saved as a'b. "reverse=true" marks the present body order and keeps ReadCfrcBlock from
  // exchanging the bodies.
  Lines.push_back("  with cfrc; name=\"" + ReplaceChar(GetName(), '"', '\'') + "\"; type=" +
                  ContactTypeName(Kind) + "; " + LinkBodyNamesText(this) + "reverse=true; ");
  if (Geometry) Geometry->Save(Lines);
}

void TContFrc::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBiLinkElement::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const TContFrc*>(Source);
  if (S == nullptr || S == this) return;
  Reversed = true;
  // The geometry is only filled here, not created, so parameters are copied only if both forces
  // have one.
  if (Geometry && S->Geometry) {
    Geometry->ElAssign(S->Geometry.get(), CopyNumber);
    // Gives the geometry the name of its own force again after the copy, so the two names agree.
    Geometry->SetName(GetName());
  }
}

void TContFrc::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TBiLinkElement::Verify(Errors, Prefix, Obj);
  if (Geometry)
    Geometry->Verify(Errors, Prefix, Obj);
  else
    AddLineContacts(Errors, Prefix, 236, Obj);
}

void TContFrc::Scan(const TScanProc& Proc, void* Data) {
  TBiLinkElement::Scan(Proc, Data);
  // The geometry is a separate element, so a scan has to be led into it explicitly.
  if (Geometry) Geometry->Scan(Proc, Data);
}

// Fills in starting values from the linked bodies: stiffness and damping from the heavier one, and
// sphere data where a body offers it. A missing body counts as mass 0, so with no mass at all the
// fixed values of ContactParametersFromMass apply.
void TContFrc::InitFromBodies() {
  if (!Geometry) return;
  TBody* B2 = GetBody2();
  const double M =
      std::max(Body1 != nullptr ? Body1->GetMass() : 0.0, B2 != nullptr ? B2->GetMass() : 0.0);
  ContactParametersFromMass(M, Geometry->cstiff, Geometry->cdiss);
  auto Sphere = [](TBody* B, auto&& SetCenter, auto&& SetRadius) {
    double R = 0;
    TVector3 C{0, 0, 0};
    // Without a body or a sphere in it, the radius and center already entered are left as they
    // are.
    if (B == nullptr || !B->FindSphere(R, C)) return;
    SetRadius(FormatGeneral(R, 15));
    for (int32_t I = 1; I <= 3; ++I) SetCenter(I, FormatGeneral(C.Comp(I), 15));
  };
  // The cast also succeeds for a TContPlaneCircle, which derives from TContPlaneSphere. The test
  // of Kind keeps a circle from being filled with sphere data.
  if (auto* P = dynamic_cast<TContPlaneSphere*>(Geometry.get());
      P != nullptr && Kind == ContactType::PlaneSphere) {
    Sphere(
        Body1, [P](int32_t I, const std::string& T) { P->SetCenterText(I, T); },
        [P](const std::string& T) { P->SetRadiusText(T); });
  } else if (auto* S = dynamic_cast<TContSphereSphere*>(Geometry.get())) {
    Sphere(
        Body1, [S](int32_t I, const std::string& T) { S->SetCenter1Text(I, T); },
        [S](const std::string& T) { S->SetRadius1Text(T); });
    // The second sphere belongs to the second body, as the first does to Body1; either may be
    // filled without the other.
    Sphere(
        B2, [S](int32_t I, const std::string& T) { S->SetCenter2Text(I, T); },
        [S](const std::string& T) { S->SetRadius2Text(T); });
  }
}

namespace {

// Returns 0 so that the reader can report, set the error flag and leave in a single return
// statement.
int32_t Stop(TReadUtilRec& Rec, int32_t Code, const std::string& Text) {
  ShowReadError(Code, Text, 1);
  Rec.ErrorFlag = 1;
  return 0;
}

}  // namespace

// Reads statements until a keyword ends the block, then returns its code and hands its text over
// in Next. On an error the result is 0 and Rec.ErrorFlag is set. The force joins the model before
// anything is read, so after an error it remains there partly filled.
int32_t ReadCfrcBlock(TVXSimpleObject* Model, TReadUtilRec& Rec, std::string& Next) {
  auto* F = new TContFrc(Model);
  Model->CFrcs.Add(F);
  bool Emptied = false;  // f and f0 of a read geometry start empty
  // Geometry keys read before "type" made the geometry: kept for it.
  std::vector<std::pair<std::string, std::string>> Pending;
  for (;;) {
    std::string S;
    if (int32_t Code = ReadBlockKeyword(Rec, S)) {
      // The plane can be derived only now, because the points, the corrections and the
      // closecontact key may come in any order within the block.
      if (auto* P = dynamic_cast<TContPlanePoint*>(F->Geometry.get());
          P != nullptr && P->CloseContact)
        P->UpdateNormal();
      // With bd1=A and bd2=B and no reverse key, the force ends up with B as its first body and A
      // as its second. First has to be saved beforehand because SetBody1 replaces it.
      if (!F->Reversed) {
        // A text written before the bodies' order changed.
        TBody* First = F->Body1;
        F->SetBody1(F->GetBody2());
        F->SetBody2(First);
      }
      Next = S;
      return Code;
    }
    std::string Key, Value;
    SplitStatement(S, Key, Value, Rec);
    if (Rec.ErrorFlag != 0) return 0;
    if (Key == "name") {
      F->SetName(NameValue(Value));
    } else if (Key == "type") {
      const int32_t T = ContactTypeByName(TrimText(Value));
      // An unknown type name is passed over without an error and leaves the kind unchanged. If no
      // valid type follows, the force stays without a geometry, which Verify reports.
      if (T >= -1) {
        F->SetKind(T);
        if (F->Geometry) F->Geometry->ClearNormals();
      }
    } else if (Key == "bd1") {
      ReadBodyName(Model, NameValue(Value), [F](TBody* B) { F->SetBody1(B); });
    } else if (Key == "bd2") {
      ReadBodyName(Model, NameValue(Value), [F](TBody* B) { F->SetBody2(B); });
    } else if (Key == "reverse") {
      if (LowerText(Value) == "true") F->Reversed = true;
    } else if (F->Geometry && F->Geometry->ReadKey(Key, Value, Rec.ErrorCode)) {
      if (Rec.ErrorCode == 12 && Key == "z(x,y)") return Stop(Rec, 12, Value);
    } else if (!IsContactGeometryKey(Key)) {
      return Stop(Rec, 3, " " + Key + "=" + Value);
    } else if (!F->Geometry) {
      Pending.emplace_back(Key, Value);
    }
    // Runs once, in the same pass that creates the geometry, so an f or f0 read later is not wiped
    // out. Keys held back are applied after the clearing: with "f" before "type", f waits in
    // Pending, the default is cleared, and then the text that was read is set.
    if (F->Geometry && !Emptied) {
      F->Geometry->f.clear();
      F->Geometry->f0.clear();
      Emptied = true;
      for (const auto& [K, V] : Pending) {
        // A kept key that the chosen geometry does not take is dropped, as it would be after
        // "type". Errors name the kept key and value, because the last statement read is by now a
        // different one.
        if (F->Geometry->ReadKey(K, V, Rec.ErrorCode) && Rec.ErrorCode == 12 && K == "z(x,y)")
          return Stop(Rec, 12, V);
        if (Rec.ErrorCode != 0) return Stop(Rec, Rec.ErrorCode, " " + K + "=" + V);
      }
      Pending.clear();
    }
    // Tested after each statement so that the message can quote the one that caused the error.
    if (Rec.ErrorCode != 0) return Stop(Rec, Rec.ErrorCode, Rec.LastStatement);
  }
}
