// The hierarchy editor driven through its handlers on a hierarchy built in
// the test: levels and criteria added, linked and unlinked by clicking,
// renamed, switched to manual and back, a variable dropped on a leaf, an
// inner level deleted; after each step the tree rows, the circles of the
// drawing and the check report.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QContextMenuEvent>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPieSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QString>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <QWidget>

#include "multivariant/ExternalTemplate.h"
#include "optimisation/hierarchy/ui/newahp_FormManualEstimation.h"
#include "optimisation/hierarchy/ui/newahp_FormWeights.h"
#include "optimisation/hierarchy/ui/newahp_StructureForm.h"
#include "optimisation/hierarchy/ui/optFormPaarCompare_v2.h"
#include "optimisation/hierarchy/ui/tests/HierarchyUiTestSupport.h"
#include "platform/Text.h"
#include "platform/ui/tests/RealEvents.h"
#include "sim/solvers/ui/RadioGroup.h"
#include "sim/variables/CustomVariable.h"
#include "sim/variables/VariableInfo.h"
#include "sim/variables/VariableList.h"

namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The gap of K circles 30 wide in a row Width wide, as the layout rule
// gives it by hand for rows that fit.
int32_t FittingGap(int32_t K, int32_t Width) { return (Width - 30 * K) / (K + 1); }

class StructureEditor : public HierarchyUiTest {
 protected:
  TnewAHPHierarchy H;
  std::unique_ptr<TNewFormStructure> F;
  void SetUp() override {
    HierarchyUiTest::SetUp();
    H.GroupNames = {"Default"};
    H.SetGroupCount(1);
    H.SetGroupSize(0, 3);
    F = std::make_unique<TNewFormStructure>();
    F->resize(700, 500);
    F->SetHierarchy(&H);
    F->SetCurrentNode(H.Root());
  }
  TnewHierarchicalNode* C(const std::string& Name) const { return H.FindCriterion(Name); }
  // Level rows "Level i" (LevelRow) holding their criteria's rows, in order; and the
  // circles: level 0 the root alone, each level 50 pixels lower, the
  // criteria of a row spread evenly over the drawing's width.
  void Check(const Rows& Expected) {
    ASSERT_EQ(F->TreeView->topLevelItemCount(), int(Expected.size()));
    const int32_t Width = F->GraphWidth();
    size_t Drawn = 0;
    for (size_t l = 0; l < Expected.size(); ++l) {
      QTreeWidgetItem* L = F->TreeView->topLevelItem(int(l));
      EXPECT_EQ(L->text(0).toStdString(), LevelRow(l));
      EXPECT_FALSE(L->flags() & Qt::ItemIsEditable);  // level rows keep their text
      ASSERT_EQ(L->childCount(), int(Expected[l].size())) << "level " << l;
      const int32_t K = int32_t(Expected[l].size());
      const int32_t Gap = FittingGap(K, Width);
      for (int32_t j = 0; j < K; ++j) {
        EXPECT_EQ(L->child(j)->text(0).toStdString(), Expected[l][size_t(j)]);
        const TNewFormStructure::TShape* S = F->ShapeOf(C(Expected[l][size_t(j)]));
        ASSERT_NE(S, nullptr) << Expected[l][size_t(j)];
        EXPECT_EQ(S->Circle, QRect(Gap + j * (30 + Gap), 10 + 50 * int(l), 30, 30))
            << Expected[l][size_t(j)];
        ++Drawn;
      }
    }
    EXPECT_EQ(F->Shapes().size(), Drawn);
  }
  std::vector<std::string> Report() {
    F->btnCheckAHPClick();
    std::vector<std::string> R;
    for (const QString& L : F->MemoAHPProtocol->toPlainText().split('\n'))
      R.push_back(L.toStdString());
    return R;
  }
  static std::string T(int32_t N, std::vector<std::string> Args = {}) {
    return FormatText(LoadString(N), Args);
  }
  // The default name of criterion N and the text of level row L, as the
  // language table words them (Crit(3), "Level 1").
  static std::string Crit(int32_t N) { return LoadString(TextNewCriterion) + std::to_string(N); }
  static std::string LevelRow(size_t L) {
    return LoadString(TextLevelRow) + " " + std::to_string(L);
  }
  // The two-click link or unlink of A and B.
  void Click(bool LinkMode, TnewHierarchicalNode* A, TnewHierarchicalNode* B) {
    if (LinkMode)
      F->btnCreateConnectionClick();
    else
      F->btnDeleteConnectionClick();
    EXPECT_EQ(F->Mode(), LinkMode ? cmLinkFirst : cmUnlinkFirst);
    F->ShapeMouseDown(A);
    EXPECT_EQ(F->Mode(), LinkMode ? cmLinkSecond : cmUnlinkSecond);
    EXPECT_EQ(F->ShapeMouseMove(B), Qt::PointingHandCursor);
    F->ShapeMouseDown(B);
    EXPECT_EQ(F->Mode(), cmNone);
  }
};

// The placing rule on its own: even spreading, overlapping rows, the
// closest pitch and a single criterion wider than the row (centred).
TEST(StructureLayout, RowGap) {
  struct Case {
    int32_t K, Width, Gap;
  } Cases[] = {{3, 300, 52}, {11, 300, -3}, {20, 300, -11}, {1, 300, 135},
               {1, 20, -5},  {1, 30, 0},    {2, 40, -10},   {2, 39, -11}};
  for (const Case& X : Cases)
    EXPECT_EQ(TNewFormStructure::RowGap(X.K, X.Width, 30, 20), X.Gap) << X.K << " in " << X.Width;
}

TEST_F(StructureEditor, BuildLinkRenameDropAndDeleteALevel) {
  const std::string Goal = H.Root()->Name();
  Check({{Goal}});
  F->AddLevel();
  F->AddLevel();
  EXPECT_EQ(F->AddCriterion(H.Levels(0)), nullptr);  // the goal stays alone
  for (int i = 0; i < 2; ++i) F->AddCriterion(H.Levels(1));
  for (int i = 0; i < 3; ++i) F->AddCriterion(H.Levels(2));
  Check({{Goal}, {Crit(1), Crit(2)}, {Crit(3), Crit(4), Crit(5)}});
  EXPECT_TRUE(Boxes().empty());

  // Links by two clicks; Criterion4 gets two parents.
  TnewHierarchicalNode *C1 = C(Crit(1)), *C2 = C(Crit(2)), *C3 = C(Crit(3)), *C4 = C(Crit(4)),
                       *C5 = C(Crit(5));
  Click(true, H.Root(), C1);
  Click(true, H.Root(), C2);
  Click(true, C1, C3);
  Click(true, C4, C1);  // from below: the upper one holds the child
  Click(true, C2, C4);
  Click(true, C2, C5);
  EXPECT_EQ(C1->ChildCount(), 2);
  EXPECT_EQ(C4->ParentCount(), 2);
  EXPECT_EQ(C1->Children(1), C4);
  // Across two levels, and the same pair again: refused, still waiting.
  F->btnCreateConnectionClick();
  F->ShapeMouseDown(H.Root());
  EXPECT_EQ(F->ShapeMouseMove(C3), Qt::ForbiddenCursor);
  F->ShapeMouseDown(C3);
  EXPECT_EQ(F->Mode(), cmLinkSecond);
  EXPECT_EQ(F->ShapeMouseMove(C1), Qt::ForbiddenCursor);
  F->ShapeMouseDown(C1);
  EXPECT_EQ(F->Mode(), cmLinkSecond);
  EXPECT_EQ(H.Root()->ChildCount(), 2);
  EXPECT_EQ(C3->ParentCount(), 1);
  F->btnCreateConnectionClick();
  EXPECT_EQ(F->Mode(), cmNone);
  // Unlinking C2 from C5; unrelated criteria are refused first.
  F->btnDeleteConnectionClick();
  F->ShapeMouseDown(C3);
  EXPECT_EQ(F->ShapeMouseMove(C2), Qt::ForbiddenCursor);
  F->ShapeMouseDown(C2);
  EXPECT_EQ(F->Mode(), cmUnlinkSecond);
  F->btnDeleteConnectionClick();
  Click(false, C5, C2);
  EXPECT_EQ(C2->ChildCount(), 1);
  EXPECT_EQ(C5->ParentCount(), 0);
  // The weights follow each link.
  ASSERT_NE(H.Experts(0)->FindBranchWeights(Crit(2)), nullptr);
  EXPECT_EQ(H.Experts(0)->FindBranchWeights(Crit(2))->Entries.size(), 1u);

  // Renaming: a duplicate (case ignored) and a comma are refused, the row
  // shows the criterion's own name again.
  // (Case folding covers the Cyrillic letters of a Russian default name.)
  EXPECT_FALSE(F->TreeViewEdited(C1, FoldCase(Crit(2))));
  EXPECT_EQ(Boxes(), std::vector<std::string>{T(TextDuplicateCriterion, {FoldCase(Crit(2))})});
  EXPECT_EQ(F->RowOf(C1)->text(0).toStdString(), Crit(1));
  EXPECT_FALSE(F->TreeViewEdited(C1, "Speed, max"));
  EXPECT_EQ(Boxes(), std::vector<std::string>{T(TextBadCriterionName)});
  EXPECT_EQ(C1->Name(), Crit(1));
  EXPECT_TRUE(F->TreeViewEdited(C1, "Speed"));
  EXPECT_EQ(H.Experts(0)->FindBranchWeights(Goal)->Entries[0].Name, "Speed");
  ASSERT_NE(H.Experts(0)->FindBranchWeights("Speed"), nullptr);
  Check({{Goal}, {"Speed", Crit(2)}, {Crit(3), Crit(4), Crit(5)}});

  // Manual and back: the opinion's manual estimates stop counting.
  F->SetEstimationMode(C3, emManual);
  EXPECT_EQ(C3->EvaluativeMode(), emManual);
  TnewExpertOpinionAboutCriterion* O = H.Experts(0)->AddCriterionOpinion(Crit(3));
  O->Manual = true;
  F->SetEstimationMode(C3, emAutomatic);
  EXPECT_FALSE(O->Manual);

  // A variable dropped on a leaf: one variable usable in graphs, on an
  // automatic leaf only.
  TCustomVariable V, W;
  V.DefaultUsage = 2;
  V.SetInfo(new TVariableInfo);
  V.Info()->Name = "sway";
  W.DefaultUsage = 1;
  W.SetInfo(new TVariableInfo);
  TVXCustomDragObject Drag;
  Drag.Items = {&V};
  EXPECT_FALSE(F->TreeViewDragOver(Drag, C2));  // has children
  EXPECT_TRUE(F->TreeViewDragOver(Drag, C3));
  Drag.Items = {&V, &V};
  EXPECT_FALSE(F->TreeViewDragDrop(Drag, C3));
  Drag.Items = {&W};
  EXPECT_FALSE(F->TreeViewDragDrop(Drag, C3));
  Drag.Items = {&V};
  ASSERT_TRUE(F->TreeViewDragDrop(Drag, C3));
  ASSERT_EQ(C3->CriterionVariables.IndexOfGroup("Default"), 0);
  EXPECT_EQ(C3->CriterionVariables.Variables(0)->Name, "sway");
  EXPECT_TRUE(H.NeedsEvaluation());

  // The report: every weight still equal, the scales of both linked leaves
  // and Criterion4's variable missing, Criterion5 left out.
  EXPECT_EQ(Report(),
            (std::vector<std::string>{T(20424, {Goal}), T(20424, {"Speed"}), T(20424, {Crit(2)}),
                                      T(20420, {Crit(3)}), T(20420, {Crit(4)}), T(20421, {Crit(4)}),
                                      T(20419, {Crit(5)}), T(20425, {"3", "4"}), T(20427)}));
  F->btnClearAHPResultsClick();
  EXPECT_TRUE(F->MemoAHPProtocol->toPlainText().isEmpty());

  // Level 0 and the root are refused without a question.
  EXPECT_FALSE(F->DeleteLevel(H.Levels(0)));
  EXPECT_FALSE(F->DeleteCriterion(H.Root()));
  EXPECT_TRUE(Boxes().empty());
  // The inner level goes after its question; the level below moves up.
  SetSilentAnswer(mrNo);
  EXPECT_FALSE(F->DeleteLevel(H.Levels(1)));
  EXPECT_EQ(Boxes(), std::vector<std::string>{T(TextDeleteLevel, {LevelRow(1)})});
  SetSilentAnswer(mrYes);
  ASSERT_TRUE(F->DeleteLevel(H.Levels(1)));
  Boxes();
  ASSERT_EQ(H.LevelCount(), 2);
  EXPECT_EQ(H.Levels(1)->Number(), 1);
  Check({{Goal}, {Crit(3), Crit(4), Crit(5)}});
  // The moved level links to the goal now.
  Click(true, H.Root(), C3);
  Click(true, H.Root(), C4);
  const fs::path File = Temp.Path / "multi.ahp";
  H.SaveToFile(File.string());
  TnewAHPHierarchy Back;
  ASSERT_TRUE(Back.LoadFromFile(File.string()));
  ASSERT_EQ(Back.LevelCount(), 2);
  EXPECT_EQ(Back.Levels(1)->Count(), 3);
  EXPECT_EQ(Back.Root()->ChildCount(), 2);
  TStrings A, B;
  H.SaveToStrings(A);
  Back.SaveToStrings(B);
  EXPECT_EQ(A, B);
}

// Built from nothing to a complete hierarchy: two leaves with a scale and
// a variable each and unequal weights; Validate accepts it.
TEST_F(StructureEditor, CompleteHierarchyPassesTheCheck) {
  F->AddLevel();
  TnewHierarchicalNode* A = F->AddCriterion(H.Levels(1));
  TnewHierarchicalNode* B = F->AddCriterion(H.Levels(1));
  Click(true, H.Root(), A);
  Click(true, H.Root(), B);
  TCustomVariable V;
  V.DefaultUsage = 2;
  V.SetInfo(new TVariableInfo);
  V.Info()->Name = "x";
  TVXCustomDragObject Drag;
  Drag.Items = {&V};
  ASSERT_TRUE(F->TreeViewDragDrop(Drag, A));
  ASSERT_TRUE(F->TreeViewDragDrop(Drag, B));
  EXPECT_FALSE(H.IsComplete());
  EXPECT_EQ(F->CriterionStateColour(A), HierarchyRed);
  for (TnewHierarchicalNode* C : {A, B})
    H.Experts(0)->FindScaleList(C->Name())->AddNamedScale("Peak");
  H.Experts(0)->FindBranchWeights(H.Root()->Name())->Entries[0].Weight = 0.7;
  H.Experts(0)->FindBranchWeights(H.Root()->Name())->Entries[1].Weight = 0.3;
  EXPECT_EQ(F->CriterionStateColour(A), HierarchyGreen);
  EXPECT_EQ(F->CriterionStateColour(H.Root()), HierarchyGreen);
  const std::vector<std::string> R = Report();
  EXPECT_EQ(R.back(), T(20426));
  EXPECT_TRUE(H.IsComplete());
}

// Built from nothing through the editor and its dialogs: two manual
// leaves estimated by pairwise comparison (2 : 4 : 1 and all equal) and
// weighted 7 : 3 in the weights grid; the evaluation ranks the
// alternatives by 0.7·(2, 4, 1)/7 + 0.3·(1, 1, 1)/3 = (0.3, 0.5, 0.2).
TEST_F(StructureEditor, ManualLeavesThroughTheDialogsAreEvaluated) {
  ScopedDialogHooks Hooks;
  F->AddLevel();
  TnewHierarchicalNode* A = F->AddCriterion(H.Levels(1));
  TnewHierarchicalNode* B = F->AddCriterion(H.Levels(1));
  Click(true, H.Root(), A);
  Click(true, H.Root(), B);
  F->SetEstimationMode(A, emManual);
  F->SetEstimationMode(B, emManual);
  // Answers the pairwise wizard of the manual dialog, then closes it.
  auto Estimate = [&](TnewHierarchicalNode* C, std::vector<std::pair<int, int>> Answers) {
    QTimer::singleShot(0, [&, Answers] {
      auto* M = ModalOf<TNewFormManualExpertEstimation>();
      ASSERT_NE(M, nullptr);
      RejectIfOpen Guard(M);
      QTimer::singleShot(0, [&, Answers] {
        auto* P = ModalOf<TFormPaarCompare_v2>();
        ASSERT_NE(P, nullptr);
        RejectIfOpen Inner(P);
        for (const auto& [Side, Degree] : Answers) {
          P->rgWhatBetter->Item(Side)->click();
          if (Side != 1) P->rgPreferQuality->Item(Degree - 2)->click();
          P->btnMoreClick();
        }
        ASSERT_TRUE(P->Finished);
        P->btnMoreClick();
      });
      M->btnPairwiseComparisonClick();
      M->btnClose->click();
    });
    F->LabelDblClick(C);
  };
  Estimate(A, {{2, 2}, {0, 2}, {0, 4}});
  Estimate(B, {{1, 0}, {1, 0}, {1, 0}});
  QTimer::singleShot(0, [&] {
    auto* W = ModalOf<TNewFormChildrenWeights>();
    ASSERT_NE(W, nullptr);
    RejectIfOpen Guard(W);
    W->StringGrid->item(0, 1)->setText("7");
    W->StringGrid->item(1, 1)->setText("3");
    W->btnOKClick();
  });
  F->LabelDblClick(H.Root());
  EXPECT_NEAR(H.Experts(0)->FindBranchWeights(H.Root()->Name())->Entries[0].Weight, 0.7, 1e-12);
  EXPECT_EQ(Report().back(), T(20426));
  H.Evaluate();
  const TnewExpertOpinionAboutCriterion* R = H.Experts(0)->FindCriterionOpinion(H.Root()->Name());
  ASSERT_NE(R, nullptr);
  ASSERT_EQ(R->Estimates.size(), 3u);
  EXPECT_NEAR(R->Estimates[0], 0.3, 1e-4);
  EXPECT_NEAR(R->Estimates[1], 0.5, 1e-4);
  EXPECT_NEAR(R->Estimates[2], 0.2, 1e-4);
  EXPECT_EQ(R->Rank, (std::vector<int32_t>{1, 0, 2}));
}

// The tree's "Оценка" sub-menu by the mouse: on a leaf a right click and
// "Оценка" → "Вручную" makes it a manual leaf (its picture and the menu's
// "Оценить вручную..." follow), "Оценка" → "Автоматически" makes it
// automatic again; on the goal, which has children, the sub-menu is
// offered disabled.
TEST_F(StructureEditor, TheEstimationSubMenuSwitchesALeafByTheMouse) {
  F->AddLevel();
  TnewHierarchicalNode* A = F->AddCriterion(H.Levels(1));
  Click(true, H.Root(), A);
  F->show();
  QApplication::processEvents();
  QTreeWidget* Tree = F->TreeView;
  QObject Watch;
  // A click on the row of Node, then its menu by a right click, Path picked.
  const auto MenuOf = [&](TnewHierarchicalNode* Node, const std::vector<QString>& Path) {
    QTreeWidgetItem* I = F->RowOf(Node);
    ASSERT_NE(I, nullptr);
    Tree->scrollToItem(I);
    const QPoint At = Tree->visualItemRect(I).center();
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier, At);
    if (!Path.empty()) PickWhenItPopsUp(&Watch, Path);
    QContextMenuEvent E(QContextMenuEvent::Mouse, At, Tree->viewport()->mapToGlobal(At));
    QApplication::sendEvent(Tree->viewport(), &E);
    if (Path.empty()) {
      // Only looked at: the menu as it offers itself, then closed.
      QApplication::processEvents();
      EXPECT_TRUE(F->pmTree->isVisible());
      F->pmTree->close();
      return;
    }
    for (int i = 0; i < 50 && QApplication::activePopupWidget() == nullptr; ++i) QTest::qWait(10);
    for (int i = 0; i < 100 && QApplication::activePopupWidget() != nullptr; ++i) QTest::qWait(10);
    if (QWidget* M = QApplication::activePopupWidget()) M->close();
  };
  const auto Picture = [&](TnewHierarchicalNode* Node) {
    return F->RowOf(Node)->icon(0).pixmap(16).toImage();
  };
  ASSERT_EQ(A->EvaluativeMode(), emAutomatic);
  const QImage Automatic = Picture(A);
  {
    SCOPED_TRACE("Оценка → Вручную");
    MenuOf(A, {"Оценка", "Вручную"});
    EXPECT_EQ(A->EvaluativeMode(), emManual);
    EXPECT_EQ(A->ImageIndex(), 3);
    EXPECT_NE(Picture(A), Automatic);
    MenuOf(A, {});
    EXPECT_TRUE(F->miEstimationManual->isChecked());
    EXPECT_TRUE(F->miManualEstimationWayEdit->isEnabled());
    EXPECT_FALSE(F->miAutomaticEstimationWayEdit->isEnabled());
  }
  {
    SCOPED_TRACE("Оценка → Автоматически");
    MenuOf(A, {"Оценка", "Автоматически"});
    EXPECT_EQ(A->EvaluativeMode(), emAutomatic);
    EXPECT_EQ(A->ImageIndex(), 5);
    EXPECT_EQ(Picture(A), Automatic);
    MenuOf(A, {});
    EXPECT_TRUE(F->miEstimationAuto->isChecked());
    EXPECT_TRUE(F->miAutomaticEstimationWayEdit->isEnabled());
  }
  {
    SCOPED_TRACE("the goal: Оценка disabled");
    MenuOf(H.Root(), {});
    EXPECT_FALSE(F->miEstimationGroup->isEnabled());
    EXPECT_EQ(H.Root()->EvaluativeMode(), emAutomatic);
    EXPECT_EQ(A->EvaluativeMode(), emAutomatic);
  }
}

// The tree's popup menu and keys: what each row offers, the variable
// captions per result group, a variable picked for a group, Insert and
// Delete.
TEST_F(StructureEditor, PopupMenuKeysAndPickedVariables) {
  TExternalConditionsTemplate Conditions;
  auto* Speed = Conditions.Conditions.Add<TNumberConditionItem>();
  Speed->Name = "Speed";
  Speed->ValueList.ParseValues("[10, 20]");
  Conditions.RebuildTree();
  Conditions.CollectExperiments();
  TVariableList Front;
  auto* U = new TVariableInfo;
  U->Name = "u";
  AddVariableToPage(*Front.Pages.back(), U);
  H.GroupNames = {"Front", "Rear"};
  H.VariablesFromGroupLists = true;
  H.OnGetGroupVariables = [&](int32_t) { return &Front; };
  TnewHierarchicalNode* Leaf = Add(H, 1, "Leaf", {H.Root()});
  Variable(Leaf, "Front", "u");
  F->Refresh();

  F->TreeView->setCurrentItem(F->RowOf(Leaf));
  F->pmTreePopup();
  EXPECT_TRUE(F->miRenameItem->isEnabled());
  EXPECT_FALSE(F->miChildrenWeightsEdit->isEnabled());
  EXPECT_TRUE(F->miAutomaticEstimationWayEdit->isEnabled());
  EXPECT_FALSE(F->miManualEstimationWayEdit->isEnabled());
  EXPECT_TRUE(F->miEstimationAuto->isChecked());
  EXPECT_TRUE(F->miAssignVariable->isVisible());
  EXPECT_EQ(F->miAssignVariable->text().toStdString(), T(20415));
  ASSERT_EQ(F->miAssignVariableGroups->actions().size(), 2);
  EXPECT_EQ(F->miAssignVariableGroups->actions()[0]->text().toStdString(),
            T(20417, {"Front", "u"}));
  EXPECT_EQ(F->miAssignVariableGroups->actions()[1]->text().toStdString(), T(20416, {"Rear"}));
  EXPECT_FALSE(F->miExternalConditionRestriction->isVisible());
  H.Template = &Conditions;
  H.ManualEstimationAllowed = false;
  F->pmTreePopup();
  EXPECT_TRUE(F->miExternalConditionRestriction->isVisible());
  EXPECT_FALSE(F->miEstimationManual->isEnabled());
  F->SetEstimationMode(Leaf, emManual);  // not allowed here
  EXPECT_EQ(Leaf->EvaluativeMode(), emAutomatic);

  // The picker for "Rear": the picked variable becomes the group's.
  F->miAssignVariableClick(1);
  ASSERT_FALSE(F->Picker.isNull());
  F->VariablePicked(*U);
  const int32_t i = Leaf->CriterionVariables.IndexOfGroup("Rear");
  ASSERT_GE(i, 0);
  EXPECT_EQ(Leaf->CriterionVariables.Variables(i)->Name, "u");
  // One group: the caption names its variable.
  H.GroupNames = {"Front"};
  F->pmTreePopup();
  EXPECT_EQ(F->miAssignVariable->text().toStdString(), T(20414, {"u"}));

  // Insert on a level row adds a level, on a criterion row a criterion;
  // Delete asks and deletes.
  F->TreeView->setCurrentItem(F->TreeView->topLevelItem(1));
  F->TreeViewKeyDown(Qt::Key_Insert, Qt::NoModifier);
  EXPECT_EQ(H.LevelCount(), 3);
  EXPECT_EQ(F->TreeView->topLevelItem(2)->text(0).toStdString(), LevelRow(2));
  F->TreeView->setCurrentItem(F->RowOf(Leaf));
  F->TreeViewKeyDown(Qt::Key_Insert, Qt::NoModifier);
  ASSERT_EQ(H.Levels(1)->Count(), 2);
  TnewHierarchicalNode* Added = H.Levels(1)->Items(1);
  const std::string AddedName = Added->Name();
  F->TreeView->setCurrentItem(F->RowOf(Added));
  F->TreeViewKeyDown(Qt::Key_Delete, Qt::NoModifier);
  EXPECT_EQ(Boxes(), std::vector<std::string>{T(TextDeleteCriterion, {AddedName})});
  EXPECT_EQ(H.Levels(1)->Count(), 1);
  H.Template = nullptr;
  H.OnGetGroupVariables = nullptr;
}

// Docking: ShowStructure puts the editor's panel into the page, Release
// gives it back, the hierarchy's end frees the editor.
TEST_F(StructureEditor, ShownInAProjectPage) {
  const TStructureEditorHooks Old = SetStructureEditorHooks({});
  const THierarchyDialogHooks OldDialogs = SetHierarchyDialogHooks({});
  InstallHierarchyEditor();
  {
    QWidget Page;
    auto Docked = std::make_unique<TnewAHPHierarchy>();
    Docked->ShowStructure(&Page);
    TNewFormStructure* E = HierarchyEditorOf(*Docked);
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->PanelGeneral->parentWidget(), &Page);
    EXPECT_EQ(E->TreeView->topLevelItemCount(), 1);
    Docked->AddLevel();
    Docked->ShowStructure(&Page);  // again: refreshed
    EXPECT_EQ(HierarchyEditorOf(*Docked), E);
    EXPECT_EQ(E->TreeView->topLevelItemCount(), 2);
    Docked->ReleaseStructure();
    EXPECT_EQ(E->PanelGeneral->parentWidget(), E);
    Docked->ShowStructure(&Page);
    const TnewAHPHierarchy* Gone = Docked.get();
    Docked.reset();
    EXPECT_EQ(Page.findChildren<QTreeWidget*>().size(), 0);
    (void)Gone;
  }
  SetStructureEditorHooks(Old);
  SetHierarchyDialogHooks(OldDialogs);
}

}  // namespace
