// The frame that edits the integration settings of a linear model: methods
// Runge-Kutta 4, Gear 2 and Park, end time, output step, and one edit that
// holds the Park tolerance for the Park method and the constant step for
// the others. Every change goes through the validating setter at once.
#pragma once

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <vector>

#include "sim/solvers/ui/RadioGroup.h"

struct TBdfTree;

class TLinSolverForm : public QWidget {
 public:
  explicit TLinSolverForm(QWidget* Owner = nullptr);

  QWidget* PanelData;
  TRadioGroup* rgSolver;
  QLabel *lbSimulationTime, *lbAnimStep, *lbCStep;
  QDoubleSpinBox* seSimulationTime;
  QLineEdit *edAnimStep, *edErrTolerance;
  QCheckBox* chkJacobian;

  void FormCreate();
  void LoadSettings();
  void UpdateStepLabel();
  void SetPauseMode(bool Value) { FPauseMode = Value; }
  void SetEditLocked(bool Value);
  void SetTimeVisible(bool Value);
  void SetRunTrees(const std::vector<TBdfTree*>* Trees) { FTrees = Trees; }

  void SolverChanged();
  void chkJacobianClick();

  bool PauseMode() const { return FPauseMode; }
  bool TimeEditable = true;

 private:
  bool FLoading = false;
  bool FPauseMode = false;
  int32_t FMethod = 0;  // the method shown
  double FLoadedEndTime = 0;
  bool FEditLocked = false;
  bool FTimeVisible = true;
  const std::vector<TBdfTree*>* FTrees = nullptr;
};
