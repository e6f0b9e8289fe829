// The variable wizard on models that vxinput derives and g++ builds, driven
// through its handlers: the pages a model offers, the descriptor, name and
// comment each page makes, the refusals, the container, the railway leaves,
// the body picker, and the round trip of wizard variables through a list
// window, a list file and a batch run.
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "apps/common/ui/ListForm.h"
#include "elementbase/MessageLog.h"
#include "foundation/Identifiers.h"
#include "foundation/tests/ShippedText.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/tests/CaptionLanguage.h"
#include "model/PathCoordinate.h"
#include "model/tests/ModelFileTestUtil.h"
#include "platform/Process.h"
#include "sim/binding/ElementServices.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeSolve.h"
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/variables/OprList.h"
#include "sim/variables/RailwayHooks.h"
#include "sim/variables/RailwayQuantities.h"
#include "sim/variables/ui/ExprGrid.h"
#include "sim/variables/ui/OperFrm.h"
#include "sim/variables/ui/windows/VChoiceFrm.h"
#include "sim/variables/ui/windows/tests/WindowTestSupport.h"
#include "sim/varmodel/VariableLists.h"
#include "sim/varmodel/VariableServices.h"

namespace fs = std::filesystem;

namespace {

constexpr double Lp = 1;  // the pendulum's rod

std::string ReadText(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

class WizardTest : public RunBindingTest {
 protected:
  static void SetUpTestSuite() { Models = std::make_unique<TTempFolder>(); }
  static void TearDownTestSuite() { Models.reset(); }

  void SetUp() override {
    RunBindingTest::SetUp();
    InstallVariableServices();
    InstallVariableListServices();
    InstallVariableListWindows();
    SetSilentMessageBoxes(false);
    BatchMode = 0;
    Dialogs = std::make_unique<TAnsweredDialogs>();
  }
  void TearDown() override {
    Dialogs.reset();
    SetRailwayHooks({});
    IsRailwayModel = false;
    SetVariableValueHook(nullptr);
    SetVariableVectorHook(nullptr);
    RunBindingTest::TearDown();
  }

  // Opens the model Name (generated on first use, once per test program).
  static bool Open(const std::string& Name, const std::string& Text) {
    const fs::path F = Models->Path / Name;
    if (!fs::exists(F / "VxTask.so") && !GenerateModelLibrary(F, Text)) return false;
    return MainObject.OpenModelFolder(F);
  }
  static bool OpenPendulum() {
    return Open("pendulum", ReadText(fs::path(VX_SOURCE_ROOT) / "examples/pendulum/input.dat"));
  }
  // Puts the pendulum at (q, v) with its acceleration from its equations.
  static void SetState(double q, double v) {
    TSimSubsystem& S = *SimSubsystems[1];
    S.Coords[0] = S.PredictorCoords[0] = q;
    S.Velocities[0] = S.PredictorVelocities[0] = v;
    ClearTreeForces(1);
    EvaluateTree(1, false);
    S.Accelerations[0] = -S.ForceVector()[0] / S.MassRows[0][0];
    MainObject.UpdateForceOutputs();
  }
  static bool Visible(TVChoiceFrm& W, QWidget* Page) {
    return W.pcData->isTabVisible(W.pcData->indexOf(Page));
  }
  static TVariableInfo& Last(TVChoiceFrm& W) {
    return *W.ContainerVariable(W.ContainerCount() - 1)->Info();
  }

  // One choice in a control, as its own signal reports it: an item of a
  // choice group, of a combo box, or a spin box's value.
  struct TStep {
    QWidget* Control;
    int Index;
  };
  // The descriptor, name and comment a page makes (ActsOn < 0: not asked).
  struct TMade {
    int32_t Kind, IElem, LocType, Component;
    std::string Name, Comment;
    int32_t ActsOn = -1;
  };
  // A variable made by the standard button: the page (a page of the wizard,
  // or of its contact pages; none: the page shown), the node chosen in the
  // tree (none: as it stands) and the choices after it.
  // The node chosen in the element tree: an element, or a node by its text.
  struct TNode {
    TObject* Data = nullptr;
    const char* Text = nullptr;
    TNode(std::nullptr_t) {}
    TNode(TObject* D) : Data(D) {}
    TNode(const char* T) : Text(T) {}
  };
  struct TCase {
    TCase(const char* AWhat, QWidget* APage, TNode ANode, std::vector<TStep> ASteps, TMade AMade)
        : What(AWhat), Page(APage), Node(ANode), Steps(std::move(ASteps)), Made(std::move(AMade)) {}
    const char* What;
    QWidget* Page;
    TNode Node;
    std::vector<TStep> Steps;
    TMade Made;
  };
  static void Choose(const TStep& S) {
    if (auto* G = dynamic_cast<TChoiceGroup*>(S.Control)) {
      G->SetItemIndex(S.Index);
      G->OnClick();
    } else if (auto* C = qobject_cast<QComboBox*>(S.Control)) {
      C->setCurrentIndex(S.Index);
      emit C->activated(S.Index);
    } else if (auto* N = qobject_cast<QSpinBox*>(S.Control)) {
      N->setValue(S.Index);
      emit N->editingFinished();
    } else {
      FAIL() << "no choice in " << S.Control->objectName().toStdString();
    }
  }
  // Adds the variable of each case and checks what it holds and how the
  // container shows it.
  static void AddEach(TVChoiceFrm& W, const std::vector<TCase>& Cases) {
    for (const TCase& C : Cases) {
      SCOPED_TRACE(C.What);
      if (C.Page != nullptr && W.pcCFRC->indexOf(C.Page) >= 0)
        W.pcCFRC->setCurrentWidget(C.Page);
      else if (C.Page != nullptr)
        W.ShowDataPage(C.Page);
      if (C.Node.Data != nullptr) {
        ASSERT_TRUE(W.SelectTreeData(C.Node.Data));
      }
      if (C.Node.Text != nullptr) {
        ASSERT_TRUE(W.SelectTreeText(C.Node.Text));
      }
      for (const TStep& S : C.Steps) Choose(S);
      const int32_t Before = W.ContainerCount();
      W.AddStdBtnClick();
      ASSERT_EQ(W.ContainerCount(), Before + 1);
      const TVariableInfo& I = Last(W);
      const TMade& M = C.Made;
      EXPECT_EQ(I.Kind, M.Kind);
      EXPECT_EQ(I.Subs, 1);
      EXPECT_EQ(I.IElem, M.IElem);
      EXPECT_EQ(I.LocType, M.LocType);
      EXPECT_EQ(I.Component, M.Component);
      if (M.ActsOn >= 0) {
        EXPECT_EQ(I.ActsOn, M.ActsOn);
      }
      EXPECT_EQ(I.Name, M.Name);
      EXPECT_EQ(I.Comment, M.Comment);
      EXPECT_EQ(W.Container->topLevelItem(Before)->text(0).toStdString(), I.Name);
      // The variable reads its value through the simulation's handlers.
      EXPECT_EQ(W.ContainerVariable(Before)->GetName(), I.Name);
      EXPECT_NE(W.ContainerVariable(Before)->GetUsage() & 4, 0);
    }
  }

  std::unique_ptr<TAnsweredDialogs> Dialogs;
  static std::unique_ptr<TTempFolder> Models;
};

std::unique_ptr<TTempFolder> WizardTest::Models;

TEST_F(WizardTest, OpensOnlyWithAModelAndOffersThePagesTheModelHas) {
  EXPECT_EQ(OpenVariableWizard(), nullptr);
  EXPECT_EQ(Dialogs->Boxes, std::vector<std::string>{LoadString(426)});
  // No window in a batch run.
  ASSERT_TRUE(OpenPendulum());
  BatchMode = 1;
  EXPECT_EQ(OpenVariableWizard(), nullptr);
  EXPECT_EQ(OpenVariableListWindow(false), nullptr);
  BatchMode = 0;
  TVChoiceFrm* Shown = OpenVariableWizard();
  ASSERT_NE(Shown, nullptr);
  EXPECT_TRUE(Shown->isVisible());
  Shown->close();
  MainObject.CloseModel();
  // A block on two slides: no forces, contacts or identifiers.
  ASSERT_TRUE(Open("slides", SlidingBlockText() + "with end;\n"));
  {
    TVChoiceFrm W;
    for (QWidget* P : {W.tsAFrc, W.tsBFrc, W.tsLFrc, W.tsGearing, W.tsContactForce, W.tsIdentifiers,
                       W.tsLoco, W.tsLocoRelativeTrack})
      EXPECT_FALSE(Visible(W, P)) << W.pcData->tabText(W.pcData->indexOf(P)).toStdString();
    for (QWidget* P : {W.tsCoord, W.tsReactions, W.tsRelLinVar, W.tsRelAngularVar, W.tsUvars,
                       W.tsExpression, W.tsVectorBlocks, W.tsJFrc})
      EXPECT_TRUE(Visible(W, P)) << W.pcData->tabText(W.pcData->indexOf(P)).toStdString();
    EXPECT_EQ(W.pcData->currentWidget(), W.tsRelLinVar);
    EXPECT_EQ(W.CurrentKind, 11);
    EXPECT_EQ(W.windowTitle().toStdString(), LoadString(457));
    // The coordinates: one group per joint with its coordinates.
    W.ShowDataPage(W.tsCoord);
    QTreeWidgetItem* R = W.ElementTree->TreeView1->topLevelItem(0);
    ASSERT_NE(R, nullptr);
    ASSERT_EQ(R->childCount(), 2);
    EXPECT_EQ(R->child(0)->text(0).toStdString(), "run");
    EXPECT_EQ(R->child(1)->child(0)->text(0).toStdString(), "1.2");
  }
  MainObject.CloseModel();
}

// One variable per page of the pendulum: the descriptor's fields, the
// standard name and comment.
TEST_F(WizardTest, EveryPageMakesTheVariableOfItsChoices) {
  // The comments as the English table composes them.
  const TEnglishTextsScope English;
  ASSERT_TRUE(English.Loaded());
  ASSERT_TRUE(OpenPendulum());
  TVChoiceFrm W;
  EXPECT_TRUE(Visible(W, W.tsIdentifiers));  // the pendulum's constants
  TVXSimpleObject* M = MainObject.Model();
  TObject* Bob = M->Bodies.Element(0);
  TObject* Hinge = M->Joints.Element(0);
  const std::vector<TCase> Cases = {
      TCase("velocity of the coordinate", W.tsCoord, "1.1", {{W.DerTG, 1}},
            {0, 1, 1, 0, "V1.1", "Velocity of coordinate 1 of subsystem 1"}),
      TCase("x of the bob", W.tsRelLinVar, Bob, {},
            {11, 1, 0, 0, "r:x(bob)",
             "Position of the point (0, 0, 0) of bob relative to Base0 in the axes of Base0, x"}),
      TCase("angular velocity of the bob about y", W.tsRelAngularVar, Bob,
            {{W.AngVTypeGroup, 1}, {W.AngVCompGroup, 1}},
            {10, 1, 1, 1, "om:y(bob)",
             "Angular velocity of bob relative to Base0 in the axes of Base0, y"}),
      TCase("z of the hinge's reaction", W.tsReactions, Hinge, {{W.RRadioGroup2, 2}},
            {2, 1, 0, 2, "jRFz(hinge)", "Reaction force of joint hinge, z"}),
      TCase("moment of the hinge's joint force", W.tsJFrc, Hinge,
            {{W.rgJFrcType, 1}, {W.rgJFrcComponent, 3}},
            {21, 1, 1, 3, "jAMm(hinge)", "Moment of the force laws of joint hinge, module"}),
      TCase("user variable 5", W.tsUvars, nullptr, {{W.seUserVars, 5}},
            {4, 5, 0, 0, "Uvar5", "User variable 5"}),
      TCase("the identifier m", W.tsIdentifiers, M->Identifiers->Identifier(1), {},
            {14, 2, 0, 0, "m", ""}),
  };
  AddEach(W, Cases);
  // The bob's position and the coordinate against the pendulum's geometry.
  TVariableInfo& X = *W.ContainerVariable(1)->Info();
  TVariableInfo& V = *W.ContainerVariable(0)->Info();
  TVariableInfo& Omega = *W.ContainerVariable(2)->Info();
  for (const auto& [q, w] : {std::pair{0.5, 0.0}, std::pair{-0.3, 1.2}}) {
    SetState(q, w);
    EXPECT_NEAR(GetVariableValue(X), -Lp * std::sin(q), 1e-9);
    EXPECT_NEAR(GetVariableValue(V), w, 1e-12);
    EXPECT_NEAR(GetVariableValue(Omega), w, 1e-9);
  }
  // The body set of the first body with the applied forces.
  W.ShowDataPage(W.tsVectorBlocks);
  ASSERT_NE(W.BodySetForm, nullptr);
  EXPECT_FALSE(W.BodySetForm->CheckListBox1->isHidden());
  W.AddStdBtnClick();  // no body: text 162
  W.BodySetForm->SetChecked(0, true);
  W.AddStdBtnClick();  // no kind of force: text 163
  W.chkApplied->setChecked(true);
  W.VectorSetClick(W.chkApplied);
  W.AddStdBtnClick();
  EXPECT_EQ(Dialogs->Boxes, (std::vector<std::string>{LoadString(162), LoadString(163)}));
  EXPECT_EQ(Last(W).Kind, 19);
  EXPECT_EQ(Last(W).BodySet, std::vector<int32_t>{1});
  EXPECT_EQ(Last(W).Conditions, (std::vector<int32_t>{1, 0, 0, 0, 0}));
}

// The force and contact pages on a model that has every family of forces.
TEST_F(WizardTest, ForcePagesMakeTheVariablesOfTheirElements) {
  // The comments as the English table composes them.
  const TEnglishTextsScope English;
  ASSERT_TRUE(English.Loaded());
  ASSERT_TRUE(Open("all", ReadText(fs::path(VX_SOURCE_ROOT) / "examples/all_families/input.dat")));
  TVChoiceFrm W;
  for (QWidget* P : {W.tsAFrc, W.tsBFrc, W.tsLFrc, W.tsGearing, W.tsContactForce, W.tsIdentifiers})
    EXPECT_TRUE(Visible(W, P)) << W.pcData->tabText(W.pcData->indexOf(P)).toStdString();
  TVXSimpleObject* M = MainObject.Model();
  const std::vector<TCase> Cases = {
      TCase("moment of the applied force", W.tsAFrc, M->AFrcs.Element(0), {{W.RGAFrc1, 1}},
            {7, 1, 1, 0, "Mx(push)", "Applied moment push, x", 1}),
      TCase("length of the bipolar force", W.tsBFrc, M->BFrcs.Element(0), {{W.RGBFrc1, 5}},
            {8, 1, 0, 5, "support:L", "Bipolar force support, length", 1}),
      TCase("linear force on the arm, y", W.tsLFrc, M->LFrcs.Element(0),
            {{W.RGLFrc1, 1}, {W.cbLFrcActsOnBody, 1}},
            {9, 1, 0, 1, "F:bushing:y", "Linear force bushing, Force element y", 2}),
      TCase("deformation of the linear force", nullptr, nullptr, {{W.grLfrcType, 2}},
            {9, 1, 2, 1, "dR:bushing:y", "Linear force bushing, deformation y", 2}),
      TCase("special force", W.tsGearing, M->SFrcs.Element(0), {},
            {15, 1, 0, 0, "coil:x", "Special force coil, x (bodies arm and Base0)", 1}),
      TCase("main vector of the contact forces on the block", W.tsContactForce,
            M->Bodies.Element(0), {{W.rgContactVariable, 1}},
            {16, 1, 1, 0, "contF(block):x", "Total contact force on block, x, in the axes of Base0",
             1}),
      TCase("normal force of the contact", W.pcCFRC->widget(1), M->CFrcs.Element(0),
            {{W.rgCFrcType, 1}, {W.rgCFrcComponent, 2}},
            {17, 1, 0, 2, "cFrc-N(floor):z", "Contact floor: normal force N", 1}),
  };
  AddEach(W, Cases);
  // The contact force's kind: N.
  EXPECT_EQ(Last(W).LocTypeAdv, 1);
  // A single force of the contact: one choice per point of its geometry.
  EXPECT_TRUE(W.cbCFrcIndex->isHidden());
  W.grCSingleFrcType->SetItemIndex(1);
  W.rgCSingleFrcTypeClick();
  EXPECT_FALSE(W.cbCFrcIndex->isHidden());
  EXPECT_GE(W.cbCFrcIndex->count(), 1);
  EXPECT_EQ(W.Info(17).Index, 1);
  // The quantities of a special force of type 2.
  W.SetSpecialForceTypes(2);
  EXPECT_EQ(W.gbSFrcLocalType->Items(), (QStringList{QString::fromStdString(LoadString(171)),
                                                     QString::fromStdString(LoadString(796))}));
  // The wheelset's axle is numbered as the model library numbers the bodies
  // of the subsystem that includes it.
  W.ShowDataPage(W.tsRelLinVar);
  QTreeWidgetItem* Axle = nullptr;
  for (QTreeWidgetItemIterator It(W.ElementTree->TreeView1); *It; ++It)
    if ((*It)->text(0) == "axle") Axle = *It;
  ASSERT_NE(Axle, nullptr);
  ASSERT_TRUE(W.SelectTreeData(static_cast<TObject*>(TElemListFrm::NodeData(Axle))));
  W.AddStdBtnClick();
  EXPECT_EQ(Last(W).Subs, 1);
  EXPECT_EQ(Last(W).IElem, 3);
  EXPECT_EQ(Last(W).Name, "r:x(wheelset.axle)");
  EXPECT_EQ(Last(W).ElementName, "wheelset.axle");
}

TEST_F(WizardTest, RefusalsAndTheContainer) {
  ASSERT_TRUE(OpenPendulum());
  TVChoiceFrm W;
  // The second body is the body itself: text 508, nothing added; the same
  // number in another subsystem is another body.
  W.ShowDataPage(W.tsRelLinVar);
  TVariableInfo& I = W.Info(11);
  I.Bd2 = 1;
  I.ISubs2 = 1;
  W.AddStdBtnClick();
  EXPECT_EQ(W.ContainerCount(), 0);
  EXPECT_EQ(Dialogs->Boxes, std::vector<std::string>{LoadString(508)});
  I.ISubs2 = 2;
  W.AddStdBtnClick();
  EXPECT_EQ(W.ContainerCount(), 1);
  I.IElem = 2;
  I.Subs = 2;
  I.Bd2 = 2;
  I.ISubs2 = 1;
  W.AddStdBtnClick();
  EXPECT_EQ(W.ContainerCount(), 2);
  // A user-variable number out of range: text 509 and 1 (the variable is made).
  Dialogs->Boxes.clear();
  W.ShowDataPage(W.tsUvars);
  W.seUserVars->setValue(5000);
  W.UVarsEditChange();
  EXPECT_EQ(W.Info(4).IElem, 1);
  EXPECT_EQ(W.seUserVars->value(), 1);
  W.Info(4).IElem = 0;
  W.AddStdBtnClick();
  ASSERT_EQ(Dialogs->Boxes.size(), 2u);
  EXPECT_EQ(Dialogs->Boxes[0], LoadString(509));
  EXPECT_NE(Dialogs->Boxes[1].find("1201"), std::string::npos) << Dialogs->Boxes[1];
  EXPECT_EQ(W.ContainerCount(), 3);
  EXPECT_EQ(Last(W).IElem, 1);
  // An expression row without an operation: nothing added, no box.
  W.ShowDataPage(W.tsExpression);
  W.AddBtnClick();
  EXPECT_EQ(W.ContainerCount(), 3);
  EXPECT_EQ(Dialogs->Boxes.size(), 2u);
  // With a sum in its first row the expression becomes a variable holding
  // that row.
  W.show();
  QCoreApplication::processEvents();
  W.ExprForm->ExprGrid->setCurrentCell(1, 0);
  W.ExprForm->InsertFromPalette(W.ExprForm->Palette->BtnPlus);
  ASSERT_EQ(W.ExprForm->List->Count(), 1);
  W.AddStdBtnClick();
  ASSERT_EQ(W.ContainerCount(), 4);
  EXPECT_EQ(Last(W).Kind, 5);
  ASSERT_NE(Last(W).OprList, nullptr);
  EXPECT_EQ(Last(W).OprList->Count(), 1);
  EXPECT_NE(Last(W).OprList, W.ExprForm->List.get());
  W.DeleteItems(true);
  // Ctrl+Enter in the name edit makes the standard name.
  W.ShowDataPage(W.tsCoord);
  W.VIdentEdit->setText("mine");
  QKeyEvent Enter(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
  QApplication::sendEvent(W.VIdentEdit->Edit, &Enter);
  EXPECT_EQ(W.VIdentEdit->text().toStdString(), "X1.1");
  // Names and comments lose their control characters.
  W.ShowDataPage(W.tsCoord);
  W.VIdentEdit->setText("a\tb");
  W.CommentEdit->setText("c\nd");
  W.AddBtnClick();
  EXPECT_EQ(Last(W).Name, "ab");
  EXPECT_EQ(Last(W).Comment, "cd");
  // Delete the selected entries; an Alt-drag removes the dragged ones even
  // when no target took them.
  W.AddStdBtnClick();
  W.AddStdBtnClick();
  ASSERT_EQ(W.ContainerCount(), 3);
  W.Container->topLevelItem(0)->setSelected(true);
  W.pmContainerPopup();
  EXPECT_TRUE(W.miDelete->isEnabled());
  W.miDeleteClick();
  EXPECT_EQ(W.ContainerCount(), 2);
  W.Container->topLevelItem(1)->setSelected(true);
  W.AltDown = false;
  W.ContainerStartDrag();
  W.ContainerEndDrag();
  EXPECT_EQ(W.ContainerCount(), 2);
  W.AltDown = true;
  W.ContainerStartDrag();
  W.ContainerEndDrag();
  EXPECT_EQ(W.ContainerCount(), 1);
  W.miClearClick();
  W.pmContainerPopup();
  EXPECT_EQ(W.ContainerCount(), 0);
  EXPECT_FALSE(W.miClear->isEnabled());
}

TEST_F(WizardTest, UserVectorsAreVariablesOfTheirOwnKind) {
  ASSERT_TRUE(OpenPendulum());
  UserVectors.clear();
  for (const char* N : {"lift", "drag"}) {
    TFixedVector V;
    V.Name = N;
    UserVectors.push_back(V);
  }
  {
    TVChoiceFrm W;
    ASSERT_TRUE(W.pcUserVars->isTabVisible(1));
    EXPECT_EQ(W.edVectorName->text().toStdString(), "lift");
    W.ShowDataPage(W.tsUvars);
    EXPECT_EQ(W.CurrentKind, 4);
    W.pcUserVars->setCurrentIndex(1);
    EXPECT_EQ(W.CurrentKind, 18);
    ASSERT_TRUE(W.SelectTreeText("drag"));
    W.AddStdBtnClick();
    EXPECT_EQ(Last(W).Kind, 18);
    EXPECT_EQ(Last(W).IElem, 2);
    // The scalar sub-page after the vectors: the next variable is a user
    // variable again.
    W.pcUserVars->setCurrentIndex(0);
    W.AddStdBtnClick();
    EXPECT_EQ(Last(W).Kind, 4);
  }
  UserVectors.clear();
}

TEST_F(WizardTest, RailwayLeavesAddAVariablePerWheelAndSide) {
  ASSERT_TRUE(OpenPendulum());
  TRailwayHooks H;
  H.VehiclePresent = [] { return true; };
  H.WheelCount = [] { return 4; };
  H.WheelContactKind = [](int32_t) { return 3; };
  SetRailwayHooks(H);
  IsRailwayModel = true;
  TVChoiceFrm W;
  ASSERT_TRUE(Visible(W, W.tsLoco));
  EXPECT_TRUE(Visible(W, W.tsLocoRelativeTrack));
  EXPECT_EQ(W.lvLoco->topLevelItemCount(), RailwayRowCount);
  EXPECT_EQ(W.LocoCombo1->count(), 4);
  W.ShowDataPage(W.tsLoco);
  EXPECT_FALSE(W.AddBtn->isEnabled());
  QTreeWidgetItem* R = W.ElementTree->TreeView1->topLevelItem(0);
  ASSERT_EQ(R->childCount(), 3 + 8);
  EXPECT_EQ(R->child(4)->text(0).toStdString(), LoadString(10088) + "1 " + LoadString(480));
  // Row 1 is the first quantity.
  W.lvLoco->setCurrentItem(W.lvLoco->topLevelItem(1));
  const int32_t Code = W.lvLoco->topLevelItem(1)->data(0, Qt::UserRole).toInt();
  EXPECT_EQ(W.Info(12).LocType, Code);
  ASSERT_TRUE(W.SelectTreeText(LoadString(10187)));
  W.AddStdBtnClick();
  ASSERT_EQ(W.ContainerCount(), 8);
  std::set<std::string> Names;
  for (int i = 0; i < 8; ++i) {
    const TVariableInfo& I = *W.ContainerVariable(i)->Info();
    EXPECT_EQ(I.Kind, 12);
    EXPECT_EQ(I.IElem, i / 2 + 1);
    EXPECT_EQ(I.Component, i % 2);
    EXPECT_EQ(I.LocType, Code);
    Names.insert(I.Name);
  }
  EXPECT_EQ(Names, (std::set<std::string>{"creep1x_1l", "creep1x_1r", "creep1x_2l", "creep1x_2r",
                                          "creep1x_3l", "creep1x_3r", "creep1x_4l", "creep1x_4r"}));
  // The right wheels only: four.
  W.miClearClick();
  ASSERT_TRUE(W.SelectTreeText(LoadString(10189)));
  W.AddStdBtnClick();
  ASSERT_EQ(W.ContainerCount(), 4);
  EXPECT_EQ(W.ContainerVariable(3)->Info()->Component, 1);
  EXPECT_EQ(W.ContainerVariable(3)->Info()->IElem, 4);
  // The path travelled is one quantity of the vehicle.
  W.miClearClick();
  for (int r = 0; r < W.lvLoco->topLevelItemCount(); ++r)
    if (W.lvLoco->topLevelItem(r)->data(0, Qt::UserRole).toInt() == RailwayPathCode)
      W.lvLoco->setCurrentItem(W.lvLoco->topLevelItem(r));
  EXPECT_EQ(W.Info(12).LocType, RailwayPathCode);
  ASSERT_TRUE(W.SelectTreeText(LoadString(10187)));
  W.AddStdBtnClick();
  EXPECT_EQ(W.ContainerCount(), 1);
  // The kinematics relative to the track: the uncompensated acceleration
  // is offered for the lateral acceleration only.
  W.ShowDataPage(W.tsLocoRelativeTrack);
  EXPECT_EQ(W.CurrentKind, 22);
  W.rgTrackKinemType->SetItemIndex(2);
  W.TypeGroupClick(W.rgTrackKinemType);
  EXPECT_TRUE(W.chkUncompensatedAcc->isHidden());
  W.rgTrackKinemComponent->SetItemIndex(1);
  W.ComponentGroupClick(W.rgTrackKinemComponent);
  EXPECT_FALSE(W.chkUncompensatedAcc->isHidden());
  W.seRTZ->setText("0.5");
  W.ROChange(W.seRTZ);
  W.miClearClick();
  W.AddStdBtnClick();
  ASSERT_EQ(W.ContainerCount(), 1);
  EXPECT_EQ(Last(W).Kind, 22);
  EXPECT_EQ(Last(W).LocType, 2);
  EXPECT_EQ(Last(W).Component, 1);
  EXPECT_EQ(Last(W).LocTypeAdv, 1);
  EXPECT_EQ(Last(W).Point1.z, 0.5);
  // A single wheel: wheelset 3, right.
  W.ShowDataPage(W.tsLoco);
  W.miClearClick();
  W.lvLoco->setCurrentItem(W.lvLoco->topLevelItem(1));
  ASSERT_TRUE(W.SelectTreeText(LoadString(10088) + "3 " + LoadString(480)));
  EXPECT_TRUE(W.AddBtn->isEnabled());
  W.AddStdBtnClick();
  ASSERT_EQ(W.ContainerCount(), 1);
  EXPECT_EQ(Last(W).IElem, 3);
  EXPECT_EQ(Last(W).Component, 1);
}

TEST_F(WizardTest, BodyPickerWaitsForItsPopupAndTheWizardStaysOpen) {
  ASSERT_TRUE(OpenPendulum());
  auto* W = new TVChoiceFrm;
  W->show();
  QPointer<TVChoiceFrm> Alive(W);
  W->ShowDataPage(W->tsRelLinVar);
  bool ClosedMeanwhile = true;
  QTimer::singleShot(0, [&] {
    ASSERT_NE(W->PickerForm, nullptr);
    ClosedMeanwhile = W->close();
    // Pick the bob in the pop-up: the pick closes it.
    QTreeWidget* T = W->PickerForm->TreeView1;
    for (QTreeWidgetItemIterator It(T); *It; ++It)
      if ((*It)->text(0) == "bob") {
        T->setCurrentItem(*It);
        break;
      }
  });
  W->Bd2EditButtonClick(W->RLinBd2Edit);
  EXPECT_FALSE(ClosedMeanwhile);
  EXPECT_EQ(W->Info(11).Bd2, 1);
  EXPECT_EQ(W->Info(11).ISubs2, 1);
  EXPECT_EQ(W->RLinBd2Edit->text().toStdString(), "bob");
  EXPECT_TRUE(W->Closable);
  EXPECT_TRUE(W->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Alive.isNull());
}

// Wizard variables dropped into a list window, saved as a list file and
// recorded by a batch run: the result list opened in a window copies the
// recorded columns as its value table, and the columns equal the values of
// the same descriptors at the recorded states.
TEST_F(WizardTest, WizardVariablesRecordInABatchRun) {
  ASSERT_TRUE(OpenPendulum());
  const fs::path F = Models->Path / "pendulum";
  std::ofstream(F / "last.icf") << "icf\nwith integr;\n"
                                << "tout = 1; step = 0.01; error = 1e-9; method = bdf;\n"
                                << "with end;\n";
  TVChoiceFrm W;
  TVXSimpleObject* M = MainObject.Model();
  W.ShowDataPage(W.tsCoord);
  W.AddStdBtnClick();  // the angle
  W.DerTG->SetItemIndex(1);
  W.TypeGroupClick(W.DerTG);
  W.AddStdBtnClick();  // its rate
  W.ShowDataPage(W.tsRelLinVar);
  ASSERT_TRUE(W.SelectTreeData(M->Bodies.Element(0)));
  W.AddStdBtnClick();  // x of the bob
  W.RLinVarRG2->SetItemIndex(2);
  W.ComponentGroupClick(W.RLinVarRG2);
  W.AddStdBtnClick();  // z of the bob
  ASSERT_EQ(W.ContainerCount(), 4);

  TVariableList L;
  TVarListForm* Form = ShowForm(L);
  W.miSelectAllClick();
  TVXCustomDragObject* D = W.Container->DoStartDrag();
  ASSERT_TRUE(Form->ListViewDragOver(D));
  Form->ListViewDragDrop(D);
  ASSERT_EQ(L.Count(), 4);
  std::string Chosen = (F / "wiz.var").string();
  const TFileDialogHook Old = SetFileDialogHook([&](const TFileDialogRequest&, std::string& C) {
    C = Chosen;
    return true;
  });
  ASSERT_TRUE(Form->SaveList());
  SetFileDialogHook(Old);
  Form->close();

  const TProcessResult R =
      RunAndWait((fs::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string(),
                 {F.string(), "/B", "/Vwiz.var", "/Xwiz", "/F" + F.string() + ".log"}, {},
                 F.string() + ".out", 300000);
  ASSERT_TRUE(R.Ok()) << ReadText(F.string() + ".log");
  const std::string Sgr = ReadText(F / "wiz.sgr");
  ASSERT_EQ(Sgr.size(), 5u * 101u * 4u);
  std::vector<std::vector<float>> C(5, std::vector<float>(101));
  for (size_t k = 0; k < 5; ++k) std::memcpy(C[k].data(), Sgr.data() + k * 101 * 4, 101 * 4);

  // The result list opened by the window command: kind 2, its table is the
  // recording.
  Chosen = (F / "wiz.tgr").string();
  SetFileDialogHook([&](const TFileDialogRequest&, std::string& C) {
    C = Chosen;
    return true;
  });
  TVarListForm* RF = OpenVariableListWindow(true);
  ASSERT_NE(RF, nullptr);
  EXPECT_EQ(RF->List->ListKind, lkResult);
  EXPECT_TRUE(RF->List->HeldByForm);
  ASSERT_EQ(RF->ListView->topLevelItemCount(), 4);
  RF->ListView->selectAll();
  std::istringstream Table(RF->GetValuesText());
  std::string Line;
  size_t Row = 0;
  while (std::getline(Table, Line)) {
    if (Line.empty() || !(std::isdigit(static_cast<unsigned char>(Line[0])) || Line[0] == '-'))
      continue;
    std::istringstream In(Line);
    double V;
    for (size_t k = 0; k < 5; ++k) {
      ASSERT_TRUE(In >> V) << Line;
      EXPECT_EQ(float(V), C[k][Row]) << "row " << Row << " column " << k;
    }
    ++Row;
  }
  EXPECT_EQ(Row, 101u);
  // The same table into a text file.
  Chosen = (F / "values.txt").string();
  EXPECT_TRUE(RF->miSaveToTextFileClick());
  EXPECT_EQ(ReadText(F / "values.txt"), RF->GetValuesText());
  SetFileDialogHook(Old);
  RF->close();

  // The columns are the values of the wizard's descriptors at those states.
  EXPECT_GT(std::fabs(C[1][0]), 0.4f);
  for (size_t k : {size_t(0), size_t(37), size_t(100)}) {
    SCOPED_TRACE(k);
    SetState(C[1][k], C[2][k]);
    for (int32_t i = 0; i < 4; ++i)
      EXPECT_NEAR(GetVariableValue(*W.ContainerVariable(i)->Info()), C[size_t(i) + 1][k], 1e-6);
  }
}

// Pictures of the wizard's pages and of a list window (to VX_SCREENS_DIR
// when it is set): the wizard with variables in its container, and a list
// window with two pages, its page settings and the abscissa box.
// A choice in the element tree, clicked in the live window, carries the
// standard name and comment along while they are the standard ones of the
// choice before: "Добавить" after choosing 1.2 adds X1.2, not a second
// X1.1. A name the user typed stays through later choices.
TEST_F(WizardTest, TheNameFollowsTheChoiceInTheTree) {
  ASSERT_TRUE(Open("double_pendulum",
                   ReadText(fs::path(VX_SOURCE_ROOT) / "examples/double_pendulum/input.dat")));
  TVChoiceFrm W;
  W.show();
  QApplication::processEvents();
  QTabBar* Tabs = W.pcData->tabBar();
  QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(W.pcData->indexOf(W.tsCoord)).center());
  ASSERT_EQ(W.pcData->currentWidget(), W.tsCoord);
  QTreeWidget* Tree = W.ElementTree->TreeView1;
  auto Click = [&](const std::string& Text) {
    for (QTreeWidgetItemIterator It(Tree); *It; ++It)
      if ((*It)->text(0).toStdString() == Text) {
        Tree->scrollToItem(*It);
        QApplication::processEvents();
        QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Tree->visualItemRect(*It).center());
        return true;
      }
    return false;
  };
  auto Name = [&] { return W.VIdentEdit->text().toStdString(); };
  struct TStep {
    const char* Leaf;   // clicked in the tree ("" for none)
    const char* Typed;  // typed into the name ("" for nothing)
    const char* Name;   // the name the edit shows after it, and the entry "Добавить" adds
  };
  const std::vector<TStep> Steps = {
      {"1.1", "", "X1.1"},  {"1.2", "", "X1.2"}, {"1.1", "", "X1.1"},
      {"", "phi2", "phi2"}, {"1.2", "", "phi2"},
  };
  for (const TStep& St : Steps) {
    SCOPED_TRACE(std::string(St.Leaf) + St.Typed);
    if (*St.Leaf) {
      ASSERT_TRUE(Click(St.Leaf));
    }
    if (*St.Typed) {
      W.VIdentEdit->Edit->selectAll();
      QTest::keyClicks(W.VIdentEdit->Edit, St.Typed);
    }
    EXPECT_EQ(W.edCoorVars->text().toStdString(),
              *St.Leaf ? St.Leaf : W.edCoorVars->text().toStdString());
    EXPECT_EQ(Name(), St.Name);
    const int32_t Before = W.ContainerCount();
    QTest::mouseClick(W.AddBtn, Qt::LeftButton);
    ASSERT_EQ(W.ContainerCount(), Before + 1);
    EXPECT_EQ(Last(W).Name, St.Name);
  }
  // The comment followed the second coordinate too.
  EXPECT_NE(W.ContainerVariable(1)->Info()->Comment, W.ContainerVariable(0)->Info()->Comment);
  EXPECT_EQ(W.ContainerVariable(1)->Info()->IElem, 2);
}

TEST_F(WizardTest, WindowsRenderForTheScreenshots) {
  ASSERT_TRUE(OpenPendulum());
  const char* Dir = std::getenv("VX_SCREENS_DIR");
  auto Save = [&](QWidget& W, const std::string& Name, bool Whole = false) {
    QCoreApplication::processEvents();  // the layouts of the shown page
    EXPECT_GT(W.width(), 300);
    if (Dir != nullptr) SaveScreen(W, Name, Whole);
    // With the shipped language table no caption is English: only the
    // names of the model and of its variables, the symbols of quantities,
    // the functions of expressions and the user's array (its page "User")
    // stay Latin.
    const auto English = CaptionLanguage::EnglishCaptions(
        &W, {"pendulum", "bob",   "phi", "Base0", "Fx",    "Fy", "Fz",  "Mx", "My",   "Mz",
             "Alpha",    "Gamma", "dR",  "dPI",   "Omega", "VL", "sin", "if", "User", "UserVars"});
    EXPECT_TRUE(English.empty()) << Name << ": " << ::testing::PrintToString(English);
  };
  // At its own size: every page kind's button shows, none behind arrows.
  TVChoiceFrm W;
  W.show();
  TVXSimpleObject* M = MainObject.Model();
  W.ShowDataPage(W.tsCoord);
  W.AddStdBtnClick();
  W.ShowDataPage(W.tsRelLinVar);
  ASSERT_TRUE(W.SelectTreeData(M->Bodies.Element(0)));
  W.RLinVarRG1->SetItemIndex(3);
  W.RLinVarRG1Click();
  W.AddStdBtnClick();
  Save(W, "varwin_wizard_rellin.png", true);
  W.ShowDataPage(W.tsReactions);
  W.AddStdBtnClick();
  Save(W, "varwin_wizard_reactions.png", true);
  W.ShowDataPage(W.tsVectorBlocks);
  Save(W, "varwin_wizard_vectorsets.png", true);
  W.ShowDataPage(W.tsExpression);
  Save(W, "varwin_wizard_expression.png", true);

  TVariableList L;
  L.Pages[0]->Name = "pendulum";
  L.Pages.push_back(std::make_unique<TVarPageInfo>());
  L.Pages.back()->Name = "bob";
  TVarListForm* F = ShowForm(L);
  F->resize(420, 360);
  W.miSelectAllClick();
  F->ListViewDragDrop(W.Container->DoStartDrag());
  F->btnShowAdditionalPanel->setChecked(true);
  F->btnShowAdditionalPanelClick();
  Save(*F, "varwin_list_other.png");
  L.ListKind = lkResult;
  L.RefreshForm();
  F->ListView->topLevelItem(1)->setSelected(true);
  Save(*F, "varwin_list_result.png");
  F->close();
}

}  // namespace
