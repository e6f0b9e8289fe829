// The detail form of an ellipsoid: semi-axes, latitudes and meridians.
#pragma once

#include "input/forms/ui/Geform.h"

class QSpinBox;
struct IEldRec;

class TEldForm : public TGEDetailForm {
 public:
  explicit TEldForm(TGrEForm* Editor);
  // The order a, b, c matters: ShowSizes and ReadSizes receive the edits in this order beside the
  // record's abc.
  TVxEdit *edA = nullptr, *edB = nullptr, *edC = nullptr;
  QSpinBox *seLongitude = nullptr, *seMeridian = nullptr;

  // Null when there is no current element; callers test the result before use.
  IEldRec* Params() const;
  void SetCurrentData(TBasicElement* Data) override;
  std::string* TextOfTag(int32_t Tag) override;
  void SpinEditChanged(QObject* Sender) override;
  bool SaveToElement(TBasicElement* Data) override;
};
