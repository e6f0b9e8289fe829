/*
 * Keeps a set of Qt controls and one TAnimationWindow in step, in both directions. LoadFromWindow
 * copies the window's values into the controls while Lock is raised; afterwards the control
 * signals run handlers that write straight to the window, so a change takes effect while the
 * dialog is still open and no old values are kept for a cancel. The slider goes through the
 * replaceable OnFieldOfView callback, while the spin boxes and radio buttons reach the window or
 * its view directly.
 */
#include "graphics3d/view/ui/AminWindParForm.h"

#include "graphics3d/view/ui/AnimationWindow.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

TAminWindParForm::TAminWindParForm(TAnimationWindow* AWindow) : QDialog(AWindow), Window(AWindow) {
  setWindowTitle(QString::fromUtf8("Параметры анимационного окна"));
  SliderPerspect = new QSlider(Qt::Horizontal, this);
  SliderPerspect->setRange(5, 50);
  SliderPerspect->setSingleStep(5);
  SliderPerspect->setPageStep(5);
  SliderPerspect->setTickInterval(5);
  SliderPerspect->setTickPosition(QSlider::TicksBelow);
  auto spin = [this](double Lo, double Hi) {
    auto* s = new QDoubleSpinBox(this);
    s->setRange(Lo, Hi);
    s->setSingleStep(0.1);
    s->setDecimals(3);
    return s;
  };
  seXLength = spin(0, 10);
  seYLength = spin(0, 10);
  seZLength = spin(0, 10);
  seGridStep = spin(0.001, 1e30);
  rgProjectionType = new QGroupBox(this);
  rbOrthogonal = new QRadioButton(QString::fromUtf8("Ортогональная"), rgProjectionType);
  rbPerspective = new QRadioButton(QString::fromUtf8("Перспективная"), rgProjectionType);
  auto* rl = new QVBoxLayout(rgProjectionType);
  rl->addWidget(rbOrthogonal);
  rl->addWidget(rbPerspective);
  auto* form = new QFormLayout(this);
  form->addRow(QString::fromUtf8("Угол обзора"), SliderPerspect);
  form->addRow("X", seXLength);
  form->addRow("Y", seYLength);
  form->addRow("Z", seZLength);
  form->addRow(QString::fromUtf8("Шаг сетки"), seGridStep);
  form->addRow(rgProjectionType);
  for (QDoubleSpinBox* s : {seXLength, seYLength, seZLength, seGridStep}) {
    connect(s, &QDoubleSpinBox::valueChanged, this, [this] { SpinEditChanged(); });
    connect(s, &QDoubleSpinBox::editingFinished, this, [this] { SpinEditChanged(); });
  }
  connect(rbOrthogonal, &QRadioButton::clicked, this, [this] { rgProjectionTypeClick(0); });
  connect(rbPerspective, &QRadioButton::clicked, this, [this] { rgProjectionTypeClick(1); });
  connect(SliderPerspect, &QSlider::valueChanged, this,
          [this](int V) { SliderPerspectChanged(V); });
  OnFieldOfView = [this](int Degrees) { Window->SetFieldOfViewAndRepaint(Degrees); };
  LoadFromWindow();
}

void TAminWindParForm::LoadFromWindow() {
  // Setting a spin box emits valueChanged at once, and SpinEditChanged writes four values
  // together. Without Lock, loading X would push the not yet loaded Y, Z and grid step into the
  // window.
  Lock = true;
  SliderPerspect->setValue(int(std::lround(Window->View->FieldOfView)));
  seXLength->setValue(Window->GetAxisLength(1));
  seYLength->setValue(Window->GetAxisLength(2));
  seZLength->setValue(Window->GetAxisLength(3));
  seGridStep->setValue(Window->GridStep);
  (Window->View->Projection == prOrthographic ? rbOrthogonal : rbPerspective)->setChecked(true);
  rgProjectionType->setEnabled(true);
  SliderPerspect->setEnabled(true);
  Lock = false;
}

void TAminWindParForm::SpinEditChanged() {
  if (Lock) return;
  const double x = seXLength->value(), y = seYLength->value(), z = seZLength->value(),
               g = seGridStep->value();
  // Both valueChanged and editingFinished lead here, so the comparison keeps a signal that brings
  // no new number from repainting the scene.
  if (x == Window->GetAxisLength(1) && y == Window->GetAxisLength(2) &&
      z == Window->GetAxisLength(3) && g == Window->GridStep)
    return;
  Window->SetAxisLength(1, x);
  Window->SetAxisLength(2, y);
  Window->SetAxisLength(3, z);
  Window->SetGridStep(g);
  Window->FormPaint();
}

void TAminWindParForm::rgProjectionTypeClick(int Index) {
  if (Lock) return;
  // Index is handed on as the projection code, so the 0 and 1 given to the radio buttons in the
  // constructor must agree with the pr constants.
  Window->View->SetProjection(uint8_t(Index));
}

void TAminWindParForm::SliderPerspectChanged(int Value) {
  if (Lock || !OnFieldOfView) return;
  OnFieldOfView(Value);
}
