/*
 * Drives the file dialog functions through a hook that records each request and answers with a
 * path set by the test, so folder, name, filter, signature and overwrite rules are checked without
 * a window. The fixture makes a fresh temporary folder, silences message boxes and installs the
 * hook; a test sets Choice, calls a dialog function, then reads Requests and takes the recorded
 * messages. One test removes the hook and the silence to reach the real Qt dialog. The last two
 * tests turn to widget pictures, list text and control cursors.
 */
#include "foundation/ui/FileDialogs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QCursor>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "UiTest.h"
#include "foundation/Globals.h"
#include "foundation/tests/GlobalsGuard.h"
#include "platform/Messages.h"

namespace fs = std::filesystem;

namespace {

class FileDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiTestApp();
    Root = fs::temp_directory_path() / ("vx_filedlg_" + std::to_string(getpid()));
    // A folder left by an earlier run with the same process id would bring old files into the
    // checks for free names and for the first match.
    fs::remove_all(Root);
    fs::create_directories(Root / "Model");
    fs::create_directories(Root / "Other");
    SetSilentMessageBoxes(true);
    // Messages left over from an earlier test would spoil the exact counts below.
    TakeSilentMessages();
    SetFileDialogHook([this](const TFileDialogRequest& r, std::string& chosen) {
      Requests.push_back(r);
      chosen = Choice;
      return !Choice.empty();
    });
  }
  void TearDown() override {
    // The hook's lambda holds a pointer to this fixture, so it must go before the fixture is
    // destroyed.
    SetFileDialogHook({});
    SetSilentAnswer(mrNo);
    SetSilentMessageBoxes(false);
    fs::remove_all(Root);
  }
  std::string P(const std::string& rel) const { return (Root / rel).string(); }
  void Write(const std::string& rel, const std::string& bytes) {
    std::ofstream(Root / rel, std::ios::binary) << bytes;
  }

  fs::path Root;
  std::string Choice;  // the path the "user" picks; empty cancels
  std::vector<TFileDialogRequest> Requests;
  // The pictures test assigns ModelsFolder and CurrentModelName, which outlive the fixture.
  TGlobalsGuard Globals;
};

TEST_F(FileDialogsTest, ExecuteSplitsTheChosenPathKeepingItsCase) {
  std::string dir = P("Model"), name = "start.par";
  Choice = P("Other/Result.PAR");
  // dir and name work both ways: they go in as the starting folder and proposed name, and come
  // back as the two halves of the chosen path. The mask "*.PAR" reaches the request in lower case,
  // while the chosen "Result.PAR" keeps its capitals.
  EXPECT_TRUE(ExecuteFileDialog(dir, name, "*.PAR", true, 0, "Parameters"));
  EXPECT_EQ(dir, P("Other"));
  EXPECT_EQ(name, "Result.PAR");
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_TRUE(Requests[0].Open);
  EXPECT_EQ(Requests[0].Dir, P("Model"));
  EXPECT_EQ(Requests[0].FileName, "start.par");
  EXPECT_EQ(Requests[0].Filter, LoadString(525) + " (*.par)|*.par");
  EXPECT_EQ(Requests[0].DefaultExt, "par");
  EXPECT_EQ(Requests[0].Title, "Parameters");

  Choice.clear();
  // A cancel empties name, which held "Result.PAR", but the request has still gone to the hook,
  // hence the second entry in Requests.
  EXPECT_FALSE(ExecuteFileDialog(dir, name, "*.par", false, 0));
  EXPECT_EQ(dir, P("Other"));  // unchanged by the cancel
  EXPECT_EQ(name, "");
  EXPECT_FALSE(Requests[1].Open);
}

TEST_F(FileDialogsTest, SaveAsksBeforeReplacingAndLeavesNoFileBehind) {
  Write("Model/old.par", "par data");
  struct Case {
    int32_t Answer;
    bool Result;
  };
  // Only Yes replaces the file; the question names it.
  for (const Case c : {Case{mrNo, false}, Case{mrYes, true}, Case{mrCancel, false}}) {
    SCOPED_TRACE(c.Answer);
    // The answer has to be queued first, because the question is asked and answered inside
    // SaveFileDialog.
    QueueSilentAnswer(c.Answer);
    std::string dir = P("Model"), name;
    Choice = P("Model/old.par");
    EXPECT_EQ(SaveFileDialog(dir, name, "*.par", 0), c.Result);
    // Taking the messages also empties the record, so each round counts its own question alone.
    const auto asked = TakeSilentMessages();
    ASSERT_EQ(asked.size(), 1u);
    std::string question = LoadString(224);
    // The path takes the place of the two characters "%s". If the string had no such mark, find
    // would give npos and replace would throw, failing the test.
    question.replace(question.find("%s"), 2, P("Model/old.par"));
    EXPECT_EQ(asked[0].Text, question);
    EXPECT_EQ(asked[0].Buttons, (TMsgDlgButtons{mbYes, mbNo}));
  }

  std::string dir = P("Model"), name;
  Choice = P("Model/New.par");
  EXPECT_TRUE(SaveFileDialog(dir, name, "*.par", 0));
  EXPECT_EQ(name, "New.par");
  EXPECT_FALSE(fs::exists(Root / "Model/New.par"));  // the caller writes it, or nothing is there
  EXPECT_TRUE(TakeSilentMessages().empty());

  // A name that cannot be created is refused with the error box naming it.
  Choice = P("Missing/New.par");
  EXPECT_FALSE(SaveFileDialog(dir, name, "*.par", 0));
  const auto refused = TakeSilentMessages();
  ASSERT_EQ(refused.size(), 1u);
  std::string text = LoadString(398);
  text.replace(text.find("%s"), 2, P("Missing/New.par"));
  EXPECT_EQ(refused[0].Text, text);
  EXPECT_EQ(refused[0].DlgType, mtError);
  Choice.clear();
  // A cancel returns false just like a refusal, so the result alone does not tell a caller which
  // of them happened.
  EXPECT_FALSE(SaveFileDialog(dir, name, "*.par", 0));
}

TEST_F(FileDialogsTest, OpenProposesChecksTheFolderAndTheSignature) {
  // b.par is written before a.par, yet a.par must be proposed: the order of writing does not
  // decide.
  Write("Model/b.par", "PAR 1");
  Write("Model/a.par", "PAR 2");
  // Two bytes, fewer than the three letters of the signature, to try a file that ends too early.
  Write("Model/short.par", "pa");
  Write("Model/wrong.par", "XVA data");
  Write("Other/c.par", "par");

  // The first matching file is proposed; a file beginning with "PAR" passes.
  std::string dir = P("Model"), name = "x";
  Choice = P("Model/b.par");
  // The signature "par" accepts "PAR 1", so case does not count. The incoming name "x" gives way
  // to the proposal found with the mask.
  EXPECT_TRUE(OpenFileDialog(dir, name, "*.par", "par", false, 0));
  EXPECT_EQ(Requests.back().FileName, "a.par");
  EXPECT_EQ(name, "b.par");
  EXPECT_TRUE(TakeSilentMessages().empty());

  // Another folder while the folder may not change: message 522, all put back.
  dir = P("Model");
  name = "keep.par";
  Choice = P("Other/c.par");
  EXPECT_FALSE(OpenFileDialog(dir, name, "", "par", false, 0));
  EXPECT_EQ(dir, P("Model"));
  EXPECT_EQ(name, "keep.par");
  auto msgs = TakeSilentMessages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].Text, LoadString(522));
  EXPECT_EQ(msgs[0].DlgType, mtError);
  // ...and is taken when it may.
  EXPECT_TRUE(OpenFileDialog(dir, name, "", "par", true, 0));
  EXPECT_EQ(dir, P("Other"));

  // The same folder written another way is the same folder.
  dir = P("Model");
  // Comparing the folders as plain text would take Model/../Model for another folder and refuse it
  // with message 522.
  Choice = P("Model/../Model/a.par");
  EXPECT_TRUE(OpenFileDialog(dir, name, "", "", false, 0));

  for (const char* bad : {"Model/short.par", "Model/wrong.par"}) {
    SCOPED_TRACE(bad);
    dir = P("Model");
    Choice = P(bad);
    EXPECT_FALSE(OpenFileDialog(dir, name, "", "par", false, 0));
    msgs = TakeSilentMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Text, LoadString(521));
  }

  dir = P("Model");
  Choice.clear();
  EXPECT_FALSE(OpenFileDialog(dir, name, "*.par", "par", false, 0));
  // A file that does not exist is refused as quietly as a cancel; the check for no messages covers
  // both calls.
  Choice = P("Model/gone.par");
  EXPECT_FALSE(OpenFileDialog(dir, name, "", "", false, 0));
  EXPECT_TRUE(TakeSilentMessages().empty());
}

TEST_F(FileDialogsTest, QtDialogCarriesTheRequestAndReturnsTheChosenFile) {
  // The text before the bar is the caption and the part after it holds the masks. Each mask is
  // given in lower and upper case and semicolons become blanks; the leading blank of the caption
  // is dropped.
  EXPECT_EQ(QtFileDialogFilters(" (*.rwp;*.ppt)|*.rwp;*.ppt"),
            QStringList{"(*.rwp *.RWP *.ppt *.PPT)"});
  // "Graphs(*.tgr)" gains a blank before its bracket, and each caption and mask pair becomes one
  // entry.
  EXPECT_EQ(QtFileDialogFilters("Variables (*.var)|*.var|Graphs(*.tgr)|*.tgr"),
            (QStringList{"Variables (*.var *.VAR)", "Graphs (*.tgr *.TGR)"}));
  EXPECT_TRUE(QtFileDialogFilters("").isEmpty());

  TFileDialogRequest r;
  r.Open = false;
  r.Dir = P("Model");
  r.FileName = "Out.var";
  r.Filter = "Variables (*.var)|*.var";
  r.DefaultExt = "var";
  r.Title = "Save variables";
  // The function hands over a plain pointer that the caller must delete.
  std::unique_ptr<QFileDialog> dlg(CreateQtFileDialog(r));
  EXPECT_EQ(dlg->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(dlg->nameFilters(), QStringList{"Variables (*.var *.VAR)"});
  EXPECT_EQ(dlg->directory().absolutePath().toStdString(), P("Model"));
  EXPECT_EQ(dlg->defaultSuffix(), "var");
  EXPECT_EQ(dlg->windowTitle(), "Save variables");
  dlg->show();
  QApplication::processEvents();
  SaveShot(dlg.get(), "save_dialog");
  dlg.reset();

  // The real dialog, without a hook: the typed name comes back with its case.
  SetFileDialogHook({});
  // With silence on, the dialog would not open and the step queued below would find no window to
  // act on.
  SetSilentMessageBoxes(false);
  // Queued before the call, because ExecuteFileDialog does not return until the dialog closes; the
  // timer fires in the dialog's own event loop.
  WhenModal<QFileDialog>([](QFileDialog* d) {
    // "fileNameEdit" is the object name inside Qt's own widget dialog; a native system dialog
    // would have no such child.
    d->findChild<QLineEdit*>("fileNameEdit")->setText("Typed.Var");
    // accept is protected in QFileDialog but public in QDialog. The call is virtual, so the cast
    // still reaches the file dialog's version.
    static_cast<QDialog*>(d)->accept();  // the dialog's own accept checks the name
  });
  std::string dir = P("Model"), name;
  EXPECT_TRUE(ExecuteFileDialog(dir, name, "*.var", false, 0));
  EXPECT_EQ(dir, P("Model"));
  EXPECT_EQ(name, "Typed.Var");

  // Silent runs never show it.
  SetSilentMessageBoxes(true);
  name = "x";
  // The outcome matches a cancel: false, with name emptied.
  EXPECT_FALSE(ExecuteFileDialog(dir, name, "*.var", true, 0));
  EXPECT_EQ(name, "");
}

TEST_F(FileDialogsTest, PicturesGoToTheClipboardAndToBitmapFiles) {
  QLabel box;
  box.resize(40, 30);
  // Makes the label fill itself with its Window colour, which the pixel checks rely on.
  box.setAutoFillBackground(true);
  QPalette pal = box.palette();
  pal.setColor(QPalette::Window, QColor(10, 200, 30));
  box.setPalette(pal);
  box.show();
  QApplication::processEvents();

  CopyPaintBoxToClipboard(&box);
  QImage clip = QApplication::clipboard()->image();
  EXPECT_EQ(clip.size(), QSize(40, 30));
  EXPECT_EQ(clip.pixelColor(20, 15), QColor(10, 200, 30));
  // The picture takes the size of the rectangle, 10 by 8, and not that of the 40 by 30 widget.
  CopyCanvasRectToClipboard(&box, QRect(5, 5, 10, 8));
  EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(10, 8));

  const std::string file = P("Model/shot.bmp");
  EXPECT_TRUE(SavePaintBoxBitmap(&box, file));
  QImage back(QString::fromStdString(file));
  EXPECT_EQ(back.size(), QSize(40, 30));
  EXPECT_EQ(back.pixelColor(3, 3), QColor(10, 200, 30));
  // A failed write gives false, while a cancelled dialog further down gives true.
  EXPECT_FALSE(SavePaintBoxBitmap(&box, P("Missing/shot.bmp")));

  // Without a name the save dialog asks, starting in the model's folder.
  ModelsFolder = Root.string();
  CurrentModelName = "Model";
  Choice.clear();
  EXPECT_TRUE(SavePaintBoxBitmap(&box, ""));  // cancelled: nothing to report
  ASSERT_FALSE(Requests.empty());
  // The starting folder is ModelsFolder joined with CurrentModelName, and the model's name is also
  // the proposed file name, without an extension.
  EXPECT_EQ(Requests.back().Dir, P("Model"));
  EXPECT_EQ(Requests.back().FileName, "Model");
  Choice = P("Model/Asked.bmp");
  EXPECT_TRUE(SavePaintBoxBitmap(&box, ""));
  EXPECT_EQ(QImage(QString::fromStdString(P("Model/Asked.bmp"))).size(), QSize(40, 30));
}

TEST_F(FileDialogsTest, ListViewTextAndCursorsOfControls) {
  QTreeWidget view;
  view.setColumnCount(2);
  view.setHeaderLabels({"A", "B"});
  auto* item = new QTreeWidgetItem(&view);
  item->setText(0, "x");
  item->setText(1, "y");
  // Each header caption is followed by two blanks, while a row has three blanks between its cells
  // and none at its end.
  EXPECT_EQ(ListViewToStrings(&view), (QStringList{"A  B  ", "x   y"}));

  QWidget parent;
  auto* frame = new QWidget(&parent);
  auto* button = new QPushButton(frame);
  auto* inner = new QLabel(button);
  auto* edit = new QLineEdit(frame);
  // The tree is parent, frame, then button and edit, with inner inside the button. The listed
  // class is skipped, but the walk goes on below it.
  SetControlsCursor(QCursor(Qt::WaitCursor), &parent, {&QPushButton::staticMetaObject});
  EXPECT_EQ(frame->cursor().shape(), Qt::WaitCursor);
  EXPECT_EQ(edit->cursor().shape(), Qt::WaitCursor);
  EXPECT_EQ(inner->cursor().shape(), Qt::WaitCursor);     // children of skipped ones still set
  // The cursor's shape would prove nothing here, since a widget without its own cursor reports its
  // parent's. The attribute tells whether one was set on the button itself.
  EXPECT_FALSE(button->testAttribute(Qt::WA_SetCursor));  // left alone
}

}  // namespace
