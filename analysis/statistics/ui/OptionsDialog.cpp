/*
 * Builds the modal settings dialog with its three tabs and translates between its widgets and a
 * TStatisticsSettings value. The constructor creates the widgets, LoadFrom puts a settings value
 * into them, and Result reads them back into a new value, so LoadFrom belongs before the dialog is
 * run and Result after it is accepted. The widgets are the only state between the two calls. Combo
 * box indexes, radio buttons and check box positions stand for the stored numbers, so LoadFrom and
 * Result must change together.
 */
#include "analysis/statistics/ui/OptionsDialog.h"
#include "platform/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/LangTable.h"

namespace {
QString L(int32_t Id) { return QString::fromStdString(LoadString(Id)); }
}  // namespace

TOptionsDialog::TOptionsDialog(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(Q("Настройки"));
  setModal(true);
  auto* Main = new QVBoxLayout(this);
  Pages = new QTabWidget(this);
  Main->addWidget(Pages);

  // General: binning, number format, forming the sample for the transform.
  auto* General = new QWidget;
  auto* GL = new QVBoxLayout(General);
  auto* GHist = new QGroupBox(Q("Гистограмма и интегральный закон"));
  auto* HL = new QGridLayout(GHist);
  HL->addWidget(new QLabel(Q("Количество столбцов:")), 0, 0);
  seRows = new QSpinBox;
  // Starts at 1 because a stored count of 0 stands for the automatic choice.
  seRows->setRange(1, 100);
  seRows->setValue(11);
  HL->addWidget(seRows, 0, 1);
  cbAuto = new QCheckBox(Q("Авто"));
  HL->addWidget(cbAuto, 0, 2);
  cbLabel = new QCheckBox(Q("Выноска"));
  HL->addWidget(cbLabel, 1, 0);
  connect(cbAuto, &QCheckBox::toggled, this, [this](bool On) { seRows->setEnabled(!On); });
  GL->addWidget(GHist);
  auto* GFmt = new QGroupBox(Q("Формат чисел"));
  auto* FL = new QGridLayout(GFmt);
  cmbFormat = new QComboBox;
  // The index of an entry is what gets stored as Format, and FormatChanged takes index 2 for fixed
  // notation, so the order of the three texts matters.
  cmbFormat->addItems({L(42), L(43), L(44)});
  FL->addWidget(cmbFormat, 0, 0, 1, 2);
  FL->addWidget(new QLabel(Q("Точность:")), 1, 0);
  sePrecision = new QSpinBox;
  sePrecision->setRange(1, 15);
  FL->addWidget(sePrecision, 1, 1);
  FL->addWidget(new QLabel(Q("Разряды:")), 2, 0);
  seDigits = new QSpinBox;
  seDigits->setRange(0, 4);
  FL->addWidget(seDigits, 2, 1);
  // Connected after addItems, which makes the first entry current and would otherwise emit the
  // signal, and after seDigits exists, which the handler uses.
  connect(cmbFormat, &QComboBox::currentIndexChanged, this, &TOptionsDialog::FormatChanged);
  GL->addWidget(GFmt);
  // Radio buttons with the same parent exclude one another, so each choice needs a group box of
  // its own.
  auto* GSample = new QGroupBox(Q("Формирование выборки для БПФ"));
  auto* SL = new QVBoxLayout(GSample);
  rbZeroFill = new QRadioButton(Q("Дополнение нулями"));
  rbTruncate = new QRadioButton(Q("Усечение до ближайшего"));
  SL->addWidget(rbZeroFill);
  SL->addWidget(rbTruncate);
  GL->addWidget(GSample);
  Pages->addTab(General, Q("Общие"));

  // View: the pages shown and the form of the spectrum.
  auto* View = new QWidget;
  auto* VL = new QVBoxLayout(View);
  auto* GShow = new QGroupBox(Q("Отобразить"));
  auto* ShL = new QVBoxLayout(GShow);
  // Box i stands for bit i of WhatDraw and for tab i of the statistics window, so this order must
  // match the order of the tabs there.
  const char* DrawNames[7] = {"Плотность вероятностей (гистограмма)",
                              "Интегральный закон",
                              "Корреляционная функция",
                              "Спектральная плотность мощности",
                              "Действительная часть спектра / Модуль",
                              "Мнимая часть спектра / Фаза",
                              "Статистические характеристики"};
  for (int i = 0; i < 7; ++i) {
    cbDraw[size_t(i)] = new QCheckBox(Q(DrawNames[i]));
    ShL->addWidget(cbDraw[size_t(i)]);
  }
  VL->addWidget(GShow);
  auto* GView = new QGroupBox(Q("Вид отображения спектра"));
  auto* GVL = new QVBoxLayout(GView);
  rbModulusPhase = new QRadioButton(Q("Модуль и фаза"));
  rbRealImaginary = new QRadioButton(Q("Действительная и мнимая части"));
  GVL->addWidget(rbModulusPhase);
  GVL->addWidget(rbRealImaginary);
  VL->addWidget(GView);
  Pages->addTab(View, Q("Вид"));

  // Spectrum and correlation: window ratio, lag window, estimator.
  auto* Spec = new QWidget;
  auto* SpL = new QVBoxLayout(Spec);
  auto* RL = new QHBoxLayout;
  RL->addWidget(new QLabel(Q("Отношение m/N:")));
  edRatio = new QDoubleSpinBox;
  edRatio->setRange(1e-10, 1.0);
  edRatio->setDecimals(5);
  edRatio->setSingleStep(0.05);
  edRatio->setToolTip(
      Q("С уменьшением m/N снижается СКО спектральной плотности мощности,\r\nно увеличивается "
        "шаг дискретизации по частоте"));
  RL->addWidget(edRatio);
  SpL->addLayout(RL);
  auto* GWin = new QGroupBox(Q("Спектральные оценки"));
  auto* WL = new QVBoxLayout(GWin);
  // The position in this list is the number stored as SpectralWindow, 0 to 4.
  const char* WinNames[5] = {"Усеченная", "Бартлетта", "Хэннинга", "Парзена", "Хэмминга"};
  for (int i = 0; i < 5; ++i) {
    rbWindow[size_t(i)] = new QRadioButton(Q(WinNames[i]));
    WL->addWidget(rbWindow[size_t(i)]);
  }
  SpL->addWidget(GWin);
  auto* GEst = new QGroupBox(Q("Корреляционные оценки"));
  auto* EL = new QVBoxLayout(GEst);
  rbBiased = new QRadioButton(Q("Смещённая"));
  rbUnbiased = new QRadioButton(Q("Несмещённая"));
  EL->addWidget(rbBiased);
  EL->addWidget(rbUnbiased);
  SpL->addWidget(GEst);
  cbLogarithmic = new QCheckBox(Q("Логарифмический масштаб"));
  // Hidden but still filled and read, so the Logarithmic value passes through the dialog
  // unchanged.
  cbLogarithmic->hide();
  SpL->addWidget(cbLogarithmic);
  Pages->addTab(Spec, Q("Спектр и корреляция"));

  auto* Buttons = new QDialogButtonBox;
  Buttons->addButton(Q("Применить"), QDialogButtonBox::AcceptRole);
  Buttons->addButton(Q("Отмена"), QDialogButtonBox::RejectRole);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  Main->addWidget(Buttons);
}

// Narrowing the range also clamps the value: 10 digits set under fixed notation become 4 when
// another format is chosen.
void TOptionsDialog::FormatChanged(int Index) {
  // Fixed notation allows up to 18 decimals; the others at most 4.
  seDigits->setRange(0, Index == 2 ? 18 : 4);
}

void TOptionsDialog::LoadFrom(const TStatisticsSettings& S) {
  Pages->setCurrentIndex(0);
  // A count of 0 loads as automatic and leaves the spin box's number alone, so that number is on
  // offer when the box is cleared.
  cbAuto->setChecked(S.RowsCount == 0);
  if (S.RowsCount != 0) seRows->setValue(S.RowsCount);
  // The toggled signal comes only when the box changes, so the state is also set directly.
  seRows->setEnabled(S.RowsCount != 0);
  cbLabel->setChecked(S.isLabel);
  cmbFormat->setCurrentIndex(S.Format);
  // Setting an index that is already current emits no signal, so the range is set here by hand. It
  // must be right before the digits are set: with the range still 0 to 4, a stored 10 would load
  // as 4.
  FormatChanged(S.Format);
  sePrecision->setValue(S.Precision);
  seDigits->setValue(S.Digits);
  (S.SampleFormat == 0 ? rbZeroFill : rbTruncate)->setChecked(true);
  // A WhatDraw of 5, binary 101, checks boxes 0 and 2; Result packs the boxes back the same way.
  for (int i = 0; i < 7; ++i) cbDraw[size_t(i)]->setChecked((S.WhatDraw >> i) & 1);
  (S.SpectrumView == 0 ? rbRealImaginary : rbModulusPhase)->setChecked(true);
  // The box rounds to its five decimals, so 0.123456 is read back as 0.12346.
  edRatio->setValue(S.CoefWindowWidth);
  rbWindow[size_t(S.SpectralWindow >= 0 && S.SpectralWindow <= 4 ? S.SpectralWindow : 1)]
      ->setChecked(true);
  (S.AutoCorrelationEstimator == 0 ? rbUnbiased : rbBiased)->setChecked(true);
  cbLogarithmic->setChecked(S.Logarithmic);
}

TStatisticsSettings TOptionsDialog::Result() const {
  TStatisticsSettings S;
  S.Format = cmbFormat->currentIndex();
  S.Precision = sePrecision->value();
  S.Digits = seDigits->value();
  S.RowsCount = cbAuto->isChecked() ? 0 : seRows->value();
  S.isLabel = cbLabel->isChecked();
  S.Logarithmic = cbLogarithmic->isChecked();
  S.AutoCorrelationEstimator = rbUnbiased->isChecked() ? 0 : 1;
  S.CoefWindowWidth = edRatio->value();
  S.SampleFormat = rbZeroFill->isChecked() ? 0 : 1;
  // The first checked of Hamming, Parzen, Hann, Bartlett; else truncated or
  // Bartlett.
  S.SpectralWindow = rbWindow[0]->isChecked() ? 0 : 1;
  for (int k = 4; k >= 1; --k)
    if (rbWindow[size_t(k)]->isChecked()) {
      S.SpectralWindow = k;
      break;
    }
  S.SpectrumView = rbRealImaginary->isChecked() ? 0 : 1;
  S.WhatDraw = 0;
  for (int i = 0; i < 7; ++i)
    if (cbDraw[size_t(i)]->isChecked()) S.WhatDraw |= uint8_t(1 << i);
  return S;
}
