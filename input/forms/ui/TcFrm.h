// The form of a constant translation of a generalized joint: its three
// coordinate expressions.
#pragma once

#include "input/forms/ui/TETFrm.h"

class TETtc;

class TETTcForm : public TETForm {
 public:
  explicit TETTcForm(QWidget* Owner);

  TETtc* Tc() const;
  void SetCurrentData(TBasicElement* Data) override;
  void edConstExprExit(QObject* Sender) override;
};
