/*
 * Shows a box's edges and subdivision level and writes them back to the IBarRec inside its graphic
 * element; Params fetches that record anew on each use, and Loading blocks write-back while the
 * fields are filled.
 */
#include "input/forms/ui/BoxFrm.h"

#include <QFormLayout>
#include <QSpinBox>

#include "graphics3d/elements/GraphicElement.h"

TBoxForm::TBoxForm(TGrEForm* Editor) : TGEDetailForm(Editor) {
  QFormLayout* L = Rows();
  edA = AddEdit(L, "A", 1, etAdvancedConst, "Глубина параллелепипеда (вдоль X)");
  edB = AddEdit(L, "B", 2, etAdvancedConst, "Ширина параллелепипеда (вдоль Y)");
  edC = AddEdit(L, "C", 3, etAdvancedConst, "Высота параллелепипеда (вдоль Z)");
  seDiscretization = AddCount(L, "Дискретизация", 0, 4, 1, 0);
  seDiscretization->setToolTip(QString::fromUtf8("Степень дискретизации поверхности (0..4)"));
}

// Null when there is no element or it yields no IBarRec, so callers test it.
IBarRec* TBoxForm::Params() const {
  return Element() != nullptr ? Element()->ParamsAs<IBarRec>() : nullptr;
}

void TBoxForm::SetCurrentData(TBasicElement* Data) {
  TGEDetailForm::SetCurrentData(Data);
  IBarRec* P = Params();
  if (P == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  ShowSizes({edA, edB, edC}, P->abc);
  seDiscretization->setValue(P->discret);
  Loading = Was;
  Editor()->SetMassModes({0, 1});
}

// Without a box a null size record is passed on with the tag.
std::string* TBoxForm::TextOfTag(int32_t Tag) {
  IBarRec* P = Params();
  return SizeOfTag(P != nullptr ? &P->abc : nullptr, Tag);
}

void TBoxForm::SpinEditChanged(QObject*) {
  IBarRec* P = Params();
  // An equal value is dropped, so the model is not marked as modified.
  if (P == nullptr || Loading || P->discret == seDiscretization->value()) return;
  P->discret = uint8_t(seDiscretization->value());
  SetModified(true);
}

bool TBoxForm::SaveToElement(TBasicElement* Data) {
  auto* E = dynamic_cast<TGraphicElement*>(Data);
  IBarRec* P = E != nullptr ? E->ParamsAs<IBarRec>() : nullptr;
  // Data without box parameters counts as success, since there is nothing to store.
  if (P == nullptr) return true;
  ReadSizes({edA, edB, edC}, P->abc);
  P->discret = uint8_t(seDiscretization->value());
  return true;
}
