// The mass forms of a rigid body over a copy of all_families: edits written
// back through input.dat, the automatic inertia of a box against its closed
// form, and the added-mass editor's OK and Cancel.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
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
#include <fstream>
#include <memory>
#include <sstream>

#include "foundation/LangTable.h"
#include "foundation/Rotations.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "foundation/ui/tests/CaptionLanguage.h"
#include "graphics3d/elements/GraphicElement.h"
#include "input/forms/ui/BodyFrm.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/forms/ui/OPntFrm.h"
#include "input/forms/ui/RBodyFrm.h"
#include "input/forms/ui/tests/ModelWindowFixture.h"
#include "input/model_ext/ModelWindows.h"
#include "input/model_ext/ViewGeometry.h"
#include "model/BiLink.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/Joints.h"
#include "model/ModelServices.h"
#include "model/Points.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"

namespace fs = std::filesystem;

// The tests drive the mass form and the bodies page by calling the forms' handlers directly, then
// check the model in memory and the text it writes to input.dat. SetUp gives the block a box with
// known sides and density, places the model in the test's folder and opens it; Open then saves
// once, so that later diffs hold just the test's edits. BodyFormTest builds on this with a free
// body and a page of its own. Close and Open can be repeated within a test to read a saved file
// back, but Close must be followed by Open, because TearDown closes again through the same Form
// pointer.
class RigidBodyFormTest : public TModelWindowFixture {
 protected:
  void SetUp() override {
    TModelWindowFixture::SetUp();
    std::string Text = ExampleText("all_families");
    // The block's image becomes a box 0.3 x 0.2 x 0.1 of density 2500.
    const std::string Box = "box=0.2,0.2,0.2;";
    const auto At = Text.find(Box);
    // Without this check a changed example would pass unnoticed here and the box test would later
    // fail on its numbers. A fatal failure in SetUp keeps the test body from running, while
    // TearDown still runs; Form is null then, and deleting null does nothing.
    ASSERT_NE(At, std::string::npos);
    Text.replace(At, Box.size(), "box=0.3,0.2,0.1;\n    density=2500;");
    PlaceModel("all_families", Text);
    Open();
  }
  void Open() {
    OpenModelWindow("Bodies");
    Form = new TRigidBodyForm(Window);
    Block = BodyNamed("block");
    ASSERT_NE(Block, nullptr);
    ASSERT_NE(Block->BodyData, nullptr);
    // The block's data is shown before the baseline is saved, so anything that showing it might
    // change in the model is already part of the baseline.
    Form->SetCurrentData(Block->BodyData.get());
    SaveBaseline();
  }
  void Close() {
    // The form goes before the window it was built on, and the window before the model, since the
    // form points into the block's data and the window into the model.
    delete Form;
    CloseModelWindow();
  }
  void TearDown() override {
    Close();
    TModelWindowFixture::TearDown();
  }
  TRigidBodyForm* Form = nullptr;
  // Points into the current Model and is looked up anew by Open; a pointer taken before Close must
  // not be used after it.
  TBody* Block = nullptr;
};

TEST_F(RigidBodyFormTest, EditsOfMassInertiaAndCentreAreWrittenToInputDat) {
  EXPECT_EQ(Form->edMass->text().toStdString(), "1");
  EXPECT_EQ(Form->edIx->text().toStdString(), "0.0067");
  // Mass, an inertia entry as an expression and a centre coordinate.
  Type(Form, Form->edMass, "2.5");
  Type(Form, Form->edIy, "2*k");
  Type(Form, Form->edYC, "0.05");
  EXPECT_TRUE(Form->Modified);
  EXPECT_EQ(Block->BodyData->rcy, "0.05");
  const auto Changed = SaveAndDiff();
  // The writer keeps all mass data of a body on one line, so three edits change a single line. The
  // untouched ixx is looked for on that same line to show that the neighbours of an edited value
  // survive.
  ASSERT_EQ(Changed.size(), 1u);
  EXPECT_NE(Changed[0].find("m=2.5;"), std::string::npos) << Changed[0];
  EXPECT_NE(Changed[0].find("iyy=2*k;"), std::string::npos) << Changed[0];
  EXPECT_NE(Changed[0].find("rcy=0.05;"), std::string::npos) << Changed[0];
  EXPECT_NE(Changed[0].find("ixx=0.0067;"), std::string::npos) << Changed[0];
  // The saved file reads back with the new texts.
  Close();
  SetSilentAnswer(mrYes);  // the model of the closed window may still be listed
  Open();
  EXPECT_EQ(Block->BodyData->m, "2.5");
  EXPECT_EQ(Block->BodyData->iyy, "2*k");
  EXPECT_EQ(Form->edYC->text().toStdString(), "0.05");
}

// With the shipped language table the body's form shows no English
// caption: only names of the model stay Latin.
TEST_F(RigidBodyFormTest, TheFormSpeaksTheLanguageOfTheWindows) {
  Form->show();
  QApplication::processEvents();
  const auto English = CaptionLanguage::EnglishCaptions(
      Form, {"block", "all_families", "Ix", "Iy", "Iz", "Ixy", "Ixz", "Iyz"});
  EXPECT_TRUE(English.empty()) << ::testing::PrintToString(English);
}

TEST_F(RigidBodyFormTest, TheSameTextOrAnInvalidExpressionWritesNothing) {
  // Leaving an edit with the text it already had counts as no edit. All three entries of this test
  // must leave Modified false, and the empty diff at the end shows that none of them reached the
  // data by another way.
  Type(Form, Form->edMass, "1");
  EXPECT_FALSE(Form->Modified);
  Type(Form, Form->edIz, "1+*");
  EXPECT_FALSE(Form->Modified);
  // A quotient is an expression the description reader refuses for mass
  // data: the edit refuses it too, so the saved model still opens.
  Type(Form, Form->edMass, "k/100000");
  EXPECT_FALSE(Form->Modified);
  EXPECT_EQ(Block->BodyData->izz, "0.0067");
  EXPECT_TRUE(SaveAndDiff().empty());
}

TEST_F(RigidBodyFormTest, AutomaticInertiaOfABoxMatchesTheClosedForm) {
  // With these numbers m = 2500 * 0.3 * 0.2 * 0.1 = 15, and the expected moments are ixx = 15 *
  // 0.05 / 12 = 0.0625, iyy = 15 * 0.1 / 12 = 0.125 and izz = 15 * 0.13 / 12 = 0.1625. Three
  // different sides give three different moments, so a mix-up of axes cannot go unnoticed.
  const double a = 0.3, b = 0.2, c = 0.1, rho = 2500, m = rho * a * b * c;
  // setChecked emits toggled but not clicked, so the click handler is called by hand after it. The
  // order matters: the handler is called with the box already in its new state, as after a real
  // click.
  Form->cbAutoCalcInertia->setChecked(true);
  Form->cbAutoCalcInertiaClick();
  TRigidBodyData* D = Block->BodyData.get();
  ASSERT_TRUE(D->AutoCalcInertia);
  EXPECT_TRUE(Form->Modified);
  // The mass data are texts, so ValueOf turns them into numbers before they are compared.
  EXPECT_NEAR(D->ValueOf(D->m), m, 1e-12);
  EXPECT_NEAR(D->ValueOf(D->ixx), m * (b * b + c * c) / 12, 1e-12);
  EXPECT_NEAR(D->ValueOf(D->iyy), m * (a * a + c * c) / 12, 1e-12);
  EXPECT_NEAR(D->ValueOf(D->izz), m * (a * a + b * b) / 12, 1e-12);
  for (const std::string* T : {&D->ixy, &D->ixz, &D->iyz}) EXPECT_NEAR(D->ValueOf(*T), 0, 1e-12);
  // The form shows the computed texts and they cannot be typed into.
  EXPECT_EQ(Form->edMass->text().toStdString(), D->m);
  for (TVxEdit* E : Form->Edits()) EXPECT_TRUE(E->isReadOnly()) << E->objectName().toStdString();
  // Switching it off makes them writable again.
  Form->cbAutoCalcInertia->setChecked(false);
  Form->cbAutoCalcInertiaClick();
  EXPECT_FALSE(D->AutoCalcInertia);
  for (TVxEdit* E : Form->Edits()) EXPECT_FALSE(E->isReadOnly());
}

TEST_F(RigidBodyFormTest, AutomaticInertiaOfACylinderMatchesItsPrismClosedForm) {
  // The cylinder is drawn as a regular n-gon prism (circumradius r, height h
  // from z = 0): area n/2 r^2 sin(2pi/n), polar moment per area
  // r^2 (1 + 2 cos^2(pi/n)) / 6; n -> infinity gives m (3r^2 + h^2) / 12.
  const double r = 0.1, h = 0.4, rho = 1200;
  const int n = 24;
  TInpGraphicObject* G = Model->GraphicObjects.Object(0);
  // The first image is emptied so that the cylinder is its sole element; anything left in it would
  // add to the mass and the moments.
  G->Elements.clear();
  TGraphicElement* E = G->AddElement(5);
  ASSERT_NE(E, nullptr);
  auto* P = E->ParamsAs<ICylRec>();
  ASSERT_NE(P, nullptr);
  P->h = "0.4";
  P->r1 = P->r2 = "0.1";
  P->npc = n;
  E->Density = rho;
  // Parameters and density are complete before the geometry is updated, and the arm gets the image
  // after that, so the inertia is worked out from the finished prism.
  G->UpdateGeometry();
  TBody* Arm = BodyNamed("arm");
  Arm->SetGraphicIndex(0);
  Form->SetCurrentData(Arm->BodyData.get());
  Form->cbAutoCalcInertia->setChecked(true);
  Form->cbAutoCalcInertiaClick();
  TRigidBodyData* D = Arm->BodyData.get();
  ASSERT_TRUE(D->AutoCalcInertia);
  // For n = 24 the mass comes to about 14.908, while a true circular cylinder would have about
  // 15.080. The gap is far above the tolerance of 1e-12, so the formulas have to be those of the
  // prism and not of the circle.
  const double A = n / 2.0 * r * r * std::sin(2 * M_PI / n), m = rho * A * h;
  const double Izz = m * r * r * (1 + 2 * std::pow(std::cos(M_PI / n), 2)) / 6;
  // A regular polygon has the same second moment about any axis through its centre in its plane,
  // half the polar one, which is why ixx and iyy share this value. The term m h^2 / 12 is taken
  // about the centre of mass at z = h / 2 = 0.2; about the base it would be m h^2 / 3.
  const double Ixx = Izz / 2 + m * h * h / 12;
  EXPECT_NEAR(D->ValueOf(D->m), m, 1e-12);
  EXPECT_NEAR(D->ValueOf(D->izz), Izz, 1e-12);
  EXPECT_NEAR(D->ValueOf(D->ixx), Ixx, 1e-12);
  EXPECT_NEAR(D->ValueOf(D->iyy), Ixx, 1e-12);
  EXPECT_NEAR(D->ValueOf(D->rcz), h / 2, 1e-12);
  EXPECT_NEAR(D->ValueOf(D->rcx), 0, 1e-12);
}

TEST_F(RigidBodyFormTest, WithoutImageOrDensityTheSwitchStaysOffWhateverTheAnswer) {
  TBody* Arm = BodyNamed("arm");
  ASSERT_NE(Arm, nullptr);
  // Without an image: text 684 and a click on btnGO's popup path; with an
  // image of zero density: text 685.
  struct Case {
    TBody* Body;
    // Index of the graphic object, where -1 means that the body has none.
    int32_t Image;
    int32_t Text;
  };
  for (const Case& C : {Case{Arm, -1, 684}, Case{Arm, 0, 685}}) {
    // Both answers must end the same way, so the message cannot be a question that switches the
    // calculation on. Image, shown data and Modified are set again in each round because the round
    // before has used them.
    for (int32_t Answer : {mrYes, mrNo}) {
      C.Body->SetGraphicIndex(C.Image);
      Form->SetCurrentData(C.Body->BodyData.get());
      Form->Modified = false;
      SetSilentAnswer(Answer);
      Form->cbAutoCalcInertia->setChecked(true);
      Form->cbAutoCalcInertiaClick();
      const auto Asked = TakeSilentMessages();
      // TakeSilentMessages hands over the collected messages and clears them, so one entry means
      // one message in this round.
      ASSERT_EQ(Asked.size(), 1u);
      EXPECT_EQ(Asked[0].Text, FormatText(LoadString(C.Text), {"arm"}));
      EXPECT_FALSE(C.Body->BodyData->AutoCalcInertia);
      EXPECT_FALSE(Form->cbAutoCalcInertia->isChecked());
      EXPECT_FALSE(Form->Modified);
    }
  }
  // The loop leaves the arm with image 0, so the button's hint is the one for a body with an
  // image; taking the image away below brings the other hint.
  EXPECT_EQ(Form->btnGO->toolTip().toStdString(), LoadString(690));
  Arm->SetGraphicIndex(-1);
  Form->SetCurrentData(Arm->BodyData.get());
  EXPECT_EQ(Form->btnGO->toolTip().toStdString(), LoadString(689));
}

TEST_F(RigidBodyFormTest, ImageChosenInTheComboIsWritten) {
  TBody* Arm = BodyNamed("arm");
  // The arm shows its own picture; the first picture chosen instead.
  ASSERT_GT(Arm->GraphicIndex, 0);
  Form->SetCurrentData(Arm->BodyData.get());
  EXPECT_EQ(Form->comboGO->currentIndex(), Arm->GraphicIndex);
  // The combo's index is the graphic object's index, counted from 0, whereas igrobj in the file
  // counts from 1: choosing entry 0 is written as igrobj=1. The check above that the arm starts at
  // a higher index makes this a real change.
  Form->comboGO->setCurrentIndex(0);
  Form->comboGOChange();
  EXPECT_TRUE(Form->Modified);
  const auto Changed = SaveAndDiff();
  ASSERT_EQ(Changed.size(), 1u);
  EXPECT_NE(Changed[0].find("name=\"arm\"; igrobj=1;"), std::string::npos) << Changed[0];
}

TEST_F(RigidBodyFormTest, ABodyWithoutImageGetsANewGraphicObjectOfTheChosenKind) {
  TBody* Arm = BodyNamed("arm");
  Form->SetCurrentData(Arm->BodyData.get());
  const int32_t Before = Model->GraphicObjects.Count();
  Form->AddGo(2);  // "Параллелепипед"
  ASSERT_EQ(Model->GraphicObjects.Count(), Before + 1);
  // The new object is appended, so its index equals the old count. It takes the name of the body,
  // and the file refers to it by that index plus one.
  TInpGraphicObject* G = Model->GraphicObjects.Object(Before);
  EXPECT_EQ(G->GetName(), "arm");
  ASSERT_EQ(G->Elements.size(), 1u);
  EXPECT_EQ(Arm->GraphicIndex, Before);
  EXPECT_EQ(Form->comboGO->currentText().toStdString(), "arm");
  EXPECT_EQ(Form->btnGO->toolTip().toStdString(), LoadString(690));
  EXPECT_TRUE(Form->Modified);
  // The comma runs SaveAndDiff first for its effect of writing the file and drops the returned
  // lines; the text is then read from the fresh file.
  const std::string Text = (SaveAndDiff(), ReadText(Folder / "input.dat"));
  EXPECT_NE(Text.find("name=\"arm\"; igrobj=" + std::to_string(Before + 1) + "; "),
            std::string::npos);
  EXPECT_NE(Text.find("name=\"arm\";\r\n   BAR;"), std::string::npos);
}

TEST_F(RigidBodyFormTest, AddedMassFromOneZeroIsCreatedAndFreedAgain) {
  // "0" in one cell, accepted: the matrix exists with that element.
  Form->OnAddedMassForm = [this](TAddedMassForm* F) {
    // The edits of the 6 x 6 matrix are numbered row by row from 0, so row 2, column 3 is 6 * 1 +
    // 3 - 1 = 8. The same element is am[1][2] in memory and am23 in the file.
    Type(F, F->EditByTag[6 * 1 + 3 - 1], "0");  // row 2, column 3
    F->btnOKClick();
  };
  // The callback must be in place before this click, because it plays the user in the editor that
  // the click opens.
  Form->ceAddedMassButtonClick();
  QApplication::processEvents();
  ASSERT_TRUE(Block->BodyData->am);
  EXPECT_EQ((*Block->BodyData->am)[1][2], "0");
  EXPECT_EQ(Form->ceAddedMass->text().toStdString(), LoadString(725));
  EXPECT_TRUE(Form->Modified);
  auto Changed = SaveAndDiff();
  // One element line, the rest the writer's empty row lines.
  ASSERT_FALSE(Changed.empty());
  EXPECT_EQ(Changed[0], "am23=0; \r");
  for (size_t i = 1; i < Changed.size(); ++i) EXPECT_EQ(Changed[i], "\r");
  // Only case or blanks changed: not modified.
  Form->Modified = false;
  Form->OnAddedMassForm = [this](TAddedMassForm* F) {
    Type(F, F->EditByTag[6 * 1 + 3 - 1], " 0 ");
    // Typing may have set the flag, so it is cleared here; the check after OK then tells whether
    // accepting the matrix itself reports a change.
    F->Modified = false;
    F->btnOKClick();
    EXPECT_FALSE(F->Modified);
  };
  Form->ceAddedMassButtonClick();
  QApplication::processEvents();
  // Cleared and accepted: freed, and the file is as before.
  Form->OnAddedMassForm = [this](TAddedMassForm* F) {
    Type(F, F->EditByTag[6 * 1 + 3 - 1], "");
    F->btnOKClick();
  };
  Form->ceAddedMassButtonClick();
  QApplication::processEvents();
  EXPECT_FALSE(Block->BodyData->am);
  EXPECT_EQ(Form->ceAddedMass->text().toStdString(), LoadString(722));
  // AdvanceBaseline is off, so this still compares with the file saved by Open and not with the
  // one that held am23. An empty diff means that adding and removing the element leaves no trace.
  EXPECT_TRUE(SaveAndDiff().empty());
}

TEST_F(RigidBodyFormTest, CancelAndTheCloseBoxLeaveTheMatrixAsItWas) {
  for (bool CloseBox : {false, true}) {
    Form->OnAddedMassForm = [this, CloseBox](TAddedMassForm* F) {
      // Tags 0 and 35 are the first and the last cell of the matrix, so both ends are covered by
      // texts that OK would have accepted as edits.
      Type(F, F->EditByTag[0], "3");
      Type(F, F->EditByTag[35], "k");
      if (CloseBox)
        F->close();
      else
        F->btnCancelClick();
      EXPECT_EQ(F->ModalResult, mrCancel);
    };
    Form->ceAddedMassButtonClick();
    QApplication::processEvents();
    EXPECT_FALSE(Block->BodyData->am);
  }
  EXPECT_FALSE(Form->Modified);
  // The file is compared twice: first as it lies on disk, to show that the editor wrote nothing,
  // and then after a save, to show that the model holds nothing new either.
  EXPECT_EQ(ReadText(Folder / "input.dat"), Saved);
  ASSERT_TRUE(Model->SaveModel());
  EXPECT_EQ(ReadText(Folder / "input.dat"), Saved);
}

// The bodies page: a free body with its own joint ("free") added to the copy.
class BodyFormTest : public RigidBodyFormTest {
 protected:
  // The free body is added after the base class has saved its baseline, so a second baseline is
  // taken; otherwise the body and its joint would turn up in the diffs. The joint is created once
  // the body is in the model's list, and the lists are updated before saving.
  void SetUp() override {
    RigidBodyFormTest::SetUp();
    auto* Free = new TBody(Model.get());
    Free->SetName("free");
    Free->SetKind(1);
    Model->Bodies.Add(Free);
    ASSERT_TRUE(Free->CreateBodyJoint());
    Model->UpdateLists(true);
    SaveBaseline();
    Page = new TBodyForm(Window);
    Page->SetElementList(&Model->Bodies);
    Page->SetCurrentData(Free);
    Body = Free;
  }
  // The page is deleted while its window still exists. A test that closes the window itself must
  // set Page to null first, or the page would be deleted twice.
  void TearDown() override {
    delete Page;
    RigidBodyFormTest::TearDown();
  }
  // K counts from 1: 2 is the shift along y, and 4 to 6 are the three angles in degrees.
  double Initial(int32_t K) const { return BodyJointServices.GetInitial(Body->BodyJoint.get(), K); }
  // The rotation of the own joint's stored Cardan (1,2,3) angles in degrees,
  // written out as Rx(a) Ry(b) Rz(c).
  TMatrix3 StoredRotation() const {
    const double D = M_PI / 180;
    return Product(Product(Rot(1, Initial(4) * D), Rot(2, Initial(5) * D)), Rot(3, Initial(6) * D));
  }
  static TMatrix3 Rot(int Axis, double A) {
    TMatrix3 M;
    const double c = std::cos(A), s = std::sin(A);
    // The two axes turned by the rotation, in cyclic order, which keeps the sign right for each
    // axis: axis 1 gives i = 2, j = 3; axis 2 gives 3 and 1; axis 3 gives 1 and 2. Rotation and
    // product are written out here so that the expected matrix does not come from the code under
    // test.
    const int i = Axis % 3 + 1, j = (Axis + 1) % 3 + 1;
    for (int r = 1; r <= 3; ++r)
      for (int k = 1; k <= 3; ++k) M(r, k) = r == k ? 1 : 0;
    M(i, i) = c;
    M(j, j) = c;
    M(i, j) = -s;
    M(j, i) = s;
    return M;
  }
  static TMatrix3 Product(const TMatrix3& A, const TMatrix3& B) {
    TMatrix3 M;
    for (int r = 1; r <= 3; ++r)
      for (int k = 1; k <= 3; ++k) {
        double S = 0;
        for (int m = 1; m <= 3; ++m) S += A(r, m) * B(m, k);
        M(r, k) = S;
      }
    return M;
  }
  void TypeNumber(QLineEdit* E, const std::string& Text) { Type(Page, E, Text, true); }
  // Sets the value and then calls the exit handler by hand, because it is leaving the box that
  // stores the angle, as with the text edits.
  void Commit(QDoubleSpinBox* S, double V) {
    S->setValue(V);
    S->setFocus();
    Page->SpinEditExit(S);
  }
  TBodyForm* Page = nullptr;
  TBody* Body = nullptr;
};

TEST_F(BodyFormTest, TypedPositionIsStoredAndTheSameValueDoesNotModify) {
  EXPECT_FALSE(Page->edTranslX->isReadOnly());
  TypeNumber(Page->edTranslX, "0.0");  // another text of the same value
  EXPECT_FALSE(Page->Modified);
  TypeNumber(Page->edTranslY, "0.25");
  EXPECT_TRUE(Page->Modified);
  EXPECT_DOUBLE_EQ(Initial(2), 0.25);
  const auto Changed = SaveAndDiff();
  ASSERT_EQ(Changed.size(), 1u) << ::testing::PrintToString(Changed);
  EXPECT_NE(Changed[0].find("y = 0.25;"), std::string::npos) << Changed[0];
  // A body without an own joint cannot be placed here.
  Page->SetCurrentData(Block);
  EXPECT_TRUE(Page->edTranslX->isReadOnly());
  EXPECT_TRUE(Page->seAngle1->isReadOnly());
}

TEST_F(BodyFormTest, AnglesTypedInEveryConventionStoreTheSameRotation) {
  // Three different angles that are not zero make a wrong axis or order visible. The middle one
  // also stays clear of 0 and of 90 degrees, where the first and third turn of a convention act
  // about the same line and the angles are no longer unique.
  const double a = 20, b = -35, c = 50, D = M_PI / 180;
  // The axes of each convention, in the order of cbAngleTypes.
  const int Axes[12][3] = {{3, 1, 3}, {1, 2, 3}, {1, 3, 2}, {3, 2, 1}, {3, 1, 2}, {2, 1, 3},
                           {2, 3, 1}, {1, 2, 1}, {1, 3, 1}, {2, 1, 2}, {2, 3, 2}, {3, 2, 3}};
  for (int32_t Conv = 0; Conv < 12; ++Conv) {
    SCOPED_TRACE(AngleConventionName(Conv));
    Page->cbAngleTypes->setCurrentIndex(Conv);
    Page->cbAngleTypesClick();
    Page->Modified = false;
    Commit(Page->seAngle1, a);
    Commit(Page->seAngle2, b);
    Commit(Page->seAngle3, c);
    EXPECT_TRUE(Page->Modified);
    const TMatrix3 Hand = Product(Product(Rot(Axes[Conv][0], a * D), Rot(Axes[Conv][1], b * D)),
                                  Rot(Axes[Conv][2], c * D));
    // The joint keeps Cardan (1,2,3) angles whatever convention the page shows, so the typed
    // angles cannot be compared with the stored ones directly; the matrices can.
    const TMatrix3 Stored = StoredRotation();
    for (int r = 1; r <= 3; ++r)
      for (int k = 1; k <= 3; ++k) EXPECT_NEAR(Stored(r, k), Hand(r, k), 1e-12);
  }
  // Switching the convention shows the same rotation and stores nothing.
  ASSERT_TRUE(Model->SaveModel());
  // The baseline is moved by hand to the angles just stored, so the last diff of this test covers
  // the switching alone.
  Saved = ReadText(Folder / "input.dat");
  const double Stored[3] = {Initial(4), Initial(5), Initial(6)};
  Page->Modified = false;
  for (int32_t Conv : {1, 0, 5}) {
    Page->cbAngleTypes->setCurrentIndex(Conv);
    Page->cbAngleTypesClick();
    EXPECT_EQ(TBodyForm::AngleConvention, Conv);
    TMatrix3 Shown;
    AnglesToMatrix(Shown, Conv, 0, Page->seAngle1->value() * D, Page->seAngle2->value() * D,
                   Page->seAngle3->value() * D);
    const TMatrix3 Expected = StoredRotation();
    for (int r = 1; r <= 3; ++r)
      for (int k = 1; k <= 3; ++k) EXPECT_NEAR(Shown(r, k), Expected(r, k), 1e-8);
  }
  EXPECT_FALSE(Page->Modified);
  // Compared exactly: even a conversion to another convention and back would be likely to disturb
  // the last digits.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Initial(4 + k), Stored[k]);
  EXPECT_TRUE(SaveAndDiff().empty());
  // The convention is static and outlives the page, so it is put back for the tests that follow.
  TBodyForm::AngleConvention = 1;
}

TEST_F(BodyFormTest, PointsAreAddedCopiedEditedAndDeletedThroughTheGrid) {
  auto* Stack = Page->StringGrid->parentWidget();
  ASSERT_NE(Stack, nullptr);
  EXPECT_FALSE(Page->StringGrid->isVisibleTo(Stack));  // "Нет точек"
  Page->btnAddPointClick();
  ASSERT_EQ(Body->ContactPoints.Count(), 1);
  // Columns 0 to 2 are the coordinates and column 3 is the comment. The y cell stays empty on
  // purpose and must be written as '' so that the later values keep their places.
  Page->StringGrid->item(0, 0)->setText("0.1");
  Page->StringGrid->item(0, 2)->setText("2*k");
  Page->StringGrid->item(0, 3)->setText("tip");
  Page->ApplyEdits();
  Page->StringGrid->setCurrentCell(0, 0);
  Page->btnCopyPointClick();
  ASSERT_EQ(Body->ContactPoints.Count(), 2);
  ASSERT_EQ(Page->StringGrid->rowCount(), 2);
  EXPECT_EQ(Page->StringGrid->item(1, 3)->text().toStdString(), "tip");
  auto Changed = SaveAndDiff();
  ASSERT_EQ(Changed.size(), 4u) << ::testing::PrintToString(Changed);
  EXPECT_EQ(Changed[0], "    cpoints={\r");
  EXPECT_EQ(Changed[1], "      '0.1' '' '2*k' 'tip' \r");
  EXPECT_EQ(Changed[2], "      '0.1' '' '2*k' 'tip' \r");
  // Without a selected row deleting only beeps; with one the point goes.
  Page->StringGrid->setCurrentCell(-1, -1);
  Page->btnDeletePointClick();
  EXPECT_EQ(Body->ContactPoints.Count(), 2);
  // The rows are deleted from the end, each after being selected again. With the last point gone
  // the grid is hidden, and the file loses the cpoints block altogether.
  Page->StringGrid->setCurrentCell(1, 0);
  Page->btnDeletePointClick();
  Page->StringGrid->setCurrentCell(0, 0);
  Page->btnDeletePointClick();
  EXPECT_EQ(Body->ContactPoints.Count(), 0);
  EXPECT_FALSE(Page->StringGrid->isVisibleTo(Stack));
  EXPECT_TRUE(SaveAndDiff().empty());
}

TEST_F(BodyFormTest, GridKeysAddCopyAndDeletePoints) {
  Page->SetCurrentData(Block);
  auto Press = [this](int Key, Qt::KeyboardModifiers M) {
    // sendEvent delivers the key before it returns, so the event can live on the stack and the
    // count can be checked straight after.
    QKeyEvent E(QEvent::KeyPress, Key, M);
    QApplication::sendEvent(Page->StringGrid, &E);
  };
  Page->StringGrid->setCurrentCell(0, 0);
  Press(Qt::Key_C, Qt::ControlModifier);
  ASSERT_EQ(Block->ContactPoints.Count(), 2);
  EXPECT_EQ(static_cast<TVX3DPoint*>(static_cast<TBasicElement*>(Block->ContactPoints.Get(1)))->z,
            "-0.1");
  Press(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_EQ(Block->ContactPoints.Count(), 3);
  Press(Qt::Key_Plus, Qt::ControlModifier);  // not the keypad: nothing
  EXPECT_EQ(Block->ContactPoints.Count(), 3);
  Press(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_EQ(Block->ContactPoints.Count(), 2);
}

TEST_F(BodyFormTest, TheMassDataOfTheShownBodyIsEditedOnThePage) {
  Page->SetCurrentData(Block);
  ASSERT_NE(Page->BodyDataForm, nullptr);
  EXPECT_EQ(Page->BodyDataForm->edMass->text().toStdString(), "1");
  EXPECT_EQ(Page->StringGrid->rowCount(), 1);
  EXPECT_EQ(Page->StringGrid->item(0, 2)->text().toStdString(), "-0.1");
  EXPECT_EQ(Page->lbAdjustedJoint->text().toStdString(), LoadString(687) + " slide");
  // This is the page's own mass form and not the fixture's Form; an edit made in it must mark the
  // page as modified.
  Type(Page->BodyDataForm, Page->BodyDataForm->edMass, "3");
  EXPECT_TRUE(Page->Modified);
  const auto Changed = SaveAndDiff();
  ASSERT_EQ(Changed.size(), 1u);
  EXPECT_NE(Changed[0].find("m=3;"), std::string::npos);
}

TEST_F(BodyFormTest, APickedPointOnTheShownBodyIsAddedInBodyAxes) {
  Page->SetCurrentData(Block);
  // The block turned 90 degrees about z and moved: local (0.1, -0.05, 0.02)
  // lies at position + R local in the model.
  Block->Position = {1, 2, 3};
  // In numbers, R turns local (0.1, -0.05, 0.02) into (0.05, 0.1, 0.02), and with the position
  // added the picked point is (1.05, 2.1, 3.02). The page has to undo both steps, and the
  // coordinates must come out as short texts such as 0.1, without rounding noise from the sine and
  // cosine.
  Block->Rotation = Rot(3, M_PI / 2);
  const TVector3 Local{0.1, -0.05, 0.02};
  TVector3 P;
  for (int i = 1; i <= 3; ++i) {
    P.Comp(i) = Block->Position.Comp(i);
    for (int k = 1; k <= 3; ++k) P.Comp(i) += Block->Rotation(i, k) * Local.Comp(k);
  }
  // A click on another body adds nothing.
  Page->AddPickedPoint(new TVisualPoint(P, BodyNamed("arm")));
  EXPECT_EQ(Block->ContactPoints.Count(), 1);
  EXPECT_FALSE(Page->Modified);
  Page->AddPickedPoint(new TVisualPoint(P, Block));
  ASSERT_EQ(Block->ContactPoints.Count(), 2);
  EXPECT_TRUE(Page->Modified);
  EXPECT_EQ(Page->PageControl1->currentWidget(), Page->tsPoints);
  EXPECT_EQ(Page->StringGrid->currentRow(), 1);
  auto* Added = static_cast<TVX3DPoint*>(static_cast<TBasicElement*>(Block->ContactPoints.Get(1)));
  EXPECT_EQ(Added->x, "0.1");
  EXPECT_EQ(Added->y, "-0.05");
  EXPECT_EQ(Added->z, "0.02");
  // A pick of the first point selects its row.
  Page->PageControl1->setCurrentIndex(0);
  // The page is turned away from the points first, so that it is SelectPoint that brings them
  // back. An element that is not a point of the shown body, such as the arm below, leaves the
  // selected row alone.
  Page->SelectPoint(static_cast<TBasicElement*>(Block->ContactPoints.Get(0)));
  EXPECT_EQ(Page->PageControl1->currentWidget(), Page->tsPoints);
  EXPECT_EQ(Page->StringGrid->currentRow(), 0);
  Page->SelectPoint(BodyNamed("arm"));
  EXPECT_EQ(Page->StringGrid->currentRow(), 0);
}

TEST_F(BodyFormTest, ABodyWithoutAdjustedJointGetsOneFromThePopup) {
  auto* Loose = new TBody(Model.get());
  Loose->SetName("loose");
  Loose->SetKind(1);
  Model->Bodies.Add(Loose);
  Model->UpdateLists(true);
  // The loose body is saved into the baseline before the joint is added, so the first changed line
  // is the joint's.
  ASSERT_TRUE(Model->SaveModel());
  Saved = ReadText(Folder / "input.dat");
  Page->SetCurrentData(Loose);
  EXPECT_EQ(Page->lbAdjustedJoint->text().toStdString(), LoadString(688));
  EXPECT_EQ(Page->btnAdjustedJoint->toolTip().toStdString(), LoadString(691));
  // all_families has linear equations: no quaternion joint.
  EXPECT_FALSE(Page->miQuaternion->isEnabled());
  const int32_t Before = Model->Joints.Count();
  Page->AddJoint(0);
  ASSERT_EQ(Model->Joints.Count(), Before + 1);
  // The new joint is the last in the list, at the old count. It runs from Base0 to the body, is
  // named with a j before the body's name and becomes the body's TreeJoint, which is what the
  // label shows.
  auto* J = dynamic_cast<TJoint*>(Model->Joints.Element(Before));
  ASSERT_NE(J, nullptr);
  EXPECT_EQ(J->GetName(), "jloose");
  EXPECT_EQ(J->Body1, Base0);
  EXPECT_EQ(J->GetBody2(), Loose);
  EXPECT_EQ(Loose->TreeJoint, J);
  EXPECT_EQ(Page->lbAdjustedJoint->text().toStdString(), LoadString(687) + " jloose");
  const auto Changed = SaveAndDiff();
  ASSERT_FALSE(Changed.empty());
  EXPECT_NE(Changed[0].find("name=\"jloose\"; type=rotat; bd1=\"Base0\"; bd2=\"loose\";"),
            std::string::npos)
      << ::testing::PrintToString(Changed);
}

TEST_F(BodyFormTest, AnOrientedPointIsAddedToTheBodyAndEdited) {
  Page->SetCurrentData(Block);
  TOrientedPointsForm* F = Page->OPointsForm;
  F->btnAddClick();
  ASSERT_EQ(Block->OrientedPoints.Count(), 1);
  auto* P =
      dynamic_cast<TVX3DOrientedPoint*>(static_cast<TBasicElement*>(Block->OrientedPoints.Get(0)));
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->Owner, Block);
  EXPECT_EQ(F->CurrentData, P);
  Type(F, F->edX1, "0.3");
  Type(F, F->edZ1, "k*0.001");
  F->cbRot2->setCurrentIndex(2);
  // Index 2 of the combo is axis 3, because entries count from 0 and axes from 1. The argument
  // counts from 0 as well: 1 stands for the second rotation, read back by GetAxis(2).
  F->cbRot1Change(1);
  EXPECT_EQ(P->GetAxis(2), 3);
  F->seAngle2->setValue(45);
  F->SpinEditExit(F->seAngle2);
  EXPECT_EQ(P->GetAngle(2), 45);
  F->EdOPointComment->setText("mount");
  F->EdOPointCommentChange();
  EXPECT_TRUE(Page->Modified);
  const auto Changed = SaveAndDiff();
  std::string All;
  for (const std::string& L : Changed) All += L + "\n";
  EXPECT_NE(All.find("'0.3'"), std::string::npos) << All;
  EXPECT_NE(All.find("'k*0.001'"), std::string::npos) << All;
  EXPECT_NE(All.find("mount"), std::string::npos) << All;
  // Read back: the point with its rotation and comment.
  Close();
  Page = nullptr;  // went with the window
  SetSilentAnswer(mrYes);
  // Open renews Form and Block from the saved file. Body and P still point into the dropped model
  // and must not be used from here on.
  Open();
  ASSERT_EQ(Block->OrientedPoints.Count(), 1);
  auto* Back =
      dynamic_cast<TVX3DOrientedPoint*>(static_cast<TBasicElement*>(Block->OrientedPoints.Get(0)));
  ASSERT_NE(Back, nullptr);
  EXPECT_EQ(Back->x, "0.3");
  EXPECT_EQ(Back->z, "k*0.001");
  EXPECT_EQ(Back->GetAxis(2), 3);
  EXPECT_EQ(Back->GetAngle(2), 45);
  EXPECT_EQ(Back->PointName, "mount");
}

TEST_F(BodyFormTest, ADeletedBodyLeavesNoLinkPointingAtIt) {
  TBody* Arm = BodyNamed("arm");
  Page->SelectElementAt(Model->Bodies.IndexOf(Arm));
  ASSERT_EQ(Page->CurrentData, Arm);
  SetSilentAnswer(mrYes);
  Page->btnDeleteClick();
  ASSERT_EQ(BodyNamed("arm"), nullptr);
  // From here Arm is just an address to compare with and is never followed. Both ends of each link
  // are checked, since the body could have been either of them.
  for (TOOList* L : {&Model->Joints, &Model->BFrcs, &Model->LFrcs, &Model->SFrcs})
    for (int32_t i = 0; i < L->Count(); ++i)
      if (auto* B = dynamic_cast<TBiLinkElement*>(static_cast<TBasicElement*>(L->Get(i)))) {
        EXPECT_NE(B->Body1, Arm) << B->GetName();
        EXPECT_NE(B->GetBody2(), Arm) << B->GetName();
      }
  // Nothing names the body any more; its picture, a graphic object of its
  // own, keeps its name.
  const std::string Text = (SaveAndDiff(), ReadText(Folder / "input.dat"));
  // Looks at the five characters before each quoted arm: name= is allowed, whereas a reference
  // such as bd1= or bd2= fails the test.
  for (size_t At = Text.find("\"arm\""); At != std::string::npos; At = Text.find("\"arm\"", At + 1))
    EXPECT_EQ(Text.compare(At - 5, 5, "name="), 0) << Text.substr(At - 20, 40);
  EXPECT_EQ(Text.find("with body2; name=\"arm\""), std::string::npos);
}

// Pictures for review: the bodies page with the block's mass data, its
// placement page and its point grid.
TEST_F(BodyFormTest, BodyPageRendersForTheScreenshots) {
  const char* Env = std::getenv("VX_SCREENS_DIR");
  // A variable that is set but empty counts as not set, and the folder under the build root is
  // used.
  const fs::path Out = Env && *Env ? Env : fs::path(VX_BUILD_ROOT) / "screens";
  fs::create_directories(Out);
  Page->SetCurrentData(Block);
  // As a window of its own the page can be shown and sized while the model window around it stays
  // hidden.
  Page->setWindowFlag(Qt::Window, true);
  Page->resize(420, 560);
  Page->show();
  const std::pair<QWidget*, const char*> Shots[] = {{Page->TabSheet1, "vxinput_body_mass.png"},
                                                    {Page->tsPosition, "vxinput_body_position.png"},
                                                    {Page->tsPoints, "vxinput_body_points.png"}};
  for (const auto& [Tab, Name] : Shots) {
    Page->PageControl1->setCurrentWidget(Tab);
    // The chosen tab is laid out and painted during event handling, so the picture is taken after
    // it.
    QApplication::processEvents();
    SaveScreen(*Page, Name);
  }
}

// The body type: keeping a rigid body rigid asks nothing; any other choice
// asks text 618, Cancel restores the box and changes nothing, Yes makes a
// body without mass data a rigid body with its mass form.
TEST_F(BodyFormTest, ChangingTheBodyTypeAsksFirstAndCancelKeepsEverything) {
  EXPECT_EQ(Page->cbBodyType->currentIndex(), 0);
  ASSERT_NE(Page->BodyDataForm, nullptr);
  // Messages left from opening the model are dropped so that the count below covers this question
  // alone.
  TakeSilentMessages();
  SetSilentAnswer(mrCancel);
  Page->cbBodyType->setCurrentIndex(1);
  Page->cbBodyTypeChange();
  auto Asked = MessageTexts();
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0], LoadString(618));
  EXPECT_EQ(Page->cbBodyType->currentIndex(), 0);
  EXPECT_NE(Page->BodyDataForm, nullptr);
  EXPECT_FALSE(Page->Modified);
  EXPECT_TRUE(SaveAndDiff().empty());

  // Yes to another type closes the mass form; the rigid body keeps its data.
  SetSilentAnswer(mrYes);
  Page->cbBodyType->setCurrentIndex(1);
  Page->cbBodyTypeChange();
  // MessageTexts returns what was asked since it was last called, so the counts in this test
  // belong to single steps and do not add up.
  EXPECT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(Page->BodyDataForm, nullptr);
  // Kind 1 is the rigid body, at index 0 of the box. Choosing another entry closes the mass form
  // but leaves kind and mass data in the model, which is why going back needs no question and
  // nothing in the file changes.
  EXPECT_EQ(Body->Kind, 1);
  ASSERT_NE(Body->BodyData, nullptr);
  // Back to a rigid body: no question, the mass form is there again.
  Page->cbBodyType->setCurrentIndex(0);
  Page->cbBodyTypeChange();
  EXPECT_TRUE(MessageTexts().empty());
  ASSERT_NE(Page->BodyDataForm, nullptr);
  EXPECT_EQ(Page->BodyDataForm->CurrentData, Body->BodyData.get());
  EXPECT_TRUE(SaveAndDiff().empty());

  // A body without mass data becomes rigid only after Yes.
  Body->SetKind(0);
  Page->SetCurrentData(Body);
  EXPECT_EQ(Page->BodyDataForm, nullptr);
  SetSilentAnswer(mrCancel);
  Page->cbBodyType->setCurrentIndex(0);
  Page->cbBodyTypeChange();
  EXPECT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(Body->Kind, 0);
  EXPECT_EQ(Page->BodyDataForm, nullptr);
  SetSilentAnswer(mrYes);
  Page->cbBodyTypeChange();
  EXPECT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(Body->Kind, 1);
  ASSERT_NE(Body->BodyData, nullptr);
  ASSERT_NE(Page->BodyDataForm, nullptr);
  EXPECT_EQ(Page->BodyDataForm->CurrentData, Body->BodyData.get());
  EXPECT_TRUE(Page->Modified);
}
