/*
 * Drives the identifier window through its public widgets and handlers and checks both the grid
 * and the TIdentifierList behind it. The fixture builds a small list, and the tests then add,
 * edit, delete, drag, save, read, float and dock. Modal dialogs are answered by WhenModal
 * callbacks or queued silent answers, which have to be set up before the call that opens the
 * dialog. Hooks and settings outside the form are shared between tests, so they are put back
 * afterwards.
 */
#include "elementbase/ui/IdentFrm.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QClipboard>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QImage>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/Identifiers.h"
#include "foundation/ui/DualListDialog.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/IdenEditForm.h"
#include "foundation/ui/StringEdit.h"
#include "foundation/ui/UiText.h"
#include "foundation/ui/VXComps.h"
#include "foundation/ui/tests/UiTest.h"
#include "platform/Messages.h"
#include "platform/ui/tests/RealEvents.h"

namespace fs = std::filesystem;

namespace {

// The common data is m = 2, g = 9.81 with the comment "gravity", and w = m*g = 19.62, with one
// page "Mass" holding m and w. The form works directly on List, so tests can compare the pointers
// M, G and W with what it shows.
class IdentFrmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiTestApp();
    SetSilentMessageBoxes(true);
    // Drops messages left by an earlier test, since many checks count messages or read the first
    // one.
    TakeSilentMessages();
    M = List.AddIdentifier("m", true, 2, true, "");
    G = List.AddIdentifier("g", true, 9.81, true, "gravity");
    W = List.AddIdentifier("w", true, 0, true, "");
    // Turns w from a number into an expression, which gives the tests a dependency on m and g.
    W->SetExpression("m*g");
    List.Pages.push_back({"Mass", {M, W}});
    Form = new TIdentifierForm;
    Form->SetIdentifierList(&List);
  }
  void TearDown() override {
    // The form refers to List, so it goes first, while List still exists.
    delete Form;
    SetFileDialogHook({});
    SetSilentAnswer(mrNo);
    SetSilentMessageBoxes(false);
  }
  std::vector<std::string> Column(int c) const {
    // Row 0 holds the headings, so out[0] is the text of grid row 1.
    std::vector<std::string> out;
    for (int r = 1; r < Form->StringGrid->rowCount(); ++r) out.push_back(Form->CellText(r, c));
    return out;
  }
  // Gives the order in the list itself, which can differ from what Column shows when a page tab is
  // current.
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (int32_t i = 0; i < List.Count(); ++i) n.push_back(List.Identifier(i)->Name);
    return n;
  }
  // Moving the current cell is also how tool mode is made to take over the cell being left.
  void Select(int row, int col = 0) { Form->StringGrid->setCurrentCell(row, col); }

  TIdentifierList List{nullptr};
  TIdentifier* M = nullptr;
  TIdentifier* G = nullptr;
  TIdentifier* W = nullptr;
  // A QPointer turns null when the form is destroyed elsewhere, so the delete in TearDown then
  // does nothing.
  QPointer<TIdentifierForm> Form;
};

// Values are given to six significant digits: 2/3 becomes 0.666667. Large and small magnitudes
// switch to an exponent of four digits, as 12345 and 0.0001 do, while -9999.5 stays plain. Zero
// stays plain as well, although it is smaller than any value that switches.
TEST(IdentValueTextTest, GeneralOrExponentFormat) {
  const std::pair<double, const char*> cases[] = {
      {12345, "1.23450E+0004"},  {0.5, "0.5"},           {0, "0"},
      {0.0001, "1.00000E-0004"}, {-9999.5, "-9999.5"},   {9.81, "9.81"},
      {-1e-7, "-1.00000E-0007"}, {2.0 / 3.0, "0.666667"}};
  for (const auto& [v, text] : cases) EXPECT_EQ(IdentValueText(v), text) << v;
}

TEST_F(IdentFrmTest, ShowsTheListOnTabsInAGrid) {
  EXPECT_EQ(Form->windowTitle(), QString::fromUtf8("Список идентификаторов"));
  EXPECT_EQ(Form->btnIdenAdd->toolTip(), QString::fromUtf8("Добавить идентификатор"));
  EXPECT_EQ(Form->SpeedButton1->toolTip(), QString::fromUtf8("Удалить идентификатор"));
  EXPECT_EQ(Form->btnPageSet->toolTip(), QString::fromUtf8("Настроить закладку"));
  EXPECT_EQ(Form->puAddIdentifier->text(), QString::fromUtf8("Новый идентификатор..."));
  EXPECT_EQ(Form->puRemoveIden->text(), QString::fromUtf8("Удалить с закладки"));
  EXPECT_EQ(Form->N5->text(), QString::fromUtf8("Назначить всем"));
  // Tab 0 is the whole list, and page i sits on tab i + 1.
  EXPECT_EQ(Form->tcIdentifiers->count(), 2);
  EXPECT_EQ(Form->tcIdentifiers->tabText(0), QString::fromUtf8("Весь список"));
  EXPECT_EQ(Form->tcIdentifiers->tabText(1), "Mass");
  EXPECT_EQ(Form->CellText(0, 0), LoadString(261));
  EXPECT_EQ(Form->CellText(0, 1), LoadString(785));
  EXPECT_EQ(Form->CellText(0, 2), LoadString(335));
  EXPECT_EQ(Form->CellText(0, 3), LoadString(408));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"m", "g", "w"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"2", "9.81", "m*g"}));
  // The value column is filled for expressions alone; a plain number already stands in column 1.
  EXPECT_EQ(Column(2), (std::vector<std::string>{"", "", "19.62"}));
  EXPECT_EQ(Column(3), (std::vector<std::string>{"", "gravity", ""}));
  // The form is not shown yet, so isVisible would be false anyway. isVisibleTo tells whether the
  // button would appear along with the form.
  EXPECT_FALSE(Form->btnIdensRead->isVisible() || Form->btnIdensRead->isVisibleTo(Form));
  EXPECT_FALSE(Form->btnPageSet->isEnabled());

  Form->tcIdentifiers->setCurrentIndex(1);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"m", "w"}));
  EXPECT_TRUE(Form->btnPageSet->isEnabled());
  EXPECT_EQ(Form->IdentifierOfRow(2), W);
  List.Pages.push_back({"Empty", {}});
  // The page was added to the list directly, so the form has to be told to rebuild its tabs.
  Form->UpdateTabs();
  Form->tcIdentifiers->setCurrentIndex(2);
  // An empty page still has one blank row under the headings, and that row belongs to no
  // identifier.
  EXPECT_EQ(Form->StringGrid->rowCount(), 2);
  EXPECT_EQ(Form->IdentifierOfRow(1), nullptr);

  Form->SetMode(2);
  EXPECT_EQ(Form->windowTitle().toStdString(), LoadString(342));
  EXPECT_TRUE(Form->btnIdensRead->isVisibleTo(Form));
  EXPECT_TRUE(Form->btnIdensSave->isVisibleTo(Form));
  Form->SetMode(1);
  EXPECT_FALSE(Form->Panel1->isVisibleTo(Form));
  Form->SetMode(0);
  Form->tcIdentifiers->setCurrentIndex(0);
  Form->resize(420, 220);
  Form->show();
  QApplication::processEvents();
  SaveShot(Form, "ident_window");

  // A hint joins the name, the expression or number, the value of an expression and the quoted
  // comment. Parts that do not apply are left out, and a row past the end gives an empty hint.
  EXPECT_EQ(Form->CellHint(2, 1), "g = 9.81 'gravity'");
  EXPECT_EQ(Form->CellHint(3, 0), "w = m*g = 19.62");
  EXPECT_EQ(Form->CellHint(9, 0), "");
}

TEST_F(IdentFrmTest, AddInsertAndEditGoThroughTheEditDialog) {
  // Add on the page tab: appended to the list and the page.
  Form->tcIdentifiers->setCurrentIndex(1);
  int changed = 0;
  Form->OnListChanged = [&](TIdentifierList* l) {
    EXPECT_EQ(l, &List);
    ++changed;
  };
  // Set up in advance because AddIdenExecute does not return until the dialog has closed.
  WhenModal<TIdenEditForm>([](TIdenEditForm* f) {
    EXPECT_EQ(f->windowTitle().toStdString(), LoadString(288));
    f->EditName->setText("v");
    f->EditExpr->setText("3");
    f->Button1->click();
  });
  Form->AddIdenExecute();
  EXPECT_EQ(Names(), (std::vector<std::string>{"m", "g", "w", "v"}));
  // The page skips g, so its rows and the positions in the list differ from here on.
  EXPECT_EQ(Column(0), (std::vector<std::string>{"m", "w", "v"}));
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(Form->Modified);

  // A cancelled add leaves nothing behind.
  WhenModal<TIdenEditForm>([](TIdenEditForm* f) { f->Button2->click(); });
  Form->AddIdenExecute();
  // Four is the count after the accepted add, so the cancelled one left no half-made entry.
  EXPECT_EQ(List.Count(), 4);

  // Insert before the current row's identifier (w, row 2 of the page).
  Select(2);
  WhenModal<TIdenEditForm>([](TIdenEditForm* f) {
    EXPECT_EQ(f->windowTitle().toStdString(), LoadString(257));
    f->EditName->setText("rho");
    f->EditExpr->setText("1000");
    f->Button1->click();
  });
  Form->InsertIdenExecute();
  // Page row 2 is w, which is entry 2 of the list counting from 0. The new identifier goes before
  // w in both places, not at the same number.
  EXPECT_EQ(Names(), (std::vector<std::string>{"m", "g", "rho", "w", "v"}));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"m", "rho", "w", "v"}));

  // Enter edits the current row with the focus of its column.
  Select(3, 1);
  WhenModal<TIdenEditForm>([](TIdenEditForm* f) {
    // The second condition accepts a platform that gives no widget the focus, where the focused
    // field cannot be tested.
    EXPECT_TRUE(f->EditExpr->hasFocus() || !QApplication::focusWidget());
    f->EditExpr->setText("m*g*2");
    f->Button1->click();
  });
  std::vector<TIdentifier*> named;
  Form->OnNameEdited = [&](TIdentifier* i) { named.push_back(i); };
  EXPECT_TRUE(Form->StringGridKeyDown(Qt::Key_Return, Qt::NoModifier));
  EXPECT_EQ(W->Expression, "m*g*2");
  // Page row 3 is w, and 2 * 9.81 * 2 = 39.24 shows that the new expression was evaluated.
  EXPECT_EQ(Column(2)[2], "39.24");
  EXPECT_TRUE(named.empty());  // only an edit of the name reports it

  // The tool mode does none of this.
  Form->SetMode(1);
  Form->AddIdenExecute();
  Form->DelIdenExecute();
  EXPECT_EQ(List.Count(), 5);
}

TEST_F(IdentFrmTest, DeletingAsksAndRefusesKeptOrUsedIdentifiers) {
  // Two separate refusals are checked, each with its own message and without a question: first an
  // identifier marked as not deletable, then one that another expression uses.
  M->Deletable = false;
  Select(1);
  Form->DelIdenExecute();
  auto msgs = TakeSilentMessages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].Text, FormatUiText(LoadString(341), {"m"}));
  M->Deletable = true;

  Form->DelIdenExecute();  // w uses m
  msgs = TakeSilentMessages();
  ASSERT_EQ(msgs.size(), 1u);
  // The message lists the users one to a line, so the single user w comes with a line break before
  // it.
  EXPECT_EQ(msgs[0].Text, FormatUiText(LoadString(339), {"m", "\nw"}));

  // Nothing uses w, so deleting it gets as far as the question. The first answer is no and must
  // leave all three entries.
  Select(3);
  QueueSilentAnswer(mrNo);
  Form->DelIdenExecute();
  EXPECT_EQ(List.Count(), 3);
  QueueSilentAnswer(mrYes);
  TIdentifier* gone = nullptr;
  Form->OnDeleteIdentifier = [&](TIdentifier* i) { gone = i; };
  Form->DelIdenExecute();
  // Just the pointer value is compared, as the identifier has left the list by now.
  EXPECT_EQ(gone, W);
  EXPECT_EQ(Names(), (std::vector<std::string>{"m", "g"}));
  // The page has to lose the identifier together with the list, or it would keep a pointer to a
  // deleted entry.
  EXPECT_EQ(List.Pages[0].Items, (std::vector<TIdentifier*>{M}));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"m", "g"}));
}

TEST_F(IdentFrmTest, DeletingAnIdentifierOfAModelPutsItsValueIntoTheElements) {
  int owner = 0;  // stands for the model object
  // A list with an owner takes the route through the model's elements. The address merely
  // identifies the owner; the hooks compare it and never read through it.
  TIdentifierList model(reinterpret_cast<TVXObject*>(&owner));
  model.AddIdentifier("a", true, -2.5, true, "");
  model.AddIdentifier("b", true, 4, true, "");
  std::vector<std::pair<std::string, std::string>> calls;
  int marked = 0;
  // Returns the number of uses and describes them in report. Here "a" has two uses and "b" has
  // none.
  IdentifierUsesHook = [&](TVXObject* o, const std::string& oldName, const std::string& newName,
                           std::string& report) {
    EXPECT_EQ(o, reinterpret_cast<TVXObject*>(&owner));
    calls.emplace_back(oldName, newName);
    report = "joint1(1), force2(1)";
    return oldName == "b" ? 0 : 2;
  };
  IdentifierOwnerChangedHook = [&](TVXObject*) { ++marked; };
  Form->SetIdentifierList(&model);
  Select(1);
  QueueSilentAnswer(mrYes);  // delete a?
  QueueSilentAnswer(mrYes);  // replace its two uses?
  Form->DelIdenExecute();
  // The first call passes the same name twice and so only counts the uses; the second does the
  // replacement. The brackets keep the sign with the number, so that 3-a becomes 3-(-2.5).
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, std::string>>{{"a", "a"}, {"a", "(-2.5)"}}));
  auto msgs = TakeSilentMessages();
  // The three messages are the question about deleting, the question about the uses and the report
  // of what was replaced.
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[1].Text, FormatUiText(LoadString(344), {"a", "2", "joint1(1), force2(1)"}));
  EXPECT_EQ(msgs[2].Text,
            FormatUiText(LoadString(345), {"a", "(-2.5)", "2", "joint1(1), force2(1)"}));
  EXPECT_EQ(model.Count(), 1);

  // Refusing the replacement keeps the identifier.
  calls.clear();
  model.AddIdentifier("c", true, 1, false, "");
  // The identifier was added behind the form's back, so the grid needs a refresh before row 1 can
  // be selected.
  Form->RefreshGrid();
  Select(1);
  QueueSilentAnswer(mrYes);
  QueueSilentAnswer(mrNo);
  Form->DelIdenExecute();
  // One call means that the uses were counted but nothing was replaced.
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(model.Count(), 2);

  // Pages mark the model changed.
  WhenModal<TStringEditForm>([](TStringEditForm* f) {
    EXPECT_EQ(f->Edit->text().toStdString(), LoadString(368));
    f->Edit->setText("Loads");
    f->BitBtn1->click();
  });
  Form->CreateNewTabExecute();
  // The count covers the whole test, so the deletion earlier did not go through this hook.
  EXPECT_EQ(marked, 1);
  // The hooks are global and capture local variables by reference, so they must not outlive this
  // test.
  IdentifierUsesHook = nullptr;
  IdentifierOwnerChangedHook = nullptr;
  // The local list is destroyed at the end of the test, before TearDown deletes the form, so the
  // form is moved off it first.
  Form->SetIdentifierList(&List);
}

TEST_F(IdentFrmTest, PagesAreCreatedFilledRenamedAndDeleted) {
  WhenModal<TStringEditForm>([](TStringEditForm* f) {
    EXPECT_EQ(f->windowTitle().toStdString(), LoadString(337));
    f->Edit->setText("Forces");
    f->BitBtn1->click();
  });
  Form->CreateNewTabExecute();
  ASSERT_EQ(List.Pages.size(), 2u);
  EXPECT_EQ(List.Pages[1].Name, "Forces");
  // The new page becomes current: it is page 1, hence tab 2.
  EXPECT_EQ(Form->CurrentTab(), 2);
  EXPECT_EQ(Form->StringGrid->rowCount(), 2);

  WhenModal<TDualListDialog>([](TDualListDialog* d) {
    EXPECT_EQ(d->Label2->text(), "Forces");
    EXPECT_EQ(d->LeftItems(), (QStringList{"g", "m", "w"}));  // sorted
    // Passed in reverse on purpose. The page must still come out as g, w, because its order
    // follows the list and not the choice.
    d->MoveRight({"w", "g"});
    d->OkBtn->click();
  });
  Form->puSetSheetClick();
  EXPECT_EQ(List.Pages[1].Items, (std::vector<TIdentifier*>{G, W}));  // in list order
  EXPECT_EQ(Column(0), (std::vector<std::string>{"g", "w"}));

  Select(1);
  Form->puRemoveIdenClick();
  EXPECT_EQ(List.Pages[1].Items, (std::vector<TIdentifier*>{W}));
  // Removing from a page takes away the page's entry and leaves the identifier in the list.
  EXPECT_EQ(List.Count(), 3);

  WhenModal<TStringEditForm>([](TStringEditForm* f) {
    f->Edit->setText("Loads");
    f->BitBtn1->click();
  });
  Form->EditTabNameExecute();
  EXPECT_EQ(List.Pages[1].Name, "Loads");
  EXPECT_EQ(Form->tcIdentifiers->tabText(2), "Loads");

  // Cancelling keeps the page, so the second call works on the same tab and asks again.
  QueueSilentAnswer(mrCancel);
  Form->DeleteTabExecute();
  EXPECT_EQ(List.Pages.size(), 2u);
  QueueSilentAnswer(mrYes);
  Form->DeleteTabExecute();
  EXPECT_EQ(List.Pages.size(), 1u);
  EXPECT_EQ(Form->tcIdentifiers->count(), 2);
  EXPECT_EQ(Form->CurrentTab(), 1);  // the tab before the deleted last one
  EXPECT_EQ(List.Count(), 3);
  const auto msgs = TakeSilentMessages();
  EXPECT_EQ(msgs[0].Text, FormatUiText(LoadString(346), {"Loads"}));
}

TEST_F(IdentFrmTest, MenuItemsFollowTheTabAndCopyValuesOrCells) {
  // The enabled states are worked out when the menu opens, so the handler is called again after
  // the tab or a callback changes.
  Form->pupIdentifiersPopup();
  EXPECT_FALSE(Form->puAddList->isEnabled());
  EXPECT_FALSE(Form->puDeleteSheet->isEnabled());
  EXPECT_FALSE(Form->puRemoveIden->isEnabled());
  // The command for adding from a subsystem needs someone to handle it; an empty handler is enough
  // to enable it on the page tab.
  Form->OnAddFromSubsystem = [](TIdentifierForm*) {};
  Form->tcIdentifiers->setCurrentIndex(1);
  Form->pupIdentifiersPopup();
  EXPECT_TRUE(Form->puAddList->isEnabled());
  EXPECT_TRUE(Form->puEditSheet->isEnabled());
  EXPECT_TRUE(Form->puSetSheet->isEnabled());
  EXPECT_TRUE(Form->puRemoveIden->isEnabled());

  Select(2, 1);  // w = m*g on the page
  Form->puCopyToClipboardClick();
  // The menu command copies the value of w, while Ctrl+C below copies the text of the current
  // cell. On an expression the two differ.
  EXPECT_EQ(QApplication::clipboard()->text(), "19.62");
  EXPECT_TRUE(Form->StringGridKeyDown(Qt::Key_C, Qt::ControlModifier));
  EXPECT_EQ(QApplication::clipboard()->text(), "m*g");
  Select(1, 3);
  EXPECT_TRUE(Form->StringGridKeyDown(Qt::Key_Insert, Qt::ControlModifier));
  // The comment of m is empty, and copying it must overwrite the "m*g" left in the clipboard.
  EXPECT_EQ(QApplication::clipboard()->text(), "");
  // A key that the grid does not use returns false, which leaves it to others.
  EXPECT_FALSE(Form->StringGridKeyDown(Qt::Key_F5, Qt::NoModifier));
}

TEST_F(IdentFrmTest, TypingSearchesByPrefixAndStartsAgainAfterASecond) {
  TIdentifierList l(nullptr);
  for (const char* n : {"sigma", "velo", "vel", "alpha"}) l.AddIdentifier(n, true, 1, true, "");
  Form->SetIdentifierList(&l);
  Select(1);
  EXPECT_TRUE(Form->StringGridKeyPress('v'));
  EXPECT_TRUE(Form->StringGridKeyPress('e'));
  EXPECT_EQ(Form->SearchText, "ve");
  // Both "velo" and "vel" begin with "ve"; the search takes the first match in row order, not the
  // shortest name.
  EXPECT_EQ(Form->StringGrid->currentRow(), 2);  // velo
  EXPECT_TRUE(Form->TimerSearch->isActive());
  EXPECT_EQ(Form->TimerSearch->interval(), 1000);
  // The timer's handler is called directly, which spares the test a second of waiting.
  Form->TimerSearchTimer();
  EXPECT_EQ(Form->SearchText, "");
  Form->StringGridKeyPress('a');
  // Found because the search text was cleared. With the old text kept it would be "vea", which
  // matches no name.
  EXPECT_EQ(Form->StringGrid->currentRow(), 4);
  // The local list dies at the end of the test while the form lives on.
  Form->SetIdentifierList(&List);
}

TEST_F(IdentFrmTest, DraggingCannotPutAnIdentifierBeforeOneItUses) {
  Form->DragRow = 3;  // w = m*g
  // The dragged row is tried at each target: w may not go before m, which it uses, and neither its
  // own row nor a row past the end is a valid target.
  EXPECT_FALSE(Form->StringGridDragOver(1));
  EXPECT_FALSE(Form->StringGridDragOver(3));
  EXPECT_FALSE(Form->StringGridDragOver(4));
  EXPECT_EQ(Names(), (std::vector<std::string>{"m", "g", "w"}));  // the trial moved back
  Form->DragRow = 1;
  EXPECT_FALSE(Form->StringGridDragOver(3));  // m after w
  // g and m do not use each other, so g may go to row 1. After the move, w still follows both and
  // evaluates without an error.
  Form->DragRow = 2;
  EXPECT_TRUE(Form->StringGridDragOver(1));
  Form->StringGridDragDrop(1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"g", "m", "w"}));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"g", "m", "w"}));
  EXPECT_EQ(W->ErrorCode, 0);
}

TEST_F(IdentFrmTest, ToolModeEditsNumbersAndCommentsInPlace) {
  Form->SetMode(1);
  Form->SetIdentifierList(&List);
  std::vector<std::pair<std::string, double>> assigned;
  Form->OnAssignSelected = [&](const std::string& n, TIdentifier* i, double v) {
    EXPECT_EQ(List.FindByName(n), i);
    assigned.emplace_back(n, v);
  };
  // The column comes first here: (1, 3) is column 1 of row 3, the expression of w. Numbers and
  // comments can be edited in place; expressions, results and names cannot.
  EXPECT_TRUE(Form->IsEditableCell(1, 1));
  EXPECT_TRUE(Form->IsEditableCell(3, 3));
  EXPECT_FALSE(Form->IsEditableCell(1, 3));  // an expression's value
  EXPECT_FALSE(Form->IsEditableCell(2, 1));
  EXPECT_FALSE(Form->IsEditableCell(0, 1));

  Form->SelectCell(1, 1);
  EXPECT_EQ(Form->EditRow, 1);
  // Changes the cell's text alone. M keeps its value until the current cell moves.
  Form->StringGrid->item(1, 1)->setText("3.5");
  Select(2, 1);  // leaving the cell takes the value over
  EXPECT_EQ(M->Value, 3.5);
  EXPECT_EQ(assigned, (std::vector<std::pair<std::string, double>>{{"m", 3.5}}));
  // 3.5 * 9.81 = 34.335, so expressions that use the edited number are evaluated again at once.
  EXPECT_EQ(Column(2)[2], "34.335");
  EXPECT_TRUE(Form->Modified);

  // A decimal comma is not accepted as a number. The move to another cell is undone, so the user
  // stays at the entry to be corrected.
  Form->StringGrid->item(2, 1)->setText("9,81");
  Select(3, 3);  // refused: the cell stays
  EXPECT_EQ(Form->StringGrid->currentRow(), 2);
  EXPECT_EQ(G->Value, 9.81);
  const auto msgs = TakeSilentMessages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].Text, LoadString(411));

  Form->StringGrid->item(2, 1)->setText("9.80665");
  Select(3, 3);
  EXPECT_EQ(G->Value, 9.80665);
  Form->StringGrid->item(3, 3)->setText("weight");
  // Enter takes the comment over without leaving the cell.
  EXPECT_TRUE(Form->StringGridKeyDown(Qt::Key_Return, Qt::NoModifier));
  EXPECT_EQ(W->Comment, "weight");

  // Letters other than e cannot be typed into a value.
  Select(1, 1);
  // True means that the key was consumed and does not reach the editor. The letter e passes, since
  // a number may have an exponent.
  EXPECT_TRUE(Form->StringGridKeyPress('x'));
  EXPECT_FALSE(Form->StringGridKeyPress('e'));
  EXPECT_FALSE(Form->StringGridKeyPress('5'));

  // The tools menu.
  Form->OnAssignAll = [&](const std::string& n, TIdentifier* i, double v) {
    // Assigning to all concerns a name in many places, so no single identifier is passed.
    EXPECT_EQ(i, nullptr);
    assigned.emplace_back("all " + n, v);
  };
  Form->CanAssign = [](const std::string& n) { return n != "g"; };
  Form->puToolsPopup();
  EXPECT_TRUE(Form->N5->isVisible());
  EXPECT_FALSE(Form->miReadFromSubs->isVisible());
  Form->N5Click();
  EXPECT_EQ(assigned.back(), (std::pair<std::string, double>{"all m", 3.5}));
  Select(2, 0);
  // The current row is now g, which CanAssign refuses, so the command disappears when the menu is
  // prepared again.
  Form->puToolsPopup();
  EXPECT_FALSE(Form->N5->isVisible());
  Form->SetReadOnly(true);
  Form->SelectCell(1, 1);
  // Read-only mode removes the editable flag, although the same cell could be edited earlier in
  // this test.
  EXPECT_FALSE(Form->StringGrid->item(1, 1)->flags() & Qt::ItemIsEditable);
}

// A value typed into a cell's editor and left for another control (a run
// button) reaches the identifier; Enter keeps the editing in the grid.
TEST_F(IdentFrmTest, ToolModeTakesOverAnEditorLeftForAnotherControl) {
  Form->SetMode(1);
  Form->SetIdentifierList(&List);
  auto* Other = new QPushButton("Run", Form);
  Form->show();
  // Without an active window there would be no focus widget, and Type could not find the editor.
  QApplication::setActiveWindow(Form);
  Form->StringGrid->setFocus();
  Form->SelectCell(1, 1);
  // Opens the editor of m's value cell and replaces its text. Returns null if no line edit has the
  // focus, so the caller can stop the test; ASSERT macros cannot be used in a function that
  // returns a value.
  auto Type = [&](const char* Text) {
    Form->StringGrid->editItem(Form->StringGrid->item(1, 1));
    auto* Editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    EXPECT_NE(Editor, nullptr);
    if (Editor) Editor->setText(Text);
    return Editor;
  };
  QLineEdit* Editor = Type("3.5");
  ASSERT_NE(Editor, nullptr);
  // Moving the focus out of the grid closes the editor and counts as leaving the cell, even though
  // the current cell stays the same.
  Other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(Form->CellText(1, 1), "3.5");
  EXPECT_EQ(M->Value, 3.5);
  // Enter closes the editor inside the grid: the cell is taken over when
  // it is left.
  Form->StringGrid->setFocus();
  Form->SelectCell(1, 1);
  Editor = Type("4");
  ASSERT_NE(Editor, nullptr);
  QKeyEvent Enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // Sent straight to the editor, the way a real key press in it would arrive.
  QApplication::sendEvent(Editor, &Enter);
  QApplication::processEvents();
  EXPECT_EQ(Form->EditRow, 1);
  EXPECT_EQ(M->Value, 3.5);
  Select(2, 1);
  EXPECT_EQ(M->Value, 4);
}

TEST_F(IdentFrmTest, CalculatorFilesAreSavedAndReadBack) {
  // The process id keeps test runs at the same time out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("vx_identfrm_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  Form->SetMode(2);
  Form->Modified = true;
  std::string choice = (dir / "Calc.clc").string();
  SetFileDialogHook([&](const TFileDialogRequest& r, std::string& chosen) {
    EXPECT_EQ(r.DefaultExt, "clc");
    chosen = choice;
    return true;
  });
  Form->btnIdensSaveClick();
  EXPECT_EQ(Form->CalcFileName, choice);
  EXPECT_FALSE(Form->Modified);
  std::ifstream in(choice, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  // Carriage returns are removed so the comparison does not depend on the kind of line ending.
  std::erase(s, '\r');
  // An expression is written as its text and not as its value, and an empty comment is left out,
  // so m has two fields and g has three.
  EXPECT_EQ(s,
            "with const;\n  cnst=(m, 2);\n  cnst=(g, 9.81, \"gravity\");\n  cnst=(w, m*g);\n\n"
            "with cnstpages;\n  page=(\"Mass\", m, w);\n\nwith end;\n");

  // Reading into a calculator that holds some of the names updates them.
  TIdentifierList calc(nullptr);
  // This calculator already has g, with another value and comment, and an x that the file does not
  // mention.
  calc.AddIdentifier("g", true, 1.62, true, "moon");
  calc.AddIdentifier("x", true, 5, true, "");
  Form->SetIdentifierList(&calc);
  Form->Modified = true;
  Form->btnIdensReadClick();
  EXPECT_FALSE(Form->Modified);
  ASSERT_EQ(calc.Count(), 4);
  EXPECT_EQ(calc.FindByName("g")->Value, 9.81);
  EXPECT_EQ(calc.FindByName("g")->Comment, "gravity");
  EXPECT_EQ(calc.Identifier(1)->Name, "x");
  EXPECT_EQ(Form->tcIdentifiers->count(), 2);
  // Known names are updated in place, x is kept, and m and w are appended in file order. That
  // gives g, x, m, w, and the page "Mass" comes along as the second tab.
  EXPECT_EQ(Column(0), (std::vector<std::string>{"g", "x", "m", "w"}));

  // Closing a changed calculator offers to save it; the window then goes.
  Form->Modified = true;
  bool closed = false;
  Form->OnClosed = [&](TIdentifierForm*) { closed = true; };
  // No means closing without saving, so the window still goes and OnClosed is called.
  QueueSilentAnswer(mrNo);
  EXPECT_TRUE(Form->FormClose());
  EXPECT_TRUE(closed);
  EXPECT_EQ(TakeSilentMessages()[0].Text, LoadString(343));
  Form->SetIdentifierList(&List);
  fs::remove_all(dir);
}

// A calculator file that does not read whole is refused by the read button:
// the message names the file and the line, and the calculator keeps its
// entries, pages and file name (no entry read before the damage is kept).
TEST_F(IdentFrmTest, ReadButtonRefusesACalculatorFileThatDoesNotReadWhole) {
  const fs::path dir = fs::temp_directory_path() / ("vx_identfrm_bad_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string head = "with const;\n  cnst=(g, 1.5);\n  cnst=(b, 2);\n";
  const std::string pages = "with cnstpages;\n  page=(\"P\", g, b);\n";
  // Writes the byte order mark FF FE and then each character followed by a zero byte, which is
  // little-endian UTF-16 for ASCII text.
  auto utf16 = [](const std::string& s) {
    std::string r = "\xFF\xFE";
    // The braces build a string of exactly two characters; a plain C string would end at the zero.
    for (char c : s) r += std::string{c, '\0'};
    return r;
  };
  struct TCase {
    const char* Name;
    std::string Text;
    int Line;  // the line the message names
  };
  const std::vector<TCase> cases = {
      {"stray bytes before the pages", head + "\x01\x02\n" + pages + "with end;\n", 4},
      {"undecodable bytes before the pages", head + "\xC3\x28\xFF\n" + pages + "with end;\n", 4},
      {"cut inside a section", head + "  cnst=(c, 3", 4},
      {"cut before the end", head + pages, 5},
      {"unknown key", head + "  cnsx=(c, 3);\nwith end;\n", 4},
      {"10 MB line", head + std::string(10 << 20, 'x') + ";\nwith end;\n", 4},
      {"UTF-16", utf16(head + "with end;\n"), 1},
      {"1e999", head + "  cnst=(c, 1e999);\nwith end;\n", 4},
      {"inf", head + "  cnst=(c, inf);\nwith end;\n", 4},
      {"nan", head + "  cnst=(c, -NaN);\nwith end;\n", 4},
  };
  Form->SetMode(2);
  Form->show();
  // The click below goes through the real button, which needs a window that is on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form));
  Form->CalcFileName = "old.clc";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = (dir / "Bad.clc").string();
    {
      // The inner block closes the stream, so the whole text is on disk before the form reads it.
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << c.Text;
    }
    // The name is captured by value because the hook stays in place after this pass of the loop;
    // the read after the loop still uses it.
    SetFileDialogHook([file](const TFileDialogRequest&, std::string& chosen) {
      chosen = file;
      return true;
    });
    // Set before each read, because a successful read clears it and a refused one must not.
    Form->Modified = true;
    TakeSilentMessages();
    QTest::mouseClick(Form->btnIdensRead, Qt::LeftButton);
    const auto shown = TakeSilentMessages();
    bool named = false;
    for (const auto& m : shown)
      named = named ||
              m.Text.starts_with(FormatText(LoadString(92023), {file, std::to_string(c.Line), ""}));
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(named) << shown.back().Text.substr(0, 300);
    // The limit matters for the 10 MB line, which the message must not quote in full.
    EXPECT_LT(shown.back().Text.size(), 2000u);
    // The head sets g to 1.5 and adds b before the damage. Neither may show up in the calculator.
    EXPECT_EQ(Names(), (std::vector<std::string>{"m", "g", "w"}));
    EXPECT_EQ(G->Value, 9.81);
    EXPECT_EQ(List.Pages.size(), 1u);
    EXPECT_TRUE(Form->Modified);
    EXPECT_EQ(Form->CalcFileName, "old.clc");
  }
  // The same file made whole reads.
  {
    std::ofstream out((dir / "Bad.clc").string(), std::ios::binary | std::ios::trunc);
    out << head << pages << "with end;\n";
  }
  QTest::mouseClick(Form->btnIdensRead, Qt::LeftButton);
  EXPECT_TRUE(TakeSilentMessages().empty());
  // Now g takes the value 1.5, b is appended, and page "P" joins "Mass".
  EXPECT_EQ(Names(), (std::vector<std::string>{"m", "g", "w", "b"}));
  EXPECT_EQ(G->Value, 1.5);
  EXPECT_EQ(List.Pages.size(), 2u);
  EXPECT_FALSE(Form->Modified);
  fs::remove_all(dir);
}

// The same refusal when the file name is typed into the real open dialog:
// the error box that follows names the file and the line, and the
// calculator keeps its entries.
TEST_F(IdentFrmTest, ReadButtonRefusesACutFileTypedIntoTheRealDialog) {
  const fs::path dir = fs::temp_directory_path() / ("vx_identfrm_dlg_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "Cut.clc";
  // The text stops inside its third line. The temporary stream is closed at the end of the
  // statement, so the file is complete for the dialog.
  std::ofstream(file, std::ios::binary) << "with const;\n  cnst=(g, 1.5);\n  cnst=(b, 2";
  Form->SetMode(2);
  Form->CalcFileName = (dir / "old.clc").string();
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form));
  // The message box must really open, so that its labels can be read.
  SetSilentMessageBoxes(false);
  bool typed = false;
  std::string box;
  // The click blocks while the dialogs run their own event loops. A timer still fires inside them
  // and can act on whichever dialog is on top.
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (d == nullptr || !d->isVisible()) return;
    // A dialog with this field is the file dialog; any other modal dialog is taken for the message
    // box, whose labels are collected before it is closed.
    if (d->findChild<QLineEdit*>("fileNameEdit") != nullptr && !typed) {
      typed = TypeIntoFileDialog(d, QString::fromStdString(file.string()), Qt::Key_Return);
    } else if (d->findChild<QLineEdit*>("fileNameEdit") == nullptr) {
      for (QLabel* l : d->findChildren<QLabel*>()) box += l->text().toStdString();
      d->reject();
    }
    // If the name could not be typed, the dialog is closed anyway. Otherwise the click would never
    // return and the test would hang.
    if (d->isVisible() && !typed) d->reject();
  });
  poll.start();
  QTest::mouseClick(Form->btnIdensRead, Qt::LeftButton);
  poll.stop();
  SetSilentMessageBoxes(true);
  // The click returns when the dialog and the box are closed; a box the
  // platform answers itself (no screen to show it) is taken from
  // its record.
  for (const auto& m : TakeSilentMessages()) box += m.Text;
  EXPECT_TRUE(typed);
  EXPECT_FALSE(box.empty());
  EXPECT_NE(box.find(FormatText(LoadString(92023), {file.string(), "3", ""})), std::string::npos)
      << "[" << box << "]";
  EXPECT_EQ(Names(), (std::vector<std::string>{"m", "g", "w"}));
  EXPECT_EQ(G->Value, 9.81);
  EXPECT_EQ(Form->CalcFileName, (dir / "old.clc").string());
  fs::remove_all(dir);
}

// In every mode the panel docked in a host's page shows one handle a user
// can take (the tool strip, or in tool mode, where the strip is hidden, the
// grip): dragged by it out of the host's window the panel floats in a window
// of its own, dragged back onto the page it docks there again.
TEST_F(IdentFrmTest, EveryModeFloatsAndDocksBackByAVisibleHandle) {
  struct TCase {
    uint8_t Mode;
    bool StripShown;
  };
  for (const TCase C : {TCase{0, true}, TCase{1, false}, TCase{2, true}}) {
    SCOPED_TRACE(int(C.Mode));
    // Destroyed at the end of each pass together with the children it still has, so the panel must
    // be out of it by then.
    QWidget Host;
    Host.setGeometry(40, 40, 420, 260);
    auto* HostLayout = new QVBoxLayout(&Host);
    QWidget* Page = new QWidget(&Host);
    HostLayout->addWidget(Page);
    auto* PageLayout = new QVBoxLayout(Page);
    PageLayout->addWidget(Form->ParentPanel);
    Form->SetMode(C.Mode);
    Host.show();
    QApplication::processEvents();
    EXPECT_EQ(Form->Panel1->isVisible(), C.StripShown);
    EXPECT_EQ(Form->DockGrip->isVisible(), !C.StripShown);
    QWidget* Handle = C.StripShown ? static_cast<QWidget*>(Form->Panel1) : Form->DockGrip;
    ASSERT_TRUE(Handle->isVisible());
    // A free spot of the handle: its right end, past the strip's buttons.
    const QPoint At(Handle->width() - 4, Handle->height() / 2);
    // A press on a child button would go to that button and start no drag.
    ASSERT_EQ(Handle->childAt(At), nullptr);
    // A point 80 by 60 pixels beyond the host's lower right corner, so the release is clearly
    // outside its window.
    const QPoint Out = Host.frameGeometry().bottomRight() + QPoint(80, 60);
    QTest::mousePress(Handle, Qt::LeftButton, {}, At);
    // Positions are relative to the handle, so the global target is converted. The point lies
    // outside the handle, as at the end of a real drag.
    QTest::mouseRelease(Handle, Qt::LeftButton, {}, Handle->mapFromGlobal(Out));
    QApplication::processEvents();
    ASSERT_NE(Form->FloatingWindow, nullptr);
    EXPECT_EQ(Form->ParentPanel->parentWidget(), Form->FloatingWindow);
    EXPECT_TRUE(Form->FloatingWindow->isVisible());
    EXPECT_TRUE(Handle->isVisible());
    const QPoint Home = Page->mapToGlobal(Page->rect().center());
    QTest::mousePress(Handle, Qt::LeftButton, {}, At);
    QTest::mouseRelease(Handle, Qt::LeftButton, {}, Handle->mapFromGlobal(Home));
    QApplication::processEvents();
    EXPECT_EQ(Form->ParentPanel->parentWidget(), Page);
    // Docking hides the floating window but does not delete it; the pointer is still used here.
    EXPECT_FALSE(Form->FloatingWindow->isVisible());
    // The panel goes back to its window before the host goes.
    Form->ParentPanel->setParent(Form);
    Form->layout()->addWidget(Form->ParentPanel);
  }
}

TEST_F(IdentFrmTest, ClosingFollowsTheProgramAndTheDocking) {
  // VxInput hides the window.
  ProgramKind = 1;
  bool hidden = false;
  Form->OnHide = [&](TIdentifierForm*) { hidden = true; };
  Form->show();
  EXPECT_TRUE(Form->FormClose());
  EXPECT_TRUE(hidden);
  EXPECT_FALSE(Form->isVisible());
  ProgramKind = 0;

  // Embedded in a host's panel, dragged out into a floating window (where
  // it does not close) and docked back into the host.
  QWidget host;
  auto* hostLayout = new QVBoxLayout(&host);
  hostLayout->addWidget(Form->ParentPanel);
  host.show();
  TIdentifierForm* seen = nullptr;
  int calls = 0;
  // The callback gets the form when the panel floats and null when it is docked again, so seen
  // tells the two apart.
  Form->OnDockChanged = [&](TIdentifierForm* f) {
    seen = f;
    ++calls;
  };
  Form->FloatPanel();
  // The form remembers the widget the panel came from, which is where DockPanelBack returns it.
  EXPECT_EQ(Form->DockSite, &host);
  ASSERT_NE(Form->FloatingWindow, nullptr);
  EXPECT_TRUE(Form->FloatingWindow->isFloating());
  EXPECT_EQ(Form->ParentPanel->parentWidget(), Form->FloatingWindow);
  EXPECT_EQ(seen, Form.data());
  QApplication::processEvents();
  SaveShot(Form->FloatingWindow, "ident_floating");
  EXPECT_FALSE(Form->FormClose());
  Form->DockPanelBack();
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Form->ParentPanel->parentWidget(), &host);
  // The panel must return to its old place in the layout, not just to the same parent.
  EXPECT_EQ(hostLayout->indexOf(Form->ParentPanel), 0);

  // Closing the window behind an embedded panel frees it.
  bool closed = false;
  Form->OnClosed = [&](TIdentifierForm*) { closed = true; };
  // The same call was refused while the panel floated; docked again, the window may close.
  EXPECT_TRUE(Form->FormClose());
  EXPECT_TRUE(closed);
}

}  // namespace
