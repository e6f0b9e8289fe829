/*
 * Reads, builds, saves, copies and checks the special forces of a model, each a link between two
 * bodies that delegates its behaviour to one data object matching its kind. ReadSfrcBlock adds a
 * force to the model and feeds it statement by statement; the type statement creates the data
 * object, so data keys have to come after it. A combined friction can also own a friction law and
 * a torque law, which ReadAxleLawBlock fills from the blocks that follow. Readers report trouble
 * through the shared Rec and a block code of 0. Save writes the text that these readers accept.
 */
#include "model/SFrcData.h"

#include <cmath>
#include <initializer_list>

#include "foundation/ExprTransforms.h"
#include "foundation/LangTable.h"
#include "foundation/Parser.h"
#include "model/CamSpring.h"
#include "model/ForceLaws.h"
#include "model/ModelEvaluator.h"
#include "model/ModelFile.h"
#include "model/VXObject.h"

namespace {

// The position in this table is the SpecialForceType value, so the order has to match those
// constants. A new type also needs the bounds in SpecialForceTypeName and SpecialForceTypeByName
// widened.
const char* const SfrcTypeNames[5] = {"gear", "combofriction", "cam", "spring", "tire"};

// Builds one error line as the general text 272, a colon, the prefix, a dash and the specific
// message, and ties it to Obj as the element concerned.
void AddLineSFrcData(TErrorLines& Errors, const std::string& Prefix, int32_t Message,
                     TBasicElement* Obj) {
  Errors.push_back({LoadString(272) + ": " + Prefix + " - " + LoadString(Message), Obj});
}

// Adds up what ReplaceIdentifier returns for each text, so the caller gets one total over all its
// expressions. The texts are edited in place through the pointers.
int32_t SfrcRename(std::initializer_list<std::string*> Texts, const std::string& OldName,
                   const std::string& NewName) {
  int32_t N = 0;
  for (std::string* T : Texts) N += ::ReplaceIdentifier(OldName, NewName, *T);
  return N;
}

void WriteVectorSFrcData(TStrings& Lines, const TVector3& V, const char* X, const char* Y,
                         const char* Z) {
  WriteFloatKey(Lines, X, false, V.x);
  WriteFloatKey(Lines, Y, false, V.y);
  WriteFloatKey(Lines, Z, false, V.z);
}

const char* BoolTextSFrcData(bool B) { return B ? "true" : "false"; }

// Component keys of a vector: the index 1..3 of Key among X, Y, Z, else 0.
int32_t VectorKey(const std::string& Key, const char* X, const char* Y, const char* Z) {
  // The result doubles as a condition: 0 means no match, so callers can test and use it in one if.
  // For example "e1y" against e1x, e1y, e1z gives 2, which Comp then takes as the component
  // number.
  return Key == X ? 1 : Key == Y ? 2 : Key == Z ? 3 : 0;
}

// The expression key of Texts whose name is Key, or nullptr.
std::string* TextKey(const std::string& Key,
                     std::initializer_list<std::pair<const char*, std::string*>> Texts) {
  // The returned pointer leads into the data object itself, so writing through it sets the field.
  // Two names may share one field.
  for (auto& [Name, Text] : Texts)
    if (Key == Name) return Text;
  return nullptr;
}

bool ReadGearKey(TGearingFRC& G, const std::string& Key, const std::string& Value,
                 TReadUtilRec& Rec) {
  // Direction components are plain numbers read at once, while the keys further down are kept as
  // expression texts. A malformed number still counts as an accepted key; its code waits in
  // Rec.ErrorCode for the calling loop.
  if (int32_t I = VectorKey(Key, "e1x", "e1y", "e1z")) {
    G.E1.Comp(I) = ReadFloat(Value, Rec.ErrorCode);
    return true;
  }
  if (int32_t I = VectorKey(Key, "e2x", "e2y", "e2z")) {
    G.E2.Comp(I) = ReadFloat(Value, Rec.ErrorCode);
    return true;
  }
  if (Key == "gearing") {
    // Only "internal", in any letter case, makes an internal gear; every other value means
    // external.
    G.External = LowerText(Value) != "internal";
    return true;
  }
  // Both spellings of the clearance key lead to the same field; Save writes "clearance".
  std::string* T = TextKey(Key, {{"gearratio", &G.gearratio},
                                 {"clearence", &G.clearance},
                                 {"clearance", &G.clearance},
                                 {"cdiss", &G.cdiss},
                                 {"cstiff", &G.cstiff},
                                 {"gearangle", &G.gearangle},
                                 {"frictionangle", &G.frictionangle}});
  if (T == nullptr) return false;
  ReadExpressionText(Value, Rec, &G, true, *T);
  return true;
}

bool ReadComboKey(TComboFriction& C, const std::string& Key, const std::string& Value,
                  TReadUtilRec& Rec) {
  if (int32_t I = VectorKey(Key, "ex", "ey", "ez")) {
    C.E.Comp(I) = ReadFloat(Value, Rec.ErrorCode);
    return true;
  }
  if (int32_t I = VectorKey(Key, "exf", "eyf", "ezf")) {
    C.EF.Comp(I) = ReadFloat(Value, Rec.ErrorCode);
    return true;
  }
  // Each flag is true only for the value "true" in any letter case. Any other text sets it to
  // false without an error.
  for (auto [Name, Flag] : {std::pair<const char*, bool*>{"unilateral", &C.Unilateral},
                            {"fictbody", &C.FictBody},
                            {"flat", &C.Flat},
                            {"sc1", &C.SC1},
                            {"clearance", &C.Clearance},
                            {"clearanceforfict", &C.ClearanceForFict}})
    if (Key == Name) {
      *Flag = LowerText(Value) == "true";
      return true;
    }
  std::string* T = TextKey(Key, {{"ffr", &C.ffr},
                                 {"ffr0", &C.ffr0},
                                 {"cdiss", &C.cdiss},
                                 {"cstiff", &C.cstiff},
                                 {"dxmin", &C.dxmin},
                                 {"dxmax", &C.dxmax},
                                 {"dymin", &C.dymin},
                                 {"dymax", &C.dymax},
                                 {"clearancestiff", &C.clearancestiff},
                                 {"clearancediss", &C.clearancediss}});
  if (T == nullptr) return false;
  ReadExpressionText(Value, Rec, &C, true, *T);
  return true;
}

bool ReadTireKey(TTireForce& T, const std::string& Key, const std::string& Value,
                 TReadUtilRec& Rec) {
  if (int32_t I = VectorKey(Key, "ex", "ey", "ez")) {
    T.E.Comp(I) = ReadFloat(Value, Rec.ErrorCode);
  } else if (int32_t J = VectorKey(Key, "x", "y", "z")) {
    std::string S;
    // The text goes through a local string because SetPointText has to store it and refresh the
    // evaluated coordinate together; writing into PointText directly would leave Point behind.
    ReadExpressionText(Value, Rec, &T, true, S);
    T.SetPointText(J, S);
  } else {
    // A key the tire does not have stops the reading, as for every other
    // kind, rather than being dropped.
    return false;
  }
  return true;
}

// Shows the error, raises the flag and returns 0, the block code that means "stop", so a reader
// can end with a single return statement.
int32_t SfrcStop(TReadUtilRec& Rec, int32_t Code, const std::string& Text) {
  ShowReadError(Code, Text, 1);
  Rec.ErrorFlag = 1;
  return 0;
}

}  // namespace

std::string SpecialForceTypeName(int32_t Type) {
  if (Type < 0 || Type > 4) return "notype";
  return SfrcTypeNames[Type];
}

int32_t SpecialForceTypeByName(const std::string& Name, TReadUtilRec& Rec) {
  // The name written for a force without a type is accepted here without an error, so such a force
  // can be read back.
  if (Name == "notype") return SpecialForceType::None;
  for (int32_t I = 0; I < 5; ++I)
    if (Name == SfrcTypeNames[I]) return I;
  Rec.ErrorCode = 10;
  Rec.ErrorFlag = 1;
  return SpecialForceType::None;
}

// ---------------------------------------------------------------------------
// Gear

void TGearingFRC::Save(TStrings& Lines) {
  TBasicElement::Save(Lines);
  Lines.emplace_back("    ");
  WriteVectorSFrcData(Lines, E1, "e1x", "e1y", "e1z");
  WriteVectorSFrcData(Lines, E2, "e2x", "e2y", "e2z");
  Lines.emplace_back("    ");
  WriteTextKeyKeepEmpty(Lines, gearratio, "gearratio");
  WriteTextKeyKeepEmpty(Lines, clearance, "clearance");
  WriteTextKeyKeepEmpty(Lines, cstiff, "cstiff");
  WriteTextKeyKeepEmpty(Lines, cdiss, "cdiss");
  WriteTextKeyKeepEmpty(Lines, gearangle, "gearangle");
  WriteTextKeyKeepEmpty(Lines, frictionangle, "frictionangle");
  // Written for an internal gear only. External starts as true, so a block without this key reads
  // back as an external gear.
  if (!External) WriteTextKey(Lines, "internal", "gearing");
}

// Force is left alone, so the copy stays tied to the force that holds it. A source of another
// type, or a null one, leaves the gear fields unchanged after the base copy.
void TGearingFRC::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const TGearingFRC*>(Source);
  if (S == nullptr) return;
  Value1 = S->Value1;
  Value2 = S->Value2;
  E1 = S->E1;
  E2 = S->E2;
  gearratio = S->gearratio;
  clearance = S->clearance;
  cstiff = S->cstiff;
  cdiss = S->cdiss;
  External = S->External;
  frictionangle = S->frictionangle;
  gearangle = S->gearangle;
}

void TGearingFRC::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  if (VecLength(E1) == 0 || VecLength(E2) == 0) AddLineSFrcData(Errors, Prefix, 237, Obj);
  // The empty text is tested first, so only a real expression is evaluated. The ratio is evaluated
  // with the identifiers of the owning model, so a ratio given as an identifier whose value is 0
  // is reported too.
  if (TrimText(gearratio).empty() || EvaluateText(OwningIdentifiers(this), gearratio) == 0)
    AddLineSFrcData(Errors, Prefix, 238, Obj);
}

int32_t TGearingFRC::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  // The two angles are expressions over the identifiers as well.
  return SfrcRename({&gearratio, &clearance, &cstiff, &cdiss, &gearangle, &frictionangle}, OldName,
                    NewName);
}

// ---------------------------------------------------------------------------
// Combined friction

void TComboFriction::Save(TStrings& Lines) {
  std::string L = "    flat=" + std::string(BoolTextSFrcData(Flat)) +
                  "; sc1=" + BoolTextSFrcData(SC1) + "; clearance=" + BoolTextSFrcData(Clearance) +
                  "; ";
  // Settings that apply only to a clearance are written only when Clearance is set. With it off,
  // their current values are not kept in the file and a new object starts from its defaults.
  if (Clearance) L += "clearanceforfict=" + std::string(BoolTextSFrcData(ClearanceForFict)) + "; ";
  Lines.push_back(L);
  Lines.emplace_back("    ");
  WriteVectorSFrcData(Lines, E, "ex", "ey", "ez");
  // Verify needs EF under the same condition. Without these keys EF reads back as zero, because
  // ClearSpecialForceVectors has removed the default.
  if (Flat || Clearance) WriteVectorSFrcData(Lines, EF, "exf", "eyf", "ezf");
  if (Clearance) {
    Lines.emplace_back("    ");
    WriteTextKeyKeepEmpty(Lines, dxmin, "dxmin");
    WriteTextKeyKeepEmpty(Lines, dxmax, "dxmax");
    WriteTextKeyKeepEmpty(Lines, dymin, "dymin");
    WriteTextKeyKeepEmpty(Lines, dymax, "dymax");
    WriteTextKeyKeepEmpty(Lines, clearancestiff, "clearancestiff");
    WriteTextKeyKeepEmpty(Lines, clearancediss, "clearancediss");
  }
  Lines.emplace_back("    ");
  WriteTextKeyKeepEmpty(Lines, ffr, "ffr");
  WriteTextKeyKeepEmpty(Lines, ffr0, "ffr0");
  WriteTextKeyKeepEmpty(Lines, cstiff, "cstiff");
  WriteTextKeyKeepEmpty(Lines, cdiss, "cdiss");
  WriteTextKey(Lines, BoolTextSFrcData(Unilateral), "unilateral");
  WriteTextKey(Lines, BoolTextSFrcData(FictBody), "fictbody");
  // The laws come last because each opens a block of its own, which ends the keys of the force.
  // Within the block frctype precedes the law's own keys, since ReadAxleLawBlock needs it to
  // create the law that receives them.
  for (auto [Law, Head] :
       {std::pair<TBasicElement*, const char*>{FrictionLaw.get(), "  with axlefrc; "},
        {TorqueLaw.get(), "  with axletrq; "}}) {
    if (Law == nullptr) continue;
    Lines.emplace_back(Head);
    WriteTextKey(Lines, ForceLawName(GetForceLawType(Law)), "frctype");
    Law->Save(Lines);
  }
}

void TComboFriction::SetLaw(std::unique_ptr<TBasicElement>& Law, int32_t Kind) {
  // Setting the kind a law already has keeps the object and its contents. Any other kind destroys
  // the old law first, so pointers to it held elsewhere become invalid.
  if (Kind == GetForceLawType(Law.get())) return;
  Law.reset();
  if ((Kind >= 0 && Kind <= ForceLaw::AutoCoupler) || Kind == ForceLaw::WFrc) {
    // The new law gets the owner of this data object as its owner, not the data object itself,
    // though its lifetime is governed by the pointer here.
    Law.reset(CreateForceLaw(Kind, Owner));
    if (Law) Law->SetName(GetName());
  }
}

void TComboFriction::SetFrictionLawType(int32_t Kind) { SetLaw(FrictionLaw, Kind); }
void TComboFriction::SetTorqueLawType(int32_t Kind) { SetLaw(TorqueLaw, Kind); }

void TComboFriction::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const TComboFriction*>(Source);
  if (S == nullptr) return;
  E = S->E;
  EF = S->EF;
  ffr = S->ffr;
  ffr0 = S->ffr0;
  cstiff = S->cstiff;
  cdiss = S->cdiss;
  Unilateral = S->Unilateral;
  FictBody = S->FictBody;
  Flat = S->Flat;
  Clearance = S->Clearance;
  dxmin = S->dxmin;
  dymin = S->dymin;
  dxmax = S->dxmax;
  dymax = S->dymax;
  ClearanceForFict = S->ClearanceForFict;
  clearancestiff = S->clearancestiff;
  clearancediss = S->clearancediss;
  SC1 = S->SC1;
  // The kind is set before the contents are copied, so that the target has a law of the source's
  // kind to copy into. The two objects never share a law. The torque law follows the same order.
  SetFrictionLawType(S->GetFrictionLawType());
  if (FrictionLaw && S->FrictionLaw) FrictionLaw->ElAssign(S->FrictionLaw.get(), CopyNumber);
  SetTorqueLawType(S->GetTorqueLawType());
  if (TorqueLaw && S->TorqueLaw) TorqueLaw->ElAssign(S->TorqueLaw.get(), CopyNumber);
}

void TComboFriction::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TBasicElement::Verify(Errors, Prefix, Obj);
  if (VecLength(E) == 0) AddLineSFrcData(Errors, Prefix, 240, Obj);
  if (Flat || Clearance) {
    if (VecLength(EF) == 0) AddLineSFrcData(Errors, Prefix, 240, Obj);
    // Both directions are scaled to unit length in place, so a check changes the stored data. The
    // dot product is then the cosine of the angle between them: (0,0,2) and (0,3,0) give 0 and
    // pass, while (0,0,2) and (0,1,1) give about 0.707 and are reported as not perpendicular.
    VecNormalize(E);
    VecNormalize(EF);
    if (std::fabs(VecDot(E, EF)) > 1e-7) AddLineSFrcData(Errors, Prefix, 209, Obj);
  }
  if (FrictionLaw) FrictionLaw->Verify(Errors, Prefix, Obj);
  if (TorqueLaw) TorqueLaw->Verify(Errors, Prefix, Obj);
  // Either law alone is enough; the error is raised only when both are absent.
  if (!FrictionLaw && !TorqueLaw) AddLineSFrcData(Errors, Prefix, 253, Obj);
}

// Passes the visitor on to the laws as well. Work done through a scan, such as renaming
// identifiers, would miss them without this.
void TComboFriction::Scan(const TScanProc& Proc, void* Data) {
  TBasicElement::Scan(Proc, Data);
  if (FrictionLaw) FrictionLaw->Scan(Proc, Data);
  if (TorqueLaw) TorqueLaw->Scan(Proc, Data);
}

int32_t TComboFriction::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  // The laws are renamed through Scan, which visits them as elements.
  return SfrcRename({&ffr, &ffr0, &cstiff, &cdiss, &dxmin, &dxmax, &dymin, &dymax, &clearancestiff,
                     &clearancediss},
                    OldName, NewName);
}

void TComboFriction::AddForceLaws(const std::string& FullName, TLawNameList& List) const {
  for (auto [Law, Suffix] : {std::pair<TBasicElement*, const char*>{FrictionLaw.get(), ".force"},
                             {TorqueLaw.get(), ".torque"}}) {
    if (Law == nullptr) continue;
    // A list law is asked to add its own entries instead of being listed itself. The pointers put
    // in List stay owned by the law objects, so they hold only until a law is replaced or
    // released.
    if (auto* L = dynamic_cast<TBFrcList*>(Law))
      L->AddEntryLaws(FullName + Suffix, List);
    else
      List.emplace_back(FullName + Suffix, Law);
  }
}

void TComboFriction::ReleaseReference(const TBasicElement* Obj) {
  // The loop takes the addresses of the owning pointers so that reset empties the member itself.
  // Both laws are tested, since both may hold the same target.
  for (auto* Law : {&FrictionLaw, &TorqueLaw})
    if (auto* H = dynamic_cast<THolder*>(Law->get()); H != nullptr && H->GetTarget() == Obj)
      Law->reset();
}

// ---------------------------------------------------------------------------
// Tire

void TTireForce::SetPointText(int32_t N, const std::string& Text) {
  // Components count from 1; a number outside 1 to 3 is ignored. GetPointText makes no such test,
  // so its caller has to keep to the range.
  if (N < 1 || N > 3) return;
  PointText[size_t(N - 1)] = Text;
  // Point holds the value the text had at this moment. Code that changes PointText directly, as
  // ReplaceIdent does, does not refresh it.
  Point.Comp(N) = EvaluateText(OwningIdentifiers(this), Text);
}

// The point is written as its expression texts and not as evaluated numbers, so identifiers used
// in them survive saving.
void TTireForce::Save(TStrings& Lines) {
  TBasicElement::Save(Lines);
  Lines.emplace_back("  ");
  WriteVectorSFrcData(Lines, E, "ex", "ey", "ez");
  WriteTextKey(Lines, PointText[0], "x");
  WriteTextKey(Lines, PointText[1], "y");
  WriteTextKey(Lines, PointText[2], "z");
}

void TTireForce::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  if (auto* S = dynamic_cast<const TTireForce*>(Source)) {
    // Texts and evaluated point are copied together, without a new evaluation against the
    // identifiers of the target's model.
    PointText = S->PointText;
    E = S->E;
    Point = S->Point;
  }
}

int32_t TTireForce::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  // The point texts are expressions over the identifiers: they follow a rename.
  return SfrcRename({&PointText[0], &PointText[1], &PointText[2]}, OldName, NewName);
}

// ---------------------------------------------------------------------------
// Data objects and keys

TBasicElement* CreateSpecialForceData(int32_t Type, TBasicElement* Owner) {
  // The caller receives a newly allocated object and has to take charge of deleting it; SetKind
  // puts it in the force's Data pointer.
  switch (Type) {
    case SpecialForceType::Gear:
      return new TGearingFRC(Owner);
    case SpecialForceType::ComboFriction:
      return new TComboFriction(Owner);
    case SpecialForceType::Cam:
      return new TCamForce(Owner);
    case SpecialForceType::Spring:
      return new TSpringFrc(Owner);
    case SpecialForceType::Tire:
      return new TTireForce(Owner);
    default:
      return nullptr;
  }
}

// Without this the constructor defaults would mix with what a block gives. A gear starts with E1 =
// (1,0,0), so a block holding only e1y=1 would read as (1,1,0); after clearing it reads as
// (0,1,0). A null Data matches none of the casts and is left alone.
void ClearSpecialForceVectors(TBasicElement* Data) {
  const TVector3 Zero{0, 0, 0};
  if (auto* G = dynamic_cast<TGearingFRC*>(Data)) G->E1 = G->E2 = Zero;
  if (auto* C = dynamic_cast<TComboFriction*>(Data)) C->E = C->EF = Zero;
  if (auto* C = dynamic_cast<TCamForce*>(Data)) C->E1 = C->E2 = Zero;
  if (auto* T = dynamic_cast<TTireForce*>(Data)) T->E = Zero;
}

bool ReadSpecialForceKey(const std::string& Key, const std::string& Value, int32_t Type,
                         TBasicElement* Data, TReadUtilRec& Rec) {
  // A data key that comes before the type statement ends here, as the force has no data object
  // yet, and the caller treats it as an unknown key.
  if (Data == nullptr) return false;
  switch (Type) {
    case SpecialForceType::Gear:
      // Type and the actual class of Data both have to agree. A mismatch refuses the key instead
      // of writing to the wrong object.
      if (auto* G = dynamic_cast<TGearingFRC*>(Data)) return ReadGearKey(*G, Key, Value, Rec);
      return false;
    case SpecialForceType::ComboFriction:
      if (auto* C = dynamic_cast<TComboFriction*>(Data)) return ReadComboKey(*C, Key, Value, Rec);
      return false;
    case SpecialForceType::Cam:
      if (auto* C = dynamic_cast<TCamForce*>(Data)) return ReadCamKey(*C, Key, Value, Rec);
      return false;
    case SpecialForceType::Spring:
      if (auto* S = dynamic_cast<TSpringFrc*>(Data)) return ReadSpringKey(*S, Key, Value, Rec);
      return false;
    case SpecialForceType::Tire:
      if (auto* T = dynamic_cast<TTireForce*>(Data)) return ReadTireKey(*T, Key, Value, Rec);
      return false;
    default:
      return false;
  }
}

int32_t ReadAxleLawBlock(int32_t Code, TComboFriction& Data, const TAttachKeyReader& AttachKey,
                         TReadUtilRec& Rec, std::string& Next) {
  // This is a reference to the owning pointer and not a copy of the raw one, so after frctype
  // replaces the law, the next statements see the new object.
  std::unique_ptr<TBasicElement>& Law = Code == bkAxleTrq ? Data.TorqueLaw : Data.FrictionLaw;
  TBasicElement* Model = OwningModelObject(&Data);
  for (;;) {
    std::string S;
    int32_t C = ReadBlockKeyword(Rec, S);
    // Reading one list entry ends at the next block opening, whose code and text come back in C
    // and S. The loop therefore handles several entries in a row, and leaves with the first block
    // that is not a list entry.
    while (C == bkFrclist) {
      // List entries of the current law.
      auto* List = dynamic_cast<TBFrcList*>(Law.get());
      if (List == nullptr) return SfrcStop(Rec, 3, " " + S);
      C = ReadForceListBlock(*List, Model, Rec, S);
      if (C == 0) return 0;
    }
    if (C != 0) {
      // The opening that ended this block has already been consumed, so its text is handed back
      // for the caller to act on.
      Next = S;
      return C;
    }
    std::string Key, Value;
    SplitStatement(S, Key, Value, Rec);
    if (Rec.ErrorFlag != 0) return 0;
    if (Key == "frctype") {
      const int32_t Kind = ForceLawKind(TrimText(Value), Rec);
      if (Rec.ErrorFlag != 0) return SfrcStop(Rec, Rec.ErrorCode, Rec.LastStatement);
      if (Code == bkAxleTrq)
        Data.SetTorqueLawType(Kind);
      else
        Data.SetFrictionLawType(Kind);
    } else if (AttachKey && AttachKey(Key, Value, Rec.ErrorCode)) {
    } else {
      // A law key before frctype has no law to go to and is refused.
      TBasicElement* Current = Law.get();
      if (Current == nullptr ||
          !ReadForceLawKey(Key, Value, GetForceLawType(Current), Model, Current, Rec))
        return SfrcStop(Rec, 3, " " + Key + "=" + Value);
    }
    // Key readers accept a known key even when its value is bad and leave only a code. This one
    // test after each statement catches those cases for attachment keys and law keys alike.
    if (Rec.ErrorCode != 0) return SfrcStop(Rec, Rec.ErrorCode, Rec.LastStatement);
  }
}

// ---------------------------------------------------------------------------
// The special force

TSpecialFrc::TSpecialFrc(TBasicElement* AOwner) : TBiLinkElement(AOwner) {
  // None goes with an empty Data. Since SetKind returns at once for an unchanged kind, the first
  // real type is what creates the data object.
  Kind = SpecialForceType::None;
  Copyable = true;
}

void TSpecialFrc::SetName(const std::string& AName) {
  // The base call comes first because GetName is read afterwards to give the data object the same
  // name.
  TBiLinkElement::SetName(AName);
  if (Data) Data->SetName(GetName());
}

void TSpecialFrc::SetOwner(TBasicElement* AOwner) {
  TBiLinkElement::SetOwner(AOwner);
  if (Data) Data->SetOwner(Owner);
}

void TSpecialFrc::SetKind(int32_t AKind) {
  // Repeating the current kind keeps the data object with all its values. A different kind
  // discards the old data, and anything read into it, in favour of a new object.
  if (AKind == Kind) return;
  TBiLinkElement::SetKind(AKind);
  Data.reset(CreateSpecialForceData(AKind, Owner));
  if (!Data) return;
  Data->SetName(GetName());
  // The data object gets a plain pointer back to this force, valid because the force owns it. A
  // data class left out of this list would have no way to reach its force.
  if (auto* G = dynamic_cast<TGearingFRC*>(Data.get())) G->Force = this;
  if (auto* C = dynamic_cast<TComboFriction*>(Data.get())) C->Force = this;
  if (auto* C = dynamic_cast<TCamForce*>(Data.get())) C->Force = this;
  if (auto* T = dynamic_cast<TTireForce*>(Data.get())) T->Force = this;
  if (auto* S = dynamic_cast<TSpringFrc*>(Data.get())) S->SetForce(this);
}

void TSpecialFrc::Save(TStrings& Lines) {
  TVXSimpleObject* M = OwnerModel();
  // Blocks are numbered from 1 by position in the model's list; a force without a model is written
  // as 0.
  const int32_t N = M != nullptr ? M->SFrcs.IndexOf(this) + 1 : 0;
  // Double quotes inside the name become single ones, as they would otherwise end the quoted value
  // early: a"b is written as a'b.
  Lines.push_back("with sfrc" + std::to_string(N) + "; name=\"" +
                  ReplaceChar(GetName(), '"', '\'') + "\"; type=" + SpecialForceTypeName(Kind) +
                  "; " + LinkBodyNamesText(this));
  // The index counts from 0 in memory and from 1 in the file, and a negative index means there is
  // nothing to write.
  if (GraphicIndex >= 0) WriteIntKey(Lines, GraphicIndex + 1, "igrobj");
  TBiLinkElement::Save(Lines);
  if (Data) Data->Save(Lines);
}

void TSpecialFrc::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBiLinkElement::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const TSpecialFrc*>(Source);
  // Assigning a force to itself stops here, after the base part.
  if (S == nullptr || S == this) return;
  // The fields of the data are copied only when both objects are of the same class, as each
  // ElAssign checks its source by a cast.
  if (Data && S->Data) Data->ElAssign(S->Data.get(), CopyNumber);
  // The copied data keep their holding force and name.
  if (Data) Data->SetName(GetName());
}

void TSpecialFrc::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TBiLinkElement::Verify(Errors, Prefix, Obj);
  // Errors of the data are tied to this force and not to the Obj passed in, unlike the
  // missing-data error below.
  if (Data)
    Data->Verify(Errors, Prefix, this);
  else
    AddLineSFrcData(Errors, Prefix, 236, Obj);
}

void TSpecialFrc::Evaluate() {
  if (!Data) return;
  Data->Evaluate();
  // The spring is recalculated after its data has been evaluated, so the order of these two calls
  // matters.
  if (auto* S = dynamic_cast<TSpringFrc*>(Data.get())) S->Recalculate();
}

// The parameter is named Data_ because Data would hide the member that is scanned next.
void TSpecialFrc::Scan(const TScanProc& Proc, void* Data_) {
  TBiLinkElement::Scan(Proc, Data_);
  if (Data) Data->Scan(Proc, Data_);
}

void TSpecialFrc::Recalculate() {
  TBiLinkElement::Recalculate();
  if (auto* S = dynamic_cast<TSpringFrc*>(Data.get())) S->Recalculate();
}

void TSpecialFrc::AddForceLaws(TLawNameList& List) {
  auto* C = dynamic_cast<TComboFriction*>(Data.get());
  if (C == nullptr) return;
  TVXSimpleObject* M = OwnerModel();
  // Laws are listed under the force's full name within the model; a force without a model falls
  // back to its own name.
  C->AddForceLaws(M != nullptr ? M->FullName(this, false) : GetName(), List);
}

void TSpecialFrc::ReleaseReference(TBasicElement* Element) {
  if (auto* C = dynamic_cast<TComboFriction*>(Data.get())) C->ReleaseReference(Element);
}

int32_t ReadSfrcBlock(TVXSimpleObject* Model, TReadUtilRec& Rec, std::string& Next) {
  auto* F = new TSpecialFrc(Model);
  // The force joins the model's list before anything is read: the default name below depends on
  // its position there. It also remains in the list when an error makes this function return 0.
  Model->SFrcs.Add(F);
  F->SetName("");
  // Lets attachment keys found inside an axle-law block reach this force. It refers to the local
  // reader state and is meant for use during this call only.
  auto AttachKey = [F, &Rec](const std::string& Key, const std::string& Value, int32_t&) {
    return ReadAttachKey(Key, Value, F, true, Rec);
  };
  for (;;) {
    std::string S;
    int32_t Code = ReadBlockKeyword(Rec, S);
    if (Code != 0) {
      // All keys of the force itself have been read at this point, while its axle laws have not.
      F->Recalculate();
      while (Code == bkAxleFrc || Code == bkAxleTrq) {
        auto* C = dynamic_cast<TComboFriction*>(F->Data.get());
        // Axle laws belong to a combined friction only.
        if (C == nullptr) return SfrcStop(Rec, 3, " " + S);
        // S receives the opening that ended the axle block, so the loop can go straight on to a
        // second axle block or hand S to the caller.
        Code = ReadAxleLawBlock(Code, *C, AttachKey, Rec, S);
        if (Code == 0) return 0;
      }
      // An unnamed force takes its position counted from 1 as its name, so the third one in the
      // model becomes "3".
      if (F->GetName().empty()) F->SetName(std::to_string(Model->SFrcs.IndexOf(F) + 1));
      Next = S;
      return Code;
    }
    std::string Key, Value;
    SplitStatement(S, Key, Value, Rec);
    if (Rec.ErrorFlag != 0) return 0;
    // "x", "y" and "z" are a tire's point texts (its attachment points are
    // written as ro1x ... ro2z), so that the tire's point reads back.
    const bool TirePoint =
        F->Kind == SpecialForceType::Tire && (Key == "x" || Key == "y" || Key == "z");
    if (TirePoint) {
      // The result needs no test because a tire accepts these three keys. A faulty expression
      // shows up in Rec.ErrorCode at the end of the loop.
      ReadSpecialForceKey(Key, Value, F->Kind, F->Data.get(), Rec);
    } else if (ReadAttachKey(Key, Value, F, true, Rec)) {
    } else if (Key == "name") {
      F->SetName(NameValue(Value));
    } else if (Key == "type" || Key == "ftype") {
      const int32_t T = SpecialForceTypeByName(TrimText(Value), Rec);
      if (Rec.ErrorCode != 0) return SfrcStop(Rec, Rec.ErrorCode, Rec.LastStatement);
      // SetKind has to run before the vectors are cleared, since it is what creates the data
      // object with its default directions.
      F->SetKind(T);
      ClearSpecialForceVectors(F->Data.get());
    } else if (Key == "bd1") {
      ReadBodyName(Model, NameValue(Value), [F](TBody* B) { F->SetBody1(B); });
    } else if (Key == "bd2") {
      ReadBodyName(Model, NameValue(Value), [F](TBody* B) { F->SetBody2(B); });
    } else if (Key == "igrobj") {
      // Turns the file's count from 1 back into an index from 0, ignoring the sign: 3 and -3 both
      // give 2, and 0 gives -1, for which Save writes no key.
      F->SetGraphicIndex(std::abs(ReadInt(Value, Rec.ErrorCode)) - 1);
    } else if (Key == "candelete") {
      // Written for a force the system needs; read back so that it stays.
      F->Deletable = LowerText(Value) != "false";
    } else if (Key == "ext" && LowerText(Value) == "true") {
      // Only ext=true is taken here, making the second body the external one. Any other value of
      // ext goes on to the data keys.
      F->SetBody2(External);
    } else if (!ReadSpecialForceKey(Key, Value, F->Kind, F->Data.get(), Rec)) {
      return SfrcStop(Rec, 3, " " + Key + "=" + Value);
    }
    if (Rec.ErrorCode != 0) return SfrcStop(Rec, Rec.ErrorCode, Rec.LastStatement);
  }
}
