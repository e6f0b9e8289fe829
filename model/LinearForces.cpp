/*
 * Keeps the link elements for linear and generalized forces and turns them into text blocks and
 * back. A block reader adds a fresh element to the model's list, then passes each key=value
 * statement to the shared link keys first and to the element's own keys after them; Save writes
 * the same keys in the order the reader relies on. Expressions are kept as text, and setters
 * rebuild what depends on them: the rotation from axes and angles, the second point from its three
 * texts. Copying, checking and renaming identifiers work on those stored texts.
 */
#include "model/LinearForces.h"

#include <cmath>
#include <cstdlib>

#include "foundation/ExprTransforms.h"
#include "foundation/LangTable.h"
#include "foundation/Parser.h"
#include "foundation/Rotations.h"
#include "model/ForceLaws.h"
#include "model/ModelEvaluator.h"
#include "model/ModelFile.h"
#include "model/VXObject.h"

// The order fixes the index in ForceText: fx is 0 and tz is 5. Both Save methods and both readers
// go through this table, so reordering it moves values to other components.
const std::array<const char*, 6> ForceTextKeys = {"fx", "fy", "fz", "tx", "ty", "tz"};

namespace {

const char* const Point2Keys[3] = {"ro2x1", "ro2y1", "ro2z1"};

bool LinBlank(const std::string& S) { return TrimText(S).empty(); }

// Shows the error and raises ErrorFlag. The result is always 0, so a block reader can return it
// directly as its "stopped after an error" answer.
int32_t LinStop(TReadUtilRec& Rec, int32_t Code, const std::string& Text) {
  ShowReadError(Code, Text, 1);
  Rec.ErrorFlag = 1;
  return 0;
}

// Index 0..5 of a force key, -1 for another key.
int32_t ForceKeyIndex(const std::string& Key) {
  for (size_t I = 0; I < ForceTextKeys.size(); ++I)
    if (Key == ForceTextKeys[I]) return int32_t(I);
  // Index 0 is a valid answer (fx), so callers have to test for >= 0 and not for a nonzero result.
  return -1;
}

// Index 1..3 of a key "<Stem>1".."<Stem>3", 0 for another key.
int32_t NumberedKey(const std::string& Key, const std::string& Stem) {
  // The length check comes first, so "axis" and "axis12" are refused; "axis2" with the stem "axis"
  // gives 2.
  if (Key.size() != Stem.size() + 1 || Key.compare(0, Stem.size(), Stem) != 0) return 0;
  const char D = Key.back();
  return D >= '1' && D <= '3' ? D - '0' : 0;
}

// The matrix cells, spread over lines of two blanks: a line is written out
// as soon as it is longer than 50 characters.
void SaveMatrix(TStrings& Lines, const std::array<std::array<std::string, 6>, 6>& M, char Letter,
                std::string Line = "  ") {
  // The write helpers append to the last string of a list, so a list with one string serves as the
  // line being built.
  TStrings L{std::move(Line)};
  for (int I = 0; I < 6; ++I)
    for (int J = 0; J < 6; ++J) {
      // The key is the letter, the row and the column, both counted from 1: I = 0, J = 1 with the
      // letter c gives "c12".
      WriteTextKey(L, TrimText(M[size_t(I)][size_t(J)]),
                   std::string(1, Letter) + char('1' + I) + char('1' + J));
      if (L.back().size() > 50) {
        Lines.push_back(L.back());
        L.back() = "  ";
      }
    }
  // A line that still holds only the two blanks has no cell in it and is dropped.
  if (L.back() != "  ") Lines.push_back(L.back());
}

// Names are written between double quotes, so a double quote inside one would end it early; it
// becomes a single quote and reads back as such.
std::string LinQuotedName(const std::string& S) { return ReplaceChar(S, '"', '\''); }

// The position of Element in List counted from 1 (0 when absent).
int32_t Position(const TVXSimpleObject* M, const TElementList& List, const TBasicElement* Element) {
  return M != nullptr ? List.IndexOf(Element) + 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// TLFrc

TLFrc::TLFrc(TBasicElement* AOwner) : TBiLinkElement(AOwner) {
  Kind = LinearForceType::Elast;
  Copyable = true;
  MatIdentity(Rotation);
}

// Starts from the identity each time, so repeated calls do not pile up rotations. Slots are
// applied in the order 1, 2, 3, a slot with axis 0 is skipped, and degrees become radians: 90
// gives pi/2.
void TLFrc::UpdateOrientation() {
  MatIdentity(Rotation);
  for (size_t N = 0; N < 3; ++N)
    if (Axis[N] != 0) RotateAboutAxis(Axis[N], Rotation, false, Angle[N] * M_PI / 180);
}

void TLFrc::SetAngle(int32_t N, double Degrees) {
  // Slots count from 1; a number outside 1..3 is ignored and leaves the frame as it was.
  if (N < 1 || N > 3) return;
  Angle[size_t(N - 1)] = Degrees;
  UpdateOrientation();
}

void TLFrc::SetAxis(int32_t N, int32_t AAxis) {
  if (N < 1 || N > 3) return;
  Axis[size_t(N - 1)] = AAxis;
  UpdateOrientation();
}

void TLFrc::SetPoint2Text(int32_t N, const std::string& Text) {
  if (N < 1 || N > 3) return;
  Point2Text[size_t(N - 1)] = Text;
  Recalculate();
}

void TLFrc::SetAutocomputing(bool Value) {
  Autocomputing = Value;
  Recalculate();
}

// Changing to the damper type erases the six force texts. A block therefore has to give its type
// before its forces, as Save does by putting the type on the header line.
void TLFrc::SetKind(int32_t AKind) {
  TBiLinkElement::SetKind(AKind);
  if (AKind == LinearForceType::Diss)
    for (auto& T : ForceText) T.clear();
}

void TLFrc::Recalculate() {
  TBiLinkElement::Recalculate();
  TIdentifierList* Ids = OwningIdentifiers(this);
  // Point2 is evaluated from its texts on every call, which keeps the shift below from being
  // applied twice to the same point.
  for (int K = 1; K <= 3; ++K) Point2.Comp(K) = EvaluateText(Ids, Point2Text[size_t(K - 1)]);
  // With the base as first body, the point is carried from the owning object's frame to the global
  // one. With no rotation and Position (1, 0, 0), the point (0.5, 0, 0) becomes (1.5, 0, 0). P is
  // needed because Point2 is both input and result.
  if (Body1 == Base0) {
    if (auto* M = dynamic_cast<TVXObject*>(Owner)) {
      TVector3 P;
      MatVecMulTo(P, M->Rotation, Point2);
      VecSumTo(Point2, P, M->Position);
    }
  }
  TBody* B2 = GetBody2();
  if (Body1 != nullptr && B2 != nullptr && Autodetection2) {
    // The global position of the point, then its coordinates in the second
    // body's axes: A2^T (r1 + A1 Point2 - r2).
    TVector3 G, D;
    MatVecMulTo(G, Body1->Rotation, Point2);
    VecAdd(G, Body1->Position);
    VecDiffTo(D, G, B2->Position);
    MatVecMulTo(PointVector[1], B2->Rotation, D, true);
  }
}

void TLFrc::SaveFrame(TStrings& Lines) const {
  TStrings L{"  "};
  // A rotation is written only when both its axis and its angle are nonzero, since either being 0
  // leaves the frame unchanged.
  for (size_t N = 0; N < 3; ++N)
    if (Axis[N] != 0 && Angle[N] != 0) {
      WriteIntKey(L, Axis[N], "axis" + std::to_string(N + 1));
      WriteFloatKey(L, "angle" + std::to_string(N + 1), false, Angle[N]);
    }
  if (L.back() != "  ") Lines.push_back(L.back());
}

void TLFrc::Save(TStrings& Lines) {
  auto* M = OwnerModel();
  // The block number is the element's place in the model's list, counted from 1, or 0 when there
  // is no owner model.
  std::string H = "with lfrc" + std::to_string(M != nullptr ? Position(M, M->LFrcs, this) : 0) +
                  "; name=\"" + LinQuotedName(GetName()) +
                  "\"; type=" + (Kind == LinearForceType::Diss ? "diss; " : "elast; ");
  if (Bilinear) H += "bilinear=true; ";
  H += LinkBodyNamesText(this);
  // The header has to be in Lines before the next calls, because they append to the last line
  // present.
  Lines.push_back(H);
  if (GraphicIndex >= 0) WriteIntKey(Lines, GraphicIndex + 1, "igrobj");
  TBiLinkElement::Save(Lines);  // "candelete" on the header line, the attachment line
  TStrings L{"  "};
  for (size_t I = 0; I < 6; ++I) WriteTextKey(L, ForceText[I], ForceTextKeys[I]);
  for (size_t I = 0; I < 3; ++I) WriteTextKey(L, Point2Text[I], Point2Keys[I]);
  if (L.back() != "  ") Lines.push_back(L.back());
  if (Autocomputing) Lines.emplace_back("  autocomputing=true; ");
  // Both types keep their frame: a damper's rotations read back as well.
  SaveFrame(Lines);
  SaveMatrix(Lines, C, 'c');
  // The second matrix and dheight are written only for a bilinear set; cells of B held by another
  // element stay out of the text.
  if (Bilinear) {
    TStrings D{"  "};
    WriteTextKeyKeepEmpty(D, TrimText(DHeight), "dheight");
    Lines.push_back(D.back());
    SaveMatrix(Lines, B, 'b');
  }
  if (Autodetection2) Lines.emplace_back("  autodetection2=true;");
  Lines.emplace_back();
}

void TLFrc::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBiLinkElement::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const TLFrc*>(Source);
  // A source of another type, or the element itself, gets only the base class's share of the copy.
  if (S == nullptr || S == this) return;
  C = S->C;
  ForceText = S->ForceText;
  Point2Text = S->Point2Text;
  Angle = S->Angle;
  Axis = S->Axis;
  Bilinear = S->Bilinear;
  // A source that is not bilinear leaves this element's own B and DHeight untouched.
  if (S->Bilinear) {
    B = S->B;
    DHeight = S->DHeight;
  }
  // The setter runs Recalculate, so Point2Text has to be copied before this call.
  SetAutocomputing(S->Autocomputing);
  Autodetection2 = S->Autodetection2;
  // Angle and Axis were assigned directly, past their setters, so the matrix is rebuilt here.
  UpdateOrientation();
}

// One nonblank cell of the first matrix is enough to pass. The second matrix and the force texts
// do not count, so an element with only a constant force is reported.
void TLFrc::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TBiLinkElement::Verify(Errors, Prefix, Obj);
  for (auto& Row : C)
    for (auto& Cell : Row)
      if (!LinBlank(Cell)) return;
  Errors.push_back({LoadString(271) + ": " + Prefix + " - " + LoadString(251), Obj});
}

int32_t TLFrc::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  int32_t N = TBiLinkElement::ReplaceIdent(OldName, NewName);
  for (auto& T : ForceText) N += ::ReplaceIdentifier(OldName, NewName, T);
  for (auto& T : Point2Text) N += ::ReplaceIdentifier(OldName, NewName, T);
  // Both matrices are searched even when Bilinear is off, so texts kept in B follow the renaming
  // too.
  for (auto* M : {&C, &B})
    for (auto& Row : *M)
      for (auto& Cell : Row) N += ::ReplaceIdentifier(OldName, NewName, Cell);
  return N + ::ReplaceIdentifier(OldName, NewName, DHeight);
}

// ---------------------------------------------------------------------------
// TAFrc

TAFrc::TAFrc(TBasicElement* AOwner) : TBiLinkElement(AOwner) {
  Copyable = true;
  // The reference body starts as the base; going through the setter gives RefBodyCode its matching
  // number.
  SetRefBody(Base0);
}

// Sets pointer and code together; a null body gives the code None.
void TAFrc::SetRefBody(TBody* Body) {
  RefBody = Body;
  RefBodyCode = Body != nullptr ? Body->Number : BodyCode::None;
}

void TAFrc::Save(TStrings& Lines) {
  auto* M = OwnerModel();
  // With no owner model, the body's own name is used, or a language table text when there is no
  // body.
  const std::string Ref = M != nullptr         ? M->FullNameOrNone(RefBody)
                          : RefBody != nullptr ? RefBody->GetName()
                                               : LoadString(334);
  Lines.push_back("with afrc" + std::to_string(M != nullptr ? Position(M, M->AFrcs, this) : 0) +
                  "; name=\"" + LinQuotedName(GetName()) + "\"; " + LinkBodyNamesText(this) +
                  "bdref=\"" + LinQuotedName(Ref) + "\"; ");
  if (GraphicIndex >= 0) WriteIntKey(Lines, GraphicIndex + 1, "igrobj");
  TBiLinkElement::Save(Lines);
  TStrings L{"  "};
  for (size_t I = 0; I < 6; ++I) WriteTextKey(L, ForceText[I], ForceTextKeys[I]);
  if (L.back() != "  ") Lines.push_back(L.back());
  Lines.emplace_back();
}

void TAFrc::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBiLinkElement::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const TAFrc*>(Source);
  if (S == nullptr || S == this) return;
  ForceText = S->ForceText;
  RefBody = S->RefBody;
  if (CopyNumber) RefBodyCode = S->RefBodyCode;
}

// Passes as soon as one of the six force texts is nonblank.
void TAFrc::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TBiLinkElement::Verify(Errors, Prefix, Obj);
  for (auto& T : ForceText)
    if (!LinBlank(T)) return;
  Errors.push_back({LoadString(271) + ": " + Prefix + " - " + LoadString(252), Obj});
}

int32_t TAFrc::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  int32_t N = TBiLinkElement::ReplaceIdent(OldName, NewName);
  for (auto& T : ForceText) N += ::ReplaceIdentifier(OldName, NewName, T);
  return N;
}

// ---------------------------------------------------------------------------
// Readers

namespace {

// The keys that every link-force block shares: name, bodies, picture,
// candelete, ext and bdpass. True when Key was one of them.
bool ReadLinkKey(TBiLinkElement* F, TVXSimpleObject* Model, const std::string& Key,
                 const std::string& Value, TReadUtilRec& Rec) {
  // Attachment keys are tried first, and the chain below sees only what they decline. The key
  // bdpass is accepted without any effect.
  if (ReadAttachKey(Key, Value, F, true, Rec)) return true;
  if (Key == "name") {
    F->SetName(NameValue(Value));
  } else if (Key == "bd1") {
    ReadBodyName(Model, NameValue(Value), [F](TBody* B) { F->SetBody1(B); });
  } else if (Key == "bd2") {
    ReadBodyName(Model, NameValue(Value), [F](TBody* B) { F->SetBody2(B); });
  } else if (Key == "igrobj") {
    // The text counts pictures from 1 and the field from 0: 3 is stored as 2, and -3 as well. A 0
    // becomes -1, which Save treats as no picture.
    F->SetGraphicIndex(std::abs(ReadInt(Value, Rec.ErrorCode)) - 1);
  } else if (Key == "candelete") {
    // Written for an element the system needs; read back so that it stays.
    F->Deletable = LowerText(Value) != "false";
  } else if (Key == "ext") {
    // Only "true" is accepted, in any letter case, and it makes the external body the second one;
    // another value is reported as error 3.
    if (LowerText(Value) != "true")
      Rec.ErrorCode = 3;
    else
      F->SetBody2(External);
  } else if (Key == "bdpass") {
  } else {
    return false;
  }
  return true;
}

// Takes the keys of both matrices. The result tells whether the key has the form of a cell, and
// Refused whether its indices lie outside 1..6.
bool ReadMatrixKey(TLFrc& F, std::string Key, const std::string& Value, TReadUtilRec& Rec,
                   bool& Refused) {
  Refused = false;
  // In a five-character key starting with c, the second and third characters are dropped and the
  // last two are the indices, so "cxx12" is handled as "c12".
  if (Key.size() == 5 && Key[0] == 'c') Key = "c" + Key.substr(3, 2);
  if (Key.size() != 3 || (Key[0] != 'c' && Key[0] != 'b') || !std::isdigit(uint8_t(Key[1])) ||
      !std::isdigit(uint8_t(Key[2])))
    return false;
  const int I = Key[1] - '0', J = Key[2] - '0';
  // "c17" has the right form but no seventh column; this test keeps it from indexing past the 6x6
  // array.
  if (I < 1 || I > 6 || J < 1 || J > 6) {
    Refused = true;
    return true;
  }
  auto& M = Key[0] == 'c' ? F.C : F.B;
  std::string T;
  ReadExpressionText(Value, Rec, &F, true, T);
  M[size_t(I - 1)][size_t(J - 1)] = TrimText(T);
  return true;
}

}  // namespace

int32_t ReadLfrcBlock(TVXSimpleObject* Model, TReadUtilRec& Rec, std::string& Next) {
  auto* F = new TLFrc(Model);
  Model->LFrcs.Add(F);
  // The empty name marks that none has been read yet; at the end of the block, an element still
  // unnamed gets its list position counted from 1.
  F->SetName("");
  for (;;) {
    std::string S;
    // A nonzero code means the next block has opened. Its statement goes to Next, so the caller
    // can continue without reading it again.
    if (int32_t Code = ReadBlockKeyword(Rec, S)) {
      if (F->GetName().empty()) F->SetName(std::to_string(Model->LFrcs.IndexOf(F) + 1));
      Next = S;
      return Code;
    }
    std::string Key, Value;
    SplitStatement(S, Key, Value, Rec);
    if (Rec.ErrorFlag != 0) return 0;
    bool Refused = false;
    if (ReadLinkKey(F, Model, Key, Value, Rec)) {
    } else if (Key == "type") {
      const std::string V = LowerText(TrimText(Value));
      if (V == "elast")
        F->SetKind(LinearForceType::Elast);
      else if (V == "diss")
        F->SetKind(LinearForceType::Diss);
    } else if (Key == "bilinear") {
      F->Bilinear = LowerText(Value) == "true";
    } else if (Key == "autocomputing") {
      F->SetAutocomputing(LowerText(Value) == "true");
    } else if (int32_t I = ForceKeyIndex(Key); I >= 0) {
      // Read straight into the array, as nothing is derived from the force texts here.
      ReadExpressionText(Value, Rec, F, true, F->ForceText[size_t(I)]);
    } else if (int32_t N = NumberedKey(Key, "axis")) {
      F->SetAxis(N, ReadInt(Value, Rec.ErrorCode));
    } else if (int32_t N = NumberedKey(Key, "angle")) {
      F->SetAngle(N, ReadFloat(Value, Rec.ErrorCode));
    } else if (Key == "ro2x1" || Key == "ro2y1" || Key == "ro2z1") {
      std::string T;
      ReadExpressionText(Value, Rec, F, true, T);
      // The point goes through its setter, so Point2 is evaluated again after each of the three
      // keys.
      F->SetPoint2Text(Key == "ro2x1" ? 1 : Key == "ro2y1" ? 2 : 3, T);
    } else if (Key == "dheight") {
      ReadExpressionText(Value, Rec, F, true, F->DHeight);
    } else if (Key == "autodetection2") {
      F->Autodetection2 = Value == "true";
    } else if (ReadMatrixKey(*F, Key, Value, Rec, Refused) && !Refused) {
    } else {
      // Reached by an unknown key and by a matrix key with refused indices. The element stays in
      // the model's list with what was read so far.
      return LinStop(Rec, 3, " " + Key + "=" + Value);
    }
    // The value readers above only record a failure in ErrorCode; this one check after the chain
    // stops the block for them.
    if (Rec.ErrorCode != 0) return LinStop(Rec, Rec.ErrorCode, Rec.LastStatement);
  }
}

// Works like the linear force reader, with a reference body under either of two keys and the six
// force texts as its own keys.
int32_t ReadAfrcBlock(TVXSimpleObject* Model, TReadUtilRec& Rec, std::string& Next) {
  auto* F = new TAFrc(Model);
  Model->AFrcs.Add(F);
  F->SetName("");
  for (;;) {
    std::string S;
    if (int32_t Code = ReadBlockKeyword(Rec, S)) {
      if (F->GetName().empty()) F->SetName(std::to_string(Model->AFrcs.IndexOf(F) + 1));
      Next = S;
      return Code;
    }
    std::string Key, Value;
    SplitStatement(S, Key, Value, Rec);
    if (Rec.ErrorFlag != 0) return 0;
    if (ReadLinkKey(F, Model, Key, Value, Rec)) {
    } else if (Key == "bdref" || Key == "bodydref") {
      ReadBodyName(Model, NameValue(Value), [F](TBody* B) { F->SetRefBody(B); });
    } else if (int32_t I = ForceKeyIndex(Key); I >= 0) {
      ReadExpressionText(Value, Rec, F, true, F->ForceText[size_t(I)]);
    } else {
      return LinStop(Rec, 3, " " + Key + "=" + Value);
    }
    if (Rec.ErrorCode != 0) return LinStop(Rec, Rec.ErrorCode, Rec.LastStatement);
  }
}
