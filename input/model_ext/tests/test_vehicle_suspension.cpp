// Vehicle suspensions: description keys and their round trip, the installed
// templates, connections and the identifiers that the geometry feeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "elementbase/tests/BaseTestSupport.h"
#include "foundation/Globals.h"
#include "foundation/Identifiers.h"
#include "input/model_ext/VehicleSuspension.h"
#include "input/model_ext/tests/SuspensionTestSupport.h"
#include "model/BiLink.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/ModelFile.h"
#include "model/ModelServices.h"
#include "model/tests/ModelFileTestUtil.h"

namespace {

const char* const CarText = R"(with main; version=30 ;
  type=mbs; eqtype = nonlinear; size=1;
$ Bodies
with body1; name="frame";
  m=100; ixx=1; iyy=1; izz=1;
with body2; name="arm";
  m=1; ixx=1; iyy=1; izz=1;
$ Joints
with joint1; name="float"; type=6dof; bd1="Base0"; bd2="frame";
  with jnt6dof;
  angles=Cardan(123);
  x0=0.5;
  y0=-0.25;
  z0=0.75;
  angle1=0;
  angle2=0;
  angle3=0;
with end;
)";

class SuspensionTest : public LoggedBatchTest {
 protected:
  void SetUp() override {
    LoggedBatchTest::SetUp();
    Suspension.Install();
    ASSERT_TRUE(ReadText(&Car, TextLines(CarText)));
    // The root model's frame is the global one.
    Car.Position = TVector3();
    Car.Rotation = TMatrix3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  }
  void TearDown() override {
    Suspension.Restore();
    LoggedBatchTest::TearDown();
  }

  // A suspension "front" held by the car model.
  static TVehicleSuspension* AddSuspension(TVXSimpleObject& M, uint8_t Type) {
    return ::AddSuspension(M, "front", Type);
  }
  static TStrings Description(TVXSimpleObject& M) {
    TStrings L;
    SaveDescription(&M, L);
    return L;
  }
  static size_t Find(const TStrings& L, const std::string& Text) {
    return size_t(std::find(L.begin(), L.end(), Text) - L.begin());
  }
  static double Ident(TVXObject* M, const std::string& Name) {
    TIdentifier* I = M->Identifiers->FindByName(Name);
    EXPECT_NE(I, nullptr) << Name;
    return I != nullptr ? I->GetValue() : NAN;
  }

  TVXSimpleObject Car{nullptr};
  TSuspensionInstall Suspension;
};

TEST_F(SuspensionTest, NewSuspensionWritesTenTireValuesAndNoDesign) {
  TVehicleSuspension* S = AddSuspension(Car, SuspensionType::None);
  ASSERT_NE(S, nullptr);
  const TStrings L = Description(Car);
  const size_t T = Find(L, "      tireparam={");
  ASSERT_LT(T + 11, L.size());
  const char* const Values[10] = {"0.33", "0.2", "0.25", "0.15", "1.6", "0", "0", "0", "0", "0"};
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(L[T + 1 + i], std::string("      ") + Values[i] + ",");
  EXPECT_EQ(L[T + 11], "      };");
  for (const std::string& Line : L) {
    EXPECT_EQ(Line.find("susptype"), std::string::npos);
    EXPECT_EQ(Line.find("geometry"), std::string::npos);
  }
  // A suspension saved as a description of its own has none of these keys.
  TStrings Own;
  S->Save(Own);
  EXPECT_EQ(Find(Own, "    tireparam={"), Own.size());
}

TEST_F(SuspensionTest, DoubleWishboneRoundTripKeepsEveryValue) {
  TVehicleSuspension* S = AddSuspension(Car, SuspensionType::DoubleWishbone);
  ASSERT_NE(S, nullptr);
  ASSERT_TRUE(S->Geometry);
  ASSERT_EQ(S->Bodies.Count(), 8);
  const double Typed[10] = {0.318734562198713, 0.2, 0.2456, 0.15, 1.5875, 7, 8.25, 0, -1e-7, 9};
  for (int32_t i = 0; i < 10; ++i) S->SetTireParam(i, Typed[i]);
  ASSERT_TRUE(S->Geometry->SetCoordinate(2, 2, "0.5*wheelbasey-0.2"));
  ASSERT_TRUE(S->Geometry->SetCoordinate(7, 3, "not(an expression"));
  const TStrings First = Description(Car);

  TVXSimpleObject Copy(nullptr);
  ASSERT_TRUE(ReadText(&Copy, First));
  ASSERT_EQ(Copy.Subsystems.Count(), 1);
  auto* C = dynamic_cast<TVehicleSuspension*>(Copy.Subsystems.Element(0)->GetHeldObject());
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->SuspType, SuspensionType::DoubleWishbone);
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(C->TireParam(i), Typed[i]) << i;
  ASSERT_TRUE(C->Geometry);
  for (int32_t p = 0; p < S->Geometry->PointCount(); ++p)
    for (int32_t a = 1; a <= 3; ++a)
      EXPECT_EQ(C->Geometry->GetCoordinate(p, a), S->Geometry->GetCoordinate(p, a));
  // The point was evaluated over the sub-model's identifiers once they were read.
  TVector3 U3;
  C->Geometry->GetPointValue(2, U3);
  EXPECT_NEAR(U3.y, 0.5 * C->TireParam(4) - 0.2, 1e-12);
  EXPECT_EQ(Description(Copy), First);
}

// Attachments to bodies of the carrying model are written with the car's
// name in front ("car.frame") inside the sub-model, whose text comes before
// the car's own bodies: they come back once the whole file is read, also
// when the car has been renamed (a model folder copied under another name).
TEST_F(SuspensionTest, AttachmentsToTheCarReadBack) {
  Car.SetName("car");
  for (uint8_t Type : {SuspensionType::DoubleWishbone, SuspensionType::LiveAxle4Link}) {
    SCOPED_TRACE(int(Type));
    Car.Subsystems.Clear();
    TVehicleSuspension* S = AddSuspension(Car, Type);
    ASSERT_NE(S, nullptr);
    TBody* Frame = Car.FindBody("frame");
    TBody* Arm = Car.FindBody("arm");
    for (int32_t c = 1; c <= 4; ++c) S->SetAttachedBody(c, c % 2 == 1 ? Frame : Arm);
    S->SetAttachedBody(5, Frame);
    const TStrings First = Description(Car);
    EXPECT_NE(Find(First, "with joint1; name=\"float\"; type=6dof; bd1=\"Base0\"; bd2=\"frame\"; "),
              First.size());
    for (const char* Name : {"car", "other"}) {
      TVXSimpleObject Copy(nullptr);
      Copy.SetName(Name);
      ASSERT_TRUE(ReadText(&Copy, First));
      auto* C = dynamic_cast<TVehicleSuspension*>(Copy.Subsystems.Element(0)->GetHeldObject());
      ASSERT_NE(C, nullptr);
      TBody* CopyFrame = Copy.FindBody("frame");
      TBody* CopyArm = Copy.FindBody("arm");
      ASSERT_NE(CopyFrame, nullptr);
      for (int32_t c = 1; c <= 4; ++c)
        EXPECT_EQ(C->GetAttachedBody(c), c % 2 == 1 ? CopyFrame : CopyArm) << Name << c;
      EXPECT_EQ(C->GetAttachedBody(5), CopyFrame) << Name;
      // The template's own ends stay on the template's bodies.
      for (int32_t c = 6; c <= 12; ++c)
        EXPECT_EQ(C->FullNameOrNone(C->GetAttachedBody(c)),
                  S->FullNameOrNone(S->GetAttachedBody(c)))
            << Name << c;
      Copy.SetName("car");
      EXPECT_EQ(Description(Copy), First) << Name;
    }
  }
}

TEST_F(SuspensionTest, KeysOfTheBlock) {
  TVehicleSuspension* S = AddSuspension(Car, SuspensionType::None);
  ASSERT_NE(S, nullptr);
  // Geometry before the type: refused, so the block's own keys get it.
  EXPECT_FALSE(S->ReadParam("geometry", "{1,2,3,}"));
  EXPECT_TRUE(S->ReadParam("suspposition", "anything"));
  EXPECT_TRUE(S->ReadParam("susptype", "unknown"));
  EXPECT_FALSE(S->Geometry);
  EXPECT_FALSE(S->ReadParam("colour", "red"));

  EXPECT_TRUE(S->ReadParam("tireparam", "{1, x, 3}"));
  EXPECT_EQ(S->TireParam(0), 1);
  EXPECT_EQ(S->TireParam(1), 0.2);
  EXPECT_EQ(S->TireParam(2), 3);

  EXPECT_TRUE(S->ReadParam("susptype", "dblwishbone"));
  ASSERT_TRUE(S->Geometry);
  std::string List = "{";
  for (int i = 0; i < 40; ++i) List += std::to_string(i) + ",";
  EXPECT_TRUE(S->ReadParam("geometry", List + "}"));
  EXPECT_EQ(S->Geometry->GetCoordinate(0, 1), "0");
  EXPECT_EQ(S->Geometry->GetCoordinate(9, 3), "29");
  EXPECT_EQ(S->Geometry->PointCount(), 10);

  // Texts that would break the list are refused; the old text stays.
  for (const char* Bad : {"1,2", "a;b", "{1", "2}"}) {
    EXPECT_FALSE(S->Geometry->SetCoordinate(0, 1, Bad)) << Bad;
    EXPECT_EQ(S->Geometry->GetCoordinate(0, 1), "0");
  }
  // Outside the table: no access, no change.
  EXPECT_FALSE(S->Geometry->SetCoordinate(10, 1, "1"));
  EXPECT_EQ(S->Geometry->GetCoordinate(-1, 1), "");
  S->SetTireParam(10, 5);
  EXPECT_EQ(S->TireParamValue(10), 0);
  EXPECT_EQ(S->GetAttachedBody(13), nullptr);

  // The same type again starts from the default points.
  S->SetSuspType(SuspensionType::DoubleWishbone);
  EXPECT_EQ(S->Geometry->GetCoordinate(0, 1), "0.1325");
  EXPECT_EQ(S->Geometry->GetCoordinate(0, 3), "0.1298");
  EXPECT_EQ(S->Geometry->GetCoordinate(3, 3), "-0.12974");
  EXPECT_EQ(S->Geometry->GetCoordinate(9, 3), "0.36472");
}

TEST_F(SuspensionTest, TemplatesFitTheirTables) {
  for (uint8_t Type : {SuspensionType::DoubleWishbone, SuspensionType::LiveAxle4Link}) {
    TVXSimpleObject M(nullptr);
    ASSERT_TRUE(ReadText(&M, TextLines(CarText)));
    TVehicleSuspension* S = AddSuspension(M, Type);
    ASSERT_NE(S, nullptr);
    SCOPED_TRACE(int(Type));
    EXPECT_GE(S->Joints.Count(), Type == SuspensionType::DoubleWishbone ? 12 : 7);
    EXPECT_GE(S->Bodies.Count(), Type == SuspensionType::DoubleWishbone ? 8 : 1);
    EXPECT_EQ(S->BFrcs.Count(), 4);
    EXPECT_EQ(S->GetName(), "front");
    ASSERT_GE(S->GraphicObjects.Count(), 2);
    for (int32_t g = 0; g < 2; ++g) {
      TInpGraphicObject* O = S->GraphicObjects.Object(g);
      ASSERT_GE(O->Elements.size(), 2u);
      EXPECT_NE(O->Elements[0]->ParamsAs<IprfRec>(), nullptr);
      EXPECT_NE(O->Elements[1]->ParamsAs<ICylRec>(), nullptr);
    }
    // Every identifier an action writes exists in the template.
    std::vector<std::string> Names = {"wheelbasey"};
    for (auto& A : S->Geometry->Actions)
      for (const std::string& N : A->Names)
        if (!N.empty()) Names.push_back(N);
    for (const std::string& N : Names) EXPECT_NE(S->Identifiers->FindByName(N), nullptr) << N;
    // A connected template reads its chassis ends as the ground.
    for (int32_t c = 1; c <= (Type == SuspensionType::DoubleWishbone ? 12 : 8); ++c)
      EXPECT_NE(S->GetAttachedBody(c), nullptr) << c;
  }
}

TEST_F(SuspensionTest, ConnectionsAndRecalculateFeedTheIdentifiers) {
  TVehicleSuspension* S = AddSuspension(Car, SuspensionType::DoubleWishbone);
  ASSERT_NE(S, nullptr);
  TBody* Frame = Car.FindBody("frame");
  ASSERT_NE(Frame, nullptr);
  S->SetTireParam(4, 1.7);
  EXPECT_DOUBLE_EQ(Ident(S, "wheelbasey"), 1.7);

  // Connections 1-4 (the chassis ends of the wishbone pivots) on the frame,
  // so that the frame's own joint is the only way to the ground.
  for (int32_t c = 4; c >= 1; --c) S->SetAttachedBody(c, Frame);
  EXPECT_EQ(S->GetAttachedBody(1), Frame);
  EXPECT_EQ(dynamic_cast<TBiLinkElement*>(S->Joints.Element(8))->Body1, Frame);
  // The frame is placed by its joint; the actions carry U2 into its axes.
  S->Geometry->Recalculate();
  EXPECT_NEAR(Frame->Position.x, 0.5, 1e-12);
  EXPECT_NEAR(Frame->Position.z, 0.75, 1e-12);
  TVector3 U2;
  S->Geometry->GetPointValue(1, U2);
  // Frame and sub-model unturned: U2 taken relative to the frame's origin.
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(Ident(S, std::string("u2") + char('x' + i)),
                U2[i] + S->Position[i] - Frame->Position[i], 1e-12);
  EXPECT_GT(std::fabs(Ident(S, "u2x") - U2.x), 0.1);  // really turned and shifted

  // The upper axis from U2 to U1: along +x by default, then turned.
  EXPECT_NEAR(Ident(S, "gamma_up"), 0, 1e-12);
  EXPECT_NEAR(Ident(S, "beta_up"), 0, 1e-12);
  ASSERT_TRUE(S->Geometry->SetCoordinate(0, 2, "0.4"));
  ASSERT_TRUE(S->Geometry->SetCoordinate(0, 3, "0.2298"));
  S->Geometry->Recalculate();
  const double dx = 0.265, dy = 0.1, dz = 0.1, n = std::sqrt(dx * dx + dy * dy + dz * dz);
  EXPECT_NEAR(Ident(S, "gamma_up"), std::atan(dy / dx), 1e-12);
  EXPECT_NEAR(Ident(S, "beta_up"), -std::asin(dz / n), 1e-12);
  // The x of U1 in the upper wishbone's frame (template body 4, placed
  // through the pivot that the identifiers themselves move).
  TBody* W = dynamic_cast<TBody*>(S->Bodies.Element(4));
  ASSERT_NE(W, nullptr);
  EXPECT_NEAR(Ident(S, "wup2x"), 0.1325 + S->Position.x - W->Position.x, 1e-12);
  EXPECT_NEAR(W->Position.x, 0.5, 1e-12);

  // A coordinate that does not evaluate is kept, and its point is not pushed.
  const double Before = Ident(S, "blz");
  ASSERT_TRUE(S->Geometry->SetCoordinate(7, 3, "2*"));
  EXPECT_EQ(S->Geometry->GetCoordinate(7, 3), "2*");
  S->Geometry->Recalculate();
  EXPECT_EQ(Ident(S, "blz"), Before);

  // Connection 7 to the car's body at place 5 or 7 moves force 3's first end
  // to the template's body of that number; the car has only two bodies, so
  // nothing moves here.
  TBody* Arm = Car.FindBody("arm");
  S->SetAttachedBody(7, Arm);
  EXPECT_EQ(dynamic_cast<TBiLinkElement*>(S->BFrcs.Element(2))->Body1, Arm);
  EXPECT_NE(dynamic_cast<TBiLinkElement*>(S->BFrcs.Element(3))->Body1, Arm);
}

TEST_F(SuspensionTest, TireValuesReshapeBothWheels) {
  TVehicleSuspension* S = AddSuspension(Car, SuspensionType::LiveAxle4Link);
  ASSERT_NE(S, nullptr);
  S->TireParams = {0.35, 0.22, 0.27, 0.17, 1.5, 0, 0, 0, 0, 0};
  S->ApplyTireParams();
  for (int32_t g = 0; g < 2; ++g) {
    TInpGraphicObject* O = S->GraphicObjects.Object(g);
    const IprfRec* Tire = O->Elements[0]->ParamsAs<IprfRec>();
    EXPECT_DOUBLE_EQ(Tire->pscalex, 0.27);
    EXPECT_DOUBLE_EQ(Tire->pscaley, 0.35 - 0.22);
    EXPECT_DOUBLE_EQ(Tire->ascalex, 0.35 - 0.13 / 2);
    EXPECT_DOUBLE_EQ(Tire->ascaley, Tire->ascalex);
    const ICylRec* Rim = O->Elements[1]->ParamsAs<ICylRec>();
    EXPECT_EQ(Rim->h, "0.17");
    EXPECT_EQ(Rim->r1, "0.22");
    EXPECT_EQ(Rim->r2, "0.22");
    EXPECT_EQ(O->Elements[1]->Shift[1], "0.17*0.5");
  }
  EXPECT_DOUBLE_EQ(Ident(S, "wheelbasey"), 1.5);
}

TEST_F(SuspensionTest, MissingTemplateLeavesTheSubModel) {
  InstallRoot = (std::filesystem::path(VX_SOURCE_ROOT) / "no-such-install").string();
  TVehicleSuspension* S = AddSuspension(Car, SuspensionType::DoubleWishbone);
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->Bodies.Count(), 0);
  EXPECT_EQ(S->GetAttachedBody(1), nullptr);     // too few joints: none
  S->SetAttachedBody(1, Car.FindBody("frame"));  // and nothing to write
  EXPECT_EQ(S->GetAttachedBody(1), nullptr);
}

TEST_F(SuspensionTest, SimulatorReadsAModelHoldingASuspension) {
  ASSERT_NE(AddSuspension(Car, SuspensionType::DoubleWishbone), nullptr);
  const TStrings Text = Description(Car);
  // VxSimul has no suspension class: the sub-model reads as an included one.
  Suspension.Restore();
  ProgramKind = 0;
  TVXSimpleObject Sim(nullptr);
  ASSERT_TRUE(ReadText(&Sim, Text));
  ASSERT_EQ(Sim.Subsystems.Count(), 1);
  auto* H = dynamic_cast<TSubsystem*>(Sim.Subsystems.Element(0));
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(H->Kind, SubsystemKind::Suspension);
  TMBSSubsystem* M = H->ModelObject();
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(dynamic_cast<TVehicleSuspension*>(M), nullptr);
  EXPECT_EQ(M->Bodies.Count(), 8);
  EXPECT_EQ(M->Joints.Count(), 12);
  EXPECT_EQ(Sim.AllBodies.Count(), 10);
}

}  // namespace
