/*
 * Makes force-law objects from kind numbers, tells the kind back from an object, and keeps,
 * writes, copies and reads lists of laws. A named list owns one list law, the list law holds
 * entries, and an entry owns at most one law; saving, checking and scanning run down that chain.
 * Reading goes the same way: the named-list reader hands over to the entry reader at the frclist
 * opening, and an entry's type key makes the law that the keys after it fill. Both readers return
 * the code of the block that ended them, or 0 after an error.
 */
#include "model/ForceLawLists.h"

#include "foundation/LangTable.h"
#include "model/PointForceLaws.h"
#include "model/Points.h"

// The result is a bare pointer that the caller has to take over; TBFrcSingle::SetLawType puts it
// straight into the entry's unique_ptr. A null result is a normal outcome, for ForceLaw::None as
// well as for kind 11, so test it before use.
TBasicElement* CreateForceLaw(int32_t Kind, TBasicElement* Owner) {
  switch (Kind) {
    case ForceLaw::Linear:
      return new TBFrcLinear(Owner);
    case ForceLaw::Friction:
      return new TBFrcFriction(Owner);
    case ForceLaw::ElastFriction:
      return new TBFrcElastFriction(Owner);
    case ForceLaw::ElastFriction2:
      return new TBFrcElastFriction2(Owner);
    case ForceLaw::ElastPlast:
      return new TBElastPlast(Owner);
    case ForceLaw::Points:
      return new TBFrcPoints(Owner);
    case ForceLaw::PointsSymb:
      return new TBFrcPointsSymb(Owner);
    case ForceLaw::Expression:
      return new TBFrcExpression(Owner);
    case ForceLaw::External:
      return new TBFrcExternal(Owner);
    case ForceLaw::List:
      return new TBFrcList(Owner);
    case ForceLaw::AutoCoupler:
      return new TBFrcAutoCoplung(Owner);
    case ForceLaw::WFrc:
      return CreateListHolder(Owner);
    default:
      return nullptr;
  }
}

int32_t GetForceLawType(const TBasicElement* Law) {
  if (Law == nullptr) return ForceLaw::None;
  // Descendants before their parents.
  if (dynamic_cast<const TBFrcLinear*>(Law)) return ForceLaw::Linear;
  // With the friction classes asked in the reverse order, an efrict2 law would match TBFrcFriction
  // first and come back as frict.
  if (dynamic_cast<const TBFrcElastFriction2*>(Law)) return ForceLaw::ElastFriction2;
  if (dynamic_cast<const TBFrcElastFriction*>(Law)) return ForceLaw::ElastFriction;
  if (dynamic_cast<const TBFrcFriction*>(Law)) return ForceLaw::Friction;
  if (dynamic_cast<const TBElastPlast*>(Law)) return ForceLaw::ElastPlast;
  if (dynamic_cast<const TBFrcPoints*>(Law)) return ForceLaw::Points;
  if (dynamic_cast<const TBFrcPointsSymb*>(Law)) return ForceLaw::PointsSymb;
  if (dynamic_cast<const TBFrcExternal*>(Law)) return ForceLaw::External;
  if (dynamic_cast<const TBFrcExpression*>(Law)) return ForceLaw::Expression;
  if (dynamic_cast<const TBFrcList*>(Law)) return ForceLaw::List;
  if (dynamic_cast<const TBFrcAutoCoplung*>(Law)) return ForceLaw::AutoCoupler;
  if (dynamic_cast<const THolder*>(Law)) return ForceLaw::WFrc;
  return ForceLaw::None;
}

// Undoes the quoting of TBFrcSingle::Save. Each end is tested by itself, so a text without quotes
// passes unchanged and a lone quote gives an empty name.
std::string NameValue(const std::string& Value) {
  std::string S = Value;
  if (!S.empty() && S.front() == '"') S.erase(0, 1);
  if (!S.empty() && S.back() == '"') S.pop_back();
  return S;
}

// ---------------------------------------------------------------------------
// Entries

TBFrcSingle::TBFrcSingle(TBasicElement* AOwner) : TBasicElement(AOwner) { Copyable = true; }

// Setting the kind the entry already has keeps its law and the values in it; another kind deletes
// the old law, so pointers taken from Law before the call are then dead.
void TBFrcSingle::SetLawType(int32_t Kind) {
  if (Kind == LawType) return;
  LawType = Kind;
  Law.reset();
  // LawType is already set here, so Save still writes the kind's name though the entry has no law.
  // Keys that follow such a type are refused on reading, as ReadForceLawKey returns false for a
  // null law.
  if (Kind == ForceLaw::List || Kind == ForceLaw::AutoCoupler) return;
  Law.reset(CreateForceLaw(Kind, Owner));
  if (Law) Law->SetName(GetName());
}

// The type stands before the law's own lines because the reader creates the law at the type key. A
// double quote inside the name would end the quoted text early, so it becomes a single one: a"b is
// written as "a'b" and reads back as a'b.
void TBFrcSingle::Save(TStrings& Lines) {
  Lines.push_back("  with sbfrc; name=\"" + ReplaceChar(GetName(), '"', '\'') + "\"; type=" +
                  ForceLawName(LawType) + "; leveltype =" + std::to_string(LevelType) + "; ");
  if (Law) Law->Save(Lines);
}

void TBFrcSingle::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const TBFrcSingle*>(Source);
  if (S == nullptr || S == this) return;
  // Gives both entries the same class of law first; the law's ElAssign below then copies the
  // values into this entry's own object, so the two never share one.
  SetLawType(S->LawType);
  LevelType = S->LevelType;
  if (Law && S->Law) Law->ElAssign(S->Law.get(), CopyNumber);
}

void TBFrcSingle::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  if (Law) Law->Verify(Errors, Prefix, Obj);
}

void TBFrcSingle::Scan(const TScanProc& Proc, void* Data) {
  TBasicElement::Scan(Proc, Data);
  if (Law) Law->Scan(Proc, Data);
}

// ---------------------------------------------------------------------------
// The list law

TBFrcList::TBFrcList(TBasicElement* AOwner) : TBasicElement(AOwner) { Copyable = true; }

// The entry gets the list's owner as its owner, not the list, and SetLawType passes that owner on
// to the law.
TBFrcSingle* TBFrcList::AddEntry() {
  auto* E = new TBFrcSingle(Owner);
  Entries.Add(E);
  return E;
}

void TBFrcList::Save(TStrings& Lines) {
  Lines.emplace_back("  with frclist;");
  for (int32_t I = 0; I < Count(); ++I) Entry(I)->Save(Lines);
}

void TBFrcList::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const TBFrcList*>(Source);
  if (S == nullptr || S == this) return;
  for (int32_t I = 0; I < S->Count(); ++I) AddEntry()->ElAssign(S->Entry(I), CopyNumber);
}

void TBFrcList::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  for (int32_t I = 0; I < Count(); ++I) Entry(I)->Verify(Errors, Prefix, Obj);
}

void TBFrcList::Scan(const TScanProc& Proc, void* Data) {
  TBasicElement::Scan(Proc, Data);
  for (int32_t I = 0; I < Count(); ++I) Entry(I)->Scan(Proc, Data);
}

// Entries without a law are skipped, so positions in List need not match entry indexes. The
// pointers stay the entries' property and end with a change of the law's kind.
void TBFrcList::AddEntryLaws(const std::string& Prefix, TLawNameList& List) const {
  for (int32_t I = 0; I < Count(); ++I)
    if (TBasicElement* L = Entry(I)->Law.get()) List.emplace_back(Prefix + "." + L->GetName(), L);
}

void TBFrcList::ReleaseHolders(const TBasicElement* Obj) {
  for (int32_t I = 0; I < Count(); ++I) {
    TBFrcSingle* E = Entry(I);
    // The entry itself stays in the list with its name and level pair, so the loop's indexes and
    // the order in the file do not shift.
    if (E->Law && LawHolds(E->Law.get(), Obj)) E->SetLawType(ForceLaw::None);
  }
}

// ---------------------------------------------------------------------------
// The named list

TWFrc::TWFrc(TBasicElement* AOwner)
    : TBasicElement(AOwner), WFrcData(std::make_unique<TBFrcList>(AOwner)) {
  Copyable = true;
}

void TWFrc::Save(TStrings& Lines) {
  Lines.push_back("  with wfrc; name=" + GetName() + ";");
  WFrcData->Save(Lines);
}

void TWFrc::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const TWFrc*>(Source);
  if (S == nullptr || S == this) return;
  // TBFrcList::ElAssign appends to what is there, so a new list is needed for the copy to hold the
  // source's entries alone.
  WFrcData = std::make_unique<TBFrcList>(Owner);
  WFrcData->ElAssign(S->WFrcData.get(), CopyNumber);
}

void TWFrc::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TBasicElement::Verify(Errors, Prefix, Obj);
  // Passes this instead of Obj, so that an error line of an entry points to the named list that
  // holds it.
  WFrcData->Verify(Errors, Prefix, this);
}

void TWFrc::Scan(const TScanProc& Proc, void* Data) {
  TBasicElement::Scan(Proc, Data);
  WFrcData->Scan(Proc, Data);
}

// ---------------------------------------------------------------------------
// Readers

int32_t ReadForceListBlock(TBFrcList& Law, TBasicElement* Model, TReadUtilRec& Rec,
                           std::string& Next) {
  TBFrcSingle* Current = nullptr;
  for (;;) {
    std::string S;
    // Code 0 stands for a plain key=value statement here, another code for a block opening; in
    // this function's own result 0 stands for an error.
    int32_t Code = ReadBlockKeyword(Rec, S);
    if (Code == bkSbfrc) {
      Current = Law.AddEntry();
      continue;
    }
    if (Code != 0) {
      Next = S;
      return Code;
    }
    std::string Key, Value;
    SplitStatement(S, Key, Value, Rec);
    if (Rec.ErrorFlag != 0) return 0;
    if (Current == nullptr) return StopReading(Rec, 3, " " + Key + "=" + Value);
    if (Key == "name") {
      // The name is expected before the type, the order Save writes, since SetLawType gives the
      // law the name the entry has at that moment.
      Current->SetName(NameValue(Value));
    } else if (Key == "type") {
      Current->SetLawType(ForceLawKind(Value, Rec));
    } else if (Key == "leveltype") {
      Current->LevelType = ReadInt(Value, Rec.ErrorCode);
    } else {
      TBasicElement* L = Current->Law.get();
      const bool Known = ReadForceLawKey(Key, Value, Current->LawType, Model, L, Rec);
      // The key reader takes the pointer by reference and may set another object; the entry then
      // becomes the owner of that one.
      if (L != Current->Law.get()) Current->Law.reset(L);
      // A key that the entry's law does not have is refused, not dropped.
      if (!Known) return StopReading(Rec, 3, " " + Key + "=" + Value);
    }
    // Bad values and unknown type words show up only here: the key counts as known, and its reader
    // leaves the reason in ErrorCode.
    if (Rec.ErrorCode != 0) return StopReading(Rec, Rec.ErrorCode, Rec.LastStatement);
  }
}

int32_t ReadWfrcBlock(TBasicElement* Model, TOOList& WFrcs, TReadUtilRec& Rec, std::string& Next) {
  // The list joins WFrcs before anything is read, so after an error it is still there with what
  // was read so far.
  auto* W = new TWFrc(Model);
  WFrcs.Add(W);
  W->SetName("");
  for (;;) {
    std::string S;
    int32_t Code = ReadBlockKeyword(Rec, S);
    if (Code == bkFrclist) {
      // The entry reader stops at a block opening it does not know and puts that statement in S.
      // Its code then falls into the test below and goes to the caller, so the name key has to
      // precede the frclist block.
      Code = ReadForceListBlock(*W->WFrcData, Model, Rec, S);
      if (Code == 0) return 0;
    }
    if (Code != 0) {
      Next = S;
      return Code;
    }
    std::string Key, Value;
    SplitStatement(S, Key, Value, Rec);
    if (Rec.ErrorFlag != 0) return 0;
    if (Key == "name")
      W->SetName(NameValue(Value));
    else
      return StopReading(Rec, 3, " " + Key + "=" + Value);
    if (Rec.ErrorCode != 0) return StopReading(Rec, Rec.ErrorCode, Rec.LastStatement);
  }
}
