// What the element forms show and take, walked as a user walks them in the
// model window at its default size: a body clicked in the view is offered
// as body 1 or body 2 of a two-body element only where it does not join a
// body to itself, and a press on a body that moves drags it; a body placed
// by joints shows where it stands; a point's expression is shown whole;
// opening a form and leaving it changes nothing in the model.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/common/ui/ElemListFrm.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/ui/VXComps.h"
#include "input/forms/ui/BiBdFrm.h"
#include "input/forms/ui/BodyFrm.h"
#include "input/shell/ui/editview/InpAnWin.h"
#include "input/shell/ui/tests/KeyPress.h"
#include "input/shell/ui/tests/ModelWindowWalk.h"
#include "model/BiLink.h"
#include "model/Body.h"
#include "model/Points.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

namespace {

// all_families with a cube placed by a joint of its own ("куб1", put at
// (0, 1, 0) by its template) that a hinge on the block then holds, a spring
// "пружина1" from the cube to the block with a spring picture of its own,
// pictures read without a mass mode that their kinds' forms rule out (a
// disc, a quarter cylinder, an open surface, an open tube), and a point of
// the cube half the track from its origin.
std::string CubeAndSpringFixture() {
  return EditedExample(
      "all_families",
      {{"cnst=(k, 1000, \"жесткость\");",
        "cnst=(k, 1000, \"жесткость\");\n  cnst=(track, 1.5, \"колея\");"},
       {"    box=0.1,0.1,0.1;\nend;",
        "    box=0.1,0.1,0.1;\n  OBJECT;\n    name=\"куб1\";\n   BAR;\n"
        "    material=14540253,16777215,0,0,10,1;\n    width=1;\n    discret=0;\n"
        "    box=0.2,0.2,0.2;\n  OBJECT;\n    name=\"пружина1\";\n   SPRING;\n"
        "    material=255,16777215,0,0,10,1;\n    wired=false;\n    width=1;\n"
        "    h=1; r=0.05; n=10; np=10;\n  OBJECT;\n    name=\"disc\";\n   ELLIPSE;\n"
        "    material=255,16777215,0,0,10,1;\n    width=1;\n"
        "    a=0.1; b=0.1; fill=yes; n=20;\n  OBJECT;\n    name=\"sector\";\n   CYLINDER;\n"
        "    material=255,16777215,0,0,10,1;\n    width=1;\n    h=0.1; r1=0.1; r2=0.1;\n"
        "    f1=0; f2=90;\n    npc=10; npl=2;\n  OBJECT;\n    name=\"sheet\";\n"
        "   PARAMETRICAL;\n    material=255,16777215,0,0,10,1;\n    width=1;\n    x=p1;\n"
        "    y=p2;\n    z=0;\n    p1min=0; p1max=1; np1=5;\n    p2min=0; p2max=1; np2=5;\n"
        "  OBJECT;\n    name=\"tube\";\n   PROFILED;\n    material=255,16777215,0,0,10,1;\n"
        "    width=1;\n    proftype=ptTube; pscalex=0.1; pscaley=0.1; nptprof=16; lids=0;\n"
        "    axistype=atLine; ascalex=0.5; ascaley=1; nptaxis=2;\nend;"},
       {"\n$ Joints\n",
        "with body3; name=\"куб1\"; jointbody=true; x = 0; y = 1; z = 0; angx = 0; angy = 0; "
        "angz = 0; igrobj=4; \n  m=1; ixx=0.01; iyy=0.01; izz=0.01; \n    cpoints={\n"
        "      '0.5*track' '0' '0' 'mid' \n    };\n\n$ Joints\n"},
       {"with joint3;",
        "with joint4; name=\"hinge\"; type=rotat; bd1=\"block\"; bd2=\"куб1\"; \n"
        "  with jnt1dof; \n  ro1x=0.5; ro1y=-0.25; \n  e1y= 1.; e2y= 1.; \nwith joint3;"},
       {"\n$ Linear forces\n",
        "with bfrc; name=\"пружина1\"; type=linear; bd1=\"куб1\"; bd2=\"block\"; igrobj=5; \n"
        "  argument=x; \n  k=k; x0=0; \n\n$ Linear forces\n"}});
}

class TFormPickTest : public TModelWindowWalk {
 protected:
  void SetUp() override {
    TMainWindowFixture::SetUp();
    OpenShownMainWindow();
  }
  // The editing view, its paint box drawn (skipped without GL).
  TInpAnimationWindow* DrawnView() {
    auto* V = dynamic_cast<TInpAnimationWindow*>(Window->View);
    if (V == nullptr) return nullptr;
    if (!V->PaintBox->context() && (V->Grab(), !V->PaintBox->context())) return nullptr;
    V->FormPaint();
    return V;
  }
  // A mouse event of Button at At in the view's paint box.
  static void Mouse(TInpAnimationWindow* V, QEvent::Type Type, QPoint At, Qt::MouseButton Button,
                    Qt::MouseButtons Held) {
    const QPointF P(At), G = V->PaintBox->mapToGlobal(P);
    QMouseEvent E(Type, P, G, Button, Held, Qt::NoModifier);
    QApplication::sendEvent(V->PaintBox, &E);
    QApplication::processEvents();
  }
  static QPoint Pixel(TInpAnimationWindow* V, const TVector3& P) {
    int32_t X = -1, Y = -1;
    V->ModelToScreen(P, X, Y);
    return {X, Y};
  }
  // A left click in the view at At.
  static void ClickView(TInpAnimationWindow* V, QPoint At) {
    Mouse(V, QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton);
    Mouse(V, QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton);
  }
  // A left press at From, the mouse moved in steps to To, released there.
  static void DragView(TInpAnimationWindow* V, QPoint From, QPoint To) {
    Mouse(V, QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
    for (int s = 1; s <= 8; ++s)
      Mouse(V, QEvent::MouseMove, From + (To - From) * s / 8, Qt::NoButton, Qt::LeftButton);
    Mouse(V, QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
  }
  static void ClickAt(QWidget* W, QPoint At) {
    QTest::mouseClick(W, Qt::LeftButton, Qt::NoModifier, At);
    QApplication::processEvents();
  }
  // Item of the view's own menu, opened by a right click on empty space.
  static void ViewMenuItem(TInpAnimationWindow* V, QAction* Item) {
    const QPoint Corner(4, V->PaintBox->height() - 4);
    Mouse(V, QEvent::MouseButtonPress, Corner, Qt::RightButton, Qt::RightButton);
    Mouse(V, QEvent::MouseButtonRelease, Corner, Qt::RightButton, Qt::NoButton);
    ASSERT_TRUE(V->PopupMenu->isVisible());
    ClickAt(V->PopupMenu, V->PopupMenu->actionGeometry(Item).center());
  }
  // The node of every element of every page, page by page.
  std::vector<QTreeWidgetItem*> ElementNodes() const {
    std::vector<QTreeWidgetItem*> R;
    for (int32_t c = 1; Window->CategoryNode(c) != nullptr; ++c) {
      QTreeWidgetItem* N = Window->CategoryNode(c);
      N->setExpanded(true);
      for (int i = 0; i < N->childCount(); ++i) R.push_back(N->child(i));
    }
    return R;
  }
  void ClickNode(QTreeWidgetItem* N) {
    Window->Tree->scrollToItem(N);
    QApplication::processEvents();
    ClickAt(Window->Tree->viewport(), Window->Tree->visualItemRect(N).center());
  }
  // The page of N opened by a click on its node when N is the first element
  // of its kind: the two-body page, or null for a page of another kind (and
  // for the kind's other elements, which show the same page).
  TTwoBodyForm* OpenTwoBodyPage(QTreeWidgetItem* N) {
    if (N->parent()->indexOfChild(N) != 0) return nullptr;
    ClickNode(N);
    return dynamic_cast<TTwoBodyForm*>(Window->ListPage());
  }
  TBody* BodyNamed(const std::string& Name) const {
    for (int32_t i = 0; i < Model->Bodies.Count(); ++i)
      if (Model->Bodies.Element(i)->GetName() == Name)
        return static_cast<TBody*>(Model->Bodies.Element(i));
    return nullptr;
  }
  static void ShowTab(QTabWidget* Tabs, QWidget* Page) {
    QTabBar* Bar = Tabs->tabBar();
    ClickAt(Bar, Bar->tabRect(Tabs->indexOf(Page)).center());
    ASSERT_EQ(Tabs->currentWidget(), Page);
  }
};

// Every page of elements between two bodies, in the object view: a click on
// a body of one end offers it for neither end (the other end would join it
// to itself, its own end has it), so no menu opens and the element keeps
// its bodies; a click on a third body offers it for both ends and takes it;
// a press on an end's body that moves drags the body and opens no menu.
TEST_F(TFormPickTest, ABodyPickedInTheViewNeverJoinsAnElementsBodyToItself) {
  OpenAt(CopyExample("all_families"));
  if (IsSkipped() || HasFatalFailure()) return;
  TInpAnimationWindow* V = DrawnView();
  if (V == nullptr) GTEST_SKIP() << "no GL context";
  if (!V->FullView) ClickAt(V->btnFull_Single, V->btnFull_Single->rect().center());
  ASSERT_TRUE(V->FullView);
  if (!V->CanDrag) ViewMenuItem(V, V->miCanDrag);
  ASSERT_TRUE(V->CanDrag);
  std::vector<std::string> Pages;
  for (QTreeWidgetItem* N : ElementNodes()) {
    auto* F = OpenTwoBodyPage(N);
    if (F == nullptr) continue;
    TBiLinkElement* L = F->Link();
    ASSERT_NE(L, nullptr);
    SCOPED_TRACE(L->GetName());
    Pages.push_back(L->GetName());
    // The whole model in the view.
    if (!V->FullView) ClickAt(V->btnFull_Single, V->btnFull_Single->rect().center());
    ASSERT_TRUE(V->FullView);
    // The ends that are bodies of this model, and a body of neither end.
    std::vector<TBody*> Ends;
    TBody* Third = nullptr;
    for (int32_t i = 0; i < Model->Bodies.Count(); ++i) {
      auto* B = static_cast<TBody*>(Model->Bodies.Element(i));
      if (B == L->Body1 || B == L->GetBody2())
        Ends.push_back(B);
      else if (Third == nullptr)
        Third = B;
    }
    ASSERT_FALSE(Ends.empty());
    TBody* const Was1 = L->Body1;
    TBody* const Was2 = L->GetBody2();
    for (TBody* B : Ends) {
      SCOPED_TRACE(B->GetName());
      V->FormPaint();
      ClickView(V, Pixel(V, B->Position));
      ASSERT_EQ(F->PickedBody, B);
      EXPECT_FALSE(F->miBody1->isVisible());
      EXPECT_FALSE(F->miBody2->isVisible());
      EXPECT_FALSE(F->puSelectBody->isVisible());
      F->puSelectBody->close();
      EXPECT_EQ(L->Body1, Was1);
      EXPECT_EQ(L->GetBody2(), Was2);
    }
    // A press on an end's body that moves: the body follows, no menu.
    {
      TBody* B = Ends.front();
      F->PickedBody = nullptr;
      V->FormPaint();
      const size_t Undo = V->UndoList.size();
      Model->IsChanged = false;
      const QPoint At = Pixel(V, B->Position);
      DragView(V, At, At + QPoint(30, -30));
      EXPECT_EQ(F->PickedBody, nullptr);
      EXPECT_FALSE(F->puSelectBody->isVisible());
      // The drag took its steps: one undo entry, the model changed.
      EXPECT_EQ(V->UndoList.size(), Undo + 1);
      EXPECT_TRUE(Model->IsChanged);
      EXPECT_EQ(L->Body1, Was1);
      EXPECT_EQ(L->GetBody2(), Was2);
      // Ctrl+Z puts it back.
      V->Undo();
      V->FormPaint();
    }
    if (Third == nullptr) continue;
    ClickView(V, Pixel(V, Third->Position));
    ASSERT_EQ(F->PickedBody, Third);
    ASSERT_TRUE(F->puSelectBody->isVisible());
    EXPECT_TRUE(F->miBody1->isVisible());
    ASSERT_TRUE(F->miBody2->isVisible());
    ClickAt(F->puSelectBody, F->puSelectBody->actionGeometry(F->miBody2).center());
    EXPECT_EQ(L->GetBody2(), Third);
    EXPECT_EQ(L->Body1, Was1);
  }
  // Joints, bipolar, linear, contact, generalized and special forces.
  EXPECT_EQ(Pages.size(), 6u);
  Model->IsChanged = false;
}

// The tree of bodies refuses the other end's body with message 244 and
// keeps the element's bodies, on every two-body page.
TEST_F(TFormPickTest, TheTreeOfBodiesRefusesTheOtherEndsBody) {
  OpenAt(CopyExample("all_families"));
  if (IsSkipped() || HasFatalFailure()) return;
  int Pages = 0;
  for (QTreeWidgetItem* N : ElementNodes()) {
    auto* F = OpenTwoBodyPage(N);
    if (F == nullptr) continue;
    TBiLinkElement* L = F->Link();
    SCOPED_TRACE(L->GetName());
    ++Pages;
    TBody* const Was1 = L->Body1;
    TBody* const Was2 = L->GetBody2();
    for (int32_t Tag : {0, 1}) {
      ClickAt(Tag == 0 ? F->btnBody1 : F->btnBody2, {4, 4});
      ASSERT_NE(F->Chooser, nullptr);
      QTreeWidget* T = F->Chooser->TreeView1;
      TBody* Other = Tag == 0 ? Was2 : Was1;
      QTreeWidgetItem* Node = nullptr;
      for (QTreeWidgetItemIterator It(T); *It; ++It)
        if (TElemListFrm::NodeData(*It) == static_cast<void*>(static_cast<TObject*>(Other)))
          Node = *It;
      if (Node == nullptr) {
        F->Chooser->close();
        continue;
      }
      TakeSilentMessages();
      T->scrollToItem(Node);
      QApplication::processEvents();
      ClickAt(T->viewport(), T->visualItemRect(Node).center());
      const auto Shown = TakeSilentMessages();
      ASSERT_EQ(Shown.size(), 1u);
      EXPECT_EQ(Shown[0].Text, LoadString(244));
      EXPECT_EQ(L->Body1, Was1);
      EXPECT_EQ(L->GetBody2(), Was2);
      if (F->Chooser != nullptr) F->Chooser->close();
    }
  }
  EXPECT_EQ(Pages, 6);
  EXPECT_FALSE(Model->IsChanged);
}

// A body that its own joint put at (0, 1, 0) and a hinge then holds: its
// position page shows where it stands; typing a shift into it is refused
// with message 698 naming the body, and the body stays; saved, the body is
// written where it stands. The point grid shows the cube's point's
// expression whole.
TEST_F(TFormPickTest, ThePositionPageShowsWhereTheBodyStandsAndRefusesWhatItCannotTake) {
  const std::filesystem::path Folder = WriteModel("cube", CubeAndSpringFixture());
  OpenAt(Folder);
  if (IsSkipped() || HasFatalFailure()) return;
  auto* F = OpenElement<TBodyForm>(3, "куб1");
  ASSERT_NE(F, nullptr);
  TBody* B = F->Body();
  ASSERT_NE(B->BodyJoint, nullptr);
  ShowTab(F->PageControl1, F->tsPosition);
  TVxEdit* T[] = {F->edTranslX, F->edTranslY, F->edTranslZ};
  const TVector3 Stands = B->Position;
  // The hinge holds it half a metre along x and a quarter back along y from
  // the block.
  EXPECT_NEAR(Stands.x, 0.5, 1e-9);
  EXPECT_NEAR(Stands.y, -0.25, 1e-9);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(T[k]->text().toStdString(), FormatGeneral(Stands.Comp(k + 1), 9)) << k;
  // Typed over and confirmed: refused with the reason, nothing moves.
  TakeSilentMessages();
  ClickAt(F->edTranslX, {4, F->edTranslX->height() / 2});
  ASSERT_EQ(QApplication::focusWidget(), F->edTranslX);
  KeyPress::Press(Window, Qt::Key_A, Qt::ControlModifier);
  KeyPress::Type(F->edTranslX, "3");
  KeyPress::Press(Window, Qt::Key_Return);
  QApplication::processEvents();
  const auto Shown = TakeSilentMessages();
  EXPECT_EQ(Shown.size(), 1u);
  if (!Shown.empty()) {
    EXPECT_EQ(Shown[0].Text, FormatText(LoadString(698), {"куб1"}));
  }
  EXPECT_NEAR(B->Position.x, Stands.x, 1e-12);
  EXPECT_EQ(F->edTranslX->text().toStdString(), FormatGeneral(Stands.x, 9));
  EXPECT_FALSE(Model->IsChanged);
  // The points page: "0.5*track" whole in its cell.
  ShowTab(F->PageControl1, F->tsPoints);
  QTableWidget* G = F->StringGrid;
  ASSERT_GE(G->rowCount(), 1);
  ASSERT_EQ(G->item(0, 0)->text().toStdString(), "0.5*track");
  const int Inside = G->columnWidth(0) -
                     2 * (G->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, G) + 1);
  EXPECT_EQ(QFontMetrics(G->font()).elidedText("0.5*track", G->textElideMode(), Inside),
            QString("0.5*track"));
  // A longer text typed into the cell is shown whole as well.
  const QString Longer = "0.5*track+0.25*track*track";
  ClickAt(G->viewport(), G->visualItemRect(G->item(0, 0)).center());
  QTest::keyClick(G->viewport(), Qt::Key_F2);
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  KeyPress::Press(Window, Qt::Key_A, Qt::ControlModifier);
  KeyPress::Type(QApplication::focusWidget(), Longer);
  KeyPress::Press(Window, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(static_cast<TVX3DPoint*>(static_cast<TBasicElement*>(B->ContactPoints.Get(0)))->x,
            Longer.toStdString());
  const int Inside2 = G->columnWidth(0) -
                      2 * (G->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, G) + 1);
  EXPECT_EQ(QFontMetrics(G->font()).elidedText(Longer, G->textElideMode(), Inside2), Longer);
  // Saved (the point changed the model), the file says where the body
  // stands, not where its template put it.
  ASSERT_TRUE(Model->IsChanged);
  Main->miSave->trigger();
  QApplication::processEvents();
  const std::string Text = ReadText(Folder / "input.dat");
  const size_t At = Text.find("name=\"куб1\"; jointbody=true; ");
  ASSERT_NE(At, std::string::npos) << Text;
  const std::string Placed =
      "name=\"куб1\"; jointbody=true; x = 0.5; y = -0.25; z = " + FormatGeneral(Stands.z, 15) +
      "; angx = 0; angy = 0; angz = 0; ";
  EXPECT_EQ(Text.substr(At, Placed.size()), Placed);
  Model->IsChanged = false;
}

// Every page and every element of every page of models that hold every
// kind of element and picture, opened from the tree with the mouse and left
// for the next: none of them counts as a change of the model.
TEST_F(TFormPickTest, OpeningAndLeavingAnyFormLeavesTheModelUnchanged) {
  struct TCase {
    const char* Model;
    std::filesystem::path Folder;
  };
  const std::vector<TCase> Cases = {{"cube and spring", WriteModel("cube", CubeAndSpringFixture())},
                                    {"pendulum", CopyExample("pendulum")},
                                    {"with_subsystem", CopyExample("with_subsystem")},
                                    {"two_axle_vehicle", CopyExample("two_axle_vehicle")},
                                    {"wheelset_curve", CopyExample("wheelset_curve")}};
  int Opened = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Model);
    OpenAt(C.Folder);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_FALSE(Model->IsChanged);
    std::vector<QTreeWidgetItem*> Nodes;
    for (int32_t c = 1; Window->CategoryNode(c) != nullptr; ++c) {
      QTreeWidgetItem* N = Window->CategoryNode(c);
      N->setExpanded(true);
      Nodes.push_back(N);
      for (int i = 0; i < N->childCount(); ++i) Nodes.push_back(N->child(i));
    }
    QTreeWidgetItem* Last = nullptr;
    for (QTreeWidgetItem* N : Nodes) {
      ClickNode(N);
      EXPECT_FALSE(Model->IsChanged) << "opened " << N->text(0).toStdString() << " after "
                                     << (Last != nullptr ? Last->text(0).toStdString() : "");
      Model->IsChanged = false;
      Last = N;
      ++Opened;
    }
    Main->CloseModel(Model, true);
    QApplication::processEvents();
  }
  EXPECT_GT(Opened, 40);
}

}  // namespace
