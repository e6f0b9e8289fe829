// The frame that edits the integration settings of a non-linear model:
// methods BDF, ABM, Park and Gear for nonlinear models, end time, output
// step, tolerance, solution type, Jacobian switches and the tuning of the
// methods. Every change goes through the validating setter of the settings
// at once; there is no Cancel. The host moves PanelData into its own page.
#pragma once

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QWidget>
#include <vector>

#include "sim/solvers/ui/RadioGroup.h"

struct TBdfTree;

class TNonLinSolverForm : public QWidget {
 public:
  explicit TNonLinSolverForm(QWidget* Owner = nullptr);

  QWidget* PanelData;
  QTabWidget* PageControl;
  QWidget *TabSheet1, *TabSheet2;
  TRadioGroup *rgSolver, *rgSolverType, *rgPredictType;
  QLabel *lbSimulationTime, *lbAnimStep, *lbErrTolerance;
  QDoubleSpinBox* seSimulationTime;
  QLineEdit *edAnimStep, *edErrTolerance;
  QCheckBox *chkJacobian, *chkBlockDiagonalJacobian, *chkWSetJacobian;
  QLineEdit *edABMMinStep, *edBDFMinStep, *edParkMinStep;
  QSpinBox *seABMMaxOrder, *seBDFMaxOrder, *seIStartDiscretization, *seParkVarMaxIter,
      *seParkConstMaxIter;
  QCheckBox* chkParkVariableStep;

  void FormCreate();
  void LoadSettings();
  void SetPauseMode(bool Value) { FPauseMode = Value; }
  void SetEditLocked(bool Value);
  void SetTimeVisible(bool Value);
  // The trees a method change in pause mode restarts (the run's; null: none).
  void SetRunTrees(const std::vector<TBdfTree*>* Trees) { FTrees = Trees; }

  // Handlers.
  void SolverChanged();
  void edMinStepExit(QLineEdit* Sender);
  void seChange(QSpinBox* Sender);
  void chkParkClick();
  void rgPredictTypeClick();
  void chkJacobianClick();
  void chkBlockDiagonalJacobianClick();
  void chkWSetJacobianClick();

  bool PauseMode() const { return FPauseMode; }
  bool TimeEditable = true;

 private:
  void UpdateJacobianBoxes();
  bool FLoading = false;
  bool FPauseMode = false;
  int32_t FLoadedMethod = 0;
  double FLoadedEndTime = 0;
  bool FEditLocked = false;
  bool FTimeVisible = true;
  const std::vector<TBdfTree*>* FTrees = nullptr;
};

// The tag of a control of a frame (which setting a shared handler sets).
int ControlTag(const QObject* Control);
