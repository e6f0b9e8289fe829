/*
 * Edits the three semi-axes and the two grid counts of the IEldRec record of the current graphic
 * element. SetCurrentData copies the record into the controls, SpinEditChanged writes a changed
 * count straight back, and SaveToElement copies all five controls into the element it is given.
 * The Loading flag keeps the form's own updates from being taken for the user's edits.
 */
#include "input/forms/ui/Eldfrm.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QSpinBox>

#include "graphics3d/elements/GraphicElement.h"

TEldForm::TEldForm(TGrEForm* Editor) : TGEDetailForm(Editor) {
  auto* Axes = new QGroupBox(QString::fromUtf8("Полуоси"), PanelData);
  PanelData->layout()->addWidget(Axes);
  QFormLayout* A = Rows(Axes);
  edA = AddEdit(A, "a", 1);
  edB = AddEdit(A, "b", 2);
  edC = AddEdit(A, "c", 3);
  QFormLayout* L = Rows(new QWidget(PanelData));
  PanelData->layout()->addWidget(L->parentWidget());
  seLongitude = AddCount(L, "Широты", 5, 50, 2, 1);
  seLongitude->setValue(10);
  seMeridian = AddCount(L, "Меридианы", 5, 50, 1, 2);
  seMeridian->setValue(10);
}

IEldRec* TEldForm::Params() const {
  return Element() != nullptr ? Element()->ParamsAs<IEldRec>() : nullptr;
}

void TEldForm::SetCurrentData(TBasicElement* Data) {
  TGEDetailForm::SetCurrentData(Data);
  IEldRec* P = Params();
  if (P == nullptr) return;
  // The previous value is restored at the end instead of false, so a load nested in another one
  // does not end the outer one's protection.
  const bool Was = Loading;
  Loading = true;
  ShowSizes({edA, edB, edC}, P->abc);
  seLongitude->setValue(P->nl);
  seMeridian->setValue(P->nm);
  Loading = Was;
  Editor()->SetMassModes({0, 1});
}

std::string* TEldForm::TextOfTag(int32_t Tag) {
  IEldRec* P = Params();
  return SizeOfTag(P != nullptr ? &P->abc : nullptr, Tag);
}

void TEldForm::SpinEditChanged(QObject* Sender) {
  IEldRec* P = Params();
  auto* S = dynamic_cast<QSpinBox*>(Sender);
  if (P == nullptr || S == nullptr || Loading) return;
  // Any spin box other than seLongitude is taken for seMeridian, so a further spin box would need
  // its own case here.
  int32_t& Dest = S == seLongitude ? P->nl : P->nm;
  if (Dest == S->value()) return;
  Dest = S->value();
  SetModified(true);
}

bool TEldForm::SaveToElement(TBasicElement* Data) {
  auto* E = dynamic_cast<TGraphicElement*>(Data);
  IEldRec* P = E != nullptr ? E->ParamsAs<IEldRec>() : nullptr;
  if (P == nullptr) return true;
  ReadSizes({edA, edB, edC}, P->abc);
  P->nl = seLongitude->value();
  P->nm = seMeridian->value();
  return true;
}
