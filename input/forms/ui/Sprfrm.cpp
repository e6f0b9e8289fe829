/*
 * Edits the height, radius, turn count and points per turn of the ISprRec record held by a graphic
 * element. Selecting an element fills the controls with Loading set, so the spin handler does not
 * write the values back. The two texts reach the record through TextOfTag or SaveToElement, while
 * a spin box writes its number at once.
 */
#include "input/forms/ui/Sprfrm.h"

#include <QFormLayout>
#include <QSpinBox>

#include "graphics3d/elements/GraphicElement.h"

TSprForm::TSprForm(TGrEForm* Editor) : TGEDetailForm(Editor) {
  QFormLayout* L = Rows();
  edH = AddEdit(L, "Высота", 2);
  edR = AddEdit(L, "Радиус", 1);
  seN = AddCount(L, "Число витков", 1, 100, 1, 1);
  seN->setValue(10);
  seNP = AddCount(L, "Дискретизация витка", 5, 30, 5, 2);
  seNP->setValue(10);
}

ISprRec* TSprForm::Params() const {
  return Element() != nullptr ? Element()->ParamsAs<ISprRec>() : nullptr;
}

void TSprForm::SetCurrentData(TBasicElement* Data) {
  TGEDetailForm::SetCurrentData(Data);
  ISprRec* P = Params();
  if (P == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  ShowText(edH, P->h);
  ShowText(edR, P->r);
  seN->setValue(P->n);
  seNP->setValue(P->np);
  Loading = Was;
  Editor()->SetMassModes({2});
}

// The tags are those given to AddEdit in the constructor: 1 is the radius, 2 the height. Another
// tag, or no record, gives a null pointer.
std::string* TSprForm::TextOfTag(int32_t Tag) {
  ISprRec* P = Params();
  return P == nullptr ? nullptr : Tag == 1 ? &P->r : Tag == 2 ? &P->h : nullptr;
}

void TSprForm::SpinEditChanged(QObject* Sender) {
  ISprRec* P = Params();
  auto* S = dynamic_cast<QSpinBox*>(Sender);
  if (P == nullptr || S == nullptr || Loading || !SpinCommit(S)) return;
  // A spin box other than seN is taken for seNP.
  int32_t& Dest = S == seN ? P->n : P->np;
  if (Dest == S->value()) return;
  Dest = S->value();
  SetModified(true);
}

bool TSprForm::SaveToElement(TBasicElement* Data) {
  auto* E = dynamic_cast<TGraphicElement*>(Data);
  ISprRec* P = E != nullptr ? E->ParamsAs<ISprRec>() : nullptr;
  if (P == nullptr) return true;
  P->h = edH->text().toStdString();
  P->r = edR->text().toStdString();
  P->n = seN->value();
  P->np = seNP->value();
  return true;
}
