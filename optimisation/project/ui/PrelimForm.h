// The window of a preliminary-analysis (response-surface) project
// ("Аппроксимация поверхности отклика"): the task (model, design parameters
// and the task's settings), the run over the design points with its
// protocol, the hierarchy of the criterion, the replay of the recordings
// with the fit of the approximation, and the surface page. The window owns
// its project and frees it when it is destroyed.
#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "optimisation/project/ui/TaskProjectWindow.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class TPreOptimumParameter;
class TPreliminaryAnalysisProject;
class TSurfacePage;

class TFormPreliminaryAnalysis
    : public TTaskProjectWindow<TPreliminaryAnalysisProject, TPreOptimumParameter> {
 public:
  explicit TFormPreliminaryAnalysis(QWidget* Owner = nullptr);
  ~TFormPreliminaryAnalysis() override;

  bool Locked = false;

  QWidget* tsGoalFunction = nullptr;
  QWidget* tsResults = nullptr;
  // Description page.
  QLabel* LabelDir = nullptr;
  QLabel* LabelStatus = nullptr;
  QToolButton* btnClearResults = nullptr;
  QWidget* PanelForIdentifiers = nullptr;
  // Run page.
  QLabel* lbProgress = nullptr;
  QProgressBar* Gauge = nullptr;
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

  // The window takes the project and owns it from now on.
  void SetProject(TPreliminaryAnalysisProject* AProject);
  void UpdateView();
  void SetLocked(bool On);
  void ShowDescription();
  void ShowRunPage();
  void ShowGoalPage();
  void ShowResultsPage();
  void ShowKeyPointState();
  static std::string RangeText(const TPreOptimumParameter& P);

  void PageControlMainChange(int Index) override;
  void EditModelButtonClick() override;
  // A pick of the identifier tree: the full name without the root's.
  void ParameterPicked(const std::string& Name);
  void btnAddParameterClick() override;
  void ListViewParametersDblClick() override;
  void btnDeleteParameterClick() override;
  void btnParReadClick() override;
  void btnClearResultsClick();
  void btnStartClick() override;
  void btnStopClick() override;
  void miClearProtocolClick() { ClearProtocol(); }
  void btnRunXVAClick();
  void btnRunAHPClick();
  void btnTurnOnAHPClick();
  // False when the user keeps the window (Cancel).
  bool btnCloseClick();

 protected:
  QStringList ParameterRow(const TPreOptimumParameter& P) const override;
  void TaskModelChanged() override;
  bool RunGoing() const override;

 private:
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
