// The pairwise comparison wizard, driven through its handlers and by the
// mouse and keys:
// the order of the pairs, the missing answer, the inconsistent cycle, the
// result grid and the end of the wizard.
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "elementbase/tests/BaseTestSupport.h"
#include "foundation/LangTable.h"
#include "optimisation/hierarchy/ui/optFormPaarCompare_v2.h"
#include "platform/ui/tests/RealEvents.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/solvers/ui/RadioGroup.h"

namespace fs = std::filesystem;

namespace {

class PaarCompare : public LoggedBatchTest {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    LoggedBatchTest::SetUp();
    // An interactive wizard: the boxes are silent and answer as set.
    BatchMode = 0;
    SetSilentAnswer(mrNo);
    TakeSilentMessages();
  }
  // Answers the shown pair: Side 0 the first item, 1 equal, 2 the second;
  // Degree 2 to 9 (ignored for equal).
  static void Answer(TFormPaarCompare_v2& F, int Side, int Degree = 0) {
    F.rgWhatBetter->Item(Side)->click();
    if (Side != 1) F.rgPreferQuality->Item(Degree - 2)->click();
    F.btnMoreClick();
  }
  static std::vector<std::string> Boxes() {
    std::vector<std::string> R;
    for (const auto& B : TakeSilentMessages()) R.push_back(B.Text);
    return R;
  }
};

TEST_F(PaarCompare, PairOrderAndResultForFourItems) {
  TFormPaarCompare_v2 F;
  F.Names = {"Speed", "Comfort", "Wear", "Cost"};
  F.SetParentName("Goal");
  ASSERT_TRUE(F.Start());
  EXPECT_EQ(F.rgWhatBetter->Item(1)->text().toStdString(), "одинаково значимы");
  EXPECT_EQ(F.btnMore->text().toStdString(), "Дальше >>");
  EXPECT_TRUE(F.sgResults->isHidden());
  // A consistent set of answers from w = (8, 4, 2, 1): i over j by w_i/w_j.
  const int Degree[4][4] = {{0, 2, 4, 8}, {0, 0, 2, 4}, {0, 0, 0, 2}};
  const std::vector<std::pair<int, int>> Order = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  for (const auto& [i, j] : Order) {
    ASSERT_EQ(F.CurrentI, i);
    ASSERT_EQ(F.CurrentJ, j);
    EXPECT_EQ(F.rgWhatBetter->Item(0)->text().toStdString(), F.Names[size_t(i)]);
    EXPECT_EQ(F.rgWhatBetter->Item(2)->text().toStdString(), F.Names[size_t(j)]);
    EXPECT_EQ(F.rgWhatBetter->ItemIndex(), -1);
    EXPECT_EQ(F.rgPreferQuality->ItemIndex(), -1);
    EXPECT_TRUE(F.rgPreferQuality->isEnabled());
    // "Cost" against "Wear" is answered from the other side.
    if (i == 2)
      Answer(F, 0, 2);
    else
      Answer(F, 0, Degree[i][j]);
  }
  // The last answer computes the result at once.
  EXPECT_TRUE(F.Finished);
  EXPECT_FALSE(F.Accepted);
  EXPECT_FALSE(F.sgResults->isHidden());
  EXPECT_EQ(F.btnMore->text().toStdString(), LoadString(TextPairFinish));
  ASSERT_EQ(F.sgResults->rowCount(), 4);
  const char* Expected[] = {"53.33", "26.67", "13.33", "6.67"};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(F.sgResults->item(r, 0)->text().toStdString(), F.Names[size_t(r)]);
    EXPECT_EQ(F.sgResults->item(r, 1)->text().toStdString(), Expected[r]);
  }
  EXPECT_EQ(F.sgResults->horizontalHeaderItem(1)->text().toStdString(), LoadString(20044));
  F.btnMoreClick();
  EXPECT_TRUE(F.Accepted);
  ASSERT_EQ(F.PriorityCount(), 4);
  EXPECT_NEAR(F.Priority(0), 8 / 15.0, 1e-4);
  EXPECT_NEAR(F.Priority(3), 1 / 15.0, 1e-4);
  EXPECT_TRUE(Boxes().empty());
}

// A missing answer keeps the pair with text 20078; "equal" needs no
// degree and disables the degrees.
TEST_F(PaarCompare, MissingAnswerKeepsThePair) {
  TFormPaarCompare_v2 F;
  F.Names = {"A", "B", "C"};
  ASSERT_TRUE(F.Start());
  F.btnMoreClick();
  F.rgWhatBetter->Item(2)->click();
  F.btnMoreClick();  // a side without a degree
  EXPECT_EQ(Boxes(),
            (std::vector<std::string>{LoadString(TextPairNoAnswer), LoadString(TextPairNoAnswer)}));
  EXPECT_EQ(F.CurrentJ, 1);
  F.rgWhatBetter->Item(1)->click();
  EXPECT_FALSE(F.rgPreferQuality->isEnabled());
  F.btnMoreClick();
  EXPECT_EQ(F.CurrentJ, 2);
  EXPECT_TRUE(F.rgPreferQuality->isEnabled());
  EXPECT_EQ(F.Matrix[0][1], 1);
  // The second item preferred by 5.
  Answer(F, 2, 5);
  EXPECT_EQ(F.Matrix[2][0], 5);
  EXPECT_FLOAT_EQ(F.Matrix[0][2], 0.2f);
}

// A over B, B over C and C over A by 9 each: text 20080; Yes starts again
// at (0, 1) with the answers kept, No closes without a result.
TEST_F(PaarCompare, InconsistentCycleAsksAgain) {
  TFormPaarCompare_v2 F;
  F.Names = {"A", "B", "C"};
  ASSERT_TRUE(F.Start());
  SetSilentAnswer(mrYes);
  Answer(F, 0, 9);  // A over B
  Answer(F, 2, 9);  // C over A
  EXPECT_EQ(F.CurrentI, 1);
  Answer(F, 0, 9);  // B over C
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(TextPairInconsistent)});
  EXPECT_FALSE(F.Finished);
  EXPECT_EQ(F.CurrentI, 0);
  EXPECT_EQ(F.CurrentJ, 1);
  EXPECT_EQ(F.Matrix[1][2], 9);  // kept until answered anew
  SetSilentAnswer(mrNo);
  Answer(F, 0, 9);
  Answer(F, 2, 9);
  Answer(F, 0, 9);
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(TextPairInconsistent)});
  EXPECT_FALSE(F.Accepted);
  EXPECT_EQ(F.result(), QDialog::Rejected);
}

// Execute runs modally: a timer answers and accepts, or cancels; no items
// is false at once, one item is 1 without a question.
TEST_F(PaarCompare, ExecuteAcceptsOrCancels) {
  TFormPaarCompare_v2 F;
  EXPECT_FALSE(F.Execute());
  F.Names = {"Only"};
  ASSERT_TRUE(F.Execute());
  EXPECT_EQ(F.PriorityCount(), 1);
  EXPECT_EQ(F.Priority(0), 1);

  F.Names = {"A", "B"};
  QTimer::singleShot(0, &F, [&] {
    Answer(F, 0, 3);
    F.btnMoreClick();
  });
  ASSERT_TRUE(F.Execute());
  EXPECT_NEAR(F.Priority(0), 0.75, 1e-4);
  EXPECT_NEAR(F.Priority(1), 0.25, 1e-4);

  // Cancel at any point: false, and the caller keeps its weights.
  std::vector<float> Weights = {0.4f, 0.6f};
  QTimer::singleShot(0, &F, [&] { F.btnCancelClick(); });
  if (F.Execute()) Weights = {F.Priority(0), F.Priority(1)};
  EXPECT_EQ(Weights, (std::vector<float>{0.4f, 0.6f}));
  QTimer::singleShot(0, &F, [&] {
    Answer(F, 0, 3);
    ASSERT_TRUE(F.Finished);
    F.btnCancelClick();
  });
  EXPECT_FALSE(F.Execute());
}

// The wizard run by Execute, driven by the mouse and the keys only, one
// row per step, each arriving in the wizard's own event loop: "Дальше >>"
// without an answer and with a side but no degree (text 20078), "одинаково
// значимы" disabling the degrees and a side enabling them, the answers
// A over B and over C by 3 and B equal to C giving 60, 20 and 20; Esc on
// the result, "Отменить" on a question, "Дальше >>" on the result.
TEST_F(PaarCompare, ItsControlsTakeClicksAndKeys) {
  TFormPaarCompare_v2 F;
  F.Names = {"A", "B", "C"};
  auto Side = [&](int I) { ClickControl(F.rgWhatBetter->Item(I)); };
  auto Degree = [&](int D) { ClickControl(F.rgPreferQuality->Item(D - 2)); };
  auto More = [&] { ClickControl(F.btnMore); };
  auto Pair = [&] { return std::make_pair(F.CurrentI, F.CurrentJ); };
  struct TRow {
    const char* What;
    std::function<void()> Act, Check;
  };
  const std::vector<TRow> Answers = {
      {"\"Дальше >>\" without an answer", More,
       [&] {
         EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(TextPairNoAnswer)});
         EXPECT_EQ(Pair(), std::make_pair(0, 1));
       }},
      {"\"одинаково значимы\"", [&] { Side(1); },
       [&] { EXPECT_FALSE(F.rgPreferQuality->isEnabled()); }},
      {"A, then \"Дальше >>\" without a degree",
       [&] {
         Side(0);
         EXPECT_TRUE(F.rgPreferQuality->isEnabled());
         More();
       },
       [&] {
         EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(TextPairNoAnswer)});
         EXPECT_EQ(Pair(), std::make_pair(0, 1));
       }},
      {"A over B by 3",
       [&] {
         Degree(3);
         More();
       },
       [&] { EXPECT_EQ(Pair(), std::make_pair(0, 2)); }},
      {"A over C by 3",
       [&] {
         Side(0);
         Degree(3);
         More();
       },
       [&] { EXPECT_EQ(Pair(), std::make_pair(1, 2)); }},
      {"B equal to C",
       [&] {
         Side(1);
         More();
       },
       [&] {
         EXPECT_TRUE(F.Finished);
         EXPECT_FALSE(F.sgResults->isHidden());
         ASSERT_EQ(F.sgResults->rowCount(), 3);
         EXPECT_EQ(F.sgResults->item(0, 1)->text().toStdString(), "60.00");
         EXPECT_EQ(F.sgResults->item(2, 1)->text().toStdString(), "20.00");
         EXPECT_TRUE(Boxes().empty());
       }},
  };
  // Runs Rows from the wizard's event loop, then End.
  std::function<void(size_t, const std::vector<TRow>*, std::function<void()>)> Run =
      [&](size_t i, const std::vector<TRow>* Rows, std::function<void()> End) {
        if (!F.isVisible()) return;
        if (i == Rows->size() || HasFatalFailure()) {
          End();
          return;
        }
        {
          SCOPED_TRACE((*Rows)[i].What);
          (*Rows)[i].Act();
          QApplication::processEvents();
          (*Rows)[i].Check();
        }
        QTimer::singleShot(0, &F, [&Run, i, Rows, End] { Run(i + 1, Rows, End); });
      };
  auto Start = [&](const std::vector<TRow>* Rows, std::function<void()> End) {
    QTimer::singleShot(0, &F, [&Run, Rows, End] { Run(0, Rows, End); });
    return F.Execute();
  };
  {
    SCOPED_TRACE("Esc on the result");
    EXPECT_FALSE(Start(&Answers, [&] { QTest::keyClick(&F, Qt::Key_Escape); }));
    EXPECT_FALSE(F.isVisible());
  }
  {
    SCOPED_TRACE("\"Отменить\" on the first question");
    const std::vector<TRow> None;
    EXPECT_FALSE(Start(&None, [&] { ClickControl(F.btnCancel); }));
    EXPECT_FALSE(F.isVisible());
  }
  {
    SCOPED_TRACE("\"Дальше >>\" on the result");
    ASSERT_TRUE(Start(&Answers, More));
    ASSERT_EQ(F.PriorityCount(), 3);
    EXPECT_NEAR(F.Priority(0), 0.6, 1e-4);
    EXPECT_NEAR(F.Priority(1), 0.2, 1e-4);
    EXPECT_NEAR(F.Priority(2), 0.2, 1e-4);
  }
}

// The result page for looking at.
TEST_F(PaarCompare, WindowsRenderForTheScreenshots) {
  const char* Env = std::getenv("VX_SCREENS_DIR");
  fs::path Out = Env && *Env ? Env : fs::path(VX_BUILD_ROOT) / "screens";
  fs::create_directories(Out);
  TFormPaarCompare_v2 F;
  F.Names = {"Скорость", "Комфорт", "Износ"};
  F.SetParentName("Цель");
  F.SetQuestion("Какой критерий важнее для цели?");
  ASSERT_TRUE(F.Start());
  F.show();
  QApplication::processEvents();
  SaveScreen(F, "hierarchy_paircompare_question.png");
  Answer(F, 0, 3);
  Answer(F, 0, 5);
  Answer(F, 0, 2);
  ASSERT_TRUE(F.Finished);
  QApplication::processEvents();
  const QImage Img = F.grab().toImage();
  EXPECT_GT(Img.width(), 200);
  SaveScreen(Img, "hierarchy_paircompare_result.png", &F);
}

}  // namespace
