/*
 * Checks points, and the holders and collision lists that refer to model elements, mostly by
 * saving objects built in memory and comparing the lines or reading them back. Coordinates are
 * kept as expression text and turned into numbers through the owner, which supplies the
 * identifiers. The readers fill a list or model given by the caller and report through Rec, whose
 * ErrorCode stays 0 on good input. References are written as paths from the model, so an element
 * inside a subsystem carries that subsystem's name.
 */
#include "model/Points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "foundation/LangTable.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/tests/ModelTestUtil.h"
#include "platform/Messages.h"

namespace {

TVX3DPoint* PointAt(const TOOList& L, int32_t I) {
  return static_cast<TVX3DPoint*>(static_cast<TBasicElement*>(L.Get(I)));
}

TEST(Points, TextOfAPointAndItsValue) {
  TVXSimpleObject M(nullptr);
  AddIdent(&M, "a", 2.5);
  TBody* B = AddBody(&M, "b");
  TVX3DPoint P(B);
  P.SetCoordText(1, "1");
  P.SetCoordText(3, "a");
  // Coordinate 2 was never set: it shows as 0 here and evaluates to 0, while Save writes such a
  // coordinate as an empty quoted item.
  EXPECT_EQ(P.GetAsText(), "(1,0,a)");
  TVector3 V;
  P.Evaluate(V);
  EXPECT_EQ(V.x, 1);
  EXPECT_EQ(V.y, 0);
  EXPECT_EQ(V.z, 2.5);
  EXPECT_EQ(P.Value.z, 2.5);

  TVX3DPoint Loose(nullptr);
  Loose.SetCoordText(1, "5");
  TVector3 W{9, 9, 9};
  Loose.Evaluate(W);
  EXPECT_EQ(W.x, 9);  // without an owner nothing is evaluated
}

TEST(Points, OrientedPointComposesRotationsFromTheLeft) {
  TVX3DOrientedPoint P(nullptr);
  P.SetAxis(1, 3);
  P.SetAngle(1, 90);
  P.SetAxis(2, 1);
  P.SetAngle(2, 30);
  P.SetAngle(3, 45);  // axis 0: skipped whatever its angle
  const double Deg = std::numbers::pi / 180;
  // The second rotation stands on the left of the first, and swapping the factors would give
  // another matrix. SetAngle takes degrees, ElementaryRotation radians.
  TMatrix3 Expected = MatProduct(ElementaryRotation(1, 30 * Deg), ElementaryRotation(3, 90 * Deg));
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(P.Orientation[k], Expected[k], 1e-15) << k;
}

// Points written by a body and read back by the list reader: names with
// quotes and blanks, angles with all their digits, axes and angles in order.
TEST(Points, PointListsReadBackWhatTheyWrite) {
  TVXSimpleObject M(nullptr);
  TBody* B = AddBody(&M, "b");
  auto* P = new TVX3DPoint(B);
  P->x = "1.5";
  P->y = "a*2";
  P->PointName = "it's p";
  B->ContactPoints.Add(P);
  auto* O = new TVX3DOrientedPoint(B);
  O->z = "-3";
  O->PointName = "o";
  O->Axes = {3, 1, 2};
  O->Angles = {90, 33.333333333333, -1e-7};
  // Axes and Angles are assigned directly, without SetAxis and SetAngle, so the matrix has to be
  // brought up to date by hand before it is compared below.
  O->UpdateRotation();
  B->OrientedPoints.Add(O);

  TStrings Lines;
  P->Save(Lines);
  O->Save(Lines);
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_EQ(Lines[0], "      '1.5' 'a*2' '' 'it''s p' ");
  // After the name come three axis and angle pairs: 3 with 90, 1 with 33.333333333333, 2 with
  // -1E-7.
  EXPECT_EQ(Lines[1], "      '' '' '-3' 'o'  '3' '90' '1' '33.333333333333' '2' '-1E-7'");

  TReadUtilRec Rec;
  TOOList Plain, Oriented;
  ReadPointsText("{" + Lines[0] + "}", Plain, B, true, TPointClass::Plain, Rec);
  ReadPointsText(Lines[1], Oriented, B, true, TPointClass::Oriented, Rec);
  EXPECT_EQ(Rec.ErrorCode, 0);
  ASSERT_EQ(Plain.Count(), 1);
  ASSERT_EQ(Oriented.Count(), 1);
  TVX3DPoint* P2 = PointAt(Plain, 0);
  EXPECT_EQ(P2->x, "1.5");
  EXPECT_EQ(P2->y, "a*2");
  EXPECT_EQ(P2->z, "");
  EXPECT_EQ(P2->PointName, "it's p");
  EXPECT_EQ(P2->Name, "OPoint1");
  EXPECT_EQ(P2->Owner, B);
  auto* O2 = dynamic_cast<TVX3DOrientedPoint*>(PointAt(Oriented, 0));
  ASSERT_NE(O2, nullptr);
  EXPECT_EQ(O2->Axes, O->Axes);
  EXPECT_EQ(O2->Angles, O->Angles);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(O2->Orientation[k], O->Orientation[k]);
}

TEST(Points, PlainListsOfThreeAndFourItems) {
  TReadUtilRec Rec;
  TOOList L;
  ReadPointsText("'1' '2' '3' '4' '5' '6'", L, nullptr, false, TPointClass::Plain, Rec);
  ASSERT_EQ(L.Count(), 2);
  EXPECT_EQ(PointAt(L, 1)->x, "4");
  EXPECT_EQ(PointAt(L, 1)->Name, "OPoint2");
  // With names a point takes four items, so the first ends at 'n' and the second gets '5' '6' '7'.
  // The missing last name is accepted without an error.
  ReadPointsText("'1' '2' '3' 'n' '5' '6' '7'", L, nullptr, true, TPointClass::Plain, Rec);
  ASSERT_EQ(L.Count(), 2);  // the list is replaced
  EXPECT_EQ(PointAt(L, 0)->PointName, "n");
  EXPECT_EQ(PointAt(L, 1)->x, "5");
  EXPECT_EQ(Rec.ErrorCode, 0);
  ReadPointsText("'1' 2 '3'", L, nullptr, false, TPointClass::Plain, Rec);
  EXPECT_EQ(Rec.ErrorCode, 2);  // an item that is not quoted
}

TEST(Points, HolderFindsItsTargetByNumber) {
  TVXSimpleObject M(nullptr);
  TVXSimpleObject* S = AddSubsystem(&M, "s", 0);
  auto* Law = new TBasicElement(S);
  Law->Name = "law \"1\"";
  S->WFrcs.Add(Law);
  THolder H(&M);
  EXPECT_EQ(H.Number, -1);
  H.TargetKind = ElementKind::ForceLawLists;
  H.SetTarget(Law);
  EXPECT_EQ(H.GetTarget(), Law);
  TStrings Lines{""};
  H.Save(Lines);
  ASSERT_EQ(Lines.size(), 2u);
  // The path leads from M through s to the law. Double quotes inside the name become single ones,
  // since a double quote would end the value.
  EXPECT_EQ(Lines[1], "  wfrc=\"s.law '1'\"; ");

  THolder Copy(&M);
  Copy.ElAssign(&H, false);
  EXPECT_EQ(Copy.GetTarget(), Law);
  EXPECT_EQ(Copy.TargetKind, ElementKind::ForceLawLists);

  // The holder looks its target up in the model's lists, so once the law has left its list
  // GetTarget gives null and Save adds no line.
  S->WFrcs.Remove(Law);
  EXPECT_EQ(H.GetTarget(), nullptr);
  TStrings After{""};
  H.Save(After);
  EXPECT_EQ(After.size(), 1u);
}

TEST(Points, CollisionListsReadBackAndKeepUnknownBodies) {
  TVXSimpleObject M(nullptr);
  AddBody(&M, "b1");
  TVXSimpleObject* S = AddSubsystem(&M, "s", 0);
  AddBody(S, "w");
  S->UpdateLists(false);
  M.UpdateLists(false);
  TReadUtilRec Rec;
  LoadReadUtilRec(Rec, {"with collist1; name=\"pair\";", " body=b1;", " body=s.w;", " body=gone;",
                        "with end;"});
  std::string S0;
  ASSERT_EQ(ReadBlockKeyword(Rec, S0), 84);
  std::string Next;
  EXPECT_EQ(ReadCollistBlock(&M, Rec, Next), bkEnd);
  ASSERT_EQ(M.CollisionHandlers.Count(), 1);
  auto* C = static_cast<TCollisionHandlerData*>(M.CollisionHandlers.Element(0));
  EXPECT_EQ(C->GetName(), "pair");
  ASSERT_EQ(C->Bodies.Count(), 3);
  // An unknown name keeps its place as a null entry. Its text is not kept: saving writes message
  // 334 in place of "gone".
  EXPECT_EQ(C->Bodies[2], nullptr);

  TStrings Lines;
  C->Save(Lines);
  const std::string None = FormatText(LoadString(334), {""});
  EXPECT_EQ(Lines, (TStrings{"with collist1; name=\"pair\";", " body=b1;", " body=s.w;",
                             " body=" + None + ";"}));
}

TEST(Points, VectorColourGoesToEveryArrowElement) {
  TVXSimpleObject M(nullptr);
  TInpGraphicObject* Arrow = new TInpGraphicObject(&M);
  M.GraphicObjects.Add(Arrow);
  Arrow->AddElement(gekCylinder);
  Arrow->AddElement(gekCylinder);
  TAVector V;
  V.Arrow = Arrow;
  // Red is the low byte of the colour, so 0x0000FF gives red 255/255 = 1 and blue 0. Two elements
  // show that the setter does not stop at the first.
  V.SetColor(0x0000FF);  // red
  for (auto& E : Arrow->Elements) {
    EXPECT_FLOAT_EQ(E->Material.Diffuse[0], 1);
    EXPECT_FLOAT_EQ(E->Material.Diffuse[2], 0);
    EXPECT_FLOAT_EQ(E->Material.Specular[0], 1);
    EXPECT_FLOAT_EQ(E->Material.Emission[0], 0);
    EXPECT_EQ(E->Material.Shininess, 255);
  }
  EXPECT_EQ(V.Color, 0x0000FF);
}

}  // namespace
