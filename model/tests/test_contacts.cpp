#include <cmath>
#include <memory>

#include "model/Contacts.h"
#include "model/Points.h"
#include "model/tests/ModelTestSupport.h"

namespace {

class ContactsTest : public ModelElementTest {};

// Reads the key statements of Lines into a geometry as the block reader
// does after the type: normals zeroed first. False at the first refused key
// or value error.
bool ReadGeometryLines(TBasicContact& G, TStrings Lines, TReadUtilRec& Rec) {
  G.ClearNormals();
  Lines.push_back("with end;");
  LoadReadUtilRec(Rec, Lines);
  for (;;) {
    std::string S;
    if (ReadBlockKeyword(Rec, S) != 0) return true;
    std::string Key, Value;
    SplitStatement(S, Key, Value, Rec);
    if (!G.ReadKey(Key, Value, Rec.ErrorCode) || Rec.ErrorCode != 0) return false;
  }
}

TEST_F(ContactsTest, NewGeometriesHaveTheirDefaults) {
  for (int32_t Type = 0; Type <= 6; ++Type) {
    std::unique_ptr<TBasicContact> G(CreateContactGeometry(Type, nullptr));
    ASSERT_NE(G, nullptr) << Type;
    EXPECT_EQ(G->ContactKind(), Type);
    EXPECT_EQ(G->f, "0.25");
    EXPECT_EQ(G->f0, "0.3");
    EXPECT_EQ(G->cstiff, "1E4");
    EXPECT_EQ(G->cdiss, "100");
    EXPECT_EQ(ContactTypeByName(ContactTypeName(Type)), Type);
  }
  EXPECT_EQ(CreateContactGeometry(7, nullptr), nullptr);
  EXPECT_EQ(CreateContactGeometry(-1, nullptr), nullptr);
  EXPECT_EQ(ContactTypeName(-1), "notype");
  EXPECT_EQ(ContactTypeByName("Z_Circle"), ContactType::ZCircle);
  EXPECT_EQ(ContactTypeByName("cylinder"), -2);

  TContPlanePoint P(nullptr);
  EXPECT_EQ(P.Normal.z, 1);
  EXPECT_TRUE(P.Unilateral && P.Unlimited && !P.CloseContact && !P.AutoNormal);
  EXPECT_EQ(P.xmin, "-0.5");
  EXPECT_EQ(P.ymax, "0.5");
  TContZCircle Z(nullptr);
  EXPECT_EQ(Z.FunctionType, SurfaceFunction::Expression);
  EXPECT_EQ(Z.CircleNormal.z, 1);
  EXPECT_EQ(Z.zsr, "0.5");
}

// Every geometry kind with non-default data writes lines that read back into
// a fresh geometry of the kind and are written again byte for byte.
TEST_F(ContactsTest, EveryGeometryRoundTrips) {
  TElemTestModel Model;
  Model.Set("k", "2");
  std::vector<std::unique_ptr<TBasicContact>> All;
  for (int32_t Type = 0; Type <= 6; ++Type) All.emplace_back(CreateContactGeometry(Type, &Model));
  for (auto& G : All) {
    G->f = "0.2";
    G->f0.clear();
    G->cstiff = "k*1e5";
  }
  auto* PP = static_cast<TContPlanePoint*>(All[0].get());
  PP->SetPointText(1, "0.1");
  PP->SetNormal({0, 1, 1});
  PP->SetUnlimited(false);
  PP->xmin = "-k";
  PP->LimitAngle = 30 * M_PI / 180;
  PP->Unilateral = false;
  PP->SetCloseContact(true);
  PP->SetAutoNormal(true);
  PP->clearance = "0.001";
  PP->dnormalz = "0.01";
  PP->AddPoint("0", "0", "0");
  PP->AddPoint("1", "0", "k");
  auto* PS = static_cast<TContPlaneSphere*>(All[1].get());
  PS->SetCenterText(3, "k/2");
  PS->SetRadiusText("0.3");
  PS->minx = "-1";
  auto* PC = static_cast<TContPlaneCircle*>(All[2].get());
  PC->SetCircleNormalComponent(1, 1);
  PC->SetCircleNormalComponent(3, 0);
  auto* SS = static_cast<TContSphereSphere*>(All[3].get());
  SS->SetCenter1Text(1, "k");
  SS->SetRadius2Text("0.25");
  auto* ZP = static_cast<TContZPoints*>(All[4].get());
  ZP->SetFunctionText("0.1*p1*p1");
  ZP->AddPoint("0.5", "", "-k");
  auto* ZS = static_cast<TContZSphere*>(All[5].get());
  ZS->SetFunctionType(SurfaceFunction::External);
  ZS->SetFunctionText("road");
  ZS->cftype = 1;
  ZS->SetRadiusText("k/10");
  auto* ZC = static_cast<TContZCircle*>(All[6].get());
  ZC->SetFunctionText("p1+p2");
  ZC->SetCircleNormalComponent(1, 1);
  ZC->SetCircleNormalComponent(3, 0);

  for (int32_t Type = 0; Type <= 6; ++Type) {
    SCOPED_TRACE(ContactTypeName(Type));
    TStrings Lines;
    All[size_t(Type)]->Save(Lines);
    std::unique_ptr<TBasicContact> Back(CreateContactGeometry(Type, &Model));
    Back->f0.assign(1, 'x');  // the block gives no f0: the reader leaves what is there
    TReadUtilRec Rec;
    ASSERT_TRUE(ReadGeometryLines(*Back, Lines, Rec)) << Rec.LastStatement;
    Back->f0.clear();
    TStrings Again;
    Back->Save(Again);
    EXPECT_EQ(Again, Lines);
  }

  // Values follow the texts through the setters and the reader.
  TStrings Lines;
  PS->Save(Lines);
  TContPlaneSphere B(&Model);
  TReadUtilRec Rec;
  ASSERT_TRUE(ReadGeometryLines(B, Lines, Rec));
  EXPECT_DOUBLE_EQ(B.SphereCenter.z, 1);
  EXPECT_DOUBLE_EQ(B.SphereRadius, 0.3);
  EXPECT_DOUBLE_EQ(ZS->SphereRadius, 0.2);
  EXPECT_DOUBLE_EQ(PP->PlanePoint.x, 0.1);
}

TEST_F(ContactsTest, WrittenLinesOfAPlanePointContact) {
  TElemTestModel Model;
  TContPlanePoint P(&Model);
  P.AddPoint("0", "0.1", "z1");
  TStrings Lines;
  P.Save(Lines);
  const TStrings Expected = {"    f=0.25; f0=0.3; cstiff=1E4; cdiss=100; ", "    ez= 1.; ",
                             "    points={", "      '0' '0.1' 'z1' ", "    };"};
  EXPECT_EQ(Lines, Expected);
  // A normal read from "ez" alone is (0, 0, 1): the reader zeroes it first.
  TContPlanePoint Back(&Model);
  TReadUtilRec Rec;
  ASSERT_TRUE(ReadGeometryLines(Back, Lines, Rec));
  EXPECT_EQ(Back.Normal.x, 0);
  EXPECT_EQ(Back.Normal.y, 0);
  EXPECT_EQ(Back.Normal.z, 1);
  ASSERT_EQ(Back.Points.Count(), 1);
  EXPECT_EQ(Back.Point(0)->GetCoordText(3), "z1");
}

TEST_F(ContactsTest, KeyReadingDetails) {
  TElemTestModel Model;
  TContPlanePoint P(&Model);
  TReadUtilRec Rec;
  ASSERT_TRUE(ReadGeometryLines(
      P, {"clearence=0.002; limitangle=90; planelimited=TRUE; unilateral=no;"}, Rec));
  EXPECT_EQ(P.clearance, "0.002");
  EXPECT_NEAR(P.LimitAngle, M_PI / 2, 1e-15);
  EXPECT_FALSE(P.Unlimited);
  EXPECT_TRUE(P.Unilateral);  // only "false" clears it
  // A key of another geometry is none of this one's, but known to the family.
  int32_t Err = 0;
  EXPECT_FALSE(P.ReadKey("zsr", "1", Err));
  EXPECT_TRUE(IsContactGeometryKey("zsr"));
  EXPECT_FALSE(IsContactGeometryKey("radius"));

  // z(x,y) is an expression in p1 and p2: another free name is error 12.
  TContZSphere Z(&Model);
  Err = 0;
  EXPECT_TRUE(Z.ReadKey("z(x,y)", "p1*p2+1", Err));
  EXPECT_EQ(Err, 0);
  EXPECT_TRUE(Z.ReadKey("z(x,y)", "p1*(", Err));
  EXPECT_EQ(Err, 12);
  // functiontype: only "external" changes the type; a new type empties the text.
  Z.SetFunctionText("p1");
  Err = 0;
  Z.ReadKey("functiontype", "expression", Err);
  EXPECT_EQ(Z.FunctionText, "p1");
  Z.ReadKey("functiontype", "External", Err);
  EXPECT_EQ(Z.FunctionType, SurfaceFunction::External);
  EXPECT_EQ(Z.FunctionText, "");
  Z.ReadKey("cftype", "LARGE", Err);
  EXPECT_EQ(Z.cftype, 1);
}

TEST_F(ContactsTest, CloseContactNormalFromThreePoints) {
  TElemTestModel Model;
  TContPlanePoint P(&Model);
  P.SetCloseContact(true);
  P.SetAutoNormal(true);
  P.AddPoint("0", "0", "0");
  P.AddPoint("1", "0", "0");
  P.AddPoint("1", "1", "0");
  P.UpdateNormal();
  EXPECT_EQ(P.px, "0");
  EXPECT_EQ(P.PlanePoint.x, 0);
  EXPECT_NEAR(P.Normal.x, 0, 1e-15);
  EXPECT_NEAR(P.Normal.y, 0, 1e-15);
  EXPECT_NEAR(P.Normal.z, -1, 1e-15);
  // The correction is subtracted from the unit normal before negation.
  P.dnormalx = "0.5";
  P.UpdateNormal();
  const double L = std::sqrt(1.25);
  EXPECT_NEAR(P.Normal.x, 0.5 / L, 1e-15);
  EXPECT_NEAR(P.Normal.z, -1 / L, 1e-15);
  // The z-points geometry drops the automatic normal with close contact.
  TContZPoints Z(&Model);
  Z.SetAutoNormal(true);
  Z.SetCloseContact(true);
  EXPECT_FALSE(Z.AutoNormal);
}

TEST_F(ContactsTest, ChecksOfTheGeometries) {
  TElemTestModel Model;
  auto Lines = [](TBasicContact& G) {
    G.SetName("c");
    TErrorLines E;
    G.Verify(E, "c", &G);
    std::vector<std::string> T;
    for (auto& L : E) T.push_back(L.Text);
    return T;
  };
  auto Msg = [](int32_t N) { return LoadString(272) + ": c - " + LoadString(N); };
  TContPlanePoint P(&Model);
  EXPECT_EQ(Lines(P), std::vector<std::string>{Msg(232)});
  P.SetCloseContact(true);
  P.SetAutoNormal(true);
  P.AddPoint("0", "0", "0");
  P.AddPoint("1", "0", "0");
  P.SetNormal({0, 0, 0});
  EXPECT_EQ(Lines(P), (std::vector<std::string>{Msg(229), Msg(231)}));
  TContPlaneCircle C(&Model);
  C.CircleNormal = {0, 0, 0};
  EXPECT_EQ(Lines(C), std::vector<std::string>{Msg(230)});
  TContZCircle ZC(&Model);
  ZC.CircleNormal = {0, 0, 0};
  EXPECT_EQ(Lines(ZC), (std::vector<std::string>{Msg(249), Msg(230)}));
  TContZPoints ZP(&Model);
  ZP.AddPoint("0", "0", "0");
  ZP.SetFunctionText("  ");
  EXPECT_EQ(Lines(ZP), std::vector<std::string>{Msg(249)});
  TContSphereSphere S(&Model);
  EXPECT_TRUE(Lines(S).empty());
}

TEST_F(ContactsTest, RenamingAndCopying) {
  TElemTestModel Model;
  TContZPoints Z(&Model);
  Z.cstiff = "k*2";
  Z.SetPointText(1, "k");
  Z.AddPoint("k", "0", "k");
  Z.dnormaly = "k";
  Z.SetFunctionText("k*p1");
  EXPECT_EQ(Z.ReplaceIdent("k", "m"), 6);
  EXPECT_EQ(Z.FunctionText, "m*p1");
  EXPECT_EQ(Z.Point(0)->GetCoordText(3), "m");
  // An external function's name is no expression: it is not renamed.
  TContZSphere S(&Model);
  S.SetFunctionType(SurfaceFunction::External);
  S.SetFunctionText("m");
  EXPECT_EQ(S.ReplaceIdent("m", "n"), 0);

  // Copies: points as new points, dnormal only with the automatic normal,
  // the limits only onto a limited plane.
  TContPlanePoint A(&Model), B(&Model);
  A.AddPoint("1", "2", "3");
  A.dnormalx = "0.1";
  A.xmin = "-2";
  A.LimitAngle = 1;
  B.ElAssign(&A, false);
  ASSERT_EQ(B.Points.Count(), 1);
  EXPECT_NE(B.Point(0), A.Point(0));
  EXPECT_EQ(B.Point(0)->Owner, &B);
  EXPECT_EQ(B.Point(0)->GetCoordText(2), "2");
  EXPECT_EQ(B.dnormalx, "");
  EXPECT_EQ(B.xmin, "-0.5");
  A.SetAutoNormal(true);
  A.SetUnlimited(false);
  B.ElAssign(&A, false);
  EXPECT_EQ(B.dnormalx, "0.1");
  EXPECT_EQ(B.xmin, "-2");
  EXPECT_EQ(B.LimitAngle, 1);
  EXPECT_EQ(B.Points.Count(), 1);
}

TEST_F(ContactsTest, AutomaticParametersOfA30HzContact) {
  std::string K, D;
  ContactParametersFromMass(5, K, D);
  // 5 (2 pi 30)^2 = 177652.9 and 0.6 pi 30 5 = 282.74, three digits.
  EXPECT_EQ(K, "1.78E5");
  EXPECT_EQ(D, "283");
  const double M = 5, W = 2 * M_PI * 30;
  EXPECT_NEAR(std::stod(K), M * W * W, M * W * W * 0.005);
  // A 30 Hz oscillator: the stiffness over the mass gives the frequency.
  EXPECT_NEAR(std::sqrt(M * 4 * M_PI * M_PI * 900 / M) / (2 * M_PI), 30, 1e-12);
  ContactParametersFromMass(0, K, D);
  EXPECT_EQ(K, "9E7");
  EXPECT_EQ(D, "3E5");
}

}  // namespace

// ---------------------------------------------------------------------------
// Contact forces and the "with cfrc" block

#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/tests/ModelTestUtil.h"

namespace {

class ContactForceTest : public TwoBodyModelTest {
 protected:
  void SetUp() override {
    ModelElementTest::SetUp();
    SetUpBodies("k", 2);
  }
  TContFrc* NewContact(int32_t Type) {
    auto* F = new TContFrc(&M);
    M.CFrcs.Add(F);
    F->SetName("c");
    F->SetBody1(A);
    F->SetBody2(B);
    F->SetKind(Type);
    return F;
  }
  // Reads Lines as one block; the reader's result.
  int32_t Read(const TStrings& Lines) {
    TReadUtilRec Rec;
    StartReading(Rec, Lines);
    std::string Next;
    return ReadCfrcBlock(&M, Rec, Next);
  }
  TContFrc* Last() { return static_cast<TContFrc*>(M.CFrcs.Element(M.CFrcs.Count() - 1)); }
};

TEST_F(ContactForceTest, NewForceAndItsGeometry) {
  TContFrc F(&M);
  EXPECT_EQ(F.Geometry, nullptr);
  EXPECT_FALSE(F.Reversed);
  F.SetName("x");
  F.SetKind(ContactType::PlanePoint);
  ASSERT_NE(F.Geometry, nullptr);
  EXPECT_EQ(F.Geometry->Force, &F);
  EXPECT_EQ(F.Geometry->Name, "x");
  EXPECT_EQ(F.Geometry->f, "0.25");
  F.SetName("y");
  EXPECT_EQ(F.Geometry->Name, "y");
  F.SetKind(ContactType::None);
  EXPECT_EQ(F.Geometry, nullptr);
  TErrorLines Errors;
  F.SetBody1(A);
  F.SetBody2(B);
  F.Verify(Errors, "y", &F);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Text, LoadString(272) + ": y - " + LoadString(236));
}

TEST_F(ContactForceTest, EveryTypeRoundTripsThroughTheBlock) {
  for (int32_t Type = -1; Type <= 6; ++Type) {
    SCOPED_TRACE(ContactTypeName(Type));
    TContFrc* F = NewContact(Type);
    if (F->Geometry) F->Geometry->cstiff = "k*1e4";
    if (auto* P = dynamic_cast<TContPlanePoint*>(F->Geometry.get())) {
      P->AddPoint("0", "0", "0");
      P->AddPoint("1", "0", "0");
      P->AddPoint("1", "1", "0");
      P->SetNormal({1, 0, 0});
    }
    if (auto* Z = dynamic_cast<TZContact*>(F->Geometry.get())) Z->SetFunctionText("p1*p2");
    TStrings Lines;
    F->Save(Lines);
    EXPECT_EQ(Lines[0], "  with cfrc; name=\"c\"; type=" + ContactTypeName(Type) +
                            "; bd1=\"a\"; bd2=\"b\"; reverse=true; ");
    ASSERT_EQ(Read(Lines), bkEnd);
    TContFrc* G = Last();
    EXPECT_EQ(G->Kind, Type);
    EXPECT_EQ(G->Body1, A);
    EXPECT_EQ(G->GetBody2(), B);
    TStrings Again;
    G->Save(Again);
    EXPECT_EQ(Again, Lines);
  }
}

TEST_F(ContactForceTest, ReaderDetails) {
  // Without f and f0 in the block the read geometry has neither.
  ASSERT_EQ(Read({"  with cfrc; name=\"r\"; type=PLANE_POINT; bd1=\"a\"; bd2=\"b\"; reverse=true;",
                  "ez= 1.;"}),
            bkEnd);
  TContFrc* F = Last();
  EXPECT_EQ(F->GetName(), "r");
  EXPECT_EQ(F->Geometry->f, "");
  EXPECT_EQ(F->Geometry->f0, "");
  EXPECT_EQ(F->Geometry->cstiff, "1E4");
  EXPECT_EQ(static_cast<TPlaneContact*>(F->Geometry.get())->Normal.z, 1);
  // An older text without "reverse": the bodies are exchanged.
  ASSERT_EQ(
      Read({"  with cfrc; type=z_circle; bd1=\"a\"; bd2=\"b\";", "zcircle_ex= 1.; z(x,y)=p1;"}),
      bkEnd);
  F = Last();
  EXPECT_EQ(F->Body1, B);
  EXPECT_EQ(F->Body2, A);
  auto* Z = static_cast<TContZCircle*>(F->Geometry.get());
  EXPECT_EQ(Z->CircleNormal.x, 1);
  EXPECT_EQ(Z->CircleNormal.z, 0);
  // Keys of another geometry are passed over; unknown keys stop the reader.
  EXPECT_EQ(Read({"  with cfrc; type=plane_point; zsr=1; reverse=true;"}), bkEnd);
  EXPECT_EQ(Read({"  with cfrc; type=plane_point; radius=1;"}), 0);
  // A surface in other names than p1 and p2 is error 12 with the text.
  MessageLog->clear();
  EXPECT_EQ(Read({"  with cfrc; type=z_sphere; z(x,y)=p1+(;"}), 0);
  EXPECT_FALSE(MessageLog->empty());
  // Close contact: the normal from the points when the block ends.
  ASSERT_EQ(
      Read({"  with cfrc; type=plane_point; reverse=true;", "closecontact=true; autonormal=true;",
            "points={ '0' '0' '0' '1' '0' '0' '1' '1' '0' };"}),
      bkEnd);
  auto* P = static_cast<TContPlanePoint*>(Last()->Geometry.get());
  EXPECT_EQ(P->Points.Count(), 3);
  EXPECT_NEAR(P->Normal.z, -1, 1e-15);
}

// Geometry keys written before "type" are kept for the geometry that the
// type makes: not emptied with f and f0, not cleared with the normals. A
// bad value among them stops the reader as it would after the type.
TEST_F(ContactForceTest, GeometryKeysBeforeTheTypeAreKept) {
  ASSERT_EQ(Read({"  with cfrc; name=\"e\"; cstiff=1E5; f=0.5; ez= 1.; clearance=0.002; "
                  "type=plane_point; bd1=\"a\"; bd2=\"b\"; reverse=true;",
                  "cdiss=800;"}),
            bkEnd);
  auto* P = dynamic_cast<TContPlanePoint*>(Last()->Geometry.get());
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->cstiff, "1E5");
  EXPECT_EQ(P->cdiss, "800");
  EXPECT_EQ(P->f, "0.5");
  EXPECT_EQ(P->f0, "");
  EXPECT_EQ(P->Normal.z, 1);
  EXPECT_EQ(P->clearance, "0.002");
  for (const char* Block :
       {"  with cfrc; ez=x1; type=plane_point;", "  with cfrc; z(x,y)=p1+(; type=z_sphere;"}) {
    SCOPED_TRACE(Block);
    MessageLog->clear();
    EXPECT_EQ(Read({Block}), 0);
    EXPECT_FALSE(MessageLog->empty());
  }
}

TEST_F(ContactForceTest, AutomaticParametersFromTheBodies) {
  A->SetKind(1);
  B->SetKind(1);
  A->BodyData->m = "2";
  B->BodyData->m = "5";
  TContFrc* F = NewContact(ContactType::SphereSphere);
  F->InitFromBodies();
  EXPECT_EQ(F->Geometry->cstiff, "1.78E5");
  EXPECT_EQ(F->Geometry->cdiss, "283");
  // The rate over the heavier mass is a 30 Hz contact.
  const double K = std::stod(F->Geometry->cstiff);
  EXPECT_NEAR(std::sqrt(K / 5) / (2 * M_PI), 30, 0.05);
  A->BodyData->m = "0";
  B->BodyData->m = "0";
  F->InitFromBodies();
  EXPECT_EQ(F->Geometry->cstiff, "9E7");
  EXPECT_EQ(F->Geometry->cdiss, "3E5");

  // Spheres of the pictures: an ellipsoid of the first body's picture.
  auto* G = new TInpGraphicObject(&M);
  M.GraphicObjects.Add(G);
  TGraphicElement* E = G->AddElement(gekEllipsoid);
  E->ParamsAs<IEldRec>()->abc = {"0.3", "0.3", "0.3"};
  E->Shift = {"0", "0.1", "0"};
  G->UpdateGeometry();
  A->SetGraphicIndex(0);
  F->InitFromBodies();
  auto* S = static_cast<TContSphereSphere*>(F->Geometry.get());
  EXPECT_EQ(S->s1r, "0.3");
  EXPECT_EQ(S->s1y, "0.1");
  EXPECT_DOUBLE_EQ(S->Sphere1Radius, 0.3);
  EXPECT_EQ(S->s2r, "0.5");  // the second body has no sphere
  TContFrc* PS = NewContact(ContactType::PlaneSphere);
  PS->InitFromBodies();
  EXPECT_EQ(static_cast<TContPlaneSphere*>(PS->Geometry.get())->sr, "0.3");
}

TEST_F(ContactForceTest, NormalVectorAndCopies) {
  B->Position = {0, 0, 1};
  B->Rotation = ElementaryRotation(1, M_PI / 2);
  TContFrc* F = NewContact(ContactType::PlaneSphere);
  auto* P = static_cast<TContPlaneSphere*>(F->Geometry.get());
  P->SetPointText(2, "1");
  TAVector* V = P->UpdateNormalVector();
  ASSERT_NE(V, nullptr);
  EXPECT_NEAR(V->Origin.z, 2, 1e-15);   // (0, 1, 0) turned about X onto Z, then shifted
  EXPECT_NEAR(V->Vector.y, -1, 1e-15);  // (0, 0, 1) turned onto -Y
  EXPECT_EQ(V->Color, 0x0000FF);
  EXPECT_TRUE(V->Visible);
  // Close contact carries the plane on the first body.
  TContFrc* Q = NewContact(ContactType::PlanePoint);
  auto* PP = static_cast<TContPlanePoint*>(Q->Geometry.get());
  EXPECT_EQ(PP->GetPlaneBody(), B);
  PP->SetCloseContact(true);
  EXPECT_EQ(PP->GetPlaneBody(), A);
  TContPlaneSphere Loose(&M);
  EXPECT_EQ(Loose.UpdateNormalVector(), nullptr);

  TContFrc Copy(&M);
  P->SetRadiusText("k/4");
  Copy.ElAssign(F, false);
  EXPECT_TRUE(Copy.Reversed);
  ASSERT_NE(Copy.Geometry, nullptr);
  EXPECT_EQ(Copy.Geometry->Force, &Copy);
  EXPECT_EQ(static_cast<TContPlaneSphere*>(Copy.Geometry.get())->sr, "k/4");
  std::string Report;
  EXPECT_EQ(Copy.ReplaceIdentifier("k", "m", Report), 1);
  EXPECT_EQ(static_cast<TContPlaneSphere*>(Copy.Geometry.get())->sr, "m/4");
}

}  // namespace
