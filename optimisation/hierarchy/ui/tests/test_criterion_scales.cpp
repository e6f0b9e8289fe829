// The criterion and scale dialogs: scales added on free functionals, one
// set to a membership function over a range, one to the functional's value
// with its sign changed, a bad range refused; the file written afterwards
// holds exactly these scales.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "analysis/statistics/Functionals.h"
#include "optimisation/hierarchy/ui/newahp_FormAutomaticCriterion.h"
#include "optimisation/hierarchy/ui/tests/HierarchyUiTestSupport.h"
#include "platform/ui/tests/RealEvents.h"
#include "sim/solvers/ui/RadioGroup.h"

namespace {

// Edits the scales of one criterion through its dialog and checks the dialog, the scale list
// behind it and the text the hierarchy writes. The fixture registers functionals in the shared
// list and builds a hierarchy with one leaf; each test hands that leaf's scale list to the dialog,
// which changes it directly. Two tests call the form's handlers on a dialog that is not shown. The
// other two start EditCriterion, which blocks, so their steps are queued on a timer beforehand and
// run inside the dialog's own event loop.
void PeakProc(const double*, const double*, int32_t, double* R, uint8_t* S) {
  *R = 1;
  *S = 1;
}
void SpanProc(const double*, const double*, int32_t, double* R, uint8_t* S) {
  *R = 2;
  *S = 1;
}

class CriterionScales : public HierarchyUiTest {
 protected:
  void SetUp() override {
    HierarchyUiTest::SetUp();
    TFunctionalList& F = FunctionalList();
    // SetUp runs before each test while the functional list outlives them, so a name is added just
    // when IndexOf does not find it. The list may hold other functionals too, which is why the
    // tests read names by index. "Peak" gets PeakProc, "Span" and "Tail" get SpanProc.
    for (const char* N : {"Peak", "Span", "Tail"})
      if (F.IndexOf(N) < 0) F.Add(N, N[0] == 'P' ? &PeakProc : &SpanProc, "test");
  }
  // The hierarchy: the goal over one automatic leaf "Sway".
  static void Build(TnewAHPHierarchy& H) {
    Add(H, 1, "Sway", {H.Root()});
    // The tests look up the scale list of "Sway" in expert 0 right after Build, so the opinions
    // are brought in step with the new node here.
    H.SyncExpertOpinions();
  }
};

TEST_F(CriterionScales, ScalesEditedAndWritten) {
  TnewAHPHierarchy H;
  Build(H);
  TnewScaleList* L = H.Experts(0)->FindScaleList("Sway");
  ASSERT_NE(L, nullptr);
  TNewFormAutoCriterion F;
  // The list belongs to the hierarchy's expert and is set before Init, which reads the caption and
  // the scales from it.
  F.ScaleList = L;
  F.Init();
  EXPECT_EQ(F.windowTitle().toStdString(), "Sway");
  EXPECT_EQ(F.CurrentIndex, -1);
  // The form is not shown here, so isVisible would be false for all its controls; isHidden still
  // tells what the form itself hid.
  EXPECT_FALSE(F.LabelNoScale->isHidden());

  // Every loaded functional but those of the scales is offered.
  const TFunctionalList& Loaded = FunctionalList();
  // Each call takes the first functional still free: Names(0), then Names(1). The second scale
  // also changes the first row's text, as the shares are equal: 100 / 2 = 50.0%.
  F.btnAddFunctionalClick();
  F.btnAddFunctionalClick();
  ASSERT_EQ(L->Count(), 2);
  EXPECT_TRUE(F.Changed);
  EXPECT_EQ(F.CurrentIndex, 1);
  EXPECT_EQ(F.ListView->item(0)->text().toStdString(), Loaded.Names(0) + " - 50.0%");
  TNewFormScale* E1 = F.Editor(1);
  ASSERT_NE(E1, nullptr);
  EXPECT_TRUE(F.LabelNoScale->isHidden());
  // The editor leaves out the other scale's functional but keeps its own: with three loaded, the
  // box offers two.
  EXPECT_EQ(E1->cbFunctionals->count(), Loaded.Count() - 1);
  EXPECT_EQ(E1->cbFunctionals->currentText().toStdString(), Loaded.Names(1));

  // Scale 1 moved to "Tail" (the first scale's functional is not offered),
  // mode 0 with the sign changed.
  const std::string First = Loaded.Names(0);
  EXPECT_EQ(E1->cbFunctionals->findText(QString::fromStdString(First)), -1);
  E1->cbFunctionals->setCurrentText("Tail");
  // setCurrentText does not emit the activated signal that a user's pick does; calling the handler
  // brings the choice to the scale in either case.
  E1->cbFunctionalsChange();
  EXPECT_EQ(L->Items(1)->FunctionalName(), "Tail");
  EXPECT_EQ(F.ListView->item(1)->text().toStdString(), "Tail - 50.0%");
  E1->rgEstimationMode->Item(0)->click();
  EXPECT_TRUE(E1->gbLimits->isHidden());
  EXPECT_TRUE(E1->gbFunctionType->isHidden());
  EXPECT_FALSE(E1->PanelFunctinonalParameter->isHidden());
  E1->chkChangeSign->click();
  EXPECT_TRUE(L->Items(1)->ChangeSign());

  // Scale 0: mode 1 over 2..8 with function 4.
  ASSERT_TRUE(F.SelectRow(0));
  TNewFormScale* E0 = F.Editor(0);
  ASSERT_NE(E0, nullptr);
  // A new scale starts in mode 1 with the first function button down.
  EXPECT_EQ(E0->rgEstimationMode->ItemIndex(), 1);
  EXPECT_TRUE(E0->PanelFunctinonalParameter->isHidden());
  EXPECT_TRUE(E0->btnF[0]->isChecked());
  // The buttons count from 0 and Kind from 1, so btnF[3] gives Kind 4. The loop then checks that
  // the other eight are up.
  E0->btnF[3]->click();
  EXPECT_EQ(L->Items(0)->EstimationFunction()->Kind, 4);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(E0->btnF[i]->isChecked(), i == 3) << i;
  E0->CalcEditA->setText("2");
  E0->CalcEditB->setText("8");
  // setText alone does not end the editing of a field; leaving the row makes the form take both
  // limits, and SelectRow tells whether it could.
  ASSERT_TRUE(F.SelectRow(1));
  EXPECT_EQ(L->Items(0)->A(), 2);
  EXPECT_EQ(L->Items(0)->B(), 8);

  // A range of 5..5 keeps the old range, the row and the dialog.
  ASSERT_TRUE(F.SelectRow(0));
  E0->CalcEditA->setText("5");
  E0->CalcEditB->setText("5");
  EXPECT_FALSE(F.SelectRow(1));
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(TextBadRange)});
  EXPECT_EQ(F.CurrentIndex, 0);
  F.ListView->setCurrentRow(1);  // as a click on the row
  EXPECT_EQ(F.ListView->currentRow(), 0);
  F.btnCloseClick();
  // Rejected is also the result of a dialog that has not finished, so this shows that the refused
  // close did not accept it.
  EXPECT_EQ(F.result(), QDialog::Rejected);
  // Reading Boxes empties it: the first refusal's message was taken above, and these two come from
  // the row change and from the close.
  EXPECT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(L->Items(0)->A(), 2);
  // The scale kept 2..8 while the fields still hold 5 and 5; this makes them agree again.
  E0->CalcEditA->setText("2");
  E0->CalcEditB->setText("8");

  // The file holds exactly these scales: as written from a hierarchy built
  // directly with them.
  TnewAHPHierarchy Direct;
  Build(Direct);
  // The order of the two calls matters, as the texts are compared whole. The limits of "Tail" were
  // not edited in the dialog, so 0 and 1 here must write the same as a new scale's own range.
  Scale(Direct, "Sway", First, 4, 2, 8);
  Scale(Direct, "Sway", "Tail", 0, 0, 1, true);
  TStrings Written, Expected;
  H.SaveToStrings(Written);
  Direct.SaveToStrings(Expected);
  EXPECT_EQ(Written, Expected);
}

// Three scales of 33.3% each; deleting the selected one leaves two of 50.0%
// and docks the first one's editor; no free functional: text 20430.
TEST_F(CriterionScales, DeletingAndNoFreeFunctional) {
  TnewAHPHierarchy H;
  Build(H);
  TnewScaleList* L = H.Experts(0)->FindScaleList("Sway");
  const TFunctionalList& Loaded = FunctionalList();
  while (L->Count() < Loaded.Count() && L->Count() < 3) L->AddScale();
  ASSERT_GE(L->Count(), 2);
  TNewFormAutoCriterion F;
  F.ScaleList = L;
  F.Init();
  // With scales present Init selects the first one, where an empty list gives -1.
  EXPECT_EQ(F.CurrentIndex, 0);
  const int32_t N = L->Count();
  F.SelectRow(N - 1);
  F.btnDeleteFunctionalClick();
  EXPECT_EQ(L->Count(), N - 1);
  EXPECT_EQ(F.ListView->count(), N - 1);
  EXPECT_EQ(F.CurrentIndex, 0);
  // With N = 3 two scales remain at 50.0% each; with N = 2 the one left has 100.0%.
  const std::string Share = N - 1 == 2 ? " - 50.0%" : " - 100.0%";
  EXPECT_EQ(F.ListView->item(0)->text().toStdString(), L->Items(0)->FunctionalName() + Share);
  while (L->Count() < Loaded.Count()) L->AddScale();
  // The scales were added to the list behind the dialog's back, so its rows are rebuilt before the
  // button is tried.
  F.RefreshList();
  // Drops earlier messages, so that the next check sees just the refusal.
  Boxes();
  F.btnAddFunctionalClick();
  EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(TextNoFreeFunctional)});
  EXPECT_EQ(L->Count(), Loaded.Count());
}

// The criterion dialog through the scale list's EditCriterion: closed with
// a valid range, the changed flag answers.
TEST_F(CriterionScales, EditCriterionRunsTheDialog) {
  TnewAHPHierarchy H;
  Build(H);
  ScopedDialogHooks Hooks;
  TnewScaleList* L = H.Experts(0)->FindScaleList("Sway");
  QTimer::singleShot(0, [&] {
    auto* F = ModalOf<TNewFormAutoCriterion>();
    ASSERT_NE(F, nullptr);
    // A failed ASSERT leaves the lambda but not the dialog, and EditCriterion would then go on
    // waiting; the guard is there for such an early exit.
    RejectIfOpen Guard(F);
    F->btnAddFunctionalClick();
    F->btnCloseClick();
  });
  EXPECT_TRUE(L->EditCriterion());
  EXPECT_EQ(L->Count(), 1);
}

// The criterion dialog as the editor opens it (EditCriterion), driven by
// clicks and keys only: one row per control, each checking the list, the
// docked scale dialog or the scale.
TEST_F(CriterionScales, DialogTakesClicksAndKeys) {
  TnewAHPHierarchy H;
  Build(H);
  ScopedDialogHooks Hooks;
  TnewScaleList* L = H.Experts(0)->FindScaleList("Sway");
  auto Click = [](QWidget* W) { ClickControl(W); };
  auto ClickRow = [](QListWidget* List, int Row) {
    // visualItemRect answers in the viewport's coordinates, so the click is sent to the viewport
    // and not to the list itself.
    QTest::mouseClick(List->viewport(), Qt::LeftButton, Qt::NoModifier,
                      List->visualItemRect(List->item(Row)).center());
  };
  auto Type = [](QLineEdit* E, const char* Text) {
    E->setFocus();
    // The old text is selected so that the keys replace it; Return then ends the editing, which
    // plain typing would not.
    E->selectAll();
    QTest::keyClicks(E, Text);
    QTest::keyClick(E, Qt::Key_Return);
  };
  auto Captions = [](QListWidget* List) {
    std::vector<std::string> C;
    for (int i = 0; i < List->count(); ++i) C.push_back(List->item(i)->text().toStdString());
    return C;
  };
  struct TRow {
    const char* What;
    std::function<void(TNewFormAutoCriterion&)> Act, Check;
  };
  auto Scale = [&](int i) { return L->Items(i); };
  // Kept by name, because deleting the first scale moves this one from index 1 to 0.
  std::string Second;  // the functional of the second scale
  // The rows build on one another: each starts from the state the previous one left, so they
  // cannot be reordered or run singly.
  const std::vector<TRow> Rows = {
      {"\"Добавить функционал\"", [&](TNewFormAutoCriterion& F) { Click(F.btnAddFunctional); },
       [&](TNewFormAutoCriterion& F) {
         EXPECT_EQ(Captions(F.ListView),
                   std::vector<std::string>{Scale(0)->FunctionalName() + " - 100.0%"});
         ASSERT_NE(F.Editor(0), nullptr);
         EXPECT_TRUE(F.PanelRight->isAncestorOf(F.Editor(0)->PanelMain));
       }},
      {"\"Добавить функционал\" again: the new scale docked",
       [&](TNewFormAutoCriterion& F) { Click(F.btnAddFunctional); },
       [&](TNewFormAutoCriterion& F) {
         EXPECT_EQ(Captions(F.ListView),
                   (std::vector<std::string>{Scale(0)->FunctionalName() + " - 50.0%",
                                             Scale(1)->FunctionalName() + " - 50.0%"}));
         Second = Scale(1)->FunctionalName();
         EXPECT_EQ(F.CurrentIndex, 1);
       }},
      {"the function button 4", [&](TNewFormAutoCriterion& F) { Click(F.Editor(1)->btnF[3]); },
       [&](TNewFormAutoCriterion& F) {
         EXPECT_EQ(Scale(1)->EstimationFunction()->Kind, 4);
         for (int k = 0; k < 9; ++k) EXPECT_EQ(F.Editor(1)->btnF[k]->isChecked(), k == 3) << k;
       }},
      {"\"Непосредственно по значению функционала\"",
       [&](TNewFormAutoCriterion& F) { Click(F.Editor(1)->rgEstimationMode->Item(0)); },
       [&](TNewFormAutoCriterion& F) {
         EXPECT_EQ(Scale(1)->EstimationMode(), 0);
         EXPECT_FALSE(F.Editor(1)->gbLimits->isVisible());
         EXPECT_FALSE(F.Editor(1)->gbFunctionType->isVisible());
         EXPECT_TRUE(F.Editor(1)->chkChangeSign->isVisible());
       }},
      {"\"Менять знак\"", [&](TNewFormAutoCriterion& F) { Click(F.Editor(1)->chkChangeSign); },
       [&](TNewFormAutoCriterion&) { EXPECT_TRUE(Scale(1)->ChangeSign()); }},
      {"\"При помощи функции принадлежности\", the range 5 to 5",
       [&](TNewFormAutoCriterion& F) {
         Click(F.Editor(1)->rgEstimationMode->Item(1));
         Boxes();
         // B goes first: 0..5 is valid and is stored. Then 5 for A would make 5..5, which is
         // refused, so there is one message and the scale stays at 0..5.
         Type(F.Editor(1)->CalcEditB, "5");
         Type(F.Editor(1)->CalcEditA, "5");
       },
       [&](TNewFormAutoCriterion& F) {
         EXPECT_EQ(Scale(1)->EstimationMode(), 1);
         EXPECT_TRUE(F.Editor(1)->gbLimits->isVisible());
         EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(20082)});
         EXPECT_EQ(Scale(1)->A(), 0);
         EXPECT_EQ(Scale(1)->B(), 5);
       }},
      {"the other row refused while the range is bad",
       [&](TNewFormAutoCriterion& F) { ClickRow(F.ListView, 0); },
       [&](TNewFormAutoCriterion& F) {
         EXPECT_EQ(F.CurrentIndex, 1);
         EXPECT_EQ(F.ListView->currentRow(), 1);
         EXPECT_EQ(Boxes(), std::vector<std::string>{LoadString(20082)});
       }},
      {"the range 5 to 10, then the other row",
       [&](TNewFormAutoCriterion& F) {
         // Field A still shows the refused 5, so changing B alone gives 5..10 and both limits are
         // stored.
         Type(F.Editor(1)->CalcEditB, "10");
         ClickRow(F.ListView, 0);
       },
       [&](TNewFormAutoCriterion& F) {
         EXPECT_EQ(Scale(1)->A(), 5);
         EXPECT_EQ(Scale(1)->B(), 10);
         EXPECT_EQ(F.CurrentIndex, 0);
         EXPECT_TRUE(Boxes().empty());
       }},
      {"\"Удалить функционал\" on the first row",
       [&](TNewFormAutoCriterion& F) { Click(F.btnDeleteFunctional); },
       [&](TNewFormAutoCriterion& F) {
         EXPECT_EQ(Captions(F.ListView), std::vector<std::string>{Second + " - 100.0%"});
         EXPECT_EQ(L->Count(), 1);
       }}};
  // Tells a dialog that was really driven from one whose timer step never reached it.
  bool Shown = false;
  QTimer::singleShot(0, [&] {
    auto* F = ModalOf<TNewFormAutoCriterion>();
    ASSERT_NE(F, nullptr);
    RejectIfOpen Guard(F);
    Shown = true;
    for (const TRow& R : Rows) {
      SCOPED_TRACE(R.What);
      R.Act(*F);
      // Lets work queued by the action finish before its effects are checked.
      QApplication::processEvents();
      R.Check(*F);
    }
    Click(F->btnClose);
  });
  EXPECT_TRUE(L->EditCriterion());
  EXPECT_TRUE(Shown);
  ASSERT_EQ(L->Count(), 1);
  EXPECT_EQ(L->Items(0)->FunctionalName(), Second);
}

}  // namespace
