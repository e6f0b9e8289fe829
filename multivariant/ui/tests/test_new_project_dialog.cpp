// The new-project dialog, offscreen through its handlers: an empty folder
// is taken at once, a folder with a project asks the stronger question, a
// file that cannot be deleted keeps the dialog open, a missing nested
// folder is created after Yes; a relative folder typed into the shown
// dialog is taken from the current folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/tests/FileDialogRecorder.h"
#include "multivariant/tests/MultivariantTestSupport.h"
#include "multivariant/ui/ComplexValueForms.h"
#include "multivariant/ui/NewProjectDialog.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/shell/SimulatorOptions.h"

namespace fs = std::filesystem;

namespace {

class NewProjectDialogTest : public TFolderBatchTest {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    TFolderBatchTest::SetUp();
    BatchMode = 0;
    TakeSilentMessages();
    Form = std::make_unique<TFormNewMVCProject>();
    Form->ProjectFileName = "multi.mvc";
    Form->ExistsQuestion = LoadString(20055);
  }
  void TearDown() override {
    std::error_code Ec;
    if (Locked)
      std::system(("chattr -i '" + (Root / "p" / "locked" / "stays.txt").string() + "'").c_str());
    fs::permissions(Root / "p" / "locked", fs::perms::owner_all, fs::perm_options::add, Ec);
    TFolderBatchTest::TearDown();
  }
  // Types the folder and presses "Создать"; the boxes shown meanwhile.
  std::vector<TMessageBoxRequest> Create(const fs::path& Folder) {
    Form->setResult(-1);
    Form->DirectoryEdit->setText(QString::fromStdString(Folder.string()));
    Form->btnCreateClick();
    return TakeSilentMessages();
  }
  std::unique_ptr<TFormNewMVCProject> Form;
  bool Locked = false;
};

TEST_F(NewProjectDialogTest, EmptyFolderIsTakenWithoutAQuestion) {
  fs::create_directory(Root / "empty");
  EXPECT_TRUE(Create(Root / "empty").empty());
  EXPECT_EQ(Form->result(), QDialog::Accepted);
  EXPECT_EQ(Form->ChosenFolder, (Root / "empty").string());
}

TEST_F(NewProjectDialogTest, AFolderWithAProjectAsksTheStrongerQuestion) {
  fs::create_directories(Root / "p" / "fam");
  std::ofstream(Root / "p" / "multi.mvc") << "x";
  std::ofstream(Root / "p" / "fam" / "a.par") << "x";
  // No: nothing deleted, the dialog closes without a folder.
  QueueSilentAnswer(mrNo);
  auto M = Create(Root / "p");
  ASSERT_EQ(M.size(), 1u);
  EXPECT_EQ(M[0].Text, LoadString(20055));
  EXPECT_EQ(Form->result(), mrNo);
  EXPECT_TRUE(Form->ChosenFolder.empty());
  EXPECT_TRUE(fs::exists(Root / "p" / "fam" / "a.par"));
  // Cancel: the dialog stays open with the text as it was.
  QueueSilentAnswer(mrCancel);
  Create(Root / "p");
  EXPECT_EQ(Form->result(), -1);
  EXPECT_EQ(Form->DirectoryEdit->text().toStdString(), (Root / "p").string());
  // A folder of other files asks the plain question; Yes empties it.
  fs::remove(Root / "p" / "multi.mvc");
  QueueSilentAnswer(mrYes);
  M = Create(Root / "p");
  ASSERT_EQ(M.size(), 1u);
  EXPECT_EQ(M[0].Text, LoadString(20057));
  EXPECT_EQ(Form->result(), QDialog::Accepted);
  EXPECT_TRUE(fs::is_empty(Root / "p"));
}

TEST_F(NewProjectDialogTest, AFileThatCannotBeDeletedKeepsTheDialogOpen) {
  fs::create_directories(Root / "p" / "locked");
  const fs::path Stays = Root / "p" / "locked" / "stays.txt";
  std::ofstream(Stays) << "x";
  std::ofstream(Root / "p" / "goes.txt") << "x";
  // An immutable file (root deletes every other), else a folder without
  // write permission keeps its file.
  const std::string Lock = "chattr +i '" + Stays.string() + "' 2>/dev/null";
  Locked = std::system(Lock.c_str()) == 0;
  if (!Locked) {
    if (geteuid() == 0) GTEST_SKIP() << "no way to keep a file from root";
    fs::permissions(Root / "p" / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  }
  QueueSilentAnswer(mrYes);
  auto M = Create(Root / "p");
  ASSERT_EQ(M.size(), 2u);
  EXPECT_EQ(M[1].DlgType, mtError);
  EXPECT_NE(M[1].Text.find("stays.txt"), std::string::npos) << M[1].Text;
  EXPECT_EQ(Form->result(), -1);
  EXPECT_TRUE(Form->ChosenFolder.empty());
  EXPECT_FALSE(fs::exists(Root / "p" / "goes.txt"));
}

TEST_F(NewProjectDialogTest, AMissingNestedFolderIsCreatedAfterYes) {
  const fs::path F = Root / "a" / "b" / "c";
  QueueSilentAnswer(mrYes);
  auto M = Create(F);
  ASSERT_EQ(M.size(), 1u);
  EXPECT_EQ(M[0].Text, FormatText(LoadString(718), {F.string()}));
  EXPECT_TRUE(fs::is_directory(F));
  EXPECT_EQ(Form->ChosenFolder, F.string());
  // A folder that cannot be created: text 719, the path stays editable.
  std::ofstream(Root / "file") << "x";
  QueueSilentAnswer(mrYes);
  M = Create(Root / "file" / "sub");
  ASSERT_EQ(M.size(), 2u);
  EXPECT_EQ(M[1].Text, FormatText(LoadString(719), {(Root / "file" / "sub").string()}));
  EXPECT_EQ(Form->result(), -1);
  EXPECT_TRUE(Form->ChosenFolder.empty());
}

// A relative folder ("relproj") typed into the shown dialog and Enter: it
// is taken from the current folder, the question 718 names its full path,
// Yes makes it, and the full path is the result (the simulation runs of the
// project start in folders of their own). The kind's start folder stays.
TEST_F(NewProjectDialogTest, ARelativeFolderTypedIsTakenFromTheCurrentFolder) {
  const TSimulatorOptions Saved = SimulatorOptions();
  SimulatorOptions().LastMVCPathes = Root.string();
  const fs::path Here = fs::current_path();
  fs::current_path(Root);
  bool Typed = false;
  QTimer Drive;
  QObject::connect(&Drive, &QTimer::timeout, [&] {
    auto* D = dynamic_cast<TFormNewMVCProject*>(QApplication::activeModalWidget());
    if (D == nullptr || !D->isVisible() || Typed) return;
    Typed = true;
    D->activateWindow();
    D->DirectoryEdit->setFocus();
    D->DirectoryEdit->selectAll();
    QTest::keyClicks(D->DirectoryEdit, "relproj");
    QueueSilentAnswer(mrYes);
    QTest::keyClick(D->DirectoryEdit, Qt::Key_Return);
  });
  Drive.start(10);
  const std::string Result = NewMvcProjectFolder();
  Drive.stop();
  fs::current_path(Here);
  const auto M = TakeSilentMessages();
  EXPECT_TRUE(Typed);
  EXPECT_EQ(Result, (Root / "relproj").string());
  ASSERT_EQ(M.size(), 1u);
  EXPECT_EQ(M[0].Text, FormatText(LoadString(718), {(Root / "relproj").string()}));
  EXPECT_TRUE(fs::is_directory(Root / "relproj"));
  EXPECT_EQ(SimulatorOptions().LastMVCPathes, Root.string());
  SimulatorOptions() = Saved;
}

// The browse buttons of the project tools' dialogs open the common dialog
// (the folder dialog for the project's folder, the open dialog of each
// profile file with its own filter, title and start folder), which the
// program's test hook answers; the chosen name lands in the button's edit.
TEST_F(NewProjectDialogTest, BrowseButtonsOpenTheCommonDialog) {
  TFormNewMVCProject NewProject;
  NewProject.SetStartFolder(Root.string());
  TFormProfileSet Profiles;
  TFormTrackProfileSet Track;
  const std::string Rw = (fs::path(InstallRoot) / "bin" / "rw").string();
  const struct {
    const char* Name;
    QWidget* Window;
    QAbstractButton* Button;
    QLineEdit* Edit;
    bool Folder;
    std::string Filter, Title, Dir;
  } Rows[] = {
      {"new project: folder", &NewProject, NewProject.DirectoryButton, NewProject.DirectoryEdit,
       true, "", "Выбрать папку", Root.string()},
      {"profile set: left wheel", &Profiles, Profiles.Files[0].Button, Profiles.fnWheelLeft(),
       false, "Профиль колеса (*.wpf)|*.wpf", "Профиль колесной пары", Rw + "/prf"},
      {"profile set: right rail", &Profiles, Profiles.Files[3].Button, Profiles.fnRailRight(),
       false, "Профиль рельса (*.rpf)|*.rpf", "Профиль правого рельса", Rw + "/prf"},
      {"track irregularities: left Y", &Track, Track.Files[2].Button, Track.Files[2].Edit, false,
       "Неровность пути (*.way)|*.way", "Неровности левого рельса (Y)", Rw},
  };
  const std::string Chosen = (Root / "chosen").string();
  TFileDialogRecorder Dialogs(Chosen);
  std::vector<TFileDialogRequest>& Asked = Dialogs.Asked;
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    Row.Window->show();
    Asked.clear();
    QTest::mouseClick(Row.Button, Qt::LeftButton);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Folder, Row.Folder);
    EXPECT_TRUE(Asked[0].Open);
    EXPECT_EQ(Asked[0].Filter, Row.Filter);
    EXPECT_EQ(Asked[0].Title, Row.Title);
    EXPECT_EQ(Asked[0].Dir, Row.Dir);
    EXPECT_EQ(Row.Edit->text().toStdString(), Chosen);
    Row.Window->hide();
  }
}

}  // namespace
