#include "model/Joints.h"

#include <cmath>

#include "elementbase/ReaderChecks.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "model/JointGeometry.h"
#include "model/ModelFile.h"
#include "model/SpecialJoints.h"
#include "model/Topology.h"

std::function<bool()> PredictedAccelerationsGiven;

namespace {

struct TTypeName {
  const char* Name;
  int32_t Kind;
};
constexpr TTypeName JointTypeNames[] = {{"rotat", 0}, {"transl", 1}, {"spher", 6},
                                        {"comm", 3},  {"fict", 4},   {"rod", 5},
                                        {"cont", 8},  {"6dof", 2},   {"notype", -1}};

void JointAddError(TErrorLines& Errors, const std::string& Prefix, int32_t TextId,
                   TBasicElement* Obj) {
  Errors.push_back({LoadString(272) + ": " + Prefix + " - " + LoadString(TextId), Obj});
}

}  // namespace

std::string JointTypeName(int32_t Kind) {
  for (const TTypeName& T : JointTypeNames)
    if (T.Kind == Kind) return T.Name;
  return "notype";
}

int32_t JointTypeByName(const std::string& Name, TReadUtilRec& Rec) {
  for (const TTypeName& T : JointTypeNames)
    if (Name == T.Name) return T.Kind;
  Rec.ErrorCode = 5;
  Rec.ErrorFlag = 1;
  return -1;
}

// ---------------------------------------------------------------------------
// TJointData

TJointData::TJointData(TBasicElement* AOwner) : TBiLinkElement(AOwner) {}

void TJointData::GetFixedTransform(TVector3& P, TMatrix3& M) {
  VecZero(P);
  MatIdentity(M);
}

// ---------------------------------------------------------------------------
// TGeneralizedJoint

TGeneralizedJoint::TGeneralizedJoint(TBasicElement* AOwner) : TJointData(AOwner) {}

// Items made later take the data's name and owner then.
void TGeneralizedJoint::SetName(const std::string& AName) {
  TJointData::SetName(AName);
  for (int32_t I = 0; I < Transformations.Count(); ++I) Transformations.GetItem(I)->SetName(AName);
}

void TGeneralizedJoint::SetOwner(TBasicElement* AOwner) {
  TJointData::SetOwner(AOwner);
  for (int32_t I = 0; I < Transformations.Count(); ++I)
    Transformations.GetItem(I)->SetOwner(AOwner);
}

TET* TGeneralizedJoint::NewItem(int32_t Type) {
  auto* E = new TET(Owner);
  E->SetType(Type);
  E->SetName(Name);
  return E;
}

bool TGeneralizedJoint::HasEndPoints() const {
  return JointKind == 0 || JointKind == 1 || JointKind == 2 || JointKind == 5 || JointKind == 6;
}

void TGeneralizedJoint::SetJointKind(int32_t Kind) {
  Transformations.Clear();
  ItemsDeferred = false;
  JointKind = Kind;
  if (!HasEndPoints()) return;
  Transformations.Add(NewItem(ETType::tc));
  Transformations.Add(NewItem(ETType::tc));
}

TGeneralizedJoint::TTransformCounts TGeneralizedJoint::TransformCounts() const {
  TTransformCounts C;
  C.Items = Count();
  for (int32_t I = 0; I < C.Items; ++I) {
    const TET* E = Item(I);
    if (!E->Active || E->Data == nullptr) continue;
    const int32_t T = E->Type;
    const bool Variable = T == ETType::tv || T == ETType::rv;
    if (Variable) ++C.Variable;
    if (T == ETType::tt || T == ETType::rt) ++C.Driven;
    if (T == ETType::tv || T == ETType::tt) ++C.Translations;
    if (T == ETType::rv || T == ETType::rt) ++C.Rotations;
    if (T == ETType::rv) ++C.VariableRotations;
    if (Variable && E->CanLinear) ++C.LinearizableVariables;
    if (T == ETType::rv && E->CanLinear) ++C.LinearizableRotations;
    if (Variable && E->Tvrv()->ForceLaw != nullptr) ++C.LawVariables;
  }
  return C;
}

void TGeneralizedJoint::SyncEndTransforms() {
  if (!HasEndPoints() || Count() < 2) return;
  TETtc* First = Item(0)->Tc();
  TETtc* Last = Item(Count() - 1)->Tc();
  for (int32_t A = 1; A <= 3; ++A) {
    if (First != nullptr) First->SetCoordText(A, GetPointText(1, A));
    if (Last != nullptr) Last->SetCoordText(A, GetPointText(2, A));
  }
}

void TGeneralizedJoint::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TJointData::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const TGeneralizedJoint*>(Source);
  if (S == nullptr) return;
  JointKind = S->JointKind;
  // A list to be made counts as made.
  if (ItemsDeferred || Transformations.Count() != 0) return;
  for (int32_t I = 0; I < S->Count(); ++I) {
    auto* E = new TET(Owner);
    E->ElAssign(S->Item(I), CopyNumber);
    Transformations.Add(E);
  }
}

void TGeneralizedJoint::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TBasicElement::Verify(Errors, Prefix, Obj);
  if (Count() == 0) {
    JointAddError(Errors, Prefix, 246, Obj);
    return;
  }
  for (int32_t I = 0; I < Count(); ++I) Item(I)->Verify(Errors, Prefix, Obj);
  for (int32_t N = 1; N < Count(); ++N) {
    TET* A = Item(N - 1);
    TET* B = Item(N);
    if (A->Data == nullptr || B->Data == nullptr) continue;
    bool Compare =
        (A->Type == ETType::tv && B->Type == ETType::tv) ||
        (A->Type == ETType::rv && B->Type == ETType::rv && VecLength(A->General()->Axis) != 0);
    if (Compare && VecLength(VecDiff(A->General()->Axis, B->General()->Axis)) < 1e-10)
      JointAddError(Errors, Prefix, 228, Obj);
  }
}

void TGeneralizedJoint::Scan(const TScanProc& Proc, void* AData) {
  TJointData::Scan(Proc, AData);
  for (int32_t I = 0; I < Count(); ++I) Item(I)->Scan(Proc, AData);
}

void TGeneralizedJoint::GetFixedTransform(TVector3& P, TMatrix3& M) {
  MakeItems();
  GetChainFixedTransform(Transformations, P, M);
}

// ---------------------------------------------------------------------------
// T2VectorJoint

void T2VectorJoint::Save(TStrings& Lines) {
  // The attachment line of the link part, then the axis vectors.
  TBiLinkElement::Save(Lines);
  Lines.emplace_back();
  static const char* const K1[3] = {"e1x", "e1y", "e1z"};
  static const char* const K2[3] = {"e2x", "e2y", "e2z"};
  for (int I = 0; I < 3; ++I) WriteFloatKey(Lines, K1[I], false, E1[I]);
  for (int I = 0; I < 3; ++I) WriteFloatKey(Lines, K2[I], false, E2[I]);
  if (Lines.back().empty())
    Lines.pop_back();
  else
    Lines.back().insert(0, "  ");
}

void T2VectorJoint::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TGeneralizedJoint::ElAssign(Source, CopyNumber);
  if (auto* S = dynamic_cast<const T2VectorJoint*>(Source)) {
    E1 = S->E1;
    E2 = S->E2;
  }
}

// ---------------------------------------------------------------------------
// T1dofJoint

void T1dofJoint::SetJointKind(int32_t Kind) {
  if (Kind != JointType::Rotat && Kind != JointType::Transl) {
    TGeneralizedJoint::SetJointKind(Kind);
    return;
  }
  Transformations.Clear();
  JointKind = Kind;
  if (Kind == JointType::Rotat)
    VecSet(E1, 1, 0, 0);
  else
    VecSet(E1, 0, 1, 0);
  E2 = E1;
  DeferredCoord0 = 0;
  DeferredCanLinear = true;
  ItemsDeferred = true;
  // A driven coordinate carries its time function in its item.
  if (Driven) MakeItems();
}

// The items as the kind, the flag and the data give them: the two points
// (0 and 5), the coordinate (1), the constant angle (2), the shift (3) and
// the turn of E2 onto E1 (4).
void T1dofJoint::MakeDeferredItems() {
  TGeneralizedJoint::SetJointKind(JointKind);
  if (JointKind == JointType::Rotat)
    Transformations.Insert(1, NewItem(Driven ? ETType::rt : ETType::rv));
  else
    Transformations.Insert(1, NewItem(Driven ? ETType::tt : ETType::tv));
  Transformations.Insert(2, NewItem(ETType::rc));
  Transformations.Insert(3, NewItem(ETType::tc));
  Transformations.Insert(4, NewItem(ETType::rc));
  SetInitialCoord(DeferredCoord0);
  SetCanLinear(DeferredCanLinear);
  SyncEndTransforms();
}

TGeneralizedJoint::TTransformCounts T1dofJoint::TransformCounts() const {
  if (!ItemsDeferred) return TGeneralizedJoint::TransformCounts();
  // The items as MakeDeferredItems makes them: the two points, the
  // coordinate, the constant angle, the shift and the turn; the coordinate
  // has no force law while they are put off.
  TTransformCounts C;
  C.Items = HasEndPoints() ? 6 : 4;
  const bool Rotation = JointKind == JointType::Rotat;
  if (Driven) {
    C.Driven = 1;
  } else {
    C.Variable = 1;
    C.VariableRotations = Rotation ? 1 : 0;
    C.LinearizableVariables = DeferredCanLinear ? 1 : 0;
    C.LinearizableRotations = Rotation && DeferredCanLinear ? 1 : 0;
  }
  (Rotation ? C.Rotations : C.Translations) = 1;
  return C;
}

void T1dofJoint::SyncEndTransforms() {
  // Unmade items take the data when they are made.
  if (ItemsDeferred) return;
  TGeneralizedJoint::SyncEndTransforms();
  if (Count() != 6) return;
  if (TETGeneral* G = Item(1)->General()) G->Axis = E1;
  if (TETGeneral* G = Item(2)->General()) {
    G->Coord0 = ConstAngle;
    G->Axis = VecLength(E1) == 0 ? TVector3{1, 0, 0} : E1;
  }
  if (TETtc* C = Item(3)->Tc())
    for (int32_t I = 1; I <= 3; ++I) C->SetCoordText(I, FormatGeneral(E1.Comp(I) * ConstX, 15));
  if (TETGeneral* G = Item(4)->General()) AlignmentRotation(E1, E2, G->Coord0, G->Axis);
}

TBasicElement* T1dofJoint::GetForceLaw() const {
  if (Driven || ItemsDeferred || Coordinate() == nullptr || Coordinate()->Tvrv() == nullptr)
    return nullptr;
  return Coordinate()->Tvrv()->ForceLaw.get();
}

int32_t T1dofJoint::GetForceLawType() const {
  if (Driven || ItemsDeferred || Coordinate() == nullptr || Coordinate()->Tvrv() == nullptr)
    return ForceLaw::None;
  return Coordinate()->Tvrv()->GetForceLawType();
}

void T1dofJoint::SetForceLawType(int32_t Kind) {
  if (!Driven && Coordinate() != nullptr && Coordinate()->Tvrv() != nullptr)
    Coordinate()->Tvrv()->SetForceLawType(Kind);
}

bool T1dofJoint::GetCanLinear() const {
  if (ItemsDeferred) return DeferredCanLinear;
  return Coordinate() != nullptr && Coordinate()->CanLinear;
}
void T1dofJoint::SetCanLinear(bool Value) {
  if (ItemsDeferred)
    DeferredCanLinear = Value;
  else if (Coordinate() != nullptr)
    Coordinate()->CanLinear = Value;
}

double T1dofJoint::GetInitialCoord() const {
  if (ItemsDeferred) return DeferredCoord0;
  TETGeneral* G = Coordinate() != nullptr ? Coordinate()->General() : nullptr;
  return G != nullptr ? G->Coord0 : 0;
}
void T1dofJoint::SetInitialCoord(double Value) {
  if (ItemsDeferred)
    DeferredCoord0 = Value;
  else if (TETGeneral* G = Coordinate() != nullptr ? Coordinate()->General() : nullptr)
    G->Coord0 = Value;
}

TTimeFunction* T1dofJoint::GetTimeFunction() const {
  // Unmade items belong to a joint that is not driven.
  if (ItemsDeferred) return nullptr;
  TETttrt* F = Coordinate() != nullptr ? Coordinate()->Ttrt() : nullptr;
  return F != nullptr ? F->TimeFunction.get() : nullptr;
}
int32_t T1dofJoint::GetFunctionType() const {
  TTimeFunction* F = GetTimeFunction();
  return F != nullptr ? F->Kind : TTimeFunction::tfExpression;
}
void T1dofJoint::SetFunctionType(int32_t Kind) {
  if (TTimeFunction* F = GetTimeFunction()) F->SetKind(Kind);
}

void T1dofJoint::SetDriven(bool Value) {
  if (Value == Driven) return;
  MakeItems();
  Driven = Value;
  if (Coordinate() == nullptr) return;
  if (JointKind == JointType::Rotat)
    Coordinate()->SetType(Value ? ETType::rt : ETType::rv);
  else if (JointKind == JointType::Transl)
    Coordinate()->SetType(Value ? ETType::tt : ETType::tv);
}

void T1dofJoint::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  T2VectorJoint::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const T1dofJoint*>(Source);
  if (S == nullptr) return;
  ConstX = S->ConstX;
  ConstAngle = S->ConstAngle;
  Transformations.Clear();
  ItemsDeferred = false;
  if (S->ItemsDeferred) {
    // The copy's items are made when asked for, as the source's are.
    Driven = S->Driven;
    DeferredCoord0 = S->DeferredCoord0;
    DeferredCanLinear = S->DeferredCanLinear;
    ItemsDeferred = true;
    return;
  }
  for (int32_t I = 0; I < S->Count(); ++I) {
    auto* E = new TET(Owner);
    E->ElAssign(S->Item(I), CopyNumber);
    Transformations.Add(E);
  }
  // The copied item 1 already has the source's type; the flag follows it.
  Driven = S->Driven;
  if (Driven && GetTimeFunction() != nullptr && S->GetTimeFunction() != nullptr) {
    SetFunctionType(S->GetFunctionType());
    GetTimeFunction()->Assign(*S->GetTimeFunction());
  }
  SetCanLinear(S->GetCanLinear());
}

int32_t T1dofJoint::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  return TBiLinkElement::ReplaceIdent(OldName, NewName);
}

void T1dofJoint::Save(TStrings& Lines) {
  std::string Line = "  with jnt1dof; ";
  if (Driven) Line += "tfunc = true; ";
  if (!GetCanLinear()) Line += "canlinear = false; ";
  Lines.push_back(Line);
  T2VectorJoint::Save(Lines);
  if (Driven) {
    if (TTimeFunction* F = GetTimeFunction()) F->Save(Lines);
  } else if (GetForceLaw() != nullptr) {
    Coordinate()->Tvrv()->Save(Lines);
  }
  // The initial value is written as "coord0": a linear law's own "x0"
  // comes before it in the same block.
  Lines.emplace_back();
  WriteFloatKey(Lines, "constx", false, ConstX);
  WriteFloatKey(Lines, "consta", false, ConstAngle);
  WriteFloatKey(Lines, "coord0", false, GetInitialCoord());
  if (Lines.back().empty())
    Lines.pop_back();
  else
    Lines.back().insert(0, "  ");
}

// ---------------------------------------------------------------------------
// TJoint

TJoint::TJoint(TBasicElement* AOwner) : TBiLinkElement(AOwner) {
  SetCut(false);
  Copyable = true;
}

TJoint::~TJoint() = default;

void TJoint::SetName(const std::string& AName) {
  TBiLinkElement::SetName(AName);
  if (Data != nullptr) Data->SetName(AName);
}

void TJoint::SetOwner(TBasicElement* AOwner) {
  TBiLinkElement::SetOwner(AOwner);
  if (Data != nullptr) Data->SetOwner(AOwner);
}

void TJoint::SetKind(int32_t AKind) {
  if (AKind == Kind) return;
  Data.reset();
  Kind = AKind;
  switch (AKind) {
    case JointType::SixDof: {
      auto* D = new T6DofJoint(Owner);
      Data.reset(D);
      D->SetJointKind(JointType::SixDof);
      break;
    }
    case JointType::Comm:
      Data = std::make_unique<TGeneralizedJoint>(Owner);
      break;
    case JointType::Fict:
      Data = std::make_unique<TFictJoint>(Owner);
      break;
    case JointType::Rod: {
      auto* D = new TRodJoint(Owner);
      D->Joint = this;
      Data.reset(D);
      break;
    }
    case JointType::Rotat:
    case JointType::Transl: {
      auto* D = new T1dofJoint(Owner);
      Data.reset(D);
      D->SetJointKind(AKind);
      D->SyncEndTransforms();
      break;
    }
    default:
      break;
  }
  if (Data != nullptr) {
    Data->SetName(Name);
    // The new data joins the bodies the joint already links.
    Data->SetBody1(Body1);
    Data->SetBody2(GetBody2());
  }
}

void TJoint::SetBody1(TBody* Body) {
  TBiLinkElement::SetBody1(Body);
  if (Data != nullptr) Data->SetBody1(Body1);
}

void TJoint::SetBody2(TBody* Body) {
  TBiLinkElement::SetBody2(Body);
  if (Data != nullptr) Data->SetBody2(GetBody2());
}

void TJoint::SetCut(bool Value) {
  Cut = Value;
  if (auto* F = dynamic_cast<TFictJoint*>(Data.get()); F != nullptr && Kind == JointType::Fict)
    F->Cut = Value;
}

void TJoint::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBiLinkElement::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const TJoint*>(Source);
  if (S == nullptr) return;
  GivenWeight = S->GivenWeight;
  if (Data != nullptr && S->Data != nullptr) Data->ElAssign(S->Data.get(), CopyNumber);
}

void TJoint::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TBiLinkElement::Verify(Errors, Prefix, Obj);
  if (Data != nullptr)
    Data->Verify(Errors, Prefix, this);
  else
    JointAddError(Errors, Prefix, 246, this);
}

void TJoint::Scan(const TScanProc& Proc, void* AData) {
  TBiLinkElement::Scan(Proc, AData);
  if (Data != nullptr) Data->Scan(Proc, AData);
}

void TJoint::Recalculate() {
  TBiLinkElement::Recalculate();
  switch (Kind) {
    case JointType::Rotat:
    case JointType::Transl:
    case JointType::SixDof:
    case JointType::Comm:
      // Items not made yet evaluate their texts when they are made.
      if (TGeneralizedJoint* G = ChainAsIs(); G != nullptr && !G->HasDeferredItems())
        for (int32_t I = 0; I < G->Count(); ++I)
          if (TETtc* C = G->Item(I)->Tc()) C->Recalculate();
      break;
    case JointType::Fict:
      if (auto* F = dynamic_cast<TFictJoint*>(Data.get())) F->EvaluateMatrixExpressions();
      break;
    case JointType::Rod:
      if (Data != nullptr) Data->Recalculate();
      break;
    default:
      break;
  }
}

void TJoint::ReleaseReference(TBasicElement* Element) {
  // Unmade items hold no law.
  TGeneralizedJoint* G = ChainAsIs();
  if (G == nullptr || G->HasDeferredItems()) return;
  for (int32_t I = 0; I < G->Count(); ++I)
    if (TETtvrv* V = G->Item(I)->Tvrv()) V->ReleaseHolder(Element);
}

void TJoint::InitFromBodies() {
  switch (Kind) {
    case JointType::Rotat:
    case JointType::Transl:
    case JointType::SixDof:
    case JointType::Rod: {
      if (Data == nullptr) return;
      for (int32_t P = 1; P <= 2; ++P)
        for (int32_t A = 1; A <= 3; ++A) {
          Data->SetPointText(P, A, GetPointText(P, A));
          TBiLinkElement::SetPointText(P, A, "");
        }
      if (auto* R = dynamic_cast<TRodJoint*>(Data.get()))
        R->LengthFunction->Expression = FormatGeneral(R->GetAttachDistance(), 15);
      else if (TGeneralizedJoint* G = ChainAsIs())
        G->SyncEndTransforms();
      break;
    }
    case JointType::Comm: {
      TGeneralizedJoint* G = Chain();
      if (G == nullptr || G->Count() != 0) return;
      DefaultWeld = true;
      TET* E = G->NewItem(ETType::tc);
      G->Transformations.Add(E);
      TBody* B2 = GetBody2();
      TVector3 d;
      if (Body1 != nullptr && B2 != nullptr) VecDiffTo(d, B2->Position, Body1->Position);
      for (int32_t I = 1; I <= 3; ++I) E->Tc()->SetCoordText(I, FormatGeneral(d.Comp(I), 3));
      break;
    }
    default:
      break;
  }
}

void TJoint::AddJointForceLaws(TLawNameList& List) {
  TGeneralizedJoint* G = ChainAsIs();
  if (G == nullptr || G->HasDeferredItems()) return;
  TVXSimpleObject* M = OwnerModel();
  std::string Prefix = M != nullptr ? M->FullName(this, false) : Name;
  for (int32_t I = 0; I < G->Count(); ++I)
    if (TETtvrv* V = G->Item(I)->Tvrv()) V->AddForceLaw(Prefix, List, I + 1);
}

bool TJoint::IsFreeCut() const { return Data != nullptr && Cut && Data->IsFree(); }

int32_t TJoint::CoordinateCount(bool IncludeCut) const {
  if (Data == nullptr) return 0;
  switch (Kind) {
    case JointType::Rotat:
    case JointType::Transl:
    case JointType::SixDof:
    case JointType::Comm: {
      if (Cut && !IncludeCut) return 0;
      TGeneralizedJoint* G = Chain();
      return G != nullptr ? G->FreeCount() : 0;
    }
    case JointType::Fict:
      if (auto* F = dynamic_cast<TFictJoint*>(Data.get())) return F->CoordinateCount();
      return 0;
    default:
      return 0;
  }
}

void TJoint::AllocCoordinates() {
  const size_t N = static_cast<size_t>(CoordinateCount(true));
  CoordinateAxes.assign(N, TCoordinateAxis{});
  CoordinateForces.assign(N, 0.0);
}

void TJoint::GetEndTranslation(bool First, TVector3& V) const {
  VecZero(V);
  TGeneralizedJoint* G = Chain();
  if (Kind != JointType::Comm || G == nullptr || G->Count() == 0) return;
  if (First) {
    if (TETtc* C = G->Item(0)->Tc()) V = C->CoordValue;
  } else if (TETtc* C = G->Item(G->Count() - 1)->Tc()) {
    VecNegTo(V, C->CoordValue);
  }
}

void TJoint::ComposeInitialTransform() {
  if (Data == nullptr) return;
  switch (Kind) {
    case JointType::Rotat:
    case JointType::Transl:
    case JointType::SixDof:
    case JointType::Comm: {
      TGeneralizedJoint* G = Chain();
      if (G == nullptr) {
        VecZero(Translation);
        MatIdentity(Rotation);
        VecZero(JointPoint);
        return;
      }
      ComposeInitialChain(G->Transformations, Kind == JointType::Comm, Translation, Rotation,
                          JointPoint);
      if (IsExternalLink() && IsLinkComplete() && ConnectionPoint != nullptr) {
        TVector3 Pc;
        GetAttachVector(2, Pc);
        VecSub(Translation, MatVecMul(Rotation, Pc));
      }
      break;
    }
    case JointType::Fict:
      if (auto* F = dynamic_cast<TFictJoint*>(Data.get())) F->Compose(*this);
      break;
    case JointType::Rod:
      JointPoint = Data->PointVector[0];
      break;
    default:
      break;
  }
}

void TJoint::ComposeCurrentTransform(bool Stored, bool WithAcceleration) {
  if (Data == nullptr) return;
  switch (Kind) {
    case JointType::Rotat:
    case JointType::Transl:
    case JointType::SixDof:
    case JointType::Comm: {
      TGeneralizedJoint* G = Chain();
      if (G == nullptr) return;
      TChainState S;
      S.Values = Stored ? StoredValues : StateValues;
      S.Velocities = Stored ? StoredVelocities : StateVelocities;
      S.Accelerations = Stored ? nullptr : StateAccelerations;
      S.UseAccelerations = PredictedAccelerationsGiven && PredictedAccelerationsGiven();
      TChainMotion M;
      M.CoordinateAxes = std::move(CoordinateAxes);
      M.CoordinateForces = std::move(CoordinateForces);
      TVector3 Pc;
      if (ConnectionPoint != nullptr) GetAttachVector(2, Pc);
      ComposeCurrentChain(G->Transformations, Kind == JointType::Comm, Direction, S,
                          WithAcceleration, ConnectionPoint != nullptr ? &Pc : nullptr, M);
      Translation = M.Translation;
      Rotation = M.Rotation;
      Velocity = M.Velocity;
      AngularVelocity = M.AngularVelocity;
      Acceleration = M.Acceleration;
      AngularAcceleration = M.AngularAcceleration;
      JointPoint = M.JointPoint;
      CoordinateAxes = std::move(M.CoordinateAxes);
      CoordinateForces = std::move(M.CoordinateForces);
      break;
    }
    case JointType::Fict:
      if (auto* F = dynamic_cast<TFictJoint*>(Data.get())) F->Compose(*this);
      break;
    case JointType::Rod:
      JointPoint = Data->PointVector[0];
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Readers

int32_t ReadJointSubBlock(
    TReadUtilRec& Rec, std::string& Next,
    const std::function<bool(const std::string& Key, const std::string& Value)>& Key) {
  for (;;) {
    std::string S;
    int32_t Code = ReadBlockKeyword(Rec, S);
    if (Code != 0) {
      Next = S;
      return Code;
    }
    std::string K, V;
    SplitStatement(S, K, V, Rec);
    if (Rec.ErrorFlag != 0) return 0;
    bool Known = Key(K, V);
    if (Rec.ErrorFlag != 0) return 0;
    if (!Known) return StopReading(Rec, 3, S);
    if (Rec.ErrorCode != 0) return StopReading(Rec, Rec.ErrorCode, Rec.LastStatement);
  }
}

bool ReadAxisVectorKey(const std::string& Key, const std::string& Value, T2VectorJoint& Data,
                       TReadUtilRec& Rec) {
  if (ReadAttachKey(Key, Value, &Data, false, Rec)) return true;
  if (Key.size() != 3 || Key[0] != 'e' || (Key[1] != '1' && Key[1] != '2') || Key[2] < 'x' ||
      Key[2] > 'z')
    return false;
  TVector3& E = Key[1] == '1' ? Data.E1 : Data.E2;
  E.Comp(Key[2] - 'x' + 1) = ReadFloat(Value, Rec.ErrorCode);
  return true;
}

int32_t ReadJnt1dofBlock(TReadUtilRec& Rec, TJoint& Joint, std::string& Next) {
  auto* D = dynamic_cast<T1dofJoint*>(Joint.Data.get());
  if (D == nullptr || (!D->HasDeferredItems() && D->Count() != 6))
    return StopReading(Rec, 6, JointReadName(Joint));
  VecZero(D->E1);
  VecZero(D->E2);
  TBasicElement* Model = &Joint;
  bool LawOffsetRead = false;
  auto LawKey = [&](const std::string& K, const std::string& V) {
    TBasicElement* Law = D->GetForceLaw();
    return ReadForceLawKey(K, V, D->GetForceLawType(), Model, Law, Rec);
  };
  int32_t Code = ReadJointSubBlock(Rec, Next, [&](const std::string& K, const std::string& V) {
    if (ReadAxisVectorKey(K, V, *D, Rec)) return true;
    TTimeFunction* F = D->GetTimeFunction();
    const bool Timed = K == "functiontype" || K == "function" || K == "x(t)" || K == "functionname";
    if (Timed && F == nullptr) {
      // The time-function keys need "tfunc" before them.
      Rec.ErrorCode = 8;
      return true;
    }
    if (K == "tfunc") {
      if (LowerText(TrimText(V)) == "true") D->SetDriven(true);
    } else if (K == "functiontype" || K == "function") {
      F->ReadKey(K, V);
    } else if (K == "canlinear") {
      D->SetCanLinear(LowerText(TrimText(V)) != "false");
    } else if (K == "constx") {
      D->ConstX = ReadFloat(V, Rec.ErrorCode);
    } else if (K == "consta" || K == "constang") {
      D->ConstAngle = ReadFloat(V, Rec.ErrorCode);
    } else if ((K == "x0" || K == "s0") && !LawOffsetRead && D->GetForceLaw() != nullptr &&
               D->GetForceLawType() != ForceLaw::List && LawKey(K, V)) {
      // The first "x0" after "jfrctype" is the law's own (a linear law's
      // offset, which its lines carry); a later one is the initial value,
      // which the writer now gives as "coord0".
      LawOffsetRead = true;
    } else if (K == "coord0" || K == "x0" || K == "s0") {
      D->SetInitialCoord(ReadFloat(V, Rec.ErrorCode));
    } else if (K == "x(t)") {
      int32_t Pos = 0;
      if (!CheckExpression(V, ExprKind::TimeFunction, OwningModelObject(Model), true, Pos)) {
        StopReading(Rec, 12, V);
        return true;
      }
      F->Expression = V;
    } else if (K == "functionname") {
      ReadIdentifierName(V, Rec, F->FunctionName);
    } else if (K == "jfrctype" || K == "ftype") {
      int32_t Kind = ForceLawKind(TrimText(V), Rec);
      if (Rec.ErrorCode == 0) D->SetForceLawType(Kind);
      LawOffsetRead = false;
    } else {
      return LawKey(K, V);
    }
    return true;
  });
  if (Code == 0) return 0;
  D->SyncEndTransforms();
  if (Code == bkFrclist) {
    auto* L = dynamic_cast<TBFrcList*>(D->GetForceLaw());
    if (L == nullptr) return StopReading(Rec, 6, Next);
    std::string S;
    Code = ReadForceListBlock(*L, Model, Rec, S);
    if (Code != 0) Next = S;
  }
  return Code;
}

// ---------------------------------------------------------------------------
// The "with joint" block

namespace {

std::string JointQuotedName(const std::string& S) {
  std::string Quoted(1, '"');
  Quoted += ReplaceChar(S, '"', '\'');
  Quoted += '"';
  return Quoted;
}

TVXSimpleObject* JointModel(const TJoint* J) { return dynamic_cast<TVXSimpleObject*>(J->Owner); }

}  // namespace

void TJoint::Save(TStrings& Lines) {
  TVXSimpleObject* M = JointModel(this);
  const int32_t N = M != nullptr ? M->Joints.IndexOf(this) + 1 : 0;
  std::string L = "with joint" + std::to_string(N) + "; name=" + JointQuotedName(Name) +
                  "; type=" + JointTypeName(Kind) + "; ";
  if (!Deletable) L += "candelete=false; ";
  auto BodyName = [&](const TBody* B) {
    return M != nullptr ? M->FullNameOrNone(B) : (B == nullptr ? LoadString(334) : B->GetName());
  };
  L += "bd1=" + JointQuotedName(BodyName(Body1)) + "; bd2=" + JointQuotedName(BodyName(Body2)) +
       "; ";
  if (std::fabs(GivenWeight) > 1e-10) L += "weight=" + FormatGeneral(GivenWeight, 2) + "; ";
  if (Cut) L += "cut=true; ";
  Lines.push_back(L);
  if (GraphicIndex >= 0) WriteIntKey(Lines, GraphicIndex + 1, "igrobj");
  if (Data == nullptr) return;
  switch (Kind) {
    case JointType::Comm:
      if (TGeneralizedJoint* G = Chain())
        for (int32_t I = 0; I < G->Count(); ++I) G->Item(I)->Save(Lines);
      break;
    case JointType::Rotat:
    case JointType::Transl:
    case JointType::SixDof:
    case JointType::Fict:
    case JointType::Rod:
      Data->Save(Lines);
      break;
    default:
      break;
  }
}

std::string JointReadName(const TJoint& Joint) {
  if (!Joint.Name.empty()) return Joint.Name;
  auto* Model = dynamic_cast<TVXSimpleObject*>(Joint.GetOwner());
  const int32_t Place = Model != nullptr ? Model->Joints.IndexOf(&Joint) : -1;
  return Place >= 0 ? std::to_string(Place + 1) : std::string();
}

int32_t ReadJointBlock(TReadUtilRec& Rec, TVXSimpleObject* Model, std::string& Next) {
  auto* J = new TJoint(Model);
  Model->Joints.Add(J);
  J->SetName("");
  // However the block ends, an unnamed joint is named by its place, as it
  // would be when read again.
  struct TNameByPlace {
    TJoint* J;
    TVXSimpleObject* Model;
    ~TNameByPlace() {
      if (J->Name.empty()) J->SetName(std::to_string(Model->Joints.IndexOf(J) + 1));
    }
  } NameByPlace{J, Model};
  auto Finish = [&](int32_t Code, const std::string& S) {
    Next = S;
    if (J->Name.empty()) J->SetName(std::to_string(Model->Joints.IndexOf(J) + 1));
    return Code;
  };
  for (;;) {
    std::string S;
    int32_t Code = ReadBlockKeyword(Rec, S);
    while (Code != 0) {
      const bool Chained = Code == bkEt || Code == bkJnt1dof || Code == bkJnt6dof;
      if (J->Data == nullptr && Chained) return StopReading(Rec, 9, JointReadName(*J));
      if (Code == bkEt) {
        TGeneralizedJoint* G = J->Kind == JointType::Comm ? J->Chain() : nullptr;
        if (G == nullptr) return StopReading(Rec, 6, JointReadName(*J));
        while (Code == bkEt) {
          Code = ReadETBlock(Rec, G->Transformations, Model, S);
          if (Code == 0) return 0;
          G->Item(G->Count() - 1)->SetName(J->Name);
        }
        continue;
      }
      if (Code == bkFict || Code == bkRod) {
        const bool Fits = (Code == bkFict && J->Kind == JointType::Fict) ||
                          (Code == bkRod && J->Kind == JointType::Rod);
        if (!Fits) return StopReading(Rec, 6, JointReadName(*J));
        Code = Code == bkFict ? ReadFictBlock(Rec, *J, S) : ReadRodBlock(Rec, *J, S);
        if (Code == 0) return 0;
        continue;
      }
      if (Code == bkJnt1dof) {
        if (J->Kind != JointType::Rotat && J->Kind != JointType::Transl) return Finish(Code, S);
        Code = ReadJnt1dofBlock(Rec, *J, S);
        if (Code == 0) return 0;
        continue;
      }
      if (Code == bkJnt6dof) {
        // Six-degree keys are read into six-degree data only.
        if (J->Kind != JointType::SixDof) return StopReading(Rec, 6, JointReadName(*J));
        Code = ReadJnt6dofBlock(Rec, *J, S);
        if (Code == 0) return 0;
        continue;
      }
      return Finish(Code, S);
    }
    std::string Key, Value;
    SplitStatement(S, Key, Value, Rec);
    if (Rec.ErrorFlag != 0) return 0;
    const std::string_view K = Key;
    const std::string Low = LowerText(TrimText(Value));
    if (K == "name") {
      std::string N;
      Unquote(Value, N);
      J->SetName(N);
    } else if (K == "type") {
      int32_t Type = JointTypeByName(TrimText(Value), Rec);
      if (Rec.ErrorCode != 0) return StopReading(Rec, Rec.ErrorCode, Value);
      J->SetKind(Type);
    } else if (K == "bd1") {
      ReadBodyName(Model, NameValue(TrimText(Value)), [J](TBody* B) { J->SetBody1(B); });
    } else if (K == "bd2") {
      ReadBodyName(Model, NameValue(TrimText(Value)), [J](TBody* B) { J->SetBody2(B); });
    } else if (K == "igrobj") {
      int32_t N = ReadInt(Value, Rec.ErrorCode);
      J->SetGraphicIndex(std::abs(N) - 1);
    } else if (K == "weight") {
      J->GivenWeight = std::fabs(ReadFloat(Value, Rec.ErrorCode));
    } else if (K == "candelete") {
      if (Low == "false") {
        J->Deletable = false;
        J->Copyable = false;
      }
    } else if (K == "ext") {
      if (Low == "true")
        J->SetBody2(External);
      else
        Rec.ErrorCode = 3;
    } else if (K == "cut") {
      if (Low == "true")
        J->SetCut(true);
      else
        Rec.ErrorCode = 3;
    } else {
      Rec.ErrorCode = 3;
    }
    if (Rec.ErrorCode != 0) return StopReading(Rec, Rec.ErrorCode, Rec.LastStatement);
  }
}

// ---------------------------------------------------------------------------
// Services of the joint family

namespace {

// The own joint of a body: six degrees of freedom from Base0, weighted so
// that the body's other joints are preferred in the tree.
TVisualElement* CreateBodyJoint(TBody* Body) {
  auto* J = new TJoint(Body->Owner);
  J->SetKind(JointType::SixDof);
  J->SetBody1(Base0);
  J->SetName(Body->Name);
  J->IsBodyJoint = true;
  J->SetBody2(Body);
  J->GivenWeight = 10000;
  return J;
}

TETGeneral* BodyJointItem(const TVisualElement* Joint, int32_t Coordinate) {
  auto* J = dynamic_cast<const TJoint*>(Joint);
  TGeneralizedJoint* G = J != nullptr ? J->Chain() : nullptr;
  if (G == nullptr || Coordinate < 1 || Coordinate > 6 || G->Count() != 8) return nullptr;
  return G->Item(Coordinate)->General();
}

}  // namespace

void InstallJointServices() {
  BodyJointServices.Create = CreateBodyJoint;
  BodyJointServices.GetInitial = [](const TVisualElement* Joint, int32_t Coordinate) {
    TETGeneral* G = BodyJointItem(Joint, Coordinate);
    return G != nullptr ? G->Coord0 : 0.0;
  };
  BodyJointServices.SetInitial = [](TVisualElement* Joint, int32_t Coordinate, double Value) {
    if (TETGeneral* G = BodyJointItem(Joint, Coordinate)) G->Coord0 = Value;
  };
  BodyJointServices.IsCut = [](const TVisualElement* Joint) {
    auto* J = dynamic_cast<const TJoint*>(Joint);
    return J != nullptr && J->Cut;
  };
  ModelServices.AnalyzeTopology = [](TVXSimpleObject* Model) { AnalyzeTopology(Model, true); };
  ModelServices.UpdateJointTransforms = [](TVXSimpleObject* Model, TBasicElement* Joint) {
    UpdateJointTransforms(Model, Joint);
  };
}
