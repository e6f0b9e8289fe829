/*
 * Implements one link of a joint's chain of transformations: its data, its copies, its text form
 * and the reader for that text. A TET is a thin shell holding a type and one data object, whose
 * class follows from the type; SetType creates that object, and copying, saving, checking and
 * scanning are passed on to it. Expression texts are evaluated when they are set, functions of
 * time are compiled on request, and a coordinate link may own a force law. ReadETBlock fills a TET
 * statement by statement and relies on order: the type comes before every other key, and the kind
 * of law before the law's own keys. Axes stay as entered, and PrepareUnitAxes has to run before
 * UnitAxis is used.
 */
#include "model/ElementaryTransforms.h"

#include <cmath>

#include "elementbase/ReaderChecks.h"
#include "foundation/ExprTransforms.h"
#include "foundation/LangTable.h"
#include "foundation/Parser.h"
#include "model/Points.h"

// The position of a name is its ETType value, tc at 0 up to rc at 5, so the order here and the
// constants must change together.
const std::array<const char*, 6> ETTypeNames = {"tc", "tv", "tt", "rv", "rt", "rc"};

std::string ETTypeName(int32_t Type) {
  return Type >= 0 && Type < 6 ? ETTypeNames[static_cast<size_t>(Type)] : "notype";
}

int32_t ETTypeByName(const std::string& Name) {
  std::string N = LowerText(TrimText(Name));
  for (int32_t I = 0; I < 6; ++I)
    if (N == ETTypeNames[static_cast<size_t>(I)]) return I;
  return ETType::None;
}

namespace {

void AddError(TErrorLines& Errors, const std::string& Prefix, int32_t TextId, TBasicElement* Obj) {
  Errors.push_back({LoadString(272) + ": " + Prefix + " - " + LoadString(TextId), Obj});
}

}  // namespace

// ---------------------------------------------------------------------------
// tc

TETtc::TETtc(TBasicElement* AOwner) : TBasicElement(AOwner) { Copyable = true; }

// The texts go through SetCoordText instead of CoordValue being copied, so the values are computed
// over the identifiers of this object's model, which need not be the source's.
void TETtc::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  if (auto* S = dynamic_cast<const TETtc*>(Source))
    for (int32_t I = 1; I <= 3; ++I) SetCoordText(I, S->CoordText[static_cast<size_t>(I - 1)]);
}

// Works on a copy of each text and stores it, with a new evaluation, only when something was
// replaced. The result is the sum over the three texts.
int32_t TETtc::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  int32_t N = 0;
  for (int32_t I = 1; I <= 3; ++I) {
    std::string S = CoordText[static_cast<size_t>(I - 1)];
    int32_t K = ::ReplaceIdentifier(OldName, NewName, S);
    if (K > 0) SetCoordText(I, S);
    N += K;
  }
  return N;
}

std::string TETtc::GetCoordText(int32_t I) const {
  return I >= 1 && I <= 3 ? CoordText[static_cast<size_t>(I - 1)] : std::string();
}

void TETtc::SetCoordText(int32_t I, const std::string& Text) {
  if (I < 1 || I > 3) return;
  CoordText[static_cast<size_t>(I - 1)] = Text;
  CoordValue.Comp(I) = EvaluateText(OwningIdentifiers(this), Text);
}

// CoordValue is a stored result, so a changed identifier value shows up only after this call or a
// new SetCoordText.
void TETtc::Recalculate() {
  for (int32_t I = 1; I <= 3; ++I)
    CoordValue.Comp(I) =
        EvaluateText(OwningIdentifiers(this), CoordText[static_cast<size_t>(I - 1)]);
}

// ---------------------------------------------------------------------------
// Axis transformations

TETGeneral::TETGeneral(TBasicElement* AOwner) : TBasicElement(AOwner) { Copyable = true; }

// UnitAxis is not copied; it keeps its old value until PrepareUnitAxes runs on the list that holds
// the copy.
void TETGeneral::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  if (auto* S = dynamic_cast<const TETGeneral*>(Source)) {
    Axis = S->Axis;
    Coord0 = S->Coord0;
  }
}

// Only an axis of length exactly 0 is reported; an axis of another length passes, since
// PrepareUnitAxes normalises it later.
void TETGeneral::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  if (VecLength(Axis) == 0) AddError(Errors, Prefix, 247, Obj);
}

// The time function exists from construction on, and the other methods use it without a null test.
TETttrt::TETttrt(TBasicElement* AOwner)
    : TETGeneral(AOwner), TimeFunction(std::make_unique<TTimeFunction>(this)) {}

// The compiled Evaluator is not copied; the copy gets its own through CurrentEvaluator.
void TETttrt::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TETGeneral::ElAssign(Source, CopyNumber);
  if (auto* S = dynamic_cast<const TETttrt*>(Source)) {
    SetFunctionType(S->GetFunctionType());
    TimeFunction->Assign(*S->TimeFunction);
  }
}

void TETttrt::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TETGeneral::Verify(Errors, Prefix, Obj);
  TimeFunction->Verify(Errors, Prefix, Obj);
}

int32_t TETttrt::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  return TimeFunction->ReplaceIdent(OldName, NewName);
}

bool TETttrt::CompileTimeFunctionExpression() {
  return ::CompileTimeFunctionExpression(*TimeFunction, this, Evaluator);
}

TModelEvaluator* TETttrt::CurrentEvaluator() {
  return TimeFunctionEvaluator(*TimeFunction, this, Evaluator);
}

TETtvrv::TETtvrv(TBasicElement* AOwner) : TETGeneral(AOwner) {}

void TETtvrv::Save(TStrings& Lines) {
  if (ForceLaw == nullptr) return;
  // The kind goes first because the reader must create the law before it can hand it the keys that
  // follow.
  WriteTextKey(Lines, ForceLawName(GetForceLawType()), "jfrctype");
  ForceLaw->Save(Lines);
}

void TETtvrv::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TETGeneral::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const TETtvrv*>(Source);
  if (S == nullptr || S->ForceLaw == nullptr) return;
  // Setting the kind first gives this object a law of its own of the same kind, which then takes
  // the parameters; the two objects never share a law.
  SetForceLawType(S->GetForceLawType());
  if (ForceLaw != nullptr) ForceLaw->ElAssign(S->ForceLaw.get(), CopyNumber);
}

void TETtvrv::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TETGeneral::Verify(Errors, Prefix, Obj);
  if (ForceLaw != nullptr) ForceLaw->Verify(Errors, Prefix, Obj);
}

void TETtvrv::Scan(const TScanProc& Proc, void* Data) {
  TBasicElement::Scan(Proc, Data);
  if (ForceLaw != nullptr) ForceLaw->Scan(Proc, Data);
}

int32_t TETtvrv::GetForceLawType() const { return ::GetForceLawType(ForceLaw.get()); }

void TETtvrv::SetForceLawType(int32_t Kind) {
  // Asking for the present kind keeps the law and its parameters. Any other kind destroys the law,
  // so pointers to it taken earlier, such as those from AddForceLaw, become invalid.
  if (Kind == GetForceLawType()) return;
  ForceLaw.reset();
  // A coordinate takes the laws of a force along one direction; the coupler
  // and the unnamed kind have no law here.
  if (Kind == ForceLaw::AutoCoupler || Kind == ForceLaw::Unnamed) return;
  ForceLaw.reset(CreateForceLaw(Kind, Owner));
  if (ForceLaw != nullptr) ForceLaw->SetName(Name);
}

// With Prefix "j1" and N = 2 the law is listed as "j1.force2". The list receives a plain pointer,
// while the law stays owned by this transformation.
void TETtvrv::AddForceLaw(const std::string& Prefix, TLawNameList& List, int32_t N) const {
  if (ForceLaw == nullptr) return;
  std::string Name = Prefix + ".force" + std::to_string(N);
  if (auto* L = dynamic_cast<const TBFrcList*>(ForceLaw.get()))
    L->AddEntryLaws(Name, List);
  else
    List.emplace_back(Name, ForceLaw.get());
}

// Targets are compared by address, so a holder of another element stays, as does a law that is no
// holder.
void TETtvrv::ReleaseHolder(TBasicElement* Element) {
  auto* H = dynamic_cast<THolder*>(ForceLaw.get());
  if (H != nullptr && H->GetTarget() == Element) SetForceLawType(ForceLaw::None);
}

// ---------------------------------------------------------------------------
// TET

TET::TET(TBasicElement* AOwner) : TBasicElement(AOwner) { Copyable = true; }

void TET::SetName(const std::string& AName) {
  TBasicElement::SetName(AName);
  if (Data != nullptr) Data->SetName(AName);
}

// The data object has the same owner as the TET, not the TET itself, so a change of owner has to
// be passed on.
void TET::SetOwner(TBasicElement* AOwner) {
  TBasicElement::SetOwner(AOwner);
  if (Data != nullptr) Data->SetOwner(AOwner);
}

TETDataClass TET::GetDataClass(int32_t AType) {
  switch (AType) {
    case ETType::tc:
      return TETDataClass::Tc;
    case ETType::tv:
    case ETType::rv:
      return TETDataClass::Tvrv;
    case ETType::tt:
    case ETType::rt:
      return TETDataClass::Ttrt;
    case ETType::rc:
      return TETDataClass::Rc;
    default:
      return TETDataClass::None;
  }
}

// From tv to rv the data object stays, with its axis, Coord0 and force law. From tv to tt it is
// replaced by a new one with the default axis (1, 0, 0), and the law is lost with the old object.
// Type is assigned last because the comparison of classes needs the old value.
void TET::SetType(int32_t AType) {
  if (AType == Type) return;
  TETDataClass New = GetDataClass(AType);
  if (New != GetDataClass(Type) || Data == nullptr) {
    Data.reset();
    switch (New) {
      case TETDataClass::Tc:
        Data = std::make_unique<TETtc>(Owner);
        break;
      case TETDataClass::Tvrv:
        Data = std::make_unique<TETtvrv>(Owner);
        break;
      case TETDataClass::Ttrt:
        Data = std::make_unique<TETttrt>(Owner);
        break;
      case TETDataClass::Rc:
        Data = std::make_unique<TETrc>(Owner);
        break;
      case TETDataClass::None:
        break;
    }
    if (Data != nullptr) Data->SetName(Name);
  }
  Type = AType;
}

void TET::Save(TStrings& Lines) {
  if (Data == nullptr) return;
  std::string Line = "  with et; type=" + ETTypeName(Type) + "; ";
  // True is the default, so the key is written only when it is false, and only for the coordinate
  // types.
  if ((Type == ETType::tv || Type == ETType::rv) && !CanLinear) Line += "canlinear = false; ";
  Lines.push_back(Line);
  static const char* const Keys[3] = {"ex", "ey", "ez"};
  if (TETtc* C = Tc()) {
    for (size_t I = 0; I < 3; ++I) WriteTextKey(Lines, C->CoordText[I], Keys[I]);
    return;
  }
  // Every data class except TETtc derives from TETGeneral, so after the return above G is not
  // null.
  TETGeneral* G = General();
  for (int I = 0; I < 3; ++I) WriteFloatKey(Lines, Keys[I], false, G->Axis[I]);
  WriteFloatKey(Lines, "coord0", false, G->Coord0);
  if (TETttrt* F = Ttrt())
    F->TimeFunction->Save(Lines);
  else if (TETtvrv* V = Tvrv())
    V->Save(Lines);
}

void TET::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const TET*>(Source);
  if (S == nullptr) return;
  CanLinear = S->CanLinear;
  // The type comes first so that both data objects have the same class when the contents are
  // copied.
  SetType(S->Type);
  if (Data != nullptr && S->Data != nullptr) Data->ElAssign(S->Data.get(), CopyNumber);
  Active = S->Active;
}

void TET::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TBasicElement::Verify(Errors, Prefix, Obj);
  if (Data != nullptr)
    Data->Verify(Errors, Prefix, Obj);
  else
    AddError(Errors, Prefix, 239, Obj);
}

void TET::Scan(const TScanProc& Proc, void* AData) {
  TBasicElement::Scan(Proc, AData);
  if (Data != nullptr) Data->Scan(Proc, AData);
}

// ---------------------------------------------------------------------------

void AlignmentRotation(const TVector3& E1, const TVector3& E2, double& Coord0, TVector3& Axis) {
  TVector3 C;
  VecCrossTo(C, E1, E2);
  double S = VecLength(C);
  // Both arguments grow with the product of the two lengths, so the vectors need not be unit
  // vectors. For E1 = (1, 0, 0) and E2 = (0, 1, 0), C is (0, 0, 1), Phi is pi/2 and Coord0 is -90:
  // turning y by -90 degrees about z gives x.
  double Phi = std::atan2(S, VecDot(E1, E2));
  Coord0 = -Phi * 180.0 / M_PI;
  // A zero cross product has no direction to scale, and dividing by S would fail; the angle is
  // then 0 or 180 degrees.
  if (S != 0)
    VecScaleTo(Axis, C, 1.0 / S);
  else if (std::fabs(Coord0) < 1)
    VecSet(Axis, 1, 0, 0);
  else
    VecSet(Axis, -1, 0, 0);
}

void PrepareUnitAxes(const TETList& List) {
  for (int32_t I = 0; I < List.Count(); ++I)
    if (TETGeneral* G = List.GetItem(I)->General()) {
      // Axis itself is left alone because Save writes it as entered. Links of type tc have no axis
      // and are skipped.
      G->UnitAxis = G->Axis;
      VecNormalize(G->UnitAxis);  // a zero axis stays zero
    }
}

// ---------------------------------------------------------------------------
// Reading

namespace {

bool ReadLawKey(TETtvrv& V, const std::string& Key, const std::string& Value, TBasicElement* Model,
                TReadUtilRec& Rec) {
  TBasicElement* Law = V.ForceLaw.get();
  return ReadForceLawKey(Key, Value, V.GetForceLawType(), Model, Law, Rec);
}

}  // namespace

int32_t ReadETBlock(TReadUtilRec& Rec, TETList& List, TBasicElement* Model, std::string& Next) {
  auto* E = new TET(Model);
  // The list takes the new transformation before anything is read, so after an error the partly
  // filled item remains in List.
  List.Add(E);
  for (;;) {
    std::string S;
    int32_t Code = ReadBlockKeyword(Rec, S);
    // The entries of a list law stand in a block of their own. The law must already have been
    // created by "jfrctype"; afterwards Code and S describe the opening that follows the entries.
    if (Code == bkFrclist) {
      TETtvrv* V = E->Tvrv();
      auto* L = V != nullptr ? dynamic_cast<TBFrcList*>(V->ForceLaw.get()) : nullptr;
      if (L == nullptr) return StopReading(Rec, 6, S);
      Code = ReadForceListBlock(*L, Model, Rec, S);
      if (Code == 0) return 0;
    }
    if (Code != 0) {
      Next = S;
      return Code;
    }
    std::string Key, Value;
    SplitStatement(S, Key, Value, Rec);
    if (Rec.ErrorFlag != 0) return 0;
    if (Key == "type") {
      int32_t T = ETTypeByName(Value);
      if (T < 0) return StopReading(Rec, 4, Value);
      E->SetType(T);
      // Components left out of the text must count as 0: "ez=1" alone gives (0, 0, 1), whereas the
      // default axis would make it (1, 0, 1).
      if (TETGeneral* G = E->General()) VecZero(G->Axis);
      continue;
    }
    // Stops at any key that comes before "type". Below this point a type other than tc has General
    // data, which the branches use without a test.
    if (E->Data == nullptr) return StopReading(Rec, 6, S);
    const int32_t T = E->Type;
    const bool Timed = T == ETType::tt || T == ETType::rt;
    const bool Coordinate = T == ETType::tv || T == ETType::rv;
    if (Key == "ex" || Key == "ey" || Key == "ez") {
      // The second letter gives the component: "ey" gives 'y' - 'x' + 1 = 2.
      int32_t I = Key[1] - 'x' + 1;
      if (TETtc* C = E->Tc()) {
        std::string Text;
        ReadExpressionText(Value, Rec, Model, false, Text);
        C->SetCoordText(I, Text);
      } else {
        E->General()->Axis.Comp(I) = ReadFloat(Value, Rec.ErrorCode);
      }
    } else if (Key == "canlinear" || Key == "linear") {
      // Any value other than "false", in any case, counts as true.
      E->CanLinear = LowerText(TrimText(Value)) != "false";
    } else if ((Key == "x0" || Key == "s0") && Coordinate && E->Tvrv()->ForceLaw != nullptr &&
               E->Tvrv()->GetForceLawType() != ForceLaw::List &&
               ReadLawKey(*E->Tvrv(), Key, Value, Model, Rec)) {
      // The law given before takes its own "x0" (a linear law's offset),
      // which its writer puts after "jfrctype"; the initial value is
      // written as "coord0".
    } else if (Key == "x0" || Key == "s0" || Key == "coord0") {
      // Code 8 is set here and below for a key that does not fit the type; tc has no initial
      // coordinate.
      if (T == ETType::tc)
        Rec.ErrorCode = 8;
      else
        E->General()->Coord0 = ReadFloat(Value, Rec.ErrorCode);
    } else if (Key == "x(t)" || Key == "s(t)") {
      if (!Timed) {
        Rec.ErrorCode = 8;
      } else {
        int32_t Pos = 0;
        // The expression is checked before it is stored, so a faulty text leaves the function as
        // it was.
        if (!CheckExpression(Value, ExprKind::TimeFunction, OwningModelObject(Model), true, Pos))
          return StopReading(Rec, 12, Value);
        E->Ttrt()->TimeFunction->Expression = Value;
      }
    } else if (Key == "functionname") {
      if (!Timed)
        Rec.ErrorCode = 8;
      else
        ReadIdentifierName(Value, Rec, E->Ttrt()->TimeFunction->FunctionName);
    } else if (Key == "functiontype" || Key == "function") {
      if (!Timed)
        Rec.ErrorCode = 8;
      else
        E->Ttrt()->TimeFunction->ReadKey(Key, Value);
    } else if (Key == "jfrctype" || Key == "ftype") {
      if (!Coordinate) {
        Rec.ErrorCode = 8;
      } else {
        int32_t Kind = ForceLawKind(TrimText(Value), Rec);
        // An unknown law name leaves the present law untouched.
        if (Rec.ErrorCode == 0) E->Tvrv()->SetForceLawType(Kind);
      }
    } else {
      bool Known = false;
      // A key unknown to the branches above may belong to the force law; if the law does not take
      // it either, reading stops with code 3.
      if (Coordinate) Known = ReadLawKey(*E->Tvrv(), Key, Value, Model, Rec);
      if (!Known) return StopReading(Rec, 3, S);
    }
    // The branches mostly just record a value error, and this one test ends the reading for them.
    if (Rec.ErrorCode != 0) return StopReading(Rec, Rec.ErrorCode, Rec.LastStatement);
  }
}
