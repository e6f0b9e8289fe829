// The controls of one signal filter (kind, band, frequency mode, order, the
// button that stores them as the program's defaults) and the stand-alone
// filter dialog built on them. The filter page of a graph window's
// parameter dialog holds the same controls.
#pragma once

#include <QDialog>
#include <QWidget>

#include "graphs/signal/SignalFilter.h"

class QButtonGroup;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TFilterControls : public QWidget {
 public:
  explicit TFilterControls(QWidget* Parent = nullptr);

  QGroupBox* gbFilterType = nullptr;  // "Тип фильтра"
  QComboBox* cbFilterType = nullptr;  // the kind code as item data
  QGroupBox* gbBand = nullptr;        // "Полоса частот"
  QLabel* lLowFreq = nullptr;
  QDoubleSpinBox* seLowFreq = nullptr;
  QLabel* lHighFreq = nullptr;
  QDoubleSpinBox* seHighFreq = nullptr;
  QGroupBox* rgFrequency = nullptr;  // "Частоты задаются"
  QButtonGroup* rgFrequencyItems = nullptr;
  QLabel* lOrder = nullptr;
  QSpinBox* seOrder = nullptr;
  QPushButton* DefaultBtn = nullptr;

  // The item of the frequency mode: 0 hertz, 1 fractions of the Nyquist
  // frequency; -1 when none is checked.
  int32_t FrequencyItem() const;
  void SetFrequencyItem(int32_t Item);
  // The kind code of the selected entry, -1 when none is selected.
  int32_t SelectedKind() const;

  // The control states of the selected kind (see the table in the .cpp).
  void InitControls();
  // The spin limits of the frequency mode; switching to fractions first
  // sets a lower frequency above 1 to 0 and an upper one above 1 to 1.
  void ApplyFrequencyMode();
  // Shows Params: mode, kind, control states, limits, values.
  void LoadParams(const TFilterParams& Params);
  // The controls into Params when a kind is selected (false otherwise,
  // Params unchanged).
  bool StoreParams(TFilterParams& Params) const;
  // Band filters: an upper frequency below the lower one fails (no box).
  bool BandOk() const;
  // Writes the five registry defaults (the kind only when one is selected)
  // and sets the program-wide DefaultFilter to the same values.
  void SaveDefaults() const;
};

class TFilterParForm : public QDialog {
 public:
  explicit TFilterParForm(QWidget* Parent = nullptr);

  TFilterControls* Controls = nullptr;
  // The controls under their dialog names.
  QComboBox* cbFilterType = nullptr;
  QDoubleSpinBox* seLowFreq = nullptr;
  QDoubleSpinBox* seHighFreq = nullptr;
  QGroupBox* rgFrequency = nullptr;
  QSpinBox* seOrder = nullptr;
  QLabel* lOrder = nullptr;
  QPushButton* DefaultBtn = nullptr;
  QPushButton* ApplyBtn = nullptr;   // "OK"
  QPushButton* CancelBtn = nullptr;  // "Отменить"

  TFilterParams Params;

  void FormCreate();
  void cbFilterTypeChange() { InitControls(); }
  void InitControls() { Controls->InitControls(); }
  // The band test: an upper frequency below the lower one of a band filter
  // shows language text 28 and fails.
  bool CheckBand();
  // After the band test: Params from the controls, closed with OK; the
  // dialog stays open when the test fails.
  void ApplyBtnClick();
  void rgFrequencyClick() { Controls->ApplyFrequencyMode(); }
  void SetFilterParams(const TFilterParams& P);
  // After the band test: the settings become the program's defaults; the
  // dialog stays open.
  void DefaultBtnClick();
};
