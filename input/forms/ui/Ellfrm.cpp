/*
 * Edits the IEllRec record of the current graphic element: two axis texts, a segment count, two
 * angles and a fill flag. SetCurrentData loads the record into the controls while Loading is set;
 * SpinEditChanged and cbFillClick write changes straight back and mark the form modified. The fill
 * flag also decides which mass mode the editor is given.
 */
#include "input/forms/ui/Ellfrm.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

#include "graphics3d/elements/GraphicElement.h"

TEllForm::TEllForm(TGrEForm* Editor) : TGEDetailForm(Editor) {
  auto* Axes = new QGroupBox(QString::fromUtf8("Полуоси"), PanelData);
  PanelData->layout()->addWidget(Axes);
  QFormLayout* A = Rows(Axes);
  edA = AddEdit(A, "a", 1);
  edB = AddEdit(A, "b", 2);
  QFormLayout* L = Rows(new QWidget(PanelData));
  PanelData->layout()->addWidget(L->parentWidget());
  seN = AddCount(L, "Дискретизация", 0, 100, 5, 0);
  seN->setValue(10);
  seF1 = AddReal(L, "Угол", -360, 360, 10, 2, 1);
  seF2 = AddReal(L, "", -360, 360, 10, 2, 2);
  cbFill = new QCheckBox(QString::fromUtf8("Заливка"), PanelData);
  // Set before the connection below, so the initial check does not reach cbFillClick.
  cbFill->setChecked(true);
  L->addRow(cbFill);
  connect(cbFill, &QCheckBox::toggled, this, [this] { cbFillClick(); });
}

IEllRec* TEllForm::Params() const {
  return Element() != nullptr ? Element()->ParamsAs<IEllRec>() : nullptr;
}

void TEllForm::SetCurrentData(TBasicElement* Data) {
  TGEDetailForm::SetCurrentData(Data);
  IEllRec* P = Params();
  if (P == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  ShowText(edA, P->a);
  ShowText(edB, P->b);
  seN->setValue(P->n);
  seF1->setValue(P->f1);
  seF2->setValue(P->f2);
  cbFill->setChecked(P->fill != 0);
  Loading = Was;
  // A filled ellipse is a shell, an outline a wire.
  Editor()->SetMassModes(P->fill != 0 ? std::set<int32_t>{1} : std::set<int32_t>{2});
}

std::string* TEllForm::TextOfTag(int32_t Tag) {
  IEllRec* P = Params();
  if (P == nullptr) return nullptr;
  // The tags are those given to AddEdit in the constructor: 1 leads to a, 2 to b, and any other
  // tag to null.
  return Tag == 1 ? &P->a : Tag == 2 ? &P->b : nullptr;
}

void TEllForm::SpinEditChanged(QObject*) {
  IEllRec* P = Params();
  if (P == nullptr || Loading) return;
  // The boxes are compared and stored as a group, so the sender is not needed; when nothing
  // differs the form is not marked modified.
  if (P->n == seN->value() && P->f1 == seF1->value() && P->f2 == seF2->value()) return;
  P->n = seN->value();
  P->f1 = seF1->value();
  P->f2 = seF2->value();
  SetModified(true);
}

void TEllForm::cbFillClick() {
  IEllRec* P = Params();
  if (P == nullptr || Loading || (P->fill != 0) == cbFill->isChecked()) return;
  P->fill = cbFill->isChecked() ? 1 : 0;
  SetModified(true);
  LoadQuietly(CurrentData);
}
