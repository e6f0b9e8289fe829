// The detail form of a helical spring: height, radius, turns and points
// per turn.
#pragma once

#include "input/forms/ui/Geform.h"

class QSpinBox;
struct ISprRec;

class TSprForm : public TGEDetailForm {
 public:
  explicit TSprForm(TGrEForm* Editor);
  TVxEdit *edH = nullptr, *edR = nullptr;
  QSpinBox *seN = nullptr, *seNP = nullptr;

  ISprRec* Params() const;
  void SetCurrentData(TBasicElement* Data) override;
  std::string* TextOfTag(int32_t Tag) override;
  void SpinEditChanged(QObject* Sender) override;
  bool SaveToElement(TBasicElement* Data) override;
};
