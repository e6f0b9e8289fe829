// The children weights dialog, offscreen, driven through its handlers:
// typed weights normalised, a cell that is no number, weights that add up
// to 0, Cancel, and the pairwise comparison that fills the grid.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QChartView>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QString>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "optimisation/hierarchy/Hierarchy.h"
#include "optimisation/hierarchy/ui/HierarchyEditorInstall.h"
#include "optimisation/hierarchy/ui/newahp_FormWeights.h"
#include "optimisation/hierarchy/ui/optFormPaarCompare_v2.h"
#include "optimisation/hierarchy/ui/tests/HierarchyUiTestSupport.h"
#include "platform/ui/tests/RealEvents.h"
#include "sim/solvers/ui/RadioGroup.h"

namespace {

class ChildrenWeights : public HierarchyUiTest {
 protected:
  TnewAHPHierarchy H;
  TnewBranchWeights* W = nullptr;
  void SetUp() override {
    HierarchyUiTest::SetUp();
    TnewHierarchicalNode* R = H.Root();
    Add(H, 1, "Speed", {R});
    Add(H, 1, "Comfort", {R});
    Add(H, 1, "Wear", {R});
    H.SyncExpertOpinions();
    W = H.Experts(0)->FindBranchWeights(R->Name());
  }
  static void Type(TNewFormChildrenWeights& F, const std::vector<std::string>& Cells) {
    for (size_t i = 0; i < Cells.size(); ++i)
      F.StringGrid->item(int(i), 1)->setText(QString::fromStdString(Cells[i]));
  }
  static std::vector<double> Of(const TnewBranchWeights& B) {
    std::vector<double> R;
    for (const auto& E : B.Entries) R.push_back(E.Weight);
    return R;
  }
};

TEST_F(ChildrenWeights, TypedWeightsAreNormalisedAndShown) {
  TnewBranchWeights Copy(H.Experts(0));
  Copy.Assign(*W);
  TNewFormChildrenWeights F;
  F.Weights = &Copy;
  F.Init();
  EXPECT_EQ(F.windowTitle().toStdString(), H.Root()->Name());  // the expert is "Default"
  ASSERT_EQ(F.StringGrid->rowCount(), 3);
  EXPECT_EQ(F.StringGrid->item(0, 1)->text().toStdString(), "33.33");
  EXPECT_EQ(F.StringGrid->horizontalHeaderItem(0)->text().toStdString(), LoadString(20073));
  Type(F, {"2", "1", "1"});
  ASSERT_TRUE(F.ApplyGrid());
  EXPECT_EQ(Of(Copy), (std::vector<double>{0.5, 0.25, 0.25}));
  F.FillGrid();
  F.FillChart();
  EXPECT_EQ(F.StringGrid->item(0, 1)->text().toStdString(), "50.00");
  // The chart: one slice per child, ascending, labelled with the share.
  ASSERT_EQ(F.Series1->count(), 3);
  EXPECT_EQ(F.Series1->slices()[2]->label().toStdString(), "Speed 50%");
  EXPECT_DOUBLE_EQ(F.Series1->slices()[0]->value(), 0.25);
  EXPECT_TRUE(Boxes().empty());
}

// A text cell: 20081, that cell current, OK refused; Cancel always closes
// and Edit leaves the caller's weights; a sum of 0 is refused (20453).
TEST_F(ChildrenWeights, BadCellsRefusedCancelKeepsTheWeights) {
  const std::vector<double> Before = Of(*W);
  bool Checked = false;
  ScopedDialogHooks Hooks;
  QTimer::singleShot(0, [&] {
    auto* F = ModalOf<TNewFormChildrenWeights>();
    ASSERT_NE(F, nullptr);
    RejectIfOpen Guard(F);
    Type(*F, {"2", "abc", "1"});
    F->btnOKClick();
    EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(TextNotANumber)});
    EXPECT_EQ(F->StringGrid->currentRow(), 1);
    EXPECT_TRUE(F->isVisible());
    EXPECT_FALSE(F->FormCloseQuery());
    EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(TextNotANumber)});
    Type(*F, {"0", "0", "0"});
    F->btnOKClick();
    EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(TextWeightsSumZero)});
    EXPECT_TRUE(F->isVisible());
    Type(*F, {"2", "abc", "1"});
    F->btnCancelClick();
    Checked = true;
  });
  EXPECT_FALSE(W->Edit());
  EXPECT_TRUE(Checked);
  EXPECT_EQ(Of(*W), Before);

  QTimer::singleShot(0, [&] {
    auto* F = ModalOf<TNewFormChildrenWeights>();
    ASSERT_NE(F, nullptr);
    Type(*F, {"1", "1", "2"});
    F->btnOKClick();
  });
  H.SetModified(false);
  EXPECT_TRUE(W->Edit());
  EXPECT_EQ(Of(*W), (std::vector<double>{0.25, 0.25, 0.5}));
  EXPECT_TRUE(H.Modified());
}

// Moving to another row applies the grid: a cell that is no number keeps
// the cursor on it; Enter applies the grid and redraws the chart.
TEST_F(ChildrenWeights, CellMovesAndEnterApplyTheGrid) {
  TNewFormChildrenWeights F;
  F.Weights = W;
  F.Init();
  F.StringGrid->setCurrentCell(0, 1);
  Type(F, {"1", "x", "1"});
  F.StringGrid->setCurrentCell(2, 1);
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(TextNotANumber)});
  EXPECT_EQ(F.StringGrid->currentRow(), 1);
  Type(F, {"1", "2", "1"});
  QKeyEvent Enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(F.StringGrid, &Enter);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_DOUBLE_EQ(W->Entries[1].Weight, 0.5);
  EXPECT_EQ(F.Series1->slices()[2]->label().toStdString(), "Comfort 50%");
}

// The pairwise button: the wizard's answers (Speed over Comfort by 3, over
// Wear by 3, Comfort and Wear equal) become the grid's priorities.
TEST_F(ChildrenWeights, PairwiseComparisonFillsTheGrid) {
  TNewFormChildrenWeights F;
  F.Weights = W;
  F.Init();
  std::vector<float> Seen;
  QTimer::singleShot(0, [&] {
    auto* P = ModalOf<TFormPaarCompare_v2>();
    ASSERT_NE(P, nullptr);
    RejectIfOpen Guard(P);
    EXPECT_EQ(P->Names, (std::vector<std::string>{"Speed", "Comfort", "Wear"}));
    auto Answer = [&](int Side, int Degree) {
      P->rgWhatBetter->Item(Side)->click();
      if (Side != 1) P->rgPreferQuality->Item(Degree - 2)->click();
      P->btnMoreClick();
    };
    Answer(0, 3);
    Answer(0, 3);
    Answer(1, 0);
    ASSERT_TRUE(P->Finished);
    Seen = P->Priorities;
    P->btnMoreClick();
  });
  F.btnCompareMatrixClick();
  ASSERT_EQ(Seen.size(), 3u);
  EXPECT_NEAR(Seen[0], 0.6, 1e-4);  // 3 : 1 : 1
  EXPECT_NEAR(W->Entries[1].Weight, 0.2, 1e-4);
  EXPECT_EQ(F.StringGrid->item(0, 1)->text().toStdString(), "60.00");
  EXPECT_EQ(F.Series1->count(), 3);
}

}  // namespace

// The dialog opened by the weights' Edit, driven by the mouse and the keys
// only, one row per control: cells typed after a click and F2, a move off
// a cell that holds no number refused with its box, Enter applying the
// grid and redrawing the chart, "Нормализовать", the "Диаграмма" tab,
// "Сравнить по матрице ППС" with the wizard answered by clicks, and OK;
// then Esc on a second opening keeps the weights.
TEST_F(ChildrenWeights, ItsControlsTakeClicksAndKeys) {
  ScopedDialogHooks Hooks;
  TNewFormChildrenWeights* F = nullptr;
  auto Cell = [&](int Row) {
    QTableWidget* G = F->StringGrid;
    const QPoint At = G->visualItemRect(G->item(Row, 1)).center();
    QTest::mouseClick(G->viewport(), Qt::LeftButton, Qt::NoModifier, At);
  };
  auto TypeCell = [&](int Row, const char* Text) {
    Cell(Row);
    QTableWidget* G = F->StringGrid;
    QTest::keyClick(G, Qt::Key_F2);
    // The cell's editor (one that closed may wait for its deletion).
    QLineEdit* Editor = nullptr;
    for (QLineEdit* E : G->viewport()->findChildren<QLineEdit*>())
      if (E->isVisible()) Editor = E;
    ASSERT_NE(Editor, nullptr);
    Editor->selectAll();
    QTest::keyClicks(Editor, Text);
    QTest::keyClick(Editor, Qt::Key_Return);
  };
  auto Shown = [&] {
    std::vector<std::string> T;
    for (int i = 0; i < F->StringGrid->rowCount(); ++i)
      T.push_back(F->StringGrid->item(i, 1)->text().toStdString());
    return T;
  };
  auto Labels = [&] {
    std::vector<std::string> T;
    for (const QPieSlice* S : F->Series1->slices()) T.push_back(S->label().toStdString());
    return T;
  };
  struct TRow {
    const char* What;
    std::function<void()> Act, Check;
  };
  const std::vector<TRow> Rows = {
      {"1 typed into Speed", [&] { TypeCell(0, "1"); }, [] {}},
      {"1 typed into Comfort", [&] { TypeCell(1, "1"); }, [] {}},
      {"2 typed into Wear", [&] { TypeCell(2, "2"); }, [] {}},
      {"Enter",
       [&] {
         F->StringGrid->setFocus();
         QTest::keyClick(F->StringGrid, Qt::Key_Return);
       },
       [&] {
         EXPECT_EQ(Of(*F->Weights), (std::vector<double>{0.25, 0.25, 0.5}));
         EXPECT_EQ(Labels(), (std::vector<std::string>{"Speed 25%", "Comfort 25%", "Wear 50%"}));
         EXPECT_TRUE(Boxes().empty());
       }},
      {"3 typed into Speed", [&] { TypeCell(0, "3"); }, [] {}},
      {"\"Нормализовать\" shows the weights again", [&] { ClickControl(F->btnNormalize); },
       [&] {
         EXPECT_EQ(Shown(), (std::vector<std::string>{"25.00", "25.00", "50.00"}));
         EXPECT_TRUE(Boxes().empty());
       }},
      {"x typed into Comfort", [&] { TypeCell(1, "x"); }, [] {}},
      {"a click on Wear", [&] { Cell(2); },
       [&] {
         EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(TextNotANumber)});
         EXPECT_EQ(F->StringGrid->currentRow(), 1);
       }},
      // Typed over the cell that held no number (its boxes are not this row's).
      {"-1 typed into Comfort", [&] { TypeCell(1, "-1"); }, [&] { Boxes(); }},
      {"a click on Wear refused for the negative weight", [&] { Cell(2); },
       [&] {
         EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(TextWeightNegative)});
         EXPECT_EQ(F->StringGrid->currentRow(), 1);
       }},
      {"\"OK\" refused for it too", [&] { ClickControl(F->btnOK); },
       [&] {
         EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(TextWeightNegative)});
         EXPECT_TRUE(F->isVisible());
         EXPECT_GE(Of(*F->Weights)[1], 0.0);
       }},
      {"the \"Диаграмма\" tab", [&] { ClickTab(F->pcMain, F->pcMain->indexOf(F->tsDiagram)); },
       [&] {
         EXPECT_EQ(F->pcMain->currentWidget(), F->tsDiagram);
         EXPECT_EQ(F->Series1->count(), 3);
       }},
      {"\"Сравнить по матрице ППС\": Speed over both by 3, Comfort and Wear equal",
       [&] {
         ClickTab(F->pcMain, F->pcMain->indexOf(F->tsWeights));
         QTimer::singleShot(0, [] {
           auto* P = ModalOf<TFormPaarCompare_v2>();
           ASSERT_NE(P, nullptr);
           RejectIfOpen Guard(P);
           auto Answer = [&](int Side, int Degree) {
             ClickControl(P->rgWhatBetter->Item(Side));
             if (Side != 1) ClickControl(P->rgPreferQuality->Item(Degree - 2));
             ClickControl(P->btnMore);
           };
           Answer(0, 3);
           Answer(0, 3);
           Answer(1, 0);
           ASSERT_TRUE(P->Finished);
           ClickControl(P->btnMore);
         });
         ClickControl(F->btnCompareMatrix);
       },
       [&] {
         EXPECT_EQ(Shown(), (std::vector<std::string>{"60.00", "20.00", "20.00"}));
         EXPECT_EQ(Labels().back(), "Speed 60%");
       }},
  };
  // Each row runs from the dialog's own event loop, as a user's input
  // arrives: the grid's closed cell editors go between the rows.
  bool Ran = false;
  std::function<void(size_t)> Run = [&](size_t i) {
    F = ModalOf<TNewFormChildrenWeights>();
    ASSERT_NE(F, nullptr);
    if (i == Rows.size()) {
      ClickControl(F->btnOK);
      Ran = true;
      return;
    }
    {
      SCOPED_TRACE(Rows[i].What);
      Rows[i].Act();
      QApplication::processEvents();
      Rows[i].Check();
    }
    if (HasFatalFailure()) {
      F->close();
      return;
    }
    QTimer::singleShot(0, [&Run, i] { Run(i + 1); });
  };
  QTimer::singleShot(0, [&Run] { Run(0); });
  H.SetModified(false);
  EXPECT_TRUE(W->Edit());
  EXPECT_TRUE(Ran);
  const std::vector<double> Taken = Of(*W);
  ASSERT_EQ(Taken.size(), 3u);
  EXPECT_NEAR(Taken[0], 0.6, 1e-4);
  EXPECT_NEAR(Taken[1], 0.2, 1e-4);
  EXPECT_TRUE(H.Modified());

  // Esc after typing: the copy is dropped.
  QTimer::singleShot(0, [&] {
    F = ModalOf<TNewFormChildrenWeights>();
    ASSERT_NE(F, nullptr);
    RejectIfOpen Guard(F);
    TypeCell(0, "9");
    QTest::keyClick(F->StringGrid, Qt::Key_Escape);
  });
  EXPECT_FALSE(W->Edit());
  EXPECT_EQ(Of(*W), Taken);
  EXPECT_TRUE(Boxes().empty());
}
