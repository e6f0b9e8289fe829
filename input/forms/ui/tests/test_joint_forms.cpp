// The joints page over a copy of all_families: the type switch, default
// names, attachment points, axis vectors, the one- and six-degree, rod and
// quaternion forms and the generalized joint's chain, each edit written
// back through input.dat and every refusal leaving the file as it was.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include "foundation/ui/tests/ScreenShots.h"

#include <cmath>
#include <filesystem>
#include <memory>

#include "foundation/LangTable.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "input/forms/ui/BFLFrm.h"
#include "input/forms/ui/BFrcLawFrms.h"
#include "input/forms/ui/ETTTFRM.h"
#include "input/forms/ui/FictFrm.h"
#include "input/forms/ui/GJntFrm.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/forms/ui/J1dofFrm.h"
#include "input/forms/ui/J6dofFrm.h"
#include "input/forms/ui/JointFrm.h"
#include "input/forms/ui/LawForms.h"
#include "input/forms/ui/RCForm.h"
#include "input/forms/ui/RodFrm.h"
#include "input/forms/ui/TcFrm.h"
#include "input/forms/ui/TimeFrm.h"
#include "input/forms/ui/TvRvFrm.h"
#include "input/forms/ui/tests/ModelWindowFixture.h"
#include "input/model_ext/ModelWindows.h"
#include "model/Body.h"
#include "model/Joints.h"
#include "model/ModelServices.h"
#include "model/Points.h"
#include "model/SpecialJoints.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"

namespace fs = std::filesystem;

// Drives the joints page of a model window the way a user would, then compares the joint data, the
// page's widgets and the text of input.dat. Open builds the window and form and takes a baseline;
// a test then shows a joint, sets widgets, calls the handlers directly and looks at what the model
// or the saved file holds. Reopen replaces window, form and model, so pointers fetched before it
// must be fetched again. The answer to questions is set in advance and stays in force until set
// again. The tests of generalized joints start from a second fixture that first turns the joint
// pivot into one.
class JointFormTest : public TModelWindowFixture {
 protected:
  void SetUp() override {
    TModelWindowFixture::SetUp();
    PlaceExample("all_families");
    Open();
  }
  void Open() {
    OpenModelWindow("Joints");
    Form = new TJointForm(Window);
    Form->PopupPickMenu = false;
    Form->SetElementList(&Model->Joints);
    // Taken last, after the list is shown, so that later comparisons start from the page already
    // loaded and measure a test's own edits.
    SaveBaseline();
  }
  // The form was built on Window and is deleted before the window is closed. Nulling the pointer
  // makes a further delete harmless if no new form has been made in between.
  void Close() {
    delete Form;
    Form = nullptr;
    CloseModelWindow();
  }
  // Brings the page up again from the file. Edits have to be saved before the call, as nothing
  // here saves them. The silent answer is Yes afterwards, so a test that needs Cancel has to set
  // it again.
  void Reopen() {
    Close();
    SetSilentAnswer(mrYes);
    Open();
  }
  void TearDown() override {
    Close();
    TModelWindowFixture::TearDown();
  }
  TJoint* JointNamed(const std::string& Name) { return Named<TJoint>(Model->Joints, Name); }
  // Shows the joint of that name and returns its detail form.
  template <class T>
  T* Show(const std::string& Name) {
    TJoint* J = JointNamed(Name);
    EXPECT_NE(J, nullptr) << Name;
    Form->SelectElementAt(Model->Joints.IndexOf(J));
    EXPECT_EQ(Form->CurrentData, J);
    // The template argument is itself a check: a detail form of another class gives null here and
    // a recorded failure naming the joint. The test is not stopped, so the caller receives that
    // null.
    auto* D = dynamic_cast<T*>(Form->DetailForm);
    EXPECT_NE(D, nullptr) << Name;
    return D;
  }
  // The JointType value doubles as the combo's row, so the order of the items has to match the
  // constants. Qt emits activated only for a user's own choice, hence the direct call of the
  // handler.
  void ChooseType(int32_t Type) {
    Form->cbElementType->setCurrentIndex(Type);
    Form->cbElementTypeChange();
  }
  // Setting a spin box and confirming it are separate steps: for the fields that use this helper
  // the model takes the value at SpinEditExit, which stands for leaving the field.
  static void Commit(TDataForm* F, QDoubleSpinBox* S, double V) {
    S->setValue(V);
    F->SpinEditExit(S);
  }
  // Saves the model as it now is before comparing, so a change made only in memory is caught too.
  // Saved is the baseline from Open unless a test has replaced it; after an accepted edit it must
  // be renewed first, or that edit would fail the comparison.
  void ExpectFileUnchanged() {
    EXPECT_TRUE(Model->SaveModel());
    EXPECT_EQ(ReadText(Folder / "input.dat"), Saved);
  }
  TJointForm* Form = nullptr;
};

TEST_F(JointFormTest, EachJointTypeGetsItsDetailFormAndWeightRow) {
  EXPECT_NE(Show<TJoint1DOFForm>("slide"), nullptr);
  EXPECT_TRUE(Form->WeightShown());
  EXPECT_FALSE(Form->cbElementGO->isEnabled());
  EXPECT_NE(Show<TSixDofJointForm>("track"), nullptr);
  // "Стержень" hides the weight row and enables the graphic object;
  // "Вращательный" shows the row again.
  SetSilentAnswer(mrYes);
  // The current joint is still track, so track itself becomes a rod and then a rotational joint.
  // The weight row and the graphic object combo are expected to switch in opposite directions each
  // time.
  ChooseType(JointType::Rod);
  EXPECT_NE(dynamic_cast<TRodForm*>(Form->DetailForm), nullptr);
  EXPECT_FALSE(Form->WeightShown());
  EXPECT_TRUE(Form->cbElementGO->isEnabled());
  ChooseType(JointType::Rotat);
  EXPECT_NE(dynamic_cast<TJoint1DOFForm*>(Form->DetailForm), nullptr);
  EXPECT_TRUE(Form->WeightShown());
  EXPECT_FALSE(Form->cbElementGO->isEnabled());
  // A joint type only read from a description has no detail form.
  TJoint* Track = JointNamed("track");
  Track->SetKind(JointType::Spher);
  // SetKind changed the joint without the page knowing. Going to another joint and back makes the
  // page choose the detail form again from the new kind.
  Form->SelectElementAt(0);
  Form->SelectElementAt(Model->Joints.IndexOf(Track));
  EXPECT_EQ(Form->DetailForm, nullptr);
  EXPECT_TRUE(Form->WeightShown());
}

TEST_F(JointFormTest, TypeSwitchAsksFirstAndCancelChangesNothing) {
  Show<TJoint1DOFForm>("slide");
  auto* Before = Form->DetailForm;
  SetSilentAnswer(mrCancel);
  ChooseType(JointType::SixDof);
  // The handler runs after the combo already shows the new type, so on Cancel it has to put the
  // old row back as well as leave the joint and its detail form alone.
  EXPECT_EQ(Form->cbElementType->currentIndex(), JointType::Transl);
  EXPECT_EQ(Form->DetailForm, Before);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{LoadString(720)});
  ExpectFileUnchanged();
  // Yes: the joint becomes a six-degree joint, written as such.
  SetSilentAnswer(mrYes);
  ChooseType(JointType::SixDof);
  EXPECT_NE(dynamic_cast<TSixDofJointForm*>(Form->DetailForm), nullptr);
  const auto Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "name=\"slide\"; type=6dof;"))
      << ::testing::PrintToString(Changed);
  EXPECT_TRUE(AnyLineHas(Changed, "with jnt6dof;"));
  // Lines of a neighbouring joint must not appear in the difference: the switch rewrites slide
  // only.
  EXPECT_FALSE(AnyLineHas(Changed, "name=\"pivot\""));
}

TEST_F(JointFormTest, WeightIsWrittenOnEveryChange) {
  Show<TJoint1DOFForm>("pivot");
  // No exit call follows: unlike the fields that go through Commit, the weight reaches the joint
  // as soon as the value changes.
  Form->seJointWeight->setValue(50);
  EXPECT_EQ(JointNamed("pivot")->GivenWeight, 50);
  const auto Changed = SaveAndDiff();
  // Name, type, bodies and weight share one line of the file, so a weight edit alters exactly one
  // line.
  ASSERT_EQ(Changed.size(), 1u) << ::testing::PrintToString(Changed);
  EXPECT_NE(Changed[0].find("name=\"pivot\"; type=rotat; bd1=\"block\"; bd2=\"arm\"; weight=50;"),
            std::string::npos)
      << Changed[0];
  Reopen();
  Show<TJoint1DOFForm>("pivot");
  EXPECT_EQ(Form->seJointWeight->value(), 50);
}

TEST_F(JointFormTest, QuaternionTypeIsRefusedInALinearModel) {
  Show<TJoint1DOFForm>("pivot");
  Model->EqType = 1;
  // With Yes given in advance, the type could only stay as it was because the model refuses it,
  // not because the user declined the change.
  SetSilentAnswer(mrYes);
  ChooseType(JointType::Fict);
  EXPECT_EQ(JointNamed("pivot")->Kind, JointType::Rotat);
  EXPECT_EQ(Form->cbElementType->currentIndex(), JointType::Rotat);
  const auto Texts = MessageTexts();
  ASSERT_FALSE(Texts.empty());
  // The refusal has to be the first message. It is searched for as a part of the text, so words
  // around it are allowed.
  EXPECT_NE(Texts[0].find(LoadString(282)), std::string::npos) << Texts[0];
}

// The default name is built from j, the first body, an underscore and the second body once both
// are chosen: block and arm give jblock_arm. When that name is taken a number is appended, so the
// second joint of the same bodies becomes jblock_arm_1.
TEST_F(JointFormTest, NewJointsAreNamedAfterTheirBodiesUnlessRenamed) {
  TBody* Block = BodyNamed("block");
  TBody* Arm = BodyNamed("arm");
  Form->btnAddClick();
  auto* J = dynamic_cast<TJoint*>(Form->CurrentData);
  ASSERT_NE(J, nullptr);
  EXPECT_EQ(J->GetName(), "Joint1");
  Form->SelectBody(0, Block);
  EXPECT_EQ(J->GetName(), "Joint1");  // no second body yet
  Form->SelectBody(1, Arm);
  EXPECT_EQ(J->GetName(), "jblock_arm");
  EXPECT_EQ(Form->edName->text().toStdString(), "jblock_arm");
  Form->btnAddClick();
  auto* J2 = dynamic_cast<TJoint*>(Form->CurrentData);
  Form->SelectBody(0, Block);
  Form->SelectBody(1, Arm);
  EXPECT_EQ(J2->GetName(), "jblock_arm_1");
  // A name the user gave stays when the bodies change.
  Form->edName->setText("hinge");
  // Leaving the field is what commits the typed name. After that the name no longer comes from the
  // pattern, and the change of the second body below must not rebuild it.
  Form->edNameExit();
  Form->SelectBody(1, Block);
  EXPECT_EQ(J2->GetName(), "hinge");
  // A new joint's first type needs no question.
  TakeSilentMessages();
  ChooseType(JointType::Rotat);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(J2->Kind, JointType::Rotat);
  EXPECT_NE(dynamic_cast<TJoint1DOFForm*>(Form->DetailForm), nullptr);
  // Deleting the joints hides the weight row with the last one.
  SetSilentAnswer(mrYes);
  while (Model->Joints.Count() > 0) Form->btnDeleteClick();
  // With the list empty there is no current joint, so both the weight row and the detail form have
  // to go.
  EXPECT_FALSE(Form->WeightShown());
  EXPECT_EQ(Form->DetailForm, nullptr);
}

TEST_F(JointFormTest, AttachmentPointsAreWrittenAndReadBack) {
  auto* D = Show<TJoint1DOFForm>("pivot");
  EXPECT_EQ(D->edX1->text().toStdString(), "0.1");
  EXPECT_EQ(D->lbBody1->text().toStdString(), "block");
  EXPECT_EQ(D->lbBody2->text().toStdString(), "arm");
  EXPECT_EQ(D->lbBodyVect2->text().toStdString(), "arm");
  // Coordinates of attachment points are expressions kept as text. 2*k refers to an identifier of
  // the model and must come back as 2*k after reading, not as its value.
  Type(D, D->edZ1, "2*k");
  Type(D, D->edY2, "-0.25");
  Type(D, D->edX2, "1+*");  // refused: nothing written
  // The first argument is the body's number and the second the coordinate, so (2, 2) is y of the
  // point on body 2. The refusal of the x text just before must not disturb it.
  EXPECT_EQ(JointNamed("pivot")->GetPointText(2, 2), "-0.25");
  const auto Changed = SaveAndDiff();
  ASSERT_EQ(Changed.size(), 1u) << ::testing::PrintToString(Changed);
  // The match is contiguous, so it also shows what is absent: ro1y was never given, and a refused
  // ro2x would have stood between ro1z and ro2y.
  EXPECT_NE(Changed[0].find("ro1x=0.1; ro1z=2*k; ro2y=-0.25;"), std::string::npos) << Changed[0];
  Reopen();
  D = Show<TJoint1DOFForm>("pivot");
  EXPECT_EQ(D->edZ1->text().toStdString(), "2*k");
  EXPECT_EQ(D->edY2->text().toStdString(), "-0.25");
}

TEST_F(JointFormTest, AxisVectorsByPresetAndTypedNumbers) {
  auto* D = Show<TJoint1DOFForm>("pivot");
  EXPECT_EQ(D->cbVector1->currentIndex(), 2);  // e1y = 1
  // The combo shows an axis for a vector along it, whatever its length.
  auto* J = dynamic_cast<T1dofJoint*>(JointNamed("pivot")->Data.get());
  // Rows 1, 2 and 3 stand for x, y and z, and row 0 for a vector along none of them. Only the
  // direction counts: (0, 2.5, 0) gives 2 and (0, 0, -3) gives 3 despite its sign, while (1, 1, 0)
  // has two components and gives 0.
  const struct {
    TVector3 E;
    int32_t Item;
  } Cases[] = {{{0, 2.5, 0}, 2}, {{1, 1, 0}, 0}, {{0, 0, -3}, 3}, {{0.5, 0, 0}, 1}};
  for (const auto& C : Cases) {
    J->E1 = C.E;
    D->LoadQuietly(J);
    EXPECT_EQ(D->cbVector1->currentIndex(), C.Item) << C.E.x << " " << C.E.y << " " << C.E.z;
  }
  // The loop wrote its vectors straight into the joint and ended with (0.5, 0, 0). The original e1
  // is restored so that the difference below holds only the edits made through the form.
  J->E1 = {0, 1, 0};
  D->LoadQuietly(J);
  D->cbVector1->setCurrentIndex(3);
  D->cbVector1Change(1);
  // Choosing an axis fills in the unit vector: row 3 makes e1 (0, 0, 1). The argument of the
  // handler tells which of the two vectors was chosen.
  EXPECT_EQ(D->edEZ1->text().toStdString(), "1");
  Type(D, D->edEX2, "0.5", true);
  Type(D, D->edEY2, "abc", true);  // not a number: refused
  // The refused text leaves the old component, so e2 ends as (0.5, 1, 0). It is stored as typed,
  // without being scaled to unit length.
  EXPECT_EQ(J->E2.y, 1);
  const auto Changed = SaveAndDiff();
  ASSERT_EQ(Changed.size(), 1u) << ::testing::PrintToString(Changed);
  // Zero components are left out of the file: e1 = (0, 0, 1) appears as e1z alone and e2 = (0.5,
  // 1, 0) as e2x and e2y.
  EXPECT_NE(Changed[0].find("e1z= 1.; e2x= 5.E-1; e2y= 1.;"), std::string::npos) << Changed[0];
  // The chain follows the axis: the coordinate turns about e1.
  EXPECT_EQ(J->Coordinate()->General()->Axis.z, 1);
}

TEST_F(JointFormTest, DrivenCoordinateHidesTheForcePageAndNoKeepsItFree) {
  auto* D = Show<TJoint1DOFForm>("pivot");
  EXPECT_TRUE(D->ForcePageShown());
  EXPECT_EQ(D->lbJForce->text().toStdString(), LoadString(658));
  SetSilentAnswer(mrNo);
  D->chkTimeFunction->setChecked(true);
  D->chkTimeFunctionClick();
  // The box was already checked when the question came, so answering No has to uncheck it again
  // besides leaving the joint free.
  EXPECT_FALSE(D->chkTimeFunction->isChecked());
  EXPECT_TRUE(D->ForcePageShown());
  ExpectFileUnchanged();
  SetSilentAnswer(mrYes);
  D->chkTimeFunction->setChecked(true);
  D->chkTimeFunctionClick();
  EXPECT_FALSE(D->ForcePageShown());
  // A driven coordinate takes its value from the function, so the field for the initial value
  // gives way to the time panel. isHidden reads the widget's own state, whereas isVisible would
  // also depend on its parents being shown.
  EXPECT_TRUE(D->seX0->isHidden());
  EXPECT_FALSE(D->PanelForTime->isHidden());
  // The time-function form shows the joint's new function.
  ASSERT_NE(D->TimeForm, nullptr);
  // The embedded form works on the joint's own function object, not on a copy, so edits made there
  // are edits of the joint.
  EXPECT_EQ(D->TimeForm->Function, D->Joint1()->GetTimeFunction());
  EXPECT_FALSE(D->TimeForm->PanelData->isHidden());
  const auto Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "with jnt1dof; tfunc = true;"))
      << ::testing::PrintToString(Changed);
  Reopen();
  D = Show<TJoint1DOFForm>("pivot");
  EXPECT_TRUE(D->chkTimeFunction->isChecked());
  EXPECT_FALSE(D->ForcePageShown());
}

TEST_F(JointFormTest, InitialValuesAreStoredOnlyWhenConfirmed) {
  auto* D = Show<TJoint1DOFForm>("slide");
  auto* J = dynamic_cast<T1dofJoint*>(JointNamed("slide")->Data.get());
  D->seX0->setValue(0.35);  // typing without Enter or leaving
  // 0.2 is the value read from the file. The spin box already shows 0.35, but the joint must keep
  // the old number until the field is left.
  EXPECT_DOUBLE_EQ(J->GetInitialCoord(), 0.2);
  D->SpinEditExit(D->seX0);
  EXPECT_DOUBLE_EQ(J->GetInitialCoord(), 0.35);
  Commit(D, D->seConstX, 0.05);
  auto Changed = SaveAndDiff();
  ASSERT_EQ(Changed.size(), 1u) << ::testing::PrintToString(Changed);
  EXPECT_NE(Changed[0].find("coord0= 3.5E-1;"), std::string::npos) << Changed[0];
  EXPECT_NE(Changed[0].find("constx= 5.E-2;"), std::string::npos) << Changed[0];
  // The six-degree joint's initial values and free flags.
  auto* S = Show<TSixDofJointForm>("track");
  auto* J6 = dynamic_cast<T6DofJoint*>(JointNamed("track")->Data.get());
  EXPECT_TRUE(S->CB_y->isChecked());
  S->seY0->setValue(0.7);
  EXPECT_EQ(J6->Item(2)->General()->Coord0, 0);
  // The Return key is the other way to confirm a value, with the same effect as leaving the field.
  S->SpinEditKeyDown(S->seY0, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(J6->Item(2)->General()->Coord0, 0.7);
  S->CB_z->setChecked(false);
  S->CheckBoxClick(3);
  // In the six-degree joint item 2 is y and item 3 is z, matching the number passed to
  // CheckBoxClick. The chain of a generalized joint, by contrast, is indexed from 0.
  EXPECT_FALSE(J6->Item(3)->Active);
  Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "y0= 7.E-1;")) << ::testing::PrintToString(Changed);
  EXPECT_FALSE(AnyLineHas(Changed, "z0="));
  Reopen();
  S = Show<TSixDofJointForm>("track");
  EXPECT_DOUBLE_EQ(S->seY0->value(), 0.7);
  EXPECT_FALSE(S->CB_z->isChecked());
  EXPECT_TRUE(S->CB_x->isChecked());
}

TEST_F(JointFormTest, ForceLawKindCancelLeavesTheLawAndNoneWithoutLawAsksNothing) {
  auto* D = Show<TJoint1DOFForm>("pivot");
  auto* J = dynamic_cast<T1dofJoint*>(JointNamed("pivot")->Data.get());
  EXPECT_EQ(D->cbJFrcType->currentIndex(), 0);
  // "(Нет)" without a law: nothing asked, no law form.
  D->cbJFrcType->setCurrentIndex(0);
  D->cbJFrcTypeChange();
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(D->LawForm, nullptr);
  // A linear law is set at once and shown in its form.
  D->cbJFrcType->setCurrentIndex(1);
  D->cbJFrcTypeChange();
  // Row 0 of the combo means no law, so rows and law kinds are shifted against each other: row 1
  // is kind 0. Where the row of a given kind is needed, LawKindItemIndex supplies it.
  EXPECT_EQ(J->GetForceLawType(), 0);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_NE(dynamic_cast<TBFrcLinForm*>(D->LawForm), nullptr);
  ASSERT_TRUE(Model->SaveModel());
  // The linear law was accepted and belongs in the file from now on. Without this new baseline the
  // final comparison would report it as a change.
  Saved = ReadText(Folder / "input.dat");
  EXPECT_NE(Saved.find("jfrctype="), std::string::npos);
  // Another kind or "(Нет)" with a law asks; Cancel keeps the law.
  SetSilentAnswer(mrCancel);
  // Row 3 is a change to another kind and row 0 the removal of the law. Each has to ask once,
  // which gives the two equal messages expected after the loop, and each Cancel has to bring back
  // row 1.
  for (int32_t Item : {3, 0}) {
    D->cbJFrcType->setCurrentIndex(Item);
    D->cbJFrcTypeChange();
    EXPECT_EQ(D->cbJFrcType->currentIndex(), 1);
    EXPECT_EQ(J->GetForceLawType(), 0);
  }
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{LoadString(720), LoadString(720)}));
  ExpectFileUnchanged();
}

TEST_F(JointFormTest, DrivenJointTimeFunctionsOfEachKindRoundTrip) {
  auto* D = Show<TJoint1DOFForm>("pivot");
  SetSilentAnswer(mrYes);
  D->chkTimeFunction->setChecked(true);
  D->chkTimeFunctionClick();
  TTimeForm* T = D->TimeForm;
  ASSERT_NE(T, nullptr);
  // An expression of t.
  T->rgTFunctionTypeClick(TTimeFunction::tfExpression);
  T->edExprEnter(T->edTimeFunction);
  T->edTimeFunction->setText("0.5*sin(t)");
  T->edTFuncExit(T->edTimeFunction);
  auto Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "0.5*sin(t)")) << ::testing::PrintToString(Changed);
  Reopen();
  // Reopening made a new page, so both the detail form and its time form are fetched again before
  // they are read.
  D = Show<TJoint1DOFForm>("pivot");
  T = D->TimeForm;
  EXPECT_EQ(T->edTimeFunction->text().toStdString(), "0.5*sin(t)");
  // A table: the new function's two rows, one edited.
  T->rgTFunctionTypeClick(TTimeFunction::tfSchedule);
  ASSERT_EQ(T->StringGrid->rowCount(), 2);
  // This is the second cell of the second row. Its line in the file pairs the first cell, which
  // holds 2, with the new text, hence the search for "2, 2*t,".
  T->StringGrid->item(1, 1)->setText("2*t");
  Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "functiontype=shedule;")) << ::testing::PrintToString(Changed);
  EXPECT_TRUE(AnyLineHas(Changed, "2, 2*t,")) << ::testing::PrintToString(Changed);
  Reopen();
  D = Show<TJoint1DOFForm>("pivot");
  T = D->TimeForm;
  ASSERT_EQ(T->StringGrid->rowCount(), 2);
  EXPECT_EQ(T->StringGrid->item(1, 1)->text().toStdString(), "2*t");
  // A file of values.
  T->rgTFunctionTypeClick(TTimeFunction::tfFile);
  T->FilenameEdit->setText("drive.txt");
  // The test creates no drive.txt: what is checked is that the name is stored and read back, not
  // that values can be loaded from it.
  T->FilenameEditExit();
  Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "drive.txt")) << ::testing::PrintToString(Changed);
  Reopen();
  D = Show<TJoint1DOFForm>("pivot");
  EXPECT_EQ(D->TimeForm->FilenameEdit->text().toStdString(), "drive.txt");
  EXPECT_FALSE(D->ForcePageShown());
}

TEST_F(JointFormTest, JointLawsAreEditedInTheirFormsAndRoundTrip) {
  auto* D = Show<TJoint1DOFForm>("slide");
  // The rows offered depend on what owns the law, so the row is looked up from the owner and the
  // kind instead of being written as a number.
  D->cbJFrcType->setCurrentIndex(LawKindItemIndex(TLawOwner::JointCoordinate, 0));
  D->cbJFrcTypeChange();
  auto* Lin = dynamic_cast<TBFrcLinForm*>(D->LawForm);
  ASSERT_NE(Lin, nullptr);
  Lin->edExprEnter(Lin->edC);
  Lin->edC->setText("2*k");
  Lin->edConstExprExit(Lin->edC);
  auto Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "jfrctype=linear;")) << ::testing::PrintToString(Changed);
  // The k before the equals sign is the law's own key in the file; the one in 2*k is the model's
  // identifier and is kept as text.
  EXPECT_TRUE(AnyLineHas(Changed, "k=2*k;")) << ::testing::PrintToString(Changed);
  EXPECT_FALSE(AnyLineHas(Changed, "name=\"pivot\""));
  Reopen();
  D = Show<TJoint1DOFForm>("slide");
  Lin = dynamic_cast<TBFrcLinForm*>(D->LawForm);
  ASSERT_NE(Lin, nullptr);
  EXPECT_EQ(Lin->edC->text().toStdString(), "2*k");
  // Another kind replaces the law and its form; a list of laws gets the
  // list form with the law's entries.
  SetSilentAnswer(mrYes);
  D->cbJFrcType->setCurrentIndex(LawKindItemIndex(TLawOwner::JointCoordinate, 9));
  D->cbJFrcTypeChange();
  auto* List = dynamic_cast<TBFrcListForm*>(D->LawForm);
  ASSERT_NE(List, nullptr);
  auto* Law = dynamic_cast<TBFrcList*>(D->Joint1()->GetForceLaw());
  ASSERT_NE(Law, nullptr);
  // The list form is given the address of the law's own entries, so it edits the joint's law in
  // place and depends on that law staying alive.
  EXPECT_EQ(List->Elements, &Law->Entries);
  Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "jfrctype=frclist;")) << ::testing::PrintToString(Changed);
}

TEST_F(JointFormTest, RodLengthIsTheDistanceOfTheAttachmentPoints) {
  // Hand-derived placements: the slide lifts the block by 0.2 along z, the
  // pivot puts the arm 0.1 along x from it, both unturned.
  TBody* Block = BodyNamed("block");
  TBody* Arm = BodyNamed("arm");
  // The positions of the bodies follow from the joints. They are computed here first, because the
  // checks below and the rod's length rest on them.
  Model->UpdateJointTransforms(nullptr);
  EXPECT_NEAR(Block->Position.z, 0.2, 1e-12);
  EXPECT_NEAR(Arm->Position.x, 0.1, 1e-12);
  Form->btnAddClick();
  Form->SelectBody(0, Block);
  Form->SelectBody(1, Arm);
  ChooseType(JointType::Rod);
  auto* D = dynamic_cast<TRodForm*>(Form->DetailForm);
  ASSERT_NE(D, nullptr);
  Type(D, D->edX2, "0.3");
  Type(D, D->edY2, "0.4");
  // From (0, 0, 0.2) to (0.1 + 0.3, 0.4, 0.2).
  EXPECT_NEAR(D->lbLength->text().toDouble(), std::sqrt(0.4 * 0.4 + 0.4 * 0.4), 1e-6);
  // Moving the first point to x = 0.4 puts it at (0.4, 0, 0.2), straight below the second in y.
  // Only the difference of 0.4 in y is left, whereas before it the length was the root of 0.32,
  // about 0.566.
  Type(D, D->edX1, "0.4");
  EXPECT_NEAR(D->lbLength->text().toDouble(), 0.4, 1e-6);
  // Without a second body the length cannot be computed.
  JointNamed("jblock_arm")->SetBody2(nullptr);
  // The second body was removed directly in the joint, which the form does not notice, so the
  // label is refreshed by hand. It then shows a text in place of a number.
  D->ShowCurrentLength();
  EXPECT_EQ(D->lbLength->text().toStdString(), LoadString(728));
}

TEST_F(JointFormTest, QuaternionJointLocksAllThreeTranslationsTogether) {
  Show<TJoint1DOFForm>("pivot");
  Model->EqType = 0;  // all_families has linear equations
  SetSilentAnswer(mrYes);
  ChooseType(JointType::Fict);
  auto* D = dynamic_cast<TFictJointForm*>(Form->DetailForm);
  ASSERT_NE(D, nullptr);
  auto* F = dynamic_cast<TFictJoint*>(JointNamed("pivot")->Data.get());
  EXPECT_TRUE(D->chkX->isChecked());
  D->chkX->setChecked(false);
  D->chkXClick();
  // One check box stands for all three directions: clearing it locks x, y and z together, and the
  // file records them as a single entry, fixed=xyz.
  EXPECT_FALSE(F->FreeX || F->FreeY || F->FreeZ);
  D->cbVector1->setCurrentIndex(3);
  D->cbVector1Change();
  Commit(D, D->seAngle, 30);
  const auto Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "fixed=xyz;")) << ::testing::PrintToString(Changed);
  EXPECT_TRUE(AnyLineHas(Changed, "ez= 1.")) << ::testing::PrintToString(Changed);
  Reopen();
  D = Show<TFictJointForm>("pivot");
  EXPECT_FALSE(D->chkX->isChecked());
  EXPECT_EQ(D->cbVector1->currentIndex(), 3);
  EXPECT_DOUBLE_EQ(D->seAngle->value(), 30);
}

TEST_F(JointFormTest, PickedPointBecomesTheAttachmentPoint) {
  auto* D = Show<TJoint1DOFForm>("pivot");
  TBody* Block = BodyNamed("block");
  auto* P = new TVX3DPoint(Block);
  Block->ContactPoints.Add(P);
  P->SetCoordText(1, "k");
  P->SetCoordText(2, "0.05");
  P->SetCoordText(3, "");
  TVector3 V;
  P->Evaluate(V);
  // A point of body 1 whose texts use only the model's identifiers.
  Form->ElementPicked(P);
  EXPECT_TRUE(Form->miPoint->isVisible());
  Form->puPointClick(3);
  EXPECT_EQ(D->edX1->text().toStdString(), "k");
  EXPECT_EQ(D->edY1->text().toStdString(), "0.05");
  // The joint receives the text k and not its present value, so the attachment point keeps
  // following the identifier.
  EXPECT_EQ(JointNamed("pivot")->Data->GetPointText(1, 1), "k");
  // Texts with names the model lacks: question 870 lists them; Yes takes
  // the point's numbers.
  P->x = "zz*2";
  P->y = "qq";
  // The texts above name identifiers the model lacks, so the expected numbers are set on the point
  // directly: 0.25 and -1 are what must arrive in the fields.
  P->Value = {0.25, -1, 0};
  TakeSilentMessages();
  SetSilentAnswer(mrYes);
  ASSERT_TRUE(D->ApplyPickedPoint(Form, P));
  bool Asked = false;
  for (const auto& T : MessageTexts())
    if (T == FormatText(LoadString(870), {"zz*2 qq"})) Asked = true;
  EXPECT_TRUE(Asked);
  EXPECT_EQ(D->edX1->text().toStdString(), "0.25");
  EXPECT_EQ(D->edY1->text().toStdString(), "-1");
  // Cancel leaves the point as it was.
  SetSilentAnswer(mrCancel);
  P->y = "qq2";
  // The text names an unknown identifier again, so the question returns. After Cancel the call
  // reports false and the coordinates from the previous pick stay.
  EXPECT_FALSE(D->ApplyPickedPoint(Form, P));
  EXPECT_EQ(D->edY1->text().toStdString(), "-1");
}

TEST_F(JointFormTest, PointOfASubModelIsTakenOnlyAsNumbers) {
  auto* D = Show<TSixDofJointForm>("track");
  TJoint* Track = JointNamed("track");
  TBody* Axle = Track->GetBody2();
  ASSERT_NE(Axle, nullptr);
  ASSERT_NE(Axle->Owner, Model.get());  // the wheelset's axle
  // A point of the axle, not kept in it, so the saved file shows only the
  // joint; its text would be valid in the joint's model too.
  TVX3DPoint Point(Axle);
  TVX3DPoint* P = &Point;
  P->x = "3*0.25";
  TVector3 V;
  P->Evaluate(V);
  // The text is a valid expression worth 0.75. That makes the result below telling: 0.75 can only
  // come from taking the number, while copying the text would give 3*0.25.
  ASSERT_EQ(V.x, 0.75);
  // Cancel: nothing taken; OK: the numbers become attachment point 2.
  SetSilentAnswer(mrCancel);
  EXPECT_FALSE(D->ApplyPickedPoint(Form, P));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{LoadString(873)});
  ExpectFileUnchanged();
  SetSilentAnswer(mrOk);
  EXPECT_TRUE(D->ApplyPickedPoint(Form, P));
  // The axle is the second body of track, so the point lands in attachment point 2, and coordinate
  // 1 is x.
  EXPECT_EQ(Track->Data->GetPointText(2, 1), "0.75");
  EXPECT_EQ(D->edX2->text().toStdString(), "0.75");
  const auto Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "ro2x=0.75;")) << ::testing::PrintToString(Changed);
}

// Starts each test with pivot converted to a generalized joint whose chain is still empty. G and
// Chain point into the current page and model, so after Reopen a test has to set both again before
// using them or Tabs.
class GeneralJointFormTest : public JointFormTest {
 protected:
  void SetUp() override {
    JointFormTest::SetUp();
    SetSilentAnswer(mrYes);
    Show<TJoint1DOFForm>("pivot");
    ChooseType(JointType::Comm);
    G = dynamic_cast<TGeneralJointForm*>(Form->DetailForm);
    ASSERT_NE(G, nullptr);
    Chain = JointNamed("pivot")->Chain();
    ASSERT_NE(Chain, nullptr);
    // The conversion itself asks a question. Clearing its message lets the tests compare the
    // complete list of messages with what their own steps produce.
    TakeSilentMessages();
  }
  // Chooses a type for the current transformation.
  void ChooseET(int32_t Type) {
    G->cbETType->setCurrentIndex(Type);
    G->cbETTypeChange();
  }
  // The captions in chain order. A caption is the type's short name, followed by the axis letter
  // when the vector lies along a single axis, as in RVz, and without a letter otherwise, as in RC.
  std::vector<std::string> Tabs() const {
    std::vector<std::string> R;
    for (int i = 0; i < G->tcDataList->count(); ++i)
      R.push_back(G->tcDataList->tabText(i).toStdString());
    return R;
  }
  TGeneralJointForm* G = nullptr;
  TGeneralizedJoint* Chain = nullptr;
};

TEST_F(GeneralJointFormTest, ChainIsBuiltByAddingAndInsertingAndReadBack) {
  EXPECT_EQ(Chain->Count(), 0);
  // Inserting into an empty list adds.
  G->btnInsertClick();
  ASSERT_EQ(Chain->Count(), 1);
  ChooseET(ETType::rv);
  EXPECT_TRUE(MessageTexts().empty());  // no data yet: no question
  auto* Tv = dynamic_cast<TTvRvForm*>(G->DetailForm);
  ASSERT_NE(Tv, nullptr);
  Tv->cbVector->setCurrentIndex(3);
  Tv->cbVectorChange();
  EXPECT_EQ(Tabs(), std::vector<std::string>{"RVz"});
  // A transformation inserted before the current one is untyped until chosen.
  G->btnInsertClick();
  ASSERT_EQ(Chain->Count(), 2);
  EXPECT_EQ(Tabs(), (std::vector<std::string>{LoadString(722), "RVz"}));
  // The inserted transformation becomes the current one and takes index 0, pushing the rotation to
  // index 1. The type chosen next therefore goes to the new one.
  EXPECT_EQ(G->Current(), Chain->Item(0));
  ChooseET(ETType::tc);
  auto* Tc = dynamic_cast<TETTcForm*>(G->DetailForm);
  ASSERT_NE(Tc, nullptr);
  Type(Tc, Tc->edEX, "0.1");
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"TCx", "RVz"}));
  // Added at the end: a constant rotation and a rotation by a function of time.
  G->btnAddClick();
  ChooseET(ETType::rc);
  auto* Rc = dynamic_cast<TETRcForm*>(G->DetailForm);
  ASSERT_NE(Rc, nullptr);
  Type(Rc, Rc->edEX, "1", true);
  // The axis is now (1, 1, 0), which lies along no single coordinate axis, so the tab reads plain
  // RC.
  Type(Rc, Rc->edEY, "1", true);
  Commit(Rc, Rc->seAngle, 45);
  G->btnAddClick();
  ChooseET(ETType::rt);
  auto* Rt = dynamic_cast<TETTtRtForm*>(G->DetailForm);
  ASSERT_NE(Rt, nullptr);
  // Its time function is edited in the embedded form.
  ASSERT_NE(Rt->TimeForm, nullptr);
  EXPECT_EQ(Rt->TimeForm->Function, Chain->Item(3)->Ttrt()->TimeFunction.get());
  Rt->TimeForm->rgTFunctionTypeClick(TTimeFunction::tfExpression);
  Rt->TimeForm->edExprEnter(Rt->TimeForm->edTimeFunction);
  Rt->TimeForm->edTimeFunction->setText("3*t");
  Rt->TimeForm->edTFuncExit(Rt->TimeForm->edTimeFunction);
  // A typed axis is stored on the function-of-time form too.
  Type(Rt, Rt->edEY, "2", true);
  // The y component is typed before x is cleared, so the axis is not zero in between. The result
  // lies along y alone and gives the caption RTy, with its length of 2 kept.
  Type(Rt, Rt->edEX, "0", true);
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"TCx", "RVz", "RC", "RTy"}));
  const auto Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "type=comm;")) << ::testing::PrintToString(Changed);
  Reopen();
  Show<TGeneralJointForm>("pivot");
  G = dynamic_cast<TGeneralJointForm*>(Form->DetailForm);
  Chain = JointNamed("pivot")->Chain();
  ASSERT_EQ(Chain->Count(), 4);
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"TCx", "RVz", "RC", "RTy"}));
  EXPECT_EQ(Chain->Item(0)->Tc()->GetCoordText(1), "0.1");
  // The angle typed for the constant rotation is held in Coord0, the same field that holds the
  // initial coordinate of a degree of freedom.
  EXPECT_DOUBLE_EQ(Chain->Item(2)->General()->Coord0, 45);
  EXPECT_EQ(Chain->Item(3)->General()->Axis.y, 2);
  EXPECT_EQ(Chain->Item(3)->Ttrt()->TimeFunction->Expression, "3*t");
  G->SelectElementAt(2);
  Rc = dynamic_cast<TETRcForm*>(G->DetailForm);
  ASSERT_NE(Rc, nullptr);
  EXPECT_EQ(Rc->edEY->text().toStdString(), "1");
  EXPECT_DOUBLE_EQ(Rc->seAngle->value(), 45);
}

TEST_F(GeneralJointFormTest, TvToRvKeepsTheFormAndChangesTheIncrement) {
  G->btnAddClick();
  ChooseET(ETType::tv);
  auto* F = dynamic_cast<TTvRvForm*>(G->DetailForm);
  ASSERT_NE(F, nullptr);
  // The step of the initial value suits its unit: a tenth of the model's size for a translation,
  // and 1 once the transformation becomes a rotation.
  EXPECT_DOUBLE_EQ(F->seX0->singleStep(), Model->Size / 10);
  EXPECT_FALSE(F->Angular);
  ChooseET(ETType::rv);  // the transformation has data: asked, answered Yes
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{LoadString(720)});
  // Both types are served by the same class of form, so the object is kept and reloaded. That is
  // why F may still be used in the steps that follow.
  EXPECT_EQ(G->DetailForm, F);
  EXPECT_TRUE(F->Angular);
  EXPECT_DOUBLE_EQ(F->seX0->singleStep(), 1);
  // An axis of no single direction gives the plain caption.
  Type(F, F->edEX, "1", true);
  Type(F, F->edEY, "1", true);
  EXPECT_EQ(Tabs(), std::vector<std::string>{"RV"});
  // Cancel keeps the type; another class of form replaces the form.
  SetSilentAnswer(mrCancel);
  ChooseET(ETType::rc);
  EXPECT_EQ(G->cbETType->currentIndex(), ETType::rv);
  EXPECT_EQ(Chain->Item(0)->Type, ETType::rv);
  SetSilentAnswer(mrYes);
  ChooseET(ETType::rc);
  // Here the class of form differs, so the old form is replaced and F must not be used any more.
  EXPECT_NE(dynamic_cast<TETRcForm*>(G->DetailForm), nullptr);
}

TEST_F(GeneralJointFormTest, DegreeOfFreedomLawAsksBeforeReplacingOne) {
  G->btnAddClick();
  ChooseET(ETType::tv);
  auto* F = dynamic_cast<TTvRvForm*>(G->DetailForm);
  ASSERT_NE(F, nullptr);
  F->cbJFrcType->setCurrentIndex(0);
  F->cbJFrcTypeChange();
  EXPECT_EQ(F->LawForm, nullptr);
  F->cbJFrcType->setCurrentIndex(LawKindItemIndex(TLawOwner::DegreeOfFreedom, 7));
  F->cbJFrcTypeChange();
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_NE(dynamic_cast<TBFrcExprForm*>(F->LawForm), nullptr);
  ASSERT_TRUE(Model->SaveModel());
  // The expression law was accepted, so it becomes part of the baseline that the cancelled removal
  // is compared with.
  Saved = ReadText(Folder / "input.dat");
  EXPECT_NE(Saved.find("jfrctype=expression;"), std::string::npos);
  SetSilentAnswer(mrCancel);
  F->cbJFrcType->setCurrentIndex(0);
  F->cbJFrcTypeChange();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{LoadString(720)});
  EXPECT_EQ(F->cbJFrcType->currentIndex(), LawKindItemIndex(TLawOwner::DegreeOfFreedom, 7));
  EXPECT_NE(F->LawForm, nullptr);
  ExpectFileUnchanged();
  SetSilentAnswer(mrYes);
  F->cbJFrcType->setCurrentIndex(0);
  F->cbJFrcTypeChange();
  EXPECT_EQ(F->LawForm, nullptr);
  // Removing the law after Yes clears it from the transformation as well, not only its form from
  // the page.
  EXPECT_EQ(Chain->Item(0)->Tvrv()->ForceLaw, nullptr);
}

TEST_F(GeneralJointFormTest, RejectedAxisComponentStoresNothing) {
  G->btnAddClick();
  ChooseET(ETType::rv);
  auto* F = dynamic_cast<TTvRvForm*>(G->DetailForm);
  ASSERT_NE(F, nullptr);
  F->cbVector->setCurrentIndex(3);
  F->cbVectorChange();
  ASSERT_TRUE(Model->SaveModel());
  Saved = ReadText(Folder / "input.dat");
  // Neither text is a number. The axis has to stay (0, 0, 1) as chosen from the combo, and the
  // saved file has to equal the one just recorded.
  Type(F, F->edEZ, "1..5", true);
  Type(F, F->edEX, "x", true);
  EXPECT_EQ(Chain->Item(0)->General()->Axis.z, 1);
  EXPECT_EQ(Chain->Item(0)->General()->Axis.x, 0);
  ExpectFileUnchanged();
  // The same on the constant rotation; a zero axis is not reported.
  SetSilentAnswer(mrYes);
  ChooseET(ETType::rc);
  auto* Rc = dynamic_cast<TETRcForm*>(G->DetailForm);
  ASSERT_NE(Rc, nullptr);
  // Cleared just before the entry, because the preceding type change may have set it. The flag
  // then tells about the typed 0 alone.
  Rc->Modified = false;
  Type(Rc, Rc->edEX, "0", true);
  EXPECT_FALSE(Rc->Modified);
}

TEST_F(GeneralJointFormTest, DeletingTheLastTransformationHidesTheTypeCombo) {
  G->btnAddClick();
  ChooseET(ETType::tc);
  EXPECT_FALSE(G->cbETType->isHidden());
  G->btnDeleteClick();
  EXPECT_EQ(Chain->Count(), 0);
  // The combo describes the current transformation, so it goes away when none is left, together
  // with the detail form.
  EXPECT_TRUE(G->cbETType->isHidden());
  EXPECT_EQ(G->DetailForm, nullptr);
}

TEST_F(JointFormTest, JointPageRendersForTheScreenshots) {
  const char* Env = std::getenv("VX_SCREENS_DIR");
  // The folder comes from the environment variable when it is set and not empty; otherwise the
  // pictures go to screens under the build root.
  const fs::path Out = Env && *Env ? Env : fs::path(VX_BUILD_ROOT) / "screens";
  fs::create_directories(Out);
  // Turned into a window of its own, the page can be shown and sized alone. Changing window flags
  // hides a widget in Qt, so show has to come after this.
  Form->setWindowFlag(Qt::Window, true);
  Form->resize(420, 600);
  Form->show();
  // A driven rotational joint on its description page.
  auto* D = Show<TJoint1DOFForm>("pivot");
  SetSilentAnswer(mrYes);
  D->chkTimeFunction->setChecked(true);
  D->chkTimeFunctionClick();
  ASSERT_NE(D->TimeForm, nullptr);
  D->TimeForm->rgTFunctionTypeClick(TTimeFunction::tfSchedule);
  D->PageControl->setCurrentWidget(D->tsDescription);
  // Lets the pending layout and paint events run, so that the picture shows the finished page. The
  // same is done before the second picture.
  QApplication::processEvents();
  SaveScreen(*Form, "vxinput_joint_driven.png");
  // A generalized joint: a degree of freedom about z after a shift along x.
  Show<TJoint1DOFForm>("slide");
  ChooseType(JointType::Comm);
  auto* G = dynamic_cast<TGeneralJointForm*>(Form->DetailForm);
  ASSERT_NE(G, nullptr);
  G->btnAddClick();
  G->cbETType->setCurrentIndex(ETType::tc);
  G->cbETTypeChange();
  auto* Tc = dynamic_cast<TETTcForm*>(G->DetailForm);
  ASSERT_NE(Tc, nullptr);
  Type(Tc, Tc->edEX, "0.1");
  G->btnAddClick();
  G->cbETType->setCurrentIndex(ETType::rv);
  G->cbETTypeChange();
  auto* Rv = dynamic_cast<TTvRvForm*>(G->DetailForm);
  ASSERT_NE(Rv, nullptr);
  Rv->cbVector->setCurrentIndex(3);
  Rv->cbVectorChange();
  QApplication::processEvents();
  SaveScreen(*Form, "vxinput_joint_general.png");
}
