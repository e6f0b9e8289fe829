// The bodies of an element between two bodies chosen as a user chooses them:
// on every page of such elements, opened from the model window's tree with
// the mouse, the button beside a body field, a click on the field, Enter
// and Down open the tree of the model's bodies; a click or Enter on a body
// takes it, Base0 among them, and the second body's tree holds the outside
// body. Nothing can be typed into a body field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "apps/common/ui/ElemListFrm.h"
#include "foundation/LangTable.h"
#include "input/forms/ui/B2p2Frm.h"
#include "input/forms/ui/BFrcForm.h"
#include "input/forms/ui/BiBdFrm.h"
#include "input/forms/ui/CFrcFrm.h"
#include "input/forms/ui/ExplorerFrm.h"
#include "input/forms/ui/FictFrm.h"
#include "input/forms/ui/GJntFrm.h"
#include "input/forms/ui/J1dofFrm.h"
#include "input/forms/ui/J6dofFrm.h"
#include "input/forms/ui/JSimple.h"
#include "input/forms/ui/JointFrm.h"
#include "input/forms/ui/LFrcForm.h"
#include "input/forms/ui/RodFrm.h"
#include "input/forms/ui/SFrcForm.h"
#include "input/forms/ui/aFrcFrm.h"
#include "input/forms/ui/cFrcPlan.h"
#include "input/model_ext/ViewGeometry.h"
#include "input/shell/ui/WizFrmN.h"
#include "input/shell/ui/editview/InpAnWin.h"
#include "input/shell/ui/tests/MainWindowFixture.h"
#include "model/BiLink.h"
#include "model/BipolarForces.h"
#include "model/Body.h"
#include "model/Contacts.h"
#include "model/Joints.h"
#include "model/LinearForces.h"
#include "model/Points.h"
#include "model/SFrcData.h"
#include "model/VXObject.h"

namespace {

class TBodyChooserTest : public TMainWindowFixture {
 protected:
  void SetUp() override {
    TMainWindowFixture::SetUp();
    OpenShownMainWindow();
    Model = OpenFolder(CopyExample("all_families"));
    ASSERT_NE(Model, nullptr);
    Window = Main->WindowOf(Model);
    ASSERT_NE(Window, nullptr);
  }
  // A left click at a point of a widget (its middle by default).
  static void Click(QWidget* W, QPoint At = {-1, -1}) {
    if (At.x() < 0) At = W->rect().center();
    SendMouse(W, QEvent::MouseButtonPress, At.x(), At.y(), Qt::LeftButton);
    SendMouse(W, QEvent::MouseButtonRelease, At.x(), At.y(), Qt::NoButton);
    QApplication::processEvents();
  }
  // A key pressed and released in a widget.
  static void Key(QWidget* W, int K) {
    QKeyEvent Down(QEvent::KeyPress, K, Qt::NoModifier);
    QApplication::sendEvent(W, &Down);
    QKeyEvent Up(QEvent::KeyRelease, K, Qt::NoModifier);
    QApplication::sendEvent(W, &Up);
    QApplication::processEvents();
  }
  static void Type(QWidget* W, const QString& Text) {
    for (const QChar C : Text) {
      QKeyEvent Down(QEvent::KeyPress, 0, Qt::NoModifier, QString(C));
      QApplication::sendEvent(W, &Down);
      QKeyEvent Up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(C));
      QApplication::sendEvent(W, &Up);
    }
  }
  // A left click on a node of a tree, as the mouse gives it.
  static void ClickNode(QTreeWidget* Tree, QTreeWidgetItem* Node) {
    ASSERT_NE(Node, nullptr);
    Tree->scrollToItem(Node);
    QApplication::processEvents();
    Click(Tree->viewport(), Tree->visualItemRect(Node).center());
  }
  // The page of Category opened on its first element by a click in the tree.
  TTwoBodyForm* OpenPage(int32_t Category) {
    QTreeWidgetItem* N = Window->CategoryNode(Category);
    if (N == nullptr || N->childCount() == 0) return nullptr;
    N->setExpanded(true);
    ClickNode(Window->Tree, N->child(0));
    return dynamic_cast<TTwoBodyForm*>(Window->ListPage());
  }
  // The node of the chooser's tree whose body is B.
  static QTreeWidgetItem* NodeOf(TElemListFrm* C, TBody* B) {
    for (QTreeWidgetItemIterator It(C->TreeView1); *It; ++It)
      if (TElemListFrm::NodeData(*It) == static_cast<void*>(static_cast<TObject*>(B))) return *It;
    return nullptr;
  }
  static std::vector<std::string> TopNames(TElemListFrm* C) {
    std::vector<std::string> R;
    QTreeWidgetItem* Root = C->TreeView1->topLevelItem(0);
    for (int i = 0; Root != nullptr && i < Root->childCount(); ++i)
      R.push_back(Root->child(i)->text(0).toStdString());
    return R;
  }
  TBody* BodyNamed(const std::string& Name) const {
    for (int32_t i = 0; i < Model->Bodies.Count(); ++i)
      if (Model->Bodies.Element(i)->GetName() == Name)
        return static_cast<TBody*>(Model->Bodies.Element(i));
    return nullptr;
  }
  // Body Tag of the shown element chosen from the tree with the mouse.
  void Choose(TTwoBodyForm* F, int32_t Tag, TBody* B) {
    Click(Tag == 0 ? F->btnBody1 : F->btnBody2);
    ASSERT_NE(F->Chooser, nullptr);
    ClickNode(F->Chooser->TreeView1, NodeOf(F->Chooser, B));
  }
  TVXSimpleObject* Model = nullptr;
  TVXWizardForm* Window = nullptr;
};

TEST_F(TBodyChooserTest, EveryTwoBodyPageChoosesItsBodiesFromTheTreeOfBodies) {
  struct TCase {
    int32_t Page;
    const char* Element;
  };
  const std::vector<TCase> Cases = {{4, "slide"}, {5, "support"}, {6, "bushing"},
                                    {7, "floor"}, {8, "push"},    {9, "coil"}};
  TBody* Block = nullptr;
  for (int32_t i = 0; i < Model->Bodies.Count(); ++i)
    if (Model->Bodies.Element(i)->GetName() == "block")
      Block = static_cast<TBody*>(Model->Bodies.Element(i));
  ASSERT_NE(Block, nullptr);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Element);
    TTwoBodyForm* F = OpenPage(C.Page);
    ASSERT_NE(F, nullptr);
    ASSERT_EQ(Window->CurrentPage, C.Page);
    auto* L = dynamic_cast<TBiLinkElement*>(F->CurrentData);
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(L->GetName(), C.Element);
    ASSERT_TRUE(F->ceBody1->isVisible() && F->btnBody1->isVisible());

    // Typing changes nothing.
    const QString Shown = F->ceBody1->text();
    F->ceBody1->setFocus();
    Type(F->ceBody1, "xyz");
    Key(F->ceBody1, Qt::Key_Backspace);
    EXPECT_EQ(F->ceBody1->text(), Shown);
    EXPECT_EQ(F->Chooser, nullptr);

    // Enter on body 2's field: the outside body is the first entry; keys
    // alone take it (Home, Down, Enter in the tree). Body 2 goes first, so
    // that no body chosen for body 1 below is the element's other end.
    F->ceBody2->setFocus();
    Key(F->ceBody2, Qt::Key_Return);
    TElemListFrm* Ch = F->Chooser;
    ASSERT_NE(Ch, nullptr);
    const auto Names2 = TopNames(Ch);
    ASSERT_GE(Names2.size(), 2u);
    EXPECT_EQ(Names2[0], "External");
    EXPECT_EQ(Names2[1], "Base0");
    Key(Ch->TreeView1, Qt::Key_Home);
    Key(Ch->TreeView1, Qt::Key_Down);
    Key(Ch->TreeView1, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(L->GetBody2(), External);
    EXPECT_EQ(F->ceBody2->text().toStdString(), "External");
    EXPECT_EQ(F->Chooser, nullptr);

    // The button of body 1: the tree of the bodies, Base0 first, no outside
    // body; a click on Base0 takes it.
    Click(F->btnBody1);
    Ch = F->Chooser;
    ASSERT_NE(Ch, nullptr);
    ASSERT_TRUE(Ch->isVisible());
    const auto Names1 = TopNames(Ch);
    ASSERT_FALSE(Names1.empty());
    EXPECT_EQ(Names1.front(), "Base0");
    EXPECT_EQ(NodeOf(Ch, External), nullptr);
    EXPECT_NE(NodeOf(Ch, Block), nullptr);
    // The present body 1 is the current node.
    EXPECT_EQ(TElemListFrm::NodeData(Ch->TreeView1->currentItem()),
              static_cast<void*>(static_cast<TObject*>(L->Body1)));
    ClickNode(Ch->TreeView1, NodeOf(Ch, Base0));
    EXPECT_EQ(L->Body1, Base0);
    EXPECT_EQ(F->ceBody1->text().toStdString(), "Base0");
    EXPECT_EQ(F->Chooser, nullptr) << "a body taken closes the tree";

    // Down on body 1's field opens the tree again; a click on the field too.
    F->ceBody1->setFocus();
    Key(F->ceBody1, Qt::Key_Down);
    ASSERT_NE(F->Chooser, nullptr);
    F->Chooser->close();
    QApplication::processEvents();
    EXPECT_EQ(F->Chooser, nullptr);
    Click(F->ceBody1);
    ASSERT_NE(F->Chooser, nullptr);
    // A node that is no body (the model's title) leaves the tree open.
    ClickNode(F->Chooser->TreeView1, F->Chooser->TreeView1->topLevelItem(0));
    ASSERT_NE(F->Chooser, nullptr);
    ClickNode(F->Chooser->TreeView1, NodeOf(F->Chooser, Block));
    EXPECT_EQ(L->Body1, Block);
    EXPECT_EQ(F->ceBody1->text().toStdString(), "block");
    EXPECT_TRUE(Model->IsChanged);
  }
}

// The generalized force's reference body has the same chooser: its button
// opens the tree with the present reference body, and Base0 is taken back.
TEST_F(TBodyChooserTest, TheReferenceBodyIsChosenFromTheTreeOfBodies) {
  auto* F = dynamic_cast<TAFrcForm*>(OpenPage(8));
  ASSERT_NE(F, nullptr);
  auto* Push = dynamic_cast<TAFrc*>(F->CurrentData);
  ASSERT_NE(Push, nullptr);
  ASSERT_EQ(Push->RefBody, Base0);
  ASSERT_TRUE(F->btnBodyRef->isVisible());
  Click(F->btnBodyRef);
  TElemListFrm* Ch = F->Chooser;
  ASSERT_NE(Ch, nullptr);
  EXPECT_EQ(NodeOf(Ch, External), nullptr);
  EXPECT_EQ(TElemListFrm::NodeData(Ch->TreeView1->currentItem()),
            static_cast<void*>(static_cast<TObject*>(Base0)));
  TBody* Arm = nullptr;
  for (int32_t i = 0; i < Model->Bodies.Count(); ++i)
    if (Model->Bodies.Element(i)->GetName() == "arm")
      Arm = static_cast<TBody*>(Model->Bodies.Element(i));
  ClickNode(Ch->TreeView1, NodeOf(Ch, Arm));
  EXPECT_EQ(Push->RefBody, Arm);
  EXPECT_EQ(F->ceBodyRef->text().toStdString(), "arm");
  F->ceBodyRef->setFocus();
  Key(F->ceBodyRef, Qt::Key_Enter);
  ASSERT_NE(F->Chooser, nullptr);
  ClickNode(F->Chooser->TreeView1, NodeOf(F->Chooser, Base0));
  EXPECT_EQ(Push->RefBody, Base0);
}

// A joint added with "+" names its bodies on its Геометрия page as they
// are: whether its type or its bodies come first, and whether a body is
// chosen from the tree or picked in the view and taken from the menu.
TEST_F(TBodyChooserTest, ANewJointsGeometryPageNamesTheBodiesChosen) {
  TBody* Block = BodyNamed("block");
  TBody* Arm = BodyNamed("arm");
  ASSERT_TRUE(Block && Arm);
  auto* View = dynamic_cast<TInpAnimationWindow*>(Window->View);
  ASSERT_NE(View, nullptr);
  for (const char* Order : {"type first", "bodies first", "picked in the view"}) {
    SCOPED_TRACE(Order);
    auto* F = dynamic_cast<TJointForm*>(OpenPage(4));
    ASSERT_NE(F, nullptr);
    const int32_t Joints = Model->Joints.Count();
    Click(F->btnAdd);
    ASSERT_EQ(Model->Joints.Count(), Joints + 1);
    auto* J = dynamic_cast<TJoint*>(F->CurrentData);
    ASSERT_EQ(J, Model->Joints.Element(Joints));
    const auto ChooseType = [&] {
      F->cbElementType->setFocus();
      Key(F->cbElementType, Qt::Key_Home);
      ASSERT_EQ(J->Kind, 0);
    };
    const std::string Order1 = Order;
    if (Order1 != "bodies first") ChooseType();
    if (Order1 == "picked in the view") {
      // The whole model in the view, a click on the block, body 1 from the
      // menu that opens.
      if (!View->PaintBox->context() && (View->Grab(), !View->PaintBox->context()))
        GTEST_SKIP() << "no GL context";
      if (!View->FullView) Click(View->btnFull_Single);
      ASSERT_TRUE(View->FullView);
      View->FormPaint();
      int32_t X = -1, Y = -1;
      View->ModelToScreen(Block->Position, X, Y);
      Click(View->PaintBox, {X, Y});
      ASSERT_EQ(F->PickedBody, Block);
      ASSERT_TRUE(F->puSelectBody->isVisible());
      Click(F->puSelectBody, F->puSelectBody->actionGeometry(F->miBody1).center());
      ASSERT_EQ(J->Body1, Block);
      // The page names it at once.
      auto* G = dynamic_cast<TJointSimpleForm*>(F->DetailForm);
      ASSERT_NE(G, nullptr);
      EXPECT_EQ(G->lbBody1->text().toStdString(), "block");
    } else {
      Choose(F, 0, Block);
    }
    Choose(F, 1, Arm);
    if (Order1 == "bodies first") ChooseType();
    auto* G = dynamic_cast<TJointSimpleForm*>(F->DetailForm);
    ASSERT_NE(G, nullptr);
    EXPECT_EQ(G->lbBody1->text().toStdString(), "block");
    EXPECT_EQ(G->lbBody2->text().toStdString(), "arm");
    EXPECT_EQ(F->ceBody1->text().toStdString(), "block");
    EXPECT_EQ(F->ceBody2->text().toStdString(), "arm");
    // The joint took the name of its bodies, and its tab in the list shows it.
    EXPECT_EQ(J->GetName().rfind("jblock_arm", 0), 0u) << J->GetName();
    EXPECT_EQ(F->tcDataList->tabText(Model->Joints.IndexOf(J)).toStdString(), J->GetName());
  }
}

// The joint page's type box walked with the keys on a new joint of a model
// with linear equations: each type shows its own detail form, the weight
// row and the graphic-object box as the type has them; the first type is
// taken without a question, every later change after question 720; the
// quaternion joint is refused in such a model with its error, and a change
// refused at the question keeps the type.
TEST_F(TBodyChooserTest, TheJointTypeBoxShowsEachTypesForm) {
  ASSERT_EQ(Model->EqType, 1);
  auto* F = dynamic_cast<TJointForm*>(OpenPage(4));
  ASSERT_NE(F, nullptr);
  Click(F->btnAdd);
  auto* J = dynamic_cast<TJoint*>(F->CurrentData);
  ASSERT_NE(J, nullptr);
  ASSERT_EQ(J->Kind, -1);
  const auto Is = [](auto* Sample) {
    using T = std::remove_pointer_t<decltype(Sample)>;
    return std::function<bool(TDataForm*)>(
        [](TDataForm* D) { return dynamic_cast<T*>(D) != nullptr; });
  };
  struct TCase {
    int Key;
    int32_t Kind;
    const char* Item;
    // The message shown: none (0), question 720 (720) or an error (-1).
    int32_t Asked;
    std::function<bool(TDataForm*)> IsForm;
    bool Weight, GraphicObject;
  };
  const std::vector<TCase> Cases = {
      {Qt::Key_Home, 0, "Вращательный", 0, Is(static_cast<TJoint1DOFForm*>(nullptr)), true, false},
      {Qt::Key_Down, 1, "Поступательный", 720, Is(static_cast<TJoint1DOFForm*>(nullptr)), true,
       false},
      {Qt::Key_Down, 2, "6 ст.свободы", 720, Is(static_cast<TSixDofJointForm*>(nullptr)), true,
       false},
      {Qt::Key_Down, 3, "Обобщенный", 720, Is(static_cast<TGeneralJointForm*>(nullptr)), true,
       false},
      {Qt::Key_Down, 3, "Обобщенный", -1, Is(static_cast<TGeneralJointForm*>(nullptr)), true,
       false},
      {Qt::Key_End, 5, "Стержень", 720, Is(static_cast<TRodForm*>(nullptr)), false, true}};
  ASSERT_EQ(F->cbElementType->count(), 6);
  EXPECT_EQ(F->cbElementType->itemText(4).toStdString(), "Кватернионный");
  F->cbElementType->setFocus();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Key) + " " + C.Item);
    TakeSilentMessages();
    SetSilentAnswer(mrYes);
    Key(F->cbElementType, C.Key);
    EXPECT_EQ(J->Kind, C.Kind);
    EXPECT_EQ(F->cbElementType->currentText().toStdString(), C.Item);
    const auto Shown = TakeSilentMessages();
    if (C.Asked == 0) {
      EXPECT_TRUE(Shown.empty());
    } else {
      ASSERT_EQ(Shown.size(), 1u);
      if (C.Asked > 0) {
        EXPECT_EQ(Shown[0].Text, LoadString(C.Asked));
      } else {
        EXPECT_EQ(Shown[0].DlgType, mtError);
      }
    }
    ASSERT_NE(F->DetailForm, nullptr);
    EXPECT_TRUE(C.IsForm(F->DetailForm));
    EXPECT_EQ(F->WeightShown(), C.Weight);
    EXPECT_EQ(F->cbElementGO->isEnabled(), C.GraphicObject);
  }
  // Up refused at the question: the rod stays, and so does its box item.
  SetSilentAnswer(mrCancel);
  Key(F->cbElementType, Qt::Key_Up);
  EXPECT_EQ(J->Kind, 5);
  EXPECT_EQ(F->cbElementType->currentIndex(), 5);
  EXPECT_TRUE(Cases.back().IsForm(F->DetailForm));
  SetSilentAnswer(mrNo);
}

// A point of a body right-clicked in the element view of a force page is
// offered as that body's point: the pick menu opens with the point item,
// and the item makes it the force's attachment point on that body.
TEST_F(TBodyChooserTest, APointRightClickedInTheViewIsOfferedAsItsBodysPoint) {
  auto* F = dynamic_cast<TbiBdbiPtForm*>(OpenPage(5));
  ASSERT_NE(F, nullptr);
  auto* L = dynamic_cast<TBiLinkElement*>(F->CurrentData);
  ASSERT_EQ(L->GetName(), "support");
  TBody* Block = BodyNamed("block");
  ASSERT_EQ(L->GetBody2(), Block);
  ASSERT_EQ(Block->ContactPoints.Count(), 1);
  auto* Point = static_cast<TVX3DPoint*>(static_cast<TBasicElement*>(Block->ContactPoints.Get(0)));
  auto* View = dynamic_cast<TInpAnimationWindow*>(Window->View);
  ASSERT_NE(View, nullptr);
  if (!View->PaintBox->context() && (View->Grab(), !View->PaintBox->context()))
    GTEST_SKIP() << "no GL context";
  ASSERT_FALSE(View->FullView);
  // The points shown, as the view's menu item shows them.
  View->miConnectionPoints->trigger();
  View->FormPaint();
  TVector3 P;
  Point->Evaluate(P);
  int32_t X = -1, Y = -1;
  View->ModelToScreen(GlobalBodyPoint(Block, P), X, Y);
  const QPointF At(X, Y), Global = View->PaintBox->mapToGlobal(At);
  QMouseEvent Down(QEvent::MouseButtonPress, At, Global, Qt::RightButton, Qt::RightButton,
                   Qt::NoModifier);
  QApplication::sendEvent(View->PaintBox, &Down);
  QMouseEvent Up(QEvent::MouseButtonRelease, At, Global, Qt::RightButton, Qt::NoButton,
                 Qt::NoModifier);
  QApplication::sendEvent(View->PaintBox, &Up);
  QApplication::processEvents();
  ASSERT_EQ(F->PickedPoint, Point);
  ASSERT_TRUE(F->puSelectBody->isVisible());
  ASSERT_TRUE(F->miPoint->isVisible());
  EXPECT_FALSE(F->miBody2->isVisible());
  Click(F->puSelectBody, F->puSelectBody->actionGeometry(F->miPoint).center());
  EXPECT_EQ(F->edZ2->text().toStdString(), "-0.1");
  if (View->PopupMenu != nullptr) View->PopupMenu->close();
}

// The contact page's type box walked with the keys on a new contact: each
// type shows its own detail form; the first type is taken without a
// question, every later one after question 720.
TEST_F(TBodyChooserTest, TheContactTypeBoxShowsEachTypesForm) {
  auto* F = dynamic_cast<TCFrcForm*>(OpenPage(7));
  ASSERT_NE(F, nullptr);
  Click(F->btnAdd);
  auto* C = dynamic_cast<TContFrc*>(F->CurrentData);
  ASSERT_NE(C, nullptr);
  ASSERT_EQ(C->Kind, -1);
  const auto Is = [](auto* Sample) {
    using T = std::remove_pointer_t<decltype(Sample)>;
    return std::function<bool(TDataForm*)>(
        [](TDataForm* D) { return D != nullptr && typeid(*D) == typeid(T); });
  };
  const std::vector<std::function<bool(TDataForm*)>> Forms = {
      Is(static_cast<TcPlanePointForm*>(nullptr)),
      Is(static_cast<TcPlaneSphereForm*>(nullptr)),
      Is(static_cast<TcPlaneCircleForm*>(nullptr)),
      Is(static_cast<TContSphereSphereForm*>(nullptr)),
      Is(static_cast<TcZPointForm*>(nullptr)),
      Is(static_cast<TZContactSphereForm*>(nullptr))};
  ASSERT_EQ(F->cbElementType->count(), int(Forms.size()));
  F->cbElementType->setFocus();
  SetSilentAnswer(mrYes);
  for (int32_t Type = 0; Type < int32_t(Forms.size()); ++Type) {
    SCOPED_TRACE(Type);
    TakeSilentMessages();
    Key(F->cbElementType, Type == 0 ? Qt::Key_Home : Qt::Key_Down);
    EXPECT_EQ(C->Kind, Type);
    const auto Shown = TakeSilentMessages();
    if (Type == 0) {
      EXPECT_TRUE(Shown.empty());
    } else {
      ASSERT_EQ(Shown.size(), 1u);
      EXPECT_EQ(Shown[0].Text, LoadString(720));
    }
    EXPECT_TRUE(Forms[size_t(Type)](F->DetailForm));
  }
  SetSilentAnswer(mrNo);
}

// The bipolar force page's law box walked with the keys on a new force:
// each law shows a form of its own, the first without a question.
TEST_F(TBodyChooserTest, TheBipolarForceLawBoxShowsEachLawsForm) {
  auto* F = dynamic_cast<TBFrcForm*>(OpenPage(5));
  ASSERT_NE(F, nullptr);
  Click(F->btnAdd);
  TBFrc* B = F->Force();
  ASSERT_NE(B, nullptr);
  ASSERT_EQ(B->Kind, -1);
  F->cbElementType->setFocus();
  SetSilentAnswer(mrYes);
  std::vector<std::string> Classes;
  for (int32_t Item = 0; Item < F->LawKindCount; ++Item) {
    SCOPED_TRACE(F->cbElementType->itemText(Item).toStdString());
    TakeSilentMessages();
    Key(F->cbElementType, Item == 0 ? Qt::Key_Home : Qt::Key_Down);
    EXPECT_EQ(F->cbElementType->currentIndex(), Item);
    EXPECT_EQ(TakeSilentMessages().size(), Item == 0 ? 0u : 1u);
    ASSERT_NE(F->DetailForm, nullptr);
    EXPECT_TRUE(F->DetailForm->PanelData->isVisibleTo(F->PanelData));
    Classes.push_back(typeid(*F->DetailForm).name());
  }
  // Every law has a form of its own class, but the laws that share one.
  EXPECT_GE(std::set<std::string>(Classes.begin(), Classes.end()).size(), 6u);
  SetSilentAnswer(mrNo);
}

// The special force page's type box walked with the keys on a new force:
// the bodies open only once a type is chosen; each type shows its own form,
// the spring alone its graphic object; the tire item cannot be chosen.
// The linear force page's type box shows the orientation only for the
// elastic force.
TEST_F(TBodyChooserTest, TheSpecialAndLinearForceTypeBoxesShowTheirForms) {
  auto* S = dynamic_cast<TsFrcForm*>(OpenPage(9));
  ASSERT_NE(S, nullptr);
  Click(S->btnAdd);
  TSpecialFrc* Sp = S->Force();
  ASSERT_NE(Sp, nullptr);
  EXPECT_FALSE(S->ceBody1->isEnabled());
  EXPECT_FALSE(S->btnBody1->isEnabled());
  Click(S->btnBody1);
  EXPECT_EQ(S->Chooser, nullptr);
  const auto Is = [](auto* Sample) {
    using T = std::remove_pointer_t<decltype(Sample)>;
    return std::function<bool(TDataForm*)>(
        [](TDataForm* D) { return dynamic_cast<T*>(D) != nullptr; });
  };
  struct TCase {
    std::function<bool(TDataForm*)> IsForm;
    bool GraphicObject;
  };
  const std::vector<TCase> Cases = {{Is(static_cast<TGearForm*>(nullptr)), false},
                                    {Is(static_cast<TComboFrictionForm*>(nullptr)), false},
                                    {Is(static_cast<TCamForm*>(nullptr)), false},
                                    {Is(static_cast<TSpringForm*>(nullptr)), true}};
  S->cbElementType->setFocus();
  SetSilentAnswer(mrYes);
  for (size_t Type = 0; Type < Cases.size(); ++Type) {
    SCOPED_TRACE(S->cbElementType->itemText(int(Type)).toStdString());
    Key(S->cbElementType, Type == 0 ? Qt::Key_Home : Qt::Key_Down);
    EXPECT_EQ(S->cbElementType->currentIndex(), int(Type));
    EXPECT_TRUE(Cases[Type].IsForm(S->DetailForm));
    EXPECT_EQ(S->cbElementGO->isEnabled(), Cases[Type].GraphicObject);
    EXPECT_TRUE(S->ceBody1->isEnabled());
    EXPECT_TRUE(S->btnBody1->isEnabled());
  }
  // Down past the spring does not reach the tire.
  Key(S->cbElementType, Qt::Key_Down);
  EXPECT_EQ(S->cbElementType->currentIndex(), 3);
  EXPECT_TRUE(Cases[3].IsForm(S->DetailForm));

  auto* L = dynamic_cast<TLFrcForm*>(OpenPage(6));
  ASSERT_NE(L, nullptr);
  L->cbElementType->setFocus();
  Key(L->cbElementType, Qt::Key_Home);
  EXPECT_FALSE(L->PanelForOrientation->isHidden());
  Key(L->cbElementType, Qt::Key_Down);
  EXPECT_EQ(L->cbElementType->currentIndex(), 1);
  EXPECT_TRUE(L->PanelForOrientation->isHidden());
  SetSilentAnswer(mrNo);
}

}  // namespace
