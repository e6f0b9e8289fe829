// The generalized forces page over a copy of all_families: force, torque,
// point of reduction and reference body written back through input.dat,
// the captions naming the body that carries the point, and attachment
// points taken from a point picked on one of the element's bodies.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <filesystem>
#include <memory>

#include "foundation/LangTable.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/forms/ui/aFrcFrm.h"
#include "input/forms/ui/tests/ModelWindowFixture.h"
#include "input/model_ext/ModelWindows.h"
#include "model/Body.h"
#include "model/LinearForces.h"
#include "model/ModelServices.h"
#include "model/Points.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"

namespace fs = std::filesystem;

class GenForceFormTest : public TModelWindowFixture {
 protected:
  void SetUp() override {
    TModelWindowFixture::SetUp();
    // SaveAndDiff shows the lines changed since its last call.
    AdvanceBaseline = true;
    PlaceExample("all_families");
    Open();
  }
  void Open() {
    OpenModelWindow("Generalized forces");
    Form = new TAFrcForm(Window);
    Form->PopupPickMenu = false;
    Form->SetElementList(&Model->AFrcs);
    ASSERT_EQ(Model->AFrcs.Count(), 1);
    Push = dynamic_cast<TAFrc*>(Model->AFrcs.Element(0));
    ASSERT_NE(Push, nullptr);
    Form->SetCurrentData(Push);
    SaveBaseline();
  }
  void Close() {
    delete Form;
    CloseModelWindow();
  }
  void TearDown() override {
    Close();
    TModelWindowFixture::TearDown();
  }
  void Type(QLineEdit* E, const std::string& Text) { TModelWindowFixture::Type(Form, E, Text); }
  TAFrcForm* Form = nullptr;
  TAFrc* Push = nullptr;
};

TEST_F(GenForceFormTest, ForceTorquePointAndReferenceBodyAreWritten) {
  EXPECT_EQ(Form->edFZ->text().toStdString(), "0.5*k");
  EXPECT_EQ(Form->ceBodyRef->text().toStdString(), "Base0");
  EXPECT_FALSE(Form->ceBodyRef->isHidden());
  EXPECT_TRUE(Form->edX1->isHidden());
  EXPECT_FALSE(Form->cbElementGO->isEnabled());
  Type(Form->edFX, "2");
  Type(Form->edMZ, "k/100");
  Type(Form->edX2, "0.1");
  // The present reference body again is no choice.
  EXPECT_FALSE(Form->SelectBody(3, Base0));
  EXPECT_TRUE(Form->SelectBody(3, BodyNamed("arm")));
  EXPECT_EQ(Form->ceBodyRef->text().toStdString(), "arm");
  EXPECT_TRUE(Form->ceBodyRef->toolTip().contains("(Ref)"));
  // A refused text keeps nothing.
  Type(Form->edFY, "1+*");
  EXPECT_EQ(Push->ForceText[1], "");
  const auto Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "bdref=\"arm\"")) << ::testing::PrintToString(Changed);
  EXPECT_TRUE(AnyLineHas(Changed, "fx=2;"));
  EXPECT_TRUE(AnyLineHas(Changed, "tz=k/100;"));
  EXPECT_TRUE(AnyLineHas(Changed, "ro2x=0.1;"));
  EXPECT_FALSE(AnyLineHas(Changed, "fy="));
  Close();
  Open();
  EXPECT_EQ(Form->edMZ->text().toStdString(), "k/100");
  EXPECT_EQ(Form->edX2->text().toStdString(), "0.1");
  EXPECT_EQ(Push->RefBody, BodyNamed("arm"));
}

TEST_F(GenForceFormTest, CaptionsNameTheBodyThatCarriesThePoint) {
  // Body 2 is Base0: the point is on Base0.
  EXPECT_EQ(Form->GroupBox1->title().toStdString(), LoadString(673) + " : Base0");
  // The outside body as body 2: body 1 carries the point, in both captions.
  ASSERT_TRUE(Form->SelectBody(1, External));
  EXPECT_EQ(Form->GroupBox1->title().toStdString(), LoadString(673) + " : block");
  EXPECT_EQ(Form->GroupBox2->title().toStdString(), LoadString(674) + " block");
  EXPECT_EQ(Form->lbBody1->text().toStdString(), "block");
}

TEST_F(GenForceFormTest, AnEmptyListHidesTheReferenceBodyUntilAnElementIsAdded) {
  SetSilentAnswer(mrYes);
  Form->btnDeleteClick();
  ASSERT_EQ(Model->AFrcs.Count(), 0);
  EXPECT_TRUE(Form->ceBodyRef->isHidden());
  EXPECT_TRUE(Form->lbBodyRef->isHidden());
  EXPECT_TRUE(Form->GroupBox1->isHidden());
  Form->btnAddClick();
  ASSERT_EQ(Model->AFrcs.Count(), 1);
  EXPECT_FALSE(Form->ceBodyRef->isHidden());
  // A new force is given in Base0's axes; without a reference body the
  // field says so.
  EXPECT_EQ(Form->ceBodyRef->text().toStdString(), "Base0");
  auto* F = dynamic_cast<TAFrc*>(Form->CurrentData);
  ASSERT_NE(F, nullptr);
  F->SetRefBody(nullptr);
  Form->SetCurrentData(F);
  EXPECT_EQ(Form->ceBodyRef->text().toStdString(), FormatText(LoadString(334), {"(Ref)"}));
  EXPECT_EQ(Form->lbBody2->text().toStdString(), LoadString(727));
}

TEST_F(GenForceFormTest, APickedPointOfBody2FillsItsAttachmentPoint) {
  TBody* Arm = BodyNamed("arm");
  ASSERT_TRUE(Form->SelectBody(1, Arm));
  auto* P = new TVX3DPoint(Arm);
  P->SetCoordText(1, "0.1*k");
  P->SetCoordText(2, "2*k+1");
  P->SetCoordText(3, "-0.05");
  Arm->ContactPoints.Add(P);
  Form->ElementPicked(P);
  EXPECT_TRUE(Form->miPoint->isVisible());
  Form->puPointClick(3);
  EXPECT_TRUE(TakeSilentMessages().empty());
  EXPECT_EQ(Form->edX2->text().toStdString(), "0.1*k");
  EXPECT_EQ(Form->edY2->text().toStdString(), "2*k+1");
  EXPECT_EQ(Push->GetPointText(2, 3), "-0.05");
  EXPECT_TRUE(AnyLineHas(SaveAndDiff(), "ro2x=0.1*k;"));
  // A function call is no constant: question 870, Cancel keeps the point.
  P->SetCoordText(1, "sin(0.5)");
  Form->ElementPicked(P);
  SetSilentAnswer(mrCancel);
  Form->puPointClick(3);
  auto Asked = TakeSilentMessages();
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0].Text, FormatText(LoadString(870), {"sin(0.5)"}));
  EXPECT_EQ(Push->GetPointText(2, 1), "0.1*k");
  // Only the arm's own point changed in the file.
  const auto Changed = SaveAndDiff();
  EXPECT_FALSE(AnyLineHas(Changed, "ro2")) << ::testing::PrintToString(Changed);
  // Yes takes the values, 6 digits.
  SetSilentAnswer(mrYes);
  Form->puPointClick(3);
  TakeSilentMessages();
  EXPECT_EQ(Push->GetPointText(2, 1), "0.479426");
  EXPECT_EQ(Push->GetPointText(2, 2), "2001");
  EXPECT_EQ(Form->edX2->text().toStdString(), "0.479426");
}
