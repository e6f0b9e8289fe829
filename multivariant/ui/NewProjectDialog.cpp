#include "multivariant/ui/NewProjectDialog.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <system_error>

#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "platform/Messages.h"
#include "sim/shell/SimulatorOptions.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t TextCreateFolder = 718;
constexpr int32_t TextFolderNotCreated = 719;
constexpr int32_t TextNotEmpty = 20057;
constexpr int32_t TextNotEmptied = 20456;

struct TKindRow {
  int32_t Caption;
  std::string TSimulatorOptions::*StartFolder;
  const char* ProjectFile;
  int32_t Question;
  const char* FolderStem;  // of the proposed new folder
};
const TKindRow Kinds[3] = {
    {20058, &TSimulatorOptions::LastMVCPathes, "multi.mvc", 20055, "mvc"},
    {20302, &TSimulatorOptions::LastOptPathes, "optimum.opt", 20056, "opt"},
    {20333, &TSimulatorOptions::LastApproxPathes, "prelim.opt", 20056, "prelim"},
};

// True when Folder is the installation folder or lies inside it.
bool InInstallation(const fs::path& Folder) {
  if (InstallRoot.empty()) return false;
  std::error_code Ec;
  const fs::path I = fs::weakly_canonical(InstallRoot, Ec);
  const fs::path F = fs::weakly_canonical(Folder, Ec);
  if (Ec) return false;
  auto Fi = F.begin();
  for (auto Ii = I.begin(); Ii != I.end(); ++Ii, ++Fi)
    if (Ii->empty())
      break;
    else if (Fi == F.end() || *Fi != *Ii)
      return false;
  return true;
}

}  // namespace

std::string ProposedProjectFolder(int32_t Kind) {
  const TKindRow& K = Kinds[std::clamp(Kind, 0, 2)];
  // The folder the last project of the kind was made in, else the one the
  // models come from, else the home folder; never the installation, whose
  // files the dialog would offer to delete.
  std::error_code Ec;
  fs::path Base;
  for (const std::string& C : {SimulatorOptions().*K.StartFolder,
                               SimulatorOptions().LastObjectPathes, QDir::homePath().toStdString()})
    if (!C.empty() && fs::path(C).is_absolute() && fs::is_directory(C, Ec) && !InInstallation(C)) {
      Base = C;
      break;
    }
  if (Base.empty()) return {};
  // A folder that does not exist yet: "Создать" makes it, and no Yes can
  // empty a folder of files the user keeps.
  for (int32_t N = 1; N < 10000; ++N) {
    const fs::path F = Base / (K.FolderStem + std::to_string(N));
    if (!fs::exists(F, Ec) && !fs::is_symlink(F, Ec)) return F.string();
  }
  return {};
}

bool EmptyFolder(const fs::path& Folder, std::string& Stayed) {
  std::error_code Ec;
  std::vector<fs::path> Entries;
  for (const auto& E : fs::directory_iterator(Folder, Ec)) Entries.push_back(E.path());
  for (const fs::path& P : Entries) {
    // Read-only files and folders are made writable first, as far as we may.
    for (auto It = fs::recursive_directory_iterator(P, Ec); !Ec && It != fs::end(It);
         It.increment(Ec))
      fs::permissions(It->path(), fs::perms::owner_write, fs::perm_options::add, Ec);
    Ec.clear();
    fs::permissions(P, fs::perms::owner_write, fs::perm_options::add, Ec);
    fs::remove_all(P, Ec);
  }
  for (const auto& E : fs::recursive_directory_iterator(Folder, Ec)) {
    Stayed = E.path().string();
    if (!E.is_directory()) return false;
  }
  if (!Stayed.empty()) return false;
  return !Ec;
}

TFormNewMVCProject::TFormNewMVCProject(QWidget* Owner) : QDialog(Owner) {
  setWindowTitle("Новый многовариантный расчет...");
  auto* V = new QVBoxLayout(this);
  Label1 = new QLabel("Полный путь", this);
  V->addWidget(Label1);
  auto* Row = new QHBoxLayout;
  DirectoryEdit = new QLineEdit(this);
  DirectoryEdit->setMinimumWidth(298);
  DirectoryButton = new QToolButton(this);
  DirectoryButton->setText("...");
  DirectoryButton->setToolTip("Выбрать папку");
  Row->addWidget(DirectoryEdit);
  Row->addWidget(DirectoryButton);
  V->addLayout(Row);
  auto* Buttons = new QHBoxLayout;
  Buttons->addStretch();
  btnCreate = new QPushButton("Создать", this);
  btnCreate->setDefault(true);
  btnCancel = new QPushButton("Отменить", this);
  Buttons->addWidget(btnCreate);
  Buttons->addWidget(btnCancel);
  V->addLayout(Buttons);
  connect(btnCreate, &QPushButton::clicked, this, [this] { btnCreateClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    btnCancelClick();
    reject();
  });
  connect(DirectoryButton, &QToolButton::clicked, this, [this] {
    std::string D = DirectoryEdit->text().toStdString();
    if (ChooseFolderDialog("Выбрать папку", D)) DirectoryEdit->setText(QString::fromStdString(D));
  });
}

void TFormNewMVCProject::SetStartFolder(const std::string& Folder) {
  std::error_code Ec;
  if (Folder.empty() || !fs::is_directory(Folder, Ec)) return;
  ChosenFolder = Folder;
  DirectoryEdit->setText(QString::fromStdString(Folder));
}

void TFormNewMVCProject::btnCancelClick() { ChosenFolder.clear(); }

void TFormNewMVCProject::btnCreateClick() {
  std::string T = DirectoryEdit->text().trimmed().toStdString();
  ChosenFolder.clear();
  if (T.empty()) return;
  std::error_code Ec;
  // A relative folder is taken from the program's current folder and kept
  // as the full path: the simulation runs of the project start in folders
  // of their own, where the relative name would name another folder.
  if (fs::path(T).is_relative()) {
    const fs::path Full = fs::absolute(T, Ec).lexically_normal();
    if (Ec || Full.empty()) return;
    T = Full.string();
    if (T.size() > 1 && T.back() == '/') T.pop_back();
  }
  if (fs::is_directory(T, Ec)) {
    if (fs::directory_iterator(T, Ec) == fs::directory_iterator()) {
      ChosenFolder = T;
      done(QDialog::Accepted);
      return;
    }
    const bool HasProject = !ProjectFileName.empty() && fs::exists(fs::path(T) / ProjectFileName);
    const std::string Q =
        HasProject && !ExistsQuestion.empty() ? ExistsQuestion : LoadString(TextNotEmpty);
    const int32_t A = ShowMessageBox(Q, mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel});
    if (A == mrYes) {
      std::string Stayed;
      // A file that cannot be deleted keeps the dialog open: the project
      // must not be created among the old files.
      if (!EmptyFolder(T, Stayed)) {
        ShowMessageBox(FormatText(LoadString(TextNotEmptied), {Stayed}), mtError,
                       TMsgDlgButtons{mbOK});
        DirectoryEdit->setFocus();
        return;
      }
      ChosenFolder = T;
      done(QDialog::Accepted);
    } else if (A == mrNo) {
      done(mrNo);
    }
    return;
  }
  const int32_t A = ShowMessageBox(FormatText(LoadString(TextCreateFolder), {T}), mtConfirmation,
                                   TMsgDlgButtons{mbYes, mbNo, mbCancel});
  if (A == mrYes) {
    fs::create_directories(T, Ec);
    if (Ec || !fs::is_directory(T)) {
      ShowMessageBox(FormatText(LoadString(TextFolderNotCreated), {T}), mtError,
                     TMsgDlgButtons{mbOK});
      DirectoryEdit->setFocus();
      return;
    }
    ChosenFolder = T;
    done(QDialog::Accepted);
  } else if (A == mrNo) {
    done(mrNo);
  }
}

std::string ShowNewProjectDialog(int32_t Kind, const std::string& Caption) {
  const TKindRow& K = Kinds[std::clamp(Kind, 0, 2)];
  TFormNewMVCProject F;
  F.setWindowTitle(QString::fromStdString(Caption));
  F.DirectoryEdit->setText(QString::fromStdString(ProposedProjectFolder(Kind)));
  F.ProjectFileName = K.ProjectFile;
  F.ExistsQuestion = LoadString(K.Question);
  // The kind's start folder stays as the options hold it: the open form's
  // save-to-settings button is what changes it.
  if (F.exec() != QDialog::Accepted || F.ChosenFolder.empty()) return {};
  return F.ChosenFolder;
}

std::string NewMvcProjectFolder() { return ShowNewProjectDialog(0, LoadString(Kinds[0].Caption)); }
std::string NewOptProjectFolder() { return ShowNewProjectDialog(1, LoadString(Kinds[1].Caption)); }
std::string NewPrelimProjectFolder() {
  return ShowNewProjectDialog(2, LoadString(Kinds[2].Caption));
}
