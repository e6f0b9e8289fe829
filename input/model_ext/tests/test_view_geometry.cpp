// Geometry of the editing view: nearest picture points, element placement,
// arrows and gear pitch radii, against hand values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "elementbase/tests/BaseTestSupport.h"
#include "graphics3d/elements/GraphicElement.h"
#include "input/model_ext/ViewGeometry.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/Points.h"
#include "model/SFrcData.h"
#include "model/tests/ModelFileTestUtil.h"

namespace {

// Only b1 carries igrobj=1, the number of the single picture "Box", so b2 serves as the body
// without a picture.
const char* TwoBodies = R"(with main; version=30 ;
  type=mbs; eqtype = nonlinear; size=1;
with images;
  OBJECT;
    name="Box";
   BAR;
    box=0.2,0.4,0.6;
end;
$ Bodies
with body1; name="b1"; igrobj=1;
  m=1; ixx=1; iyy=1; izz=1;
with body2; name="b2";
  m=1; ixx=1; iyy=1; izz=1;
with end;
)";

class ViewGeometryTest : public LoggedBatchTest {
 protected:
  // ASSERT_TRUE leaves SetUp when the model text is not read, so B1 and B2 are looked up only in a
  // model that was read. Both pointers refer to bodies of M, so a test must not delete them.
  void SetUp() override {
    LoggedBatchTest::SetUp();
    CreateGlobalBodies();
    ASSERT_TRUE(ReadText(&M, TextLines(TwoBodies)));
    B1 = M.FindBody("b1");
    B2 = M.FindBody("b2");
  }
  // A special force of Kind between b1 and b2.
  TSpecialFrc* Special(int32_t Kind) {
    // The force joins the model's list before its kind and bodies are set. The tests cast Data to
    // the class that belongs to Kind, so SetKind has to run before Data is used.
    auto* S = new TSpecialFrc(&M);
    M.SFrcs.Add(S);
    S->SetKind(Kind);
    S->SetBody1(B1);
    S->SetBody2(B2);
    return S;
  }
  static double Dist(const TVector3& A, const TVector3& B) {
    return std::sqrt(std::pow(A.x - B.x, 2) + std::pow(A.y - B.y, 2) + std::pow(A.z - B.z, 2));
  }

  TVXSimpleObject M{nullptr};
  TBody *B1 = nullptr, *B2 = nullptr;
};

TEST_F(ViewGeometryTest, NearestPointOfTheBodyPicture) {
  TVector3 Q;
  TInpGraphicObject* G = M.GraphicObjects.Object(0);
  TGraphicElement* E = G->Elements[0].get();
  // The mesh is dropped first, so the next check meets an element without one whatever reading the
  // model has built.
  E->FreeMesh();
  EXPECT_FALSE(NearestPointOnElement(B1, {1, 1, 1}, Q));  // no mesh
  EXPECT_FALSE(NearestPointOnElement(B2, {1, 1, 1}, Q));  // no picture
  E->BuildMesh();
  ASSERT_TRUE(E->Mesh);
  // A shifted picture shows that the search works with the object's position. The hand search
  // below adds the same 5 to x, and Far at x = 105 keeps the direction from the picture at (100,
  // 100, 100).
  G->Position = {5, 0, 0};
  // The box vertex nearest to a far point in the (+, +, +) direction.
  const TVector3 Far{105, 100, 100};
  ASSERT_TRUE(NearestPointOnElement(B1, Far, Q));
  double Best = 1e30;
  TVector3 Expected;
  // Plain search over all vertices. The strict comparison keeps the first of equally distant ones,
  // and 1e30 is larger than any distance met here.
  for (const TVector3& V : E->Mesh->Vertices)
    if (double D = Dist({V.x + 5, V.y, V.z}, Far); D < Best)
      Best = D, Expected = {V.x + 5, V.y, V.z};
  EXPECT_NEAR(Dist(Q, Expected), 0, 1e-12);
  TVector3 C;
  EXPECT_LT(NearestVertex(E, {0, 0, 0}, C), 1e20);
  E->FreeMesh();
  // Without a mesh the returned distance is 1e20, and x of the point gets the same number. C still
  // holds a vertex from the call above, so this also shows that it is overwritten.
  EXPECT_EQ(NearestVertex(E, {0, 0, 0}, C), 1e20);
  EXPECT_EQ(C.x, 1e20);
}

TEST_F(ViewGeometryTest, ElementShiftAndSmallHelpers) {
  TGraphicElement* E = M.GraphicObjects.Object(0)->Elements[0].get();
  // Shift2 starts filled so that the check below can show that SetElementShift empties it.
  E->Shift2 = {"1", "2", "3"};
  SetElementShift(E, {0.12345, 1, -2});
  // The text form is rounded to three decimals, 0.12345 becoming "0.123", while Origin keeps the
  // full number.
  EXPECT_EQ(E->Shift, (TCoorStr{"0.123", "1", "-2"}));
  EXPECT_EQ(E->Shift2, (TCoorStr{"", "", ""}));
  EXPECT_DOUBLE_EQ(E->Origin.x, 0.12345);

  const TVector3 P = PlaneProjection({1, 2, 3}, {0, 0, 1});
  EXPECT_EQ(P.z, 0);
  EXPECT_EQ(P.y, 2);
  B1->Position = {1, 0, 0};
  // A quarter turn about z stored row by row. It takes (1, 0, 0) to (0, 1, 0), and adding the
  // position (1, 0, 0) gives the expected (1, 1, 0).
  B1->Rotation = TMatrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
  EXPECT_NEAR(Dist(GlobalBodyPoint(B1, {1, 0, 0}), {1, 1, 0}), 0, 1e-15);
  TVisualPoint V({1, 2, 3}, B1);
  EXPECT_EQ(V.Element, B1);
}

TEST_F(ViewGeometryTest, GearPitchRadii) {
  auto* G = dynamic_cast<TGearingFRC*>(Special(SpecialForceType::Gear)->Data.get());
  ASSERT_NE(G, nullptr);
  G->E1 = G->E2 = {0, 0, 1};
  B2->Position = {3, 0, 0};
  // The radii follow from r2 = r1 / |ratio| and the centre distance 3. For the internal 0.5, r2 =
  // 2 r1, so r2 - r1 = r1 = 3 and r2 = 6. An internal ratio of 1 makes the difference 0, which
  // cannot match 3.
  const struct {
    const char* Ratio;
    bool External;
    TVector3 Pos2;
    double R1, R2;
  } Cases[] = {
      {"2", true, {3, 0, 0}, 2, 1},     // r1 + r2 = 3, r2 = r1 / 2
      {"-2", true, {3, 0, 0}, 2, 1},    // the sign of the ratio does not count
      {"0.5", false, {3, 0, 0}, 3, 6},  // internal: r2 - r1 = 3
      {"1", false, {3, 0, 0}, 0, 0},    // internal ratio 1: no radii
      {"0", true, {3, 0, 0}, 0, 0},     // no ratio
      {"2", true, {0, 0, 3}, 0, 0},     // centres along the axis: degenerate
      {"2", true, {0, 0, 0}, 0, 0},     // same centre: degenerate
  };
  // One gearing object goes through all rows, so a row expecting 0 after one with radii also
  // proves that old values are cleared.
  for (auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Ratio) + (C.External ? " external" : " internal"));
    G->gearratio = C.Ratio;
    G->External = C.External;
    B2->Position = C.Pos2;
    UpdateRadii(G);
    EXPECT_NEAR(G->Value1, C.R1, 1e-12);
    EXPECT_NEAR(G->Value2, C.R2, 1e-12);
  }
}

TEST_F(ViewGeometryTest, ArrowsOfGearsAndFriction) {
  TSpecialFrc* S = Special(SpecialForceType::Gear);
  auto* G = static_cast<TGearingFRC*>(S->Data.get());
  B2->Position = {3, 0, 0};
  B2->Rotation = TMatrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
  // PointVector[1] is in the axes of b2. The turn takes it to (0, 1, 0) and the position adds (3,
  // 0, 0), which gives the origin (3, 1, 0). E2 turns the same way but is not shifted.
  S->PointVector[1] = {1, 0, 0};
  G->E2 = {1, 0, 0};
  TAVector* A = ShowAxis(G, 2);
  ASSERT_EQ(A, &G->Vector);
  EXPECT_NEAR(Dist(A->Origin, {3, 1, 0}), 0, 1e-15);
  EXPECT_NEAR(Dist(A->Vector, {0, 1, 0}), 0, 1e-15);
  EXPECT_EQ(A->Color, ArrowRed);
  S->SetBody2(External);
  EXPECT_EQ(ShowAxis(G, 2), nullptr);

  TSpecialFrc* F = Special(SpecialForceType::ComboFriction);
  auto* CF = static_cast<TComboFriction*>(F->Data.get());
  // A zero direction gives no arrow.
  CF->EF = {0, 0, 0};
  EXPECT_EQ(ShowAxis(CF, 2), nullptr);
  // The length 2 shows that the arrow is brought to unit length. The turn of b2 is about z, so it
  // leaves this axis as it is.
  CF->E = {0, 0, 2};
  CF->SC1 = false;  // the second body's axes
  A = ShowAxis(CF, 1);
  ASSERT_NE(A, nullptr);
  EXPECT_NEAR(Dist(A->Vector, {0, 0, 1}), 0, 1e-15);
  CF->EF = {2, 0, 0};
  A = ShowAxis(CF, 2);
  ASSERT_NE(A, nullptr);
  EXPECT_NEAR(Dist(A->Vector, {0, 1, 0}), 0, 1e-15);  // turned with b2
  EXPECT_EQ(A->Color, ArrowBlue);
}

}  // namespace
