/*
 * Lets the user edit the shared IntegrationSettings of a linear model and writes each change
 * straight back to them. The constructor builds the widgets and wires them up, then FormCreate has
 * LoadSettings fill them. After that, an edit of the method, time or step runs SolverChanged,
 * which submits all these fields together. A field the setter refuses is filled again from the
 * settings, so the frame goes back to showing what is stored. FMethod remembers the method on
 * display, because edErrTolerance changes its meaning with it.
 */
#include "sim/solvers/ui/LinSolverForm.h"

#include <QFormLayout>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "foundation/LangTable.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/ui/SolverFrameSupport.h"

namespace {
template <class T>
T* NamedLinSolverForm(T* w, const char* Name) {
  w->setObjectName(QString::fromLatin1(Name));
  return w;
}

// The absolute value of a typed number; NaN for a text that is no number.
double AbsOfText(const QString& Text) {
  bool ok = false;
  const double x = Text.trimmed().toDouble(&ok);
  return ok && std::isfinite(x) ? std::fabs(x) : std::numeric_limits<double>::quiet_NaN();
}
}  // namespace

TLinSolverForm::TLinSolverForm(QWidget* Owner) : QWidget(Owner) {
  setObjectName("LinSolverForm");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  PanelData = NamedLinSolverForm(new QWidget(this), "PanelData");
  outer->addWidget(PanelData);
  auto* pl = new QVBoxLayout(PanelData);
  rgSolver = NamedLinSolverForm(
      new TRadioGroup("Численный метод",
                      {"Метод Рунге-Кутты 4 (постоянный шаг)", "Метод Гира 2 (постоянный шаг)",
                       "Метод Парка (переменный шаг)"},
                      PanelData),
      "rgSolver");
  pl->addWidget(rgSolver);
  auto* values = new QFormLayout;
  lbSimulationTime =
      NamedLinSolverForm(new QLabel("Время моделирования", PanelData), "lbSimulationTime");
  lbAnimStep =
      NamedLinSolverForm(new QLabel("Шаг представления результатов", PanelData), "lbAnimStep");
  lbCStep = NamedLinSolverForm(new QLabel("Шаг/Погрешность (Парк)", PanelData), "lbCStep");
  seSimulationTime = NamedLinSolverForm(new QDoubleSpinBox(PanelData), "seSimulationTime");
  // The box rounds to three decimals, and without setRange its default maximum of 99.99 would cap
  // longer runs.
  seSimulationTime->setDecimals(3);
  seSimulationTime->setRange(0, 1e100);
  edAnimStep = NamedLinSolverForm(new QLineEdit(PanelData), "edAnimStep");
  edErrTolerance = NamedLinSolverForm(new QLineEdit(PanelData), "edErrTolerance");
  values->addRow(lbSimulationTime, seSimulationTime);
  values->addRow(lbAnimStep, edAnimStep);
  values->addRow(lbCStep, edErrTolerance);
  pl->addLayout(values);
  chkJacobian = NamedLinSolverForm(new QCheckBox("Расчет матриц Якоби", PanelData), "chkJacobian");
  pl->addWidget(chkJacobian);
  pl->addStretch(1);

  rgSolver->OnClick = [this] { SolverChanged(); };
  // editingFinished comes on Enter or on loss of focus, not per keystroke, so half-typed numbers
  // are not submitted.
  for (QLineEdit* e : {edAnimStep, edErrTolerance})
    connect(e, &QLineEdit::editingFinished, this, [this] { SolverChanged(); });
  connect(seSimulationTime, &QDoubleSpinBox::editingFinished, this, [this] { SolverChanged(); });
  connect(chkJacobian, &QCheckBox::clicked, this, [this] { chkJacobianClick(); });
  // Must stay last: it writes into the widgets created above.
  FormCreate();
}

void TLinSolverForm::FormCreate() {
  TimeEditable = true;
  FTimeVisible = true;
  LoadSettings();
  chkJacobian->setChecked(IntegrationSettings.Jacobian);
}

void TLinSolverForm::LoadSettings() {
  const TIntegrationSettings& S = IntegrationSettings;
  // While this is set, SolverChanged and chkJacobianClick return at once, so a handler triggered
  // by the filling cannot store half-filled edits.
  FLoading = true;
  FLoadedEndTime = S.EndTime;
  // Taken from the settings so that the next SolverChanged does not mistake the loaded method for
  // a change.
  FMethod = S.Method;
  rgSolver->SetItemIndex(LinMethodItem(S.Method));
  seSimulationTime->setValue(S.EndTime);
  edAnimStep->setText(GeneralText(S.OutputStep, 8));
  UpdateStepLabel();
  chkJacobian->setEnabled(S.Method == MethodPark && !FEditLocked);
  chkJacobian->setChecked(S.Jacobian);
  FLoading = false;
}

void TLinSolverForm::UpdateStepLabel() {
  const TIntegrationSettings& S = IntegrationSettings;
  if (S.Method == MethodPark) {
    edErrTolerance->setText(GeneralText(S.Tolerance, 8));
    lbCStep->setText(QString::fromStdString(LoadString(416)));
  } else {
    edErrTolerance->setText(GeneralText(S.ConstantStep, 8));
    lbCStep->setText(QString::fromStdString(LoadString(385)));
  }
}

void TLinSolverForm::SolverChanged() {
  if (FLoading) return;
  TIntegrationSettings& S = IntegrationSettings;
  // A negative result, for a selection that maps to no method, leaves the stored method as it is.
  const int32_t m = LinItemMethod(rgSolver->ItemIndex());
  if (m >= 0) SetIntegrationValue(TIntegrationValue::Method, m);
  if (S.Method != FMethod) {
    // The edit still holds the value of the method shown before: show the
    // value of the new method instead of storing the old one under it.
    UpdateStepLabel();
    if (FPauseMode) RestartTreeOrders(FTrees);
    FMethod = S.Method;
  }
  // A nonzero code means the value was not taken as typed; the box then shows the stored time
  // again and gets the focus.
  if (SetIntegrationValue(TIntegrationValue::EndTime, seSimulationTime->value()) != 0) {
    seSimulationTime->setValue(S.EndTime);
    seSimulationTime->setFocus();
  }
  if (SetIntegrationText(TIntegrationValue::OutputStep, edAnimStep->text().toStdString()) != 0) {
    edAnimStep->setText(GeneralText(S.OutputStep, 8));
    edAnimStep->setFocus();
  }
  chkJacobian->setEnabled(S.Method == MethodPark && !FEditLocked);
  const QString text = edErrTolerance->text();
  // Read only after the method switch above has refreshed the edit. For Park, "-1e-6" is submitted
  // as the tolerance 1e-6; for the other methods the same edit supplies the constant step.
  const double v = AbsOfText(text);
  // No number and 0 both fall back with code 1 and the text.
  const double given = v == 0 ? std::numeric_limits<double>::quiet_NaN() : v;
  const TIntegrationValue which =
      S.Method == MethodPark ? TIntegrationValue::Tolerance : TIntegrationValue::ConstantStep;
  if (SetIntegrationValue(which, given, text.trimmed().toStdString()) != 0) {
    UpdateStepLabel();
    edErrTolerance->setFocus();
  }
}

void TLinSolverForm::chkJacobianClick() {
  if (FLoading) return;
  IntegrationSettings.Jacobian = chkJacobian->isChecked();
}

// The lock is remembered because LoadSettings and SolverChanged also set the state of chkJacobian
// and must not enable it while locked. With TimeEditable false the time box keeps its present
// state, on unlocking too.
void TLinSolverForm::SetEditLocked(bool Value) {
  FEditLocked = Value;
  const bool on = !Value;
  for (QWidget* w : std::initializer_list<QWidget*>{rgSolver, lbSimulationTime, lbAnimStep, lbCStep,
                                                    edAnimStep, edErrTolerance})
    w->setEnabled(on);
  chkJacobian->setEnabled(on && IntegrationSettings.Method == MethodPark);
  if (TimeEditable) seSimulationTime->setEnabled(on);
}

// Only the display changes: SolverChanged still submits the hidden box's value as the end time.
void TLinSolverForm::SetTimeVisible(bool Value) {
  FTimeVisible = Value;
  lbSimulationTime->setVisible(Value);
  seSimulationTime->setVisible(Value);
}
