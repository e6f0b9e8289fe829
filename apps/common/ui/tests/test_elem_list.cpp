#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "apps/common/ui/ElemListFrm.h"
#include "platform/ui/tests/RealEvents.h"
#include "platform/ui/tests/UiTestApp.h"

namespace {

int gA = 1, gB = 2, gC = 3;

// "Model" title, then a branch "Bodies" with two data leaves and a plain
// node without data, a plain node "none" and a leaf "Free#".
TStringList* SampleList() {
  auto* bodies = new TStringList;
  bodies->Add("Arm#", &gA);
  bodies->Add("Base#", &gB);
  bodies->Add("Empty");
  auto* list = new TStringList;
  list->Add("Model");
  list->AddBranch("Bodies", bodies);
  list->Add("none");
  list->Add("Free#", &gC);
  return list;
}

class TElemListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    Frm = new TElemListFrm;
    List = SampleList();
    Frm->SetList(List);
    Frm->OnPick = [this](QTreeWidget* Tree, bool& Close) {
      Picks.push_back(TElemListFrm::NodeData(Tree->currentItem()));
      PickTexts.push_back(Tree->currentItem()->text(0));
      Close = CloseOnPick;
    };
  }
  void TearDown() override {
    delete Frm.data();
    FreeElemList(List);
    EXPECT_EQ(List, nullptr);
  }
  QTreeWidgetItem* Root() { return Frm->TreeView1->topLevelItem(0); }
  QTreeWidgetItem* Bodies() { return Root()->child(0); }
  void Key(int K) {
    QKeyEvent e(QEvent::KeyPress, K, Qt::NoModifier);
    QApplication::sendEvent(Frm->TreeView1, &e);
  }

  void Mouse(QPoint At) {
    QMouseEvent press(QEvent::MouseButtonPress, At, Frm->TreeView1->viewport()->mapToGlobal(At),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Frm->TreeView1->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, At, Frm->TreeView1->viewport()->mapToGlobal(At),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Frm->TreeView1->viewport(), &release);
  }

  QPointer<TElemListFrm> Frm;
  TStringList* List = nullptr;
  std::vector<void*> Picks;
  QStringList PickTexts;
  bool CloseOnPick = false;
};

TEST_F(TElemListTest, TreeFollowsTheRolesOfTheItems) {
  ASSERT_EQ(Frm->TreeView1->topLevelItemCount(), 1);
  EXPECT_EQ(Root()->text(0), "Model");
  EXPECT_TRUE(Root()->isExpanded());
  ASSERT_EQ(Root()->childCount(), 3);
  EXPECT_EQ(Bodies()->text(0), "Bodies");
  ASSERT_EQ(Bodies()->childCount(), 3);
  EXPECT_EQ(Bodies()->child(0)->text(0), "Arm");
  EXPECT_EQ(TElemListFrm::NodeData(Bodies()->child(0)), &gA);
  EXPECT_EQ(Bodies()->child(0)->data(0, TElemListFrm::ImageRole).toInt(), 1);
  EXPECT_EQ(Bodies()->child(2)->text(0), "Empty");
  EXPECT_EQ(Bodies()->child(2)->data(0, TElemListFrm::ImageRole).toInt(), -1);
  EXPECT_EQ(Root()->child(1)->text(0), "none");
  EXPECT_EQ(Root()->child(2)->text(0), "Free");
  EXPECT_EQ(Frm->ElemList, List);
  EXPECT_TRUE(Picks.empty());
}

TEST_F(TElemListTest, TitleAloneAndTitleWithSubList) {
  // A title alone: one root node, not expanded.
  TStringList title;
  title.Add("Only");
  Frm->SetList(&title);
  ASSERT_EQ(Frm->TreeView1->topLevelItemCount(), 1);
  EXPECT_EQ(Root()->text(0), "Only");
  EXPECT_EQ(Root()->childCount(), 0);
  EXPECT_FALSE(Root()->isExpanded());
  // A "$" title: its text without "$", its sub-list not read; FreeElemList
  // still frees the sub-list (checked under the sanitizers).
  auto* sub = new TStringList;
  sub->Add("hidden#", &gA);
  auto* list = new TStringList;
  list->AddBranch("Head", sub);
  list->Add("", nullptr);  // an empty text is a plain node
  Frm->SetList(list);
  EXPECT_EQ(Root()->text(0), "Head");
  ASSERT_EQ(Root()->childCount(), 1);
  EXPECT_EQ(Root()->child(0)->text(0), "");
  FreeElemList(list);
  EXPECT_EQ(list, nullptr);
  // No list: an empty tree.
  Frm->SetList(nullptr);
  EXPECT_EQ(Frm->TreeView1->topLevelItemCount(), 0);
  TStringList* none = nullptr;
  FreeElemList(none);
}

TEST_F(TElemListTest, PicksLeavesOnlyAndClosesWhenAsked) {
  // A branch never picks; a childless node without data picks with nil.
  Frm->TreeView1->setCurrentItem(Bodies());
  EXPECT_TRUE(Picks.empty());
  EXPECT_FALSE(Frm->Picked());
  Frm->TreeView1->setCurrentItem(Bodies()->child(2));
  ASSERT_EQ(Picks.size(), 1u);
  EXPECT_EQ(Picks[0], nullptr);
  EXPECT_TRUE(Frm->Picked());
  // A click picks the selected node again; the click that collapsed a node
  // does not, the next one does.
  Frm->TreeView1Click();
  EXPECT_EQ(Picks.size(), 2u);
  Frm->show();
  ASSERT_TRUE(Bodies()->isExpanded());
  const QRect r = Frm->TreeView1->visualItemRect(Bodies());
  Mouse(QPoint(r.left() - 8, r.center().y()));  // on the branch mark
  EXPECT_FALSE(Bodies()->isExpanded());
  Frm->TreeView1Click();
  EXPECT_EQ(Picks.size(), 2u);
  Frm->TreeView1Click();
  EXPECT_EQ(Picks.size(), 3u);
  // A double click after a pick reaches its handler.
  int dbl = 0;
  Frm->OnPickDblClick = [&](QTreeWidget*) { ++dbl; };
  Frm->TreeView1DblClick();
  EXPECT_EQ(dbl, 1);
  // A pick that sets Close frees the picker after OnPickerClose.
  int closed = 0;
  Frm->OnPickerClose = [&](TElemListFrm* Sender) {
    EXPECT_EQ(Sender, Frm.data());
    ++closed;
  };
  CloseOnPick = true;
  Frm->TreeView1->setCurrentItem(Root()->child(2));
  EXPECT_EQ(Picks.back(), &gC);
  EXPECT_EQ(closed, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Frm.isNull());
}

// A picker that stays open after a pick (the docked parameter lists) takes
// one pick per click: on a leaf that becomes current, on the current leaf
// again, on another leaf.
TEST_F(TElemListTest, AClickPicksItsLeafOnce) {
  Frm->show();
  Frm->TreeView1->expandAll();
  const struct {
    const char* Name;
    std::function<QTreeWidgetItem*()> Leaf;
    void* Data;
  } Rows[] = {
      {"a new leaf", [this] { return Bodies()->child(0); }, &gA},
      {"the current leaf again", [this] { return Bodies()->child(0); }, &gA},
      {"another leaf", [this] { return Root()->child(2); }, &gC},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    Picks.clear();
    Mouse(Frm->TreeView1->visualItemRect(R.Leaf()).center());
    EXPECT_EQ(Picks, std::vector<void*>{R.Data});
    EXPECT_TRUE(Frm->isVisible());
  }
}

TEST_F(TElemListTest, ArrowsMoveQuietlyAndEnterPicks) {
  Frm->show();
  Frm->TreeView1->setFocus();
  Frm->SelectData(&gA);  // quiet: no pick
  EXPECT_EQ(Frm->TreeView1->currentItem(), Bodies()->child(0));
  EXPECT_TRUE(Picks.empty());
  Key(Qt::Key_Down);
  EXPECT_EQ(Frm->TreeView1->currentItem(), Bodies()->child(1));
  EXPECT_TRUE(Picks.empty());
  EXPECT_TRUE(Frm->Quiet());
  Key(Qt::Key_Return);
  ASSERT_EQ(Picks.size(), 1u);
  EXPECT_EQ(Picks[0], &gB);
  // Enter on a branch without data picks nothing; Esc closes the picker.
  Frm->FreeOnClose = false;
  Key(Qt::Key_Up);
  Key(Qt::Key_Up);
  EXPECT_EQ(Frm->TreeView1->currentItem(), Bodies());
  Key(Qt::Key_Return);
  EXPECT_EQ(Picks.size(), 1u);
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Frm->isVisible());
  EXPECT_FALSE(Frm.isNull());  // only hidden
}

TEST_F(TElemListTest, LosingActivationClosesAndDragWaitsForTheTimer) {
  Frm->show();
  Frm->SelectData(&gA);
  const QRect r = Frm->TreeView1->visualItemRect(Bodies()->child(0));
  const QPoint at = r.center();
  auto send = [&](QEvent::Type T) {
    QMouseEvent e(T, at, Frm->TreeView1->viewport()->mapToGlobal(at), Qt::LeftButton,
                  T == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Frm->TreeView1->viewport(), &e);
  };
  // Without dragging no timer runs; with it a press starts the 300 ms timer
  // and a release stops it.
  send(QEvent::MouseButtonPress);
  EXPECT_FALSE(Frm->Timer->isActive());
  send(QEvent::MouseButtonRelease);
  Frm->DragEnabled = true;
  send(QEvent::MouseButtonPress);
  EXPECT_TRUE(Frm->Timer->isActive());
  EXPECT_EQ(Frm->Timer->interval(), 300);
  send(QEvent::MouseButtonRelease);
  EXPECT_FALSE(Frm->Timer->isActive());
  // A click elsewhere (the picker loses activation) closes and frees it.
  int closed = 0;
  Frm->OnPickerClose = [&](TElemListFrm*) { ++closed; };
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(Frm, &deactivate);
  EXPECT_EQ(closed, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Frm.isNull());
}

TEST_F(TElemListTest, SelectDataTakesTheLastNodeCarryingIt) {
  auto* list = new TStringList;
  list->Add("T");
  list->Add("first#", &gA);
  list->Add("second#", &gA);
  Frm->SetList(list);
  Frm->SelectData(&gA);
  EXPECT_EQ(Frm->TreeView1->currentItem()->text(0), "second");
  Frm->SelectData(nullptr);
  EXPECT_EQ(Frm->TreeView1->currentItem()->text(0), "second");
  EXPECT_TRUE(Picks.empty());
  FreeElemList(list);
}

TEST_F(TElemListTest, PathsOfNodes) {
  QTreeWidgetItem* base = Bodies()->child(1);
  EXPECT_EQ(TElemListFrm::GetNodePath(base, "."), "Bodies.Base");
  EXPECT_EQ(TElemListFrm::GetNodePath(Bodies(), "."), "Bodies");
  EXPECT_EQ(TElemListFrm::GetNodePath(Root(), "."), "");
  EXPECT_EQ(TElemListFrm::GetNodeIndexPath(base), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(TElemListFrm::GetNodeIndexPath(Root()->child(2)), (std::vector<int32_t>{2}));
  EXPECT_TRUE(TElemListFrm::GetNodeIndexPath(Root()).empty());
}

TEST_F(TElemListTest, PlacingKeepsThePickerOnTheScreen) {
  const QRect s = QGuiApplication::primaryScreen()->geometry();
  const int w = Frm->frameGeometry().width(), h = Frm->frameGeometry().height();
  Frm->PlaceAt(s.width() - 10, 20);
  EXPECT_EQ(Frm->pos(), QPoint(s.width() - w, 20));
  Frm->PlaceAt(30, s.height() - 5);
  EXPECT_EQ(Frm->pos(), QPoint(30, s.height() - h));
  Frm->resize(s.width() + 50, 100);
  Frm->PlaceAt(10, 10);
  EXPECT_EQ(Frm->pos(), QPoint(0, 10));  // never negative
  // Under an edit: 2 pixels left and up of its lower left corner, and at
  // least as wide.
  Frm->resize(186, 258);
  QLineEdit edit;
  edit.setGeometry(100, 120, 300, 24);
  edit.show();
  Frm->DropDownUnder(&edit);
  const QPoint p = edit.mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(Frm->pos(), QPoint(p.x() - 2, p.y() + 24 - 2));
  EXPECT_EQ(Frm->width(), 300);
  Frm->DropDownUnder(nullptr);
  EXPECT_EQ(Frm->pos(), QPoint(p.x() - 2, p.y() + 24 - 2));
}

}  // namespace

namespace {

// A picker shown while a modal dialog is up takes the user's clicks, whoever
// opened it: one without an owner, one owned by a window the dialog blocks,
// one owned by the dialog itself. The click goes through the picker's
// window, as the window system sends it.
TEST(TElemListModal, APickerOverAModalDialogTakesClicks) {
  EnsureWidgetApp();
  QWidget Blocked;
  Blocked.resize(200, 150);
  Blocked.show();
  enum TOwner { NoOwner, BlockedWindow, TheDialog };
  for (const TOwner Owner : {NoOwner, BlockedWindow, TheDialog}) {
    SCOPED_TRACE(int(Owner));
    QDialog D;
    D.resize(240, 160);
    TStringList* List = SampleList();
    std::vector<void*> Picks;
    bool Closed = false, Shown = false;
    QTimer::singleShot(0, &D, [&] {
      QWidget* O = Owner == NoOwner ? nullptr : Owner == BlockedWindow ? &Blocked : &D;
      auto* P = new TElemListFrm(O);
      QPointer<TElemListFrm> Alive(P);
      P->SetList(List);
      P->OnPick = [&Picks](QTreeWidget* T, bool& Close) {
        Picks.push_back(TElemListFrm::NodeData(T->currentItem()));
        Close = true;
      };
      P->OnPickerClose = [&Closed](TElemListFrm*) { Closed = true; };
      P->PlaceAt(D.x() + 20, D.y() + 20);
      P->show();
      Shown = QTest::qWaitForWindowExposed(P);
      QTreeWidget* T = P->TreeView1;
      QTreeWidgetItem* Bodies = T->topLevelItem(0)->child(0);
      T->expandItem(Bodies);
      QCoreApplication::processEvents();
      ClickThroughWindow(T->viewport(), T->visualItemRect(Bodies->child(1)).center());
      QCoreApplication::processEvents();
      if (Alive) Alive->close();
      D.accept();
    });
    D.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Shown);
    EXPECT_EQ(Picks, std::vector<void*>{&gB});
    EXPECT_TRUE(Closed);
    FreeElemList(List);
  }
}

}  // namespace
