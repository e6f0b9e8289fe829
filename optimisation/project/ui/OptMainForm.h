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
#include <string>

#include "optimisation/project/ui/TaskProjectWindow.h"

class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TElemListFrm;
class TFormExternalConditionsTemplate;
class TOptimumCalculation;
class TOptimumParameter;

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

class TFormOptMain : public TTaskProjectWindow<TOptimumCalculation, TOptimumParameter> {
 public:
  explicit TFormOptMain(QWidget* Owner = nullptr);
  ~TFormOptMain() override;

  bool Stopped = false;
  // A search runs (btnStartClick is on the stack): the window refuses to close.
  bool Searching = false;

  QWidget* tsExternalConditions = nullptr;
  QWidget* tsAHP = nullptr;
  // The identifier tree of the parameters page, as this window names it.
  TElemListFrm*& ParameterTree = ParameterPicker;
  // External conditions page.
  QWidget* PanelTemplate = nullptr;
  TFormExternalConditionsTemplate* TemplateEditor = nullptr;
  // Run page.
  QGroupBox* rgMethods = nullptr;
  QButtonGroup* MethodButtons = nullptr;
  QRadioButton* MethodItems[4] = {};
  QPushButton* btnMethodParam = nullptr;
  QGroupBox* gbProtocol = nullptr;

  // The method dialog of btnMethodParamClick, shown modally unless the
  // hook answers for it (tests, scripted use): the dialog with the
  // project's values; true for OK.
  std::function<bool(TFormOptMethodParameters&)> ExecMethodDialog;

  // The window takes the project and owns it from now on.
  void SetProject(TOptimumCalculation* AProject);
  void Refresh();
  void FillControls();
  void ShowHierarchy();
  // The range text of a parameter row: "[", lower, "..", upper, "]".
  static std::string RangeText(const TOptimumParameter& P);
  int32_t MethodIndex() const;

  void EditModelButtonClick() override;
  void btnAddParameterClick() override;
  // A pick of the identifier tree: its full name without the root's.
  void AddParameterFromTree(const std::string& Name);
  void btnDeleteParameterClick() override;
  void ListViewParametersDblClick() override;
  void btnParReadClick() override;
  void PageControlMainChange(int Index) override;
  void btnMethodParamClick();
  void btnStartClick() override;
  void btnStopClick() override;
  void miProtocolClearClick() { ClearProtocol(); }

  // The protocol shows each line as the search writes it.
  void AddLine(const std::string& Line) override;

 protected:
  QStringList ParameterRow(const TOptimumParameter& P) const override;
  void TaskModelChanged() override;
  bool RunGoing() const override { return Searching; }

 private:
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
