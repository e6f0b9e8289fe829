/*
 * Takes a full model folder path, typed or browsed to, splits it into a parent folder and a model
 * name, and saves the current model there. The constructor fills the field from the model's
 * present place. Button1Click then checks in order the form of the path, a clash with a folder the
 * model includes, whether the folder exists, and an input.dat already in it. A refusal at these
 * steps returns with the dialog still open, so that the path can be corrected.
 */
#include "input/shell/ui/SvAsDlg.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "input/model_ext/ModelNames.h"
#include "input/shell/ui/WizFrmN.h"
#include "input/shell/ui/vxMnFrm.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

namespace fs = std::filesystem;

TSaveAsForm::TSaveAsForm(TMainForm* Main) : QDialog(Main), FMain(Main) {
  setWindowTitle(QString::fromUtf8("Сохранить объект как..."));
  auto* Root = new QVBoxLayout(this);
  Root->addWidget(new QLabel(QString::fromUtf8("Полный путь (включая имя объекта)"), this));
  auto* Row = new QHBoxLayout;
  DirectoryEdit1 = new QLineEdit(this);
  DirectoryEdit1->setMinimumWidth(360);
  btnBrowse = new QToolButton(this);
  btnBrowse->setText("...");
  Row->addWidget(DirectoryEdit1, 1);
  Row->addWidget(btnBrowse);
  Root->addLayout(Row);
  auto* Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  Button1 = new QPushButton(QString::fromUtf8("Сохранить"), this);
  Button2 = new QPushButton(QString::fromUtf8("Отменить"), this);
  Button1->setDefault(true);
  Buttons->addWidget(Button1);
  Buttons->addWidget(Button2);
  Root->addLayout(Buttons);
  // The hint always repeats the folder.
  connect(DirectoryEdit1, &QLineEdit::textChanged, this,
          [this](const QString& T) { DirectoryEdit1->setToolTip(T); });
  connect(btnBrowse, &QToolButton::clicked, this, [this] {
    std::string F = DirectoryEdit1->text().toStdString();
    if (ChooseFolderDialog(windowTitle().toStdString(), F))
      DirectoryEdit1->setText(QString::fromStdString(F));
  });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { reject(); });
  // With no current model the field stays empty, and Button1Click returns at once.
  if (TVXSimpleObject* M = FMain->GetCurrentModel())
    DirectoryEdit1->setText(QString::fromStdString((fs::path(M->Dir) / M->GetName()).string()));
}

void TSaveAsForm::Button1Click() {
  TVXSimpleObject* M = FMain->GetCurrentModel();
  if (M == nullptr) return;
  // Trailing separators are stripped so that the last component is the name, not an empty one:
  // "/models/car//" becomes "/models/car". A lone "/" is kept.
  std::string Path = DirectoryEdit1->text().trimmed().toStdString();
  while (Path.size() > 1 && (Path.back() == '/' || Path.back() == '\\')) Path.pop_back();
  std::string Parent, Name;
  if (!SplitModelPath(Path, Parent, Name)) {
    LoggedMessageDlg(FormatText(LoadString(721), {fs::path(Path).filename().string()}), mtError,
                     TMsgDlgButtons{mbOK});
    return;
  }
  const std::string Folder = (fs::path(Parent) / Name).string();
  if (ModelIncludesFolder(M, Folder)) {
    LoggedMessageDlg(FormatText(LoadString(717), {Folder}), mtError, TMsgDlgButtons{mbOK});
    return;
  }
  // With an error_code these calls do not throw. The folder is tested again after
  // create_directories, and that test, not Ec, decides.
  std::error_code Ec;
  if (!fs::is_directory(Folder, Ec)) {
    if (LoggedMessageDlg(FormatText(LoadString(718), {Folder}), mtConfirmation,
                         TMsgDlgButtons{mbYes, mbNo}) != mrYes)
      return;
    fs::create_directories(Folder, Ec);
    if (!fs::is_directory(Folder, Ec)) {
      LoggedMessageDlg(FormatText(LoadString(719), {Folder}), mtError, TMsgDlgButtons{mbOK});
      return;
    }
  }
  if (fs::exists(fs::path(Folder) / "input.dat", Ec) &&
      LoggedMessageDlg(LoadString(642), mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) != mrYes)
    return;
  // The model takes its new place before the save, so the old pair is kept for a failure.
  const std::string OldDir = M->Dir, OldName = M->GetName();
  M->Dir = Parent;
  M->SetName(Name);
  const bool Ok = FMain->SaveModelAndPicture();
  if (Ok) {
    if (TVXWizardForm* W = FMain->WindowOf(M)) W->SetCaption(Name);
  } else {
    // The model keeps the place it was last saved in.
    M->Dir = OldDir;
    M->SetName(OldName);
  }
  // A failed save closes the dialog too, as Rejected; only the earlier returns leave it open.
  done(Ok ? QDialog::Accepted : QDialog::Rejected);
}
