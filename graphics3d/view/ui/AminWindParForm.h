#pragma once
// The parameters dialog of an animation window: field of view, axis lengths,
// grid step and projection.

#include <QDialog>

#include <functional>

class QSlider;
class QDoubleSpinBox;
class QGroupBox;
class QRadioButton;
class TAnimationWindow;

class TAminWindParForm : public QDialog {
 public:
  explicit TAminWindParForm(TAnimationWindow* AWindow);

  TAnimationWindow* Window;
  bool Lock = false;
  std::function<void(int)> OnFieldOfView;

  QSlider* SliderPerspect;
  QDoubleSpinBox *seXLength, *seYLength, *seZLength, *seGridStep;
  QGroupBox* rgProjectionType;
  QRadioButton *rbOrthogonal, *rbPerspective;

  // Fills the controls from the window (the handlers stay quiet meanwhile).
  void LoadFromWindow();
  void SpinEditChanged();
  void rgProjectionTypeClick(int Index);
  void SliderPerspectChanged(int Value);
};
