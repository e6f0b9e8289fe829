// The dialog of a curve's free parameter.
#pragma once

#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

class TCurveProperties : public QDialog {
 public:
  explicit TCurveProperties(QWidget* Parent = nullptr);
  QLabel* Label1;
  QDoubleSpinBox* ParamSpinEdit;
  QPushButton *Button1, *Button2;
};
