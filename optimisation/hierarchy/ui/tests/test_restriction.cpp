// The restriction dialog over a template of two conditions: picking a value
// restricts the criterion, picking a condition changes nothing, clearing
// gives -1 and -1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "apps/common/ui/ElemListFrm.h"
#include "multivariant/ExternalTemplate.h"
#include "optimisation/hierarchy/ui/mvcExCRestrictionForm.h"
#include "optimisation/hierarchy/ui/tests/HierarchyUiTestSupport.h"

namespace {

class Restriction : public HierarchyUiTest {
 protected:
  // A number condition Name of T with the values Values.
  static void AddCondition(TExternalConditionsTemplate& T, const char* Name, const char* Values) {
    auto* C = T.Conditions.Add<TNumberConditionItem>();
    C->Name = Name;
    C->ValueList.ParseValues(Values);
  }
  // A criterion "Sway" under the goal of H, restricted over T's conditions.
  static TnewHierarchicalNode* Criterion(TnewAHPHierarchy& H, TExternalConditionsTemplate& T) {
    H.Template = &T;
    return Add(H, 1, "Sway", {H.Root()});
  }
};

TEST_F(Restriction, PickedValueRestrictsTheCriterion) {
  TExternalConditionsTemplate T;
  AddCondition(T, "Speed", "[10, 20]");
  AddCondition(T, "Load", "[1, 2, 3]");
  TnewAHPHierarchy H;
  TnewHierarchicalNode* C = Criterion(H, T);

  TFormExCRestriction F(C);
  F.Show();
  EXPECT_EQ(F.LabelCriterionName->text().toStdString(), "Sway");
  EXPECT_EQ(F.LabelExCRestriction->text().toStdString(), LoadString(TextNoRestriction));

  auto Pick = [&](std::vector<int> Path) {
    F.btnSetRestrictionClick();
    EXPECT_FALSE(F.Picker.isNull());
    if (F.Picker.isNull()) return;
    QTreeWidgetItem* Root = F.Picker->TreeView1->topLevelItem(0);
    EXPECT_EQ(Root->text(0).toStdString(), LoadString(TextAllExperiments));
    EXPECT_EQ(Root->childCount(), 2);
    QTreeWidgetItem* Node = Root;
    for (int i : Path) Node = Node->child(i);
    F.ElemPicked(Node);
    EXPECT_TRUE(F.Picker.isNull() || !F.Picker->isVisible());
  };
  // Condition 1, value 0.
  H.SetModified(false);
  Pick({1, 0});
  EXPECT_EQ(C->ExcIndex(), 1);
  EXPECT_EQ(C->ExcSubIndex(), 0);
  EXPECT_TRUE(H.Modified());
  const std::string Text = T.Conditions.ValueText(1, 0);
  EXPECT_EQ(Text.substr(0, 5), "Load=");
  EXPECT_EQ(F.LabelExCRestriction->text().toStdString(), Text);
  // A condition or the root changes nothing.
  Pick({0});
  Pick({});
  EXPECT_EQ(C->ExcIndex(), 1);
  EXPECT_EQ(C->ExcSubIndex(), 0);
  Pick({0, 1});
  EXPECT_EQ(C->ExcIndex(), 0);
  EXPECT_EQ(C->ExcSubIndex(), 1);
  // "None".
  F.btnClearRestrictionClick();
  EXPECT_EQ(C->ExcIndex(), -1);
  EXPECT_EQ(C->ExcSubIndex(), -1);
  EXPECT_EQ(F.LabelExCRestriction->text().toStdString(), LoadString(TextNoRestriction));
}

// The same dialog by clicks: "Установить" pops the conditions up, a click
// on a value restricts the criterion and closes the picker, "Сбросить"
// clears it, "Закрыть" closes the dialog.
TEST_F(Restriction, ButtonsAndPickerTakeClicks) {
  TExternalConditionsTemplate T;
  AddCondition(T, "Speed", "[10, 20]");
  TnewAHPHierarchy H;
  TnewHierarchicalNode* C = Criterion(H, T);
  TFormExCRestriction F(C);
  F.Show();
  F.show();
  QApplication::processEvents();
  QTest::mouseClick(F.btnSetRestriction, Qt::LeftButton);
  ASSERT_FALSE(F.Picker.isNull());
  ASSERT_TRUE(F.Picker->isVisible());
  QTreeWidget* Tree = F.Picker->TreeView1;
  QTreeWidgetItem* Value = Tree->topLevelItem(0)->child(0)->child(1);
  ASSERT_NE(Value, nullptr);
  Tree->scrollToItem(Value);
  QTest::mouseClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                    Tree->visualItemRect(Value).center());
  QApplication::processEvents();
  EXPECT_EQ(C->ExcIndex(), 0);
  EXPECT_EQ(C->ExcSubIndex(), 1);
  EXPECT_EQ(F.LabelExCRestriction->text().toStdString(), T.Conditions.ValueText(0, 1));
  EXPECT_TRUE(F.Picker.isNull() || !F.Picker->isVisible());
  QTest::mouseClick(F.btnClearRestriction, Qt::LeftButton);
  EXPECT_EQ(C->ExcIndex(), -1);
  EXPECT_EQ(C->ExcSubIndex(), -1);
  EXPECT_EQ(F.LabelExCRestriction->text().toStdString(), LoadString(TextNoRestriction));
  QTest::mouseClick(F.btnClose, Qt::LeftButton);
  EXPECT_FALSE(F.isVisible());
}

// Every pick of the picker closes it, by a click or by Enter, whatever the
// node: a value restricts the criterion, the root or a condition leaves the
// restriction as it was.
TEST_F(Restriction, EveryPickClosesThePicker) {
  TExternalConditionsTemplate T;
  AddCondition(T, "Speed", "[10, 20]");
  AddCondition(T, "Load", "[1, 2, 3]");
  TnewAHPHierarchy H;
  TnewHierarchicalNode* C = Criterion(H, T);
  struct TCase {
    const char* What;
    std::vector<int> Path;  // from the root
    bool ByEnter;
    int Index, SubIndex;  // the restriction afterwards
  };
  const TCase Cases[] = {
      {"a click on the root", {}, false, -1, -1},  {"a click on a condition", {1}, false, -1, -1},
      {"a click on a value", {1, 2}, false, 1, 2}, {"Enter on the root", {}, true, -1, -1},
      {"Enter on a condition", {0}, true, -1, -1}, {"Enter on a value", {0, 1}, true, 0, 1},
  };
  TFormExCRestriction F(C);
  F.Show();
  F.show();
  QApplication::processEvents();
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.What);
    C->SetExcIndex(-1);
    C->SetExcSubIndex(-1);
    QTest::mouseClick(F.btnSetRestriction, Qt::LeftButton);
    ASSERT_FALSE(F.Picker.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(F.Picker.data()));
    QTreeWidget* Tree = F.Picker->TreeView1;
    QTreeWidgetItem* Node = Tree->topLevelItem(0);
    for (int i : K.Path) {
      Node->setExpanded(true);
      Node = Node->child(i);
    }
    ASSERT_NE(Node, nullptr);
    Tree->scrollToItem(Node);
    if (K.ByEnter) {
      // The arrow keys move to the node without picking.
      Tree->setFocus();
      QTest::keyClick(Tree, Qt::Key_Home);
      if (!F.Picker.isNull())
        while (Tree->currentItem() != Node && Tree->currentItem() != nullptr) {
          QTreeWidgetItem* Before = Tree->currentItem();
          QTest::keyClick(Tree, Qt::Key_Down);
          if (F.Picker.isNull() || Tree->currentItem() == Before) break;
        }
      ASSERT_FALSE(F.Picker.isNull());
      ASSERT_TRUE(F.Picker->isVisible()) << "closed before Enter";
      ASSERT_EQ(Tree->currentItem(), Node);
      QTest::keyClick(Tree, Qt::Key_Return);
    } else {
      QTest::mouseClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                        Tree->visualItemRect(Node).center());
    }
    QApplication::processEvents();
    EXPECT_TRUE(F.Picker.isNull() || !F.Picker->isVisible());
    EXPECT_EQ(C->ExcIndex(), K.Index);
    EXPECT_EQ(C->ExcSubIndex(), K.SubIndex);
  }
}

}  // namespace
