// The detail form of an element that draws another graphic object of the
// model: the combo of the objects that stand before the current one.
#pragma once

#include "input/forms/ui/Geform.h"

class QComboBox;
class QLabel;
class TInpGraphicObject;

class TGeGoForm : public TGEDetailForm {
 public:
  explicit TGeGoForm(TGrEForm* Editor);
  QLabel* lbGO = nullptr;
  QComboBox* cbgo = nullptr;

  void SetCurrentData(TBasicElement* Data) override;
  void cbgoChange();
  void FormClose() override;
};
