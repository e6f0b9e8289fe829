/*
 * Drives the form that lets a user fill in values, comments and, if allowed, names of new
 * identifiers through its grid, its button and its close events. The fixture builds five
 * identifiers and a form anew for each test, with message boxes silenced and collected, so that a
 * refusal can be read back as text. Checks come at two moments: when the current cell changes, and
 * when the form closes, where one bad value must hold back the whole grid. Cell and SetCell count
 * the heading as row 0, so their row 1 is row 0 of StringGrid.
 */
#include "input/model_ext/ui/NewSymbolsFrm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTableWidget>
#include <memory>

#include "elementbase/ReadUtil.h"
#include "foundation/Identifiers.h"
#include "foundation/ui/tests/UiTest.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

namespace {

// The open cell editor of a grid.
QLineEdit* OpenEditor(QTableWidget* Grid) {
  // Qt makes cell editors children of the viewport, and a closed one can linger there until its
  // deferred deletion, so visibility picks the editor in use.
  for (QLineEdit* e : Grid->viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) return e;
  return nullptr;
}

// Five new identifiers k, m, c, d, e of a list of their own.
class TNewSymbolsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The application has to exist before a widget is built. Messages left by an earlier test are
    // thrown away, or they would be counted in this one.
    EnsureUiTestApp();
    SetSilentMessageBoxes(true);
    TakeSilentMessages();
    for (const char* n : {"k", "m", "c", "d", "e"})
      Items.Add(Ids.AddIdentifier(n, true, 1.5, true, std::string("about ") + n));
    Form = std::make_unique<TNewSymbolsFrm>();
  }
  void TearDown() override {
    // The form goes while the boxes are still silent, so a message raised during its destruction
    // would not open a real one.
    Form.reset();
    SetSilentMessageBoxes(false);
  }
  // Counts from 0 without a heading, so the item of grid row 4 is Item(3), the identifier d.
  TIdentifier* Item(int i) { return static_cast<TIdentifier*>(Items.Get(i)); }
  // Types Text into (Col, Row) and moves to another cell; the messages shown.
  std::vector<std::string> Leave(int Col, int Row, const std::string& Text) {
    // The cell is made current first, because the check is tied to leaving it. Column 2 of the
    // same row is where the move goes, and the messages taken afterwards tell whether the text was
    // refused.
    Form->StringGrid->setCurrentCell(Row - 1, Col);
    Form->SetCell(Col, Row, Text);
    Form->StringGrid->setCurrentCell(Row - 1, 2);
    std::vector<std::string> texts;
    for (const TMessageBoxRequest& r : TakeSilentMessages()) texts.push_back(r.Text);
    return texts;
  }
  // Builds the expected text from the same string table by number, so the tests do not depend on
  // its wording.
  std::string Msg(int32_t N, const std::string& Arg) { return FormatText(LoadString(N), {Arg}); }

  // Declared before Items and Form and so destroyed after them: Items refers to the identifiers
  // that Ids created.
  TIdentifierList Ids{nullptr};
  TList1 Items;
  std::unique_ptr<TNewSymbolsFrm> Form;
};

}  // namespace

TEST_F(TNewSymbolsTest, ShowsTheItemsUnderTheirHeadings) {
  Form->SetItems(&Items);
  EXPECT_EQ(Form->windowTitle(), QString::fromUtf8("Инициализация численных знеачений"));
  // Five items and the heading row.
  EXPECT_EQ(Form->RowCount(), 6);
  EXPECT_EQ(Form->Cell(0, 0), LoadString(736));
  EXPECT_EQ(Form->Cell(1, 0), LoadString(335));
  EXPECT_EQ(Form->Cell(2, 0), LoadString(408));
  EXPECT_EQ(Form->Cell(0, 3), "c");
  EXPECT_EQ(Form->Cell(1, 3), "1.5");
  EXPECT_EQ(Form->Cell(2, 3), "about c");
  EXPECT_EQ(Form->InitialNames, (std::vector<std::string>{"k", "m", "c", "d", "e"}));
  EXPECT_FALSE(Form->StringGrid->item(0, 0)->flags() & Qt::ItemIsEditable);
  Form->show();
  QApplication::processEvents();
  EXPECT_EQ(Form->StringGrid->columnWidth(0), 84);
  EXPECT_EQ(Form->StringGrid->columnWidth(1), 118);
  SaveShot(Form.get(), "new_symbols");
  // The third column takes what the first two leave: beside 84 and 118, a viewport of 400 gives it
  // 198. Below 242 it would fall under 40, so there the sum is not compared and just the minimum
  // holds.
  for (int w : {483, 700, 300, 120}) {
    Form->resize(w, 207);
    QApplication::processEvents();
    const int sum = Form->StringGrid->columnWidth(0) + Form->StringGrid->columnWidth(1) +
                    Form->StringGrid->columnWidth(2);
    if (Form->StringGrid->viewport()->width() >= 84 + 118 + 40) {
      EXPECT_EQ(sum, Form->StringGrid->viewport()->width()) << w;
    }
    EXPECT_GE(Form->StringGrid->columnWidth(2), 40) << w;  // never negative
  }
}

TEST_F(TNewSymbolsTest, LeavingACellChecksItsText) {
  Form->SetItems(&Items);
  // A fixed name column is never checked.
  EXPECT_TRUE(Leave(0, 1, "1x").empty());
  Form->SetCell(0, 1, "k");
  Form->SetRenameAllowed(true);
  EXPECT_TRUE(Form->StringGrid->item(0, 0)->flags() & Qt::ItemIsEditable);
  struct Case {
    int Col;
    std::string Text;
    std::vector<std::string> Shown;
  };
  // M clashes with the m of row 2 although the case differs, while pi2 passes because it merely
  // begins with a refused word. The value 2,5 fails for its comma, yet an empty value is accepted.
  const std::vector<Case> cases = {{0, "1x", {Msg(214, "1x")}},
                                   {0, "begin", {Msg(212, "begin")}},
                                   {0, "pi", {Msg(212, "pi")}},  // read as the constant
                                   {0, "PI", {Msg(212, "PI")}},
                                   {0, "pi2", {}},
                                   {0, "M", {Msg(737, "M")}},
                                   {0, "k2", {}},
                                   {1, "2,5", {Msg(215, "2,5")}},
                                   {1, "", {}},
                                   {1, "-2.5e3", {}},
                                   {1, "nan", {Msg(215, "nan")}},
                                   {2, "any text, 2,5", {}}};
  for (const Case& c : cases) {
    EXPECT_EQ(Leave(c.Col, 1, c.Text), c.Shown) << c.Text;
    // A refused cell stays the current one.
    EXPECT_EQ(Form->StringGrid->currentColumn(), c.Shown.empty() ? 2 : c.Col) << c.Text;
    // Both cells get valid text again, so that the next round can move off a cell that was refused
    // in this one.
    Form->SetCell(0, 1, "k");
    Form->SetCell(1, 1, "1");
  }
}

TEST_F(TNewSymbolsTest, ABadValueStoresNothingAndKeepsTheFormOpen) {
  Form->SetItems(&Items);
  Form->SetRenameAllowed(true);
  std::vector<std::pair<std::string, std::string>> renamed;
  Form->OnRename = [&](const std::string& o, const std::string& n) { renamed.push_back({o, n}); };
  Form->show();
  Form->SetCell(0, 1, "K");     // only the case changes: no rename
  Form->SetCell(0, 2, "mass");  // renamed
  Form->SetCell(1, 1, "");      // empty: 0
  Form->SetCell(1, 2, "7.25");
  Form->SetCell(1, 3, "2,5");  // bad
  Form->SetCell(2, 4, "new comment");
  // The current cell is put in row 5, away from the bad value in row 3, so the single message
  // below stems from the click.
  Form->StringGrid->setCurrentCell(4, 2);
  Form->Button1->click();
  EXPECT_TRUE(Form->isVisible());
  const std::vector<TMessageBoxRequest> shown = TakeSilentMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, Msg(317, "2,5"));
  EXPECT_EQ(shown[0].DlgType, mtError);
  // The names K and mass were valid and stand above the bad row, yet neither is stored or
  // announced: the whole grid is checked before the first change.
  EXPECT_TRUE(renamed.empty());
  EXPECT_EQ(Item(0)->Name, "k");
  EXPECT_EQ(Item(1)->Name, "m");
  EXPECT_EQ(Item(0)->GetValue(), 1.5);
  EXPECT_EQ(Item(3)->Comment, "about d");

  Form->SetCell(1, 3, "-3");
  Form->Button1->click();
  EXPECT_FALSE(Form->isVisible());
  EXPECT_EQ(Item(0)->Name, "K");
  EXPECT_EQ(Item(0)->GetValue(), 0);
  EXPECT_EQ(Item(1)->Name, "mass");
  EXPECT_EQ(Item(1)->GetValue(), 7.25);
  EXPECT_EQ(Item(2)->GetValue(), -3);
  EXPECT_EQ(Item(3)->Comment, "new comment");
  // The step from k to K is stored as the new name but not reported, so the listener hears of m
  // alone.
  EXPECT_EQ(renamed, (std::vector<std::pair<std::string, std::string>>{{"m", "mass"}}));
}

TEST_F(TNewSymbolsTest, WithoutRenamingNoNameIsCheckedOrAnnounced) {
  Form->SetItems(&Items);
  int calls = 0;
  Form->OnRename = [&](const std::string&, const std::string&) { ++calls; };
  Form->SetCell(0, 1, "1x");  // cannot be typed, but is not checked either
  Form->StringGrid->setCurrentCell(0, 0);
  EXPECT_TRUE(Form->FormClose());
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(TakeSilentMessages().empty());
}

TEST_F(TNewSymbolsTest, EveryWayOfClosingStoresTheGrid) {
  const std::vector<std::function<void(TNewSymbolsFrm&)>> ways = {
      [](TNewSymbolsFrm& f) { f.Button1->click(); },
      [](TNewSymbolsFrm& f) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&f, &esc);
      },
      [](TNewSymbolsFrm& f) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(f.StringGrid, &enter);
      },
      [](TNewSymbolsFrm& f) { f.close(); }};
  // A different number for each way of closing, 10 to 13, proves that this way stored the value
  // and not the one before it.
  double v = 10;
  for (const auto& close : ways) {
    TNewSymbolsFrm f;
    f.SetItems(&Items);
    f.show();
    f.SetCell(1, 5, std::to_string(static_cast<int>(v)));
    f.SetCell(1, 4, "x");  // a bad value keeps every way shut
    close(f);
    EXPECT_TRUE(f.isVisible());
    f.SetCell(1, 4, "1");
    close(f);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(Item(4)->GetValue(), v);
    v += 1;
  }
}

TEST_F(TNewSymbolsTest, ValuesReachTheModelsIdentifiersOfTheSameName) {
  TVXSimpleObject model(nullptr);
  // The model has a d of its own, separate from the d in Ids. Closing has to find it by name and
  // pass on both value and comment.
  TIdentifier* existing = model.GetIdentifierList()->AddIdentifier("d", true, 0, true, "");
  Form->SetModel(&model);
  Form->SetItems(&Items);
  Form->SetCell(1, 4, "42");
  Form->SetCell(2, 4, "from the grid");
  EXPECT_TRUE(Form->FormClose());
  EXPECT_EQ(existing->GetValue(), 42);
  EXPECT_EQ(existing->Comment, "from the grid");
}

TEST_F(TNewSymbolsTest, TextTypedIntoTheCellEditorIsChecked) {
  Form->SetItems(&Items);
  Form->show();
  Form->activateWindow();
  QApplication::processEvents();
  Form->StringGrid->setCurrentCell(0, 1);
  Form->StringGrid->editItem(Form->StringGrid->item(0, 1));
  QLineEdit* editor = OpenEditor(Form->StringGrid);
  ASSERT_NE(editor, nullptr);
  editor->setText("2,5");
  Form->StringGrid->setCurrentCell(1, 1);
  std::vector<TMessageBoxRequest> shown = TakeSilentMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, Msg(215, "2,5"));
  // The refusal brings the current cell back to row 0, and the typed text stays there for
  // correction.
  EXPECT_EQ(Form->StringGrid->currentRow(), 0);
  EXPECT_EQ(Form->Cell(1, 1), "2,5");

  // Closing with the editor still open takes its text.
  Form->StringGrid->editItem(Form->StringGrid->item(0, 1));
  // The editor is looked up again, since the earlier one was closed by the move and its pointer
  // may be stale.
  editor = OpenEditor(Form->StringGrid);
  ASSERT_NE(editor, nullptr);
  // A click made by code moves no focus, so the editor is still open when the form closes, and the
  // form itself has to fetch the 8.
  editor->setFocus();
  editor->setText("8");
  Form->Button1->click();
  EXPECT_FALSE(Form->isVisible());
  EXPECT_TRUE(TakeSilentMessages().empty());
  EXPECT_EQ(Item(0)->GetValue(), 8);
}
