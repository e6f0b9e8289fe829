// VxInput's options dialog "Настройки": compiler paths, the sub-model and
// search folder lists, IDE choices, the model-check flags, the default
// synthesis language, and (on a hidden page) three settings of the 3D views.
// It edits a copy of the program's options and, on "Принять", copies it back
// and writes the registry at once.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "input/model_ext/DevEnvironments.h"
#include "input/model_ext/InputOptions.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QWidget;
class TPathEdit;

class TInpOptionsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TInpOptionsForm(QWidget* parent = nullptr);
  ~TInpOptionsForm() override;

  // The copy that the dialog edits.
  TInputOptions Options;

  QTabWidget* PageControl1;
  QWidget* tsPaths;
  QWidget* tsCommon;
  QWidget* tsAnimation;
  QTabWidget* PageControl2;
  QWidget* tsDelphi;
  QWidget* tsC;
  QWidget* tsBuilderC;
  QWidget* tsSubsystems;
  QWidget* tsSearchPaths;
  // Delphi page (the Pascal compiler).
  QGroupBox* gbDelphi;
  TPathEdit* feDCC32Path;
  TPathEdit* feDCUPath;
  QPushButton* btnDelphiCompiler;
  QCheckBox* chkDelphiNet;
  QComboBox* cbDlephiResources;
  // C++ page.
  QGroupBox* gbC;
  TPathEdit* feClPath;
  TPathEdit* feCLibPath;
  TPathEdit* feClhPath;
  TPathEdit* feMFCLibPath;
  TPathEdit* feMFCHPath;
  QPushButton* btvVisualCCompiler;
  QPushButton* btvBilderCompiler;
  QCheckBox* chkCNet;
  QComboBox* cbCResources;
  // Hidden C++Builder page.
  TPathEdit* feBCC32Path;
  // Folder lists.
  QListWidget* lstSubsPathes;
  QToolButton* btnAddSubsPath;
  QToolButton* btnDelSubsPath;
  QListWidget* lstSearchPaths;
  QToolButton* btnAddSearchPath;
  QToolButton* btnDelSearchPath;
  // General page.
  QLabel* lblDelphi;
  QComboBox* cbDelphi;
  QLabel* lblC;
  QComboBox* cbC;
  QCheckBox* chkMultiLine;
  QGroupBox* gbErrors;
  QCheckBox* chkZeroMass;
  QCheckBox* chkZeroInertia;
  QGroupBox* rgLanguage;
  QRadioButton* rbPascal;
  QRadioButton* rbCpp;
  QCheckBox* chkOpenLast;
  // Hidden animation page.
  QSpinBox* seCameraMove;
  QCheckBox* chkAxesVisible;
  QCheckBox* chkAutoGrid;
  QPushButton* btnAccept;
  QPushButton* btnCancel;

  // Appends a folder to the sub-model folder list of the dialog.
  void AddLibraryFolder(const std::string& Folder);
  // Fills a computer drop-down (once per dialog), shows it with text 729
  // (this computer); always false.
  bool FillNetworkComputers(QComboBox* ComboBox);
  // The entries of a list box.
  static std::vector<std::string> ListEntries(const QListWidget* List);

  void FormCreate();
  // The compiler edits left empty show the compiler a build takes instead.
  void ShowFoundCompilers();
  void btnAcceptClick();
  void btnCancelClick();
  void btnDelphiCompilerClick();
  void btvVisualCCompilerClick();
  void btvBilderCompilerClick();
  void cbDelphiChange(int Index);
  void cbCChange(int Index);
  // Add and remove of a folder list: a folder-choice dialog captioned
  // language text Caption; the question 639 before removing the selection.
  void AddPath(QListWidget* List, int32_t Caption);
  void DeletePaths(QListWidget* List);
  // The closing steps, however the dialog closes.
  void FormClose();

  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildPathsPage();
  void BuildCommonPage();
  void BuildAnimationPage();
  void SearchCompiler(TCompilerKind Kind, QCheckBox* Net, QComboBox* Computers);
  void NetToggled(QCheckBox* Net, QComboBox* Computers);
  std::vector<std::string> FNetComputers;
  bool FNetFilled = false;
  bool FClosed = false;
};

// The open options dialog, or null; the dialog clears it when it closes.
extern TInpOptionsForm* InpOptionsForm;

// Shows the options dialog modally (one at a time) and frees it afterwards.
void ExecuteInpOptionsForm(QWidget* Parent = nullptr);
