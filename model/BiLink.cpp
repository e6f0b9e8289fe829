/*
 * Implements an element that ties two bodies together by an attachment point on each. The six
 * coordinate texts are the source: SetPointText stores one and Recalculate evaluates them all into
 * PointVector, which the attachment getters read. SetBody1 and SetBody2 refresh the body code and
 * ExternalLink along with the pointer. GetBody2 gives the resolved second body: for an external
 * link it may be the body that owns the connection point and not the stored Body2.
 */
#include "model/BiLink.h"

#include <utility>

#include "foundation/ExprTransforms.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/Parser.h"
#include "model/Points.h"
#include "model/VXObject.h"

namespace {

const char* const AttachKeys[2][3] = {{"ro1x", "ro1y", "ro1z"}, {"ro2x", "ro2y", "ro2z"}};

// The attachment keys with their aliases; the first matching row wins.
struct TAttachKey {
  int32_t Point, Axis;
  // Empty views fill up the rows with fewer aliases; ReadAttachKey skips them, or an empty key
  // would match.
  std::string_view Names[4];
};
const TAttachKey AttachKeyTable[] = {
    {1, 1, {"ro1x", "x", "x1", "r1x"}}, {1, 2, {"ro1y", "y", "y1", "r1y"}},
    {1, 3, {"ro1z", "z", "z1", "r1z"}}, {2, 1, {"ro2x", "r2x", "x2", {}}},
    {2, 2, {"ro2y", "r2y", "y2", {}}},  {2, 3, {"ro2z", "r2z", "z2", {}}},
};

TBody* PointBody(const TVX3DOrientedPoint* P) {
  return P != nullptr ? dynamic_cast<TBody*>(P->Owner) : nullptr;
}

}  // namespace

// Null and the two special bodies are tested first, so Number is used only for the other bodies.
int32_t LinkBodyCode(const TBody* Body) {
  if (Body == nullptr) return BodyCode::None;
  if (Body == External) return BodyCode::External;
  if (Body == Base0) return BodyCode::Base0;
  return Body->Number;
}

TBiLinkElement::TBiLinkElement(TBasicElement* AOwner) : TVisualElement(AOwner) {
  SetBody1(nullptr);
  SetBody2(nullptr);
}

// Tells which element a connection belongs to. While it is empty, the destructor leaves the
// owner's connections alone.
std::function<TBasicElement*(const TBasicElement* Connection)> ConnectionElementHook;

TBiLinkElement::~TBiLinkElement() {
  auto* M = dynamic_cast<TVXSimpleObject*>(Owner);
  if (M == nullptr || !ConnectionElementHook) return;
  for (int32_t I = 0; I < M->Connections.Count();) {
    if (ConnectionElementHook(M->Connections.Element(I)) == this)
      M->Connections.Delete(I);
    else
      ++I;
  }
}

TVXSimpleObject* TBiLinkElement::OwnerModel() const {
  return dynamic_cast<TVXSimpleObject*>(Owner);
}

void TBiLinkElement::SetPointText(int32_t Point, int32_t Axis, const std::string& Text) {
  if (Point < 1 || Point > 2 || Axis < 1 || Axis > 3) return;
  // An empty text leaves texts that are not held unheld.
  if (!Text.empty() || PointText.Held()) PointText[size_t(Point - 1)][size_t(Axis - 1)] = Text;
  Recalculate();
}

void TBiLinkElement::SetKind(int32_t AKind) { Kind = AKind; }

void TBiLinkElement::SetBody1(TBody* Body) {
  Body1 = Body;
  Body1Code = LinkBodyCode(Body);
  ExternalLink = IsExternalLink();
}

void TBiLinkElement::SetBody2(TBody* Body) {
  Body2 = Body;
  Body2Code = LinkBodyCode(Body);
  ExternalLink = IsExternalLink();
}

void TBiLinkElement::AddForceLaws(TLawNameList&) {}
void TBiLinkElement::ReleaseReference(TBasicElement*) {}

void TBiLinkElement::Recalculate() {
  TIdentifierList* Ids = Owner != nullptr ? Owner->GetIdentifierList() : nullptr;
  for (size_t P = 0; P < 2; ++P)
    for (size_t A = 0; A < 3; ++A)
      PointVector[P][int(A)] = EvaluateText(Ids, std::as_const(PointText)[P][A]);
  auto* M = dynamic_cast<TVXObject*>(Owner);
  if (M == nullptr) return;
  // A point on the base body of an included sub-model is taken into the
  // root frame.
  auto ToRoot = [M](TVector3& V) {
    // V becomes Position + Rotation * V, with R holding the product. Recalculate evaluates the
    // texts anew before this, so a repeated call does not apply the transform twice.
    TVector3 R;
    MatVecMulTo(R, M->Rotation, V);
    VecSumTo(V, M->Position, R);
  };
  if (Body1 == Base0) ToRoot(PointVector[0]);
  if (GetBody2() == Base0) ToRoot(PointVector[1]);
}

// Two ends that are each on Base0 or on a body of the link's owner make the link internal.
// Otherwise a missing or External Body2 makes it external, and this is tested before a missing
// Body1, which gives false. With two real bodies the link is external if the enclosing model has
// no number for one of them.
bool TBiLinkElement::IsExternalLink() const {
  if (Owner == nullptr) return false;
  auto Own = [this](const TBody* B) { return B == Base0 || (B != nullptr && B->Owner == Owner); };
  if (Own(Body1) && Own(Body2)) return false;
  if (Body2 == External || Body2 == nullptr) return true;
  if (Body1 == nullptr) return false;
  auto* M = dynamic_cast<TVXSimpleObject*>(GetModelObject(const_cast<TBiLinkElement*>(this)));
  if (M == nullptr) return false;
  return M->BodyNumber(Body1) < 0 || M->BodyNumber(Body2) < 0;
}

bool TBiLinkElement::IsLinkComplete() const {
  if (ConnectionPoint != nullptr) return true;
  return Body1 != nullptr && Body2 != nullptr && Body2 != External;
}

// True if the second end is External and its connection point sits on a body listed in the model
// that Object belongs to.
bool IsOwnLinkConnection(const TBasicElement* Object, const TBiLinkElement* Link) {
  if (Link == nullptr || !Link->IsLinkComplete() || Link->ConnectionPoint == nullptr ||
      Link->Body2 != External)
    return false;
  auto* M = dynamic_cast<TVXSimpleObject*>(
      TBasicElement::GetModelObject(const_cast<TBasicElement*>(Object)));
  TBody* B = PointBody(Link->ConnectionPoint);
  return M != nullptr && B != nullptr && M->BodyIndexList.IndexOf(B) >= 0;
}

// Base0 and a body of the same owner are returned as stored. For an external link the body under
// ConnectionPoint replaces Body2, provided that it is in the owner's model or ProgramKind is 2. If
// the point has no body, the stored Body2 remains the answer.
TBody* TBiLinkElement::GetBody2() const {
  TBody* B = Body2;
  if (Owner == nullptr || B == Base0 || (B != nullptr && B->Owner == Owner)) return B;
  if (ConnectionPoint != nullptr && IsExternalLink() &&
      (IsOwnLinkConnection(Owner, this) || (IsLinkComplete() && ProgramKind == 2))) {
    if (TBody* P = PointBody(ConnectionPoint)) return P;
  }
  return B;
}

void TBiLinkElement::SetSelected(bool Value) {
  if (Value == Selected) return;
  Selected = Value;
  if (Value && OnSelect) OnSelect(this);
}

void TBiLinkElement::SetExternal(bool Value) {
  if (Value) SetBody2(External);
}

// Other values of Point leave V unchanged. For point 2 a connection point takes precedence over
// the link's own coordinates.
void TBiLinkElement::GetAttachVector(int32_t Point, TVector3& V) const {
  if (Point == 1) {
    V = PointVector[0];
  } else if (Point == 2) {
    if (ConnectionPoint != nullptr)
      ConnectionPoint->Evaluate(V);
    else
      V = PointVector[1];
  }
}

double TBiLinkElement::GetAttachDistance() const {
  TBody* B1 = Body1;
  TBody* B2 = GetBody2();
  // -1 marks a distance that cannot be formed, since a real length is never negative.
  if (B1 == nullptr || B2 == nullptr || B2 == External) return -1;
  TVector3 P1, P2, R;
  MatVecMulTo(R, B1->Rotation, PointVector[0]);
  VecSumTo(P1, B1->Position, R);
  MatVecMulTo(R, B2->Rotation, PointVector[1]);
  VecSumTo(P2, B2->Position, R);
  return VecLength(VecDiffTo(R, P2, P1));
}

void TBiLinkElement::Save(TStrings& Lines) {
  TVisualElement::Save(Lines);
  TStrings Line{""};
  for (size_t P = 0; P < 2; ++P)
    for (size_t A = 0; A < 3; ++A)
      WriteTextKey(Line, std::as_const(PointText)[P][A], AttachKeys[P][A]);
  if (!Line[0].empty()) Lines.push_back("  " + Line[0]);
}

void TBiLinkElement::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TVisualElement::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const TBiLinkElement*>(Source);
  if (S == nullptr || S == this) return;
  PointText = S->PointText;
  PointVector = S->PointVector;
  Body1 = S->Body1;
  Body2 = S->GetBody2();
  Body1Code = S->Body1Code;
  Body2Code = S->Body2Code;
  SetKind(S->Kind);
}

void TBiLinkElement::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TVisualElement::Verify(Errors, Prefix, Obj);
  if (IsJointData()) return;
  auto Line = [&](int32_t Id) {
    Errors.push_back({LoadString(272) + ": " + Prefix + " - " + LoadString(Id), Obj});
  };
  TBody* B2 = GetBody2();
  // The chain keeps two missing bodies from being reported as equal: they give 242 and 243, but
  // not 244.
  if (Body1 == nullptr)
    Line(242);
  else if (Body1 == B2)
    Line(244);
  if (B2 == nullptr) Line(243);
}

int32_t TBiLinkElement::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  int32_t N = 0;
  for (int32_t P = 1; P <= 2; ++P)
    for (int32_t A = 1; A <= 3; ++A) {
      std::string T = GetPointText(P, A);
      int32_t K = ::ReplaceIdentifier(OldName, NewName, T);
      // Stored only on a change, as SetPointText evaluates all six texts again; N still adds up
      // the replacements.
      if (T != GetPointText(P, A)) SetPointText(P, A, T);
      N += K;
    }
  TBody* PB = PointBody(ConnectionPoint);
  // The point's texts are changed only if its body has the same owner as the link, so a renaming
  // does not reach into another owner's names.
  if (PB != nullptr && PB->Owner == Owner) {
    for (int32_t I = 1; I <= 3; ++I) {
      std::string T = ConnectionPoint->GetCoordText(I);
      int32_t K = ::ReplaceIdentifier(OldName, NewName, T);
      if (T != ConnectionPoint->GetCoordText(I)) ConnectionPoint->SetCoordText(I, T);
      N += K;
    }
  }
  return N;
}

// True means that Key is one of the attachment keys; false leaves Element untouched, so the caller
// can try the key elsewhere.
bool ReadAttachKey(const std::string& Key, const std::string& Value, TBiLinkElement* Element,
                   bool FullCheck, TReadUtilRec& Rec) {
  for (const TAttachKey& K : AttachKeyTable)
    for (std::string_view Name : K.Names)
      if (!Name.empty() && Key == Name) {
        std::string Text;
        ReadExpressionText(Value, Rec, Element, FullCheck, Text);
        Element->SetPointText(K.Point, K.Axis, Text);
        return true;
      }
  return false;
}

std::string LinkBodyNamesText(const TBiLinkElement* Link) {
  TVXSimpleObject* M = Link->OwnerModel();
  auto Name = [M](const TBody* B) {
    std::string S =
        M != nullptr ? M->FullNameOrNone(B) : (B != nullptr ? B->GetName() : std::string());
    // A double quote in a name would end the quoted value early, so a"b is written as a'b.
    return ReplaceChar(S, '"', '\'');
  };
  return "bd1=\"" + Name(Link->Body1) + "\"; bd2=\"" + Name(Link->Body2) + "\"; ";
}
