// The form of a translation along or a rotation about an axis by a given
// function of time.
#pragma once

#include "input/forms/ui/TETFrm.h"

class TTimeForm;

class TETTtRtForm : public TETForm {
 public:
  explicit TETTtRtForm(QWidget* Owner);

  QWidget* PanelForTime = nullptr;
  // The embedded time-function form.
  TTimeForm* TimeForm = nullptr;

  void SetCurrentData(TBasicElement* Data) override;
};
