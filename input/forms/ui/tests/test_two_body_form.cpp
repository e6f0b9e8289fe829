// The two-body page over the joints of all_families: the type combo, the
// body lists, the pick menu after a click in the view, and hiding of the
// data controls for an empty list.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QString>
#include <QTabBar>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>

#include <filesystem>
#include <memory>

#include "foundation/LangTable.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "input/forms/ui/BiBdFrm.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/forms/ui/tests/ModelWindowFixture.h"
#include "input/model_ext/ModelWindows.h"
#include "model/Body.h"
#include "model/Joints.h"
#include "model/ModelServices.h"
#include "model/Points.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"

namespace fs = std::filesystem;

// The example read where it stands: the tests never save it.
class TwoBodyFormTest : public TModelWindowFixture {
 protected:
  void SetUp() override {
    TModelWindowFixture::SetUp();
    Folder = ExampleFolder("all_families");
    OpenModelWindow("Joints");
    Form = new TTwoBodyForm(Window);
    Form->PopupPickMenu = false;
    Form->SetElementList(&Model->Joints);
    Pivot = dynamic_cast<TJoint*>(Model->Joints.Element(1));
    ASSERT_NE(Pivot, nullptr);
    Form->SetCurrentData(Pivot);
  }
  void TearDown() override {
    delete Form;
    CloseModelWindow();
    TModelWindowFixture::TearDown();
  }
  TTwoBodyForm* Form = nullptr;
  TJoint* Pivot = nullptr;
};

TEST_F(TwoBodyFormTest, ShowsTheBodiesAndListsExternalOnlyForBody2) {
  EXPECT_EQ(Form->ceBody1->text().toStdString(), "block");
  EXPECT_EQ(Form->ceBody2->text().toStdString(), "arm");
  EXPECT_TRUE(Form->ceBody1->toolTip().startsWith(QString::fromStdString(LoadString(671))));
  ASSERT_TRUE(Form->BodyList && Form->BodyList2);
  ASSERT_GE(Form->BodyList2->Lines.size(), 2u);
  EXPECT_EQ(Form->BodyList2->Lines[1].Object, static_cast<TObject*>(External));
  for (const TPickerLine& L : Form->BodyList->Lines)
    EXPECT_NE(L.Object, static_cast<TObject*>(External)) << L.Text;
  EXPECT_EQ(Form->BodyList2->Lines.size(), Form->BodyList->Lines.size() + 1);
  // Body 1 chosen as body 2 is refused with message 244: the joint would
  // join it to itself.
  TakeSilentMessages();
  EXPECT_TRUE(Form->SelectBody(1, BodyNamed("block")));
  EXPECT_EQ(Pivot->GetBody2(), BodyNamed("arm"));
  const auto Shown = TakeSilentMessages();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].Text, LoadString(244));
  // Another body chosen from the list becomes body 2.
  EXPECT_TRUE(Form->SelectBody(1, Base0));
  EXPECT_EQ(Pivot->GetBody2(), Base0);
  EXPECT_FALSE(Form->SelectBody(1, nullptr));  // not a body: refused
}

TEST_F(TwoBodyFormTest, TypeOfANewElementIsChosenWithoutAQuestion) {
  Form->cbElementType->addItems({"rotat", "transl", "6dof"});
  const int32_t kind = Pivot->Kind;
  Pivot->Kind = -1;
  Form->SetCurrentData(Pivot);
  EXPECT_EQ(Form->ElementType, -1);
  EXPECT_EQ(Form->cbElementType->currentIndex(), -1);
  EXPECT_EQ(Form->cbElementType->placeholderText().toStdString(), LoadString(723));
  Form->cbElementType->setCurrentIndex(1);
  Form->cbElementTypeChange();
  EXPECT_TRUE(TakeSilentMessages().empty());
  // A type already set is changed only after a confirmation; Cancel keeps it.
  Pivot->Kind = 0;
  Form->SetCurrentData(Pivot);
  SetSilentAnswer(mrCancel);
  Form->cbElementType->setCurrentIndex(2);
  Form->cbElementTypeChange();
  const auto asked = TakeSilentMessages();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Text, LoadString(720));
  EXPECT_EQ(Form->cbElementType->currentIndex(), 0);
  SetSilentAnswer(mrYes);
  Form->cbElementType->setCurrentIndex(2);
  Form->cbElementTypeChange();
  EXPECT_EQ(Form->ElementType, 2);
  Pivot->Kind = kind;
}

TEST_F(TwoBodyFormTest, PickMenuOffersWhatThePickedBodyOrPointCanBe) {
  TBody* block = BodyNamed("block");
  ASSERT_GT(block->ContactPoints.Count(), 0);
  auto* blockPoint = static_cast<TVX3DPoint*>(block->ContactPoints.Get(0));
  auto* third = new TBody(Model.get());
  third->SetName("third");
  Model->Bodies.Add(third);
  auto* thirdPoint = new TVX3DPoint(third);
  third->ContactPoints.Add(thirdPoint);
  struct TCase {
    TBasicElement* Picked;
    bool Body1, Body2, Point;
  };
  const TCase cases[] = {
      // Body 1 is not offered as body 2: the element would join it to itself.
      {block, false, false, false},      // body 1 itself
      {blockPoint, false, false, true},  // a point of body 1
      {thirdPoint, true, true, false},   // a point of a third body
  };
  for (const TCase& c : cases) {
    Form->ElementPicked(c.Picked);
    EXPECT_EQ(Form->miBody1->isVisible(), c.Body1) << c.Picked->GetName();
    EXPECT_EQ(Form->miBody2->isVisible(), c.Body2) << c.Picked->GetName();
    EXPECT_EQ(Form->miPoint->isVisible(), c.Point) << c.Picked->GetName();
  }
  // A joint is no body: nothing is offered.
  Form->PickedBody = nullptr;
  Form->ElementPicked(Model->Joints.Element(0));
  EXPECT_EQ(Form->PickedBody, nullptr);
  // Taking the third body as body 2.
  Form->ElementPicked(third);
  Form->miBody2->trigger();
  EXPECT_EQ(Pivot->GetBody2(), third);
  EXPECT_EQ(Form->ceBody2->text().toStdString(), "third");
  EXPECT_TRUE(Form->Modified);
}

TEST_F(TwoBodyFormTest, AnEmptyListHidesTheBodyEdits) {
  EXPECT_FALSE(Form->ceBody1->isHidden());
  TOOList empty;
  Form->SetElementList(&empty);
  Form->SetCurrentData(nullptr);
  for (QWidget* w : std::initializer_list<QWidget*>{Form->ceBody1, Form->ceBody2,
                                                    Form->cbElementType, Form->cbElementGO})
    EXPECT_TRUE(w->isHidden());
  Form->SetElementList(&Model->Joints);
}
