// The detail form of a z-surface: the name of an outside function
// z(p1, p2) and the ranges and point counts of the parameters.
#pragma once

#include "input/forms/ui/ParGOFrm.h"

class QLineEdit;
struct IZParRec;

class TZGoParForm : public TGEDetailForm {
 public:
  explicit TZGoParForm(TGrEForm* Editor);
  QLineEdit* edIdentifier = nullptr;
  TParRangeFields Range;

  IZParRec* Params() const;
  void SetCurrentData(TBasicElement* Data) override;
  void edFunctionNameExit(QObject* Sender) override;
  void SpinEditChanged(QObject* Sender) override;
};
