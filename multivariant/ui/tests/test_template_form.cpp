// The template editor, offscreen: the hierarchy, the experiment list whose
// check boxes switch experiments, the rebuild after a move, read-only.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "elementbase/MessageLog.h"
#include "elementbase/tests/BaseTestSupport.h"
#include "foundation/LangTable.h"
#include "multivariant/ComplexConditionItems.h"
#include "multivariant/ui/TemplateForm.h"
#include "platform/ui/tests/UiTestApp.h"

namespace fs = std::filesystem;

namespace {

class TemplateFormTest : public LoggedBatchTest {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    LoggedBatchTest::SetUp();
    auto* A = T.Conditions.Add<TNumberConditionItem>();
    A->Name.assign(1, 'A');
    A->ValueList.ParseValues("[1, 2]");
    auto* B = T.Conditions.Add<TRadioGroupConditionItem>();
    B->Name = "B";
    for (const char* V : {"[\"dry\", 0.3]", "[\"wet\", 0.1]", "[\"ice\", 0.05]"})
      B->ReadNamedValue(V);
    B->ReadIndexList("[0, 1, 2]");
    T.Update();
    Form = std::make_unique<TFormExternalConditionsTemplate>();
    Form->SetTemplate(&T);
  }
  TExternalConditionsTemplate T;
  std::unique_ptr<TFormExternalConditionsTemplate> Form;
};

TEST_F(TemplateFormTest, ExperimentListSwitchesExperiments) {
  ASSERT_EQ(Form->tvHierarchy->topLevelItemCount(), 2);
  EXPECT_EQ(Form->tvHierarchy->topLevelItem(1)->child(2)->text(0).toStdString(), "ice [0.05]");
  ASSERT_EQ(Form->lvExperiments->topLevelItemCount(), 6);
  EXPECT_EQ(Form->lvExperiments->headerItem()->text(0).toStdString(), LoadString(20026));
  QTreeWidgetItem* Row4 = Form->lvExperiments->topLevelItem(4);
  EXPECT_EQ(Row4->text(0).toStdString(), "5");
  EXPECT_EQ(Row4->text(1).toStdString(), "2");
  EXPECT_EQ(Row4->text(2).toStdString(), "wet [0.1]");

  // Unchecking an experiment disables its node: the table loses that row.
  Row4->setCheckState(0, Qt::Unchecked);
  T.CollectExperiments();
  EXPECT_EQ(T.ExperimentCount(), 5);
  EXPECT_EQ(T.Experiments[4], (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(T.Modified);
  // Disabling "A = 1" through the tree disables its three experiments.
  Form->SetNodeEnabled(*T.Root.Children[0], false);
  T.CollectExperiments();
  EXPECT_EQ(T.Experiments, (std::vector<std::vector<int32_t>>{{1, 0}, {1, 2}}));
  EXPECT_EQ(Form->lvExperiments->topLevelItem(0)->checkState(0), Qt::Unchecked);

  // Read-only: a check box is set back.
  Form->SetReadOnly(true);
  EXPECT_FALSE(Form->btnAddSmth->isEnabled());
  EXPECT_TRUE(Form->btnSave->isEnabled());
  Form->lvExperiments->topLevelItem(0)->setCheckState(0, Qt::Checked);
  EXPECT_EQ(Form->lvExperiments->topLevelItem(0)->checkState(0), Qt::Unchecked);
  EXPECT_FALSE(T.Root.Children[0]->Children[0]->Enabled());
  Form->SetReadOnly(false);

  // Moving B up marks the tree; the experiment page rebuilds it and says
  // that the disabled experiments are enabled again.
  Form->tvHierarchy->setCurrentItem(Form->tvHierarchy->topLevelItem(1));
  Form->btnLevelUpClick();
  EXPECT_EQ(T.Conditions.Items(0).Name, "B");
  EXPECT_EQ(Form->tvHierarchy->topLevelItem(0)->text(0).toStdString(), "B");
  EXPECT_FALSE(T.TreeUpToDate);
  MessageLog->clear();
  Form->PageControl->setCurrentIndex(1);
  EXPECT_TRUE(T.TreeUpToDate);
  T.CollectExperiments();
  EXPECT_EQ(T.ExperimentCount(), 6);
  EXPECT_EQ(T.Experiments[1], (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(Form->lvExperiments->headerItem()->text(1).toStdString(), "B");
  std::string Log;
  for (const auto& L : *MessageLog) Log += L;
  EXPECT_NE(Log.find(LoadString(20027)), std::string::npos) << Log;

  // Deleting the selected condition.
  Form->tvHierarchy->setCurrentItem(Form->tvHierarchy->topLevelItem(0)->child(1));
  Form->DeleteHierarchicalElementExecute();
  ASSERT_EQ(T.Conditions.Count(), 1);
  EXPECT_EQ(T.Conditions.Items(0).Name, "A");
  EXPECT_EQ(Form->tvHierarchy->topLevelItemCount(), 1);

  // An added condition whose editor is cancelled is removed again.
  Form->EditItem = [](TCustomConditionItem&) { return false; };
  Form->btnAddNumberClick();
  EXPECT_EQ(T.Conditions.Count(), 1);
  Form->EditItem = nullptr;
  Form->btnAddRadioGroupClick();
  EXPECT_EQ(T.Conditions.Count(), 2);
  EXPECT_EQ(Form->tvHierarchy->topLevelItemCount(), 2);
}

// The railway entries of the add menu: a cancelled first edit removes the
// new condition, an accepted one gets its node.
TEST_F(TemplateFormTest, RailwayConditionsAreAddedFromTheMenu) {
  bool Accept = false;
  Form->EditItem = [&](TCustomConditionItem&) { return Accept; };
  Form->miTrackType->trigger();
  EXPECT_EQ(T.Conditions.Count(), 2);
  Accept = true;
  Form->miProfiles->trigger();
  Form->miPath->trigger();
  Form->miTrackType->trigger();
  ASSERT_EQ(T.Conditions.Count(), 5);
  EXPECT_NE(dynamic_cast<TProfileConditionItem*>(&T.Conditions.Items(2)), nullptr);
  EXPECT_NE(dynamic_cast<TTrackProfileConditionItem*>(&T.Conditions.Items(3)), nullptr);
  EXPECT_NE(dynamic_cast<TTrackTypeConditionItem*>(&T.Conditions.Items(4)), nullptr);
  EXPECT_EQ(Form->tvHierarchy->topLevelItemCount(), 5);
  EXPECT_FALSE(T.TreeUpToDate);
}

// Shown as a window of its own the form has "Закрыть" below its panel,
// which closes it; docked, the panel goes without it.
TEST_F(TemplateFormTest, OnItsOwnTheFormClosesByItsButton) {
  Form->ShowIn(nullptr);
  ASSERT_TRUE(Form->isVisible());
  ASSERT_TRUE(Form->btnClose->isVisible());
  EXPECT_EQ(Form->btnClose->text().toStdString(), "Закрыть");
  QTest::mouseClick(Form->btnClose, Qt::LeftButton);
  EXPECT_FALSE(Form->isVisible());
  QWidget Host;
  Form->ShowIn(&Host);
  EXPECT_FALSE(Host.isAncestorOf(Form->PanelBottom));
}

TEST_F(TemplateFormTest, DockedPanelScreenshot) {
  T.Root.Children[1]->Children[0]->SetEnabled(false);
  Form->RefreshAll();
  QWidget Host;
  Host.resize(640, 420);
  Form->ShowIn(&Host);
  EXPECT_EQ(Form->PanelMain->parentWidget(), &Host);
  Form->PageControl->setCurrentIndex(1);
  Host.show();
  QApplication::processEvents();
  const fs::path Shots = fs::path(VX_BUILD_ROOT) / "multivariant";
  fs::create_directories(Shots);
  EXPECT_TRUE(
      Host.grab().save(QString::fromStdString((Shots / "conditions_template.png").string())));
}

}  // namespace
