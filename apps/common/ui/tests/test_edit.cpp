// The text editor: pages per file, the line of a compiler error, keyword
// marking, trimming and the safe write, the Save As extension rule, the
// bounded undo list, keys, the block, find and replace, and recent files.
#include <gtest/gtest.h>

#include "foundation/ui/tests/ScreenShots.h"

#include <QAction>
#include <QApplication>
#include <QChar>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QStringLiteral>
#include <QSyntaxHighlighter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QToolBar>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/common/ui/Edit.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& F) {
  std::ifstream In(F, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

class TEditTest : public TRegistryTestFixture {
 protected:
  void SetUp() override {
    TRegistryTestFixture::SetUp();
    EnsureWidgetApp();
    SetSilentMessageBoxes(true);
    SetSilentAnswer(mrNo);
    TakeSilentMessages();
    Editor = new TEdit_Main;
    Editor->setAttribute(Qt::WA_DeleteOnClose, false);
  }
  void TearDown() override {
    delete Editor;
    TakeSilentMessages();
    TRegistryTestFixture::TearDown();
  }
  fs::path Write(const std::string& Name, const std::string& Text) {
    const fs::path F = Dir / Name;
    fs::create_directories(F.parent_path());
    std::ofstream(F, std::ios::binary) << Text;
    return F;
  }
  // The bold ranges of a line as the marking formats them.
  std::vector<std::string> BoldWords(int Line) {
    const QTextBlock B = Editor->CurrentPage()->Text->document()->findBlockByNumber(Line);
    std::vector<std::string> R;
    for (const QTextLayout::FormatRange& F : B.layout()->formats())
      if (F.format.fontWeight() == QFont::Bold)
        R.push_back(B.text().mid(F.start, F.length).toStdString());
    return R;
  }
  TEdit_Main* Editor = nullptr;
};

TEST_F(TEditTest, PagesPerFileAndTheLineOfAnError) {
  const fs::path A =
      Write("m/C/ClModel.hpp", "l1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nbroken line\r\nl8\r\n");
  const fs::path B = Write("m/input.dat", "with body;\nend;\n");
  Editor->OpenFile(A.string());
  Editor->OpenFile(B.string());
  ASSERT_EQ(Editor->PageCount(), 2);
  EXPECT_EQ(Editor->CurrentIndex(), 1);
  // Open again (another case of its letters): its page is made current.
  std::string Upper = A.string();
  Upper.replace(Upper.size() - 11, 11, "CLMODEL.HPP");
  EXPECT_EQ(Editor->FindPageByName(Upper), 0);
  Editor->OpenFile(A.string());
  EXPECT_EQ(Editor->PageCount(), 2);
  EXPECT_EQ(Editor->CurrentIndex(), 0);
  EXPECT_EQ(Editor->PageControl->tabText(0).toStdString(), "ClModel.hpp");
  // Line 7 (index 6) selected as a whole.
  Editor->GoToLine(6);
  EXPECT_EQ(Editor->CurrentPage()->Text->textCursor().selectedText().toStdString(), "broken line");
  // A missing file opens nothing.
  Editor->OpenFile((Dir / "none.txt").string());
  EXPECT_EQ(Editor->PageCount(), 2);
  EXPECT_EQ(Editor->FindPageByName((Dir / "none.txt").string()), -1);
}

TEST_F(TEditTest, KeywordsAreBoldAsWholeWordsOnly) {
  Editor->OpenFile(Write("k.dat", "with WITH End\nendless withdraw;\n  begin x end;\n").string());
  Editor->SetKeywordMarking(Editor->CurrentPage(), true);
  EXPECT_EQ(BoldWords(0), (std::vector<std::string>{"with", "WITH", "End"}));
  EXPECT_TRUE(BoldWords(1).empty());
  EXPECT_EQ(BoldWords(2), (std::vector<std::string>{"begin", "end"}));
  Editor->SetKeywordMarking(Editor->CurrentPage(), false);
  EXPECT_TRUE(BoldWords(0).empty());
}

TEST_F(TEditTest, SaveTrimsAndAFailedWriteKeepsTheOldFileAndTheChanges) {
  const fs::path F = Write("t.txt", "a\n");
  Editor->OpenFile(F.string());
  TEdit_Main::TPage* P = Editor->CurrentPage();
  P->Text->setPlainText("x = 1;   \ny;\n\n   \n\n");
  ASSERT_TRUE(Editor->SavePage(P));
  EXPECT_EQ(ReadAll(F), "x = 1;\ny;\n");
  EXPECT_FALSE(P->Text->document()->isModified());

  // The file's name now is a folder that holds something: the write fails.
  P->Text->selectAll();
  P->Text->insertPlainText("changed");  // typed: the page is modified
  ASSERT_TRUE(P->Text->document()->isModified());
  fs::remove(F);
  fs::create_directories(F / "inside");
  EXPECT_FALSE(Editor->SavePage(P));
  const auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, LoadString(202));
  EXPECT_TRUE(P->Text->document()->isModified());
  EXPECT_TRUE(fs::is_directory(F / "inside"));
  EXPECT_FALSE(fs::exists(F.string() + ".tmp~"));
}

TEST_F(TEditTest, SaveAsExtensionLooksAtTheFileNameOnly) {
  Editor->OpenFile(Write("src.txt", "unit u;\n").string());
  TEdit_Main::TPage* P = Editor->CurrentPage();
  fs::create_directories(Dir / "my.models");
  ASSERT_TRUE(Editor->SavePageAs(P, (Dir / "my.models" / "unit1").string(), 2));
  EXPECT_EQ(ReadAll(Dir / "my.models" / "unit1.pas"), "unit u;\n");
  EXPECT_EQ(P->FileName, (Dir / "my.models" / "unit1.pas").string());
  EXPECT_EQ(Editor->PageControl->tabText(0).toStdString(), "unit1.pas");
  // With a dot in the name, or under "All Files", as typed.
  ASSERT_TRUE(Editor->SavePageAs(P, (Dir / "u.x").string(), 2));
  EXPECT_TRUE(fs::exists(Dir / "u.x"));
  ASSERT_TRUE(Editor->SavePageAs(P, (Dir / "plain").string(), 0));
  EXPECT_TRUE(fs::exists(Dir / "plain"));
  // An existing file is replaced only with Yes.
  Write("keep.dat", "old");
  EXPECT_FALSE(Editor->SavePageAs(P, (Dir / "keep").string(), 3));
  EXPECT_EQ(ReadAll(Dir / "keep.dat"), "old");
  EXPECT_EQ(P->FileName, (Dir / "plain").string());
  SetSilentAnswer(mrYes);
  EXPECT_TRUE(Editor->SavePageAs(P, (Dir / "keep").string(), 3));
  EXPECT_EQ(ReadAll(Dir / "keep.dat"), "unit u;\n");
}

TEST_F(TEditTest, ClosingAsksEveryModifiedPageLastFirstAndCancelKeepsTheWindow) {
  const fs::path A = Write("a.txt", "a\n"), B = Write("b.txt", "b\n"), C = Write("c.txt", "c\n");
  for (const fs::path& F : {A, B, C}) Editor->OpenFile(F.string());
  for (int i : {0, 2}) Editor->Pages[size_t(i)]->Text->insertPlainText("x");
  Editor->show();
  QueueSilentAnswer(mrCancel);  // c.txt
  QueueSilentAnswer(mrNo);      // a.txt
  EXPECT_FALSE(Editor->close());
  auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].Text, FormatText(LoadString(195), {C.string()}));
  EXPECT_EQ(Boxes[1].Text, FormatText(LoadString(195), {A.string()}));
  EXPECT_TRUE(Editor->isVisible());
  // Yes writes the page, No leaves the file: the window goes.
  int Closed = 0;
  Editor->OnClose = [&](TEdit_Main*) { ++Closed; };
  QueueSilentAnswer(mrYes);
  QueueSilentAnswer(mrNo);
  EXPECT_TRUE(Editor->close());
  EXPECT_EQ(Closed, 1);
  EXPECT_EQ(ReadAll(C), "xc\n");
  EXPECT_EQ(ReadAll(A), "a\n");
}

TEST_F(TEditTest, EditorWindowsRenderForTheScreenshots) {
  Editor->OpenFile((fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat").string());
  EXPECT_FALSE(Editor->CurrentPage()->Text->document()->isModified());
  Editor->SetKeywordMarking(Editor->CurrentPage(), true);
  EXPECT_FALSE(Editor->CurrentPage()->Text->document()->isModified());
  Editor->show();
  QApplication::processEvents();
  EXPECT_FALSE(Editor->CurrentPage()->Text->document()->isModified());
  const QImage Picture = Editor->grab().toImage();
  EXPECT_GT(Picture.width(), 400);
  EXPECT_FALSE(BoldWords(0).empty() && BoldWords(1).empty());
  if (std::getenv("VX_SCREENS_DIR")) {
    SaveScreen(Picture, "editor_input_dat.png", Editor);
  }
}

// ------------------------------------------------------------------ editing

class TEditKeysTest : public TEditTest {
 protected:
  TEdit_Main::TPage* Open(const std::string& Text) {
    Editor->OpenFile(Write("page.txt", Text).string());
    return Editor->CurrentPage();
  }
  void Key(int K, Qt::KeyboardModifiers Mods = Qt::NoModifier, const QString& Text = {}) {
    QKeyEvent Press(QEvent::KeyPress, K, Mods, Text);
    QApplication::sendEvent(Editor->CurrentPage()->Text, &Press);
  }
  void Type(const QString& S) {
    for (QChar C : S) Key(C.toUpper().unicode(), Qt::NoModifier, QString(C));
  }
  void Caret(int Col, int Line) {
    TEdit_Main::TPage* P = Editor->CurrentPage();
    QTextCursor C = P->Text->textCursor();
    C.setPosition(Editor->OffsetOf(P, {Col, Line}));
    P->Text->setTextCursor(C);
  }
  std::string Text() { return Editor->CurrentPage()->Text->toPlainText().toStdString(); }
};

TEST(LineSpisokTest, KeepsTheNewestElementsWithinTheBound) {
  LineSpisok L;
  const QString Big(400000, QChar('x'));
  L.AddElement({1, 1}, Big, {});
  L.AddElement({1, 2}, {}, Big);
  EXPECT_EQ(L.Count(), 2u);
  // A third one would pass the bound: the oldest goes.
  L.AddElement({1, 3}, Big, QStringLiteral("ab"));
  ASSERT_EQ(L.Count(), 2u);
  EXPECT_EQ(L.Item(0).Pos, (TTextPos{1, 2}));
  EXPECT_EQ(L.TotalLength(), 800002);
  EXPECT_EQ(L.GetLast().Length, 400002);
  // Exactly at the bound everything stays.
  L.AddElement({1, 4}, QString(LineSpisok::Bound - 800002, QChar('y')), {});
  EXPECT_EQ(L.Count(), 3u);
  EXPECT_EQ(L.TotalLength(), LineSpisok::Bound);
  // An element larger than the bound by itself is kept alone.
  L.AddElement({1, 5}, QString(LineSpisok::Bound + 1, QChar('z')), {});
  ASSERT_EQ(L.Count(), 1u);
  EXPECT_EQ(L.GetLast().Pos, (TTextPos{1, 5}));
  L.RemoveLast();
  EXPECT_FALSE(L.HasElements());
  EXPECT_EQ(L.TotalLength(), 0);
}

TEST_F(TEditKeysTest, KeysAreRecordedAndUndoTakesThemBackNewestFirst) {
  Open("first\nsecond\nthird\n");
  EXPECT_FALSE(Editor->EditUndoItem->isEnabled());
  // One letter typed and taken back: the text and the caret as before.
  Caret(3, 1);
  Type("X");
  EXPECT_EQ(Text(), "fiXrst\nsecond\nthird");
  ASSERT_TRUE(Editor->EditUndoItem->isEnabled());
  EXPECT_EQ(Editor->CurrentPage()->Undo.GetLast().Inserted.toStdString(), "X");
  EXPECT_EQ(Editor->CurrentPage()->Undo.GetLast().Pos, (TTextPos{3, 1}));
  Editor->Undo();
  EXPECT_EQ(Text(), "first\nsecond\nthird");
  EXPECT_EQ(Editor->CaretPos(), (TTextPos{3, 1}));
  EXPECT_FALSE(Editor->EditUndoItem->isEnabled());

  // Backspace at column 1 of line 3 joins lines 2 and 3.
  Caret(1, 3);
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Text(), "first\nsecondthird");
  EXPECT_EQ(Editor->CurrentPage()->Undo.GetLast().Deleted.toStdString(), "\r\n");
  // Then: Enter, a letter over a selection, Ctrl+Y, Delete, Alt+Backspace
  // for the last of them.
  Caret(3, 1);
  Key(Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(Text(), "fi\nrst\nsecondthird");
  QTextCursor C = Editor->CurrentPage()->Text->textCursor();
  C.setPosition(Editor->OffsetOf(Editor->CurrentPage(), {2, 3}));
  C.setPosition(Editor->OffsetOf(Editor->CurrentPage(), {7, 3}), QTextCursor::KeepAnchor);
  Editor->CurrentPage()->Text->setTextCursor(C);
  Type("Q");
  EXPECT_EQ(Text(), "fi\nrst\nsQthird");
  EXPECT_EQ(Editor->CurrentPage()->Undo.GetLast().Deleted.toStdString(), "econd");
  Caret(1, 2);
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Text(), "fi\nsQthird");
  EXPECT_EQ(Editor->CurrentPage()->Undo.GetLast().Deleted.toStdString(), "rst\r\n");
  Caret(1, 1);
  Key(Qt::Key_Delete);
  EXPECT_EQ(Text(), "i\nsQthird");
  Key(Qt::Key_Backspace, Qt::AltModifier);
  EXPECT_EQ(Text(), "fi\nsQthird");
  // Undo to the start, one step each, and then "Out of list".
  const std::vector<std::string> Steps = {"fi\nrst\nsQthird", "fi\nrst\nsecondthird",
                                          "first\nsecondthird", "first\nsecond\nthird"};
  for (const std::string& S : Steps) {
    Editor->Undo();
    EXPECT_EQ(Text(), S);
  }
  EXPECT_EQ(Editor->CaretPos(), (TTextPos{7, 2}));
  TakeSilentMessages();
  Editor->Undo();
  const auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "Out of list");
}

TEST_F(TEditKeysTest, CaretKeysAtTheEdgesAndTheInsertMode) {
  Open("ab\ncd");
  Caret(1, 1);
  Key(Qt::Key_Left);
  Key(Qt::Key_Up);
  EXPECT_EQ(Editor->CaretPos(), (TTextPos{1, 1}));
  // Right beyond the end of a line types a space; Down on the last line
  // appends a line reaching the caret's column.
  Caret(3, 1);
  Key(Qt::Key_Right);
  EXPECT_EQ(Text(), "ab \ncd");
  EXPECT_EQ(Editor->CaretPos(), (TTextPos{4, 1}));
  Caret(3, 2);
  Key(Qt::Key_Down);
  EXPECT_EQ(Text(), "ab \ncd\n  ");
  EXPECT_EQ(Editor->CaretPos(), (TTextPos{3, 3}));
  EXPECT_EQ(Editor->StatusPanels[0]->text().toStdString(), "Line:   3   Col:   3");
  EXPECT_EQ(Editor->StatusPanels[1]->text().toStdString(), LoadString(194));
  // Insert switches to overwrite and back; the page remembers it.
  EXPECT_EQ(Editor->StatusPanels[2]->text().toStdString(), LoadString(196));
  Key(Qt::Key_Insert);
  EXPECT_EQ(Editor->StatusPanels[2]->text().toStdString(), LoadString(198));
  Caret(1, 1);
  Type("X");
  EXPECT_EQ(Text(), "Xb \ncd\n  ");
  Editor->NewFilePage();
  EXPECT_EQ(Editor->StatusPanels[2]->text().toStdString(), LoadString(196));
  EXPECT_TRUE(Editor->StatusPanels[1]->text().isEmpty());
  Editor->PageControl->setCurrentIndex(0);
  EXPECT_EQ(Editor->StatusPanels[2]->text().toStdString(), LoadString(198));
}

TEST_F(TEditKeysTest, BlockFollowsItsCharactersAndIsCopiedMovedAndDeleted) {
  Open("one two three\nfour\n");
  Caret(5, 1);
  Key(Qt::Key_K, Qt::ControlModifier);
  Key(Qt::Key_B, Qt::NoModifier, "b");
  Caret(8, 1);
  Key(Qt::Key_K, Qt::ControlModifier);
  Key(Qt::Key_K, Qt::NoModifier, "k");
  EXPECT_EQ(Text(), "one two three\nfour");  // the command keys type nothing
  ASSERT_TRUE(Editor->BlockExists());
  EXPECT_EQ(Editor->BlockText().toStdString(), "two");
  // Typed at its begin: it moves; inside: part of it; at its end: outside.
  Caret(5, 1);
  Type("<");
  Caret(8, 1);
  Type("+");
  Caret(10, 1);
  Type(">");
  EXPECT_EQ(Text(), "one <tw+o> three\nfour");
  EXPECT_EQ(Editor->BlockText().toStdString(), "tw+o");
  EXPECT_EQ(Editor->BlockBeginPos(), (TTextPos{6, 1}));
  EXPECT_EQ(Editor->BlockEndPos(), (TTextPos{10, 1}));
  // Red on its page.
  const auto Shown = Editor->CurrentPage()->Text->extraSelections();
  ASSERT_EQ(Shown.size(), 1);
  EXPECT_EQ(Shown[0].cursor.selectedText().toStdString(), "tw+o");
  EXPECT_EQ(Shown[0].format.foreground().color(), QColor(Qt::red));
  // A line inserted above moves it down.
  Caret(1, 1);
  Key(Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(Editor->BlockBeginPos(), (TTextPos{6, 2}));

  // Copy to line 3, caret before the copy.
  Caret(1, 3);
  Key(Qt::Key_K, Qt::ControlModifier);
  Key(Qt::Key_C, Qt::NoModifier, "c");
  EXPECT_EQ(Text(), "\none <tw+o> three\ntw+ofour");
  EXPECT_EQ(Editor->CaretPos(), (TTextPos{1, 3}));
  // Moving it into itself changes nothing.
  Caret(8, 2);
  Key(Qt::Key_K, Qt::ControlModifier);
  Key(Qt::Key_V, Qt::NoModifier, "v");
  EXPECT_EQ(Text(), "\none <tw+o> three\ntw+ofour");

  // Moved to another page: inserted there, removed here, then no block.
  TEdit_Main::TPage* First = Editor->CurrentPage();
  Editor->OpenFile(Write("other.txt", "xy").string());
  Caret(2, 1);
  Key(Qt::Key_K, Qt::ControlModifier);
  Key(Qt::Key_V, Qt::NoModifier, "V");
  EXPECT_EQ(Editor->Pages[1]->Text->toPlainText().toStdString(), "xtw+oy");
  EXPECT_EQ(First->Text->toPlainText().toStdString(), "\none <> three\ntw+ofour");
  EXPECT_EQ(Editor->CurrentPage(), First);
  EXPECT_FALSE(Editor->BlockExists());
  EXPECT_TRUE(First->Text->extraSelections().isEmpty());
  // Undo on each page takes its part back.
  Editor->Undo();
  EXPECT_EQ(First->Text->toPlainText().toStdString(), "\none <tw+o> three\ntw+ofour");

  // A block marked on the second page, deleted with Y.
  Editor->PageControl->setCurrentIndex(1);
  Caret(2, 1);
  Key(Qt::Key_K, Qt::ControlModifier);
  Key(Qt::Key_K, Qt::NoModifier, "k");
  EXPECT_EQ(Editor->BlockPage(), Editor->Pages[1].get());
  EXPECT_EQ(Editor->BlockBeginPos(), (TTextPos{1, 1}));
  EXPECT_EQ(Editor->BlockText().toStdString(), "x");
  Key(Qt::Key_K, Qt::ControlModifier);
  Key(Qt::Key_Y, Qt::NoModifier, "y");
  EXPECT_EQ(Text(), "tw+oy");
  Editor->Undo();
  EXPECT_EQ(Text(), "xtw+oy");
}

TEST_F(TEditKeysTest, ReplaceAllDoublesEachWordOnceAndUndoGoesBackOneByOne) {
  Open("a ba a\nna\n");
  Editor->FindDialog->Prepare(true);
  Editor->FindDialog->FindText->setEditText("a");
  Editor->FindDialog->ReplaceText->setEditText("aa");
  Editor->FindDialog->WholeWords->setChecked(true);
  Editor->FindDialog->btnReplaceAllClick();
  EXPECT_EQ(Text(), "aa ba aa\nna");
  auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, LoadString(199));
  EXPECT_EQ(Editor->CurrentPage()->Undo.Count(), 2u);
  Editor->Undo();
  EXPECT_EQ(Text(), "aa ba a\nna");
  Editor->Undo();
  EXPECT_EQ(Text(), "a ba a\nna");

  // Asked: No leaves the first, Yes replaces the second, Cancel stops.
  Editor->FindDialog->Prepare(true);
  Editor->FindDialog->WholeWords->setChecked(false);
  Editor->FindDialog->FindText->setEditText("a");
  Editor->FindDialog->ReplaceText->setEditText("A");
  QueueSilentAnswer(mrNo);
  QueueSilentAnswer(mrYes);
  QueueSilentAnswer(mrCancel);
  Editor->FindDialog->btnReplaceClick();
  EXPECT_EQ(Text(), "a bA a\nna");
  Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 3u);
  EXPECT_EQ(Boxes[0].Text, LoadString(200));
}

TEST_F(TEditKeysTest, FindTakesTheWordAtTheCaretAndRemembersItsHistories) {
  Open("Alpha beta BETA\nbetamax ёлка beta\n");
  Caret(8, 1);  // inside "beta"
  TDialog_Find_Replace* D = Editor->FindDialog;
  D->Prepare(false);
  EXPECT_EQ(D->FindText->currentText().toStdString(), "beta");
  EXPECT_FALSE(D->ReplaceText->isVisibleTo(D));
  EXPECT_EQ(D->windowTitle().toStdString(), LoadString(197));
  D->MatchCase->setChecked(true);
  D->WholeWords->setChecked(true);
  D->btnFindNextClick();
  TEdit_Main::TPage* P = Editor->CurrentPage();
  EXPECT_EQ(P->Text->textCursor().selectionStart(), 6);
  // Again from the menu: the next whole word in this letter case.
  Editor->SearchAgain();
  EXPECT_EQ(Editor->PosOf(P, P->Text->textCursor().selectionStart()), (TTextPos{14, 2}));
  EXPECT_TRUE(TakeSilentMessages().empty());
  Editor->SearchAgain();
  auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, LoadString(199));
  EXPECT_TRUE(P->SearchEnded);
  // Cyrillic letters belong to words; from the caret on.
  Caret(10, 2);
  D->Prepare(true);
  EXPECT_EQ(D->FindText->currentText().toStdString(), "ёлка");
  EXPECT_TRUE(D->ReplaceText->isVisibleTo(D));
  EXPECT_EQ(D->windowTitle().toStdString(), LoadString(198));
  D->FindText->setEditText("beta");
  D->FromCursor->setChecked(true);
  Caret(1, 2);
  D->btnFindNextClick();
  EXPECT_EQ(Editor->PosOf(P, P->Text->textCursor().selectionStart()), (TTextPos{14, 2}));
  // Each text once in its history, and kept in edit.ini for the next window.
  EXPECT_EQ(D->FindText->count(), 1);
  delete Editor;
  Editor = new TEdit_Main;
  Editor->setAttribute(Qt::WA_DeleteOnClose, false);
  ASSERT_EQ(Editor->FindDialog->FindText->count(), 1);
  EXPECT_EQ(Editor->FindDialog->FindText->itemText(0).toStdString(), "beta");
  EXPECT_TRUE(fs::exists(TDialog_Find_Replace::SettingsFile()));
  EXPECT_EQ(fs::path(TDialog_Find_Replace::SettingsFile()).parent_path(),
            Dir / "config" / "tarnex");
}

TEST_F(TEditKeysTest, RecentFilesKeepTheNewestTenAcrossWindows) {
  EXPECT_FALSE(Editor->FileLastOpen->isEnabled());
  for (int i = 0; i < 12; ++i)
    Editor->OpenFile(Write('f' + std::to_string(i) + ".txt", "x").string());
  // The first file takes the window's empty page.
  EXPECT_EQ(Editor->PageCount(), 12);
  ASSERT_EQ(Editor->RecentFiles().size(), 10u);
  EXPECT_EQ(Editor->RecentFiles().front(), (Dir / "f11.txt").string());
  EXPECT_EQ(Editor->RecentFiles().back(), (Dir / "f2.txt").string());
  EXPECT_EQ(Editor->FileLastOpen->actions().size(), 10);
  delete Editor;
  Editor = new TEdit_Main;
  Editor->setAttribute(Qt::WA_DeleteOnClose, false);
  ASSERT_EQ(Editor->RecentFiles().size(), 10u);
  EXPECT_EQ(Editor->RecentFiles().front(), (Dir / "f11.txt").string());
  EXPECT_TRUE(Editor->FileLastOpen->isEnabled());
  // A recent file that is gone gives an empty page.
  fs::remove(Dir / "f5.txt");
  Editor->OpenRecent((Dir / "f5.txt").string());
  EXPECT_EQ(Editor->CurrentPage()->FileName, "Untitled");
  EXPECT_EQ(Editor->PageCount(), 2);
  Editor->OpenRecent((Dir / "f3.txt").string());
  EXPECT_EQ(Editor->CurrentPage()->FileName, (Dir / "f3.txt").string());
  EXPECT_EQ(Editor->RecentFiles().front(), (Dir / "f3.txt").string());
}

TEST_F(TEditKeysTest, ClosingAPageAsksAndTheLastPageClosesTheWindow) {
  Open("a");
  Editor->OpenFile(Write("b.txt", "b").string());
  Editor->show();
  Type("x");
  QueueSilentAnswer(mrCancel);
  Editor->ClosePage();
  EXPECT_EQ(Editor->PageCount(), 2);
  QueueSilentAnswer(mrNo);
  Editor->ClosePage();
  ASSERT_EQ(Editor->PageCount(), 1);
  EXPECT_EQ(Editor->CurrentPage()->FileName, (Dir / "page.txt").string());
  Editor->ClosePage();
  EXPECT_FALSE(Editor->isVisible());
}

TEST_F(TEditKeysTest, FontPlaceWrapToolBarAndSaveAllAreKept) {
  Open("one\n");
  Editor->OpenFile(Write("two.txt", "two\n").string());
  // The font goes to every page and to new ones, and is kept with the place
  // of the window for the next window.
  QFont F("DejaVu Sans Mono", 13);
  Editor->ApplyFont(F);
  for (const auto& P : Editor->Pages) EXPECT_EQ(P->Text->font().pointSize(), 13);
  EXPECT_EQ(Editor->NewFilePage()->Text->font().pointSize(), 13);
  Editor->setGeometry(40, 50, 640, 480);
  // Word wrap of the current page only; the tool bar item shows or hides it.
  Editor->PageControl->setCurrentIndex(1);
  Editor->ParamPerenosItem->trigger();
  EXPECT_EQ(Editor->Pages[1]->Text->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(Editor->Pages[0]->Text->lineWrapMode(), QPlainTextEdit::NoWrap);
  Editor->PageControl->setCurrentIndex(0);
  EXPECT_FALSE(Editor->ParamPerenosItem->isChecked());
  Editor->PageControl->setCurrentIndex(1);
  EXPECT_TRUE(Editor->ParamPerenosItem->isChecked());
  Editor->show();
  Editor->ParamPanelItem->trigger();
  EXPECT_FALSE(Editor->ToolBar->isVisible());
  Editor->ParamPanelItem->trigger();
  EXPECT_TRUE(Editor->ToolBar->isVisible());
  // Save all writes the pages with files, trimmed, and passes over the
  // untouched empty page; the active page stays.
  Editor->Pages[0]->Text->setPlainText("one   \nmore");
  Editor->Pages[1]->Text->setPlainText("two\n\n  ");
  Editor->PageControl->setCurrentIndex(1);
  Editor->SaveAll();
  EXPECT_EQ(Editor->CurrentIndex(), 1);
  EXPECT_EQ(ReadAll(Dir / "page.txt"), "one\nmore\n");
  EXPECT_EQ(ReadAll(Dir / "two.txt"), "two\n");
  Editor->hide();
  delete Editor;
  Editor = new TEdit_Main;
  Editor->setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_EQ(Editor->CurrentPage()->Text->font().family().toStdString(), "DejaVu Sans Mono");
  EXPECT_EQ(Editor->CurrentPage()->Text->font().pointSize(), 13);
  EXPECT_EQ(Editor->geometry().size(), QSize(640, 480));
}

}  // namespace
