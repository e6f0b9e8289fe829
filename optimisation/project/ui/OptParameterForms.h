// The dialogs of a parameter of the optimisation (start value, accuracy and
// bounds) and of the response-surface analysis (interval and the
// identifiers of the same name that take the value too). The identifier is
// picked from the open model's identifier tree; IdentifierPicked takes a
// pick, so that the dialogs are driven without the pop-up.
#pragma once

#include <QDialog>

#include <string>

#include "elementbase/ReadUtil.h"
#include "optimisation/project/OptParameters.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;

class TFormOptParameter : public QDialog {
 public:
  explicit TFormOptParameter(QWidget* Owner = nullptr);

  QLineEdit* EditParameterName = nullptr;
  QToolButton* btnPick = nullptr;
  QLabel* LabelDefaultValue = nullptr;
  QLineEdit* ceInitialValue = nullptr;
  QLineEdit* ceAccuracy = nullptr;
  QRadioButton* rbLowerNone = nullptr;
  QRadioButton* rbLowerNumber = nullptr;
  QLineEdit* ceLowerRange = nullptr;
  QRadioButton* rbUpperNone = nullptr;
  QRadioButton* rbUpperNumber = nullptr;
  QLineEdit* ceUpperRange = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  void ShowParameter(const TOptimumParameter& P);
  // A pick of the identifier tree: the full name without the root model's
  // name.
  void IdentifierPicked(const std::string& Name);
  void EditParameterNameButtonClick();
  void RangeClick();
  // Checks the values in order (name, accuracy, bounds, range); false with
  // the warning shown and the focus on the field.
  bool Validate();
  void btnOKClick();
  // The dialog's values into P.
  void TakeValues(TOptimumParameter& P) const;
};

class TFormPreOptParameter : public QDialog {
 public:
  explicit TFormPreOptParameter(QWidget* Owner = nullptr);

  QLineEdit* EditParameterName = nullptr;
  QToolButton* btnPick = nullptr;
  QLabel* LabelDefaultValue = nullptr;
  QGroupBox* gbLimits = nullptr;
  QLineEdit* ceLowerRange = nullptr;
  QLineEdit* ceUpperRange = nullptr;
  QGroupBox* gbSubsystems = nullptr;
  QListWidget* chkIdents = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  TPreOptimumParameter* Parameter = nullptr;
  std::string ChosenName;

  void ShowParameter(TPreOptimumParameter& P);
  void InitIdentCheckList();
  // A pick of the identifier tree; a name another parameter of the list
  // has is refused (text 20334).
  bool IdentifierPicked(const std::string& Name);
  void EditParameterNameButtonClick();
  bool Validate();
  void btnOKClick();
  // The name, the limits and the checked identifiers into P.
  void TakeValues(TPreOptimumParameter& P) const;
};

// The dialogs modally on a parameter; true (the parameter changed) on OK.
bool EditOptimumParameter(TOptimumParameter& P);
bool EditPreOptimumParameter(TPreOptimumParameter& P);
