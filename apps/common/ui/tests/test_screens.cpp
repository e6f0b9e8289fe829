// With VX_SCREENS_DIR set (scripts/screens.sh), the shared forms are saved
// as pictures: the open-object dialog over the examples, the window list,
// the element picker and the list selection form.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "apps/common/ui/ElemListFrm.h"
#include "apps/common/ui/ListForm.h"
#include "apps/common/ui/OpenFrm.h"
#include "apps/common/ui/WindowListForm.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/tests/ScreenShots.h"
#include "platform/Messages.h"
#include "platform/QtTranslation.h"
#include "platform/ui/PlatformUiStart.h"
#include "platform/ui/tests/UiTestApp.h"

namespace {

TEST(SharedForms, WindowsRenderForTheScreenshots) {
  EnsureWidgetApp();
  // The table beside the programs, as they load it.
  LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
  // The open dialog as VxInput uses it: model folders by their input.dat.
  TOpenForm open;
  open.FileMask = "input.dat";
  open.show();
  const QString examples = QString::fromStdString(
      (std::filesystem::path(VX_SOURCE_ROOT) / "examples").lexically_normal().string());
  open.SetFolder(examples);
  QTreeWidgetItem* root = open.tvObjects->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_GE(root->childCount(), 20);
  auto found = open.tvObjects->findItems("pendulum", Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(found.size(), 1);
  open.tvObjects->setCurrentItem(found[0]);
  EXPECT_EQ(open.ceProjectPath->text(), examples + "/pendulum/");
  SaveScreen(open, "common_open_form.png");

  // The window list with three child windows.
  QWidget main;
  main.resize(600, 400);
  std::vector<std::unique_ptr<QWidget>> windows;
  TWindowList list;
  for (const char* t : {"График - phi(t)", "Анимационное окно - pendulum", "Параметры процесса"}) {
    windows.push_back(std::make_unique<QWidget>());
    windows.back()->setWindowTitle(t);
    list << windows.back().get();
  }
  auto* wl = new TWindowListForm(&main);
  wl->UpdateList(&list);
  wl->show();
  wl->ListView->setCurrentItem(wl->ListView->topLevelItem(1));
  SaveScreen(*wl, "common_window_list.png", true);
  delete wl;

  // The element picker with a branch open, and the list selection form.
  auto* bodies = new TStringList;
  for (const char* b : {"Base#", "Crank#", "Rod#", "Slider#"}) bodies->Add(b, bodies);
  auto* elems = new TStringList;
  elems->Add("slider_crank");
  elems->AddBranch("Тела", bodies);
  elems->Add("Гравитация#", elems);
  // The picker closes itself (and goes) when another window takes the
  // focus, as after a pick.
  QPointer<TElemListFrm> picker = new TElemListFrm;
  picker->SetList(elems);
  picker->TreeView1->expandAll();
  picker->show();
  SaveScreen(*picker, "common_elem_picker.png");
  delete picker.data();
  TListForm lf;
  lf.SetItems(new TStringList{{{"Base", nullptr}, {"Crank", nullptr}, {"Rod", nullptr}}});
  lf.SetChecked(1, true);
  lf.show();
  SaveScreen(lf, "common_list_form.png");
  delete lf.Items;
  FreeElemList(elems);
}

// The checks and the picture of the file dialog the programs show, over a
// folder of a subfolder and two files, in its details view.
void CheckDialogOverFolder(QFileDialog& D) {
  // The details view, as the user picks it with the dialog's button.
  auto* Detail = D.findChild<QToolButton*>("detailModeButton");
  ASSERT_NE(Detail, nullptr);
  QTest::mouseClick(Detail, Qt::LeftButton);
  auto* Tree = D.findChild<QTreeView*>("treeView");
  ASSERT_NE(Tree, nullptr);
  ASSERT_TRUE(Tree->isVisible());
  // The folder is read in the background.
  for (int i = 0; i < 500 && Tree->model()->rowCount(Tree->rootIndex()) < 3; ++i) QTest::qWait(10);
  ASSERT_EQ(Tree->model()->rowCount(Tree->rootIndex()), 3)
      << D.directory().absolutePath().toStdString() << " "
      << Tree->rootIndex().data().toString().toStdString();
  SettleLayouts();
  bool SawFolder = false;
  for (int r = 0; r < 3; ++r) {
    const QModelIndex Row = Tree->model()->index(r, 0, Tree->rootIndex());
    const QString Name = Row.data().toString();
    const QString Type = Row.sibling(r, 2).data().toString();
    const QString Date = Row.sibling(r, 3).data().toString();
    SCOPED_TRACE(Name.toStdString());
    if (Name == "pendulum") {
      EXPECT_EQ(Type.toStdString(), "Папка");
      SawFolder = true;
    }
    // Day, month and year in figures, as the Russian short format writes
    // them: no English month name.
    EXPECT_FALSE(Date.contains(QRegularExpression("[A-Za-z]"))) << Date.toStdString();
    EXPECT_TRUE(Date.contains(QRegularExpression(R"(^\d\d\.\d\d\.\d{4} )"))) << Date.toStdString();
  }
  EXPECT_TRUE(SawFolder);
  SaveScreen(D, "qt_file_dialog.png", true);
}

// Qt's own file dialog as the programs show it (their start installs the
// platform's services; the common dialog opens it), at its own size: the
// type of a folder in the table's language (Qt 6 asks for it under a
// context Qt's Russian translation does not hold), the dates in the
// language's own format, and every column as wide as its texts.
TEST(QtFileDialog, WindowsRenderForTheScreenshots) {
  QApplication* App = EnsureWidgetApp();
  InstallPlatformUiServices(App);
  LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
  FollowTableLanguage();
  ASSERT_EQ(QtTranslationLanguage(), "ru");
  ASSERT_FALSE(FileDialogHookSet());
  const std::filesystem::path Dir =
      std::filesystem::temp_directory_path() / ("vx_file_dialog_" + std::to_string(::getpid()));
  std::filesystem::remove_all(Dir);
  std::filesystem::create_directories(Dir / "pendulum");
  std::ofstream(Dir / "notes.txt") << std::string(807, 'x');
  std::ofstream(Dir / "run.xva") << std::string(80700, 'x');
  // Shown as to a user: not silenced, answered by nobody but this test.
  const bool WasSilent = SilentMessageBoxes();
  SetSilentMessageBoxes(false);
  // Once the dialog shows: checked, pictured and cancelled.
  int Shown = 0;
  QTimer Poll;
  Poll.setInterval(10);
  QObject::connect(&Poll, &QTimer::timeout, [&] {
    auto* D = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (D == nullptr) return;
    Poll.stop();
    ++Shown;
    CheckDialogOverFolder(*D);
    D->reject();
  });
  Poll.start();
  TFileDialogRequest Request;
  Request.Dir = Dir.string();
  Request.Title = "Открыть";
  std::string Chosen;
  EXPECT_FALSE(RunFileDialog(Request, Chosen));
  Poll.stop();
  SetSilentMessageBoxes(WasSilent);
  EXPECT_EQ(Shown, 1);
  std::filesystem::remove_all(Dir);
}

}  // namespace
