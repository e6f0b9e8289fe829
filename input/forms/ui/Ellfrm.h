// The detail form of an ellipse: semi-axes, segments, start and end angle,
// filled or not.
#pragma once

#include "input/forms/ui/Geform.h"

class QCheckBox;
class QSpinBox;
class QDoubleSpinBox;
struct IEllRec;

class TEllForm : public TGEDetailForm {
 public:
  explicit TEllForm(TGrEForm* Editor);
  TVxEdit *edA = nullptr, *edB = nullptr;
  QSpinBox* seN = nullptr;
  QDoubleSpinBox *seF1 = nullptr, *seF2 = nullptr;
  QCheckBox* cbFill = nullptr;

  IEllRec* Params() const;
  void SetCurrentData(TBasicElement* Data) override;
  std::string* TextOfTag(int32_t Tag) override;
  void SpinEditChanged(QObject* Sender) override;
  void cbFillClick();
};
