/*
 * Edits one set of filter parameters: TFilterControls holds the widgets and their rules, and
 * TFilterParForm wraps them in a dialog with OK and cancel. LoadParams puts a parameter set on
 * screen, InitControls and ApplyFrequencyMode keep enabled states and spin limits in step with the
 * chosen kind and mode, and StoreParams reads the result back. The band test is made by the
 * dialogs before they store or save; StoreParams and SaveDefaults do not repeat it. SaveDefaults
 * also changes the shared DefaultFilter.
 */
#include "graphs/plot/ui/FilterParForm.h"
#include "platform/QtText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/LangTable.h"
#include "foundation/RegPath.h"
#include "platform/Messages.h"
#include "sim/variables/VariableList.h"

namespace {

// Upper spin limit in hertz mode; in fraction mode the limit is 1.
constexpr double HertzMax = 2147483647.0;

}  // namespace

TFilterControls::TFilterControls(QWidget* Parent) : QWidget(Parent) {
  auto* L = new QVBoxLayout(this);
  gbFilterType = new QGroupBox(Q("Тип фильтра"), this);
  auto* TL = new QVBoxLayout(gbFilterType);
  cbFilterType = new QComboBox(gbFilterType);
  // The entries with their kind codes.
  const std::pair<int, int> Kinds[] = {
      {29, fkLowPass},    {30, fkHighPass},        {31, fkBandStop},        {32, fkBandPass},
      {8, fkRectangular}, {815, fkLowButterworth}, {848, fkHighButterworth}};
  // LoadParams selects an entry by using the kind code as its position, so the table must stay in
  // the order of the codes, without gaps.
  for (const auto& [Text, Kind] : Kinds)
    cbFilterType->addItem(QString::fromStdString(LoadString(Text)), Kind);
  cbFilterType->setCurrentIndex(0);
  TL->addWidget(cbFilterType);
  L->addWidget(gbFilterType);

  gbBand = new QGroupBox(Q("Полоса частот"), this);
  auto* BL = new QGridLayout(gbBand);
  lLowFreq = new QLabel(Q("Нижняя частота"), gbBand);
  lHighFreq = new QLabel(Q("Верхняя частота"), gbBand);
  seLowFreq = new QDoubleSpinBox(gbBand);
  seHighFreq = new QDoubleSpinBox(gbBand);
  for (QDoubleSpinBox* E : {seLowFreq, seHighFreq}) {
    // The spin box rounds to its decimals, so a fraction such as 0.123456 is kept as 0.12346.
    E->setDecimals(5);
    E->setMinimum(0);
    E->setMaximum(HertzMax);
    E->setSingleStep(10);
  }
  BL->addWidget(lLowFreq, 0, 0);
  BL->addWidget(seLowFreq, 0, 1);
  BL->addWidget(lHighFreq, 1, 0);
  BL->addWidget(seHighFreq, 1, 1);
  L->addWidget(gbBand);

  rgFrequency = new QGroupBox(Q("Частоты задаются"), this);
  auto* RL = new QVBoxLayout(rgFrequency);
  rgFrequencyItems = new QButtonGroup(rgFrequency);
  auto* R0 = new QRadioButton(Q("Абсолютным значением, Гц"), rgFrequency);
  auto* R1 = new QRadioButton(Q("Долей от частоты Найквиста"), rgFrequency);
  // The ids are the item numbers that FrequencyItem returns and that the mode checks compare with
  // 0 and 1.
  rgFrequencyItems->addButton(R0, 0);
  rgFrequencyItems->addButton(R1, 1);
  RL->addWidget(R0);
  RL->addWidget(R1);
  R0->setChecked(true);
  L->addWidget(rgFrequency);

  auto* OL = new QHBoxLayout;
  lOrder = new QLabel(Q("Порядок фильтра"), this);
  seOrder = new QSpinBox(this);
  seOrder->setRange(1, MaxFilterOrder);
  seOrder->setValue(12);
  OL->addWidget(lOrder);
  OL->addWidget(seOrder);
  OL->addStretch();
  L->addLayout(OL);

  DefaultBtn = new QPushButton(Q("Сохранить настройки по умолчанию"), this);
  L->addWidget(DefaultBtn);
  L->addStretch();

  // Connected after the widgets exist, because InitControls touches widgets built after the list.
  // This signal also fires when code changes the index.
  connect(cbFilterType, &QComboBox::currentIndexChanged, this, [this] { InitControls(); });
  // idClicked reports user clicks but not setChecked(), so code that calls SetFrequencyItem has to
  // refresh the limits itself.
  connect(rgFrequencyItems, &QButtonGroup::idClicked, this, [this] { ApplyFrequencyMode(); });
  InitControls();
}

int32_t TFilterControls::FrequencyItem() const { return rgFrequencyItems->checkedId(); }

void TFilterControls::SetFrequencyItem(int32_t Item) {
  if (QAbstractButton* B = rgFrequencyItems->button(Item)) B->setChecked(true);
}

int32_t TFilterControls::SelectedKind() const {
  return cbFilterType->currentIndex() < 0 ? -1 : cbFilterType->currentData().toInt();
}

// Every change of the kind starts from everything enabled and the order
// shown, then:
//   low-pass                 lower frequency disabled, order hidden
//   high-pass                upper frequency disabled, order hidden
//   band-stop, band-pass     nothing disabled, order hidden
//   moving average           frequency mode forced to hertz and disabled,
//                            lower frequency disabled, order hidden
//   Butterworth low-pass     lower frequency disabled, order shown
//   Butterworth high-pass    upper frequency disabled, order shown
// The upper frequency is the averaging width of the moving average.
void TFilterControls::InitControls() {
  for (QWidget* W : {static_cast<QWidget*>(lLowFreq), static_cast<QWidget*>(seLowFreq),
                     static_cast<QWidget*>(lHighFreq), static_cast<QWidget*>(seHighFreq),
                     static_cast<QWidget*>(rgFrequency)})
    W->setEnabled(true);
  lOrder->setVisible(true);
  seOrder->setVisible(true);
  const int32_t Kind = SelectedKind();
  lHighFreq->setText(QString::fromStdString(LoadString(Kind == fkRectangular ? 9 : 10)));
  auto Lower = [this](bool On) {
    lLowFreq->setEnabled(On);
    seLowFreq->setEnabled(On);
  };
  auto Upper = [this](bool On) {
    lHighFreq->setEnabled(On);
    seHighFreq->setEnabled(On);
  };
  auto Order = [this](bool On) {
    lOrder->setVisible(On);
    seOrder->setVisible(On);
  };
  switch (Kind) {
    case fkLowPass:
      Lower(false);
      Order(false);
      break;
    case fkHighPass:
      Upper(false);
      Order(false);
      break;
    case fkBandStop:
    case fkBandPass:
      Order(false);
      break;
    case fkRectangular:
      // The limits go from 1 back to HertzMax, but the numbers stay: 0.5 entered as a fraction
      // becomes 0.5 Hz.
      if (FrequencyItem() != 0) {
        SetFrequencyItem(0);
        ApplyFrequencyMode();
      }
      // Undone by the enabling loop at the top once another kind is chosen.
      rgFrequency->setEnabled(false);
      Lower(false);
      Order(false);
      break;
    case fkLowButterworth:
      Lower(false);
      break;
    case fkHighButterworth:
      Upper(false);
      break;
    // With no entry selected (-1) everything stays enabled and visible.
    default:
      break;
  }
}

void TFilterControls::ApplyFrequencyMode() {
  const bool Fractions = FrequencyItem() == 1;
  if (Fractions) {
    // Values are corrected before the limit drops, as setMaximum would clamp a lower frequency to
    // 1 instead of 0. For example, 50 and 200 Hz become 0 and 1, while 0.3 is kept.
    if (seLowFreq->value() > 1) seLowFreq->setValue(0);
    if (seHighFreq->value() > 1) seHighFreq->setValue(1);
  }
  for (QDoubleSpinBox* E : {seLowFreq, seHighFreq}) {
    E->setMaximum(Fractions ? 1.0 : HertzMax);
    E->setSingleStep(Fractions ? 0.1 : 10.0);
  }
}

void TFilterControls::LoadParams(const TFilterParams& P) {
  // PassType 1 means hertz, item 0; every other value selects item 1.
  SetFrequencyItem(P.PassType == 1 ? 0 : 1);
  // A code past the end of the list clears the selection.
  cbFilterType->setCurrentIndex(P.Kind < cbFilterType->count() ? P.Kind : -1);
  // Called explicitly, since setCurrentIndex sends no signal when the index does not change.
  InitControls();
  for (QDoubleSpinBox* E : {seLowFreq, seHighFreq}) {
    E->setMinimum(0);
    // The mode is read from the buttons, not from P, since InitControls may have forced hertz for
    // the moving average. Limits go before the values: under an old maximum of 1, setValue(5000)
    // would leave 1.
    E->setMaximum(FrequencyItem() == 0 ? HertzMax : 1.0);
    E->setSingleStep(FrequencyItem() == 0 ? 10.0 : 0.1);
  }
  seLowFreq->setValue(P.LowFreq);
  seHighFreq->setValue(P.HighFreq);
  seOrder->setValue(P.Order);
}

bool TFilterControls::StoreParams(TFilterParams& P) const {
  const int32_t Kind = SelectedKind();
  if (Kind < 0) return false;
  P.Kind = static_cast<uint8_t>(Kind);
  P.PassType = FrequencyItem() == 0 ? 1 : 0;
  // Disabled controls are read too, so a low-pass filter also carries the lower frequency last
  // shown.
  P.LowFreq = seLowFreq->value();
  P.HighFreq = seHighFreq->value();
  P.Order = static_cast<int32_t>(std::lround(seOrder->value()));
  return true;
}

bool TFilterControls::BandOk() const {
  const int32_t Kind = SelectedKind();
  // The other kinds leave one of the two frequencies disabled, so their order does not matter. For
  // band filters equal frequencies pass.
  if (Kind != fkBandStop && Kind != fkBandPass) return true;
  return seHighFreq->value() >= seLowFreq->value();
}

void TFilterControls::SaveDefaults() const {
  const std::string K = std::string(FilterRegistryKey) + "\\";
  const int32_t Kind = SelectedKind();
  // With no entry selected, the stored kind and DefaultFilter.Kind keep their former values while
  // the rest is replaced.
  if (Kind >= 0) RegWriteInteger(K + "FilterType", Kind);
  const uint8_t Pass = FrequencyItem() == 0 ? 1 : 0;
  const int32_t Order = static_cast<int32_t>(std::lround(seOrder->value()));
  RegWriteInteger(K + "PassType", Pass);
  RegWriteFloat(K + "LowFreq", seLowFreq->value());
  RegWriteFloat(K + "HighFreq", seHighFreq->value());
  RegWriteInteger(K + "FilterOrder", Order);
  // DefaultFilter changes along with the registry, so code that reads it sees the new defaults
  // without loading them again.
  if (Kind >= 0) DefaultFilter.Kind = static_cast<uint8_t>(Kind);
  DefaultFilter.PassType = Pass;
  DefaultFilter.LowFreq = seLowFreq->value();
  DefaultFilter.HighFreq = seHighFreq->value();
  DefaultFilter.Order = Order;
}

TFilterParForm::TFilterParForm(QWidget* Parent) : QDialog(Parent) { FormCreate(); }

void TFilterParForm::FormCreate() {
  setWindowTitle(Q("Параметры фильтра"));
  auto* L = new QVBoxLayout(this);
  Controls = new TFilterControls(this);
  L->addWidget(Controls);
  // These are second names for the same widgets, which remain children of Controls and are deleted
  // with it.
  cbFilterType = Controls->cbFilterType;
  seLowFreq = Controls->seLowFreq;
  seHighFreq = Controls->seHighFreq;
  rgFrequency = Controls->rgFrequency;
  seOrder = Controls->seOrder;
  lOrder = Controls->lOrder;
  DefaultBtn = Controls->DefaultBtn;
  auto* B = new QHBoxLayout;
  ApplyBtn = new QPushButton(Q("OK"), this);
  CancelBtn = new QPushButton(Q("Отменить"), this);
  ApplyBtn->setDefault(true);
  B->addStretch();
  B->addWidget(ApplyBtn);
  B->addWidget(CancelBtn);
  L->addLayout(B);
  connect(ApplyBtn, &QPushButton::clicked, this, [this] { ApplyBtnClick(); });
  // Cancelling skips StoreParams, so Params keep what SetFilterParams put there.
  connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
  connect(DefaultBtn, &QPushButton::clicked, this, [this] { DefaultBtnClick(); });
}

bool TFilterParForm::CheckBand() {
  if (Controls->BandOk()) return true;
  ShowMessageBox(LoadString(28), mtError, TMsgDlgButtons{mbOK});
  return false;
}

void TFilterParForm::ApplyBtnClick() {
  if (!CheckBand()) return;
  Controls->StoreParams(Params);
  done(mrOk);
}

void TFilterParForm::SetFilterParams(const TFilterParams& P) {
  Params = P;
  Controls->LoadParams(P);
}

void TFilterParForm::DefaultBtnClick() {
  if (CheckBand()) Controls->SaveDefaults();
}
