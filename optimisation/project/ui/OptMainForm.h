// The window of an optimisation project ("Оптимизация"): the task's model
// and its settings (parameters, identifiers, initial state, finish
// conditions, integrator), the external conditions, the hierarchy of
// criteria, the method with its settings, the run and its protocol. The
// window owns its project and frees it when it is destroyed; the dialog of
// the methods' settings goes with it.
#pragma once

#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "multivariant/Protocol.h"
#include "optimisation/project/ui/TaskPages.h"

class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAutoCoordForm;
class TElemListFrm;
class TFormExternalConditionsTemplate;
class TFormFinishCondition;
class TIdentifierForm;
class TLinSolverForm;
class TNonLinSolverForm;
class TOptimumCalculation;
class TOptimumParameter;
class TStringList;

// The settings of the search methods.
class TFormOptMethodParameters : public QDialog {
 public:
  explicit TFormOptMethodParameters(QWidget* Owner = nullptr);

  QTabWidget* PageControl = nullptr;
  QWidget* tsGeneral = nullptr;
  QWidget* tsHookJeeves = nullptr;
  QWidget* tsNelderMead = nullptr;
  QWidget* tsComlex = nullptr;
  QDoubleSpinBox* seStandardDeviation = nullptr;
  QGroupBox* rgVarFiles = nullptr;
  QRadioButton* rbRewrite = nullptr;
  QRadioButton* rbCreateNew = nullptr;
  QCheckBox* cbHJUseParamStop = nullptr;
  QCheckBox* cbHJUseFuncStop = nullptr;
  QCheckBox* cbNMUseParamStop = nullptr;
  QCheckBox* cbNMUseFuncStop = nullptr;
  QCheckBox* cbCUseParamStop = nullptr;
  QCheckBox* cbCUseFuncStop = nullptr;
  QSpinBox* seTestPointsNumber = nullptr;
  QLabel* lTestPointsNumberHint = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  // The project's settings into the controls (the point count n + 2, its
  // minimum) and back.
  void ShowProject(const TOptimumCalculation& P);
  void TakeValues(TOptimumCalculation& P) const;
};

class TRWParForm;

class TFormOptMain : public QWidget, public TProtocolMemo, public TTaskStatePages {
 public:
  explicit TFormOptMain(QWidget* Owner = nullptr);
  ~TFormOptMain() override;

  TOptimumCalculation* Project = nullptr;
  bool Stopped = false;
  // A search runs (btnStartClick is on the stack): the window refuses to close.
  bool Searching = false;
  int32_t SelectedSubsystem = 1;

  QTabWidget* PageControlMain = nullptr;
  QWidget* tsGeneral = nullptr;
  QWidget* tsExternalConditions = nullptr;
  QWidget* tsHierarchy = nullptr;
  QWidget* tsAHP = nullptr;
  QWidget* tsRun = nullptr;
  QPushButton* btnClose = nullptr;
  // General page.
  QLineEdit* EditModel = nullptr;
  QToolButton* EditModelButton = nullptr;
  QToolButton* btnGeneralSave = nullptr;
  QTabWidget* pcTaskParameters = nullptr;
  QWidget* tsGnParameters = nullptr;
  QWidget* tsGnIdent = nullptr;
  QWidget* tsGnIntegratorParameters = nullptr;
  QWidget* tsComment = nullptr;
  QTreeWidget* ListViewParameters = nullptr;
  QGroupBox* gbForParameters = nullptr;
  TElemListFrm* ParameterTree = nullptr;
  QToolButton* btnAddParameter = nullptr;
  QToolButton* btnDeleteParameter = nullptr;
  TIdentifierForm* IdentifierEditor = nullptr;
  QToolButton* btnParRead = nullptr;
  QToolButton* btnParSave = nullptr;
  QLineEdit* ceSubsystem = nullptr;
  QToolButton* ceSubsystemButton = nullptr;
  TLinSolverForm* LinSolver = nullptr;
  TNonLinSolverForm* NonLinSolver = nullptr;
  QPlainTextEdit* MemoComment = nullptr;
  // External conditions page.
  QWidget* PanelTemplate = nullptr;
  TFormExternalConditionsTemplate* TemplateEditor = nullptr;
  // Run page.
  QGroupBox* rgMethods = nullptr;
  QButtonGroup* MethodButtons = nullptr;
  QRadioButton* MethodItems[4] = {};
  QPushButton* btnMethodParam = nullptr;
  QPushButton* btnStart = nullptr;
  QPushButton* btnStop = nullptr;
  QGroupBox* gbProtocol = nullptr;
  QPlainTextEdit* MemoProtocol = nullptr;
  QMenu* pmProtocol = nullptr;

  // The method dialog of btnMethodParamClick, shown modally unless the
  // hook answers for it (tests, scripted use): the dialog with the
  // project's values; true for OK.
  std::function<bool(TFormOptMethodParameters&)> ExecMethodDialog;
  // The .par file of btnParReadClick / btnParSaveClick; empty: cancelled.
  // The default asks with the file dialogs.
  std::function<std::string(bool Save, const std::string& Start)> ChooseParFile;
  // Edits a parameter (the parameter dialog by default); true on OK.
  std::function<bool(TOptimumParameter&)> EditParameter;

  // The window takes the project and owns it from now on.
  void SetProject(TOptimumCalculation* AProject);
  void Refresh();
  void FillControls();
  void ShowHierarchy();
  void SelectSubsystem(int32_t I);
  void ClearElementLists();
  // The task's model is cleared or closed: nothing of it stays shown.
  void ModelGone();
  void FillParameterRow(QTreeWidgetItem* Row, const TOptimumParameter& P);
  // The range text of a parameter row: "[", lower, "..", upper, "]".
  static std::string RangeText(const TOptimumParameter& P);
  int32_t MethodIndex() const;

  void EditModelButtonClick();
  // The task becomes a copy of the model of Folder (opened already);
  // false when nothing changed (the same model, or a copy or open that
  // failed).
  bool ChangeTaskModel(const std::string& Folder);
  void btnGeneralSaveClick();
  void btnAddParameterClick();
  // A pick of the identifier tree: its full name without the root's.
  void AddParameterFromTree(const std::string& Name);
  void btnDeleteParameterClick();
  void ListViewParametersDblClick();
  void ListViewParametersKeyDown(int Key);
  void ceSubsystemButtonClick();
  void btnParReadClick();
  void btnParSaveClick();
  void PageControlMainChange(int Index);
  void btnMethodParamClick();
  void btnStartClick();
  void btnStopClick();
  void miProtocolClearClick();

  // TProtocolMemo
  void SetLines(const TStrings& Lines) override;
  void AddLine(const std::string& Line) override;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  std::unique_ptr<TOptimumCalculation> FOwned;
  TStringList* FPickerList = nullptr;
  bool FUpdating = false;
  void FillInitialConditions();
  void FillIdentifiers();
};

// Opening an optimisation window for the main window: a new project in a
// folder named through the new-project dialog, or the project of a chosen
// folder (Folder empty: the folder chooser). Null when nothing was chosen
// or the project does not open.
TFormOptMain* NewOptProjectWindow(const std::string& Folder = {});
TFormOptMain* OpenOptProjectWindow(const std::string& Folder = {});
// Installs VxSimul's optimisation commands (new, open, reopen): one window
// at a time in the main window's area, listed among its windows.
void InstallOptimisationWindows();
