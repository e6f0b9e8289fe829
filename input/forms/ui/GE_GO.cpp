/*
 * Lets a graphic element refer to another graphic object of the model by its index. The combo
 * lists the model's objects in order from the first, so a combo index and igo are the same number.
 * SetCurrentData fills it and hides the appearance tabs of the editor, cbgoChange writes the
 * choice back, and FormClose brings the tabs back.
 */
#include "input/forms/ui/GE_GO.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/LangTable.h"
#include "graphics3d/elements/GraphicElement.h"
#include "model/GraphicObject.h"
#include "model/VXObject.h"

TGeGoForm::TGeGoForm(TGrEForm* Editor) : TGEDetailForm(Editor) {
  lbGO = new QLabel(QString::fromUtf8("Элемент - графический объект"), PanelData);
  cbgo = new QComboBox(PanelData);
  cbgo->setPlaceholderText(QString::fromStdString(LoadString(110)));
  PanelData->layout()->addWidget(lbGO);
  PanelData->layout()->addWidget(cbgo);
  static_cast<QVBoxLayout*>(PanelData->layout())->addStretch(1);
  connect(cbgo, &QComboBox::activated, this, [this] { cbgoChange(); });
}

void TGeGoForm::SetCurrentData(TBasicElement* Data) {
  TGEDetailForm::SetCurrentData(Data);
  TGraphicElement* E = Element();
  auto* P = E != nullptr ? E->ParamsAs<IGoRec>() : nullptr;
  if (P == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  cbgo->clear();
  // Only the objects before the current one: an object never draws itself
  // or one that could draw it.
  if (Model != nullptr && Editor()->GraphicObject != nullptr) {
    auto& L = Model->GraphicObjects;
    for (int32_t i = 0; i < L.Count(); ++i) {
      auto* G = static_cast<TInpGraphicObject*>(static_cast<TBasicElement*>(L.Get(i)));
      if (G == Editor()->GraphicObject) break;
      cbgo->addItem(QString::fromStdString(G->GetName()));
    }
  }
  // For the third object the combo holds indexes 0 and 1; an igo of 2 or more, or a negative one,
  // leaves the combo without a selection, and igo itself stays as it is.
  cbgo->setCurrentIndex(P->igo >= 0 && P->igo < cbgo->count() ? P->igo : -1);
  Loading = Was;
  Editor()->ShowAppearanceTabs(false);
}

void TGeGoForm::cbgoChange() {
  TGraphicElement* E = Element();
  auto* P = E != nullptr ? E->ParamsAs<IGoRec>() : nullptr;
  if (P == nullptr || Loading || cbgo->currentIndex() == P->igo) return;
  P->igo = cbgo->currentIndex();
  SetModified(true);
}

void TGeGoForm::FormClose() {
  TGEDetailForm::FormClose();
  Editor()->ShowAppearanceTabs(true);
}
