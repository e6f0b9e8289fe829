// The window of a preliminary-analysis (response-surface) project
// ("Аппроксимация поверхности отклика"): the task (model, design parameters
// and the task's settings), the run over the design points with its
// protocol, the hierarchy of the criterion, the replay of the recordings
// with the fit of the approximation, and the surface page. The window owns
// its project and frees it when it is destroyed.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "multivariant/Protocol.h"
#include "optimisation/project/ui/TaskPages.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAutoCoordForm;
class TElemListFrm;
class TFormFinishCondition;
class TIdentifierForm;
class TLinSolverForm;
class TNonLinSolverForm;
class TPreOptimumParameter;
class TPreliminaryAnalysisProject;
class TStringList;
class TSurfacePage;

class TRWParForm;

class TFormPreliminaryAnalysis : public QWidget, public TProtocolMemo, public TTaskStatePages {
 public:
  explicit TFormPreliminaryAnalysis(QWidget* Owner = nullptr);
  ~TFormPreliminaryAnalysis() override;

  bool Locked = false;
  int32_t IdentifierSubsystem = 1;
  TPreliminaryAnalysisProject* Project = nullptr;

  QTabWidget* PageControlMain = nullptr;
  QWidget* tsGeneral = nullptr;
  QWidget* tsRun = nullptr;
  QWidget* tsGoalFunction = nullptr;
  QWidget* tsResults = nullptr;
  QWidget* tsHierarchy = nullptr;
  QPushButton* btnClose = nullptr;
  // Description page.
  QLineEdit* EditModel = nullptr;
  QToolButton* EditModelButton = nullptr;
  QLabel* LabelDir = nullptr;
  QLabel* LabelStatus = nullptr;
  QToolButton* btnGeneralSave = nullptr;
  QToolButton* btnClearResults = nullptr;
  QTabWidget* pcTaskParameters = nullptr;
  QWidget* tsGnParameters = nullptr;
  QWidget* tsGnIdent = nullptr;
  QWidget* tsGnIntegratorParameters = nullptr;
  QWidget* tsComment = nullptr;
  QTreeWidget* ListViewParameters = nullptr;
  QGroupBox* gbForParameters = nullptr;
  TElemListFrm* ParameterPicker = nullptr;
  QToolButton* btnAddParameter = nullptr;
  QToolButton* btnDeleteParameter = nullptr;
  QToolButton* btnParRead = nullptr;
  QToolButton* btnParSave = nullptr;
  QLineEdit* ceSubsystem = nullptr;
  QToolButton* ceSubsystemButton = nullptr;
  QWidget* PanelForIdentifiers = nullptr;
  TIdentifierForm* IdentifierFrame = nullptr;
  TLinSolverForm* LinearSolverFrame = nullptr;
  TNonLinSolverForm* SolverFrame = nullptr;
  QPlainTextEdit* MemoComment = nullptr;
  // Run page.
  QLabel* lbProgress = nullptr;
  QProgressBar* Gauge = nullptr;
  QPushButton* btnStart = nullptr;
  QPushButton* btnStop = nullptr;
  QPlainTextEdit* MemoProtocol = nullptr;
  QMenu* pmProtocol = nullptr;
  // Goal page.
  QWidget* PanelAHPIsInUse = nullptr;
  QWidget* PanelAHPIsNotInUse = nullptr;
  QPushButton* btnTurnOnAHP = nullptr;
  // Results page.
  QTabWidget* PageControlResults = nullptr;
  QWidget* tsResultsRunXVA = nullptr;
  QWidget* tsResultsReport = nullptr;
  QLabel* LabelXVAShouldBeDone = nullptr;
  QProgressBar* GaugeXVA = nullptr;
  QPushButton* btnRunXVA = nullptr;
  QPushButton* btnRunAHP = nullptr;
  TSurfacePage* tsResultsSurface = nullptr;

  // Edits a parameter (the parameter dialog by default); true on OK.
  std::function<bool(TPreOptimumParameter&)> EditParameter;
  // The .par file of btnParReadClick / btnParSaveClick; empty: cancelled.
  std::function<std::string(bool Save, const std::string& Start)> ChooseParFile;

  // The window takes the project and owns it from now on.
  void SetProject(TPreliminaryAnalysisProject* AProject);
  void UpdateView();
  void SetLocked(bool On);
  void SetIdentifierSubsystem(int32_t I);
  void ModelChanged();
  void ShowDescription();
  void ShowRunPage();
  void ShowGoalPage();
  void ShowResultsPage();
  void ShowKeyPointState();
  static std::string RangeText(const TPreOptimumParameter& P);

  void PageControlMainChange(int Index);
  void EditModelButtonClick();
  // The task becomes a copy of the model of Folder (opened already);
  // false when nothing changed (the same model, or a copy or open that
  // failed).
  bool ChangeTaskModel(const std::string& Folder);
  // A pick of the identifier tree: the full name without the root's.
  void ParameterPicked(const std::string& Name);
  void btnAddParameterClick();
  void ListViewParametersDblClick();
  void btnDeleteParameterClick();
  void ListViewParametersKeyDown(int Key);
  void ceSubsystemButtonClick();
  void btnParReadClick();
  void btnParSaveClick();
  void btnGeneralSaveClick();
  void btnClearResultsClick();
  void btnStartClick();
  void btnStopClick();
  void miClearProtocolClick();
  void btnRunXVAClick();
  void btnRunAHPClick();
  void btnTurnOnAHPClick();
  // False when the user keeps the window (Cancel).
  bool btnCloseClick();

  // TProtocolMemo
  void SetLines(const TStrings& Lines) override;
  void AddLine(const std::string& Line) override;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  std::unique_ptr<TPreliminaryAnalysisProject> FOwned;
  TStringList* FPickerList = nullptr;
  bool FUpdating = false;
  bool FCloseAsked = false;
  // The lines the last failed check added to the protocol.
  QString FCheckBlock;
  // Takes the variable list's window off the variables page and frees it.
  void ReleaseTaskVariables();
  // Adds a parameter of Name (empty: chosen in the dialog) and edits it.
  void AddParameter(const std::string& Name);
  void RefreshProgress();
};

// Opening a preliminary-analysis window for the main window: a new project
// in a folder named through the new-project dialog, or the project of a
// chosen folder (Folder empty: the folder chooser). Null when nothing was
// chosen or the project does not open.
TFormPreliminaryAnalysis* NewPrelimProjectWindow(const std::string& Folder = {});
TFormPreliminaryAnalysis* OpenPrelimProjectWindow(const std::string& Folder = {});
// Installs VxSimul's response-surface commands (new, open, reopen).
void InstallPreliminaryAnalysisWindows();
