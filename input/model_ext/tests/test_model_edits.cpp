// Structural edits on small models, checked on the objects and, where the
// edit must survive a save, on the description read back by the reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "elementbase/MessageLog.h"
#include "elementbase/tests/BaseTestSupport.h"
#include "foundation/Globals.h"
#include "graphics3d/elements/GraphicElement.h"
#include "input/model_ext/ModelEdits.h"
#include "input/model_ext/ModelWindows.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/LinearForces.h"
#include "model/ModelFile.h"
#include "model/Subsystems.h"
#include "model/Wheelsets.h"
#include "model/tests/ModelFileTestUtil.h"
#include "platform/Messages.h"

namespace fs = std::filesystem;

namespace {

// Each test builds its models after this setup, because the descriptions refer to Base0 by name
// and the tests compare with Base0 and External and read coordinates through BodyJointServices.
class ModelEditsTest : public LoggedBatchTest {
 protected:
  void SetUp() override {
    LoggedBatchTest::SetUp();
    CreateGlobalBodies();
    InstallJointServices();
    InstallConnectionElementHook();
  }
};

// Bodies b1, b2 on a chain of two rotational joints from Base0, and a
// generalized force on b2 measured in b2's axes.
const char* EditsChainText = R"(with main; version=30 ;
  type=mbs; eqtype = nonlinear; size=1;
$ Bodies
with body1; name="b1";
  m=1; ixx=1; iyy=1; izz=1;
with body2; name="b2";
  m=1; ixx=1; iyy=1; izz=1;
$ Joints
with joint1; name="j1"; type=rotat; bd1="Base0"; bd2="b1";
  with jnt1dof;
  e1z= 1.; e2z= 1.;
with joint2; name="j2"; type=rotat; bd1="b1"; bd2="b2";
  with jnt1dof;
  e1z= 1.; e2z= 1.;
with afrc1; name="push"; bd1="b2"; bd2="Base0"; bdref="b2";
with end;
)";

TBody* Body(const TVXSimpleObject& M, const std::string& Name) { return M.FindBody(Name); }
// The index counts from 0 while the description counts from 1: Joint(M, 1) is joint2, named "j2".
TJoint* Joint(const TVXSimpleObject& M, int i) { return static_cast<TJoint*>(M.Joints.Element(i)); }

// A failed ASSERT_TRUE leaves this helper only, not the calling test, so callers check the model
// they read before they use its elements.
void ReadBack(TVXSimpleObject& From, TVXSimpleObject& To) {
  ASSERT_TRUE(ReadText(&To, TextLines(DescriptionText(&From))));
}

TEST_F(ModelEditsTest, NamesAndBodyIndices) {
  TVXSimpleObject M(nullptr);
  ASSERT_TRUE(ReadText(&M, TextLines(EditsChainText)));
  // The two names differ in case on purpose: "body2" must block "Body2", so the next free name is
  // "Body3". A comparison that minds the case would give "Body2".
  M.Bodies.Element(0)->SetName("Body1");
  M.Bodies.Element(1)->SetName("body2");
  EXPECT_EQ(UniqueElementName(&M, ElementKind::Bodies, "Body"), "Body3");
  EXPECT_EQ(UniqueElementName(&M, ElementKind::Joints, "j"), "j3");

  TVXSimpleObject Other(nullptr);
  ASSERT_TRUE(ReadText(&Other, TextLines(EditsChainText)));
  // Bodies of the model count from 1, Base0 is 0 and External -1; null and a body of another model
  // both give -2.
  const struct {
    const TBody* B;
    int32_t Index;
  } Cases[] = {{nullptr, -2},
               {External, -1},
               {Base0, 0},
               {Body(M, "body2"), 2},
               {Body(Other, "b1"), -2}};  // another model's body is not the ground
  for (auto& C : Cases) EXPECT_EQ(BodyIndexOf(&M, C.B), C.Index);

  auto Names = GetElementNames(&M, ElementKind::Joints);
  ASSERT_EQ(Names.size(), 2u);
  EXPECT_EQ(Names[1].first, "j2");
  EXPECT_EQ(Names[1].second, M.Joints.Element(1));
  EXPECT_TRUE(CanDrag(&M));
  // Bodies and joints stay as they are; the object type alone turns the answer to false.
  M.SetType(1);
  EXPECT_FALSE(CanDrag(&M));
}

TEST_F(ModelEditsTest, DetachBodyClearsEveryReferenceAndSurvivesASave) {
  TVXSimpleObject M(nullptr);
  ASSERT_TRUE(ReadText(&M, TextLines(EditsChainText)));
  TBody* B2 = Body(M, "b2");
  auto* Push = static_cast<TAFrc*>(M.AFrcs.Element(0));
  // b2 is referred to in three ways here: as second body of j2, as first body of the force and as
  // its reference body.
  ASSERT_EQ(Push->RefBody, B2);
  DetachBody(&M, B2);
  EXPECT_EQ(Joint(M, 1)->Body1, Body(M, "b1"));
  EXPECT_EQ(Joint(M, 1)->Body2, nullptr);
  EXPECT_EQ(Push->Body1, nullptr);
  EXPECT_EQ(Push->Body2, Base0);
  // A detached end becomes null, but the reference body falls back to Base0.
  EXPECT_EQ(Push->RefBody, Base0);
  // Detaching clears references and leaves the body in the list. Deleting it first would leave j2
  // and the force pointing at a body the model no longer has.
  M.Bodies.Delete(M.Bodies.IndexOf(B2));
  M.UpdateLists(false);

  TVXSimpleObject R(nullptr);
  ReadBack(M, R);
  ASSERT_EQ(R.Bodies.Count(), 1);
  EXPECT_EQ(Joint(R, 0)->Body2, Body(R, "b1"));
  // The joint with an open end is saved and read back as such; it is not dropped.
  EXPECT_EQ(Joint(R, 1)->Body2, nullptr);
  EXPECT_EQ(static_cast<TAFrc*>(R.AFrcs.Element(0))->RefBody, Base0);
}

// A root joint to a body of an included sub-model, whose object is replaced
// by a copy: the quiet clear keeps the numbers and the rebind finds the
// copy's body; a connection whose body is gone is dropped.
TEST_F(ModelEditsTest, ClearAndRebindFollowAReplacedSubModel) {
  TVXSimpleObject M(nullptr);
  ASSERT_TRUE(ReadText(&M, TextLines(EditsChainText)));
  auto* H = new TSubsystem(&M);
  M.Subsystems.Add(H);
  H->SetKind(SubsystemKind::Included);
  auto* Old = new TBody(H->ModelObject());
  Old->SetName("s1");
  H->ModelObject()->Bodies.Add(Old);
  H->ModelObject()->UpdateLists(false);
  M.UpdateLists(false);
  TJoint* J2 = Joint(M, 1);
  J2->SetBody2(Old);
  // Taken now, because Old belongs to the object that is replaced below.
  const int32_t OldNumber = Old->Number;

  auto* Lost = new TBody(H->ModelObject());  // a body the copy will not have
  H->ModelObject()->Bodies.Add(Lost);
  auto* C = new TConnection();
  M.Connections.Add(C);
  C->SetElement(J2, &M);
  auto* P = new TVX3DOrientedPoint(Lost);
  C->SetPoint(P);
  // The test frees the point itself right after SetPoint, so the connection cannot rely on this
  // object later.
  delete P;
  C->BodyNumber = Lost->Number;

  // Has to come before the replacement, or J2 would keep a pointer into the released object.
  // Clearing for Old leaves the connection at Lost untouched.
  ClearBodyReferences(&M, Old);
  EXPECT_EQ(J2->Body2, nullptr);
  EXPECT_EQ(J2->Body2Code, OldNumber);
  EXPECT_EQ(M.Connections.Count(), 1);

  auto* Copy = new TMBSSubsystem(H);
  auto* New = new TBody(Copy);
  New->SetName("s1");
  // The same number that J2 kept in Body2Code, so the rebind has a counterpart to find.
  New->Number = OldNumber;
  Copy->Bodies.Add(New);
  Copy->UpdateLists(false);
  // Old and Lost must not be used from here on: reset lets go of the object that held them.
  H->Object.reset(Copy);
  // The model's lists reach into its sub-models, so they are renewed before the rebind looks for
  // bodies.
  M.UpdateLists(false);

  RebindBodies(&M, Copy);
  EXPECT_EQ(J2->Body2, New);
  EXPECT_EQ(J2->Body1, Body(M, "b1"));
  EXPECT_EQ(M.Connections.Count(), 0);
  // The joint must not keep a pointer to the point of the dropped connection.
  EXPECT_EQ(J2->ConnectionPoint, nullptr);
}

TEST_F(ModelEditsTest, InsertTemplateBodyBringsPictureJointAndPosition) {
  // The igrobj=1 counts pictures from 1, while GraphicIndex counts from 0; the inserted body
  // therefore ends with index 0 for the first picture of M.
  const std::string Template = R"(with main; version=30 ;
  type=mbs; eqtype = nonlinear; size=1;
with images;
  OBJECT;
    name="Box";
   BAR;
    box=0.2,0.2,0.2;
end;
$ Bodies
with body1; name="Box"; igrobj=1;
  m=2; ixx=1; iyy=1; izz=1;
with end;
)";
  TVXSimpleObject T(nullptr), M(nullptr), Empty(nullptr);
  ASSERT_TRUE(ReadText(&T, TextLines(Template)));
  ASSERT_TRUE(ReadText(&M, TextLines(EditsChainText)));
  // A template without bodies gives null and leaves the model as it was.
  EXPECT_EQ(InsertTemplateBody(&M, &Empty, {}), nullptr);
  EXPECT_EQ(M.Bodies.Count(), 2);

  TBody* B = InsertTemplateBody(&M, &T, {1, 2, 3});
  ASSERT_NE(B, nullptr);
  // A number is added even though "Box" itself is free in M; the next insertion gives "Box2".
  EXPECT_EQ(B->GetName(), "Box1");
  ASSERT_EQ(M.GraphicObjects.Count(), 1);
  EXPECT_EQ(B->GraphicIndex, 0);
  EXPECT_EQ(M.GraphicObjects.Object(0)->GetName(), "Box1");
  auto* J = dynamic_cast<TJoint*>(B->BodyJoint.get());
  ASSERT_NE(J, nullptr);
  EXPECT_EQ(J->Kind, JointType::SixDof);
  EXPECT_TRUE(J->IsBodyJoint);
  EXPECT_EQ(J->Body1, Base0);
  EXPECT_EQ(J->Body2, B);
  EXPECT_DOUBLE_EQ(J->GivenWeight, 10000);
  EXPECT_DOUBLE_EQ(B->Position.x, 1);
  EXPECT_DOUBLE_EQ(B->Position.y, 2);
  EXPECT_DOUBLE_EQ(B->Position.z, 3);
  EXPECT_TRUE(M.IsChanged);
  EXPECT_EQ(InsertTemplateBody(&M, &T, {})->GetName(), "Box2");

  TVXSimpleObject R(nullptr);
  ReadBack(M, R);
  // R knows only the written description, so the position has to come back through coordinates 1
  // to 3 of the body's own joint. Inserting at {1, 2, 3} makes each expected value equal to its
  // index k.
  TBody* RB = R.FindBody("Box1");
  ASSERT_NE(RB, nullptr);
  ASSERT_NE(RB->BodyJoint, nullptr);
  for (int k = 1; k <= 3; ++k)
    EXPECT_DOUBLE_EQ(BodyJointServices.GetInitial(RB->BodyJoint.get(), k), k);
  EXPECT_EQ(RB->GraphicIndex, 0);
}

// Batch mode answers the question with No; the Yes comes from a person.
TEST_F(ModelEditsTest, ChangeTypeAsksBeforeRemovingWheelsets) {
  for (bool Yes : {false, true}) {
    BatchMode = Yes ? 0 : 1;
    SCOPED_TRACE(Yes);
    TVXSimpleObject M(nullptr);
    ASSERT_TRUE(LoadModel(&M, fs::path(VX_SOURCE_ROOT) / "examples" / "all_families"));
    ASSERT_EQ(M.Subsystems.Count(), 1);
    TBody* Axle = M.FindBody("wheelset.axle");
    ASSERT_NE(Axle, nullptr);
    // A joint from a body of the main model into the wheelset: the reference that must be cleared
    // when the sub-model goes, and kept when the answer is No.
    auto* J = new TJoint(&M);
    M.Joints.Add(J);
    J->SetBody1(M.FindBody("block"));
    J->SetBody2(Axle);
    M.UpdateLists(false);
    // SetType sets the type without asking and leaves the wheelset in place, which gives
    // ChangeType something to ask about.
    M.SetType(1);
    // Queued before the call, because the question is asked and answered inside ChangeType.
    if (Yes) QueueSilentAnswer(mrYes);
    EXPECT_EQ(ChangeType(&M, 0), Yes);
    EXPECT_EQ(M.ObjectType, Yes ? 0 : 1);
    EXPECT_EQ(M.Subsystems.Count(), Yes ? 0 : 1);
    EXPECT_EQ(J->Body2, Yes ? nullptr : Axle);
    // In batch mode the unanswered question leaves its trace in the message log.
    if (!Yes) {
      EXPECT_FALSE(MessageLog->empty());
    }
  }
}

}  // namespace

namespace {

// A wheelset sub-model in a plain model, switched through its designs and
// saved and read back after each switch.
TEST_F(ModelEditsTest, WheelsetDesignsSwitchAndSurviveASave) {
  TVXSimpleObject M(nullptr);
  auto* H = new TSubsystem(&M);
  M.Subsystems.Add(H);
  H->SetName("ws");
  H->SetKind(SubsystemKind::Wheelset);
  auto* W = dynamic_cast<TRailWheelNew*>(H->AnyModel());
  ASSERT_NE(W, nullptr);

  // Type 1 divides the wheelset into two bodies in a chain: J carries "WSet" from Base0, and JR
  // carries "WSetRotat" from "WSet".
  ASSERT_TRUE(SetWheelsetType(W, 1));
  ASSERT_EQ(W->Bodies.Count(), 2);
  ASSERT_EQ(W->Joints.Count(), 2);
  auto* B = static_cast<TBody*>(W->Bodies.Element(0));
  auto* R = static_cast<TBody*>(W->Bodies.Element(1));
  EXPECT_EQ(B->GetName(), "WSet");
  EXPECT_EQ(B->Kind, 2);
  EXPECT_EQ(B->BodyData->m, "1500");
  EXPECT_EQ(R->GetName(), "WSetRotat");
  EXPECT_EQ(R->Kind, 3);
  EXPECT_EQ(R->BodyData->iyy, "300");
  EXPECT_FALSE(B->Deletable);
  auto* J = static_cast<TJoint*>(W->Joints.Element(0));
  auto* JR = static_cast<TJoint*>(W->Joints.Element(1));
  EXPECT_EQ(J->Body1, Base0);
  EXPECT_EQ(J->Body2, B);
  EXPECT_EQ(J->Chain()->FreeCount(), 5);  // the turn about the axle is the rotating body's
  EXPECT_EQ(JR->Body1, B);
  EXPECT_EQ(JR->Body2, R);
  // M has no bodies of its own; AllBodies counts those of the sub-model.
  EXPECT_EQ(M.AllBodies.Count(), 2);
  {
    TVXSimpleObject Back(nullptr);
    ReadBack(M, Back);
    auto Subs = Back.SubsystemObjects();
    ASSERT_EQ(Subs.size(), 1u);
    ASSERT_EQ(Subs[0].first->Bodies.Count(), 2);
    EXPECT_EQ(static_cast<TBody*>(Subs[0].first->Bodies.Element(1))->Kind, 3);
    EXPECT_EQ(Subs[0].first->Joints.Count(), 2);
  }

  // The picture sits on the rotating body; going back to the simplified
  // design hands it to the wheelset body with the rotating body's iyy.
  R->SetGraphicIndex(0);
  // Differs from the 300 that the switch to type 1 set, so the 250 found on B afterwards can only
  // come from the rotating body.
  R->BodyData->iyy = "250";
  M.UpdateLists(false);
  // B stays the same object through the switch, while the second body and joint are removed, so R
  // and JR must not be used after this call.
  ASSERT_TRUE(SetWheelsetType(W, 0));
  ASSERT_EQ(W->Bodies.Count(), 1);
  ASSERT_EQ(W->Joints.Count(), 1);
  EXPECT_EQ(B->GraphicIndex, 0);
  EXPECT_EQ(B->BodyData->iyy, "250");
  EXPECT_EQ(M.AllBodies.Count(), 1);
  EXPECT_EQ(W->WheelsetType, 0);

  // A simplified design that lost its body cannot be switched back.
  W->Bodies.Delete(0);
  ASSERT_TRUE(SetWheelsetType(W, 1) == false);
  EXPECT_EQ(W->WheelsetType, 0);
  // Set by hand, without the bodies that belong to the type, to reach the refusal in the other
  // direction. A refused switch leaves WheelsetType as it was.
  W->WheelsetType = 1;
  EXPECT_FALSE(SetWheelsetType(W, 0));
  EXPECT_EQ(W->WheelsetType, 1);
}

}  // namespace

namespace {

// The lookup test compares addresses only, so the window needs no behaviour; the empty override
// makes the class one that can be created.
class TStubWindow : public TModelWindowLink {
 public:
  void SetTabControlMultiLine(bool) override {}
};

TEST_F(ModelEditsTest, WindowLookupMatricesAndDensity) {
  TVXSimpleObject A(nullptr), B(nullptr);
  TStubWindow WA, WB;
  // The two lists run in parallel: a model's window stands at the model's own position, so &B
  // leads to &WB.
  OpenModels = {&A, &B};
  ModelWindows = {&WA, &WB};
  EXPECT_EQ(GetModelWizard(&B), &WB);
  TVXSimpleObject C(nullptr);
  EXPECT_EQ(GetModelWizard(&C), nullptr);
  ModelWindows.pop_back();  // the lists out of step: no answer
  EXPECT_EQ(GetModelWizard(&A), nullptr);
  // Both globals hold addresses of local objects and must be emptied before these go out of scope.
  OpenModels.clear();
  ModelWindows.clear();

  TLFrc F(&A);
  EXPECT_TRUE(MatrixIsEmpty(&F, 1));
  // An entry of blanks counts as empty, whereas " k " does not. Matrix number 1 is C, so filling
  // C[2][4] leaves the answer for number 2 unchanged.
  F.C[5][5] = "  ";
  EXPECT_TRUE(MatrixIsEmpty(&F, 1));
  F.C[2][4] = " k ";
  EXPECT_FALSE(MatrixIsEmpty(&F, 1));
  EXPECT_TRUE(MatrixIsEmpty(&F, 2));

  TInpGraphicObject G(&A);
  EXPECT_FALSE(HasDensity(&G));
  G.Elements.push_back(std::make_unique<TGraphicElement>(&G));
  // An element whose density was not set does not count, but one element with a density is enough,
  // even behind others without.
  EXPECT_FALSE(HasDensity(&G));
  G.Elements.push_back(std::make_unique<TGraphicElement>(&G));
  G.Elements.back()->Density = 7800;
  EXPECT_TRUE(HasDensity(&G));
}

}  // namespace
