#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "apps/common/ui/OpenFrm.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/tests/FileDialogRecorder.h"
#include "platform/KeyBuffer.h"
#include "platform/ui/tests/UiTestApp.h"

namespace fs = std::filesystem;

// Readable failures.
inline void PrintTo(const QString& S, std::ostream* Os) { *Os << '"' << S.toStdString() << '"'; }

namespace {

class TOpenFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    TKeyBuffer::Instance().Clear();
    Root = fs::temp_directory_path() / ("vx_open_form_" + std::to_string(getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root);
    Form = std::make_unique<TOpenForm>();
    Form->FileMask = "VxTask.so";
  }
  void TearDown() override {
    Form.reset();
    fs::remove_all(Root);
  }
  void Touch(const fs::path& Rel, const std::string& Bytes = "x") {
    fs::create_directories((Root / Rel).parent_path());
    std::ofstream(Root / Rel, std::ios::binary) << Bytes;
  }
  QString Q(const fs::path& P) const { return QString::fromStdString(P.string()); }
  // Object folders at depths 1, 2 and 3 (gamma is one itself and leads to
  // another), folders without objects, a marker in another case, and a
  // link back to the root.
  void MakeTree() {
    Touch("alpha/VxTask.so");
    Touch("beta/VxTask.so");
    Touch("Beta/deep/VxTask.so");
    Touch("gamma/VxTask.so");
    Touch("gamma/x/y/VxTask.so");
    Touch("gamma/x/other/readme.txt");
    Touch("delta/vxtask.so");
    fs::create_directories(Root / "empty" / "deeper");
    fs::create_directory_symlink(Root, Root / "gamma" / "x" / "back");
  }
  static bool WaitFor(const std::function<bool()>& Done, int Ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < Ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return Done();
  }
  QTreeWidgetItem* RootNode() { return Form->tvObjects->topLevelItem(0); }
  // The tree as "name:image" lines, indented by level.
  static void Dump(QTreeWidgetItem* N, int Level, QStringList& Out) {
    Out << QString(Level * 2, ' ') + N->text(0) + ":" +
               QString::number(N->data(0, TOpenForm::ImageRole).toInt());
    for (int i = 0; i < N->childCount(); ++i) Dump(N->child(i), Level + 1, Out);
  }
  QStringList Tree() {
    QStringList out;
    if (RootNode()) Dump(RootNode(), 0, out);
    return out;
  }
  QTreeWidgetItem* Find(const QString& Text) {
    auto items = Form->tvObjects->findItems(Text, Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.first();
  }

  fs::path Root;
  std::unique_ptr<TOpenForm> Form;
};

TEST_F(TOpenFormTest, ScanShowsTheWayToEveryObjectFolderInOrder) {
  MakeTree();
  Form->SetFolder(Q(Root));
  EXPECT_TRUE(Form->ScanPending());  // hidden: nothing scanned yet
  EXPECT_EQ(Form->tvObjects->topLevelItemCount(), 0);
  Form->show();
  ASSERT_TRUE(WaitFor([&] { return Form->tvObjects->topLevelItemCount() > 0; }));
  EXPECT_FALSE(Form->ScanPending());
  EXPECT_EQ(Form->DirectoryEdit->text(), Q(Root));
  EXPECT_EQ(Tree(), (QStringList{
                        Q(Root) + ":0",  // expanded: open
                        "  Beta:2",      // folders leading further first
                        "    deep:1",
                        "  gamma:1",
                        "    x:2",
                        "      y:1",
                        "  alpha:1",  // then the plain object folders
                        "  beta:1",
                    }));
  EXPECT_TRUE(RootNode()->isExpanded());
  EXPECT_FALSE(Form->PanelInfo->isVisible());
  // Folders seen: the link back to the root ended its branch.
  EXPECT_EQ(Form->DirCount(), 11);
  EXPECT_EQ(Form->FileCount(), 5);
  // Expanding a plain folder shows it open, collapsing closed.
  Find("x")->setExpanded(true);
  EXPECT_EQ(Find("x")->data(0, TOpenForm::ImageRole).toInt(), TOpenForm::ImageOpen);
  Find("x")->setExpanded(false);
  EXPECT_EQ(Find("x")->data(0, TOpenForm::ImageRole).toInt(), TOpenForm::ImageClosed);
}

TEST_F(TOpenFormTest, SelectionFillsThePathAndOkNeedsTheMarker) {
  MakeTree();
  QImage img(20, 10, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(Q(Root / "alpha" / "object.bmp"), "BMP"));
  Form->show();
  Form->SetFolder(Q(Root));
  ASSERT_EQ(Form->tvObjects->topLevelItemCount(), 1);
  Form->tvObjects->setCurrentItem(Find("alpha"));
  EXPECT_EQ(Form->ceProjectPath->text(), Q(Root / "alpha") + "/");
  ASSERT_FALSE(Form->Image->pixmap().isNull());
  EXPECT_EQ(Form->Image->pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));
  Form->tvObjects->setCurrentItem(Find("deep"));
  EXPECT_EQ(Form->ceProjectPath->text(), Q(Root / "Beta" / "deep") + "/");
  EXPECT_TRUE(Form->Image->pixmap().isNull());
  EXPECT_EQ(Form->Image->text(), "(Нет образа)");
  // A folder that is no object clears the path; OK then keeps the dialog.
  Form->tvObjects->setCurrentItem(Find("Beta"));
  EXPECT_EQ(Form->ceProjectPath->text(), "");
  Form->btnOK->click();
  EXPECT_TRUE(Form->isVisible());
  // A typed folder without the marker (another case of its name) as well.
  Form->ceProjectPath->setText(Q(Root / "delta"));
  Form->btnOK->click();
  EXPECT_TRUE(Form->isVisible());
  // An object folder typed without its final "/" is accepted.
  Form->ceProjectPath->setText(Q(Root / "gamma"));
  Form->btnOK->click();
  EXPECT_FALSE(Form->isVisible());
  EXPECT_EQ(Form->result(), QDialog::Accepted);
  EXPECT_EQ(Form->ceProjectPath->text(), Q(Root / "gamma") + "/");
  // Shown again, the tree stays; a double click on an object accepts.
  Form->show();
  ASSERT_EQ(Form->tvObjects->topLevelItemCount(), 1);
  Form->tvObjects->setCurrentItem(Find("y"));
  Form->tvObjectsDblClick(Find("y"));
  EXPECT_EQ(Form->result(), QDialog::Accepted);
  EXPECT_EQ(Form->ceProjectPath->text(), Q(Root / "gamma" / "x" / "y") + "/");
}

TEST_F(TOpenFormTest, RootObjectAndTextPreview) {
  Touch("VxTask.so");
  Touch("Comments.mvc", "Four-bar study\nsecond line");
  Form->SetPreviewFile("Comments.mvc");
  EXPECT_TRUE(Form->Image->isHidden());
  Form->show();
  Form->SetFolder(Q(Root) + "/");
  EXPECT_EQ(Form->Folder, Q(Root));
  EXPECT_EQ(Tree(), QStringList{Q(Root) + ":1"});
  Form->tvObjects->setCurrentItem(RootNode());
  EXPECT_EQ(Form->ceProjectPath->text(), Q(Root) + "/");
  EXPECT_EQ(Form->PreviewMemo->toPlainText(), "Four-bar study\nsecond line");
  // Megabytes in one line: only the beginning is shown.
  Touch("Comments.mvc", std::string(4 << 20, 'c'));
  Form->tvObjects->setCurrentItem(nullptr);
  Form->tvObjects->setCurrentItem(RootNode());
  EXPECT_EQ(Form->PreviewMemo->toPlainText(), QString(TOpenForm::PreviewLimit, 'c'));
  Form->btnOK->click();
  EXPECT_EQ(Form->result(), QDialog::Accepted);
}

// The browse button at the folder edit's end opens the common folder
// dialog, captioned with the edit's hint and starting in the shown folder,
// which the program's test hook answers; the chosen folder is scanned.
TEST_F(TOpenFormTest, TheBrowseButtonOpensTheCommonFolderDialog) {
  MakeTree();
  Form->show();
  Form->SetFolder(Q(Root / "beta"));
  QToolButton* Browse = nullptr;
  for (QToolButton* B : Form->DirectoryEdit->findChildren<QToolButton*>())
    if (B->defaultAction() == Form->DirectoryBrowse) Browse = B;
  ASSERT_NE(Browse, nullptr);
  TFileDialogRecorder Dialogs((Root / "Beta").string());
  const std::vector<TFileDialogRequest>& Asked = Dialogs.Asked;
  QTest::mouseClick(Browse, Qt::LeftButton, {}, Browse->rect().center());
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_TRUE(Asked[0].Folder);
  EXPECT_EQ(Asked[0].Dir, (Root / "beta").string());
  EXPECT_EQ(Asked[0].Title, Form->DirectoryEdit->toolTip().toStdString());
  EXPECT_EQ(Form->Folder, Q(Root / "Beta"));
  EXPECT_EQ(Tree(), (QStringList{Q(Root / "Beta") + ":0", "  deep:1"}));
}

TEST_F(TOpenFormTest, ChangingTheFolderComparesCanonicalPaths) {
  MakeTree();
  Form->show();
  Form->SetFolder(Q(Root / "beta"));
  EXPECT_EQ(Tree(), QStringList{Q(Root / "beta") + ":1"});
  EXPECT_FALSE(Form->PanelSave->isVisible());
  // The same folder by another spelling: nothing happens.
  Form->DirectoryEditAfterDialog(Q(Root / "gamma" / ".." / "beta"));
  EXPECT_EQ(Form->Folder, Q(Root / "beta"));
  EXPECT_FALSE(Form->PanelSave->isVisible());
  // A folder differing only in case is another folder.
  Form->DirectoryEditAfterDialog(Q(Root / "Beta"));
  EXPECT_EQ(Form->Folder, Q(Root / "Beta"));
  EXPECT_EQ(Tree(), (QStringList{Q(Root / "Beta") + ":0", "  deep:1"}));
  EXPECT_TRUE(Form->PanelSave->isVisible());
  Form->btnSaveClick();
  EXPECT_EQ(Form->SavedFolder, Q(Root / "Beta"));
  ASSERT_TRUE(WaitFor([&] { return !Form->PanelSave->isVisible(); }));
  // Enter with the same folder scans it again.
  Touch("Beta/new/VxTask.so");
  Form->DirectoryEdit->setText(Q(Root / "Beta"));
  Form->DirectoryEditEnter();
  EXPECT_EQ(Tree(), (QStringList{Q(Root / "Beta") + ":0", "  deep:1", "  new:1"}));
  EXPECT_FALSE(Form->PanelSave->isVisible());
  EXPECT_TRUE(Form->DirectoryEdit->isEnabled());
  // A folder that does not exist changes nothing.
  Form->DirectoryEdit->setText(Q(Root / "nowhere"));
  Form->DirectoryEditEnter();
  EXPECT_EQ(Form->Folder, Q(Root / "Beta"));
}

TEST_F(TOpenFormTest, EscAndCancelDuringAScanEndItWithoutClosing) {
  for (int i = 0; i < 60; ++i) Touch('f' + std::to_string(i) + "/sub/VxTask.so");
  Form->show();
  Form->SetFolder(Q(Root));
  const int all = Form->DirCount();
  ASSERT_EQ(all, 120);
  ASSERT_EQ(RootNode()->childCount(), 60);
  // Another folder chosen while a scan runs changes nothing.
  QTimer::singleShot(0, Form.get(), [&] { Form->DirectoryEditAfterDialog(Q(Root / "f1")); });
  Form->miRefreshClick();
  EXPECT_EQ(Form->Folder, Q(Root));
  EXPECT_EQ(RootNode()->text(0), Q(Root));
  EXPECT_EQ(Form->DirCount(), all);
  struct TCase {
    const char* Name;
    std::function<void()> Interrupt;
  };
  const TCase cases[] = {
      {"Отменить",
       [&] { QMetaObject::invokeMethod(Form->btnCancel, "click", Qt::QueuedConnection); }},
      {"Esc key",
       [&] {
         QCoreApplication::postEvent(
             Form.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
       }},
      {"Esc polled", [&] { TKeyBuffer::Instance().PushKey(VK_ESCAPE, true); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Interrupt();
    Form->miRefreshClick();
    EXPECT_FALSE(Form->Scanning());
    EXPECT_LT(Form->DirCount(), all);
    EXPECT_TRUE(Form->isVisible());  // the scan ended, the dialog stays
    EXPECT_EQ(Form->tvObjects->topLevelItemCount(), 1);
    // After the scan the same commands close the dialog.
    Form->setResult(-1);
    c.Interrupt();
    QApplication::processEvents();
    if (std::string(c.Name) == "Esc polled") {
      EXPECT_TRUE(Form->isVisible());  // polled only by a scan
      TKeyBuffer::Instance().Clear();
      Form->reject();
    }
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Form->result(), QDialog::Rejected);
    Form->show();
  }
}

TEST_F(TOpenFormTest, FindObjectButtonTakesTheLibrarysFolder) {
  Form->show();
  EXPECT_FALSE(Form->ceProjectPathButton->isVisible());
  Form->hide();
  QString asked;
  Form->FindObjectDialog = [&](const QString& Start) {
    asked = Start;
    return Q(Root / "m1" / "VxTask.so");
  };
  Form->show();
  EXPECT_TRUE(Form->ceProjectPathButton->isVisible());
  Form->ceProjectPathButton->trigger();
  EXPECT_EQ(Form->ceProjectPath->text(), Q(Root / "m1") + "/");
}

}  // namespace
