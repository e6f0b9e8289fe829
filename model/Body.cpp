/*
 * Holds the bodies of a model with their mass data, points, graphic index and optional joint, and
 * reads and writes the body block. For some kinds a TBody owns a TRigidBodyData, which keeps mass,
 * inertia and centre as expression texts and evaluates them over the identifiers of the model that
 * owns the body. The texts are given or, with AutoCalcInertia on, computed from the geometry of
 * the graphic object. Order matters on reading: the type, the graphic index and the automatic
 * switch act at once, so they have to precede the mass texts, as they do in what Save writes.
 */
#include "model/Body.h"

#include <cmath>
#include <cstdlib>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "elementbase/ReaderChecks.h"
#include "foundation/ExprTransforms.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/Parser.h"
#include "foundation/Rotations.h"
#include "graphics3d/elements/GraphicElement.h"
#include "model/GraphicObject.h"
#include "platform/Text.h"

// Each function in here is tested before its call, so a program that sets none still reads and
// writes bodies, only without joints of their own.
TBodyJointServices BodyJointServices;
const TMassCheckLevels* MassCheckLevels = nullptr;

// Can be called again: a body that already exists is kept. Both bodies have no owner, hence no
// model, and their mass reads as 0.
void CreateGlobalBodies() {
  if (Base0 == nullptr) {
    Base0 = new TBody(nullptr);
    Base0->Name = "Base0";
  }
  if (External == nullptr) {
    External = new TBody(nullptr);
    External->Name = "External";
  }
}

namespace {
// The global bodies exist from program start on.
const bool GlobalBodiesCreated = (CreateGlobalBodies(), true);

TIdentifierList* IdentifiersOf(const TBasicElement* ModelObject) {
  return ModelObject != nullptr ? ModelObject->GetIdentifierList() : nullptr;
}
}  // namespace

void GetBodySimAddress(const TBody* Body, int32_t& Number, int32_t& Subsystem) {
  // Base0 has the fixed address 0 in subsystem 1. A body that belongs to no model gets number -1
  // and subsystem 0.
  if (Body == Base0) {
    Number = 0;
    Subsystem = 1;
    return;
  }
  auto* M = dynamic_cast<TVXSimpleObject*>(TBasicElement::GetModelObject(const_cast<TBody*>(Body)));
  Subsystem = M != nullptr ? M->SimIndex : 0;
  Number = M != nullptr ? M->IndexOfElement(ElementKind::Bodies, Body) : -1;
}

// ---------------------------------------------------------------------------
// TVisualElement

TVisualElement::TVisualElement(TBasicElement* AOwner) : TBasicElement(AOwner) {}

TBasicElement* TVisualElement::Create(TBasicElement* AOwner) const {
  return new TVisualElement(AOwner);
}

void TVisualElement::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  if (auto* V = dynamic_cast<const TVisualElement*>(Source); V != nullptr && V != this)
    GraphicIndex = V->GraphicIndex;
}

int32_t TVisualElement::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  auto* M = dynamic_cast<TVXObject*>(Owner);
  if (M == nullptr || GraphicIndex < 0 || GraphicIndex >= M->GraphicObjects.Count()) return 0;
  return M->GraphicObjects.Object(GraphicIndex)->ReplaceIdent(OldName, NewName);
}

void TVisualElement::SetGraphicIndex(int32_t Index) { GraphicIndex = Index; }

// ---------------------------------------------------------------------------
// TBody

TBody::TBody(TBasicElement* AOwner) : TVisualElement(AOwner) {
  MatIdentity(Rotation);
  Copyable = true;
  SetKind(1);
}

TBody::~TBody() {
  ContactPoints.Clear();
  OrientedPoints.Clear();
  BodyData.reset();
  AttachedJoints.reset();
  BodyJoint.reset();
}

TBasicElement* TBody::Create(TBasicElement* AOwner) const { return new TBody(AOwner); }

// The mass data evaluates over the identifiers of the body's model.
void TBody::SetOwner(TBasicElement* AOwner) {
  TVisualElement::SetOwner(AOwner);
  if (BodyData) BodyData->SetOwner(AOwner);
}

TVXSimpleObject* TBody::Model() const { return dynamic_cast<TVXSimpleObject*>(Owner); }

void TBody::SetKind(uint8_t AKind) {
  // A change of kind throws the mass texts away and starts with empty data, so a type set after
  // the masses would lose them. Setting the same nonzero kind keeps them. Kinds outside 1 to 4
  // have no mass data.
  if (AKind == Kind && AKind != 0) return;
  BodyData.reset();
  Kind = AKind;
  if (Kind >= 1 && Kind <= 4) {
    BodyData = std::make_unique<TRigidBodyData>(Owner);
    BodyData->Body = this;
  }
}

void TBody::SetGraphicIndex(int32_t Index) { TVisualElement::SetGraphicIndex(Index); }

double TBody::GetMass() const {
  // Kind 4 has mass data too but answers 0, as does a body without an owner.
  if (Kind < 1 || Kind > 3 || !BodyData || Owner == nullptr) return 0;
  return EvaluateText(IdentifiersOf(Owner), BodyData->m);
}

bool TBody::FindSphere(double& R, TVector3& C) const {
  if (GraphicIndex < 0) return false;
  TVXSimpleObject* M = Model();
  if (M == nullptr || GraphicIndex >= M->GraphicObjects.Count()) return false;
  TInpGraphicObject* G = M->GraphicObjects.Object(GraphicIndex);
  bool Found = false;
  // The loop runs on after a hit, so the last ellipsoid counts when there are several. R comes
  // from abc[0] alone, and R and C stay as they were when none is found.
  for (const auto& E : G->Elements) {
    const auto* P = E->ParamsAs<IEldRec>();
    if (E->Kind != gekEllipsoid || P == nullptr) continue;
    R = M->EvaluateText(P->abc[0]);
    VecSumTo(C, G->Position, MatVecMul(G->Rotation, E->Origin));
    Found = true;
  }
  return Found;
}

void TBody::ReadPoints(const std::string& Value, TReadUtilRec& Rec, bool Named,
                       TPointClass PointClass) {
  if (PointClass == TPointClass::Plain)
    ReadPointsText(Value, ContactPoints, this, Named, PointClass, Rec);
  else
    ReadPointsText(Value, OrientedPoints, this, true, PointClass, Rec);
}

bool TBody::CreateBodyJoint() {
  if (!BodyJointServices.Create) return false;
  BodyJoint.reset(BodyJointServices.Create(this));
  return BodyJoint != nullptr;
}

void TBody::Save(TStrings& Lines) {
  TVXSimpleObject* M = Model();
  const int32_t N = M != nullptr ? M->Bodies.IndexOf(this) + 1 : 0;
  std::string L =
      "with body" + std::to_string(N) + "; name=\"" + ReplaceChar(GetName(), '"', '\'') + "\"; ";
  if (Kind == 2) L += "type=wset; ";
  if (Kind == 3) L += "type=wsetrotat; ";
  if (BodyJoint) {
    // The six values follow jointbody because the reader passes them on only once the body has its
    // joint.
    L += "jointbody=true; ";
    static const char* const Keys[] = {"x", "y", "z", "angx", "angy", "angz"};
    // A body that its other joints place (its own joint is cut) is written
    // where it stands, so that the file says where the body is.
    const bool Placed = BodyJointServices.IsCut && BodyJointServices.IsCut(BodyJoint.get());
    double Turn[3] = {0, 0, 0};
    if (Placed) {
      // The angles come out in radians and the file holds degrees: a quarter turn, 1.5708, is
      // written as 90.
      MatrixToAngles(Rotation, 1, Turn[0], Turn[1], Turn[2]);
      for (double& A : Turn) A *= 180 / M_PI;
    }
    for (int32_t k = 1; k <= 6; ++k) {
      const double V = Placed ? (k <= 3 ? Position.Comp(k) : Turn[k - 4])
                       : BodyJointServices.GetInitial
                           ? BodyJointServices.GetInitial(BodyJoint.get(), k)
                           : 0.0;
      L += std::string(Keys[k - 1]) + " = " + FormatGeneral(V, 15) + "; ";
    }
  }
  Lines.push_back(L);
  TBasicElement::Save(Lines);
  if (GraphicIndex >= 0) WriteIntKey(Lines, GraphicIndex + 1, "igrobj");
  if (BodyData) BodyData->Save(Lines);
  if (ContactPoints.Count() > 0) {
    Lines.push_back("    cpoints={");
    for (void* P : ContactPoints) static_cast<TVX3DPoint*>(static_cast<TObject*>(P))->Save(Lines);
    Lines.push_back("    };");
  }
  if (OrientedPoints.Count() > 0) {
    Lines.push_back("    opoints={");
    for (void* P : OrientedPoints)
      static_cast<TVX3DOrientedPoint*>(static_cast<TObject*>(P))->Save(Lines);
    Lines.push_back("    };");
  }
}

void TBody::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TVisualElement::ElAssign(Source, CopyNumber);
  auto* B = dynamic_cast<const TBody*>(Source);
  if (B == nullptr || B == this) return;
  if (BodyData && B->BodyData) BodyData->ElAssign(B->BodyData.get(), CopyNumber);
  // The copied contact points are new objects owned by this body and are added to those it already
  // has. Oriented points and the joint are not copied here.
  for (void* P : B->ContactPoints) {
    auto* Src = static_cast<TVX3DPoint*>(static_cast<TObject*>(P));
    auto* Pt = new TVX3DPoint(this);
    for (int32_t k = 1; k <= 3; ++k) Pt->SetCoordText(k, Src->GetCoordText(k));
    ContactPoints.Add(Pt);
  }
}

void TBody::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TVisualElement::Verify(Errors, Prefix, Obj);
  if (!Settled)
    Errors.push_back(
        {LoadString(272) + ": " + LoadString(262) + " " + GetName() + " - " + LoadString(241),
         this});
  if (BodyData) BodyData->Verify(Errors, Prefix, Obj);
}

int32_t TBody::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  int32_t N = 0;
  for (TOOList* L : {&ContactPoints, &OrientedPoints})
    for (void* P : *L)
      N += static_cast<TVX3DPoint*>(static_cast<TObject*>(P))->ReplaceIdent(OldName, NewName);
  if (BodyData) N += BodyData->ReplaceIdent(OldName, NewName);
  return N;
}

// ---------------------------------------------------------------------------
// TRigidBodyData

TRigidBodyData::TRigidBodyData(TBasicElement* AOwner) : TBasicElement(AOwner) {}

TBasicElement* TRigidBodyData::Create(TBasicElement* AOwner) const {
  return new TRigidBodyData(AOwner);
}

double TRigidBodyData::ValueOf(const std::string& Text) const {
  return EvaluateText(IdentifiersOf(Owner), Text);
}

const std::string& TRigidBodyData::GetCenterText(int32_t I) const {
  static const std::string Empty;
  switch (I) {
    case 1:
      return rcx;
    case 2:
      return rcy;
    case 3:
      return rcz;
    default:
      return Empty;
  }
}

void TRigidBodyData::SetCenterText(int32_t I, const std::string& Text) {
  switch (I) {
    case 1:
      rcx = Text;
      break;
    case 2:
      rcy = Text;
      break;
    case 3:
      rcz = Text;
      break;
    default:
      return;
  }
  // Center follows its text at once, but only with an owner, whose identifiers the text may use.
  // When the value of an identifier changes later, Evaluate has to bring the three numbers up to
  // date.
  if (Owner != nullptr) Center.Comp(I) = ValueOf(Text);
}

void TRigidBodyData::SetAutoCalcInertia(bool Value) {
  if (Value == AutoCalcInertia) return;
  // The flag is set before the calculation because ComputeInertia clears it again when the body
  // has no graphic object. Switching off leaves the last computed texts as they are.
  AutoCalcInertia = Value;
  if (Value) ComputeInertia();
}

void TRigidBodyData::Evaluate() {
  for (int32_t k = 1; k <= 3; ++k) Center.Comp(k) = ValueOf(GetCenterText(k));
}

void TRigidBodyData::Save(TStrings& Lines) {
  Lines.push_back("  ");
  if (AutoCalcInertia) WriteBoolKey(Lines, true, "AutoCalcInertia");
  const std::pair<const std::string*, const char*> Texts[] = {
      {&m, "m"},     {&ixx, "ixx"}, {&ixy, "ixy"}, {&ixz, "ixz"}, {&iyy, "iyy"},
      {&iyz, "iyz"}, {&izz, "izz"}, {&rcx, "rcx"}, {&rcy, "rcy"}, {&rcz, "rcz"}};
  for (auto& [T, Key] : Texts) WriteTextKey(Lines, *T, Key);
  if (!am) return;
  Lines.emplace_back();
  size_t Total = 0;
  for (int32_t I = 1; I <= 6; ++I) {
    for (int32_t J = I; J <= 6; ++J) {
      const std::string& T = (*am)[size_t(I - 1)][size_t(J - 1)];
      if (T.empty()) continue;
      // Total counts the value texts without their keys, so a line may run past 80. After 50
      // characters a text of 40 makes 90 and opens a new line.
      if (Total + T.size() > 80) {
        Lines.emplace_back();
        Total = 0;
      }
      Lines.back() += "am" + std::to_string(I) + std::to_string(J) + "=" + T + "; ";
      Total += T.size();
    }
    if (Total > 0) Lines.emplace_back();
  }
}

void TRigidBodyData::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  auto* D = dynamic_cast<const TRigidBodyData*>(Source);
  if (D == nullptr || D == this) return;
  m = D->m;
  ixx = D->ixx;
  ixy = D->ixy;
  ixz = D->ixz;
  iyy = D->iyy;
  iyz = D->iyz;
  izz = D->izz;
  if (D->am)
    am = std::make_unique<std::array<std::array<std::string, 6>, 6>>(*D->am);
  else
    am.reset();
  // Set directly, not through SetAutoCalcInertia, which could compute the texts anew and overwrite
  // those just copied. The centre does go through its setter, so that Center is evaluated with
  // this owner's identifiers.
  AutoCalcInertia = D->AutoCalcInertia;
  for (int32_t k = 1; k <= 3; ++k) SetCenterText(k, D->GetCenterText(k));
}

void TRigidBodyData::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TBasicElement::Verify(Errors, Prefix, Obj);
  const TMassCheckLevels Levels = MassCheckLevels ? *MassCheckLevels : TMassCheckLevels();
  const std::string L1 = LoadString(Levels.ZeroMassIsError ? 272 : 271);
  const std::string L2 = LoadString(Levels.ZeroInertiaMomentIsError ? 272 : 271);
  if (ValueOf(m) == 0) Errors.push_back({L1 + ": " + Prefix + " - " + LoadString(258), Body});
  const std::pair<const std::string*, const char*> Moments[] = {
      {&ixx, "X"}, {&iyy, "Y"}, {&izz, "Z"}};
  for (auto& [T, Axis] : Moments)
    if (ValueOf(*T) == 0)
      Errors.push_back({L2 + ": " + Prefix + " - " + FormatText(LoadString(259), {Axis}), Body});
  if (Body != nullptr && Body->GraphicIndex < 0)
    Errors.push_back({LoadString(271) + ": " + Prefix + " - " + LoadString(270), Body});
}

int32_t TRigidBodyData::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  int32_t N = 0;
  for (std::string* T : {&m, &ixx, &ixy, &ixz, &iyy, &iyz, &izz})
    N += ::ReplaceIdentifier(OldName, NewName, *T);
  if (am)
    for (auto& Row : *am)
      for (auto& T : Row) {
        N += ::ReplaceIdentifier(OldName, NewName, T);
        // A longer new name can lengthen the text, so it is cut to 255 characters after the
        // replacement; the mass, inertia and centre texts are not cut.
        T = FirstCharacters(T, 255);
      }
  for (std::string* T : {&rcx, &rcy, &rcz}) N += ::ReplaceIdentifier(OldName, NewName, *T);
  return N;
}

// The inertia texts are read back as numbers by the simulator, so they carry
// the full precision of a double.
void TRigidBodyData::ComputeInertia() {
  TVXSimpleObject* M = Body != nullptr ? Body->Model() : nullptr;
  if (Body == nullptr || Body->GraphicIndex < 0 || M == nullptr ||
      Body->GraphicIndex >= M->GraphicObjects.Count()) {
    // Without a graphic object there is nothing to compute: the flag goes off and the present
    // texts stay.
    AutoCalcInertia = false;
    return;
  }
  TInpGraphicObject* G = M->GraphicObjects.Object(Body->GraphicIndex);
  double Mass = 0;
  TVector3 C;
  TMatrix3 J;
  // A solid element whose surface is open has no volume to integrate: it is
  // left out, and the user is told, rather than the body silently losing it.
  if (G->GetMassProperties(Mass, C, J) > 0)
    LoggedMessageDlg(FormatText(LoadString(90012), {G->Name}), mtWarning, TMsgDlgButtons{mbOK});
  // About the centre of mass.
  TMatrix3 SS;
  // The parallel axis rule in matrix form: the square of the skew matrix of C, times the mass, is
  // added. With mass 2 and C = (0, 0, 3) the square is diag(-9, -9, 0), so J(1,1) and J(2,2) drop
  // by 18 and J(3,3) stays.
  MatProductTo(SS, SkewMatrix(C), SkewMatrix(C));
  MatAdd(J, MatScaled(SS, Mass));
  double T = J(1, 1) + J(2, 2) + J(3, 3);
  // Geometry integrated with the opposite sign gives a negative sum of moments, and the whole
  // matrix is then turned round. Mass keeps its sign until here, because the shift above needs it
  // to match J, and becomes positive only when written.
  if (T < 0) {
    T = -T;
    MatScale(J, -1);
  }
  if (T > 0) {
    // Products of inertia below a ten-thousandth of the sum of the moments count as zero: with T =
    // 50, 0.004 is dropped. Both mirrored entries are cleared to keep J symmetric.
    for (auto [i, j] : {std::pair{1, 2}, std::pair{1, 3}, std::pair{2, 3}})
      if (std::fabs(J(i, j)) / T < 0.0001) {
        J(i, j) = 0;
        J(j, i) = 0;
      }
  }
  TVector3 Min, Max;
  G->GetBounds(Min, Max);
  // The same for the centre, measured against the box of the graphic object: with a size of 2,
  // anything under 0.002 becomes 0. An axis with no extent is skipped, which avoids a division by
  // zero.
  for (int32_t k = 1; k <= 3; ++k)
    if (Max.Comp(k) > Min.Comp(k) && std::fabs(C.Comp(k) / (Max.Comp(k) - Min.Comp(k))) < 0.001)
      C.Comp(k) = 0;
  // A zero is stored as an empty text, except for the mass, which always gets a number.
  auto Text = [](double X) { return X == 0 ? std::string() : FormatGeneral(X, 15); };
  m = FormatGeneral(std::fabs(Mass), 15);
  ixx = Text(J(1, 1));
  ixy = Text(J(1, 2));
  ixz = Text(J(1, 3));
  iyy = Text(J(2, 2));
  iyz = Text(J(2, 3));
  izz = Text(J(3, 3));
  for (int32_t k = 1; k <= 3; ++k) SetCenterText(k, Text(C.Comp(k)));
}

// ---------------------------------------------------------------------------
// The "with body" block

namespace {
// The code of the "with body" statement.
constexpr int32_t BodyBlockCode = 1;
}  // namespace

int32_t ReadBodyBlock(TVXSimpleObject* Model, TReadUtilRec& Rec, std::string& Next) {
  auto* B = new TBody(Model);
  Model->Bodies.Add(B);
  B->Name.clear();
  // However the block ends, an unnamed body is named by its place, as it
  // would be when read again.
  struct TNameByPlace {
    TBody* B;
    TVXSimpleObject* Model;
    ~TNameByPlace() {
      if (TrimText(B->GetName()).empty()) B->SetName(std::to_string(Model->Bodies.Count()));
    }
  } NameByPlace{B, Model};
  // Collected here and handed over when the block ends, because a type statement would replace
  // BodyData and lose entries stored in it before.
  std::array<std::array<std::string, 6>, 6> Am;
  bool AnyAm = false;
  for (;;) {
    std::string S;
    const int32_t Code = ReadBlockKeyword(Rec, S);
    if (Code != 0) {
      // The guard above runs only on return, which is after UpdateLists below, so the name is
      // settled here first.
      if (TrimText(B->GetName()).empty()) B->SetName(std::to_string(Model->Bodies.Count()));
      // The body lists are brought up to date once after a run of body
      // blocks, not after each body: a model of many bodies reads in time
      // that grows with their number.
      if (Code != BodyBlockCode) Model->UpdateLists(false);
      if (AnyAm && B->BodyData)
        B->BodyData->am = std::make_unique<std::array<std::array<std::string, 6>, 6>>(Am);
      Next = S;
      return Code;
    }
    std::string Key, Value;
    SplitStatement(S, Key, Value, Rec);
    if (Rec.ErrorFlag != 0) return 0;
    // Keys compare as views: lengths first, no scan of the literal.
    const std::string_view K = Key;
    const std::string Lower = LowerText(Value);
    // Fetched anew for each statement, since a type statement may have replaced the data.
    TRigidBodyData* D = B->BodyData.get();
    // With the automatic calculation on, the mass, inertia and centre keys are accepted but
    // skipped, unchecked, so that the computed texts stay. If the calculation switched itself off
    // for want of a graphic object, the texts of the file are used.
    const bool MassKeys = D != nullptr && !D->AutoCalcInertia;
    static constexpr std::string_view JointKeys[][2] = {
        {"x", "x"}, {"y", "y"}, {"z", "z"}, {"angx", "ax"}, {"angy", "ay"}, {"angz", "az"}};
    int32_t JointCoordinate = 0;
    for (int32_t k = 0; k < 6; ++k)
      if (K == JointKeys[k][0] || K == JointKeys[k][1]) JointCoordinate = k + 1;

    if (K == "name") {
      std::string N;
      Unquote(Value, N);
      B->SetName(N);
    } else if (K == "type") {
      if (Lower == "wset") B->SetKind(2);
      if (Lower == "wsetrotat") B->SetKind(3);
    } else if (K == "jointbody") {
      if (Lower == "true") B->CreateBodyJoint();
    } else if (JointCoordinate > 0) {
      // The number is checked even when there is no joint to take it.
      const double V = ReadFloat(Value, Rec.ErrorCode);
      if (B->BodyJoint && BodyJointServices.SetInitial && Rec.ErrorCode == 0)
        BodyJointServices.SetInitial(B->BodyJoint.get(), JointCoordinate, V);
    } else if (K == "candelete") {
      if (Lower == "false") {
        B->Deletable = false;
        B->Copyable = false;
      }
    } else if (K == "autocalcinertia") {
      if (D != nullptr) D->SetAutoCalcInertia(Lower == "true");
    } else if (K == "m" || K == "ixx" || K == "ixy" || K == "ixz" || K == "iyy" || K == "iyz" ||
               K == "izz") {
      if (MassKeys) {
        std::string T;
        ReadCheckedText(Model, Value, Rec.ErrorCode, T, false);
        std::string* Dest = K == "m"     ? &D->m
                            : K == "ixx" ? &D->ixx
                            : K == "ixy" ? &D->ixy
                            : K == "ixz" ? &D->ixz
                            : K == "iyy" ? &D->iyy
                            : K == "iyz" ? &D->iyz
                                         : &D->izz;
        *Dest = std::move(T);
      }
    } else if (K == "rcx" || K == "rcy" || K == "rcz") {
      if (MassKeys) {
        std::string T;
        ReadCheckedText(Model, Value, Rec.ErrorCode, T, false);
        // The third letter gives the axis: rcy is 'y' - 'x' + 1 = 2.
        D->SetCenterText(Key[2] - 'x' + 1, T);
      }
    } else if (K == "igrobj") {
      const int32_t I = ReadInt(Value, Rec.ErrorCode);
      // One-based in the file, with the sign ignored: 3 and -3 give 2, and 0 gives -1, no graphic
      // object. The 64-bit absolute value also holds for the smallest int32_t, whose plain abs
      // would overflow.
      if (Rec.ErrorCode == 0) B->SetGraphicIndex(int32_t(std::llabs(int64_t(I)) - 1));
    } else if (K == "points") {
      B->ReadPoints(Value, Rec, false, TPointClass::Plain);
    } else if (K == "cpoints") {
      B->ReadPoints(Value, Rec, true, TPointClass::Plain);
    } else if (K == "opoints") {
      B->ReadPoints(Value, Rec, true, TPointClass::Oriented);
    } else if (Key.size() == 4 && Key.compare(0, 2, "am") == 0 && Key[2] >= '1' && Key[2] <= '6' &&
               Key[3] >= '1' && Key[3] <= '6') {
      std::string T;
      ReadCheckedText(Model, Value, Rec.ErrorCode, T, false);
      // The digits count from 1 and the array from 0, so am26 goes to row 1, column 5. These keys
      // are read even in automatic mode.
      Am[size_t(Key[2] - '1')][size_t(Key[3] - '1')] = T;
      AnyAm = true;
    } else if (K != "comment") {
      // A key the body does not have (a misspelt "iyy") stops the reading
      // with the statement named, rather than being dropped from the model
      // and from the file written back.
      return StopReading(Rec, 3, " " + Rec.LastStatement);
    }
    // One test serves every branch above: whichever read set the code, reading stops with the
    // statement named. The body stays in the model, named by the guard if need be.
    if (Rec.ErrorCode != 0) {
      return StopReading(Rec, Rec.ErrorCode, Rec.LastStatement);
    }
  }
}
