// The rotation dialog: turns every node of a continuum counter-clockwise by
// an angle in degrees about a point, once per click.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TCustomContinuum;

class TRotationForm : public QDialog {
 public:
  explicit TRotationForm(QWidget* Owner = nullptr);
  QLabel *Label1, *Label2, *Label3;
  QLineEdit* seAngle;
  QLineEdit *edX0, *edY0;
  QPushButton *Button1, *Button2;

  TCustomContinuum* Continuum = nullptr;
  double Angle = 1;
  double X0 = 0, Y0 = 0;
  // The edit the last failed check put the focus on.
  QWidget* FocusedControl = nullptr;

  // Reads angle, X0 and Y0 in that order (text 189 and the focus on the
  // first that is no number) and turns the continuum; false when not turned.
  bool Button1Click();
};
