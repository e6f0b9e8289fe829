// The force-element wizard of the main window: a list form of force lists
// with a choice of force type. Its owner is the main window, so it has no
// model and opens empty.
#pragma once

#include "input/forms/ui/DListFrm.h"

class QComboBox;
class QLabel;

class TFrcWizardForm : public TDataListForm {
  Q_OBJECT
 public:
  explicit TFrcWizardForm(QWidget* Owner);

  QLabel* Label1 = nullptr;
  QComboBox* cbWFrcType = nullptr;

  // Choosing a type changes nothing.
  void cbWFrcTypeChange() {}
};
