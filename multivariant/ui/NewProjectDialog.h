// The dialog that names the folder of a new study project (multi-variant,
// optimisation, response surface): an empty folder is taken at once, a
// folder with files is emptied on request (with a stronger question when a
// project of the kind lies there) and a missing one is created.
#pragma once

#include <QDialog>
#include <cstdint>
#include <filesystem>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TFormNewMVCProject : public QDialog {
 public:
  explicit TFormNewMVCProject(QWidget* Owner = nullptr);

  QLabel* Label1 = nullptr;
  QLineEdit* DirectoryEdit = nullptr;
  QToolButton* DirectoryButton = nullptr;
  QPushButton* btnCreate = nullptr;
  QPushButton* btnCancel = nullptr;

  std::string ChosenFolder;
  std::string ProjectFileName;
  std::string ExistsQuestion;

  void SetStartFolder(const std::string& Folder);
  void btnCreateClick();
  void btnCancelClick();
};

// The folder the dialog proposes for a new project of Kind: a folder not
// yet there, beside the last project of the kind or the models, or in the
// home folder, never in the installation; empty when there is none.
std::string ProposedProjectFolder(int32_t Kind);
// Kind 0 multi-variant, 1 optimisation, 2 response surface; the chosen
// folder, empty when the dialog was left without one.
std::string ShowNewProjectDialog(int32_t Kind, const std::string& Caption);
std::string NewMvcProjectFolder();
std::string NewOptProjectFolder();
std::string NewPrelimProjectFolder();

// Deletes every file and subfolder inside Folder (read-only files too),
// Folder itself stays. False with Stayed naming the first entry that could
// not be removed.
bool EmptyFolder(const std::filesystem::path& Folder, std::string& Stayed);
