// The base forms of the element editors: expression edits, the modified
// state, the verified grid and the element list form, on a model window
// base with a copy of an example model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPoint>
#include <QTabBar>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "elementbase/ReadUtil.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "input/forms/ui/DListFrm.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/forms/ui/tests/ModelWindowFixture.h"
#include "input/model_ext/ModelWindows.h"
#include "model/Body.h"
#include "model/ModelServices.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"

namespace fs = std::filesystem;

namespace {

// The example read where it stands: the tests never save it.
class TFormsTest : public TModelWindowFixture {
 protected:
  // The base fixture is set up first, because the example folder and the window depend on it.
  // IsChanged is cleared last, so a later true value comes from the test's own edits and not from
  // opening the model.
  void SetUp() override {
    TModelWindowFixture::SetUp();
    SetSilentAnswer(mrNo);
    Folder = ExampleFolder("all_families");
    OpenModelWindow("Bodies");
    Model->IsChanged = false;
  }
  // The window closes before the base fixture is torn down, the reverse of SetUp.
  void TearDown() override {
    CloseModelWindow();
    TModelWindowFixture::TearDown();
  }
  // A list form over a list of bodies with the given names.
  TDataListForm* ListOf(const std::vector<std::string>& Names, const std::string& Prefix) {
    // The bodies go into the test's own list, not into one of the model's, so a test starts from
    // exactly these names in this order.
    for (const std::string& N : Names) {
      auto* B = new TBody(Model.get());
      B->SetName(N);
      List.Add(B);
    }
    auto* L = new TDataListForm(Window);
    L->NamePrefix = Prefix;
    // This is how the form makes a new element when one is added, so the elements in the list stay
    // bodies.
    L->ElementClass = [](TBasicElement* Owner) { return new TBody(Owner); };
    L->SetElementList(&List);
    return L;
  }
  // Reads the names from the list itself and not from the tabs, so a test can compare data and
  // display separately.
  std::vector<std::string> Names() const {
    std::vector<std::string> R;
    for (int i = 0; i < List.Count(); ++i)
      R.push_back(static_cast<TBasicElement*>(List.Get(i))->GetName());
    return R;
  }

  // The form works on this list through its address, so additions and deletions made by its
  // buttons show up here and in Names().
  TOOList List;
};

TEST_F(TFormsTest, ExpressionEditsAcceptTheirKindAndRefuseTheRest) {
  auto* F = new TDataForm(Window);
  EXPECT_EQ(F->ModelWindow, Window);
  EXPECT_EQ(F->Model, Model.get());
  struct TCase {
    TExpressionType Kind;
    const char* Good;
    const char* Bad;
  };
  // Identifier k = 1000 is the model's.
  const TCase Cases[] = {{etConstant, "2*k", "2*"},
                         {etNumeric, "1.5", "k"},
                         {etTimeFunction, "2*t+k", "t+"},
                         {etAdvancedConst, "k/2", "k)"}};
  // The bad texts fail for different reasons: "2*" and "t+" lack an operand, "k)" has a stray
  // bracket, and "k" is a valid identifier but not a plain number, which etNumeric demands.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(int(C.Kind));
    // The edit lives on the stack under a longer-lived parent. Its destructor takes it out of
    // PanelData at the end of the pass, so the panel never deletes it.
    TVxEdit E(F->PanelData);
    E.SetExpressionType(C.Kind);
    F->BindEdit(&E, TDataForm::TEditKind::Const);
    // Enter checks, keeps the text and takes it as the text on entry.
    F->edExprEnter(&E);
    E.setText(C.Good);
    F->EdCExprKeyDown(&E, Qt::Key_Return, {});
    EXPECT_EQ(E.text().toStdString(), C.Good);
    EXPECT_EQ(F->EnterText, C.Good);
    // Taking the messages also empties the store, so the message expected below can come only from
    // the bad text.
    for (const auto& B : TakeSilentMessages()) ADD_FAILURE() << B.Text;
    // A refused text shows the check's message; on a closing form it is
    // cleared instead of keeping the focus.
    E.setText(C.Bad);
    F->edConstExprExit(&E);
    EXPECT_FALSE(TakeSilentMessages().empty());
    EXPECT_FALSE(Model->IsChanged);
    // The exit on a closing form must be silent: its messages are not taken here, so one left
    // behind would fail the next case or the name check after the loop.
    F->Closing = true;
    F->edConstExprExit(&E);
    EXPECT_TRUE(E.text().isEmpty());
    F->Closing = false;
  }
  // Identifier names.
  QLineEdit N(F->PanelData);
  N.setText("abc_1");
  F->edFunctionNameExit(&N);
  EXPECT_TRUE(TakeSilentMessages().empty());
  // "begin" has the form of an identifier like "abc_1" and is refused all the same, with the name
  // put into message 212.
  N.setText("begin");
  F->edFunctionNameExit(&N);
  const auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, FormatText(LoadString(212), {"begin"}));
  // A valid constant shows its value in the hint, after a descriptive hint.
  TVxEdit H(F->PanelData);
  H.setToolTip("Length");
  H.setText("2*k");
  F->edConstExprExit(&H);
  // With k = 1000, "2*k" gives 2000. The next exit gives 0.25*1000 = 250 and must replace the
  // value line while "Length" stays, not append a second value.
  EXPECT_EQ(H.toolTip().toStdString(), "Length\n\r" + ValueHintLine(2000));
  H.setText("0.25*k");
  F->edConstExprExit(&H);
  EXPECT_EQ(H.toolTip().toStdString(), "Length\n\r" + ValueHintLine(250));
}

TEST_F(TFormsTest, ModifiedStateClimbsOnceAndNotWhileLoading) {
  auto* L = new TDataListForm(Window);
  auto* D = new TDataForm(L);
  // The link to the parent form is set by hand here; the modified state climbs along it from D to
  // L.
  D->ParentForm = L;
  EXPECT_EQ(D->ModelWindow, Window);
  // Paints are counted relative to this value, since opening the window may already have painted.
  // Two forms become modified below, yet the view is painted once.
  const int Paints = Window->ViewPaints;
  D->Loading = true;
  D->SetModified(true);
  EXPECT_FALSE(D->Modified);
  EXPECT_FALSE(L->Modified);
  EXPECT_FALSE(Model->IsChanged);
  EXPECT_EQ(Window->ViewPaints, Paints);
  D->Loading = false;
  D->SetModified(true);
  EXPECT_TRUE(D->Modified);
  EXPECT_TRUE(L->Modified);
  EXPECT_TRUE(Model->IsChanged);
  EXPECT_EQ(Window->ViewPaints, Paints + 1);
  EXPECT_EQ(TDataForm::ChangeDepth, 0);
}

TEST_F(TFormsTest, GridHintsShowTheValueOfConstantCells) {
  auto* F = new TDataForm(Window);
  QTableWidget G(2, 2);
  // The grid gets a size and is shown so that its cells have real rectangles for At() to take
  // centres from.
  G.resize(300, 200);
  G.show();
  G.setItem(0, 0, new QTableWidgetItem("2*k"));
  G.setItem(1, 0, new QTableWidgetItem("5"));
  G.setItem(0, 1, new QTableWidgetItem("free text"));
  // Column 0 alone holds constants. A cell there is evaluated, while a cell of column 1 shows its
  // own text as the hint.
  F->ConstColumns = {0};
  auto At = [&](int R, int C) { return G.visualItemRect(G.item(R, C)).center(); };
  QPoint P = At(0, 0);
  F->ConstStringGridMouseMove(&G, P.x(), P.y());
  EXPECT_EQ(G.toolTip().toStdString(), ValueHintLine(2000));
  P = At(1, 0);
  F->ConstStringGridMouseMove(&G, P.x(), P.y());
  // The value of "5" is the text itself, so there is no hint, and the one left by the cell above
  // must be gone.
  EXPECT_EQ(G.toolTip().toStdString(), "");
  P = At(0, 1);
  F->ConstStringGridMouseMove(&G, P.x(), P.y());
  EXPECT_EQ(G.toolTip().toStdString(), "free text");
  // A bad constant cell is kept marked; a good one passes.
  F->ConstStringGridSetEditText(&G, 0, 1);
  G.setItem(1, 0, new QTableWidgetItem("3*"));
  EXPECT_FALSE(F->ConstStringGridVerifyCell(&G));
  EXPECT_TRUE(F->CellEdited);
  EXPECT_EQ(G.currentRow(), 1);
  G.item(1, 0)->setText("3*k");
  EXPECT_TRUE(F->ConstStringGridVerifyCell(&G));
  EXPECT_FALSE(F->CellEdited);
  TakeSilentMessages();
}

TEST_F(TFormsTest, DefaultNamesTakeTheFirstFreeNumber) {
  TDataListForm* L = ListOf({"Body1", "body3", "Body7x"}, "Body");
  L->btnAddClick();
  // Number 1 is taken and 2 is free, so the gap is filled instead of counting on from the highest
  // number. The new body still goes to the end of the list.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Body1", "body3", "Body7x", "Body2"}));
  EXPECT_EQ(L->CurrentData, List.Get(3));
  EXPECT_EQ(L->tcDataList->count(), 4);
  EXPECT_EQ(L->tcDataList->tabText(3).toStdString(), "Body2");
  EXPECT_TRUE(Model->IsChanged);
}

TEST_F(TFormsTest, CopyGetsTheNextNameNotTheCopiedOne) {
  TDataListForm* L = ListOf({"Joint1", "Joint2", "Joint3", "Joint4"}, "Joint");
  L->SelectElementAt(3);
  L->btnCopyClick();
  // Joint1 to Joint4 are taken, so copying Joint4 gives 5.
  EXPECT_EQ(Names().back(), "Joint5");
  EXPECT_EQ(List.Count(), 5);
}

TEST_F(TFormsTest, RenamesAreCheckedAgainstTheOtherElements) {
  TDataListForm* L = ListOf({"Body1", "body3", "Body7x"}, "Body");
  ASSERT_EQ(L->CurrentData, List.Get(0));
  struct TCase {
    const char* Text;
    int32_t Message;  // 0: accepted
  };
  // "BODY3" clashes with "body3" because case is ignored. "BODY1" differs from the current name
  // only in case and passes, since an element is not compared with itself. It comes last because
  // it changes the name the refused cases must restore.
  const TCase Cases[] = {{"BODY3", 303}, {"a\"b", 287}, {" ", 2}, {"BODY1", 0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    const std::string Before = L->CurrentData->GetName();
    L->edName->setText(C.Text);
    L->edNameChange();
    L->edNameExit();
    const auto Boxes = TakeSilentMessages();
    if (C.Message == 0) {
      EXPECT_TRUE(Boxes.empty());
      EXPECT_EQ(L->CurrentData->GetName(), C.Text);
      EXPECT_TRUE(Model->IsChanged);
    } else {
      ASSERT_EQ(Boxes.size(), 1u);
      // Only the start of the message is compared, as the shown text may have arguments filled in
      // further on.
      EXPECT_NE(Boxes[0].Text.find(LoadString(C.Message).substr(0, 10)), std::string::npos);
      EXPECT_EQ(L->CurrentData->GetName(), Before);
      EXPECT_EQ(L->edName->text().toStdString(), Before);
      EXPECT_EQ(L->tcDataList->tabText(0).toStdString(), Before);
    }
  }
}

TEST_F(TFormsTest, DeletingTheLastAndTheOnlyElement) {
  TDataListForm* L = ListOf({"a", "b", "c"}, "Body");
  L->SelectElementAt(2);
  // Each deletion asks first, so an answer is queued before each click; the standing answer from
  // SetUp is No.
  QueueSilentAnswer(mrYes);
  L->btnDeleteClick();
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
  // Index 2 no longer exists after the deletion, so the selection moves back to the new last
  // element.
  EXPECT_EQ(L->tcDataList->currentIndex(), 1);
  EXPECT_EQ(L->CurrentData, List.Get(1));
  EXPECT_EQ(L->edName->text().toStdString(), "b");
  // Cancel keeps the element.
  QueueSilentAnswer(mrCancel);
  L->btnDeleteClick();
  EXPECT_EQ(List.Count(), 2);
  QueueSilentAnswer(mrYes);
  L->btnDeleteClick();
  QueueSilentAnswer(mrYes);
  L->btnDeleteClick();
  EXPECT_EQ(List.Count(), 0);
  EXPECT_EQ(L->CurrentData, nullptr);
  EXPECT_TRUE(L->PanelForData->isHidden());
  EXPECT_EQ(L->ElementIndex, -1);
  EXPECT_FALSE(L->btnDelete->isEnabled());
  TakeSilentMessages();
}

}  // namespace

namespace {

TEST_F(TFormsTest, DeleteInAComboBoxEmptiesTheChoice) {
  auto* F = new TDataForm(Window);
  QComboBox C(F->PanelData);
  C.addItems({"a", "b"});
  C.setCurrentIndex(1);
  int Changes = 0, Last = 0;
  // Qt emits activated for a choice by the user, not for setCurrentIndex, so the key handler has
  // to send it itself for listeners to learn of the emptied choice. Last starts at 0 to tell -1
  // from no call.
  QObject::connect(&C, &QComboBox::activated, [&](int I) {
    ++Changes;
    Last = I;
  });
  EXPECT_TRUE(F->ComboBoxKeyDown(&C, Qt::Key_Delete));
  EXPECT_EQ(C.currentIndex(), -1);
  EXPECT_EQ(C.placeholderText().toStdString(), LoadString(722));
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Last, -1);
  EXPECT_TRUE(F->ComboBoxKeyDown(&C, Qt::Key_X));  // typing is swallowed
  EXPECT_EQ(C.currentIndex(), -1);
}

}  // namespace

namespace {

TEST_F(TFormsTest, TheExpressionEditorChangesTheEditAndItsCheckRuns) {
  auto* F = new TDataForm(Window);
  TVxEdit E(F->PanelData);
  E.SetExpressionType(etTimeFunction);
  E.setText("t");
  F->BindEdit(&E, TDataForm::TEditKind::Const);
  EXPECT_FALSE(E.Button()->isEnabled());  // no editor installed
  std::vector<std::string> Offered;
  // The hook outlives this test and captures locals by reference, so it is reset right after use.
  // Text is passed by reference: what the hook writes there goes into the edit and through its
  // check.
  ExpressionEditorHook = [&](std::string& Text, TExpressionType Kind, TVXSimpleObject*,
                             const std::vector<std::string>& Names) {
    EXPECT_EQ(Text, "t");
    EXPECT_EQ(Kind, etTimeFunction);
    Offered = Names;
    Text = "2*";  // refused by the check that follows
    return true;
  };
  F->ChooseIdentifier(&E);
  ExpressionEditorHook = nullptr;
  // The refused text is cleared: the edit of a hidden form cannot keep the
  // focus.
  EXPECT_TRUE(E.text().isEmpty());
  ASSERT_FALSE(Offered.empty());
  EXPECT_EQ(Offered[0], "t (" + LoadString(662) + ")");
  EXPECT_EQ(TakeSilentMessages().size(), 1u);  // the check's message
  // A read-only edit is not edited.
  E.setReadOnly(true);
  bool Called = false;
  // The assignment is also the return value, so a call would be recorded and reported as accepted.
  ExpressionEditorHook = [&](std::string&, TExpressionType, TVXSimpleObject*,
                             const std::vector<std::string>&) { return Called = true; };
  F->EditExpression(&E);
  ExpressionEditorHook = nullptr;
  EXPECT_FALSE(Called);
}

}  // namespace
