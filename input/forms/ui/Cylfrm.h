// The detail form of a cylinder or cone: radii, height, angles, point
// counts and the closing of a partial cone.
#pragma once

#include "input/forms/ui/Geform.h"

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
struct ICylRec;

class TCylForm : public TGEDetailForm {
 public:
  explicit TCylForm(TGrEForm* Editor);
  TVxEdit *edA = nullptr, *edB = nullptr, *edH = nullptr;
  QDoubleSpinBox *seAngle1 = nullptr, *seAngle2 = nullptr;
  QSpinBox *seNC = nullptr, *seNl = nullptr;
  QComboBox* cbClosingStyle = nullptr;

  ICylRec* Params() const;
  void SetCurrentData(TBasicElement* Data) override;
  std::string* TextOfTag(int32_t Tag) override;
  void SpinEditChanged(QObject* Sender) override;  // seNCChange
  void cbClosingStyleChange();
  bool SaveToElement(TBasicElement* Data) override;
};
