// The detail form of a box: the three edges and the subdivision level.
#pragma once

#include "input/forms/ui/Geform.h"

class QSpinBox;
struct IBarRec;

class TBoxForm : public TGEDetailForm {
 public:
  explicit TBoxForm(TGrEForm* Editor);
  TVxEdit *edA = nullptr, *edB = nullptr, *edC = nullptr;
  QSpinBox* seDiscretization = nullptr;

  IBarRec* Params() const;
  void SetCurrentData(TBasicElement* Data) override;
  std::string* TextOfTag(int32_t Tag) override;
  void SpinEditChanged(QObject* Sender) override;
  bool SaveToElement(TBasicElement* Data) override;
};
