/*
 * Implements the small elements of a model: points with coordinate expressions, oriented points,
 * arrow vectors, holders and the body lists of collision handlers. Points keep their coordinates
 * as text and turn them into numbers in Evaluate, over the identifiers of the object two owners
 * up. ReadPointsText cuts a value into quoted items and deals them out to points in the order in
 * which the Save methods here write them. Holders and collision lists refer to other elements
 * without owning them: a holder finds its target by number, a list gets its bodies through
 * ReadBodyName, perhaps after its block is finished.
 */
#include "model/Points.h"

#include <numbers>

#include "foundation/ExprTransforms.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/Parser.h"
#include "foundation/Rotations.h"
#include "graphics3d/elements/GraphicElement.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/ModelFile.h"

// ---------------------------------------------------------------------------
// TVX3DPoint

TVX3DPoint::TVX3DPoint(TBasicElement* AOwner) : TBasicElement(AOwner) { Copyable = true; }

TBasicElement* TVX3DPoint::Create(TBasicElement* AOwner) const { return new TVX3DPoint(AOwner); }

// Writes four quoted items, the layout ReadPointsText expects for a named point. A text a'b is
// written as 'a''b'.
void TVX3DPoint::Save(TStrings& Lines) {
  TBasicElement::Save(Lines);
  std::string L = "      ";
  // A quote inside a text is doubled, as the list reader expects.
  for (const std::string* T : {&x, &y, &z, &PointName}) {
    std::string Q;
    for (char C : *T) Q += C == '\'' ? std::string("''") : std::string(1, C);
    L += "'" + Q + "' ";
  }
  Lines.push_back(L);
}

void TVX3DPoint::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  if (auto* P = dynamic_cast<const TVX3DPoint*>(Source); P != nullptr && P != this) {
    x = P->x;
    y = P->y;
    z = P->z;
    PointName = P->PointName;
  }
}

int32_t TVX3DPoint::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  int32_t N = 0;
  // PointName is left out: it is a label, not an expression over identifiers.
  for (std::string* T : {&x, &y, &z}) N += ::ReplaceIdentifier(OldName, NewName, *T);
  return N;
}

void TVX3DPoint::SetCoordText(int32_t I, const std::string& Text) {
  switch (I) {
    case 1:
      x = Text;
      break;
    case 2:
      y = Text;
      break;
    case 3:
      z = Text;
      break;
    default:
      break;
  }
}

const std::string& TVX3DPoint::GetCoordText(int32_t I) const {
  // The result is a reference, so the empty text for an index outside 1 to 3 has to outlive the
  // call.
  static const std::string Empty;
  switch (I) {
    case 1:
      return x;
    case 2:
      return y;
    case 3:
      return z;
    default:
      return Empty;
  }
}

// A point belongs to the element that holds it, and that element's owner is the model object; a
// point without an owner has none.
TBasicElement* TVX3DPoint::ModelObject() const { return Owner != nullptr ? Owner->Owner : nullptr; }

void TVX3DPoint::Evaluate(TVector3& V) {
  if (Owner == nullptr) return;
  TBasicElement* M = ModelObject();
  TIdentifierList* Ids = M != nullptr ? M->GetIdentifierList() : nullptr;
  for (int32_t k = 1; k <= 3; ++k) V.Comp(k) = EvaluateText(Ids, GetCoordText(k));
  Value = V;
}

std::string TVX3DPoint::GetAsText() const {
  std::string S = "(";
  for (int32_t k = 1; k <= 3; ++k) {
    // The trimmed text serves for the blank test alone; a text that is not blank goes out
    // untrimmed. The texts "a", " " and "2" give "(a,0,2)".
    const std::string T = TrimText(GetCoordText(k));
    S += T.empty() ? "0" : GetCoordText(k);
    S += k < 3 ? "," : ")";
  }
  return S;
}

// ---------------------------------------------------------------------------
// TVX3DOrientedPoint

TVX3DOrientedPoint::TVX3DOrientedPoint(TBasicElement* AOwner) : TVX3DPoint(AOwner) {
  MatIdentity(Orientation);
}

TBasicElement* TVX3DOrientedPoint::Create(TBasicElement* AOwner) const {
  return new TVX3DOrientedPoint(AOwner);
}

void TVX3DOrientedPoint::Save(TStrings& Lines) {
  // The base method must run first: it pushes the point's line last, and the loop below extends
  // that line with three axis and angle pairs. Four items and six make the ten that ReadPointsText
  // takes per oriented point.
  TVX3DPoint::Save(Lines);
  for (size_t i = 0; i < 3; ++i)
    Lines.back() += " '" + std::to_string(Axes[i]) + "' '" + FormatGeneral(Angles[i], 15) + "'";
}

void TVX3DOrientedPoint::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TVX3DPoint::ElAssign(Source, CopyNumber);
  if (auto* P = dynamic_cast<const TVX3DOrientedPoint*>(Source); P != nullptr && P != this) {
    Angles = P->Angles;
    Axes = P->Axes;
  }
  // Orientation is derived from Axes and Angles, so it is computed anew here rather than copied.
  UpdateRotation();
}

void TVX3DOrientedPoint::SetAxis(int32_t I, int32_t Axis) {
  if (I < 1 || I > 3) return;
  Axes[size_t(I - 1)] = Axis;
  UpdateRotation();
}

void TVX3DOrientedPoint::SetAngle(int32_t I, double Angle) {
  if (I < 1 || I > 3) return;
  Angles[size_t(I - 1)] = Angle;
  UpdateRotation();
}

// Starts from the identity each time, so repeated calls do not add up. The rotations are applied
// in index order, with angles turned from degrees to radians: 90 becomes pi/2.
void TVX3DOrientedPoint::UpdateRotation() {
  MatIdentity(Orientation);
  for (size_t i = 0; i < 3; ++i)
    if (Axes[i] != 0)
      RotateAboutAxis(Axes[i], Orientation, false, Angles[i] * std::numbers::pi / 180);
}

// ---------------------------------------------------------------------------
// TAVector

void TAVector::SetColor(int32_t AColor) {
  // The colour is kept even when there is no arrow to paint. As the arrow is shared, painting it
  // changes its look for each vector that points to it.
  Color = AColor;
  if (Arrow == nullptr) return;
  for (auto& E : Arrow->Elements) {
    ColorToGLColor(E->Material.Diffuse, AColor);
    ColorToGLColor(E->Material.Specular, AColor);
    ColorToGLColor(E->Material.Emission, 0);
    E->Material.Shininess = 255;
  }
}

// ---------------------------------------------------------------------------
// THolder

THolder::THolder(TBasicElement* AOwner) : TBasicElement(AOwner) { Number = -1; }

TBasicElement* THolder::Create(TBasicElement* AOwner) const { return new THolder(AOwner); }

// Climbs to the topmost owner and searches all its levels for the first element with this number.
// The Target pointer is not used, so a target that has left the model gives nullptr rather than a
// stale address.
TBasicElement* THolder::GetTarget() const {
  TBasicElement* Top = Owner;
  if (Top == nullptr) return nullptr;
  while (Top->Owner != nullptr) Top = Top->Owner;
  auto* Root = dynamic_cast<TVXSimpleObject*>(Top);
  if (Root == nullptr) return nullptr;
  const int32_t N = Root->ElementCount(TargetKind, true);
  for (int32_t i = 0; i < N; ++i) {
    auto* E = dynamic_cast<TBasicElement*>(Root->ElementByIndex(i, TargetKind, true));
    if (E != nullptr && E->Number == Number) return E;
  }
  return nullptr;
}

void THolder::SetTarget(TBasicElement* Element) {
  Target = Element;
  Number = Element != nullptr ? Element->Number : -1;
}

void THolder::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  if (auto* H = dynamic_cast<const THolder*>(Source); H != nullptr && H != this) {
    // Resolved through the source, with the source's own kind. This also sets Number to the
    // target's number, or to -1 when there is none, whatever CopyNumber asked for.
    SetTarget(H->GetTarget());
    TargetKind = H->TargetKind;
  }
}

void THolder::Save(TStrings& Lines) {
  TBasicElement::Save(Lines);
  TBasicElement* T = GetTarget();
  // Only a reference to a force-law list has a written form; a holder that finds no target writes
  // no wfrc line.
  if (T == nullptr || TargetKind != ElementKind::ForceLawLists) return;
  auto* M = dynamic_cast<TVXSimpleObject*>(GetModelObject(this));
  const std::string Name = M != nullptr ? M->FullName(T, false) : T->GetName();
  // A double quote inside the name would end the quoted value early, so it becomes a single one.
  Lines.push_back("  wfrc=\"" + ReplaceChar(Name, '"', '\'') + "\"; ");
}

// ---------------------------------------------------------------------------
// TCollisionHandlerData

TCollisionHandlerData::TCollisionHandlerData(TBasicElement* AOwner) : TBasicElement(AOwner) {}

TBasicElement* TCollisionHandlerData::Create(TBasicElement* AOwner) const {
  return new TCollisionHandlerData(AOwner);
}

void TCollisionHandlerData::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  if (auto* C = dynamic_cast<const TCollisionHandlerData*>(Source); C != nullptr && C != this) {
    Bodies.Clear();
    for (void* B : C->Bodies) Bodies.Add(B);
  }
}

void TCollisionHandlerData::Save(TStrings& Lines) {
  auto* M = dynamic_cast<TVXSimpleObject*>(Owner);
  // Blocks are numbered from 1 by their place in the model's list; a list whose owner is not a
  // model gets 0.
  const int32_t N = M != nullptr ? M->CollisionHandlers.IndexOf(this) + 1 : 0;
  Lines.push_back("with collist" + std::to_string(N) + "; name=\"" +
                  ReplaceChar(GetName(), '"', '\'') + "\";");
  for (void* P : Bodies) {
    auto* B = static_cast<TBasicElement*>(static_cast<TObject*>(P));
    std::string BName = M != nullptr ? M->FullNameOrNone(B) : (B ? B->GetName() : "");
    Lines.push_back(" body=" + ReplaceChar(BName, '"', '\'') + ";");
  }
}

// ---------------------------------------------------------------------------
// Readers

namespace {

// The quoted items of a point list: each item is the text between single
// quotes, with a doubled quote standing for one. False at a token that is
// not a quoted string.
bool QuotedItems(const std::string& S, std::vector<std::string>& Items) {
  size_t i = 0;
  const size_t n = S.size();
  while (i < n) {
    const char C = S[i];
    if (C == ' ' || C == '\t' || C == ',' || C == '\r' || C == '\n') {
      ++i;
      continue;
    }
    if (C != '\'') return false;
    std::string Item;
    ++i;
    for (;;) {
      if (i >= n) return false;  // an unended item
      if (S[i] == '\'') {
        // A doubled quote is part of the item, a lone one ends it: 'a''b' gives a'b.
        if (i + 1 < n && S[i + 1] == '\'') {
          Item += '\'';
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      Item += S[i++];
    }
    Items.push_back(std::move(Item));
  }
  return true;
}

}  // namespace

void ReadPointsText(const std::string& S, TOOList& List, TBasicElement* AOwner, bool Named,
                    TPointClass PointClass, TReadUtilRec& Rec) {
  std::string T = TrimText(S);
  if (!T.empty() && T.front() == '{') T.erase(0, 1);
  if (!T.empty() && T.back() == '}') T.pop_back();
  List.Clear();
  std::vector<std::string> Items;
  // Items found before the bad token stay in the list and still become points below; ErrorCode
  // tells the caller that the value was broken.
  if (!QuotedItems(T, Items)) Rec.ErrorCode = 2;
  const bool Oriented = PointClass == TPointClass::Oriented;
  const size_t PerPoint = Oriented ? 10 : (Named ? 4 : 3);
  TVX3DPoint* P = nullptr;
  int32_t Count = 0;
  for (size_t i = 0; i < Items.size(); ++i) {
    // The item's place within its point, from 1. With ten items per point, i = 13 gives 4, the
    // name of the second point. A value that ends inside a point leaves that point's remaining
    // fields at their defaults.
    const size_t k = i % PerPoint + 1;
    if (k == 1) {
      P = Oriented ? new TVX3DOrientedPoint(AOwner) : new TVX3DPoint(AOwner);
      List.Add(P);
      P->Name = "OPoint" + std::to_string(++Count);
    }
    const std::string& V = Items[i];
    if (k <= 3) {
      P->SetCoordText(int32_t(k), V);
    } else if (k == 4) {
      P->PointName = V;
    } else if (auto* O = dynamic_cast<TVX3DOrientedPoint*>(P)) {
      // Items 5 to 10 are three pairs of axis and angle. For k = 8, r is 3 / 2 + 1 = 2 and the
      // remainder is 1, so the item is the second angle.
      const int32_t r = int32_t(k - 5) / 2 + 1;
      if ((k - 5) % 2 == 0)
        O->Axes[size_t(r - 1)] = ReadInt(V, Rec.ErrorCode);
      else
        O->Angles[size_t(r - 1)] = ReadFloat(V, Rec.ErrorCode);
      // The arrays are written directly, past SetAxis and SetAngle, so the matrix has to be
      // refreshed here; it is final after the tenth item.
      O->UpdateRotation();
    }
  }
}

int32_t ReadCollistBlock(TVXSimpleObject* Model, TReadUtilRec& Rec, std::string& Next) {
  auto* C = new TCollisionHandlerData(Model);
  // The list joins the model before its block is read, so after an error the part read so far
  // stays there.
  Model->CollisionHandlers.Add(C);
  C->Name.clear();
  for (;;) {
    std::string S;
    const int32_t Code = ReadBlockKeyword(Rec, S);
    if (Code != 0) {
      Next = S;
      return Code;
    }
    std::string Key, Value;
    SplitStatement(S, Key, Value, Rec);
    if (Rec.ErrorFlag != 0) return 0;
    std::string Text;
    if (Key == "name") {
      Unquote(Value, Text);
      C->Name = Text;
    } else if (Key == "body") {
      Unquote(Value, Text);
      const int32_t I = C->Bodies.Add(nullptr);
      ReadBodyName(Model, Text, [C, I](TBody* B) { C->Bodies.Put(I, B); });
    } else {
      // A key the handler does not have stops the reading.
      return StopReading(Rec, 3, " " + Key + "=" + Value);
    }
    // Turns an error code left by the steps above into a stop, shown with the statement that
    // caused it.
    if (Rec.ErrorCode != 0) {
      return StopReading(Rec, Rec.ErrorCode, Rec.LastStatement);
    }
  }
}
