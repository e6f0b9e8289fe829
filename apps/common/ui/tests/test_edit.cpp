// The text editor: pages per file, the line of a compiler error, keyword
// marking, trimming and the safe write, and the Save As extension rule.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextLayout>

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
  Editor->SetKeywordMarking(Editor->CurrentPage(), true);
  Editor->show();
  QApplication::processEvents();
  const QImage Picture = Editor->grab().toImage();
  EXPECT_GT(Picture.width(), 400);
  EXPECT_FALSE(BoldWords(0).empty() && BoldWords(1).empty());
  if (const char* Out = std::getenv("VX_SCREENS_DIR")) {
    fs::create_directories(Out);
    Picture.save(QString::fromStdString((fs::path(Out) / "editor_input_dat.png").string()));
  }
}

}  // namespace
