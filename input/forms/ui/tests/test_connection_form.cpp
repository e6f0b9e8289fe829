// The connection page over a copy of with_subsystem whose left wheel has a
// spring and a joint tied to the outside body and whose main model has a
// frame with two points: the listed elements, assigning and replacing a
// point (one "with conn" block), question 870 for a joint, and removing a
// connection by its tick.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QListWidget>
#include <QListWidgetItem>
#include <QMenu>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>

#include <filesystem>
#include <memory>

#include "apps/common/ui/ElemListFrm.h"
#include "foundation/LangTable.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "input/forms/ui/ConnFrm.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/forms/ui/tests/ModelWindowFixture.h"
#include "input/model_ext/ModelEdits.h"
#include "input/model_ext/ModelWindows.h"
#include "model/BipolarForces.h"
#include "model/Body.h"
#include "model/Joints.h"
#include "model/ModelServices.h"
#include "model/Points.h"
#include "model/Subsystems.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"

namespace fs = std::filesystem;

class ConnectionFormTest : public TModelWindowFixture {
 protected:
  void SetUp() override {
    TModelWindowFixture::SetUp();
    PlaceExample("with_subsystem");
    // The outside links and the frame's points, written once so that the
    // file is the baseline of every diff.
    Load();
    TVXSimpleObject* Wheel = Holder(0)->AnyModel();
    TBody* WheelBody = Wheel->FindBody("wheel");
    ASSERT_NE(WheelBody, nullptr);
    auto* Spring = new TBFrc(Wheel);
    Spring->SetName("spring");
    Spring->SetBody1(WheelBody);
    Spring->SetBody2(External);
    Wheel->BFrcs.Add(Spring);
    auto* J = new TJoint(Wheel);
    J->SetName("jext");
    J->SetBody1(WheelBody);
    J->SetBody2(External);
    J->SetKind(0);
    Wheel->Joints.Add(J);
    auto* Frame = new TBody(Model.get());
    Frame->SetName("rack");
    Frame->SetKind(1);
    Model->Bodies.Add(Frame);
    auto AddPoint = [Frame](const char* X, const char* Y, const char* Z, const char* C) {
      auto* P = new TVX3DPoint(Frame);
      P->SetCoordText(1, X);
      P->SetCoordText(2, Y);
      P->SetCoordText(3, Z);
      P->PointName = C;
      Frame->ContactPoints.Add(P);
    };
    AddPoint("0.1", "0.2", "0.3", "c1");
    AddPoint("track", "", "sin(0.5)", "c2");
    Wheel->UpdateLists(true);
    Model->UpdateLists(true);
    ASSERT_TRUE(Model->SaveModel());
    Close();
    Load();
    Saved = ReadText(Folder / "input.dat");
    Page = new TConnectionForm(Window);
  }
  void Load() { OpenModelWindow("Connections"); }
  void Close() {
    delete Page;
    Page = nullptr;
    CloseModelWindow();
  }
  void TearDown() override {
    Close();
    TModelWindowFixture::TearDown();
  }
  TSubsystem* Holder(int32_t I) const {
    return dynamic_cast<TSubsystem*>(static_cast<TBasicElement*>(Model->Subsystems.Get(I)));
  }
  TVX3DPoint* FramePoint(int32_t I) const {
    TBody* F = Model->FindBody("rack");
    return static_cast<TVX3DPoint*>(static_cast<TBasicElement*>(F->ContactPoints.Get(I)));
  }
  int32_t Row(const std::string& Name) const {
    for (size_t i = 0; i < Page->Listed.size(); ++i)
      if (Page->Listed[i]->GetName() == Name) return int32_t(i);
    return -1;
  }
  void Select(const std::string& Name) {
    Page->ExtElementList->setCurrentRow(Row(Name));
    Page->ExtElementListClick();
  }
  std::string ItemText(const std::string& Name) const {
    return Page->ExtElementList->item(Row(Name))->text().toStdString();
  }
  bool Ticked(const std::string& Name) const {
    return Page->ExtElementList->item(Row(Name))->checkState() == Qt::Checked;
  }
  TConnectionForm* Page = nullptr;
};

TEST_F(ConnectionFormTest, ListsTheOutsideLinksOfSubmodelsOnly) {
  ASSERT_EQ(Page->Listed.size(), 2u);
  EXPECT_EQ(ItemText("spring"), "left_wheel.spring");
  EXPECT_FALSE(Ticked("spring"));
  EXPECT_FALSE(Ticked("jext"));
  // Without sub-models the list is empty.
  delete Page;
  // The model's links let go of the sub-models' bodies before these go.
  for (int32_t i = 0; i < Model->Subsystems.Count(); ++i)
    if (auto* H = dynamic_cast<TSubsystem*>(Model->Subsystems.Element(i)); H && H->AnyModel()) {
      TVXSimpleObject* M = H->AnyModel();
      M->UpdateLists(false);
      for (void* P : M->AllBodies)
        DetachBody(Model.get(), static_cast<TBody*>(static_cast<TBasicElement*>(P)));
    }
  Model->Subsystems.Clear();
  Model->UpdateLists(true);
  Page = new TConnectionForm(Window);
  EXPECT_TRUE(Page->Listed.empty());
  EXPECT_EQ(Page->ExtElementList->count(), 0);
}

TEST_F(ConnectionFormTest, ASecondPointReplacesTheFirstInOneConnection) {
  // Without a selection, or with a pick that is not a point, nothing happens.
  Page->AssignPoint(FramePoint(0));
  Select("spring");
  Page->AssignPoint(Model->FindBody("rack"));
  EXPECT_EQ(Model->Connections.Count(), 0);
  EXPECT_FALSE(Page->Modified);

  Page->AssignPoint(FramePoint(0));
  ASSERT_EQ(Model->Connections.Count(), 1);
  EXPECT_TRUE(Ticked("spring"));
  EXPECT_EQ(ItemText("spring"), "left_wheel.spring-->rack c1(0.1,0.2,0.3)");
  EXPECT_TRUE(Page->Modified);
  // A force takes any coordinates: no question, and the texts stay.
  Page->AssignPoint(FramePoint(1));
  EXPECT_TRUE(MessageTexts().empty());
  ASSERT_EQ(Model->Connections.Count(), 1);
  EXPECT_EQ(ConnectionIndex(Model.get(), Page->Listed[size_t(Row("spring"))]), 0);
  EXPECT_EQ(ItemText("spring"), "left_wheel.spring-->rack c2(track,0,sin(0.5))");
  const auto Changed = SaveAndDiff();
  const std::string Text = ReadText(Folder / "input.dat");
  size_t Blocks = 0;
  for (size_t At = Text.find("with conn"); At != std::string::npos;
       At = Text.find("with conn", At + 1))
    ++Blocks;
  EXPECT_EQ(Blocks, 1u);
  EXPECT_EQ(Changed, (std::vector<std::string>{
                         "with conn; type=TBFrc; element=left_wheel.spring; extbody=rack; \r",
                         "  rox=track; roz=sin(0.5); \r"}));

  // Read back: the connection is there and listed with its point.
  delete Page;
  Page = nullptr;
  Close();
  Load();
  ASSERT_EQ(Model->Connections.Count(), 1);
  Page = new TConnectionForm(Window);
  ASSERT_GE(Row("spring"), 0);
  EXPECT_TRUE(Ticked("spring"));
  EXPECT_EQ(ItemText("spring"), "left_wheel.spring-->rack(track,0,sin(0.5))");

  // Taking the tick off removes it; the file is as before.
  Page->ExtElementList->item(Row("spring"))->setCheckState(Qt::Unchecked);
  EXPECT_EQ(Model->Connections.Count(), 0);
  EXPECT_FALSE(Ticked("spring"));
  EXPECT_EQ(ItemText("spring"), "left_wheel.spring");
  // Still listed while the form is open, and after building it again (its
  // link is incomplete).
  EXPECT_TRUE(SaveAndDiff().empty());
  delete Page;
  Page = new TConnectionForm(Window);
  EXPECT_GE(Row("spring"), 0);
}

TEST_F(ConnectionFormTest, AJointAsksBeforeTakingNonConstantCoordinates) {
  Select("jext");
  // Constant coordinates: no question.
  Page->AssignPoint(FramePoint(0));
  EXPECT_TRUE(MessageTexts().empty());
  ASSERT_EQ(Model->Connections.Count(), 1);
  // Cancel at 870 keeps the connection as it was.
  SetSilentAnswer(mrCancel);
  Page->AssignPoint(FramePoint(1));
  auto Asked = MessageTexts();
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0], FormatText(LoadString(870), {"sin(0.5)"}));
  ASSERT_EQ(Model->Connections.Count(), 1);
  auto* C = dynamic_cast<TConnection*>(Model->Connections.Element(0));
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->Point->GetCoordText(1), "0.1");
  // Yes takes the values, and the point keeps its texts.
  SetSilentAnswer(mrYes);
  Page->AssignPoint(FramePoint(1));
  EXPECT_EQ(MessageTexts().size(), 1u);
  ASSERT_EQ(Model->Connections.Count(), 1);
  EXPECT_EQ(C->Point->GetCoordText(1), "1.5");
  EXPECT_EQ(C->Point->GetCoordText(3), "0.479426");
  EXPECT_EQ(FramePoint(1)->GetCoordText(1), "track");
  EXPECT_EQ(FramePoint(1)->GetCoordText(3), "sin(0.5)");
}

TEST_F(ConnectionFormTest, TickingAnUnconnectedItemIsUndone) {
  Page->ExtElementList->item(Row("jext"))->setCheckState(Qt::Checked);
  EXPECT_FALSE(Ticked("jext"));
  EXPECT_EQ(Model->Connections.Count(), 0);
  EXPECT_FALSE(Page->Modified);
  EXPECT_TRUE(SaveAndDiff().empty());
}

// The picker offers the frame's points; picking one connects the selected
// element and closes the picker.
TEST_F(ConnectionFormTest, APointChosenInThePickerIsAssigned) {
  Select("spring");
  Page->itAssignPointClick();
  ASSERT_NE(Page->Picker, nullptr);
  EXPECT_TRUE(Page->PickerOpen);
  QTreeWidgetItem* Node = nullptr;
  for (QTreeWidgetItemIterator It(Page->Picker->TreeView1); *It != nullptr; ++It)
    if (TElemListFrm::NodeData(*It) == static_cast<TObject*>(FramePoint(0))) Node = *It;
  ASSERT_NE(Node, nullptr);
  // Moving to the node picks it.
  Page->Picker->TreeView1->setCurrentItem(Node);
  QApplication::processEvents();
  EXPECT_FALSE(Page->PickerOpen);
  EXPECT_EQ(Page->Picker, nullptr);
  ASSERT_EQ(Model->Connections.Count(), 1);
  EXPECT_TRUE(Ticked("spring"));
}
