/*
 * Builds the two dialogs and moves values between their controls and the caller. The colour dialog
 * maps a colour to a combo row and back through the order of StandardColors. The scale dialog
 * takes ten numbers from the window's array in LoadScales and writes them back when its accept
 * button is clicked, so LoadScales has to come first; Cancel leaves the array as it was.
 */
#include "graphics3d/animation/ui/VectorForms.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPixmap>
#include <QVBoxLayout>

#include <limits>

namespace {

QIcon Swatch(TColor C) {
  QPixmap P(16, 16);
  // Red sits in the lowest byte: 0x0000FF gives QColor(255, 0, 0).
  P.fill(QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF));
  return QIcon(P);
}

// Only Cancel is connected here; each dialog connects Ok itself, because the scale dialog must
// store its values before closing.
QHBoxLayout* Buttons(QDialog* D, QPushButton*& Ok, const char* OkText, QPushButton*& Cancel) {
  auto* Row = new QHBoxLayout;
  Row->addStretch(1);
  Ok = new QPushButton(QString::fromUtf8(OkText), D);
  Ok->setDefault(true);
  Cancel = new QPushButton(QString::fromUtf8("Отменить"), D);
  Row->addWidget(Ok);
  Row->addWidget(Cancel);
  QObject::connect(Cancel, &QPushButton::clicked, D, &QDialog::reject);
  return Row;
}

}  // namespace

TVectorParamForm::TVectorParamForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QString::fromUtf8("Настройки"));
  auto* L = new QFormLayout;
  ColorComboBox = new QComboBox(this);
  // The row number must equal the index in StandardColors, since SetColor and GetColor convert by
  // it.
  for (TColor C : StandardColors) ColorComboBox->addItem(Swatch(C), QString());
  L->addRow(QString::fromUtf8("Цвет"), ColorComboBox);
  Label2 = new QLabel(QString::fromUtf8("Число точек в траектории"), this);
  edPointNumber = new QSpinBox(this);
  edPointNumber->setRange(10, 10000);
  L->addRow(Label2, edPointNumber);
  auto* V = new QVBoxLayout(this);
  V->addLayout(L);
  V->addLayout(Buttons(this, ButtonOk, "OK", btnCancel));
  connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
}

void TVectorParamForm::SetColor(TColor Color) {
  // Index -1 clears the selection, and GetColor then returns -1 unless a row is picked.
  ColorComboBox->setCurrentIndex(IsStandardColor(Color) ? ColorToImageIndex(Color) : -1);
}

TColor TVectorParamForm::GetColor() const {
  const int i = ColorComboBox->currentIndex();
  // No entry chosen: a value outside the standard colours, which the
  // vector refuses.
  return i >= 0 && i < 16 ? StandardColors[size_t(i)] : -1;
}

TVectorScaleFrm::TVectorScaleFrm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QString::fromUtf8("Масштаб векторов"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  Pages = new QTabWidget(this);
  tsScale = new QWidget;
  tsShape = new QWidget;
  Pages->addTab(tsScale, QString::fromUtf8("Масштаб"));
  Pages->addTab(tsShape, QString::fromUtf8("Размер"));
  auto Calc = [this](QFormLayout* L, const char* Label, const char* Unit) {
    auto* E = new QDoubleSpinBox(this);
    E->setDecimals(10);
    // Negative values are clamped to 0, and setValue rounds to the ten decimals set above, so
    // 1e-12 becomes 0.
    E->setRange(0, std::numeric_limits<double>::max());
    E->setSuffix(QString::fromUtf8(" ") + QString::fromUtf8(Unit));
    L->addRow(QString::fromUtf8(Label), E);
    return E;
  };
  auto* S = new QVBoxLayout(tsScale);
  LabelTop = new QLabel(
      QString::fromUtf8("Масштабы векторов задаются в единицах измерения на характерный размер"),
      tsScale);
  LabelTop->setWordWrap(true);
  S->addWidget(LabelTop);
  auto* Kin = new QGroupBox(QString::fromUtf8("Кинематические векторы"), tsScale);
  auto* KL = new QFormLayout(Kin);
  edV = Calc(KL, "Скорость", "м/с в 1х.р.");
  edA = Calc(KL, "Ускорение", "м/с2 в 1х.р.");
  edAngle = Calc(KL, "Поворот", "рад в 1х.р.");
  edOM = Calc(KL, "Угл. скорость", "1/с в 1х.р.");
  edE = Calc(KL, "Угл. ускорение", "1/с2 в 1х.р.");
  auto* Frc = new QGroupBox(QString::fromUtf8("Силы"), tsScale);
  auto* FL = new QFormLayout(Frc);
  edF = Calc(FL, "Сила", "Н в 1х.р.");
  edM = Calc(FL, "Момент", "Нм в 1х.р.");
  S->addWidget(Kin);
  S->addWidget(Frc);
  auto* G = new QGroupBox(QString::fromUtf8("Данные в долях характерного размера"), tsShape);
  auto* GL = new QFormLayout(G);
  auto Spin = [this, GL](const char* Label) {
    auto* E = new QDoubleSpinBox(this);
    // A loaded value outside the range is clamped, and accepting writes the clamped one back: 2
    // returns as 1.
    E->setRange(0.0001, 1);
    E->setSingleStep(0.005);
    E->setDecimals(4);
    GL->addRow(QString::fromUtf8(Label), E);
    return E;
  };
  seVectorRad = Spin("Радиус основания вектора");
  seArrowRad = Spin("Радиус основания стрелки");
  seArrowLength = Spin("Длина стрелки");
  (new QVBoxLayout(tsShape))->addWidget(G);
  auto* V = new QVBoxLayout(this);
  V->addWidget(Pages);
  V->addLayout(Buttons(this, btnAccept, "Применить", btnCancel));
  connect(btnAccept, &QPushButton::clicked, this, [this] {
    btnAcceptClick();
    accept();
  });
  Pages->setCurrentIndex(0);
}

// This order is the layout of the window's array: entry 5 is edF, entry 9 seVectorRad. Loading and
// storing both index through it, so a new order here would attach the controls to other entries.
std::array<QDoubleSpinBox*, 10> TVectorScaleFrm::Edits() const {
  return {edV, edA, edAngle, edOM, edE, edF, edM, seArrowLength, seArrowRad, seVectorRad};
}

void TVectorScaleFrm::LoadScales(std::array<double, 10>& WindowScales) {
  // Only the address is kept, so the array must outlive any later click on the accept button.
  Target = &WindowScales;
  Scales = WindowScales;
  const auto E = Edits();
  for (size_t i = 0; i < 10; ++i) E[i]->setValue(Scales[i]);
}

void TVectorScaleFrm::btnAcceptClick() {
  const auto E = Edits();
  for (size_t i = 0; i < 10; ++i) Scales[i] = E[i]->value();
  if (Target) *Target = Scales;
}
