/*
 * Adds an angle spin box to the base transform form and keeps it in step with the transform's
 * Coord0.
 */
#include "input/forms/ui/RCForm.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>

#include "model/ElementaryTransforms.h"

TETRcForm::TETRcForm(QWidget* Owner) : TETForm(Owner) {
  seAngle = new QDoubleSpinBox(gbVector);
  seAngle->setObjectName("seAngle");
  seAngle->setDecimals(12);
  seAngle->setRange(-1e12, 1e12);
  seAngle->setSingleStep(5);
  static_cast<QFormLayout*>(gbVector->layout())->addRow(QString::fromUtf8("Угол"), seAngle);
  BindSpinEdit(seAngle);
  connect(seAngle, &QDoubleSpinBox::valueChanged, this, [this] { SpinEditChanged(seAngle); });
}

void TETRcForm::SetCurrentData(TBasicElement* Data) {
  // Loading covers the base load and setValue, whose valueChanged signal would otherwise reach
  // SpinEditChanged as an edit.
  const bool Was = Loading;
  Loading = true;
  TETForm::SetCurrentData(Data);
  if (TETGeneral* G = General()) seAngle->setValue(G->Coord0);
  Loading = Was;
}

void TETRcForm::SpinEditChanged(QObject* Sender) {
  TETGeneral* G = General();
  if (Sender != seAngle || G == nullptr || Loading || !SpinCommit(seAngle)) return;
  // An unchanged value does not mark the model modified.
  if (G->Coord0 == seAngle->value()) return;
  G->Coord0 = seAngle->value();
  SetModified(true);
}

// An axis change counts only while the axis has a length above zero.
bool TETRcForm::AxisChangeCounts() const {
  TETGeneral* G = General();
  return G != nullptr && VecLength(G->Axis) > 0;
}
