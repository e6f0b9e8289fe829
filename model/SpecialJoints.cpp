/*
 * Holds, writes, reads and composes the data of three joint kinds. Each Save writes a block of
 * "key=value;" statements, and the matching Read...Block takes that block back through a callback
 * that answers true for a key it took. A reader first casts Joint.Data to its own class and stops
 * with error 6 when the cast fails, so the data object must exist before its block is read. The
 * six-degree code works on a chain of eight items: 0 and 7 are the ends, 1 to 3 the translations,
 * 4 to 6 the rotations.
 */
#include "model/SpecialJoints.h"

#include <cmath>

#include "elementbase/ReaderChecks.h"
#include "foundation/LangTable.h"
#include "foundation/Parser.h"
#include "foundation/Rotations.h"

namespace {

// K counts from 1, so AxisVector(2) is the y axis. Only component K is written; the other two rely
// on a new TVector3 being zero.
TVector3 AxisVector(int32_t K) {
  TVector3 V;
  V.Comp(K) = 1;
  return V;
}

// Appends a line with two leading blanks built by Fill, when it is not empty.
template <class F>
void AddKeyLine(TStrings& Lines, F Fill) {
  // The key writers append to the last line, so Fill needs a fresh empty one; otherwise its keys
  // would join the line before and the test for emptiness would fail.
  Lines.emplace_back();
  Fill();
  if (Lines.back().empty())
    Lines.pop_back();
  else
    Lines.back().insert(0, "  ");
}

}  // namespace

// ---------------------------------------------------------------------------
// T6DofJoint

void T6DofJoint::SetJointKind(int32_t Kind) {
  // The base call lays down the end items. Without at least two of them there is no last item to
  // insert in front of, and the chain stays as it is.
  TGeneralizedJoint::SetJointKind(Kind);
  if (Count() < 2) return;
  const int32_t Types[6] = {ETType::tv, ETType::tv, ETType::tv, ETType::rv, ETType::rv, ETType::rv};
  for (int32_t I = 0; I < 6; ++I) {
    TET* E = NewItem(Types[I]);
    // I % 3 + 1 runs 1, 2, 3, 1, 2, 3, so translations and rotations both start about x, y, z.
    // Each item goes in front of the last one, which keeps them in the order of Types.
    E->General()->Axis = AxisVector(I % 3 + 1);
    Transformations.Insert(Count() - 1, E);
  }
}

void T6DofJoint::SetRotationOrder(int32_t Order) {
  int32_t A[3];
  if (!AngleConventionAxes(Order, A[0], A[1], A[2])) return;
  // The order is kept even when the chain is not complete; the axes are then left alone. A refused
  // order returns before this and leaves the old one.
  RotationOrder = Order;
  if (Count() != 8) return;
  for (int32_t I = 0; I < 3; ++I)
    if (TETGeneral* G = Item(4 + I)->General()) G->Axis = AxisVector(A[I]);
}

bool T6DofJoint::GetCoordinateFlag(int32_t Pos) const {
  return Pos >= 1 && Pos <= 3 ? RotationFlags[static_cast<size_t>(Pos - 1)] : true;
}

void T6DofJoint::SetCoordinateFlag(int32_t Pos, bool Value) {
  if (Pos < 1 || Pos > 3) return;
  RotationFlags[static_cast<size_t>(Pos - 1)] = Value;
  // The flag belongs to the Pos-th rotation in the chain, not to a fixed index: in the full chain
  // Pos 2 reaches item 5. It is stored in RotationFlags even when no such rotation exists yet.
  int32_t N = 0;
  for (int32_t I = 0; I < Count(); ++I)
    if (Item(I)->Type == ETType::rv && ++N == Pos) {
      Item(I)->CanLinear = Value;
      return;
    }
}

void T6DofJoint::DeactivateCoordinates() {
  for (int32_t I = 1; I <= 6 && I < Count(); ++I) Item(I)->Active = false;
}

void T6DofJoint::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  Transformations.Clear();
  TGeneralizedJoint::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const T6DofJoint*>(Source);
  if (S == nullptr) return;
  // The order and the flags go through their setters because both are stored twice: in this object
  // and in the chain's items. They come after the base copy, since they change items that must
  // already be there.
  SetRotationOrder(S->RotationOrder);
  SyncEndTransforms();
  for (int32_t P = 1; P <= 3; ++P) SetCoordinateFlag(P, S->GetCoordinateFlag(P));
}

void T6DofJoint::Save(TStrings& Lines) {
  Lines.push_back("  with jnt6dof; ");
  TBiLinkElement::Save(Lines);
  if (Count() != 8) return;
  auto Active = [&](int32_t I) { return Item(I)->Active; };
  // The convention only matters when a rotation is a coordinate, so it is left out when items 4 to
  // 6 are all inactive.
  if (Active(4) || Active(5) || Active(6))
    AddKeyLine(Lines, [&] {
      WriteTextKey(Lines, AngleConventionNames[static_cast<size_t>(RotationOrder)].first, "angles");
    });
  static const char* const Keys[6] = {"x0", "y0", "z0", "angle1", "angle2", "angle3"};
  // The presence of a key is what marks a coordinate as active on reading, so an active one is
  // written even with the value 0, and an inactive one is not written.
  for (int32_t I = 1; I <= 6; ++I)
    if (Active(I))
      AddKeyLine(Lines,
                 [&] { WriteFloatKey(Lines, Keys[I - 1], true, Item(I)->General()->Coord0); });
  AddKeyLine(Lines, [&] {
    for (int32_t P = 1; P <= 3; ++P)
      if (!GetCoordinateFlag(P)) Lines.back() += "canlinear" + std::to_string(P) + "=false; ";
  });
}

// ---------------------------------------------------------------------------
// TRodJoint

TRodJoint::TRodJoint(TBasicElement* AOwner)
    : TJointData(AOwner), LengthFunction(std::make_unique<TTimeFunction>(this)) {}

void TRodJoint::Save(TStrings& Lines) {
  Lines.push_back("  with rod; ");
  LengthFunction->Save(Lines);
  TBiLinkElement::Save(Lines);
}

void TRodJoint::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TJointData::ElAssign(Source, CopyNumber);
  if (auto* S = dynamic_cast<const TRodJoint*>(Source)) LengthFunction->Assign(*S->LengthFunction);
}

void TRodJoint::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  // Goes straight to the check of TBasicElement, past that of TJointData, and then adds the errors
  // of the length function.
  TBasicElement::Verify(Errors, Prefix, Obj);
  LengthFunction->Verify(Errors, Prefix, Obj);
}

int32_t TRodJoint::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  return TJointData::ReplaceIdent(OldName, NewName) +
         LengthFunction->ReplaceIdent(OldName, NewName);
}

void TRodJoint::SetPointText(int32_t Point, int32_t Axis, const std::string& Text) {
  TJointData::SetPointText(Point, Axis, Text);
  // The qualified call runs the TBiLinkElement version whatever the joint overrides.
  if (Joint != nullptr) Joint->TBiLinkElement::SetPointText(Point, Axis, Text);
}

bool TRodJoint::CompileTimeFunctionExpression() {
  // The leading :: is needed: inside the class the member of the same name hides the free
  // function.
  return ::CompileTimeFunctionExpression(*LengthFunction, this, Evaluator);
}

// ---------------------------------------------------------------------------
// TFictJoint

int32_t TFictJoint::CoordinateCount() const {
  // A cut joint adds no coordinates; it gives constraints instead. Uncut, it has four for the
  // rotation plus one for each free translation: with only FreeZ false the count is 6, and the
  // same joint cut has 1 constraint.
  if (Cut) return 0;
  return 4 + int32_t(FreeX) + int32_t(FreeY) + int32_t(FreeZ);
}

int32_t TFictJoint::CutConstraintCount() const {
  if (!Cut) return 0;
  return int32_t(!FreeX) + int32_t(!FreeY) + int32_t(!FreeZ);
}

// Turns the attachment texts into the numbers in PointVector. Compose reads only those numbers, so
// this must run again after a text or an identifier's value changes.
void TFictJoint::EvaluateMatrixExpressions() {
  TIdentifierList* Ids = OwningIdentifiers(this);
  for (int32_t P = 1; P <= 2; ++P)
    for (int32_t A = 1; A <= 3; ++A)
      PointVector[P - 1].Comp(A) = EvaluateText(Ids, GetPointText(P, A));
}

void TFictJoint::Compose(TJoint& J) {
  if (!Cut) {
    FictFreeTransform(Axis, Angle, Shift, {FreeX, FreeY, FreeZ}, PointVector[0], PointVector[1],
                      J.Translation, J.Rotation);
  } else {
    TBody* B2 = GetBody2();
    // Without two real bodies the translation and rotation of J keep their former values; only
    // JointPoint is still set below.
    if (Body1 != nullptr && B2 != nullptr && B2 != External)
      FictCutTransform(Body1->Rotation, B2->Rotation, PointVector[0], PointVector[1], J.Translation,
                       J.Rotation);
  }
  J.JointPoint = PointVector[0];
}

void TFictJoint::Verify(TErrorLines& Errors, const std::string& Prefix, TBasicElement* Obj) {
  TJointData::Verify(Errors, Prefix, Obj);
  // An object whose EqType is 1 does not accept this joint, so the check reports it as an error.
  auto* M = dynamic_cast<TVXSimpleObject*>(GetModelObject(this));
  if (M != nullptr && M->EqType == 1)
    Errors.push_back({LoadString(272) + ": " + Prefix + " - " + LoadString(282), Obj});
}

void TFictJoint::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TJointData::ElAssign(Source, CopyNumber);
  auto* S = dynamic_cast<const TFictJoint*>(Source);
  if (S == nullptr) return;
  Axis = S->Axis;
  Shift = S->Shift;
  Angle = S->Angle;
  FreeX = S->FreeX;
  FreeY = S->FreeY;
  FreeZ = S->FreeZ;
  for (int32_t P = 1; P <= 2; ++P)
    for (int32_t A = 1; A <= 3; ++A) SetPointText(P, A, S->GetPointText(P, A));
}

void TFictJoint::Save(TStrings& Lines) {
  Lines.push_back("  with fict; ");
  TBiLinkElement::Save(Lines);
  WriteFloatKey(Lines, "ex", false, Axis.x);
  WriteFloatKey(Lines, "ey", false, Axis.y);
  WriteFloatKey(Lines, "ez", false, Axis.z);
  WriteFloatKey(Lines, "angle", false, Angle);
  std::string Fixed;
  // A translation is either free and written with its shift, or named in "fixed": with FreeY false
  // the block gets x0, z0 and "fixed=y;". The shift of a fixed axis is not written.
  const bool Free[3] = {FreeX, FreeY, FreeZ};
  static const char* const Keys[3] = {"x0", "y0", "z0"};
  for (int I = 0; I < 3; ++I) {
    if (Free[I])
      WriteFloatKey(Lines, Keys[I], false, Shift[I]);
    else
      Fixed += static_cast<char>('x' + I);
  }
  if (!Fixed.empty()) Lines.back() += " fixed=" + Fixed + ";";
}

// ---------------------------------------------------------------------------
// Readers

namespace {

bool IsFalse(const std::string& V) { return LowerText(TrimText(V)) == "false"; }

}  // namespace

int32_t ReadJnt6dofBlock(TReadUtilRec& Rec, TJoint& Joint, std::string& Next) {
  auto* D = dynamic_cast<T6DofJoint*>(Joint.Data.get());
  if (D == nullptr || D->Count() != 8) return StopReading(Rec, 6, JointReadName(Joint));
  // Starts with no coordinates, so that exactly those named by a key in the block become active.
  D->DeactivateCoordinates();
  int32_t Code = ReadJointSubBlock(Rec, Next, [&](const std::string& K, const std::string& V) {
    if (ReadAttachKey(K, V, D, true, Rec)) return true;
    static const char* const Keys[9] = {"x0",     "y0",      "z0",      "angle1", "angle2",
                                        "angle3", "angle10", "angle20", "angle30"};
    for (int32_t I = 0; I < 9; ++I)
      if (K == Keys[I]) {
        // The last three names are second spellings of the angles: "angle20" has I = 7 and gives
        // item 5, the same as "angle2".
        int32_t Item = I < 6 ? I + 1 : I - 6 + 4;
        D->Item(Item)->Active = true;
        D->Item(Item)->General()->Coord0 = ReadFloat(V, Rec.ErrorCode);
        return true;
      }
    if (K == "angles") {
      D->SetRotationOrder(AngleConventionByName(V));
      return true;
    }
    if (K.find("canlinear") != std::string::npos) {
      // Only the three rotations have the flag; any other ending is no key.
      int32_t Pos = CanLinearKeyIndex(K);
      if (Pos == 0) return false;
      // Only "false" has an effect, since the flags are true by default; any other value is taken
      // without a change.
      if (IsFalse(V)) D->SetCoordinateFlag(Pos, false);
      return true;
    }
    return false;
  });
  if (Code != 0) D->SyncEndTransforms();
  return Code;
}

int32_t ReadRodBlock(TReadUtilRec& Rec, TJoint& Joint, std::string& Next) {
  auto* D = dynamic_cast<TRodJoint*>(Joint.Data.get());
  if (D == nullptr) return StopReading(Rec, 6, JointReadName(Joint));
  return ReadJointSubBlock(Rec, Next, [&](const std::string& K, const std::string& V) {
    if (ReadAttachKey(K, V, D, true, Rec)) return true;
    TTimeFunction& F = *D->LengthFunction;
    if (K == "functiontype" || K == "function") {
      F.ReadKey(K, V);
    } else if (K == "functionname") {
      ReadIdentifierName(V, Rec, F.FunctionName);
    } else if (K == "length" || K == "d") {
      int32_t Pos = 0;
      if (!CheckExpression(V, ExprKind::TimeFunction, OwningModelObject(&Joint), true, Pos)) {
        // The error is already recorded, so the key counts as taken; false would report it as
        // unknown as well. The old expression stays.
        StopReading(Rec, 12, V);
        return true;
      }
      F.Expression = V;
    } else if (K != "cbd") {
      return false;
    }
    return true;
  });
}

int32_t ReadFictBlock(TReadUtilRec& Rec, TJoint& Joint, std::string& Next) {
  auto* D = dynamic_cast<TFictJoint*>(Joint.Data.get());
  if (D == nullptr) return StopReading(Rec, 6, JointReadName(Joint));
  // The default axis is (1, 0, 0). Without clearing it, a block holding only ez=1 would give (1,
  // 0, 1), because each key sets just its own component.
  VecZero(D->Axis);
  return ReadJointSubBlock(Rec, Next, [&](const std::string& K, const std::string& V) {
    if (K == "ex" || K == "ey" || K == "ez") {
      D->Axis.Comp(K[1] - 'x' + 1) = ReadFloat(V, Rec.ErrorCode);
    } else if (K == "angle") {
      D->Angle = ReadFloat(V, Rec.ErrorCode);
    } else if (K == "x0" || K == "x" || K == "y0" || K == "y" || K == "z0" || K == "z") {
      D->Shift.Comp(K[0] - 'x' + 1) = ReadFloat(V, Rec.ErrorCode);
    } else if (K.size() == 4 && K[0] == 'r' && K[1] == 'o' && (K[2] == '1' || K[2] == '2') &&
               K[3] >= 'x' && K[3] <= 'z') {
      std::string Text;
      ReadExpressionText(V, Rec, &Joint, false, Text);
      // Both indexes come from the key's characters: "ro2y" sets axis 2 of point 2.
      D->SetPointText(K[2] - '0', K[3] - 'x' + 1, Text);
    } else if (K == "fixed") {
      std::string L = LowerText(V);
      // Letters only take freedom away; an axis that is not named keeps its flag.
      if (L.find('x') != std::string::npos) D->FreeX = false;
      if (L.find('y') != std::string::npos) D->FreeY = false;
      if (L.find('z') != std::string::npos) D->FreeZ = false;
    } else {
      return false;
    }
    return true;
  });
}
