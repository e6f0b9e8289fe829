// The dialog of one node of a curve: its coordinates and smoothness.
#pragma once

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;

class TPointProp : public QDialog {
 public:
  explicit TPointProp(QWidget* Parent = nullptr);
  QGroupBox* GroupBox1;
  QLabel *Label1, *Label2;
  QDoubleSpinBox *seCoordX, *seCoordY;
  QCheckBox* cbSmooth;
  QPushButton *Button1, *Button2;
};
