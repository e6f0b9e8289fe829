// The force pages of a model window over a copy of all_families: bipolar
// forces with every law kind and the references to named law lists, linear
// force elements with their matrices, special forces of every type, and the
// taking of points picked in the view. Each edit is
// checked through the lines it changes in input.dat.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListWidgetItem>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include "foundation/ui/tests/ScreenShots.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "graphics3d/elements/GraphicElement.h"
#include "graphs/curves/Continuum.h"
#include "graphs/curves/Curve.h"
#include "graphs/curves/ui/PlotWin.h"
#include "graphs/curves/ui/PntsInsp.h"
#include "input/forms/ui/BFLFrm.h"
#include "input/forms/ui/BFrcForm.h"
#include "input/forms/ui/BFrcLawFrms.h"
#include "input/forms/ui/BFrcPt.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/forms/ui/LFrcForm.h"
#include "input/forms/ui/SFrcForm.h"
#include "input/forms/ui/tests/ModelWindowFixture.h"
#include "input/model_ext/ModelWindows.h"
#include "model/BipolarForces.h"
#include "model/Body.h"
#include "model/CamSpring.h"
#include "model/ForceLawLists.h"
#include "model/GraphicObject.h"
#include "model/LinearForces.h"
#include "model/ModelServices.h"
#include "model/Points.h"
#include "model/SFrcData.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"

namespace fs = std::filesystem;

namespace {

// These return std::string, so that expected texts can be compared directly and are printed
// readably on failure.
std::string Text(const QLineEdit* E) { return E->text().toStdString(); }
std::string Text(const QLabel* L) { return L->text().toStdString(); }

}  // namespace

// Every test edits its own placed model through one page at a time and compares the saved
// input.dat with the text in Saved. A test that wants to see only later edits moves this baseline
// by assigning Saved anew.
class ForceFormTest : public TModelWindowFixture {
 protected:
  void SetUp() override {
    TModelWindowFixture::SetUp();
    std::string T = ExampleText("all_families");
    // A second named law list, so that the type box offers two references.
    const std::string Anchor = "$ Bipolar forces";
    const auto At = T.find(Anchor);
    ASSERT_NE(At, std::string::npos);
    // The list goes in ahead of the bipolar section. The tests count on the order springs, hard:
    // these are entries 11 and 12 of the type box.
    T.insert(At,
             "  with wfrc; name=hard;\n  with frclist;\n"
             "  with sbfrc; name=\"stiff\"; type=linear; leveltype =0; argument=x; \n"
             "  k=2*k; x0=0; \n\n");
    PlaceModel("all_families", T);
    Open();
    // Taken after opening and before any edit, so that later differences come from the test alone.
    SaveBaseline();
  }
  void Open() { OpenModelWindow("Forces"); }
  // The page is a child of the model window, which would delete it too. Deleting it first and
  // clearing the pointer keeps it from being deleted twice.
  void Close() {
    delete Page;
    Page = nullptr;
    CloseModelWindow();
  }
  void TearDown() override {
    Close();
    TModelWindowFixture::TearDown();
  }
  // Makes a page for the element and loads it. The former page is deleted first, so form pointers
  // from an earlier call, its detail form included, are dead afterwards and must be fetched again.
  template <class F>
  F* ShowPage(TElementList& List, TBasicElement* Element) {
    delete Page;
    auto* P = new F(Window);
    // The tests choose from the pick menu by calling puPointClick themselves, so it need not pop
    // up and wait for a user.
    P->PopupPickMenu = false;
    P->SetElementList(&List);
    P->SelectElementAt(List.IndexOf(Element));
    P->LoadQuietly(Element);
    Page = P;
    return P;
  }
  // Setting the index from code is not a user's activation of the box, so the handler is called by
  // hand.
  void Choose(TTwoBodyForm* F, int32_t Index) {
    F->cbElementType->setCurrentIndex(Index);
    F->cbElementTypeChange();
  }
  // Looked up by name on each call, because closing and reopening the model replaces its objects;
  // a pointer kept from before would be dead.
  TBFrc* Support() { return Named<TBFrc>(Model->BFrcs, "support"); }
  TBFrcForm* ShowSupport() { return ShowPage<TBFrcForm>(Model->BFrcs, Support()); }
  TDataForm* Page = nullptr;
};

// --- bipolar forces ------------------------------------------------------------

TEST_F(ForceFormTest, TypeBoxHoldsElevenLawKindsThenTheNamedLists) {
  TBFrcForm* F = ShowSupport();
  // The kinds take entries 0 to 10 and the named lists follow, so list i is entry 11 + i: two
  // lists make 13 entries.
  ASSERT_EQ(F->LawKindCount, 11);
  ASSERT_EQ(F->cbElementType->count(), 13);
  EXPECT_EQ(F->cbElementType->itemText(11).toStdString(), "springs");
  EXPECT_EQ(F->cbElementType->itemText(12).toStdString(), "hard");
  EXPECT_EQ(F->cbElementType->currentIndex(), 0);
  // Entry 12 binds the second list; a reference has no detail form.
  SetSilentAnswer(mrYes);
  Choose(F, 12);
  EXPECT_EQ(Support()->Kind, ForceLaw::WFrc);
  EXPECT_EQ(F->DetailForm, nullptr);
  // A reference is written as the type wfrc together with the name of its list, not as a copy of
  // the list's laws.
  auto Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "type=wfrc;")) << ::testing::PrintToString(Changed);
  EXPECT_TRUE(AnyLineHas(Changed, "wfrc=\"hard\";")) << ::testing::PrintToString(Changed);
  // Read back, the force shows the same entry; entry 11 then binds the first.
  Close();
  Open();
  F = ShowSupport();
  EXPECT_EQ(F->cbElementType->currentIndex(), 12);
  Choose(F, 11);
  // The law of such a force is a holder that points to the list. Comparing pointers shows that it
  // is bound to the very list in the model.
  auto* H = dynamic_cast<THolder*>(Support()->Law.get());
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(H->GetTarget(), Named<TWFrc>(Model->WFrcs, "springs"));
  // A model without named lists offers exactly the eleven kinds.
  while (Model->WFrcs.Count() > 0) Model->WFrcs.Remove(Model->WFrcs.Element(0));
  // The page is made anew after the lists are gone, so that its type box is filled from the
  // emptied model.
  F = ShowSupport();
  EXPECT_EQ(F->cbElementType->count(), 11);
}

TEST_F(ForceFormTest, EachLawKindGetsItsDetailFormAndRoundTrips) {
  struct TCase {
    int32_t Kind;
    // A predicate instead of a type, since the forms differ in class and the table needs one
    // element type.
    std::function<bool(TDataForm*)> IsItsForm;
  };
  // The null pointer only carries the form's class into the template and is never dereferenced.
  auto Is = [](auto* Probe) {
    using T = std::remove_pointer_t<decltype(Probe)>;
    return [](TDataForm* D) { return dynamic_cast<T*>(D) != nullptr; };
  };
  // The support starts out linear, so kind 0 stands last: as the first case it would change
  // nothing and ask nothing. At the end it also brings the force back to where it began.
  const TCase Cases[] = {
      {1, Is((TBFrcFrictionForm*)nullptr)},
      {2, Is((TBFrcElastFrictionForm*)nullptr)},
      {3, Is((TBFrcElastFriction2Form*)nullptr)},
      {4, Is((TBFrcElastPlastForm*)nullptr)},
      {5, Is((TBFrcCurveForm*)nullptr)},
      {6, Is((TBFrcPointsSymbForm*)nullptr)},
      {7, Is((TBFrcExprForm*)nullptr)},
      {8, Is((TbFrcExtForm*)nullptr)},
      {9, Is((TBFrcListForm*)nullptr)},
      {10, Is((TAutoCoplungForm*)nullptr)},
      {0, Is((TBFrcLinForm*)nullptr)},
  };
  SetSilentAnswer(mrYes);
  // Each pass starts from the kind that the previous one saved and read back, so every step is a
  // real change and asks exactly one question.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Kind);
    TBFrcForm* F = ShowSupport();
    Choose(F, C.Kind);
    EXPECT_EQ(Support()->Kind, C.Kind);
    ASSERT_NE(F->DetailForm, nullptr);
    EXPECT_TRUE(C.IsItsForm(F->DetailForm));
    // The list form may have no current data, since nothing in the list is selected yet; the other
    // forms must show the new law.
    EXPECT_EQ(F->DetailForm->CurrentData != nullptr || C.Kind == 9, true);
    const auto Asked = TakeSilentMessages();
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Text, LoadString(720));
    // An outside function needs its name to be read back.
    if (auto* Ext = dynamic_cast<TbFrcExtForm*>(F->DetailForm)) {
      // Enter, text and exit imitate a user's edit.
      Ext->edExprEnter(Ext->edIdentifier);
      Ext->edIdentifier->setText("userforce");
      Ext->edFunctionNameExit(Ext->edIdentifier);
    }
    ASSERT_TRUE(Model->SaveModel());
    Close();
    Open();
    // A fatal failure inside Open returns only from Open, so it is checked here before the model
    // is used.
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(Support(), nullptr);
    EXPECT_EQ(Support()->Kind, C.Kind);
  }
  // Back at the linear kind, the file is the one saved before (the
  // default linear law aside, which has its own defaults).
  auto Changed = SaveAndDiff();
  EXPECT_FALSE(AnyLineHas(Changed, "with bfrc")) << ::testing::PrintToString(Changed);
}

TEST_F(ForceFormTest, RefusedTypeChangeAndCancelLeaveTheFileAsItWas) {
  TBFrcForm* F = ShowSupport();
  // Kept to show that a refusal leaves the same detail form in place and does not build an equal
  // one.
  auto* Before = F->DetailForm;
  SetSilentAnswer(mrCancel);
  Choose(F, 7);
  EXPECT_EQ(F->cbElementType->currentIndex(), 0);
  EXPECT_EQ(Support()->Kind, 0);
  EXPECT_EQ(F->DetailForm, Before);
  // No is a refusal just as Cancel is, also for a named list. Each attempt asks once, hence two
  // messages.
  SetSilentAnswer(mrNo);
  Choose(F, 11);
  EXPECT_EQ(Support()->Kind, 0);
  EXPECT_EQ(TakeSilentMessages().size(), 2u);
  EXPECT_FALSE(F->Modified);
  // Saved although nothing changed: comparing the whole text also finds edits that did not set
  // Modified.
  ASSERT_TRUE(Model->SaveModel());
  EXPECT_EQ(ReadText(Folder / "input.dat"), Saved);
}

TEST_F(ForceFormTest, PointEditsAndTheLawAreWrittenIntoTheForce) {
  TBFrcForm* F = ShowSupport();
  Type(F, F->edX2, "0.25*k");
  Type(F, F->edZ1, "0.5");  // unchanged text: nothing stored
  auto* Lin = dynamic_cast<TBFrcLinForm*>(F->DetailForm);
  ASSERT_NE(Lin, nullptr);
  Type(Lin, Lin->edC, "3*k");
  EXPECT_TRUE(F->Modified);
  const auto Changed = SaveAndDiff();
  // Exactly two lines differ, the one with the points and the one with the law, in file order. A
  // third would mean that the unchanged Z1 or something else had been rewritten.
  ASSERT_EQ(Changed.size(), 2u) << ::testing::PrintToString(Changed);
  EXPECT_NE(Changed[0].find("ro2x=0.25*k;"), std::string::npos) << Changed[0];
  EXPECT_NE(Changed[1].find("k=3*k;"), std::string::npos) << Changed[1];
  // An invalid text keeps its text and writes nothing.
  F->Modified = false;
  Type(F, F->edY2, "2*(");
  // Points and coordinates count from 1, so (2, 2) is y of the second point; it is still empty.
  EXPECT_EQ(Support()->GetPointText(2, 2), "");
  EXPECT_FALSE(F->Modified);
}

TEST_F(ForceFormTest, LengthIsTheDistanceOfTheAttachmentPointsInGlobalAxes) {
  TBFrcForm* F = ShowSupport();
  TBody* Block = BodyNamed("block");
  ASSERT_NE(Block, nullptr);
  // Base0 must be body 1 here, since the hand calculation below places the first point with it.
  ASSERT_EQ(Support()->Body1, Base0);
  Type(F, F->edX2, "0.2");
  Type(F, F->edY1, "-0.3");
  // The global points from the bodies' placements: Base0 at the origin
  // unturned, the block where its slide puts it.
  auto Global = [](TBody* B, TVector3 P) {
    // Body position plus rotation times local point, with indices from 1.
    TVector3 G = B->Position;
    for (int i = 1; i <= 3; ++i)
      for (int k = 1; k <= 3; ++k) G.Comp(i) += B->Rotation(i, k) * P.Comp(k);
    return G;
  };
  // The x and y typed above are combined with values left untouched: z is 0.5 for the first point
  // and 0.1 for the second.
  const TVector3 P1 = Global(Base0, {0, -0.3, 0.5}), P2 = Global(Block, {0.2, 0, 0.1});
  const double Hand = std::sqrt((P2.x - P1.x) * (P2.x - P1.x) + (P2.y - P1.y) * (P2.y - P1.y) +
                                (P2.z - P1.z) * (P2.z - P1.z));
  EXPECT_EQ(Text(F->lbLength), FormatGeneral(Hand, 6));
  // The page is never shown, so isVisible would be false; isVisibleTo tells whether the label
  // would appear if the page were.
  EXPECT_TRUE(F->lbLength->isVisibleTo(F));
  // Without a second body there is no length.
  Support()->SetBody2(nullptr);
  // The body was taken from the element behind the form's back; marking the form modified makes it
  // work out the label again, which now holds a text instead of a number.
  F->SetModified(true);
  EXPECT_EQ(Text(F->lbLength), LoadString(728));
}

TEST_F(ForceFormTest, ListKindGivesWayToTheCouplerForm) {
  TBFrcForm* F = ShowSupport();
  SetSilentAnswer(mrYes);
  // The list form comes first because it can be without current data, and the change to the
  // coupler has to work from that state too.
  Choose(F, 9);
  ASSERT_NE(dynamic_cast<TBFrcListForm*>(F->DetailForm), nullptr);
  Choose(F, 10);
  auto* A = dynamic_cast<TAutoCoplungForm*>(F->DetailForm);
  ASSERT_NE(A, nullptr);
  auto* Law = dynamic_cast<TBFrcAutoCoplung*>(Support()->Law.get());
  ASSERT_NE(Law, nullptr);
  // Each edit shows the default of its own key.
  for (const auto& [Edit, Value] :
       {std::pair{A->edACLength, "0.625"}, std::pair{A->edClearance, "0.03"},
        std::pair{A->edLength1Stage, "1"}, std::pair{A->edCBody, "1.0e9"},
        std::pair{A->edCoeffRelaxFFr, "0.1"}, std::pair{A->edDissWork, "5.0e5"},
        std::pair{A->edCStiff, "1.34e6"}})
    EXPECT_EQ(Text(Edit), Value) << Edit->objectName().toStdString();
  EXPECT_EQ(A->seNApparates->value(), 1);
  ASSERT_TRUE(Model->SaveModel());
  // The baseline is moved past the change of type, so that the coming difference holds only the
  // three edits.
  Saved = ReadText(Folder / "input.dat");
  Type(A, A->edCStiff, "2e6");
  Type(A, A->edACLength, "0.7");
  A->seNApparatesChange(2);
  EXPECT_EQ(Law->n, 2);
  auto Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "cstiff=2e6;")) << ::testing::PrintToString(Changed);
  EXPECT_TRUE(AnyLineHas(Changed, "n=2;")) << ::testing::PrintToString(Changed);
  EXPECT_TRUE(AnyLineHas(Changed, "length=0.7;")) << ::testing::PrintToString(Changed);
  // The length must not end up under the neighbouring key, which would happen if an edit were tied
  // to the wrong one.
  EXPECT_FALSE(AnyLineHas(Changed, "clearance=0.7;")) << ::testing::PrintToString(Changed);
  // Below 1 stores 1.
  A->Modified = false;
  // From 2, the value 0.2 is raised to 1 and counts as a change. The following -3 is raised to 1
  // as well, which is already stored, so Modified stays false.
  A->seNApparatesChange(0.2);
  EXPECT_EQ(Law->n, 1);
  EXPECT_TRUE(A->Modified);
  A->Modified = false;
  A->seNApparatesChange(-3);
  EXPECT_FALSE(A->Modified);
  EXPECT_EQ(Law->n, 1);
}

// --- picking ------------------------------------------------------------------------

TEST_F(ForceFormTest, PickedPointOfBody2TakesItsTextsIntoAnAdvancedField) {
  TBody* Block = BodyNamed("block");
  auto* P = new TVX3DPoint(Block);
  Block->ContactPoints.Add(P);
  P->SetCoordText(1, "2*k+0.5");
  P->SetCoordText(2, "sin(0.5)");
  P->SetCoordText(3, "1");
  TBFrcForm* F = ShowSupport();
  // The block is body 2 of the support, so its point goes into the second group of fields.
  F->ElementPicked(P);
  EXPECT_TRUE(F->miPoint->isVisible());
  F->puPointClick(3);
  // The bipolar force's fields take any constant expression as it is.
  EXPECT_TRUE(TakeSilentMessages().empty());
  // The coordinates are carried over as texts and not evaluated, so k stays an identifier in the
  // file.
  EXPECT_EQ(Text(F->edX2), "2*k+0.5");
  EXPECT_EQ(Text(F->edY2), "sin(0.5)");
  EXPECT_EQ(Support()->GetPointText(2, 3), "1");
  const auto Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "ro2x=2*k+0.5; ro2y=sin(0.5); ro2z=1;"))
      << ::testing::PrintToString(Changed);
}

// --- linear forces -----------------------------------------------------------------

class LinearForceFormTest : public ForceFormTest {
 protected:
  // The base class opens the model first, since the element and the page are taken from it.
  void SetUp() override {
    ForceFormTest::SetUp();
    Bushing = Named<TLFrc>(Model->LFrcs, "bushing");
    ASSERT_NE(Bushing, nullptr);
    Form = ShowPage<TLFrcForm>(Model->LFrcs, Bushing);
  }
  // Both pointers are valid only until the model is closed or another page is shown.
  TLFrc* Bushing = nullptr;
  TLFrcForm* Form = nullptr;
};

TEST_F(LinearForceFormTest, MatrixCellsAreStoredAndCancelRestoresEveryCell) {
  // The field names the state of the matrix instead of its numbers: one text while it is empty,
  // another once cells are filled.
  EXPECT_EQ(Text(Form->ceMatrix), LoadString(722));
  // OK keeps the cells typed.
  Form->OnMatrixForm = [this](TMatrixForm* M) {
    // The callback runs while the matrix window is open. Edits are numbered by rows from 0 as 6 *
    // row + column, so 0 is c11 and 6 * 5 + 5 = 35 is c66.
    EXPECT_FALSE(M->Second);
    Type(M, M->EditByTag[0], "1e5");
    Type(M, M->EditByTag[6 * 5 + 5], "k");
    M->btnOKClick();
  };
  Form->ceMatrixButtonClick(2);  // not bilinear: the first matrix
  EXPECT_EQ(Text(Form->ceMatrix), LoadString(725));
  auto Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "c11=1e5;")) << ::testing::PrintToString(Changed);
  EXPECT_TRUE(AnyLineHas(Changed, "c66=k;")) << ::testing::PrintToString(Changed);
  Saved = ReadText(Folder / "input.dat");
  // Cancel and the close box put every cell back; the model stays changed.
  for (bool CloseBox : {false, true}) {
    // Cleared so that the flag found after the dialog comes from this round.
    Model->SetChanged(false);
    Form->OnMatrixForm = [this, CloseBox](TMatrixForm* M) {
      Type(M, M->EditByTag[0], "7");
      // Number 13 is 6 * 2 + 1, row 2 and column 1 from 0, the same cell as C[2][1].
      Type(M, M->EditByTag[13], "2*k");
      EXPECT_EQ(Bushing->C[2][1], "2*k");  // stored at once
      if (CloseBox)
        M->close();
      else
        M->btnCancelClick();
      EXPECT_EQ(M->ModalResult, mrCancel);
    };
    Form->ceMatrixButtonClick(1);
    EXPECT_EQ(Bushing->C[0][0], "1e5");
    // The cell was empty before the dialog and has to become empty again, not 0, or the file would
    // gain a key.
    EXPECT_EQ(Bushing->C[2][1], "");
    EXPECT_TRUE(Model->IsChanged);
  }
  ASSERT_TRUE(Model->SaveModel());
  EXPECT_EQ(ReadText(Folder / "input.dat"), Saved);
}

TEST_F(LinearForceFormTest, BilinearSetEditsItsSecondMatrixAndHeight) {
  EXPECT_FALSE(Form->PanelForBilinear->isVisibleTo(Form));
  // Turning the bilinear set on reveals the panel and changes what the second matrix button opens.
  Form->gbBilinearClick(1);
  EXPECT_TRUE(Bushing->Bilinear);
  EXPECT_TRUE(Form->PanelForBilinear->isVisibleTo(Form));
  // The second stage's fields under their names.
  std::vector<std::string> Labels;
  // The labels are found in the order of the child widgets, so the comparison fixes their order as
  // well as their words.
  for (const QLabel* L : Form->PanelForBilinear->findChildren<QLabel*>())
    Labels.push_back(L->text().toStdString());
  EXPECT_EQ(Labels,
            (std::vector<std::string>{"Разность высот (м)", "Матрица жесткости низкой пружины"}));
  Form->OnMatrixForm = [this](TMatrixForm* M) {
    // The same button as in the test before now opens the second matrix, whose cells are written
    // under b: number 2 * 6 + 2 = 14 is b33.
    EXPECT_TRUE(M->Second);
    Type(M, M->EditByTag[2 * 6 + 2], "5e4");
    M->btnOKClick();
  };
  Form->ceMatrixButtonClick(2);
  EXPECT_EQ(Text(Form->ceMatrix2), LoadString(725));
  Type(Form, Form->edHeightDifference, "0.02");
  const auto Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "b33=5e4;")) << ::testing::PrintToString(Changed);
  EXPECT_TRUE(AnyLineHas(Changed, "dheight=0.02;")) << ::testing::PrintToString(Changed);
  EXPECT_TRUE(AnyLineHas(Changed, "bilinear=true;")) << ::testing::PrintToString(Changed);
}

TEST_F(LinearForceFormTest, PreloadFrameAndDissipativeSwitch) {
  EXPECT_EQ(Text(Form->edFZ), "-k");
  EXPECT_EQ(Text(Form->edZ21), "0.5");
  EXPECT_EQ(Text(Form->lbMatrix), LoadString(665));
  Type(Form, Form->edFX, "0.1");
  // The controls count rotations from 0 and the element from 1, so control 1 is the second
  // rotation. The entries of the box also lie one below the axis number: entry 2 is axis 3.
  Form->cbRot[1]->setCurrentIndex(2);
  Form->cbRot1Change(1);
  Form->seAngle[1]->setValue(30);
  Form->seAngle[1]->setFocus();
  Form->SpinEditExit(Form->seAngle[1]);
  EXPECT_EQ(Bushing->GetAxis(2), 3);
  EXPECT_EQ(Bushing->GetAngle(2), 30);
  auto Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "fx=0.1;")) << ::testing::PrintToString(Changed);
  EXPECT_TRUE(AnyLineHas(Changed, "axis2=3;")) << ::testing::PrintToString(Changed);
  Saved = ReadText(Folder / "input.dat");
  // A refused switch keeps everything.
  SetSilentAnswer(mrCancel);
  // The answer set above refuses the change, so the element keeps its kind and the saved file
  // stays the same to the letter.
  Choose(Form, 1);
  EXPECT_EQ(Bushing->Kind, 0);
  ASSERT_TRUE(Model->SaveModel());
  EXPECT_EQ(ReadText(Folder / "input.dat"), Saved);
  // Dissipative empties fx, fy, fz in the form and the element.
  SetSilentAnswer(mrYes);
  Choose(Form, 1);
  EXPECT_EQ(Bushing->Kind, 1);
  EXPECT_EQ(Text(Form->edFZ), "");
  // Index 2 is the z component, counted from 0. It is emptied in the element as well as in the
  // form, so the old -k cannot come back with the next save.
  EXPECT_EQ(Bushing->ForceText[2], "");
  EXPECT_FALSE(Form->gbStatFrc->isVisibleTo(Form));
  EXPECT_FALSE(Form->PanelForOrientation->isVisibleTo(Form));
  EXPECT_EQ(Text(Form->lbMatrix), LoadString(666));
  Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "type=diss;")) << ::testing::PrintToString(Changed);
  // An empty force leaves its key out of the file altogether.
  EXPECT_FALSE(AnyLineHas(Changed, "fz=")) << ::testing::PrintToString(Changed);
}

TEST_F(LinearForceFormTest, SecondPointIsCarriedIntoTheFrameOfBody2) {
  TBody* Block = BodyNamed("block");
  TBody* Arm = BodyNamed("arm");
  Type(Form, Form->edX21, "1");
  // Block at (1, 0, 0) unturned, arm at (0, 0, 2) turned 90 degrees about z.
  Block->Position = {1, 0, 0};
  // Each matrix starts from an empty one and gets only its nonzero elements.
  Block->Rotation = TMatrix3{};
  for (int i = 1; i <= 3; ++i) Block->Rotation(i, i) = 1;
  Arm->Position = {0, 0, 2};
  Arm->Rotation = TMatrix3{};
  Arm->Rotation(1, 2) = -1;
  Arm->Rotation(2, 1) = 1;
  Arm->Rotation(3, 3) = 1;
  // ro2 = (1, 0, 0.5) in the block: global (2, 0, 0.5); relative to the arm
  // (2, 0, -1.5), in its axes Rz(90)^T (2, 0, -1.5) = (0, -2, -1.5).
  Form->btnCompute2BodyClick();
  // The rotations hold only 0, 1 and -1, so the results are exact and can be compared as texts
  // without rounding.
  EXPECT_EQ(Text(Form->edX2), "0");
  EXPECT_EQ(Text(Form->edY2), "-2");
  EXPECT_EQ(Text(Form->edZ2), "-1.5");
  EXPECT_EQ(Bushing->GetPointText(2, 2), "-2");
}

// --- special forces ------------------------------------------------------------------

class SpecialForceFormTest : public ForceFormTest {
 protected:
  // A new special force of Type between body 1 and body 2, shown on the page.
  TsFrcForm* NewForce(int32_t Type, const std::string& B1, const std::string& B2) {
    // The force is built directly in the model and not through the add button, so giving it a kind
    // asks no question that a test would have to fetch.
    auto* F = new TSpecialFrc(Model.get());
    F->SetName("sf" + std::to_string(Model->SFrcs.Count() + 1));
    Model->SFrcs.Add(F);
    F->SetBody1(B1 == "Base0" ? Base0 : BodyNamed(B1));
    F->SetBody2(B2 == "External" ? External : BodyNamed(B2));
    F->SetKind(Type);
    // Force follows the latest call; a test that makes two forces has to remember the first by its
    // name.
    Force = F;
    return ShowPage<TsFrcForm>(Model->SFrcs, F);
  }
  // Saves and reads the model again, then shows the force named Name.
  TsFrcForm* Reread(const std::string& Name) {
    // EXPECT is used because ASSERT can leave only functions that return nothing. A force that is
    // not found gives a null page.
    EXPECT_TRUE(Model->SaveModel());
    Close();
    Open();
    // The old object went with the closed model, so the force is found again by its name.
    Force = Named<TSpecialFrc>(Model->SFrcs, Name);
    EXPECT_NE(Force, nullptr);
    return Force != nullptr ? ShowPage<TsFrcForm>(Model->SFrcs, Force) : nullptr;
  }
  TSpecialFrc* Force = nullptr;
};

TEST_F(SpecialForceFormTest, NewForceChoosesItsTypeAndBodyLists) {
  auto* F = ShowPage<TsFrcForm>(Model->SFrcs, Model->SFrcs.Element(0));
  // A force just added has kind -1. Until a type is chosen there is no detail form, and the boxes
  // for the first body and the graphic object stay disabled.
  F->btnAddClick();
  auto* New = dynamic_cast<TSpecialFrc*>(F->CurrentData);
  ASSERT_NE(New, nullptr);
  EXPECT_EQ(New->Kind, -1);
  EXPECT_FALSE(F->ceBody1->isEnabled());
  EXPECT_FALSE(F->cbElementGO->isEnabled());
  EXPECT_EQ(F->DetailForm, nullptr);
  // The first type needs no question; a gear offers no outside body.
  Choose(F, SpecialForceType::Gear);
  // There is no data to lose yet, so the change goes through unasked. The later changes of type
  // need the Yes set below.
  EXPECT_TRUE(TakeSilentMessages().empty());
  EXPECT_TRUE(F->ceBody1->isEnabled());
  ASSERT_NE(dynamic_cast<TGearForm*>(F->DetailForm), nullptr);
  ASSERT_TRUE(F->BodyList2);
  // The list of second bodies depends on the type: for a gear the outside body must be absent,
  // while the cam below offers it in its second line.
  for (const TPickerLine& L : F->BodyList2->Lines)
    EXPECT_NE(L.Object, static_cast<TObject*>(External)) << L.Text;
  SetSilentAnswer(mrYes);
  Choose(F, SpecialForceType::Cam);
  ASSERT_NE(dynamic_cast<TCamForm*>(F->DetailForm), nullptr);
  ASSERT_GE(F->BodyList2->Lines.size(), 2u);
  EXPECT_EQ(F->BodyList2->Lines[1].Text, "External#");
  Choose(F, SpecialForceType::Spring);
  EXPECT_TRUE(F->cbElementGO->isEnabled());
  // A refused change keeps the type and the file.
  ASSERT_TRUE(Model->SaveModel());
  Saved = ReadText(Folder / "input.dat");
  SetSilentAnswer(mrCancel);
  Choose(F, SpecialForceType::Gear);
  // A refusal has to put the type box back too, or it would show a gear over the data of a spring.
  EXPECT_EQ(New->Kind, SpecialForceType::Spring);
  EXPECT_EQ(F->cbElementType->currentIndex(), SpecialForceType::Spring);
  ASSERT_TRUE(Model->SaveModel());
  EXPECT_EQ(ReadText(Folder / "input.dat"), Saved);
}

TEST_F(SpecialForceFormTest, GearAxisPresetAndRatio) {
  auto* F = NewForce(SpecialForceType::Gear, "block", "arm");
  auto* G = dynamic_cast<TGearForm*>(F->DetailForm);
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(Text(G->lbBody1), "block");
  // Entries 1 to 3 stand for the coordinate axes and 0 for a vector that is none of them.
  EXPECT_EQ(G->cbVector1->currentIndex(), 1);  // (1, 0, 0) is the X axis
  G->cbVector1->setCurrentIndex(2);
  // The handler receives the box it was called for, which tells it which axis vector to set.
  G->cbVector1Change(G->cbVector1);
  auto* Gear = G->Gear();
  EXPECT_EQ(Gear->E1.x, 0);
  EXPECT_EQ(Gear->E1.y, 1);
  EXPECT_EQ(Gear->E1.z, 0);
  EXPECT_EQ(G->cbVector1->currentIndex(), 2);
  EXPECT_EQ(Text(G->edEY1), "1");
  // A component typed by hand makes the axis a user vector.
  G->edExprEnter(G->edEZ2);
  G->edEZ2->setText("0.5");
  G->edNumericExprExit(G->edEZ2);
  // With z at 0.5 the second vector no longer lies on an axis, so its box has to show entry 0
  // after reading.
  EXPECT_EQ(Gear->E2.z, 0.5);
  Type(G, G->edI, "2.5");
  // Reading again deletes the page and its detail form, so F and G are both fetched anew.
  F = Reread(Force->GetName());
  G = dynamic_cast<TGearForm*>(F->DetailForm);
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->cbVector1->currentIndex(), 2);
  EXPECT_EQ(G->cbVector2->currentIndex(), 0);
  EXPECT_EQ(Text(G->edI), "2.5");
}

TEST_F(SpecialForceFormTest, AxleFrictionSwitchedTo3DLosesItsClearance) {
  auto* F = NewForce(SpecialForceType::ComboFriction, "block", "arm");
  auto* D = dynamic_cast<TComboFriction*>(Force->Data.get());
  D->Flat = true;
  D->Clearance = true;
  // Flat and Clearance were set in the data directly; loading again brings the form into line
  // before its tabs are checked.
  F->LoadQuietly(Force);
  auto* C = dynamic_cast<TComboFrictionForm*>(F->DetailForm);
  ASSERT_NE(C, nullptr);
  EXPECT_TRUE(C->Pages->isTabVisible(C->Pages->indexOf(C->tsClearance)));
  EXPECT_EQ(Text(C->edX3), Text(C->edEX2));  // both groups show ef
  C->chk3D->setChecked(true);
  // setChecked does not emit clicked, so the handler is called by hand.
  C->CheckBoxClick(C->chk3D);
  EXPECT_FALSE(D->Flat);
  // The clearance goes together with the flat variant: its tab is hidden, and the flag is cleared
  // so that it cannot be saved unseen.
  EXPECT_FALSE(D->Clearance);
  EXPECT_FALSE(C->Pages->isTabVisible(C->Pages->indexOf(C->tsClearance)));
  // e x ef of (0,0,1) and (0,1,0) is (-1, 0, 0).
  EXPECT_EQ(Text(C->edEX3), "-1");
  // The axial force law comes from the shared law forms.
  C->cbElementType->setCurrentIndex(1);
  C->cbElementTypeChange();
  EXPECT_NE(C->FrictionForm, nullptr);
  // In this box the linear law is entry 1, whereas on the bipolar page it is entry 0; the two
  // indices must not be mixed up.
  EXPECT_EQ(D->GetFrictionLawType(), ForceLaw::Linear);
  auto Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "with axlefrc;")) << ::testing::PrintToString(Changed);
  EXPECT_FALSE(AnyLineHas(Changed, "clearance=true")) << ::testing::PrintToString(Changed);
}

TEST_F(SpecialForceFormTest, CamOffersTheProfilesOfBody1OrWarns) {
  TBody* Block = BodyNamed("block");
  ASSERT_GE(Block->GraphicIndex, 0);
  TInpGraphicObject* Go = Model->GraphicObjects.Object(Block->GraphicIndex);
  // Counts the elements that can serve as a cam profile and adds bars up to two. Each added bar is
  // taken to have a profile, and the number of entries checked below confirms it.
  int32_t Profiles = 0;
  for (const auto& E : Go->Elements) Profiles += E->HasSectionProfile() ? 1 : 0;
  while (Profiles < 2) {
    Go->AddElement(gekBar);
    ++Profiles;
  }
  auto* F = NewForce(SpecialForceType::Cam, "block", "arm");
  auto* C = dynamic_cast<TCamForm*>(F->DetailForm);
  ASSERT_NE(C, nullptr);
  ASSERT_EQ(C->cbCamProfile->count(), 2);
  EXPECT_EQ(C->cbCamProfile->itemText(0).toStdString(), "Profile1");
  EXPECT_EQ(C->cbCamProfile->itemText(1).toStdString(), "Profile2");
  C->cbCamProfile->setCurrentIndex(1);
  C->cbCamProfileChange();
  // Profiles are named from 1 but indexed from 0, so Profile2 has index 1.
  EXPECT_EQ(C->Cam()->GetProfileIndex(), 1);
  // A body 1 without a picture: warning 733 and no profile (body 2 first
  // made Base0, so that the arm may become body 1).
  ASSERT_TRUE(F->SelectBody(1, Base0));
  // Dropped so that the count below covers only what the change of body 1 brings up.
  TakeSilentMessages();
  TBody* Arm = BodyNamed("arm");
  Arm->SetGraphicIndex(-1);
  // SelectBody counts the bodies from 0, so this sets body 1.
  ASSERT_TRUE(F->SelectBody(0, Arm));
  const auto Shown = TakeSilentMessages();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].Text, FormatText(LoadString(733), {"arm"}));
  EXPECT_EQ(C->cbCamProfile->currentIndex(), -1);
  // The profile belonged to the block's picture; it must be let go when the body changes, not only
  // disappear from the box.
  EXPECT_EQ(C->Cam()->ProfileElement, nullptr);
  // The follower kind: a plane shows its normal, a roller its radius.
  C->cbElementType->setCurrentIndex(CamContact::Plane);
  C->cbElementTypeChange();
  EXPECT_TRUE(C->PanelForNormal->isVisibleTo(C->PanelData));
  EXPECT_FALSE(C->PanelForRoller->isVisibleTo(C->PanelData));
  EXPECT_TRUE(C->edF->isEnabled());
}

TEST_F(SpecialForceFormTest, SpringWithWireStiffnessShowsTheComputedRates) {
  auto* Coil = Named<TSpecialFrc>(Model->SFrcs, "coil");
  ASSERT_NE(Coil, nullptr);
  auto* F = ShowPage<TsFrcForm>(Model->SFrcs, Coil);
  auto* S = dynamic_cast<TSpringForm*>(F->DetailForm);
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(Text(S->edHeight), "1");
  EXPECT_FALSE(S->edCX->isReadOnly());
  S->CheckBox1->setChecked(true);
  S->CheckBox1Click();
  auto* Sp = S->Spring();
  EXPECT_TRUE(Sp->BarStiff);
  // Computed rates may not be typed over, so the fields become read-only while the wire stiffness
  // is on.
  EXPECT_TRUE(S->edCX->isReadOnly());
  EXPECT_TRUE(S->edCPhi->isReadOnly());
  EXPECT_TRUE(S->PanelForBar->isVisibleTo(S->PanelData));
  // The rates of the default wire from the rate formula.
  const TSpringRates R = SpringBarRates(2e11, 0.3, 0.05, 10, 0.15, 1, 0, 0);
  // A rate of zero would let the comparison of texts below succeed without showing anything.
  EXPECT_GT(R.cl, 0);
  EXPECT_EQ(Text(S->edCZ), FormatGeneral(R.cl, 5));
  // Only the number of coils changes, from 10 to 12, and the rate shown has to follow at once.
  Type(S, S->edN, "12");
  const TSpringRates R12 = SpringBarRates(2e11, 0.3, 0.05, 12, 0.15, 1, 0, 0);
  EXPECT_EQ(Text(S->edCZ), FormatGeneral(R12.cl, 5));
  const auto Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "barstiff=true;")) << ::testing::PrintToString(Changed);
  EXPECT_TRUE(AnyLineHas(Changed, "NumOfCoil=12;")) << ::testing::PrintToString(Changed);
}

TEST_F(SpecialForceFormTest, TypesWithoutAFormKeepTheirDataAndAreNamed) {
  // A tire force and an axle law that refers to a named list, read from the file.
  auto* F = NewForce(SpecialForceType::Tire, "block", "Base0");
  auto* T = dynamic_cast<TTireForce*>(Force->Data.get());
  ASSERT_NE(T, nullptr);
  // Gives the tire force a text that would be lost if its data were dropped for want of a form.
  T->SetPointText(3, "0.4");
  auto* C = NewForce(SpecialForceType::ComboFriction, "block", "arm");
  (void)C;
  auto* D = dynamic_cast<TComboFriction*>(Force->Data.get());
  // The reference is set in the data directly, as a file could bring it, without going through the
  // form.
  D->SetFrictionLawType(ForceLaw::WFrc);
  auto* H = dynamic_cast<THolder*>(D->FrictionLaw.get());
  ASSERT_NE(H, nullptr);
  H->TargetKind = ElementKind::ForceLawLists;
  H->SetTarget(Named<TWFrc>(Model->WFrcs, "hard"));
  // The names are copied before the model is closed. Element 0 comes from the file, 1 is the tire
  // force made first and 2 the friction force.
  const std::string Combo = Force->GetName(), Tire = Model->SFrcs.Element(1)->GetName();
  ASSERT_TRUE(Model->SaveModel());
  Saved = ReadText(Folder / "input.dat");
  // Makes sure that both cases really are in the file before reading it back is tested.
  ASSERT_NE(Saved.find("type=tire"), std::string::npos);
  ASSERT_NE(Saved.find("frctype=wfrc"), std::string::npos);
  F = Reread(Tire);
  // Without a form for the type, the page shows a label that names it, and the type box still has
  // the right entry.
  EXPECT_EQ(F->DetailForm, nullptr);
  EXPECT_TRUE(F->lbNoForm->isVisibleTo(F->PanelData));
  EXPECT_NE(Text(F->lbNoForm).find("tire"), std::string::npos);
  EXPECT_EQ(F->cbElementType->currentIndex(), SpecialForceType::Tire);
  F = Reread(Combo);
  auto* Form = dynamic_cast<TComboFrictionForm*>(F->DetailForm);
  ASSERT_NE(Form, nullptr);
  EXPECT_EQ(Form->FrictionForm, nullptr);
  EXPECT_NE(Text(Form->lbFrcNoForm).find("wfrc"), std::string::npos);
  EXPECT_EQ(Form->cbElementType->currentIndex(), 12);
  // Showing both forces and saving again must leave the file the same to the letter; data without
  // a form may not be dropped or rewritten.
  ASSERT_TRUE(Model->SaveModel());
  EXPECT_EQ(ReadText(Folder / "input.dat"), Saved);
}

TEST_F(SpecialForceFormTest, ForcePagesRendersForTheScreenshots) {
  const char* Env = std::getenv("VX_SCREENS_DIR");
  // An unset and an empty variable both lead to the screens folder of the build.
  const fs::path Out = Env && *Env ? Env : fs::path(VX_BUILD_ROOT) / "screens";
  fs::create_directories(Out);
  auto Shoot = [&](TDataForm* F, const char* Name, int H) {
    // The page is a child of the model window and would not appear without it; as a window of its
    // own it can be shown and drawn alone.
    F->setWindowFlag(Qt::Window, true);
    F->resize(420, H);
    F->show();
    QApplication::processEvents();
    SaveScreen(*F, Name);
    F->hide();
  };
  Shoot(ShowSupport(), "vxinput_force_bipolar.png", 520);
  Shoot(ShowPage<TLFrcForm>(Model->LFrcs, Model->LFrcs.Element(0)), "vxinput_force_linear.png",
        560);
  Shoot(ShowPage<TsFrcForm>(Model->SFrcs, Model->SFrcs.Element(0)), "vxinput_force_spring.png",
        760);
  Shoot(NewForce(SpecialForceType::Gear, "block", "arm"), "vxinput_force_gear.png", 560);
}

TEST_F(LinearForceFormTest, OrientedPointOfBody2GivesThePointAndTheFrame) {
  TBody* Arm = BodyNamed("arm");
  auto* P = new TVX3DOrientedPoint(Arm);
  Arm->OrientedPoints.Add(P);
  // Besides the coordinate, the point carries two rotations: 45 degrees about axis 3, then -10
  // about axis 1.
  P->SetCoordText(1, "0.3");
  P->SetAxis(1, 3);
  P->SetAngle(1, 45);
  P->SetAxis(2, 1);
  P->SetAngle(2, -10);
  Form->ElementPicked(P);
  ASSERT_TRUE(Form->miPoint->isVisible());
  Form->puPointClick(3);
  // The arm is body 2 of the bushing, so the text goes to the second point, and the frame of the
  // element takes over the rotations.
  EXPECT_EQ(Bushing->GetPointText(2, 1), "0.3");
  EXPECT_EQ(Bushing->GetAxis(1), 3);
  EXPECT_EQ(Bushing->GetAngle(1), 45);
  EXPECT_EQ(Bushing->GetAxis(2), 1);
  EXPECT_EQ(Form->cbRot[0]->currentIndex(), 2);
  EXPECT_EQ(Form->seAngle[1]->value(), -10);
  // An oriented point of body 1 gives its point only.
  TBody* Block = BodyNamed("block");
  auto* Q = new TVX3DOrientedPoint(Block);
  Block->OrientedPoints.Add(Q);
  Q->SetCoordText(2, "0.2");
  // Chosen different from the frame taken over before, so that a rotation carried across by
  // mistake would show in the last two checks.
  Q->SetAxis(1, 2);
  Q->SetAngle(1, 90);
  Form->ElementPicked(Q);
  Form->puPointClick(3);
  EXPECT_EQ(Bushing->GetPointText(1, 2), "0.2");
  EXPECT_EQ(Bushing->GetAxis(1), 3);
  EXPECT_EQ(Bushing->GetAngle(1), 45);
}

TEST_F(ForceFormTest, TabsOfForcesWithOtherKindsSwapTheDetailForm) {
  TBFrcForm* F = ShowSupport();
  F->btnAddClick();
  auto* Second = dynamic_cast<TBFrc*>(F->CurrentData);
  ASSERT_NE(Second, nullptr);
  EXPECT_EQ(Second->GetName(), "bFrc1");
  EXPECT_EQ(F->DetailForm, nullptr);  // no law yet
  Choose(F, ForceLaw::Expression);
  EXPECT_TRUE(TakeSilentMessages().empty());  // a new force asks nothing
  auto* Expr = dynamic_cast<TBFrcExprForm*>(F->DetailForm);
  ASSERT_NE(Expr, nullptr);
  // The detail form has to work on the law of the force now shown, which comparing the pointers
  // proves.
  EXPECT_EQ(Expr->CurrentData, Second->Law.get());
  // Going back to the first force needs another class of detail form, so the form is exchanged and
  // any pointer to the former one is given up.
  F->SelectElementAt(0);
  auto* Lin = dynamic_cast<TBFrcLinForm*>(F->DetailForm);
  ASSERT_NE(Lin, nullptr);
  EXPECT_EQ(Lin->CurrentData, Support()->Law.get());
  EXPECT_EQ(Text(Lin->edC), "k");
  F->SelectElementAt(1);
  ASSERT_NE(dynamic_cast<TBFrcExprForm*>(F->DetailForm), nullptr);
  EXPECT_EQ(F->cbElementType->currentIndex(), ForceLaw::Expression);
  const auto Changed = SaveAndDiff();
  EXPECT_TRUE(AnyLineHas(Changed, "name=\"bFrc1\"; type=expression;"))
      << ::testing::PrintToString(Changed);
}

TEST_F(SpecialForceFormTest, BothGroupsOfTheFrictionAxisShowOneVector) {
  auto* F = NewForce(SpecialForceType::ComboFriction, "block", "arm");
  auto* C = dynamic_cast<TComboFrictionForm*>(F->DetailForm);
  ASSERT_NE(C, nullptr);
  auto* D = C->Data();
  // The value is typed in one group and later read from the other; both stand for the single
  // vector EF.
  C->edExprEnter(C->edX3);
  C->edX3->setText("0.6");
  C->edNumericExprExit(C->edX3);
  EXPECT_EQ(D->EF.x, 0.6);
  F->LoadQuietly(Force);
  EXPECT_EQ(Text(C->edEX2), "0.6");
  // With x at 0.6 the vector lies on no coordinate axis, so the box shows entry 0.
  EXPECT_EQ(C->cbVector2->currentIndex(), 0);
  // The same number in another spelling changes nothing.
  C->Modified = false;
  C->edExprEnter(C->edEX2);
  // The comparison goes by the number and not by the text: 0.60 equals the stored 0.6, so the form
  // stays unmodified.
  C->edEX2->setText("0.60");
  C->edNumericExprExit(C->edEX2);
  EXPECT_FALSE(C->Modified);
  C->cbVector3->setCurrentIndex(3);
  // One handler serves the vector boxes and tells them apart by the box passed in. The other group
  // follows at once, without loading again.
  C->cbVector1Change(C->cbVector3);
  EXPECT_EQ(D->EF.z, 1);
  EXPECT_EQ(Text(C->edEZ2), "1");
}

TEST_F(SpecialForceFormTest, CamProfileOfItsOwnIsEditedInTheCurveEditor) {
  auto* F = NewForce(SpecialForceType::Cam, "block", "arm");
  auto* C = dynamic_cast<TCamForm*>(F->DetailForm);
  ASSERT_NE(C, nullptr);
  C->rgCamProfileTypeClick(1);
  // The cam now has a curve of its own instead of one from the picture of body 1, and this curve
  // is still empty.
  EXPECT_FALSE(C->Cam()->GoFromBody);
  EXPECT_TRUE(C->PanelForUserProfile->isVisibleTo(C->PanelData));
  EXPECT_EQ(Text(C->ComboEdit1), LoadString(722));
  // The editor takes every segment kind, curves that are no functions and
  // equal scales; a saved edit reaches the cam.
  bool Save = true;
  int Prepared = 0;
  // The hook takes the place of the editor window: it lets the form prepare a window, reads the
  // options, and then either adds points and returns true or returns false as a cancelled edit
  // does.
  SetEditInWindowHook([&](TContinuum& K, const TPlotWindowClass&,
                          const TPlotWindowPrepare& OnPrepare, QObject* Form) {
    TPlotWindow W;
    OnPrepare(Form, &W);
    EXPECT_EQ(W.AllowedKinds, 31);
    EXPECT_FALSE(W.FunctionOnly);
    EXPECT_TRUE(W.EqualScales);
    ++Prepared;
    if (!Save) return false;
    K.Add(new TLine(0, 0));
    K.Add(new TLine(0.1, 0.05));
    return true;
  });
  C->Modified = false;
  C->ComboEdit1ButtonClick();
  EXPECT_EQ(Prepared, 1);
  EXPECT_TRUE(C->Modified);
  // The field shows the number of elements in the curve, here the two lines just added.
  EXPECT_EQ(Text(C->ComboEdit1), FormatText(LoadString(667), {"2"}));
  Save = false;
  C->Modified = false;
  C->ComboEdit1ButtonClick();
  // The hook refers to local variables of this test, so it has to be removed before they go out of
  // scope.
  SetEditInWindowHook({});
  EXPECT_FALSE(C->Modified);
  // The cancelled edit has neither marked the form modified nor touched the two elements saved
  // before.
  EXPECT_EQ(C->Cam()->Profile->Count(), 2);
}
