// The settings dialog of the statistics window: three pages filled from the
// window's settings; the window applies a confirmed dialog itself.
#pragma once

#include <QDialog>
#include <array>

#include "analysis/statistics/ui/StatisticsSettings.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QRadioButton;
class QSpinBox;
class QTabWidget;

class TOptionsDialog : public QDialog {
 public:
  explicit TOptionsDialog(QWidget* Parent = nullptr);

  void LoadFrom(const TStatisticsSettings& S);
  // The settings the dialog shows (Logarithmic included).
  TStatisticsSettings Result() const;

  QTabWidget* Pages = nullptr;
  QCheckBox* cbAuto = nullptr;
  QSpinBox* seRows = nullptr;
  QCheckBox* cbLabel = nullptr;
  QComboBox* cmbFormat = nullptr;
  QSpinBox* sePrecision = nullptr;
  QSpinBox* seDigits = nullptr;
  QRadioButton* rbZeroFill = nullptr;
  QRadioButton* rbTruncate = nullptr;
  std::array<QCheckBox*, 7> cbDraw{};
  QRadioButton* rbModulusPhase = nullptr;
  QRadioButton* rbRealImaginary = nullptr;
  QDoubleSpinBox* edRatio = nullptr;
  std::array<QRadioButton*, 5> rbWindow{};  // truncated, Bartlett, Hann, Parzen, Hamming
  QRadioButton* rbBiased = nullptr;
  QRadioButton* rbUnbiased = nullptr;
  QCheckBox* cbLogarithmic = nullptr;

 private:
  void FormatChanged(int Index);
};
