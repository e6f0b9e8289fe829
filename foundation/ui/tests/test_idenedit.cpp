/*
 * Checks the dialog that edits one identifier of a list, first as a bare form and then through
 * EditIdentifier. The fixture's list holds a, k and b, with b computed from the other two, so
 * renames, name clashes and self reference can be tried. The form tests fill the fields and call
 * the Apply handler directly, reading errors from the silent message record. Apply checks the
 * input and may add missing identifiers to the list, but the edited identifier itself changes only
 * in EditIdentifier, after the dialog has accepted.
 */
#include "foundation/ui/IdenEditForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include "UiTest.h"
#include "foundation/Identifiers.h"
#include "foundation/Translator.h"
#include "platform/Messages.h"

namespace {

// The list is rebuilt for each test, because an accepted expression can insert identifiers into
// it.
class IdenEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiTestApp();
    SetSilentMessageBoxes(true);
    TakeSilentMessages();
    A = List.AddIdentifier("a", true, 2, true, "");
    K = List.AddIdentifier("k", true, 3, true, "stiffness");
    B = List.AddIdentifier("b", true, 0, true, "");
    // Gives b the value 2 * 3 = 6, which the rename test reads back.
    B->SetExpression("a*k");
  }
  void TearDown() override {
    SetSilentAnswer(mrNo);
    SetSilentMessageBoxes(false);
  }
  // Fills the dialog for Id and presses Apply; the messages it showed.
  std::vector<TMessageBoxRequest> Apply(TIdenEditForm& f, TIdentifier* Id, const char* Name,
                                        const char* Expr) {
    f.Identifier = Id;
    f.EditName->setText(QString::fromUtf8(Name));
    f.EditExpr->setText(QString::fromUtf8(Expr));
    // Clears the result of an earlier call, so that 0 afterwards means the dialog stayed open and
    // mrOk means it accepted.
    f.setResult(0);
    f.Button1Click();
    return TakeSilentMessages();
  }
  // Keeps the list order, which matters to the tests: a created identifier must stand before the
  // one that uses it.
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (int32_t i = 0; i < List.Count(); ++i) n.push_back(List.Identifier(i)->Name);
    return n;
  }

  // A, K and B point to entries of this list, and FindByName is expected to give back the same
  // pointers.
  TIdentifierList List{nullptr};
  TIdentifier* A = nullptr;
  TIdentifier* K = nullptr;
  TIdentifier* B = nullptr;
};

TEST_F(IdenEditTest, DialogShowsItsFieldsAndButtons) {
  TIdenEditForm f;
  EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Редактирование идентификатора"));
  EXPECT_EQ(f.Label1->text(), QString::fromUtf8("Имя"));
  EXPECT_EQ(f.Label2->text(), QString::fromUtf8("Выражение"));
  EXPECT_EQ(f.Label3->text(), QString::fromUtf8("Комментарий"));
  EXPECT_EQ(f.Button1->text(), QString::fromUtf8("Применить"));
  EXPECT_EQ(f.Button2->text(), QString::fromUtf8("Отменить"));
  EXPECT_TRUE(f.Button1->isDefault());
  // Starts false and turns true once Apply has created an identifier.
  EXPECT_FALSE(f.NewIdentifiers);
  f.EditName->setText("w");
  f.EditExpr->setText("m*g");
  f.EditComment->setText("weight");
  f.show();
  QApplication::processEvents();
  SaveShot(&f, "iden_edit");
}

TEST_F(IdenEditTest, ApplyRefusesBadNamesAndExpressionsAndStaysOpen) {
  struct Case {
    const char* Name;
    const char* Expr;
    std::string Message;
    // A pointer to member names the field at fault before any form exists; f.*c.Edit then picks it
    // out of the form under test.
    QLineEdit* TIdenEditForm::*Edit;
    int Caret;  // -1: not checked
  };
  // Each case is applied to b. The caret counts from zero and marks the fault: in "b2x$" it stops
  // at 3, before the "$", and in "2*" at 2, the end, where an operand is missing. "K" clashes with
  // k because names are compared without case.
  const Case cases[] = {
      {"", "1", LoadString(330), &TIdenEditForm::EditName, -1},
      {"b2x$", "1", LoadString(330), &TIdenEditForm::EditName, 3},
      {"begin", "1", LoadString(332).replace(LoadString(332).find("%s"), 2, "begin"),
       &TIdenEditForm::EditName, -1},
      // pi and e (any case) are the constants of expressions, never an identifier.
      {"Pi", "2", LoadString(332).replace(LoadString(332).find("%s"), 2, "Pi"),
       &TIdenEditForm::EditName, -1},
      {"e", "2", LoadString(332).replace(LoadString(332).find("%s"), 2, "e"),
       &TIdenEditForm::EditName, -1},
      {"K", "1", LoadString(331).replace(LoadString(331).find("%s"), 2, "K"),
       &TIdenEditForm::EditName, -1},
      {"b", "2*", TranslationErrorText(11), &TIdenEditForm::EditExpr, 2},
      {"b", "sqrt(-1)", TranslationErrorText(4), &TIdenEditForm::EditExpr, -1},
      {"b", "b+1", TranslationErrorText(13), &TIdenEditForm::EditExpr, -1},  // uses itself
  };
  TIdenEditForm f;
  f.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " = " + c.Expr);
    const auto msgs = Apply(f, B, c.Name, c.Expr);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Text, c.Message);
    EXPECT_EQ(msgs[0].DlgType, mtError);
    EXPECT_EQ(f.result(), 0);  // still open
    // Without an active window no widget has the focus, so the check demands the right field only
    // when some widget is focused.
    EXPECT_TRUE((f.*c.Edit)->hasFocus() || !QApplication::focusWidget());
    if (c.Caret >= 0) {
      EXPECT_EQ((f.*c.Edit)->cursorPosition(), c.Caret);
    }
    // The identifier is as it was.
    EXPECT_EQ(B->Name, "b");
    EXPECT_EQ(B->Expression, "a*k");
    EXPECT_TRUE(B->Active);
    EXPECT_EQ(List.FindByName("k"), K);
  }
  // A refused Apply must not leave created identifiers in the list or change its order.
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "k", "b"}));
}

TEST_F(IdenEditTest, ApplyAcceptsAndPutsCreatedIdentifiersBeforeTheEdited) {
  TIdenEditForm f;
  EXPECT_TRUE(Apply(f, K, "K", "5").empty());  // renaming k to K finds no other k
  EXPECT_EQ(f.result(), mrOk);
  EXPECT_EQ(K->Name, "k");  // applied only after the dialog

  // A new form, so that NewIdentifiers can only have been set by this Apply.
  TIdenEditForm g;
  // a is already known and newk is not, so only newk is created, directly before b. The expression
  // of b stays "a*k", as the form does not store it.
  EXPECT_TRUE(Apply(g, B, "b", "newk*2+a").empty());
  EXPECT_EQ(g.result(), mrOk);
  EXPECT_TRUE(g.NewIdentifiers);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "k", "newk", "b"}));
  EXPECT_EQ(B->Expression, "a*k");
  EXPECT_EQ(List.AutoItems.Count(), 0);
}

TEST_F(IdenEditTest, EditAppliesWhatTheDialogAccepted) {
  // Nothing changed: 0.
  WhenModal<TIdenEditForm>([](TIdenEditForm* f) {
    EXPECT_EQ(f->EditName->text(), "b");
    EXPECT_EQ(f->EditExpr->text(), "a*k");
    f->Button1->click();
  });
  // The step is queued first because EditIdentifier returns only after the dialog closes. Its
  // result grades the change: 0 for none, 1 for a changed identifier, 2 when new ones were created
  // as well.
  EXPECT_EQ(EditIdentifier(B, 1, 0), 0);

  // Renaming k to K: 1; the expressions that use k keep their spelling.
  WhenModal<TIdenEditForm>([](TIdenEditForm* f) {
    EXPECT_EQ(f->EditComment->text(), "stiffness");
    f->EditName->setText("K");
    f->Button1->click();
  });
  EXPECT_EQ(EditIdentifier(K, 0, 0), 1);
  EXPECT_EQ(K->Name, "K");
  EXPECT_EQ(B->Expression, "a*k");
  // Still 2 * 3: the "k" in the expression finds the renamed K, as case is ignored.
  EXPECT_DOUBLE_EQ(B->GetValue(), 6);

  // A new expression with an unknown name: 2, the new name stands before it.
  WhenModal<TIdenEditForm>([](TIdenEditForm* f) {
    f->EditExpr->setText("newk*2");
    f->EditComment->setText("doubled");
    f->Button1->click();
  });
  EXPECT_EQ(EditIdentifier(B, 1, 0), 2);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "K", "newk", "b"}));
  EXPECT_EQ(B->Expression, "newk*2");
  EXPECT_EQ(B->Comment, "doubled");
  // An identifier created from an unknown name starts at 0.
  EXPECT_DOUBLE_EQ(List.FindByName("newk")->GetValue(), 0);

  // The name of another identifier, then Cancel: 0, nothing changed.
  WhenModal<TIdenEditForm>([](TIdenEditForm* f) {
    EXPECT_EQ(f->windowTitle().toStdString(), LoadString(288));
    f->EditName->setText("a");
    f->Button1->click();
    // Taking the message inside the step shows that this click was refused and that the dialog is
    // still open for Button2.
    EXPECT_EQ(TakeSilentMessages().size(), 1u);
    f->Button2->click();
  });
  // The last argument selects the window title: 1 gives string 288 here, and 2 gives string 257
  // below.
  EXPECT_EQ(EditIdentifier(K, 0, 1), 0);
  EXPECT_EQ(List.FindByName("a"), A);
  EXPECT_EQ(List.FindByName("K"), K);

  WhenModal<TIdenEditForm>([](TIdenEditForm* f) {
    EXPECT_EQ(f->windowTitle().toStdString(), LoadString(257));
    f->reject();
  });
  EXPECT_EQ(EditIdentifier(K, 2, 2), 0);
}

}  // namespace
