// The condition item editors and the parameter forms, offscreen through
// their handlers: each item kind edited and applied, the probability grid
// and bar chart with their normalisation, refused names and numbers, the
// values of a varied identifier of the open pendulum (and of one the model
// lacks), and the binding of a condition to the model's identifiers.
#include <gtest/gtest.h>

#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalServer>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QString>
#include <QTabWidget>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "multivariant/ComplexConditionItems.h"
#include "multivariant/ConditionList.h"
#include "multivariant/MultiVariantProject.h"
#include "multivariant/tests/MultivariantTestSupport.h"
#include "multivariant/ui/ComplexConditionForms.h"
#include "multivariant/ui/ComplexValueForms.h"
#include "multivariant/ui/ConditionForms.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/binding/MainObject.h"

namespace fs = std::filesystem;

namespace {

class ConditionFormsTest : public TFolderBatchTest {
 protected:
  // The application object comes first because Qt widgets cannot be built without it. The messages
  // taken at the end are dropped, so that a later TakeSilentMessages().back() speaks of what the
  // test itself caused.
  void SetUp() override {
    EnsureWidgetApp();
    TFolderBatchTest::SetUp();
    BatchMode = 0;
    TakeSilentMessages();
  }
  // The model opened by OpenPendulum lies under Root, so it is closed before the base fixture's
  // own clean-up runs.
  void TearDown() override {
    MainObject.CloseModel();
    TFolderBatchTest::TearDown();
  }
  // The example is copied under Root, so the model is opened from the copy and not from the source
  // tree. A failed ASSERT_TRUE leaves only this helper: the calling test records the failure and
  // runs on.
  void OpenPendulum() {
    fs::create_directories(Root / "pendulum");
    fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat",
                  Root / "pendulum" / "input.dat");
    ASSERT_TRUE(MainObject.OpenModelFolder(Root / "pendulum"));
  }
  // The heights of the bars in the chart. A chart without exactly one series gives an empty
  // vector, so a comparison with expected heights fails instead of reading a series that is not
  // there.
  static std::vector<double> Bars(const TFormCustomConditionItem& F) {
    std::vector<double> B;
    if (F.Series->count() != 1) return B;
    QBarSet* S = F.Series->barSets().at(0);
    for (int i = 0; i < S->count(); ++i) B.push_back(S->at(i));
    return B;
  }
  // The table owns the new item and deletes the one it replaces, so a pointer got earlier from
  // item(R, C) must not be used after this call.
  static void SetCell(QTableWidget* G, int R, int C, const char* Text) {
    G->setItem(R, C, new QTableWidgetItem(Text));
  }
  TConditionList List;
};

TEST_F(ConditionFormsTest, NumberItemValuesAndTheirProbabilities) {
  // This item is never edited; it only occupies the name that the refused "SPEED" must collide
  // with further down.
  auto* Other = List.Add<TNumberConditionItem>();
  Other->Name = "Speed";
  auto* A = List.Add<TNumberConditionItem>();
  A->Name = "mass";
  auto F = MakeConditionItemEditor(*A);
  // N only looks into the editor that F owns. The cast also checks that the factory chose the form
  // that belongs to this kind of item.
  auto* N = dynamic_cast<TFormNumberConditionItem*>(F.get());
  ASSERT_NE(N, nullptr);
  EXPECT_EQ(N->windowTitle().toStdString(), "Значение");
  EXPECT_EQ(N->edName->text().toStdString(), "mass");
  // A decimal comma is accepted like a point: "2,5" is stored as 2.5 and listed as "2.5".
  for (const char* V : {"1", "2,5", "4"}) {
    N->edValue->setText(V);
    EXPECT_TRUE(N->btnAddValueClick());
  }
  // A refused text must leave the three values as they are, which the comparison of the whole list
  // below confirms.
  N->edValue->setText("abc");
  EXPECT_FALSE(N->btnAddValueClick());
  EXPECT_EQ(TakeSilentMessages().back().Text, LoadString(20081));
  EXPECT_EQ(A->ValueList.Items, (std::vector<double>{1, 2.5, 4}));
  ASSERT_EQ(N->rgValues->count(), 3);
  EXPECT_EQ(N->rgValues->item(1)->text().toStdString(), "2.5");

  // The probabilities page: uniform at first, then 1, 1, 2 typed (Enter),
  // then normalised.
  N->PageControl->setCurrentIndex(2);
  ASSERT_EQ(N->GridProbability->rowCount(), 3);
  EXPECT_EQ(N->GridProbability->item(2, 0)->text().toStdString(), A->ValueText(2));
  EXPECT_NEAR(N->GridProbability->item(0, 1)->text().toDouble(), 1.0 / 3, 1e-12);
  // Writing cells from code stands for typing; the bars are compared only after
  // GridProbabilityEnter has taken the three rows over.
  SetCell(N->GridProbability, 0, 1, "1");
  SetCell(N->GridProbability, 1, 1, "1");
  SetCell(N->GridProbability, 2, 1, "2");
  N->GridProbabilityEnter();
  EXPECT_EQ(Bars(*N), (std::vector<double>{1, 1, 2}));
  // Each value is divided by the sum 1 + 1 + 2 = 4, giving 0.25, 0.25 and 0.5. The item, the grid
  // and the bars must all show the new numbers.
  N->miNormalizeClick();
  EXPECT_EQ(A->Probabilities, (std::vector<double>{0.25, 0.25, 0.5}));
  EXPECT_EQ(N->GridProbability->item(2, 1)->text().toStdString(), "0.5");
  EXPECT_EQ(Bars(*N), (std::vector<double>{0.25, 0.25, 0.5}));
  // A cell that is no number keeps the page (text 20045); the rows above
  // are taken.
  SetCell(N->GridProbability, 0, 1, "0.7");
  SetCell(N->GridProbability, 1, 1, "x");
  N->PageControl->setCurrentIndex(0);
  EXPECT_EQ(N->PageControl->currentIndex(), 2);
  EXPECT_EQ(TakeSilentMessages().back().Text, LoadString(20045));
  // Rows are stored one by one from the top, so the 0.7 of row 0 has reached the item although the
  // bad cell in row 1 stopped the page change.
  EXPECT_DOUBLE_EQ(A->Probability(0), 0.7);
  SetCell(N->GridProbability, 1, 1, "0.25");
  // The rows now read 0.7, 0.25 and 0.5, a sum of 1.45, and the page can still be left: what holds
  // it is a cell that is no number, not a sum other than one.
  N->PageControl->setCurrentIndex(0);
  EXPECT_EQ(N->PageControl->currentIndex(), 0);

  // A name used already (case ignored): refused, the item keeps its name.
  N->edName->setText("SPEED");
  N->btnOKClick();
  // A dialog that has not been finished has the result 0, which is also the value of Rejected, so
  // this shows only that OK was not accepted. The form stays usable and the test goes on with it.
  EXPECT_EQ(N->result(), 0);
  EXPECT_EQ(A->Name, "mass");
  EXPECT_EQ(TakeSilentMessages().back().Text, FormatText(LoadString(20042), {"SPEED"}));
  // A loop of 5 from 0 to 1: five values of probability 0.2.
  N->edName->setText("load");
  N->rgTypeClick(1);
  // The count includes both ends of the interval, so the step is (1 - 0) / (5 - 1) = 0.25 and the
  // values are 0, 0.25, 0.5, 0.75 and 1; index 3 is therefore 0.75 below.
  N->edIteration->setValue(5);
  N->edIntervalStart->setText("0");
  N->edIntervalEnd->setText("1");
  N->edIden->setText("m");
  N->btnOKClick();
  EXPECT_EQ(N->result(), QDialog::Accepted);
  EXPECT_EQ(A->Name, "load");
  EXPECT_EQ(A->IdenName, "m");
  ASSERT_EQ(A->ValueCount(), 5);
  EXPECT_DOUBLE_EQ(A->Values(3), 0.75);
  // The probabilities typed for the three listed values do not carry over to the loop: each of its
  // five values gets 1 / 5.
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(A->Probability(i), 0.2);
}

TEST_F(ConditionFormsTest, RadioItemNamedValuesAndSelection) {
  auto* R = List.Add<TRadioGroupConditionItem>();
  R->Name = "road";
  auto F = MakeConditionItemEditor(*R);
  auto* G = dynamic_cast<TFormRadioConditionItem*>(F.get());
  ASSERT_NE(G, nullptr);
  // An item without elements still shows one row, which holds only the placeholder text 20103. The
  // first element added takes its place, so three additions give three rows and not four.
  EXPECT_EQ(G->sgItems->rowCount(), 1);
  EXPECT_EQ(G->sgItems->item(0, 0)->text().toStdString(), LoadString(20103));
  for (int i = 0; i < 3; ++i) G->ActionElementAddExecute();
  ASSERT_EQ(G->sgItems->rowCount(), 3);
  // A new element is named and valued after its place, counted from one: the third row gets the
  // text 20041 followed by 3, and the value 3.
  EXPECT_EQ(G->sgItems->item(2, 0)->text().toStdString(), LoadString(20041) + "3");
  EXPECT_EQ(G->sgItems->item(2, 1)->text().toStdString(), "3");
  SetCell(G->sgItems, 0, 0, "dry");
  SetCell(G->sgItems, 0, 1, "0.3");
  // A name made of blanks counts as empty and is refused. The name is put right before the value
  // is spoiled, so each of the two refusals has a single cause.
  SetCell(G->sgItems, 1, 0, "  ");
  EXPECT_FALSE(G->Apply());
  EXPECT_EQ(TakeSilentMessages().back().Text, LoadString(20104));
  SetCell(G->sgItems, 1, 0, "wet");
  SetCell(G->sgItems, 1, 1, "abc");
  EXPECT_FALSE(G->Apply());
  EXPECT_EQ(TakeSilentMessages().back().Text, LoadString(20081));
  SetCell(G->sgItems, 1, 1, "0.1");
  SetCell(G->sgItems, 2, 0, "ice");
  SetCell(G->sgItems, 2, 1, "0.05");
  EXPECT_TRUE(G->Apply());
  // Apply has accepted the grid by now; the item is shown again before its values are selected,
  // and the selection list then carries the new names and values.
  G->ShowItem();
  G->btnAddAllValuesClick();
  ASSERT_EQ(R->ValueCount(), 3);
  EXPECT_EQ(G->rgValues->item(1)->text().toStdString(), "wet [0.1]");
  // Deleting "wet" drops its selection entry; "ice" moves down one place.
  G->sgItems->setCurrentCell(1, 0);
  G->ActionElementDeleteExecute();
  // The selection was 0, 1, 2. Deleting element 1 removes its entry and lowers the entry 2 to 1,
  // so that it still points to "ice". Two values are left, hence the probability 1 / 2.
  EXPECT_EQ(R->Selection.Indices, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(R->ValueText(1), "ice [0.05]");
  EXPECT_DOUBLE_EQ(R->Probability(1), 0.5);
}

TEST_F(ConditionFormsTest, ParameterValuesOfTheOpenModel) {
  OpenPendulum();
  // The form works on this object through a pointer, so it is declared before the form and
  // outlives it.
  TVariableParameter P;
  P.Name = "l";
  P.ValueList.AddValue(false, 2);
  TFormParamModification F;
  F.SetParameter(&P);
  EXPECT_EQ(F.lParamName->text().toStdString(), "l");
  // This box shows the value the open model has for l, not the 2 that stands in the parameter's
  // own list.
  EXPECT_EQ(F.EditParamValue->text().toStdString(), "1");
  // The form is never shown here, so isVisible would be false for every child. isVisibleTo tells
  // whether the label would appear if the form did.
  EXPECT_FALSE(F.lMissing->isVisibleTo(&F));
  // The pendulum defines l once: no other identifiers to set.
  EXPECT_FALSE(F.gbSubsystems->isVisibleTo(&F));
  F.edValue->setText("3");
  EXPECT_TRUE(F.btnAddValueClick());
  // Nothing reaches the parameter before OK.
  EXPECT_EQ(P.ValueList.Count(), 1);
  // From here the form is set to a loop, but the values typed into the list before stay in it and
  // are handed over together with the loop.
  F.rgTypeClick(1);
  F.edIteration->setValue(3);
  F.edIntervalStart->setText("0.5");
  F.edIntervalEnd->setText("q");
  F.btnOkClick();
  // One bad end of the interval refuses the whole form: Kind stays 0 although the loop was already
  // chosen on the form.
  EXPECT_EQ(F.result(), 0);
  EXPECT_EQ(TakeSilentMessages().back().Text, LoadString(20081));
  EXPECT_EQ(P.Kind, 0);
  F.edIntervalEnd->setText("1.5");
  F.btnOkClick();
  EXPECT_EQ(F.result(), QDialog::Accepted);
  EXPECT_EQ(P.Kind, 1);
  ASSERT_EQ(P.Count(), 3);
  // Three values from 0.5 to 1.5 are 0.5, 1.0 and 1.5, so the middle one is 1.0.
  EXPECT_DOUBLE_EQ(P.Values(1), 1.0);
  // The list typed meanwhile stays with the parameter.
  EXPECT_EQ(P.ValueList.Items, (std::vector<double>{2, 3}));
}

TEST_F(ConditionFormsTest, AnIdentifierTheModelLacksKeepsItsValues) {
  OpenPendulum();
  TVariableParameter P;
  P.Name = "gone";
  // The additional identifier is absent from the model as well, so nothing the parameter names can
  // be found there.
  P.Additional = {"s.gone"};
  for (double V : {1.0, 2.0}) P.ValueList.AddValue(false, V);
  TFormParamModification F;
  F.SetParameter(&P);
  EXPECT_TRUE(F.lMissing->isVisibleTo(&F));
  EXPECT_EQ(F.lMissing->text().toStdString(), FormatText(LoadString(20457), {"gone"}));
  EXPECT_TRUE(F.EditParamValue->text().isEmpty());
  EXPECT_EQ(F.rgValues->count(), 2);
  // A missing identifier is announced by the label only. OK is still accepted and must give back
  // the values and the name unchanged, so looking at such a parameter does not lose it.
  F.btnOkClick();
  EXPECT_EQ(F.result(), QDialog::Accepted);
  EXPECT_EQ(P.ValueList.Items, (std::vector<double>{1, 2}));
  EXPECT_EQ(P.Name, "gone");
}

// The value dialogs of the complex conditions: a profile set with a rail
// file missing is refused with the focus on that file, a complete one is
// taken; an irregularity set without a name is refused; a track type
// gives the numbers of its kind.
TEST_F(ConditionFormsTest, ComplexValueDialogsCheckTheirFields) {
  // One letter is enough content because the dialog accepts these files at the end of its part of
  // the test. Each stream is a temporary and closes at once, so the files are complete on disk
  // before the dialog looks for them.
  for (const char* F : {"l.wpf", "r.wpf", "l.rpf", "r.rpf"}) std::ofstream(Root / F) << "x";
  TFormProfileSet P;
  P.show();
  P.EditNickName->setText("new wheels");
  P.fnWheelLeft()->setText(QString::fromStdString((Root / "l.wpf").string()));
  P.fnWheelRight()->setText(QString::fromStdString((Root / "r.wpf").string()));
  P.fnRailLeft()->setText(QString::fromStdString((Root / "l.rpf").string()));
  P.fnRailRight()->setText(QString::fromStdString((Root / "missing.rpf").string()));
  P.btnOkClick();
  EXPECT_EQ(P.result(), 0);
  EXPECT_EQ(TakeSilentMessages().back().Text,
            FormatText(LoadString(10026), {(Root / "missing.rpf").string()}));
  // The focus tells the user which of the four files is meant; the three others exist, so only the
  // right rail may get it.
  EXPECT_EQ(P.focusWidget(), P.fnRailRight());
  P.fnRailRight()->setText(QString::fromStdString((Root / "r.rpf").string()));
  // A name or file the template could not quote is refused, before the
  // files are looked for.
  P.EditNickName->setText("Bob's wheels");
  P.btnOkClick();
  EXPECT_EQ(P.result(), 0);
  EXPECT_EQ(TakeSilentMessages().back().Text, FormatText(LoadString(10109), {"Bob's wheels"}));
  EXPECT_EQ(P.focusWidget(), P.EditNickName);
  P.EditNickName->setText("new wheels");
  // This file does not exist either, yet the expected text is the one about the quote. That fixes
  // the order of the two checks.
  P.fnWheelRight()->setText(QString::fromStdString((Root / "o'r.wpf").string()));
  P.btnOkClick();
  EXPECT_EQ(P.result(), 0);
  EXPECT_EQ(TakeSilentMessages().back().Text,
            FormatText(LoadString(10109), {(Root / "o'r.wpf").string()}));
  EXPECT_EQ(P.focusWidget(), P.fnWheelRight());
  P.fnWheelRight()->setText(QString::fromStdString((Root / "r.wpf").string()));
  P.btnOkClick();
  EXPECT_EQ(P.result(), QDialog::Accepted);
  P.hide();

  TFormTrackProfileSet T;
  T.show();
  T.btnOkClick();
  EXPECT_EQ(T.result(), 0);
  EXPECT_EQ(TakeSilentMessages().back().Text, LoadString(10106));
  EXPECT_EQ(T.focusWidget(), T.EditNickName);
  T.hide();

  TFormTrackType K;
  // A new form starts with kind 0, for which no numbers are typed; the refusal that follows is due
  // to the empty name alone.
  EXPECT_EQ(K.Kind(), 0);
  K.btnOKClick();
  EXPECT_EQ(TakeSilentMessages().back().Text, LoadString(10108));
  K.EditNickName->setText("S'");
  K.btnOKClick();
  EXPECT_EQ(K.result(), 0);
  EXPECT_EQ(TakeSilentMessages().back().Text, FormatText(LoadString(10109), {"S'"}));
  K.EditNickName->setText("S");
  // Numbers fills the twelve places from the fields of the chosen kind. Places 3 and 9 hold the
  // radii R1 and R2 of the first and the second curve.
  std::array<double, 12> N{};
  K.SetKind(1);
  K.Curve[3]->setText("450");
  ASSERT_TRUE(K.Numbers(N));
  EXPECT_EQ(N[3], 450);
  EXPECT_EQ(N[9], 300);  // the second curve keeps its default
  // Each kind has its own set of fields. The 450 typed for the curve must not show up here, so
  // place 3 is back at the default 300 while place 9 takes the 800 just typed.
  K.SetKind(2);
  K.SCurve[9]->setText("800");
  ASSERT_TRUE(K.Numbers(N));
  EXPECT_EQ(N[3], 300);  // the S-curve's own first radius
  EXPECT_EQ(N[9], 800);
  // A single field that is no number is enough to refuse OK. Once it holds 12 the same dialog is
  // accepted, with everything else left as typed.
  K.SCurve[0]->setText("x");
  K.btnOKClick();
  EXPECT_EQ(K.result(), 0);
  K.SCurve[0]->setText("12");
  K.btnOKClick();
  EXPECT_EQ(K.result(), QDialog::Accepted);
}

// The editors of the complex conditions: their value lists with the parts
// of each value, values added through the value dialogs (a cancelled dialog
// adds nothing) and the selected value deleted.
TEST_F(ConditionFormsTest, ComplexConditionEditorsListAddAndDelete) {
  TConditionList L;
  auto* T = L.Add<TTrackTypeConditionItem>();
  // A track is written as its name, its kind and twelve numbers, while kind 0 needs no numbers.
  // The apostrophes delimit the name, which is why the dialogs refuse one inside it.
  T->ReadTrack("['S', 2, 1, 2, 3, 4, 0.5, 6, 7, 8, 9, 10, 0.25, 12]");
  T->ReadTrack("['straight', 0]");
  auto Editor = MakeConditionItemEditor(*T);
  auto* F = dynamic_cast<TFormTrackTypeConditionItem*>(Editor.get());
  ASSERT_NE(F, nullptr);
  ASSERT_EQ(F->ListView->topLevelItemCount(), 2);
  // The column shows the kind's text and then the twelve numbers in stored order, each behind its
  // label. The tooltip below holds the same parts, one to a line.
  const std::string S = LoadString(10022) +
                        " | L0=1 | P11=2 | S1=3 | R1=4 | H1=0.5 | P12=6 | L=7 | P21=8 | S2=9 | "
                        "R2=10 | H2=0.25 | P22=12";
  EXPECT_EQ(F->ListView->topLevelItem(0)->text(0).toStdString(), "S");
  EXPECT_EQ(F->ListView->topLevelItem(0)->text(1).toStdString(), S);
  EXPECT_TRUE(F->ListView->topLevelItem(0)->toolTip(1).toStdString().starts_with(LoadString(10022) +
                                                                                 "\n\rL0=1\n\r"));
  EXPECT_EQ(F->ListView->topLevelItem(1)->text(1).toStdString(), LoadString(10020));
  // A straight track has no numbers to list, so its column is the bare text of its kind and the
  // tooltip stays empty.
  EXPECT_TRUE(F->ListView->topLevelItem(1)->toolTip(1).isEmpty());

  bool Accept = false;
  // The handler takes the place of the modal dialog, which would otherwise wait for a user. Accept
  // is captured by reference, so the same handler first plays a cancel and then an OK.
  F->ExecDialog = [&](QDialog& D) {
    // The cast to a reference throws if the editor offers some other dialog, so a wrong one fails
    // the test.
    auto& K = dynamic_cast<TFormTrackType&>(D);
    K.EditNickName->setText(" C ");
    K.SetKind(1);
    K.Curve[3]->setText("450");
    return Accept;
  };
  // The fields are filled in this round too; only the answer false keeps the count at 2.
  F->btnAddValueClick();
  EXPECT_EQ(T->ValueCount(), 2);
  Accept = true;
  F->btnAddValueClick();
  ASSERT_EQ(T->ValueCount(), 3);
  // The name was typed as " C ", so the blanks around it are removed on the way into the item.
  EXPECT_EQ(T->ValueText(2), "C");
  EXPECT_EQ(T->Tracks(2).Kind, 1);
  EXPECT_EQ(T->Tracks(2).Numbers[3], 450);
  EXPECT_EQ(T->Tracks(2).Numbers[9], 300);
  EXPECT_EQ(F->ListView->topLevelItemCount(), 3);
  F->ListView->setCurrentItem(F->ListView->topLevelItem(0));
  // The first of three values goes: "straight" moves up to index 0, and the two values left share
  // the probability as 0.5 each.
  F->btnDeleteValueClick();
  EXPECT_EQ(T->ValueText(0), "straight");
  EXPECT_EQ(T->Probabilities, (std::vector<double>{0.5, 0.5}));
  EXPECT_EQ(F->ListView->topLevelItemCount(), 2);

  for (const char* N : {"l.wpf", "r.wpf", "l.rpf", "r.rpf"}) std::ofstream(Root / N) << "x";
  auto* P = L.Add<TProfileConditionItem>();
  auto PE = MakeConditionItemEditor(*P);
  auto* PF = dynamic_cast<TFormProfilesConditionItem*>(PE.get());
  ASSERT_NE(PF, nullptr);
  PF->ExecDialog = [&](QDialog& D) {
    auto& W = dynamic_cast<TFormProfileSet&>(D);
    W.EditNickName->setText("new");
    // Both arrays run in the order left wheel, right wheel, left rail, right rail. The value keeps
    // its files in that order too, so the entry 2 checked below is the left rail.
    QLineEdit* E[4] = {W.fnWheelLeft(), W.fnWheelRight(), W.fnRailLeft(), W.fnRailRight()};
    const char* N[4] = {"l.wpf", "r.wpf", "l.rpf", "r.rpf"};
    for (int i = 0; i < 4; ++i) E[i]->setText(QString::fromStdString((Root / N[i]).string()));
    return true;
  };
  PF->btnAddValueClick();
  ASSERT_EQ(P->ValueCount(), 1);
  // The item keeps the full path; the list shortens it to "..\" and the file name for display
  // only.
  EXPECT_EQ(P->ValueStrings[0][2], (Root / "l.rpf").string());
  EXPECT_EQ(PF->ListView->topLevelItem(0)->text(1).toStdString(),
            LoadString(10092) + "=..\\l.wpf | " + LoadString(10093) + "=..\\r.wpf | " +
                LoadString(10094) + "=..\\l.rpf | " + LoadString(10095) + "=..\\r.rpf");
}

}  // namespace
