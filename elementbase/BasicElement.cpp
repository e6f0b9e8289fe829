/*
 * Supplies the default behaviour that elements inherit: identity, copying, change notice and the
 * parsing of a keyword block. A notice raised by Changed climbs the Owner chain through
 * ElementChanged until an override keeps it or the chain ends. Read owns the statement loop and
 * hands each key to the virtual ReadKey, so a derived class can add keys without a loop of its
 * own. Numbers come from the global ElementCounter and so follow the order of creation.
 */
#include "elementbase/BasicElement.h"

#include "foundation/LangTable.h"

TBody* Base0 = nullptr;
TBody* External = nullptr;
int32_t ElementCounter = 0;

TBasicElement::TBasicElement(TBasicElement* AOwner) : Name("NoName") {
  // A virtual call made here could not reach a derived override, since that part of the object
  // does not exist yet; the qualified name says so openly.
  TBasicElement::SetOwner(AOwner);
  Number = ElementCounter++;
}

void TBasicElement::SetName(const std::string& AName) {
  if (GetName() != AName) Name = AName;
}

void TBasicElement::SetOwner(TBasicElement* AOwner) { Owner = AOwner; }

TBasicElement* TBasicElement::Create(TBasicElement* AOwner) const {
  return new TBasicElement(AOwner);
}

void TBasicElement::Save(TStrings& Lines) {
  if (Deletable) return;
  if (Lines.empty()) Lines.emplace_back();
  Lines.back() += "candelete=false; ";
}

TBasicElement* TBasicElement::Clone() {
  if (!Copyable) return nullptr;
  TBasicElement* Copy = Create(Owner);
  // Create has already set the owner and drawn a new number. ElAssign therefore leaves the owner
  // alone, and false keeps the source's number from replacing the new one.
  Copy->ElAssign(this, false);
  return Copy;
}

void TBasicElement::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  if (Source == nullptr || Source == this) return;
  SetName(Source->GetName());
  Comment = Source->Comment;
  Copyable = Source->Copyable;
  Deletable = Source->Deletable;
  // Only an element without an owner takes the source's; one already placed in a model stays
  // there.
  if (Owner == nullptr) SetOwner(Source->Owner);
  if (CopyNumber) Number = Source->Number;
}

void TBasicElement::Changed() {
  if (Owner != nullptr) Owner->ElementChanged(this);
}

void TBasicElement::ElementChanged(TBasicElement* Element) {
  if (Owner != nullptr) Owner->ElementChanged(Element);
}

void TBasicElement::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  if (TrimText(GetName()).empty())
    Errors.push_back({LoadString(272) + ": " + Prefix + " - " + LoadString(2), Obj});
}

void TBasicElement::Evaluate() {}

void TBasicElement::Scan(const TScanProc& Proc, void* Data) {
  if (Proc) Proc(this, Data);
}

int32_t TBasicElement::ReplaceIdent(const std::string&, const std::string&) { return 0; }

int32_t TBasicElement::Read(TReadUtilRec& Rec, std::string& Next) {
  BeginRead();
  for (;;) {
    std::string S;
    int32_t Code = ReadBlockKeyword(Rec, S);
    if (Code != 0) {
      // The block ended at the opening of the next one.
      EndRead();
      Next = S;
      return Code;
    }
    std::string Key, Value;
    SplitStatement(S, Key, Value, Rec);
    if (Rec.ErrorFlag != 0) return 0;  // a statement without "=": stop without a message
    if (!ReadKey(Key, Value, Rec.ErrorCode)) {
      ShowReadError(3, Rec.LastStatement, 1);
      Rec.ErrorFlag = 1;
      return 0;
    }
    // ReadKey returned true, so the key is known, but it reported a bad value through ErrorCode.
    if (Rec.ErrorCode != 0) {
      return StopReading(Rec, Rec.ErrorCode, Rec.LastStatement);
    }
  }
}

bool TBasicElement::ReadKey(const std::string& Key, const std::string& Value, int32_t&) {
  if (Key == "name") {
    SetName(Value);
    return true;
  }
  // Written by Save for an element the system needs; read back here so that
  // a class relying on the inherited keys does not stop at its own output.
  if (Key == "candelete") {
    Deletable = LowerText(Value) != "false";
    return true;
  }
  return false;
}

void TBasicElement::BeginRead() {}
void TBasicElement::EndRead() {}
void TBasicElement::EmptyHook() {}

std::string TBasicElement::GetName() const {
  if (IsModelObject()) {
    if (const TBasicElement* Holder = GetHolder()) return Holder->GetName();
  }
  return Name;
}

// Climbs in two stages: first to the nearest model object, then out of included subsystems. For a
// point of a body in an included subsystem of the root, the path is point, body, subsystem object,
// holder, root. An external holder (kind 1) ends the climb at its own object. The result is null
// when no model object is on the chain.
TBasicElement* TBasicElement::GetModelObject(TBasicElement* Element) {
  if (Element == nullptr) return nullptr;
  TBasicElement* Obj;
  if (Element->IsModelObject())
    Obj = Element;
  else if (TBasicElement* Held = Element->GetHeldObject())
    Obj = Held;
  else
    Obj = Element->Owner;
  // A body's point: go up to the model object that holds the body.
  while (Obj != nullptr && !Obj->IsModelObject()) Obj = Obj->Owner;
  // From the object of an included subsystem up to the object whose file
  // holds it: the root, or the object of an external subsystem.
  while (Obj != nullptr) {
    TBasicElement* Holder = Obj->GetHolder();
    if (Holder == nullptr || Holder->GetHolderKind() == 1) break;
    TBasicElement* Up = Holder->Owner;
    if (Up == nullptr || Up == Obj) break;
    Obj = Up;
  }
  return Obj;
}

int32_t TBasicElement::ReplaceIdentifier(const std::string& OldName, const std::string& NewName,
                                         std::string& Report) {
  TOnScanReplaceRec Rec;
  Rec.OldName = OldName;
  Rec.NewName = NewName;
  // The lambda captures nothing and gets its state through Data. Two replacements in "a" and one
  // in "b" give the report "a(2), b(1)" and the total 3.
  Scan(
      [](TBasicElement* Element, void* Data) {
        auto* R = static_cast<TOnScanReplaceRec*>(Data);
        int32_t N = Element->ReplaceIdent(R->OldName, R->NewName);
        if (N <= 0) return;
        R->Total += N;
        if (!R->Report.empty()) R->Report += ", ";
        R->Report += Element->GetName() + "(" + std::to_string(N) + ")";
      },
      &Rec);
  Report = Rec.Report;
  return Rec.Total;
}
