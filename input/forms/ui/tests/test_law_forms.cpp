// The time-function form and the force-law forms over a copy of
// all_families: edits through the handlers written to input.dat and read
// back into the forms, refusals that leave the file as it was, and the plots
// of a table function and of a points law against values computed here.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListWidgetItem>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QString>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include "foundation/ui/tests/ScreenShots.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "graphs/curves/Continuum.h"
#include "graphs/curves/Curve.h"
#include "graphs/curves/ui/PlotWin.h"
#include "graphs/curves/ui/PntsInsp.h"
#include "graphs/plot/ui/VXVarGraphs.h"
#include "input/forms/ui/BFLFrm.h"
#include "input/forms/ui/BFrcLawFrms.h"
#include "input/forms/ui/BFrcPt.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/forms/ui/LawForms.h"
#include "input/forms/ui/TimeFrm.h"
#include "input/forms/ui/tests/ModelWindowFixture.h"
#include "input/model_ext/ModelWindows.h"
#include "model/BipolarForces.h"
#include "model/ElementaryTransforms.h"
#include "model/ForceLawLists.h"
#include "model/Joints.h"
#include "model/ModelServices.h"
#include "model/PointForceLaws.h"
#include "model/Points.h"
#include "model/TimeFunctions.h"
#include "model/VXObject.h"
#include "platform/Beep.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"

namespace fs = std::filesystem;

namespace {

// The owner of a law form: counts the changes its detail form reports.
class TProbeForm : public TDataForm {
 public:
  using TDataForm::TDataForm;
  // Counts the calls of SetModified, with true or false alike, so a test can tell one report from
  // two where a plain modified flag would look the same.
  int Changes = 0;
  void SetModified(bool Value) override {
    ++Changes;
    TDataForm::SetModified(Value);
  }
};

std::string TextLawForms(const QLineEdit* E) { return E->text().toStdString(); }

}  // namespace

// Each test starts with a fresh copy of the example opened in a model window, and with an owner
// form whose counter stands at zero. Reopen replaces both the model and the owner, so a pointer to
// a form, a law or a joint taken before it must be fetched again afterwards.
class LawFormTest : public TModelWindowFixture {
 protected:
  void SetUp() override {
    TModelWindowFixture::SetUp();
    PlaceExample("all_families");
    Open();
    // Taken after opening and before the first edit, so the lines SaveAndDiff returns later come
    // from what the test did.
    SaveBaseline();
  }
  void Open() {
    OpenModelWindow("Joints");
    // A new owner for each opening restarts Changes at 0. Tests that reopen rely on this when they
    // check that loading a form reports nothing.
    Owner = new TProbeForm(Window);
  }
  void Close() {
    // Owner was built on Window, so it is deleted while the window still exists. The pointer is
    // then cleared, which makes a second Close harmless for it, since deleting null does nothing.
    delete Owner;
    Owner = nullptr;
    CloseModelWindow();
  }
  // Saves, closes and opens the model again from its file.
  void Reopen() {
    // A failed assertion leaves this helper alone, not the test that called it: the old model then
    // stays open and the test body runs on with it.
    ASSERT_TRUE(Model->SaveModel());
    Close();
    Open();
  }
  void TearDown() override {
    Close();
    TModelWindowFixture::TearDown();
  }
  // Looks the force up by name on each call instead of keeping a pointer, so it still finds the
  // right object after Reopen has loaded a new model.
  TBFrc* Support() { return Named<TBFrc>(Model->BFrcs, "support"); }
  // Gives null both when no joint is called slide and when its data is of another joint type.
  T1dofJoint* Slide() {
    auto* J = Named<TJoint>(Model->Joints, "slide");
    return J != nullptr ? dynamic_cast<T1dofJoint*>(J->Data.get()) : nullptr;
  }
  // Types Text into the edit as the user does: enter, change, leave.
  void Type(TDataForm* F, QLineEdit* E, const std::string& T,
            void (TDataForm::*Exit)(QObject*) = &TDataForm::edConstExprExit) {
    F->edExprEnter(E);
    E->setText(QString::fromStdString(T));
    (F->*Exit)(E);
  }
  // The bipolar force's law of a new kind, shown in its detail form.
  template <class F>
  F* ShowSupportLaw(int32_t Kind) {
    // The kind is set before the law is fetched, because the form must be given the law object
    // that belongs to this kind. If the force already has the kind, its present law is kept, so
    // after Reopen this also shows what was read from the file.
    Support()->SetKind(Kind);
    auto* Form =
        dynamic_cast<F*>(CreateLawForm(Kind, Owner, Owner->PanelData, Support()->Law.get()));
    // A mismatch between the kind and the form type gives null from the cast. EXPECT is used
    // because an ASSERT can't stand in a function that returns a value.
    EXPECT_NE(Form, nullptr);
    return Form;
  }
  // A driven slide joint whose time function is shown in a new time form.
  TTimeForm* ShowSlideFunction() {
    // The joint must be driven and its function set to a table first, since GetTimeFunction below
    // supplies the object that the form shows.
    Slide()->SetDriven(true);
    Slide()->SetFunctionType(TTimeFunction::tfSchedule);
    auto* F = new TTimeForm(Owner);
    // With Loading set, filling the controls is not reported as an edit. The tests check this by
    // expecting Owner->Changes to be 0 right after the form is filled.
    F->Loading = true;
    F->SetTimeFunction(Slide()->GetTimeFunction());
    F->Loading = false;
    return F;
  }
  TProbeForm* Owner = nullptr;
};

// ---------------------------------------------------------------------------
// Time function

TEST_F(LawFormTest, TableRowsAreAddedDeletedAndInsertedAsTheMenuSays) {
  TTimeForm* F = ShowSlideFunction();
  EXPECT_EQ(Owner->Changes, 0);
  // A new table has two rows, with the time in column 0 and the value in column 1: y = t up to
  // time 1, then y = 1 up to time 2.
  ASSERT_EQ(F->StringGrid->rowCount(), 2);
  EXPECT_EQ(F->StringGrid->item(0, 0)->text(), "1");
  EXPECT_EQ(F->StringGrid->item(0, 1)->text(), "t");
  EXPECT_EQ(F->StringGrid->item(1, 0)->text(), "2");
  EXPECT_EQ(F->StringGrid->item(1, 1)->text(), "1");
  EXPECT_FALSE(F->StringGrid->isHidden());
  EXPECT_TRUE(F->PanelForTExpression->isHidden());
  // The menu's enabled state is worked out when it pops up, so the handler is called before each
  // check. With two rows deleting is disabled, with four it is enabled.
  F->PopupMenuPopup();
  EXPECT_FALSE(F->miDeleteLine->isEnabled());
  // Code 0 appends a row, 1 deletes the current row and 2 inserts an empty one before it. The time
  // of an appended row is the text of the last time with "+1" added, not a computed number: "2"
  // gives "2+1", and that gives "2+1+1". Its value stays empty.
  F->AddDeleteLine(0);
  F->AddDeleteLine(0);
  TTimeFunction* T = Slide()->GetTimeFunction();
  EXPECT_EQ(T->ScheduleTimes, (std::vector<std::string>{"1", "2", "2+1", "2+1+1"}));
  EXPECT_EQ(T->ScheduleValues, (std::vector<std::string>{"t", "1", "", ""}));
  EXPECT_EQ(F->StringGrid->rowCount(), 4);
  EXPECT_EQ(Owner->Changes, 2);
  F->PopupMenuPopup();
  EXPECT_TRUE(F->miDeleteLine->isEnabled());
  // Delete the second row, insert an empty one before the first.
  F->StringGrid->setCurrentCell(1, 0);
  // Removes the row of time "2". The later rows keep their texts, so "2+1" remains although the
  // row it was derived from is gone.
  F->AddDeleteLine(1);
  F->StringGrid->setCurrentCell(0, 0);
  F->AddDeleteLine(2);
  EXPECT_EQ(T->ScheduleTimes, (std::vector<std::string>{"", "1", "2+1", "2+1+1"}));
  EXPECT_EQ(T->ScheduleValues, (std::vector<std::string>{"", "t", "", ""}));
  // Without a current row delete and insert change nothing.
  F->StringGrid->setCurrentCell(-1, -1);
  // Remembered because the calls below must leave the counter alone as well as the rows: a command
  // that does nothing must not mark the model as changed.
  const int Before = Owner->Changes;
  F->AddDeleteLine(1);
  F->AddDeleteLine(2);
  EXPECT_EQ(T->ScheduleTimes.size(), 4u);
  EXPECT_EQ(Owner->Changes, Before);
  // A table without rows (read from a description) starts as a new one.
  T->ScheduleTimes.clear();
  T->ScheduleValues.clear();
  // The vectors were emptied behind the form's back, so the grid has to be filled again before the
  // next command works on it.
  F->ShowFunction();
  F->AddDeleteLine(0);
  // With no last row to build on, the new row gets time "1" and value "t", the same as the first
  // row of a new table.
  EXPECT_EQ(T->ScheduleTimes, (std::vector<std::string>{"1"}));
  EXPECT_EQ(T->ScheduleValues, (std::vector<std::string>{"t"}));
}

TEST_F(LawFormTest, EditedTableIsWrittenAndShownAgainAfterReading) {
  TTimeForm* F = ShowSlideFunction();
  // Changing an item's text makes the grid send its change signal, so each setText on a cell is a
  // complete edit with its check and needs no enter or exit call.
  F->StringGrid->item(1, 1)->setText("k/1000");
  F->StringGrid->item(1, 0)->setText("2.5");
  // A cell that fails its check is neither stored nor left.
  F->StringGrid->item(0, 1)->setText("sin(");
  EXPECT_FALSE(MessageTexts().empty());
  EXPECT_EQ(F->StringGrid->currentRow(), 0);
  EXPECT_EQ(F->StringGrid->currentColumn(), 1);
  // Puts a valid text back in the refused cell, so the grid and the stored table agree again
  // before saving.
  F->StringGrid->item(0, 1)->setText("t");
  const auto Diff = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Diff, "with jnt1dof; tfunc = true;")) << ::testing::PrintToString(Diff);
  // The keyword is spelt this way in input.dat; the check has to follow the written text.
  EXPECT_TRUE(AnyLineHas(Diff, "functiontype=shedule;"));
  EXPECT_TRUE(AnyLineHas(Diff, "1, t,"));
  EXPECT_TRUE(AnyLineHas(Diff, "2.5, k/1000,"));
  EXPECT_TRUE(Model->IsChanged || Owner->Changes > 0);
  Reopen();
  auto* G = new TTimeForm(Owner);
  G->Loading = true;
  G->SetTimeFunction(Slide()->GetTimeFunction());
  G->Loading = false;
  ASSERT_EQ(G->StringGrid->rowCount(), 2);
  EXPECT_EQ(G->StringGrid->item(1, 0)->text(), "2.5");
  EXPECT_EQ(G->StringGrid->item(1, 1)->text(), "k/1000");
  // The button ids are 0 for an expression, 1 for an outside function, 2 for a table and 3 for a
  // file.
  EXPECT_EQ(G->TFunctionTypeButtons->checkedId(), 2);
}

TEST_F(LawFormTest, ExpressionNameAndFileKindsAreStoredAndReadBack) {
  TTimeForm* F = ShowSlideFunction();
  TTimeFunction* T = Slide()->GetTimeFunction();
  // Switching to "Файл" shows only the file panel and reports one change.
  F->rgTFunctionTypeClick(3);
  EXPECT_EQ(Owner->Changes, 1);
  EXPECT_EQ(T->Kind, TTimeFunction::tfFile);
  EXPECT_FALSE(F->PanelForFileName->isHidden());
  EXPECT_TRUE(F->StringGrid->isHidden());
  EXPECT_TRUE(F->PanelForTExpression->isHidden());
  EXPECT_TRUE(F->PanelForFunctionName->isHidden());
  // A file of another folder keeps only its name, and the change counts.
  Model->SetChanged(false);
  F->FilenameEditAfterDialog((Dir / "elsewhere" / "lift.txt").string());
  EXPECT_EQ(TextLawForms(F->FilenameEdit), "lift.txt");
  EXPECT_EQ(T->FileName, "lift.txt");
  EXPECT_TRUE(Model->IsChanged);
  EXPECT_EQ(Owner->Changes, 2);
  EXPECT_TRUE(AnyLineHas(SaveAndDiff(), "function=lift.txt;"));
  Reopen();
  // Loading a file function reports nothing.
  auto* G = new TTimeForm(Owner);
  G->Loading = true;
  G->SetTimeFunction(Slide()->GetTimeFunction());
  G->Loading = false;
  // The counter belongs to the owner made by Reopen, so 0 means that showing the file function
  // made no report at all.
  EXPECT_EQ(Owner->Changes, 0);
  EXPECT_EQ(TextLawForms(G->FilenameEdit), "lift.txt");
  EXPECT_FALSE(G->PanelForFileName->isHidden());
  // An outside function: blanks dropped, another case of the same name
  // stores nothing.
  T = Slide()->GetTimeFunction();
  G->rgTFunctionTypeClick(1);
  Type(G, G->edFunctionName, "  Alpha ", &TDataForm::edFunctionNameExit);
  EXPECT_EQ(T->FunctionName, "Alpha");
  // Names are compared without regard to case: "alpha" against the stored "Alpha" counts as the
  // same name, so neither the text nor the counter may move.
  const int Before = Owner->Changes;
  Type(G, G->edFunctionName, "alpha", &TDataForm::edFunctionNameExit);
  EXPECT_EQ(T->FunctionName, "Alpha");
  EXPECT_EQ(Owner->Changes, Before);
  // A reserved word is refused with text 212.
  Type(G, G->edFunctionName, "begin", &TDataForm::edFunctionNameExit);
  EXPECT_EQ(T->FunctionName, "Alpha");
  EXPECT_TRUE(AnyLineHas(MessageTexts(), "begin"));
  // An expression of t; a failing one is not stored.
  G->rgTFunctionTypeClick(0);
  Type(G, G->edTimeFunction, "0.1*sin(t)", &TDataForm::edTFuncExit);
  // The valid text is typed first so that the refusal can be seen: after the broken one the law
  // must still hold "0.1*sin(t)".
  Type(G, G->edTimeFunction, "0.1*sin(", &TDataForm::edTFuncExit);
  EXPECT_EQ(T->Expression, "0.1*sin(t)");
  EXPECT_FALSE(MessageTexts().empty());
  Reopen();
  auto* H = new TTimeForm(Owner);
  H->Loading = true;
  H->SetTimeFunction(Slide()->GetTimeFunction());
  H->Loading = false;
  EXPECT_EQ(TextLawForms(H->edTimeFunction), "0.1*sin(t)");
  EXPECT_EQ(H->TFunctionTypeButtons->checkedId(), 0);
}

TEST_F(LawFormTest, TablePlotHoldsOneCurveOf101PointsPerRow) {
  TTimeForm* F = ShowSlideFunction();
  TVXVarGraphs* Shown = nullptr;
  int Rows = 0;
  std::vector<std::vector<float>> X, Y;
  std::vector<TColor> Colors;
  // The plot window is shown through a replaceable function. The test swaps in its own, which
  // reads the curves and returns at once, so no modal window waits for a user.
  const auto Saved = ShowPlotWindowModal;
  ShowPlotWindowModal = [&](TVXVarGraphs* W) {
    Shown = W;
    Rows = W->VariableCount();
    for (int i = 0; i < Rows; ++i) {
      TCustomGraphVar* V = W->GetVariable(i);
      // The points are copied out while the window is still there. After the call Shown is
      // compared with null and never followed.
      X.emplace_back(V->XValues().begin(), V->XValues().end());
      Y.emplace_back(V->YValues().begin(), V->YValues().end());
      Colors.push_back(V->GetColor());
    }
  };
  F->miShowPlotClick();
  // Put back before the first assertion that could leave the test, because the replacement refers
  // to local variables of this test.
  ShowPlotWindowModal = Saved;
  ASSERT_NE(Shown, nullptr);
  ASSERT_EQ(Rows, 2);
  EXPECT_EQ(Colors, (std::vector<TColor>{0, 0xFF0000}));
  for (int r = 0; r < 2; ++r) {
    // Each row's interval is cut into 100 steps with both ends included, which makes 101 points.
    ASSERT_EQ(X[r].size(), 101u);
    for (int k = 0; k <= 100; ++k) {
      // A row's time is the end of its interval, and the first interval starts at 0, so row r
      // covers r to r + 1. For r = 1 and k = 50 this gives t = 1.5, where the curve must be 1.
      const double t = r + k / 100.0;
      // The curves hold floats. Near 2 their spacing is about 1e-7, so 1e-6 leaves room for
      // rounding but not for a wrong point.
      EXPECT_NEAR(X[r][k], t, 1e-6);
      // y = t on [0, 1], y = 1 on [1, 2].
      EXPECT_NEAR(Y[r][k], r == 0 ? t : 1.0, 1e-6);
    }
  }
}

// ---------------------------------------------------------------------------
// Force laws

TEST_F(LawFormTest, OwnerTableOffersTheKindsOfEachOwner) {
  const auto Joint = LawKindItems(TLawOwner::JointCoordinate);
  ASSERT_EQ(Joint.size(), 11u);
  EXPECT_EQ(Joint[0].Label, "(Нет)");
  EXPECT_EQ(Joint[6].Label, "Точки (числа)");
  // The place in the list is not the kind number: for a joint coordinate kind 9 stands at index
  // 10. An owner that doesn't offer a kind gives -1, as the list entry does below.
  EXPECT_EQ(LawKindItemIndex(TLawOwner::JointCoordinate, 9), 10);
  const auto List = LawKindItems(TLawOwner::ListEntry);
  ASSERT_EQ(List.size(), 9u);
  EXPECT_EQ(List[5].Label, "Поточечный (числа)");
  EXPECT_EQ(LawKindItemIndex(TLawOwner::ListEntry, 9), -1);
  EXPECT_EQ(LawKindItems(TLawOwner::DegreeOfFreedom).size(), 11u);
  EXPECT_EQ(LawKindItems(TLawOwner::BipolarForce).size(), 10u);
  // This kind has no detail form, so the factory returns null and a caller must be ready for that.
  EXPECT_EQ(CreateLawForm(ForceLaw::AutoCoupler, Owner, nullptr, nullptr), nullptr);
}

TEST_F(LawFormTest, LinearLawSwitchesItsArgumentAndCoefficient) {
  auto* F =
      dynamic_cast<TBFrcLinForm*>(CreateLawForm(0, Owner, Owner->PanelData, Support()->Law.get()));
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(Owner->Changes, 0);
  EXPECT_EQ(F->lbFrc->text().toStdString(), "F = - c*(x - x0)");
  EXPECT_FALSE(F->edX0->isHidden());
  EXPECT_EQ(TextLawForms(F->edC), "k");
  // Button 1 makes the law depend on v. The offset x0 has no meaning there, so its field is
  // hidden, but its value is kept and still written.
  F->rgForceTypeClick(1);
  EXPECT_EQ(F->lbFrc->text().toStdString(), "F = - c*v");
  EXPECT_TRUE(F->edX0->isHidden());
  EXPECT_EQ(Owner->Changes, 1);
  Type(F, F->edC, "2*k");
  // The same text again, and a failing one, store nothing.
  Type(F, F->edC, "2*k");
  Type(F, F->edC, "2*");
  // One report for the new argument and one for "2*k"; the repeated and the refused text add none.
  EXPECT_EQ(Owner->Changes, 2);
  // Called to empty the list of collected messages, which holds the refusal of "2*".
  MessageTexts();
  // The whole diff is compared, so a change to some other line of the file would fail the test
  // too. The carriage return at the end of each line belongs to the file's line ends.
  EXPECT_EQ(SaveAndDiff(), (std::vector<std::string>{"  ro1z=0.5; ro2z=0.1; argument=v; \r",
                                                     "  k=2*k; x0=0; \r"}));
  Reopen();
  auto* G =
      dynamic_cast<TBFrcLinForm*>(CreateLawForm(0, Owner, Owner->PanelData, Support()->Law.get()));
  EXPECT_EQ(G->lbFrc->text().toStdString(), "F = - c*v");
  EXPECT_TRUE(G->edX0->isHidden());
  EXPECT_EQ(TextLawForms(G->edC), "2*k");
  EXPECT_EQ(G->ForceTypeButtons->checkedId(), 1);
  G->rgForceTypeClick(0);
  EXPECT_EQ(G->lbFrc->text().toStdString(), "F = - c*(x - x0)");
  // In this law Argument is true for button 0, the coordinate. The points laws keep the button id
  // itself there.
  EXPECT_TRUE(dynamic_cast<TBFrcLinear*>(Support()->Law.get())->Argument);
}

TEST_F(LawFormTest, FrictionCommitRewritesTheShownFieldsButNotTheSlidingCoefficient) {
  auto* F = ShowSupportLaw<TBFrcFrictionForm>(ForceLaw::Friction);
  auto* L = dynamic_cast<TBFrcFriction*>(Support()->Law.get());
  L->ffr = "0.3";
  L->n = "50";
  // The law was changed directly after its form was built, so the form is loaded again, and
  // quietly, to keep the counter at 0.
  F->LoadQuietly(L);
  EXPECT_TRUE(F->edFriction->isHidden());
  EXPECT_EQ(TextLawForms(F->edF0), "50");
  // Changed on screen without a commit of its own; the cStiff commit takes it.
  F->edF0->setText("60");
  F->edFriction->setText("0.9");
  // Leaving one field commits the shown fields together: n takes 60 from the screen along with the
  // new stiffness. The 0.9 sits in a hidden field and must not reach ffr, which stays 0.3.
  Type(F, F->edCStiff, "5e5");
  EXPECT_EQ(L->n, "60");
  EXPECT_EQ(L->c, "5e5");
  EXPECT_EQ(L->ffr0, "1.2");
  EXPECT_EQ(L->d, "1.0e4");
  EXPECT_EQ(L->ffr, "0.3");
  // Two values changed, but they came through one commit, so one report is right.
  EXPECT_EQ(Owner->Changes, 1);
  Reopen();
  // The law is taken without SetKind, which shows that the file itself carries the friction kind.
  auto* R = dynamic_cast<TBFrcFriction*>(Support()->Law.get());
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->n, "60");
  EXPECT_EQ(R->c, "5e5");
  EXPECT_EQ(R->ffr, "0.3");
}

// One row per law kind: the form's edits, then what the law holds after the
// file was written and read again, and what a new form shows of it.
TEST_F(LawFormTest, EachLawKindRoundTripsThroughInputDat) {
  // Edit works on the first form, CheckLaw gets the law read back from the file, and CheckForm
  // gets a new form built on that law. A value lost in writing thus shows apart from one the form
  // fails to display.
  struct TCase {
    int32_t Kind;
    std::function<void(TDataForm*)> Edit;
    std::function<void(TBasicElement*)> CheckLaw;
    std::function<void(TDataForm*)> CheckForm;
  };
  const std::vector<TCase> Cases = {
      {ForceLaw::ElastFriction,
       [&](TDataForm* D) {
         auto* F = dynamic_cast<TBFrcElastFrictionForm*>(D);
         EXPECT_TRUE(F->chkAutoInitials->isHidden());
         // Counts letters, not bytes, because left is applied before the conversion to UTF-8: 11 +
         // 1 + 12 + 1 + 10 = 35, the length of the expected phrase. The rest of the hint is not
         // compared.
         EXPECT_EQ(F->edCDiss->toolTip().left(35).toStdString(),
                   "Коэффициент параллельной диссипации");
         Type(F, F->edCDiss, "k*3");
         // The box is hidden in this form, yet its handler still sets the law's flag, and the flag
         // must survive the file.
         F->chkAutoInitialsClick(true);
       },
       [](TBasicElement* L) {
         auto* E = dynamic_cast<TBFrcElastFriction*>(L);
         ASSERT_NE(E, nullptr);
         EXPECT_EQ(E->d, "k*3");
         EXPECT_TRUE(E->AutoInitials);
       },
       [](TDataForm* D) {
         EXPECT_EQ(TextLawForms(dynamic_cast<TBFrcElastFrictionForm*>(D)->edCDiss), "k*3");
       }},
      {ForceLaw::ElastFriction2,
       [&](TDataForm* D) {
         auto* F = dynamic_cast<TBFrcElastFriction2Form*>(D);
         // The reverse of the plain friction form, which hides edFriction and uses edF0.
         EXPECT_TRUE(F->edF0->isHidden());
         EXPECT_FALSE(F->edFriction->isHidden());
         Type(F, F->edL0, "0.25");
         // A second commit in the same form; the check after reading makes sure it did not undo
         // the l0 stored just before.
         Type(F, F->edFriction, "0.15");
       },
       [](TBasicElement* L) {
         auto* E = dynamic_cast<TBFrcElastFriction2*>(L);
         ASSERT_NE(E, nullptr);
         EXPECT_EQ(E->l0, "0.25");
         EXPECT_EQ(E->ffr, "0.15");
       },
       [](TDataForm* D) {
         auto* F = dynamic_cast<TBFrcElastFriction2Form*>(D);
         EXPECT_EQ(TextLawForms(F->edL0), "0.25");
         EXPECT_EQ(TextLawForms(F->edFriction), "0.15");
       }},
      {ForceLaw::ElastPlast,
       [&](TDataForm* D) {
         auto* F = dynamic_cast<TBFrcElastPlastForm*>(D);
         Type(F, F->edCStiff, "2e5");
         Type(F, F->edCDissLinear, "300");
       },
       [](TBasicElement* L) {
         auto* E = dynamic_cast<TBElastPlast*>(L);
         ASSERT_NE(E, nullptr);
         EXPECT_EQ(E->c, "2e5");
         EXPECT_EQ(E->d, "300");
       },
       [](TDataForm* D) {
         EXPECT_EQ(TextLawForms(dynamic_cast<TBFrcElastPlastForm*>(D)->edCDissLinear), "300");
       }},
      {ForceLaw::Expression,
       [&](TDataForm* D) {
         auto* F = dynamic_cast<TBFrcExprForm*>(D);
         Type(F, F->edF, "-k*x - 10*v + t", &TDataForm::edBFrcExprExit);
         // A syntax error is refused.
         Type(F, F->edF, "-k*(x", &TDataForm::edBFrcExprExit);
         MessageTexts();
       },
       [](TBasicElement* L) {
         auto* E = dynamic_cast<TBFrcExpression*>(L);
         ASSERT_NE(E, nullptr);
         EXPECT_EQ(E->Expression, "-k*x - 10*v + t");
       },
       [](TDataForm* D) {
         EXPECT_EQ(TextLawForms(dynamic_cast<TBFrcExprForm*>(D)->edF), "-k*x - 10*v + t");
       }},
      {ForceLaw::External,
       [&](TDataForm* D) {
         auto* F = dynamic_cast<TbFrcExtForm*>(D);
         Type(F, F->edIdentifier, "bforce1", &TDataForm::edFunctionNameExit);
       },
       [](TBasicElement* L) {
         auto* E = dynamic_cast<TBFrcExternal*>(L);
         ASSERT_NE(E, nullptr);
         EXPECT_EQ(E->ForceName, "bforce1");
       },
       [](TDataForm* D) {
         EXPECT_EQ(TextLawForms(dynamic_cast<TbFrcExtForm*>(D)->edIdentifier), "bforce1");
       }},
  };
  for (const TCase& C : Cases) {
    // Names the law kind in the report of a failure, since all rows run through the same lines
    // below.
    SCOPED_TRACE(ForceLawName(C.Kind));
    // Each pass begins with the model the previous one saved, so this replaces the previous row's
    // law with a new one.
    Support()->SetKind(C.Kind);
    TDataForm* F = CreateLawForm(C.Kind, Owner, Owner->PanelData, Support()->Law.get());
    ASSERT_NE(F, nullptr);
    // Holds on each pass because the one before ended in Reopen, which made a new owner; it also
    // shows that building the form reports no change.
    EXPECT_EQ(Owner->Changes, 0);
    C.Edit(F);
    // The rows make different numbers of edits, so just the presence of a report is checked.
    EXPECT_GT(Owner->Changes, 0);
    const auto Diff = SaveAndDiff();
    EXPECT_TRUE(AnyLineHas(Diff, "type=" + ForceLawName(C.Kind) + ";"))
        << ::testing::PrintToString(Diff);
    Reopen();
    ASSERT_EQ(Support()->Kind, C.Kind);
    C.CheckLaw(Support()->Law.get());
    C.CheckForm(CreateLawForm(C.Kind, Owner, Owner->PanelData, Support()->Law.get()));
  }
}

TEST_F(LawFormTest, JointCoordinateLawIsEditedThroughTheSameTable) {
  T1dofJoint* J = Slide();
  J->SetForceLawType(ForceLaw::Linear);
  auto* F = dynamic_cast<TBFrcLinForm*>(
      CreateLawForm(J->GetForceLawType(), Owner, Owner->PanelData, J->GetForceLaw()));
  ASSERT_NE(F, nullptr);
  Type(F, F->edC, "k/2");
  Reopen();
  auto* L = dynamic_cast<TBFrcLinear*>(Slide()->GetForceLaw());
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(L->k, "k/2");
}

TEST_F(LawFormTest, PointsLawAddsEditsPlotsAndDeletesPoints) {
  int Beeps = 0;
  // The hook refers to the local counter, so the earlier one is kept and put back below before the
  // counter goes out of scope.
  const auto Hook = SetBeepHook([&] { ++Beeps; });
  auto* F = ShowSupportLaw<TBFrcPointsSymbForm>(ForceLaw::PointsSymb);
  auto* L = dynamic_cast<TBFrcPointsSymb*>(Support()->Law.get());
  EXPECT_EQ(F->PointStack->currentWidget(), F->NoPointsPanel);
  EXPECT_EQ(F->NoPointsPanel->text().toStdString(), "Нет точек");
  EXPECT_FALSE(F->btnVisualize->isEnabled());
  // The beep sounds only outside silent mode (no message box comes here).
  SetSilentMessageBoxes(false);
  // There is no point to delete, so the command answers with one beep and changes nothing.
  F->btnDeletePointClick();
  SetSilentMessageBoxes(true);
  SetBeepHook(Hook);
  EXPECT_EQ(Beeps, 1);
  F->btnAddPointClick();
  EXPECT_TRUE(F->btnVisualize->isEnabled());
  EXPECT_EQ(F->PointStack->currentWidget(), F->StringGrid);
  F->StringGrid->item(0, 0)->setText("0");
  F->StringGrid->item(0, 1)->setText("0");
  F->btnAddPointClick();
  F->StringGrid->item(1, 0)->setText("0.01");
  F->StringGrid->item(1, 1)->setText("k");
  F->StringGrid->setCurrentCell(1, 0);
  // Copies the current point, 0.01 and "k", as a third one. That is why the refused edit below
  // finds "0.01" still stored at index 2.
  F->btnCopyPointClick();
  ASSERT_EQ(L->Points.Count(), 3);
  // A failing cell keeps the grid on it and is not stored.
  F->StringGrid->item(2, 0)->setText("0.02+");
  EXPECT_EQ(F->StringGrid->currentRow(), 2);
  // Coordinates are counted from 1 here, so 1 is the grid's column 0.
  EXPECT_EQ(static_cast<TVX3DPoint*>(L->Points.Get(2))->GetCoordText(1), "0.01");
  MessageTexts();
  F->StringGrid->item(2, 0)->setText("0.02");
  F->RadioGroup1Click(1);
  EXPECT_EQ(L->Argument, 1);
  // The plot shows the evaluated points in list order.
  std::vector<float> X, Y;
  std::string Caption;
  const auto Saved = ShowPlotWindowModal;
  ShowPlotWindowModal = [&](TVXVarGraphs* W) {
    // A failure here leaves the replacement function only; X and Y then stay empty, and the
    // comparisons after the call fail as well.
    ASSERT_EQ(W->VariableCount(), 1);
    X.assign(W->GetVariable(0)->XValues().begin(), W->GetVariable(0)->XValues().end());
    Y.assign(W->GetVariable(0)->YValues().begin(), W->GetVariable(0)->YValues().end());
    Caption = W->GetVariable(0)->GetCaption();
  };
  F->btnVisualizeClick();
  ShowPlotWindowModal = Saved;
  EXPECT_EQ(X, (std::vector<float>{0, 0.01f, 0.02f}));
  // The texts are evaluated for the plot: "k" is 1000 in this model, and both the second point and
  // its copy hold it.
  EXPECT_EQ(Y, (std::vector<float>{0, 1000, 1000}));
  EXPECT_EQ(Caption, LoadString(475) + ": support");
  Reopen();
  auto* G = ShowSupportLaw<TBFrcPointsSymbForm>(ForceLaw::PointsSymb);
  (void)G;
  // SetKind of the same kind keeps the law read from the file.
  auto* R = dynamic_cast<TBFrcPointsSymb*>(Support()->Law.get());
  ASSERT_EQ(R->Points.Count(), 3);
  EXPECT_EQ(R->Argument, 1);
  ASSERT_EQ(G->StringGrid->rowCount(), 3);
  EXPECT_EQ(G->StringGrid->item(2, 0)->text(), "0.02");
  EXPECT_EQ(G->StringGrid->item(1, 1)->text(), "k");
  // Keypad minus with Ctrl deletes the selected point.
  G->StringGrid->setCurrentCell(0, 0);
  // The result true means that the grid took the key for itself.
  EXPECT_TRUE(G->PointGridKey(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier));
  // G was built on this same law object, so the deletion in the form shows here without another
  // commit: 3 points become 2.
  EXPECT_EQ(R->Points.Count(), 2);
}

TEST_F(LawFormTest, ListFormAsksBeforeReplacingALawAndCancelKeepsTheFile) {
  auto* W = dynamic_cast<TWFrc*>(Model->WFrcs.Element(0));
  ASSERT_NE(W, nullptr);
  auto* F = dynamic_cast<TBFrcListForm*>(
      CreateLawForm(ForceLaw::List, Owner, Owner->PanelData, W->WFrcData.get()));
  ASSERT_NE(F, nullptr);
  ASSERT_EQ(F->tcDataList->count(), 1);
  EXPECT_EQ(F->tcDataList->tabText(0), "soft");
  EXPECT_EQ(F->cbFrcType->currentIndex(), 0);
  EXPECT_NE(dynamic_cast<TBFrcLinForm*>(F->LawForm), nullptr);
  // Its own kind again asks nothing.
  F->cbFrcTypeChange(0);
  EXPECT_TRUE(TakeSilentMessages().empty());
  // Another kind, refused.
  QueueSilentAnswer(mrCancel);
  // The box is moved first, as a user's choice would do, so the check below proves that Cancel
  // moves it back from 7 to 0.
  F->cbFrcType->setCurrentIndex(7);
  F->cbFrcTypeChange(7);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{LoadString(720)}));
  EXPECT_EQ(F->cbFrcType->currentIndex(), 0);
  EXPECT_EQ(W->WFrcData->Entry(0)->LawType, ForceLaw::Linear);
  EXPECT_EQ(Owner->Changes, 0);
  EXPECT_TRUE(SaveAndDiff().empty());
  // Accepted: the law becomes an expression.
  QueueSilentAnswer(mrYes);
  F->cbFrcTypeChange(7);
  EXPECT_EQ(W->WFrcData->Entry(0)->LawType, ForceLaw::Expression);
  // The detail form was replaced along with the law, so it is fetched anew from LawForm.
  auto* E = dynamic_cast<TBFrcExprForm*>(F->LawForm);
  ASSERT_NE(E, nullptr);
  Type(E, E->edF, "-k*x", &TDataForm::edBFrcExprExit);
  // A new entry has no law: its kind is applied without a question.
  F->btnAddClick();
  ASSERT_EQ(W->WFrcData->Count(), 2);
  EXPECT_EQ(W->WFrcData->Entry(1)->GetName(), "sbFrc1");
  // Empties the collected messages first, so that the check after the change can prove that no
  // question was asked.
  TakeSilentMessages();
  // Works on the entry just added, since adding also selects it; index 1 gives friction.
  F->cbFrcTypeChange(1);
  EXPECT_TRUE(TakeSilentMessages().empty());
  EXPECT_NE(dynamic_cast<TBFrcFrictionForm*>(F->LawForm), nullptr);
  const auto Diff = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Diff, "type=expression;")) << ::testing::PrintToString(Diff);
  EXPECT_TRUE(AnyLineHas(Diff, "name=\"sbFrc1\"; type=frict;"));
  Reopen();
  W = dynamic_cast<TWFrc*>(Model->WFrcs.Element(0));
  ASSERT_EQ(W->WFrcData->Count(), 2);
  auto* G = dynamic_cast<TBFrcListForm*>(
      CreateLawForm(ForceLaw::List, Owner, Owner->PanelData, W->WFrcData.get()));
  EXPECT_EQ(G->cbFrcType->currentIndex(), 7);
  auto* GE = dynamic_cast<TBFrcExprForm*>(G->LawForm);
  ASSERT_NE(GE, nullptr);
  EXPECT_EQ(TextLawForms(GE->edF), "-k*x");
  // Loading showed the first entry; selecting the second must change both the kind box and the
  // detail form to friction.
  G->SelectElementAt(1);
  EXPECT_EQ(G->cbFrcType->currentIndex(), 1);
  EXPECT_NE(dynamic_cast<TBFrcFrictionForm*>(G->LawForm), nullptr);
}

TEST_F(LawFormTest, CurveLawShowsItsPointCountAndStoresItsMultiplier) {
  auto* F = ShowSupportLaw<TBFrcCurveForm>(ForceLaw::Points);
  auto* L = dynamic_cast<TBFrcPoints*>(Support()->Law.get());
  // A curve without points shows a text of its own instead of a count of zero.
  EXPECT_EQ(TextLawForms(F->ComboEdit1), LoadString(722));
  // The editor: set up as the form asks, adds three points and saves.
  int Prepared = 0;
  bool Save = true;
  // Stands in for the curve editor. It runs the form's own preparation on a plot window that is
  // never shown, checks the resulting settings, then returns true for saved or false for closed
  // without saving.
  SetEditInWindowHook([&](TContinuum& C, const TPlotWindowClass&,
                          const TPlotWindowPrepare& OnPrepare, QObject* Form) {
    TPlotWindow W;
    OnPrepare(Form, &W);
    EXPECT_EQ(W.AllowedKinds, 17);
    EXPECT_TRUE(W.FunctionOnly);
    EXPECT_FALSE(W.sbFunctionOnly->isEnabled());
    EXPECT_FALSE(W.EqualScales);
    EXPECT_TRUE(W.Inspector->gbParameters->isHidden());
    ++Prepared;
    // Save is captured by reference, so the test can switch the same hook to a cancelled editor
    // for its second call.
    if (!Save) return false;
    C.Add(new TLine(0, 0));
    C.Add(new TLine(0.01, 100));
    C.Add(new TLine(0.02, 400));
    return true;
  });
  F->ComboEdit1ButtonClick();
  EXPECT_EQ(Prepared, 1);
  EXPECT_EQ(TextLawForms(F->ComboEdit1), FormatText(LoadString(667), {"3"}));
  EXPECT_EQ(Owner->Changes, 1);
  // Closed without saving: no change.
  Save = false;
  F->ComboEdit1ButtonClick();
  EXPECT_EQ(Owner->Changes, 1);
  // The real curve editor, prepared by the form: a fourth point added and
  // saved there reaches the law.
  InstallCurveEditor();
  // Replaces the hook above with the real editor, so the path from the form through the window to
  // the law is run as a whole.
  int32_t Kinds = -1;
  // Set up before the button is pressed, because that call doesn't return until the editor closes.
  // The timer fires inside the editor's own event loop and does there what a user would do.
  QTimer::singleShot(0, [&] {
    for (QWidget* W : QApplication::topLevelWidgets())
      if (auto* P = dynamic_cast<TPlotWindow*>(W); P != nullptr && P->isVisible()) {
        Kinds = P->AllowedKinds;
        P->Curves.Continuum(0)->Add(new TLine(0.03, 900));
        // The point was added straight to the curve, past the window's own editing commands, so
        // the window is told that there is something to save.
        P->SetModified(true);
        P->Save1Click(false);
        // Ends the modal wait; without it the button click below would never return.
        P->close();
      }
  });
  F->ComboEdit1ButtonClick();
  // Takes the real editor out again, so it doesn't stay installed for later tests.
  SetEditInWindowHook({});
  EXPECT_EQ(Kinds, 17);
  ASSERT_EQ(L->Curve->Count(), 4);
  EXPECT_DOUBLE_EQ(L->Curve->Last()->Y(), 900);
  EXPECT_EQ(TextLawForms(F->ComboEdit1), FormatText(LoadString(667), {"4"}));
  // One report from the first saved edit and one from this; the cancelled one in between added
  // none.
  EXPECT_EQ(Owner->Changes, 2);
  Type(F, F->edMultiplier, "k/1000");
  // Refused as incomplete, so the multiplier typed before it must remain.
  Type(F, F->edMultiplier, "k/");
  EXPECT_EQ(L->Multiplier, "k/1000");
  MessageTexts();
  F->rgForceTypeClick(2);
  EXPECT_EQ(L->Argument, 2);
  Reopen();
  // The kind is unchanged, so the law read from the file is kept, and the form shows its four
  // points and its multiplier.
  auto* G = ShowSupportLaw<TBFrcCurveForm>(ForceLaw::Points);
  EXPECT_EQ(TextLawForms(G->edMultiplier), "k/1000");
  EXPECT_EQ(G->ForceTypeButtons->checkedId(), 2);
  EXPECT_EQ(TextLawForms(G->ComboEdit1), FormatText(LoadString(667), {"4"}));
}

// Pictures for review: a driven joint's table function and its plot, the
// force-law list with its linear law, a points law and a friction law.
TEST_F(LawFormTest, LawFormsRendersForTheScreenshots) {
  const char* Env = std::getenv("VX_SCREENS_DIR");
  // A variable that is unset or empty falls back to the screens folder under the build root.
  const fs::path Out = Env && *Env ? Env : fs::path(VX_BUILD_ROOT) / "screens";
  fs::create_directories(Out);
  auto Shoot = [&](TDataForm* F, const char* Name) {
    // Makes the detail form a window of its own so that it can be shown alone. Qt hides a widget
    // when its window flags change, so this must come before show.
    F->setWindowFlag(Qt::Window, true);
    F->resize(360, 300);
    F->show();
    // Lets Qt handle the pending layout and paint events; otherwise the picture could be taken
    // before the form is drawn.
    QApplication::processEvents();
    SaveScreen(*F, Name);
    F->hide();
  };
  TTimeForm* T = ShowSlideFunction();
  T->AddDeleteLine(0);
  Shoot(T, "vxinput_time_function.png");
  // The caller owns the window that BuildPlotWindow returns, so it is held here and deleted at the
  // end of the test.
  std::unique_ptr<TVXVarGraphs> Plot(T->BuildPlotWindow());
  Plot->show();
  QApplication::processEvents();
  SaveScreen(*Plot, "vxinput_time_plot.png");
  auto* W = dynamic_cast<TWFrc*>(Model->WFrcs.Element(0));
  Shoot(CreateLawForm(ForceLaw::List, new TProbeForm(Owner), nullptr, W->WFrcData.get()),
        "vxinput_law_list.png");
  // Forms with their own panel (the owner's panel holds none of them).
  auto Own = [&](int32_t Kind) {
    // Gives the one force a new law on each call with another kind, so a form made by an earlier
    // call must be finished with before the next.
    Support()->SetKind(Kind);
    return CreateLawForm(Kind, new TProbeForm(Owner), nullptr, Support()->Law.get());
  };
  auto* P = dynamic_cast<TBFrcPointsSymbForm*>(Own(ForceLaw::PointsSymb));
  P->btnAddPointClick();
  P->StringGrid->item(0, 0)->setText("0.01");
  P->StringGrid->item(0, 1)->setText("k");
  Shoot(P, "vxinput_law_points.png");
  // Comes after the picture of the points form, because this call replaces the law that form was
  // built on.
  Shoot(Own(ForceLaw::Friction), "vxinput_law_friction.png");
}
