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
    Back->f0 = "x";  // the block gives no f0: the reader leaves what is there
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
  const TStrings Expected = {"    f=0.25; f0=0.3; cstiff=1E4; cdiss=100; ", "    ez= 1.; ", "    points={",
                             "      '0' '0.1' 'z1' ", "    };"};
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
  ASSERT_TRUE(ReadGeometryLines(P, {"clearence=0.002; limitangle=90; planelimited=TRUE; unilateral=no;"}, Rec));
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
