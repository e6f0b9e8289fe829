/*
 * Drives the identifier macro editor through its widgets and handlers, and checks the table it
 * shows, the edits it accepts and the result it closes with. The fixture builds a small model and
 * two macros; tests pass the list to a form with SetMacros and then look at form.Macros, which
 * holds the form's own copies. Message boxes are silent: an answer is queued before the action
 * that asks, and the recorded messages are taken afterwards. Modal dialogs are worked by a
 * WhenModal callback, which must be registered before the call that opens the dialog, since that
 * call blocks until the dialog closes.
 */
#include "elementbase/ui/IdentMacrForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QToolButton>

#include "foundation/Identifiers.h"
#include "foundation/ui/DualListDialog.h"
#include "foundation/ui/StringEdit.h"
#include "foundation/ui/tests/UiTest.h"
#include "platform/Messages.h"
#include "platform/Text.h"

namespace {

class IdentMacrFormTest : public ::testing::Test {
 protected:
  // The application object must exist before any widget is made. Taking the messages here discards
  // leftovers, so that a test's message counts start from zero.
  void SetUp() override {
    EnsureUiTestApp();
    SetSilentMessageBoxes(true);
    TakeSilentMessages();
    Model.AddIdentifier("m", true, 1500, true, "");
    Model.AddIdentifier("c", true, 7, true, "");
    Model.AddIdentifier("k", true, 0.25, true, "");
    auto* a = new TIdentMacros;
    a->Name = "Load cases";
    // "sub.c" is not among the model's identifiers set up above, so the tests also cover a macro
    // name that the full list does not offer.
    a->Identifiers = {"m", "sub.c"};
    a->FurtherNames = {{}, {}};
    a->ValueNames = {"empty", "full"};
    // Outer index is the value set, inner index the identifier: Values[1][0] is "m" in "full",
    // 1800. The long fraction exercises the rounding of the display.
    a->Values = {{1200, 35000}, {1800, 42000.123456789}};
    List.Add(a);
    auto* b = new TIdentMacros;
    // The first default name ("Macro1" in the table's words), in lower case
    // (Latin or Cyrillic): new macros take it as taken.
    b->Name = FoldCase(LoadString(821) + "1");
    b->Identifiers = {"k"};
    b->FurtherNames = {{}};
    // Two value sets without ValueNames, so the form has to supply names for them itself.
    b->Values = {{1}, {2}};
    List.Add(b);
    All = {
        {"c", Model.FindByName("c")}, {"k", Model.FindByName("k")}, {"m", Model.FindByName("m")}};
  }
  // The answer and the silent mode are set through free functions, not fixture members, so they
  // would otherwise carry over into later tests.
  void TearDown() override {
    SetSilentAnswer(mrNo);
    SetSilentMessageBoxes(false);
  }
  static QString Cell(const TIdentMacrosForm& f, int r, int c) {
    const QTableWidgetItem* item = f.StringGrid->item(r, c);
    return item ? item->text() : QString("<none>");
  }
  // The cast is unchecked: the index must be valid and the list must hold only TIdentMacros.
  static TIdentMacros* M(const TOOList& l, int i) { return static_cast<TIdentMacros*>(l.Get(i)); }

  TIdentifierList Model{nullptr};
  TOOList List;
  TNamedIdentifiers All;
};

TEST_F(IdentMacrFormTest, ShowsTheMacroAsATableOfIdentifiersAndValueSets) {
  TIdentMacrosForm form;
  form.AllIdentifiers = All;
  form.SetMacros(List);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Макросы идентификаторов"));
  EXPECT_EQ(form.Label1->text(), QString::fromUtf8("Макрос"));
  EXPECT_EQ(form.btnAddMacros->toolTip(), QString::fromUtf8("Добавить макрос"));
  EXPECT_EQ(form.btnDeleteMacros->toolTip(), QString::fromUtf8("Удалить макрос"));
  EXPECT_EQ(form.btnIdentList->toolTip(), QString::fromUtf8("Список идентификаторов в макросе"));
  EXPECT_EQ(form.cbCurrentMacrosName->toolTip(), QString::fromUtf8("Текущий макрос"));
  EXPECT_EQ(form.btnOK->text(), QString::fromUtf8("Принять"));
  EXPECT_EQ(form.BtnCancel->text(), QString::fromUtf8("Отменить"));
  EXPECT_EQ(form.miRename->text(), QString::fromUtf8("Переименовать..."));
  EXPECT_EQ(form.miAddMacrosValue->text(), QString::fromUtf8("Добавить значение..."));
  EXPECT_FALSE(form.N4->isVisible());
  EXPECT_EQ(form.DualListDialog->Title.toStdString(), LoadString(856));

  ASSERT_EQ(form.Macros.Count(), 2);
  EXPECT_NE(form.Macros.Get(0), List.Get(0));  // copies
  EXPECT_EQ(form.cbCurrentMacrosName->count(), 2);
  EXPECT_EQ(form.cbCurrentMacrosName->currentText(), "Load cases");
  // One header row plus two identifiers; one name column plus two value sets.
  ASSERT_EQ(form.StringGrid->rowCount(), 3);
  ASSERT_EQ(form.StringGrid->columnCount(), 3);
  EXPECT_EQ(Cell(form, 0, 1), "empty");
  EXPECT_EQ(Cell(form, 0, 2), "full");
  EXPECT_EQ(Cell(form, 1, 0), "m");
  EXPECT_EQ(Cell(form, 2, 0), "sub.c");
  EXPECT_EQ(Cell(form, 1, 1), "1200");
  EXPECT_EQ(Cell(form, 2, 2), "42000.1234568");  // 12 significant digits
  EXPECT_FALSE(form.StringGrid->item(1, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(form.StringGrid->item(1, 1)->flags() & Qt::ItemIsEditable);

  form.cbCurrentMacrosName->setCurrentIndex(1);
  form.cbCurrentMacrosNameClick();
  EXPECT_EQ(form.Current, 1);
  EXPECT_EQ(Cell(form, 1, 0), "k");
  form.show();
  QApplication::processEvents();
  SaveShot(&form, "ident_macros");
}

TEST_F(IdentMacrFormTest, TypedValuesAreTakenOverOnlyWhenTheyAreNumbers) {
  TIdentMacrosForm form;
  form.SetMacros(List);
  // Row and column are each one ahead of the indices in Values: cell (2, 1) is value set 0,
  // identifier 1. Setting the item's text is enough for the form to take the value over.
  form.StringGrid->item(2, 1)->setText("2.5e3");
  EXPECT_EQ(M(form.Macros, 0)->Values[0][1], 2500.0);
  EXPECT_TRUE(TakeSilentMessages().empty());
  // A decimal comma does not count as a number, so 1800 stays and one message is recorded.
  form.StringGrid->item(1, 2)->setText("12,5");
  EXPECT_EQ(M(form.Macros, 0)->Values[1][0], 1800.0);
  const auto msgs = TakeSilentMessages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].Text, LoadString(189));
  // The refused text still stands in the cell, so committing it again fails as well.
  EXPECT_FALSE(form.CommitCell(1, 2));
  EXPECT_TRUE(form.CommitCell(0, 1));            // a header cell is never a value
  EXPECT_EQ(M(List, 0)->Values[0][1], 35000.0);  // the model's macro is untouched
}

TEST_F(IdentMacrFormTest, ValueSetsAreAddedAndRenamed) {
  TIdentMacrosForm form;
  form.SetMacros(List);
  form.cbCurrentMacrosName->setCurrentIndex(1);
  form.cbCurrentMacrosNameClick();  // Macro1: value sets Value1, Value2
  // CurCol stands for the column the menu was opened on. Column 1 is the set {1}, and the new set
  // starts as its copy; column 2 would have given {2}.
  form.CurCol = 1;
  form.miAddMacrosValueClick();
  TIdentMacros* m = M(form.Macros, 1);
  EXPECT_EQ(m->ValueNames.back(), LoadString(335) + "3");
  EXPECT_EQ(m->Values.back(), (std::vector<double>{1}));  // from the clicked column
  EXPECT_EQ(form.StringGrid->columnCount(), 4);
  EXPECT_EQ(Cell(form, 0, 3).toStdString(), LoadString(335) + "3");

  WhenModal<TStringEditForm>([](TStringEditForm* f) {
    f->Edit->setText("heavy");
    f->BitBtn1->click();
  });
  // Column 3 is the third value set, the one just added. Column 0, used further down, renames the
  // macro itself.
  form.CurCol = 3;
  form.miRenameClick();
  EXPECT_EQ(m->ValueNames.back(), "heavy");
  EXPECT_EQ(Cell(form, 0, 3), "heavy");

  WhenModal<TStringEditForm>([](TStringEditForm* f) {
    f->Edit->setText("Tuning");
    f->BitBtn1->click();
  });
  form.CurCol = 0;
  form.miRenameClick();
  EXPECT_EQ(m->Name, "Tuning");
  EXPECT_EQ(form.cbCurrentMacrosName->itemText(1), "Tuning");

  form.cbCurrentMacrosName->setEditText("Typed name");
  form.cbCurrentMacrosNameExit();
  EXPECT_EQ(m->Name, "Typed name");
  EXPECT_EQ(form.cbCurrentMacrosName->itemText(1), "Typed name");
}

TEST_F(IdentMacrFormTest, NewMacroTakesItsIdentifiersFromTheDualList) {
  TIdentMacrosForm form;
  form.AllIdentifiers = All;
  form.SetMacros(List);
  WhenModal<TDualListDialog>([](TDualListDialog* d) {
    EXPECT_EQ(d->LeftItems(), (QStringList{"c", "k", "m"}));
    EXPECT_TRUE(d->RightItems().isEmpty());
    d->MoveRight({"m", "k"});
    d->OkBtn->click();
  });
  form.btnAddMacrosClick();
  ASSERT_EQ(form.Macros.Count(), 3);
  TIdentMacros* m = M(form.Macros, 2);
  EXPECT_EQ(m->Name, LoadString(821) + "2");  // Macro1 is taken
  EXPECT_EQ(m->Identifiers, (TStrings{"k", "m"}));
  // Both value sets of a new macro start from the model's present values, k = 0.25 and m = 1500,
  // in the order of Identifiers and not in the order of the moves.
  EXPECT_EQ(m->Values, (std::vector<std::vector<double>>{{0.25, 1500}, {0.25, 1500}}));
  EXPECT_EQ(form.Current, 2);
  EXPECT_EQ(form.cbCurrentMacrosName->count(), 3);

  // Choosing none and declining to choose again drops the new macro.
  WhenModal<TDualListDialog>([](TDualListDialog* d) { d->OkBtn->click(); });
  QueueSilentAnswer(mrNo);
  form.btnAddMacrosClick();
  EXPECT_EQ(form.Macros.Count(), 3);
  EXPECT_EQ(TakeSilentMessages().size(), 1u);
  WhenModal<TDualListDialog>([](TDualListDialog* d) { d->CancelBtn->click(); });
  form.btnAddMacrosClick();
  EXPECT_EQ(form.Macros.Count(), 3);

  // Choosing anew keeps the values of those that stay.
  form.ShowMacro(0);
  WhenModal<TDualListDialog>([](TDualListDialog* d) {
    EXPECT_EQ(d->RightItems(), (QStringList{"m", "sub.c"}));
    d->MoveLeft({"sub.c"});
    d->MoveRight({"k"});
    d->OkBtn->click();
  });
  form.btnIdentListClick();
  EXPECT_EQ(M(form.Macros, 0)->Identifiers, (TStrings{"k", "m"}));
  // "m" keeps 1200 and 1800 though it moves from first to second place; "k" is new and takes 0.25
  // in both sets.
  EXPECT_EQ(M(form.Macros, 0)->Values,
            (std::vector<std::vector<double>>{{0.25, 1200}, {0.25, 1800}}));
}

TEST_F(IdentMacrFormTest, DeletingMacrosAndClosing) {
  TIdentMacrosForm form;
  form.SetMacros(List);
  QueueSilentAnswer(mrCancel);
  form.btnDeleteMacrosClick();
  EXPECT_EQ(form.Macros.Count(), 2);
  QueueSilentAnswer(mrOk);
  form.btnDeleteMacrosClick();
  ASSERT_EQ(form.Macros.Count(), 1);
  // With the first macro gone the second moves up to index 0 and becomes the current one.
  EXPECT_EQ(M(form.Macros, 0)->Name, FoldCase(LoadString(821) + "1"));
  EXPECT_EQ(form.Current, 0);
  auto msgs = TakeSilentMessages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_NE(msgs[1].Text.find("Load cases"), std::string::npos);

  // The only macro: deleting it closes the editor with OK and no macros.
  WhenModal<TIdentMacrosForm>([](TIdentMacrosForm* f) {
    // Runs inside exec() below, once the form is modal; the answer has to be queued before the
    // delete asks for it.
    QueueSilentAnswer(mrOk);
    f->btnDeleteMacrosClick();
  });
  EXPECT_EQ(form.exec(), mrOk);
  EXPECT_EQ(form.Macros.Count(), 0);
  EXPECT_EQ(TakeSilentMessages()[0].Text, LoadString(819));
  TOOList saved;  // what the host then writes
  // Even an empty list yields one line of text.
  EXPECT_EQ(IdentMacrosText(saved), (TStrings{"with end;"}));
}

TEST_F(IdentMacrFormTest, AcceptAndCancelGiveTheirResults) {
  {
    TIdentMacrosForm form;
    form.SetMacros(List);
    WhenModal<TIdentMacrosForm>([](TIdentMacrosForm* f) { f->btnOK->click(); });
    EXPECT_EQ(form.exec(), mrOk);
  }
  {
    TIdentMacrosForm form;
    form.SetMacros(List);
    WhenModal<TIdentMacrosForm>([](TIdentMacrosForm* f) { f->BtnCancel->click(); });
    EXPECT_EQ(form.exec(), mrCancel);
  }
  {
    // No macros: a new one is made and its identifiers chosen at once; with
    // none chosen and No, it goes again and the editor closes: the model
    // then has no macros.
    TIdentMacrosForm form;
    form.AllIdentifiers = All;
    TOOList none;
    form.SetMacros(none);
    // The dual list opens from within exec(), so both its callback and the answer are prepared
    // beforehand.
    WhenModal<TDualListDialog>([](TDualListDialog* d) { d->OkBtn->click(); });
    QueueSilentAnswer(mrNo);
    EXPECT_EQ(form.exec(), mrOk);
    EXPECT_EQ(form.Macros.Count(), 0);
    EXPECT_TRUE(form.CloseAtPaint);
  }
}

}  // namespace
