// The expression editor: insertion by its buttons, the keys it refuses for
// the kind, the calculator and the check against a model.
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QChar>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QTableWidget>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "input/forms/ui/DataFrm.h"
#include "input/forms/ui/ExprEdit.h"
#include "model/ModelServices.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"

namespace fs = std::filesystem;

namespace {

// Each test starts with its own editor form set to a time function. Message boxes are silent: they
// take the answer set beforehand and are collected until TakeSilentMessages fetches them, so a
// test can count exactly the boxes it caused.
class TExprEditTest : public TRegistryTestFixture {
 protected:
  void SetUp() override {
    TRegistryTestFixture::SetUp();
    // The application object has to exist before the form below, because Qt cannot construct a
    // widget without one.
    EnsureWidgetApp();
    InstallModelServices();
    SetSilentMessageBoxes(true);
    SetSilentAnswer(mrOk);
    TakeSilentMessages();
    Form = std::make_unique<TSimpleEditForm>();
    Form->SetExpressionKind(etTimeFunction);
  }
  void TearDown() override {
    // The form goes before the base fixture takes down what it set up. The silent answer is not a
    // member and outlives the test, hence it is set again here.
    Form.reset();
    TakeSilentMessages();
    SetSilentAnswer(mrNo);
    TRegistryTestFixture::TearDown();
  }
  // Puts Text into the memo with the characters [From, To) selected.
  void SetMemo(const std::string& Text, int From, int To) {
    Form->Memo->setPlainText(QString::fromStdString(Text));
    QTextCursor C = Form->Memo->textCursor();
    C.setPosition(From);
    // Moving with KeepAnchor leaves the anchor at From and the caret at To. With From equal to To
    // there is a bare caret and no selection.
    C.setPosition(To, QTextCursor::KeepAnchor);
    Form->Memo->setTextCursor(C);
  }
  // The events carry the key code 0 and only a text, so the memo has to accept or refuse by the
  // character. sendEvent delivers at once, and the memo can be read right after the call.
  void Type(const QString& Text) {
    for (QChar Ch : Text) {
      QKeyEvent Press(QEvent::KeyPress, 0, Qt::NoModifier, QString(Ch));
      QCoreApplication::sendEvent(Form->Memo, &Press);
    }
  }
  std::string Memo() const { return Form->Memo->toPlainText().toStdString(); }
  int Caret() const { return Form->Memo->textCursor().position(); }
  std::unique_ptr<TSimpleEditForm> Form;
};

TEST_F(TExprEditTest, ButtonsInsertTheirTextAroundOrAfterTheSelection) {
  struct TCase {
    // A pointer to member lets the table name a button without a form; the loop applies it to the
    // form of the running test.
    QToolButton* TSimpleEditForm::*Button;
    std::string Text;
    int From, To;
    std::string Result;
    int Caret;
  };
  // A function button wraps a selection and leaves the caret behind it: x+1 becomes sin(x+1) with
  // the caret at 8. With nothing selected the caret lands between the parentheses, as in 2*sqrt()
  // at 7. A constant or a sign replaces the selection or goes in at the caret: k in e+k gives way
  // to pi.
  const std::vector<TCase> Cases = {
      {&TSimpleEditForm::btnSin, "x+1", 0, 3, "sin(x+1)", 8},
      {&TSimpleEditForm::btnMult, "a+b", 0, 3, "*(a+b)", 6},
      {&TSimpleEditForm::btnSqrt, "2*", 2, 2, "2*sqrt()", 7},
      {&TSimpleEditForm::btnPi, "2*", 2, 2, "2*pi", 4},
      {&TSimpleEditForm::btnExp, "", 0, 0, "exp()", 4},
      {&TSimpleEditForm::btnExp, "t", 0, 1, "exp(t)", 6},
      {&TSimpleEditForm::btnPow, "x", 1, 1, "x^()", 3},
      {&TSimpleEditForm::btnPi, "e+k", 2, 3, "e+pi", 4},
      {&TSimpleEditForm::btnMinus, "ab", 1, 1, "a-b", 2},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Result);
    SetMemo(C.Text, C.From, C.To);
    (Form.get()->*C.Button)->click();
    EXPECT_EQ(Memo(), C.Result);
    EXPECT_EQ(Caret(), C.Caret);
    // A selection left behind would be overwritten by the next character typed.
    EXPECT_FALSE(Form->Memo->textCursor().hasSelection());
  }
}

TEST_F(TExprEditTest, ConstantKindRefusesDivisionPowerAndFunctions) {
  Form->SetExpressionKind(etConstant);
  for (QToolButton* B :
       {Form->btnDiv, Form->btnSin, Form->btnCos, Form->btnLn, Form->btnAbs, Form->btnPow,
        Form->BtnHeavi, Form->btnExp, Form->btnPi, Form->btnSign, Form->btnSqrt})
    EXPECT_FALSE(B->isEnabled()) << B->text().toStdString();
  for (QToolButton* B :
       {Form->btnPlus, Form->btnMinus, Form->btnMult, Form->btnBreckets, Form->SpeedButton1})
    EXPECT_TRUE(B->isEnabled()) << B->text().toStdString();
  // The keys are filtered as well as the buttons: slash, power sign and comma are dropped, and the
  // product sign stays.
  SetMemo("", 0, 0);
  Type("a/b^2,c*d");
  EXPECT_EQ(Memo(), "ab2c*d");

  // The kind can change on a living form, and both the buttons and the key filter follow. Slash
  // and power sign now pass; comma, semicolon and square brackets are still refused.
  Form->SetExpressionKind(etTimeFunction);
  EXPECT_TRUE(Form->btnDiv->isEnabled());
  SetMemo("", 0, 0);
  Type("a/b^2,c;d_1 [x]");
  EXPECT_EQ(Memo(), "a/b^2cd_1 x");
}

TEST_F(TExprEditTest, CalculatorValueGoesIntoTheMemo) {
  double V = 0;
  Form->RxCalcEdit->setText("2*(3+4)/8");
  // 2*(3+4)/8 is 14/8, that is 1.75.
  ASSERT_TRUE(Form->CalculatorValue(V));
  EXPECT_DOUBLE_EQ(V, 1.75);
  SetMemo("t*", 2, 2);
  // Leaving the calculator field inserts the value at the caret, here behind the product sign.
  Form->RxCalcEditExit();
  EXPECT_EQ(Memo(), "t*1.75");

  Form->RxCalcEdit->setText("1/3");
  // With k selected, the value replaces it, and 1/3 is cut to eight decimals.
  SetMemo("k", 0, 1);
  Form->RxCalcEditExit();
  EXPECT_EQ(Memo(), "0.33333333");

  // An unfinished formula has no value, so leaving the field must not touch the memo.
  Form->RxCalcEdit->setText("2*(");
  EXPECT_FALSE(Form->CalculatorValue(V));
  Form->RxCalcEditExit();
  EXPECT_EQ(Memo(), "0.33333333");
}

TEST_F(TExprEditTest, CheckRefusesABadExpressionAndPlacesTheCaret) {
  // The text has six characters with the line break, and the open parenthesis is noticed only at
  // its end, which gives the caret position 6 below.
  Form->Memo->setPlainText("t+\n(2*");
  Form->Button1Click();
  EXPECT_FALSE(Form->Verified);
  EXPECT_NE(Form->result(), QDialog::Accepted);
  const auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  // The error lies at the end of the text; the line break counts once.
  EXPECT_EQ(Caret(), 6);

  Form->Memo->setPlainText("sin(t)+\n2*t");
  // The verify button is passed as the sender, and this way a success brings a box; N1Click, used
  // in a later test, checks without one.
  Form->btnVerifyClick(Form->btnVerify);
  EXPECT_TRUE(Form->Verified);
  const auto Ok = TakeSilentMessages();
  ASSERT_EQ(Ok.size(), 1u);
  EXPECT_EQ(Ok[0].Text, LoadString(553));
  // Once checked, Esc still gives the expression back.
  Form->reject();
  EXPECT_EQ(Form->result(), QDialog::Accepted);
}

TEST_F(TExprEditTest, UnknownNamesBecomeIdentifiersAndTreeNodes) {
  TVXSimpleObject Model(nullptr);
  ASSERT_TRUE(Model.Load(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum"));
  Form->Model = &Model;
  // With no names to offer, the tree hides itself until the check adds a node.
  Form->SetNameList({});
  EXPECT_TRUE(Form->TreeView->isHidden());
  Form->Memo->setPlainText("2*newlen");
  Form->N1Click();
  EXPECT_TRUE(Form->Verified);
  EXPECT_TRUE(TakeSilentMessages().empty());  // no success box without the button
  ASSERT_NE(Model.Identifiers->FindByName("newlen"), nullptr);
  // The new name has become an ordinary identifier and is not left among the automatic ones.
  EXPECT_EQ(Model.Identifiers->AutoItems.Count(), 0);
  ASSERT_EQ(Form->TreeView->topLevelItemCount(), 1);
  EXPECT_EQ(Form->TreeView->topLevelItem(0)->text(0), "newlen");
  EXPECT_FALSE(Form->TreeView->isHidden());

  Form->SetNameList({"t (time)", "m"});
  // The double click handler gets no item and works on the current one, so that is set first. From
  // t (time) only the name t goes into the memo.
  Form->TreeView->setCurrentItem(Form->TreeView->topLevelItem(0));
  SetMemo("2*", 2, 2);
  Form->TreeViewDblClick();
  EXPECT_EQ(Memo(), "2*t");
}

// Runs Act on the expression editor as soon as it is shown modally.
void WhenEditorShown(std::function<void(TSimpleEditForm*)> Act) {
  // The hook blocks in the dialog's own event loop, so this timer must be started before the call;
  // it polls from inside that loop until the editor is visible.
  auto* Timer = new QTimer;
  QObject::connect(Timer, &QTimer::timeout, [Timer, Act] {
    for (QWidget* W : QApplication::topLevelWidgets())
      if (auto* F = qobject_cast<TSimpleEditForm*>(W); F != nullptr && F->isVisible()) {
        // Stopped before Act, so that no further timeout can run Act again. The deletion is
        // deferred because the timer is still emitting the signal that runs this function.
        Timer->stop();
        Timer->deleteLater();
        Act(F);
        return;
      }
  });
  Timer->start(5);
}

TEST_F(TExprEditTest, InstalledEditorReturnsTheAcceptedText) {
  InstallExpressionEditor();
  ASSERT_TRUE(bool(ExpressionEditorHook));
  WhenEditorShown([](TSimpleEditForm* F) {
    EXPECT_EQ(F->Expression(), "t");
    EXPECT_FALSE(F->TreeView->isHidden());
    // With everything selected the cosine wraps the old text, giving cos(t), and the next button
    // checks and accepts it.
    F->Memo->selectAll();
    F->btnCos->click();
    F->Button1->click();
    if (F->isVisible()) F->reject();  // a failed check would leave it open
  });
  std::string Text = "t";
  EXPECT_TRUE(ExpressionEditorHook(Text, etTimeFunction, nullptr, {"t (time)"}));
  EXPECT_EQ(Text, "cos(t)");

  // Cleared and then cancelled: the hook returns false and the caller's text keeps its former
  // value.
  WhenEditorShown([](TSimpleEditForm* F) {
    F->miClearClick();
    F->Button2->click();
  });
  EXPECT_FALSE(ExpressionEditorHook(Text, etTimeFunction, nullptr, {}));
  EXPECT_EQ(Text, "cos(t)");
  // The hook is global and would otherwise stay installed for later tests.
  ExpressionEditorHook = nullptr;
}

TEST_F(TExprEditTest, EditorRendersForTheScreenshots) {
  Form->SetNameList({"t (time)", "m", "l (length)"});
  Form->SetExpression("m*9.81*l*sin(t)");
  Form->show();
  QApplication::processEvents();
  const QImage Picture = Form->grab().toImage();
  EXPECT_GT(Picture.width(), 400);
  SaveScreen(Picture, "vxinput_expression.png", Form.get());
}

}  // namespace
