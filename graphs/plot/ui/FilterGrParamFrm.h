// The parameter dialog of the filter graph window: the general graph
// parameter dialog with one more page, "Частотный фильтр", holding the
// filter controls.
#pragma once

#include "graphs/plot/ui/FilterParForm.h"
#include "graphs/plot/ui/GraphParamForms.h"

class TFilterGrParamFrm : public TGeneralGrParamFrm {
 public:
  explicit TFilterGrParamFrm(QWidget* Owner);

  QWidget* tsFreqFilter = nullptr;  // the fifth page of PageControl
  TFilterControls* Controls = nullptr;
  QComboBox* cbFilterType = nullptr;
  QDoubleSpinBox* seLowFreq = nullptr;
  QDoubleSpinBox* seHighFreq = nullptr;
  QGroupBox* rgFrequency = nullptr;
  QSpinBox* seOrder = nullptr;
  QLabel* lOrder = nullptr;
  QPushButton* DefaultBtn = nullptr;

  void FormCreate() override;
  void cbFilterTypeChange() { InitParams(); }
  void InitParams() { Controls->InitControls(); }
  // The general checks, then the band of a band filter: an upper frequency
  // below the lower one shows the filter page and language text 28.
  bool SelfCheck() override;
  void rgFrequencyClick() { Controls->ApplyFrequencyMode(); }
  // After the band check: the settings become the program's defaults; the
  // dialog stays open.
  void DefaultBtnClick();
};
