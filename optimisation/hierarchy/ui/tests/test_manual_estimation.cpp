// Manual estimation of a criterion: the pairwise comparison of three
// alternatives, and standards weighed, assigned and turned into estimates;
// the wizard's refusals and the states in which it cannot go on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "optimisation/hierarchy/ui/newahp_FormManualEstimation.h"
#include "optimisation/hierarchy/ui/optFormPaarCompare_v2.h"
#include "optimisation/hierarchy/ui/tests/HierarchyUiTestSupport.h"
#include "platform/ui/tests/RealEvents.h"
#include "sim/solvers/ui/RadioGroup.h"

namespace {

class ManualEstimation : public HierarchyUiTest {
 protected:
  TnewAHPHierarchy H;
  TnewExpertOpinionAboutCriterion* O = nullptr;
  void SetUp() override {
    HierarchyUiTest::SetUp();
    H.SetGroupCount(2);
    H.SetGroupSize(0, 2);
    H.SetGroupSize(1, 1);
    H.OnGetAlternativeCaption = [](int32_t g, int32_t l) {
      return "G" + std::to_string(g) + "/" + std::to_string(l);
    };
    O = H.Experts(0)->AddCriterionOpinion("Comfort");
  }
  // Answers the wizard shown now pair by pair (Side 0 first item, 1 equal,
  // 2 second; a degree for a preference) and accepts its result.
  static void Answer(const std::vector<std::pair<int, int>>& Answers) {
    auto* P = ModalOf<TFormPaarCompare_v2>();
    ASSERT_NE(P, nullptr);
    RejectIfOpen Guard(P);
    for (const auto& [Side, Degree] : Answers) {
      P->rgWhatBetter->Item(Side)->click();
      if (Side != 1) P->rgPreferQuality->Item(Degree - 2)->click();
      P->btnMoreClick();
    }
    ASSERT_TRUE(P->Finished);
    P->btnMoreClick();
  }
};

// Three alternatives by pairwise comparison: G0/1 over G0/0 by 2 and over
// G1/0 by 4, G0/0 over G1/0 by 2 (consistent, priorities 2 : 4 : 1).
TEST_F(ManualEstimation, PairwiseComparisonOfTheAlternatives) {
  O->Standards = true;
  O->StandardNames = {"old"};
  O->StandardWeights = {1};
  O->StandardIndices = {0, 0, 0};
  TNewFormManualExpertEstimation F;
  F.SetOpinion(O);
  EXPECT_EQ(F.lCriterionName->text().toStdString(), "Comfort");
  EXPECT_EQ(F.AlternativeCaptions(), (std::vector<std::string>{"G0/0", "G0/1", "G1/0"}));
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(ModalOf<TFormPaarCompare_v2>()->Names, F.AlternativeCaptions());
    Answer({{2, 2}, {0, 2}, {0, 4}});
  });
  F.btnPairwiseComparisonClick();
  EXPECT_TRUE(O->Manual);
  EXPECT_NEAR(O->Estimates[0], 2 / 7.0, 1e-4);
  EXPECT_NEAR(O->Estimates[1], 4 / 7.0, 1e-4);
  EXPECT_NEAR(O->Estimates[2], 1 / 7.0, 1e-4);
  EXPECT_EQ(O->Rank, (std::vector<int32_t>{1, 0, 2}));
  // The standards no longer hold and are dropped.
  EXPECT_FALSE(O->Standards);
  EXPECT_TRUE(O->StandardNames.empty());
  EXPECT_TRUE(O->StandardIndices.empty());
}

// Standards "good" and "bad" weighed 3 : 1 by pairwise comparison and
// assigned bad, good, good: estimates 0.25/1.75, 0.75/1.75, 0.75/1.75.
TEST_F(ManualEstimation, StandardsWeighedAndAssigned) {
  TNewFormManualExpertEstimation F;
  F.SetOpinion(O);
  bool Done = false;
  QTimer::singleShot(0, [&] {
    auto* S = ModalOf<TFormStandardEstimation>();
    ASSERT_NE(S, nullptr);
    RejectIfOpen Guard(S);
    EXPECT_FALSE(S->btnMore->isEnabled());
    EXPECT_FALSE(S->btnBack->isEnabled());
    // Default names "Standard 1", ... and the duplicate's message as the
    // table words them.
    const std::string Standard1 = LoadString(TextStdDefaultName) + "1";
    S->btnAddStandardClick();
    EXPECT_EQ(S->StandardNames, std::vector<std::string>{Standard1});
    S->StandardEdited(0, "good");
    S->btnAddStandardClick();
    EXPECT_EQ(S->StandardNames.back(), Standard1);
    // A second "good" is refused and the standard gets a fresh default name.
    S->StandardEdited(1, "good");
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{FormatText(LoadString(TextStdDuplicate), {"good"})});
    EXPECT_EQ(S->StandardNames, (std::vector<std::string>{"good", Standard1}));
    S->StandardEdited(1, "bad");
    EXPECT_EQ(S->lvStandards->topLevelItem(1)->text(0).toStdString(), Standard1);
    // Named but not weighed: no way on.
    EXPECT_FALSE(S->btnMore->isEnabled());
    QTimer::singleShot(0, [&] { Answer({{0, 3}}); });
    S->btnWeightStandardsClick();
    ASSERT_EQ(S->StandardWeights.size(), 2u);
    EXPECT_NEAR(S->StandardWeights[0], 0.75, 1e-4);
    ASSERT_TRUE(S->btnMore->isEnabled());
    S->btnMoreClick();
    EXPECT_EQ(S->Step, 2);
    EXPECT_EQ(S->dgComparison->item(2, 0)->text().toStdString(), "G1/0");
    EXPECT_FALSE(S->btnMore->isEnabled());
    S->SetToAll(0);
    S->dgComparison->setCurrentCell(0, 1);
    S->dgComparisonDblClick(0);  // good → bad
    EXPECT_EQ(S->dgComparison->item(0, 1)->text().toStdString(), "bad");
    ASSERT_TRUE(S->btnMore->isEnabled());
    S->btnMoreClick();
    Done = true;
  });
  F.btnStandardClick();
  ASSERT_TRUE(Done);
  EXPECT_TRUE(O->Manual);
  EXPECT_TRUE(O->Standards);
  EXPECT_EQ(O->StandardNames, (std::vector<std::string>{"good", "bad"}));
  EXPECT_EQ(O->StandardIndices, (std::vector<int32_t>{1, 0, 0}));
  const double Sum = 0.25 + 0.75 + 0.75;
  EXPECT_NEAR(O->Estimates[0], 0.25 / Sum, 1e-4);
  EXPECT_NEAR(O->Estimates[1], 0.75 / Sum, 1e-4);
  EXPECT_NEAR(O->Estimates[2], 0.75 / Sum, 1e-4);
  // Ranked by estimate, ties in alternative order.
  EXPECT_EQ(O->Rank, (std::vector<int32_t>{1, 2, 0}));
}

// The standards' two pop-up menus by the mouse: in the list of standards a
// right click offers "Добавить новый стандарт" (a new row named in place),
// "Переименовать" (the clicked standard renamed in place) and "Удалить
// стандарт"; on the alternatives' page "Назначить всем" gives every
// alternative the standard picked in its sub-menu and "Назначить
// выделенным" the selected ones only; the estimates follow the weights.
TEST_F(ManualEstimation, TheStandardsPopUpMenusByTheMouse) {
  ScopedDialogHooks Hooks;
  O->StandardNames = {"good", "bad"};
  O->StandardWeights = {0.75f, 0.25f};
  TNewFormManualExpertEstimation F;
  F.SetOpinion(O);
  F.show();
  QApplication::processEvents();
  QObject Steady;
  bool Done = false;
  QTimer::singleShot(0, [&] {
    auto* S = ModalOf<TFormStandardEstimation>();
    ASSERT_NE(S, nullptr);
    RejectIfOpen Guard(S);
    QTreeWidget* L = S->lvStandards;
    // A right click on row Row of the list (-1: below the rows).
    const auto MenuOfList = [&](int Row, const std::vector<QString>& Path) {
      QWidget* V = L->viewport();
      const QPoint At = Row >= 0 ? L->visualItemRect(L->topLevelItem(Row)).center()
                                 : QPoint(V->width() / 2, V->height() - 4);
      if (Row >= 0) QTest::mouseClick(V, Qt::LeftButton, Qt::NoModifier, At);
      PickWhenItPopsUp(&Steady, Path);
      QContextMenuEvent E(QContextMenuEvent::Mouse, At, V->mapToGlobal(At));
      QApplication::sendEvent(V, &E);
      QApplication::processEvents();
    };
    const auto NameInPlace = [&](const char* Name) {
      QApplication::processEvents();
      QLineEdit* Editor = nullptr;
      for (QLineEdit* E : L->viewport()->findChildren<QLineEdit*>())
        if (E->isVisible()) Editor = E;
      ASSERT_NE(Editor, nullptr);
      Editor->selectAll();
      QTest::keyClicks(Editor, Name);
      QTest::keyClick(Editor, Qt::Key_Return);
      QApplication::processEvents();
    };
    using TNames = std::vector<std::string>;
    ASSERT_EQ(S->StandardNames, (TNames{"good", "bad"}));
    {
      SCOPED_TRACE("Добавить новый стандарт");
      MenuOfList(-1, {"Добавить новый стандарт"});
      NameInPlace("mid");
      EXPECT_EQ(S->StandardNames, (TNames{"good", "bad", "mid"}));
    }
    {
      SCOPED_TRACE("Удалить стандарт");
      MenuOfList(2, {"Удалить стандарт"});
      EXPECT_EQ(S->StandardNames, (TNames{"good", "bad"}));
      EXPECT_EQ(L->topLevelItemCount(), 2);
    }
    {
      SCOPED_TRACE("Переименовать");
      MenuOfList(1, {"Переименовать"});
      NameInPlace("poor");
      EXPECT_EQ(S->StandardNames, (TNames{"good", "poor"}));
    }
    ASSERT_TRUE(S->btnMore->isEnabled());
    ClickControl(S->btnMore);
    ASSERT_EQ(S->Step, 2);
    QTableWidget* G = S->dgComparison;
    const auto MenuOfGrid = [&](int Row, const std::vector<QString>& Path) {
      QWidget* V = G->viewport();
      const QPoint At = G->visualItemRect(G->item(Row, 1)).center();
      QTest::mouseClick(V, Qt::LeftButton, Qt::NoModifier, At);
      PickWhenItPopsUp(&Steady, Path);
      QContextMenuEvent E(QContextMenuEvent::Mouse, At, V->mapToGlobal(At));
      QApplication::sendEvent(V, &E);
      for (int i = 0; i < 50 && QApplication::activePopupWidget() == nullptr; ++i) QTest::qWait(10);
      for (int i = 0; i < 100 && QApplication::activePopupWidget() != nullptr; ++i)
        QTest::qWait(10);
    };
    {
      SCOPED_TRACE("Назначить всем: good");
      MenuOfGrid(0, {"Назначить всем", "good"});
      EXPECT_EQ(S->StandardIndices, (std::vector<int32_t>{0, 0, 0}));
      EXPECT_EQ(G->item(2, 1)->text().toStdString(), "good");
    }
    {
      SCOPED_TRACE("Назначить выделенным: poor");
      MenuOfGrid(1, {"Назначить выделенным", "poor"});
      EXPECT_EQ(S->StandardIndices, (std::vector<int32_t>{0, 1, 0}));
      EXPECT_EQ(G->item(1, 1)->text().toStdString(), "poor");
    }
    ASSERT_TRUE(S->btnMore->isEnabled());
    ClickControl(S->btnMore);
    Done = true;
  });
  ClickControl(F.btnStandard);
  ASSERT_TRUE(Done);
  EXPECT_EQ(O->StandardNames, (std::vector<std::string>{"good", "poor"}));
  EXPECT_EQ(O->StandardIndices, (std::vector<int32_t>{0, 1, 0}));
  const double Sum = 0.75 + 0.25 + 0.75;
  ASSERT_EQ(O->Estimates.size(), 3u);
  EXPECT_NEAR(O->Estimates[0], 0.75 / Sum, 1e-4);
  EXPECT_NEAR(O->Estimates[1], 0.25 / Sum, 1e-4);
  EXPECT_NEAR(O->Estimates[2], 0.75 / Sum, 1e-4);
}

// Refusals: no alternatives, names and weights of different counts;
// a standard added after weighing or deleted after the assignment keeps
// the wizard from going on until they fit again.
TEST_F(ManualEstimation, InconsistentStandardsAreRefused) {
  TFormStandardEstimation S;
  S.StandardNames = {"A", "B"};
  S.StandardWeights = {0.5f, 0.5f};
  EXPECT_FALSE(S.Start());  // no alternatives
  S.AlternativeCaptions = {"x", "y", "z"};
  S.StandardWeights = {1.0f};
  EXPECT_FALSE(S.Execute());
  S.StandardNames = {"A", "B", "C"};
  S.StandardWeights = {5, 3, 2};
  S.StandardIndices = {0, 1};  // not one per alternative: all unassigned
  ASSERT_TRUE(S.Start());
  EXPECT_EQ(S.StandardIndices, (std::vector<int32_t>{-1, -1, -1}));
  EXPECT_NEAR(S.StandardWeights[0], 0.5, 1e-6);
  EXPECT_TRUE(S.btnMore->isEnabled());
  S.btnAddStandardClick();
  EXPECT_FALSE(S.btnMore->isEnabled());  // "Standard 1" has no weight
  S.lvStandards->setCurrentItem(S.lvStandards->topLevelItem(3));
  S.btnDelStandardClick();
  EXPECT_TRUE(S.btnMore->isEnabled());
  S.btnMoreClick();
  S.StandardIndices = {0, 1, 2};
  S.UpdateButtons();
  EXPECT_TRUE(S.btnMore->isEnabled());
  // Back, the second standard deleted: its alternative has none, the third
  // one's index follows its standard down.
  S.btnBackClick();
  S.lvStandards->setCurrentItem(S.lvStandards->topLevelItem(1));
  S.btnDelStandardClick();
  EXPECT_EQ(S.StandardNames, (std::vector<std::string>{"A", "C"}));
  EXPECT_NEAR(S.StandardWeights[1], 0.2, 1e-6);
  EXPECT_EQ(S.StandardIndices, (std::vector<int32_t>{0, -1, 1}));
  S.btnMoreClick();
  EXPECT_FALSE(S.btnMore->isEnabled());
  S.dgComparisonDblClick(1);
  S.btnMoreClick();
  EXPECT_TRUE(S.Accepted);
  EXPECT_NEAR(S.Estimate(0), 0.5 / 1.2, 1e-5);
  EXPECT_NEAR(S.Estimate(2), 0.2 / 1.2, 1e-5);
}

// The keys of the wizard: Insert and Delete in the list, Ctrl+A and Enter
// in the grid advance every alternative's standard.
TEST_F(ManualEstimation, KeysOfTheWizard) {
  TFormStandardEstimation S;
  S.AlternativeCaptions = {"x", "y"};
  S.StandardNames = {"A", "B"};
  S.StandardWeights = {1, 3};
  ASSERT_TRUE(S.Start());
  auto Key = [](QWidget* W, int K, Qt::KeyboardModifiers M = Qt::NoModifier) {
    QKeyEvent E(QEvent::KeyPress, K, M);
    QApplication::sendEvent(W, &E);
  };
  // Insert typed while a standard is renamed in place goes to its name.
  S.show();
  S.activateWindow();
  QApplication::setActiveWindow(&S);
  S.lvStandards->setCurrentItem(S.lvStandards->topLevelItem(0));
  S.lvStandards->setFocus();
  Key(S.lvStandards, Qt::Key_Return);
  QWidget* Editor = QApplication::focusWidget();
  ASSERT_TRUE(Editor != nullptr && S.lvStandards->viewport()->isAncestorOf(Editor));
  QTest::keyClick(Editor, Qt::Key_Insert);
  EXPECT_EQ(S.StandardNames.size(), 2u);
  QTest::keyClick(Editor, Qt::Key_Escape);
  S.lvStandards->setFocus();
  Key(S.lvStandards, Qt::Key_Insert);
  EXPECT_EQ(S.StandardNames.size(), 3u);
  // The new standard is named in place; Enter ends its name.
  if (QWidget* E = QApplication::focusWidget(); E && S.lvStandards->viewport()->isAncestorOf(E))
    QTest::keyClick(E, Qt::Key_Return);
  S.lvStandards->setFocus();
  S.lvStandards->setCurrentItem(S.lvStandards->topLevelItem(2));
  Key(S.lvStandards, Qt::Key_Delete);
  EXPECT_EQ(S.StandardNames, (std::vector<std::string>{"A", "B"}));
  S.btnMoreClick();
  ASSERT_EQ(S.Step, 2);
  Key(S.dgComparison, Qt::Key_A, Qt::ControlModifier);
  Key(S.dgComparison, Qt::Key_Return);
  EXPECT_EQ(S.StandardIndices, (std::vector<int32_t>{0, 0}));
  Key(S.dgComparison, Qt::Key_Space);
  EXPECT_EQ(S.StandardIndices, (std::vector<int32_t>{1, 1}));
  S.btnMoreClick();
  EXPECT_TRUE(S.Accepted);
  EXPECT_NEAR(S.Estimate(0), 0.5, 1e-6);
}

}  // namespace

namespace {

// The manual estimation opened by the opinion's EditManual, driven by the
// mouse and the keys only, one step per turn of the event loop of the
// dialog on top: "Сравнить с эталонами", the standards added by "+" and
// named in place, weighed by Ctrl+Enter with the wizard answered by
// clicks, "Дальше >>", "<< Назад", every alternative set by Ctrl+A and
// Enter, one changed by a double click, the wizard ended by "Дальше >>" and
// the dialog by "Закрыть"; then the pairwise button with its wizard
// closed by Esc leaves the estimates.
TEST_F(ManualEstimation, ItsButtonsAndKeysByTheMouseAndKeys) {
  ScopedDialogHooks Hooks;
  // The steps' timers end with the test.
  QObject Steady;
  TNewFormManualExpertEstimation* M = nullptr;
  TFormStandardEstimation* S = nullptr;
  auto Rename = [&](const char* Name) {
    // The new standard's name is edited in place.
    QLineEdit* Editor = nullptr;
    for (QLineEdit* E : S->lvStandards->viewport()->findChildren<QLineEdit*>())
      if (E->isVisible()) Editor = E;
    ASSERT_NE(Editor, nullptr);
    Editor->selectAll();
    QTest::keyClicks(Editor, Name);
    QTest::keyClick(Editor, Qt::Key_Return);
  };
  auto Pair = [](int Side, int Degree) {
    auto* P = ModalOf<TFormPaarCompare_v2>();
    ASSERT_NE(P, nullptr);
    ClickControl(P->rgWhatBetter->Item(Side));
    if (Side != 1) ClickControl(P->rgPreferQuality->Item(Degree - 2));
    ClickControl(P->btnMore);
  };
  const std::vector<std::pair<const char*, std::function<void()>>> Steps = {
      {"\"Сравнить с эталонами\"",
       [&] {
         M = ModalOf<TNewFormManualExpertEstimation>();
         ASSERT_NE(M, nullptr);
         ClickControl(M->btnStandard);
       }},
      {"\"+\", named good",
       [&] {
         S = ModalOf<TFormStandardEstimation>();
         ASSERT_NE(S, nullptr);
         EXPECT_FALSE(S->btnMore->isEnabled());
         ClickControl(S->btnAddStandard);
       }},
      {"", [&] { Rename("good"); }},
      {"\"+\", named bad", [&] { ClickControl(S->btnAddStandard); }},
      {"", [&] { Rename("bad"); }},
      {"Ctrl+Enter",
       [&] {
         EXPECT_EQ(S->StandardNames, (std::vector<std::string>{"good", "bad"}));
         EXPECT_FALSE(S->btnMore->isEnabled());  // named, not weighed
         S->lvStandards->setFocus();
         QTest::keyClick(S->lvStandards, Qt::Key_Return, Qt::ControlModifier);
       }},
      {"good over bad by 3", [&] { Pair(0, 3); }},
      {"the wizard's result taken", [&] { ClickControl(ModalOf<TFormPaarCompare_v2>()->btnMore); }},
      {"\"Дальше >>\"",
       [&] {
         ASSERT_EQ(S->StandardWeights.size(), 2u);
         EXPECT_NEAR(S->StandardWeights[0], 0.75, 1e-4);
         ClickControl(S->btnMore);
       }},
      {"\"<< Назад\"",
       [&] {
         EXPECT_EQ(S->Step, 2);
         EXPECT_FALSE(S->btnMore->isEnabled());  // no alternative has a standard
         ClickControl(S->btnBack);
       }},
      {"\"Дальше >>\" again",
       [&] {
         EXPECT_EQ(S->Step, 1);
         ClickControl(S->btnMore);
       }},
      {"Ctrl+A, Enter",
       [&] {
         S->dgComparison->setFocus();
         QTest::keyClick(S->dgComparison, Qt::Key_A, Qt::ControlModifier);
         QTest::keyClick(S->dgComparison, Qt::Key_Return);
       }},
      {"a double click on the first alternative",
       [&] {
         EXPECT_EQ(S->StandardIndices, (std::vector<int32_t>{0, 0, 0}));
         QWidget* V = S->dgComparison->viewport();
         const QPoint At = S->dgComparison->visualItemRect(S->dgComparison->item(0, 1)).center();
         QTest::mouseClick(V, Qt::LeftButton, Qt::NoModifier, At);
         QTest::mouseDClick(V, Qt::LeftButton, Qt::NoModifier, At);
       }},
      {"\"Дальше >>\" ends the wizard",
       [&] {
         EXPECT_EQ(S->dgComparison->item(0, 1)->text().toStdString(), "bad");
         ASSERT_TRUE(S->btnMore->isEnabled());
         ClickControl(S->btnMore);
       }},
      {"\"Закрыть\"",
       [&] {
         EXPECT_EQ(ModalOf<TNewFormManualExpertEstimation>(), M);
         ClickControl(M->btnClose);
       }},
  };
  // Each step schedules the next one first: a step that opens a modal
  // dialog leaves the next one to that dialog's event loop. The next one
  // waits a little, as a user's next input does: what a step queued (an
  // in-place editor's commit) comes first.
  std::function<void(size_t)> Run = [&](size_t i) {
    if (i == Steps.size()) return;
    if (HasFatalFailure()) {
      if (QWidget* D = QApplication::activeModalWidget()) D->close();
      QTimer::singleShot(0, &Steady, [&Run, i] { Run(i); });
      return;
    }
    QTimer::singleShot(10, &Steady, [&Run, i] { Run(i + 1); });
    SCOPED_TRACE(Steps[i].first);
    Steps[i].second();
  };
  QTimer::singleShot(0, [&Run] { Run(0); });
  O->EditManual();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(O->Manual);
  EXPECT_TRUE(O->Standards);
  EXPECT_EQ(O->StandardNames, (std::vector<std::string>{"good", "bad"}));
  EXPECT_EQ(O->StandardIndices, (std::vector<int32_t>{1, 0, 0}));
  const double Sum = 0.25 + 0.75 + 0.75;
  ASSERT_EQ(O->Estimates.size(), 3u);
  EXPECT_NEAR(O->Estimates[0], 0.25 / Sum, 1e-4);
  EXPECT_NEAR(O->Estimates[1], 0.75 / Sum, 1e-4);
  const std::vector<double> Kept(O->Estimates.begin(), O->Estimates.end());

  // The pairwise button, its wizard closed by Esc, then "Закрыть".
  const std::vector<std::pair<const char*, std::function<void()>>> Pairwise = {
      {"\"Сравнить при помощи матрицы ППС\"",
       [&] {
         M = ModalOf<TNewFormManualExpertEstimation>();
         ASSERT_NE(M, nullptr);
         ClickControl(M->btnPairwiseComparison);
       }},
      {"Esc", [&] { QTest::keyClick(ModalOf<TFormPaarCompare_v2>(), Qt::Key_Escape); }},
      {"\"Закрыть\"", [&] { ClickControl(M->btnClose); }},
  };
  std::function<void(size_t)> RunPairwise = [&](size_t i) {
    if (i == Pairwise.size()) return;
    QTimer::singleShot(10, &Steady, [&RunPairwise, i] { RunPairwise(i + 1); });
    SCOPED_TRACE(Pairwise[i].first);
    Pairwise[i].second();
  };
  QTimer::singleShot(0, [&RunPairwise] { RunPairwise(0); });
  O->EditManual();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(std::vector<double>(O->Estimates.begin(), O->Estimates.end()), Kept);
  EXPECT_TRUE(O->Standards);
}

}  // namespace
