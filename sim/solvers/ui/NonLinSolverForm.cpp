/*
 * Builds a two-page editor over the shared IntegrationSettings and writes the user's changes back
 * into them. The constructor creates the controls, connects their signals and ends with
 * FormCreate, which fills them through LoadSettings. Each handler first tests FLoading, the flag
 * LoadSettings raises so that filling a control does not count as an edit. Method, end time,
 * output step, tolerance and solution type share SolverChanged, which rereads them together; the
 * numeric tuning fields find their setting through a Tag property. In pause mode a changed method
 * also resets the orders of the run's trees.
 */
#include "sim/solvers/ui/NonLinSolverForm.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/LangTable.h"
#include "platform/Messages.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/ui/SolverFrameSupport.h"

// A null control and a control without the property both give 0, so the tags that select a setting
// start at 1.
int ControlTag(const QObject* Control) { return Control ? Control->property("Tag").toInt() : 0; }

namespace {

constexpr double MaxEndTime = 1e100;

// Returns w with its own type, so that a widget can be named inside the assignment that creates
// it. A Tag of 0 is not stored; ControlTag reads the missing property as 0 anyway.
template <class T>
T* NamedNonLinSolverForm(T* w, const char* Name, int Tag = 0) {
  w->setObjectName(QString::fromLatin1(Name));
  if (Tag) w->setProperty("Tag", Tag);
  return w;
}

QSpinBox* SpinEdit(QWidget* Parent, const char* Name, int Tag, int Lo, int Hi) {
  auto* s = NamedNonLinSolverForm(new QSpinBox(Parent), Name, Tag);
  s->setRange(Lo, Hi);
  return s;
}

// Any tag other than 1 or 2 falls through to the Park step; edParkMinStep carries 3.
TIntegrationValue MinStepOfTag(int Tag) {
  return Tag == 1   ? TIntegrationValue::BdfMinStep
         : Tag == 2 ? TIntegrationValue::AbmMinStep
                    : TIntegrationValue::ParkMinStep;
}

}  // namespace

TNonLinSolverForm::TNonLinSolverForm(QWidget* Owner) : QWidget(Owner) {
  setObjectName("NonLinSolverForm");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The host may move PanelData elsewhere, but the handlers capture the form itself, so the form
  // must live as long as its panel is in use.
  PanelData = NamedNonLinSolverForm(new QWidget(this), "PanelData");
  outer->addWidget(PanelData);
  auto* pl = new QVBoxLayout(PanelData);
  pl->setContentsMargins(2, 2, 2, 2);
  PageControl = NamedNonLinSolverForm(new QTabWidget(PanelData), "PageControl");
  pl->addWidget(PageControl);

  // Page 1: method, solution type, times and switches.
  TabSheet1 = NamedNonLinSolverForm(new QWidget, "TabSheet1");
  PageControl->addTab(TabSheet1, "Параметры моделирования");
  auto* g1 = new QGridLayout(TabSheet1);
  // The captions must keep the order of the NonLinMethods table in SolverFrameSupport.cpp, because
  // the item index is the only link between them: index 2 is "Метод Парка" here and MethodPark
  // there.
  rgSolver = NamedNonLinSolverForm(
      new TRadioGroup("Численный метод", {"BDF", "ABM", "Метод Парка", "Gear 2"}, TabSheet1),
      "rgSolver");
  rgSolverType = NamedNonLinSolverForm(
      new TRadioGroup("Тип решения", {"Метод ядра (NSM)    ", "Прямой метод (RSM)"}, TabSheet1),
      "rgSolverType");
  g1->addWidget(rgSolver, 0, 0);
  g1->addWidget(rgSolverType, 0, 1, Qt::AlignTop);
  auto* values = new QFormLayout;
  lbSimulationTime =
      NamedNonLinSolverForm(new QLabel("Время моделирования", TabSheet1), "lbSimulationTime");
  lbAnimStep =
      NamedNonLinSolverForm(new QLabel("Шаг представления результатов", TabSheet1), "lbAnimStep");
  lbErrTolerance = NamedNonLinSolverForm(new QLabel("Погрешность", TabSheet1), "lbErrTolerance");
  seSimulationTime = NamedNonLinSolverForm(new QDoubleSpinBox(TabSheet1), "seSimulationTime");
  seSimulationTime->setDecimals(3);
  seSimulationTime->setRange(0, MaxEndTime);
  edAnimStep = NamedNonLinSolverForm(new QLineEdit(TabSheet1), "edAnimStep");
  edErrTolerance = NamedNonLinSolverForm(new QLineEdit(TabSheet1), "edErrTolerance");
  values->addRow(lbSimulationTime, seSimulationTime);
  values->addRow(lbAnimStep, edAnimStep);
  values->addRow(lbErrTolerance, edErrTolerance);
  g1->addLayout(values, 1, 0, 1, 2);
  chkJacobian =
      NamedNonLinSolverForm(new QCheckBox("Расчет матриц Якоби", TabSheet1), "chkJacobian");
  chkBlockDiagonalJacobian = NamedNonLinSolverForm(
      new QCheckBox("Блочно-диагональные матрицы", TabSheet1), "chkBlockDiagonalJacobian");
  chkWSetJacobian = NamedNonLinSolverForm(
      new QCheckBox("Матрицы Якоби для контакта колесо/рельс", TabSheet1), "chkWSetJacobian");
  g1->addWidget(chkJacobian, 2, 0, 1, 2);
  g1->addWidget(chkBlockDiagonalJacobian, 3, 0, 1, 2);
  g1->addWidget(chkWSetJacobian, 4, 0, 1, 2);
  g1->setRowStretch(5, 1);
  // The three boxes start hidden; UpdateJacobianBoxes shows those that suit the method once the
  // settings are loaded.
  chkJacobian->hide();
  chkBlockDiagonalJacobian->hide();
  chkWSetJacobian->hide();

  // Page 2: the tuning of the methods.
  TabSheet2 = NamedNonLinSolverForm(new QWidget, "TabSheet2");
  PageControl->addTab(TabSheet2, "Настройка методов");
  auto* g2 = new QGridLayout(TabSheet2);
  auto* gbAbm = new QGroupBox("ABM", TabSheet2);
  auto* fa = new QFormLayout(gbAbm);
  // Tags repeat between line edits and spin boxes without a clash, since each kind has its own
  // handler: tag 3 is the minimal step on edParkMinStep but the start discretization on
  // seIStartDiscretization.
  edABMMinStep = NamedNonLinSolverForm(new QLineEdit(gbAbm), "edABMMinStep", 2);
  seABMMaxOrder = SpinEdit(gbAbm, "seABMMaxOrder", 2, 3, 11);
  fa->addRow("Минимальный шаг", edABMMinStep);
  fa->addRow("Максимальный порядок", seABMMaxOrder);
  auto* gbBdf = new QGroupBox("BDF", TabSheet2);
  auto* fb = new QFormLayout(gbBdf);
  edBDFMinStep = NamedNonLinSolverForm(new QLineEdit(gbBdf), "edBDFMinStep", 1);
  seBDFMaxOrder = SpinEdit(gbBdf, "seBDFMaxOrder", 1, 2, 5);
  fb->addRow("Минимальный шаг", edBDFMinStep);
  fb->addRow("Максимальный порядок", seBDFMaxOrder);
  auto* gbPark = new QGroupBox("Метод Парка", TabSheet2);
  auto* fp = new QFormLayout(gbPark);
  chkParkVariableStep =
      NamedNonLinSolverForm(new QCheckBox("Переменный шаг", gbPark), "chkParkVariableStep", 1);
  seIStartDiscretization = SpinEdit(gbPark, "seIStartDiscretization", 3, 1, 11);
  seParkVarMaxIter = SpinEdit(gbPark, "seParkVarMaxIter", 4, 1, 20);
  seParkConstMaxIter = SpinEdit(gbPark, "seParkConstMaxIter", 5, 1, 20);
  edParkMinStep = NamedNonLinSolverForm(new QLineEdit(gbPark), "edParkMinStep", 3);
  rgPredictType = NamedNonLinSolverForm(
      new TRadioGroup("Прогоноз", {"Высокий", "Средний", "Низкий"}, gbPark), "rgPredictType");
  rgPredictType->setToolTip("Порядок прогноза (3,2,1)");
  fp->addRow(chkParkVariableStep);
  fp->addRow("Начальная дискретизация", seIStartDiscretization);
  fp->addRow("Итерации (переменный шаг)", seParkVarMaxIter);
  fp->addRow("Итерации (постоянный шаг)", seParkConstMaxIter);
  fp->addRow("Минимальный шаг", edParkMinStep);
  fp->addRow(rgPredictType);
  g2->addWidget(gbAbm, 0, 0);
  g2->addWidget(gbBdf, 1, 0);
  g2->addWidget(gbPark, 0, 1, 2, 1);
  g2->setRowStretch(2, 1);

  // The connections are made before FormCreate fills the controls, so the handlers already run
  // during the first load and rely on FLoading to do nothing.
  rgSolver->OnClick = [this] { SolverChanged(); };
  rgSolverType->OnClick = [this] { SolverChanged(); };
  for (QLineEdit* e : {edAnimStep, edErrTolerance})
    connect(e, &QLineEdit::editingFinished, this, [this] { SolverChanged(); });
  connect(seSimulationTime, &QDoubleSpinBox::editingFinished, this, [this] { SolverChanged(); });
  // The line edits report when editing ends, so a half-typed number such as "1e-" is not offered
  // to the setter while the user is still typing.
  for (QLineEdit* e : {edABMMinStep, edBDFMinStep, edParkMinStep})
    connect(e, &QLineEdit::editingFinished, this, [this, e] { edMinStepExit(e); });
  // Spin boxes report each change of value, including those made by setValue, unlike the check
  // boxes, whose clicked signal comes only from the user or a click call.
  for (QSpinBox* s :
       {seABMMaxOrder, seBDFMaxOrder, seIStartDiscretization, seParkVarMaxIter, seParkConstMaxIter})
    connect(s, &QSpinBox::valueChanged, this, [this, s](int) { seChange(s); });
  connect(chkParkVariableStep, &QCheckBox::clicked, this, [this] { chkParkClick(); });
  rgPredictType->OnClick = [this] { rgPredictTypeClick(); };
  connect(chkJacobian, &QCheckBox::clicked, this, [this] { chkJacobianClick(); });
  connect(chkBlockDiagonalJacobian, &QCheckBox::clicked, this,
          [this] { chkBlockDiagonalJacobianClick(); });
  connect(chkWSetJacobian, &QCheckBox::clicked, this, [this] { chkWSetJacobianClick(); });
  FormCreate();
}

// Runs inside the constructor and sets TimeEditable to true, so a host that wants it false must
// clear it after construction.
void TNonLinSolverForm::FormCreate() {
  TimeEditable = true;
  FTimeVisible = true;
  LoadSettings();
}

// Must run after anything that changes the method, since the visible boxes depend on it: Park and
// nonlinear Gear show the first two, and a railway model adds the wheel/rail one. Setting that
// check from code emits no clicked signal, so RailContactJacobian is not written back here.
void TNonLinSolverForm::UpdateJacobianBoxes() {
  const int32_t m = IntegrationSettings.Method;
  const bool jac = m == MethodPark || m == MethodGearNonLinear;
  chkJacobian->setVisible(jac);
  chkBlockDiagonalJacobian->setVisible(jac);
  const bool rail = IntegrationSettings.Model.Railway && jac;
  if (rail) chkWSetJacobian->setChecked(RailContactJacobian);
  chkWSetJacobian->setVisible(rail);
}

// Also records the method found at load time; SolverChanged later compares against it to decide
// whether the trees need a restart.
void TNonLinSolverForm::LoadSettings() {
  const TIntegrationSettings& S = IntegrationSettings;
  FLoading = true;
  FLoadedEndTime = S.EndTime;
  FLoadedMethod = S.Method;
  rgSolver->SetItemIndex(NonLinMethodItem(S.Method));
  chkJacobian->setChecked(S.Jacobian);
  chkBlockDiagonalJacobian->setChecked(S.BlockJacobian);
  UpdateJacobianBoxes();
  PageControl->setCurrentIndex(0);
  seSimulationTime->setValue(S.EndTime);
  edAnimStep->setText(GeneralText(S.OutputStep, 15));
  edErrTolerance->setText(GeneralText(S.Tolerance, 15));
  rgSolverType->SetItemIndex(S.NullSpace ? 0 : 1);
  edBDFMinStep->setText(GeneralText(S.BdfMinStep, 4));
  edABMMinStep->setText(GeneralText(S.AbmMinStep, 4));
  edParkMinStep->setText(GeneralText(S.ParkMinStep, 4));
  // Spin boxes clamp to their range and emit valueChanged: a stored BDF order of 7 would show as
  // 5, and without FLoading seChange would write that 5 into the settings.
  seBDFMaxOrder->setValue(S.BdfMaxOrder);
  seABMMaxOrder->setValue(S.AbmMaxOrder);
  chkParkVariableStep->setChecked(S.ParkVarStep);
  // The setting holds the item index, not the prediction order: by the tooltip, index 0 is order 3
  // and index 2 is order 1.
  rgPredictType->SetItemIndex(S.ParkPredict);
  seIStartDiscretization->setValue(S.ParkStartDiscr);
  seParkVarMaxIter->setValue(S.ParkMaxIter);
  seParkConstMaxIter->setValue(S.ParkMaxIterConst);
  FLoading = false;
}

// Takes over the whole first page whichever of its fields fired. S refers to the live settings, so
// after each setter call it already shows the accepted value.
void TNonLinSolverForm::SolverChanged() {
  if (FLoading) return;
  TIntegrationSettings& S = IntegrationSettings;
  const int32_t m = NonLinItemMethod(rgSolver->ItemIndex());
  // With no item checked m is -1, and the method is left alone while the other fields are still
  // processed.
  if (m >= 0 && m != S.Method) {
    const int32_t answer = ShowMessageBox(LoadString(366), mtConfirmation, {mbYes, mbNo});
    if (answer != mrYes) {
      // A refusal puts the radio button back to the stored method and leaves before any other
      // field is read. For example, BDF stored and Park clicked ends with item 0 checked again.
      FLoading = true;
      rgSolver->SetItemIndex(NonLinMethodItem(S.Method));
      FLoading = false;
      return;
    }
  }
  if (m >= 0) SetIntegrationValue(TIntegrationValue::Method, m);
  UpdateJacobianBoxes();
  // The comparison is with the method at load time, not with the previous click, and it must
  // follow the setter so that S.Method is the new one.
  if (FPauseMode && S.Method != FLoadedMethod) RestartTreeOrders(FTrees);

  // A nonzero result means the value was refused; the field then goes back to the stored number
  // and takes the focus.
  if (SetIntegrationValue(TIntegrationValue::EndTime, seSimulationTime->value()) != 0) {
    seSimulationTime->setValue(S.EndTime);
    seSimulationTime->setFocus();
  }
  if (SetIntegrationText(TIntegrationValue::OutputStep, edAnimStep->text().toStdString()) != 0) {
    edAnimStep->setText(GeneralText(S.OutputStep, 15));
    edAnimStep->setFocus();
  }
  if (SetIntegrationText(TIntegrationValue::Tolerance, edErrTolerance->text().toStdString()) != 0)
    edErrTolerance->setFocus();
  // The tolerance text is rewritten from S after this call, so the field shows the value that is
  // really in force, whether it was typed, refused or altered here.
  CapParkTolerance();
  edErrTolerance->setText(GeneralText(S.Tolerance, 6));
  S.NullSpace = rgSolverType->ItemIndex() == 0;
}

void TNonLinSolverForm::edMinStepExit(QLineEdit* Sender) {
  if (FLoading || !Sender) return;
  const TIntegrationValue which = MinStepOfTag(ControlTag(Sender));
  if (SetIntegrationText(which, Sender->text().toStdString()) != 0) {
    Sender->setText("1.0e-12");
    Sender->setFocus();
    return;
  }
  // The accepted value is read back and shown with 4 digits, so the text reflects the setting
  // rather than what was typed.
  const TIntegrationSettings& S = IntegrationSettings;
  const double v = which == TIntegrationValue::BdfMinStep   ? S.BdfMinStep
                   : which == TIntegrationValue::AbmMinStep ? S.AbmMinStep
                                                            : S.ParkMinStep;
  Sender->setText(GeneralText(v, 4));
}

void TNonLinSolverForm::seChange(QSpinBox* Sender) {
  if (FLoading || !Sender) return;
  // Indexed by tag minus one, so the order must follow the tags given in the constructor: tag 4 on
  // seParkVarMaxIter picks ByTag[3], ParkMaxIter.
  static const TIntegrationValue ByTag[] = {
      TIntegrationValue::BdfMaxOrder, TIntegrationValue::AbmMaxOrder,
      TIntegrationValue::ParkStartDiscr, TIntegrationValue::ParkMaxIter,
      TIntegrationValue::ParkMaxIterConst};
  const int tag = ControlTag(Sender);
  // Keeps an untagged control (0) or an unknown tag from indexing outside the five entries.
  if (tag < 1 || tag > 5) return;
  SetIntegrationValue(ByTag[tag - 1], Sender->value());
}

void TNonLinSolverForm::chkParkClick() {
  if (FLoading) return;
  IntegrationSettings.ParkVarStep = chkParkVariableStep->isChecked();
}

void TNonLinSolverForm::rgPredictTypeClick() {
  if (FLoading) return;
  SetIntegrationValue(TIntegrationValue::ParkPredict, rgPredictType->ItemIndex());
}

void TNonLinSolverForm::chkJacobianClick() {
  if (FLoading) return;
  IntegrationSettings.Jacobian = chkJacobian->isChecked();
  UpdateJacobianBoxes();
}

void TNonLinSolverForm::chkBlockDiagonalJacobianClick() {
  if (FLoading) return;
  IntegrationSettings.BlockJacobian = chkBlockDiagonalJacobian->isChecked();
}

void TNonLinSolverForm::chkWSetJacobianClick() {
  if (FLoading) return;
  // This switch lives in its own variable outside IntegrationSettings, which is why
  // UpdateJacobianBoxes, not LoadSettings, fills the box.
  RailContactJacobian = chkWSetJacobian->isChecked();
}

void TNonLinSolverForm::SetEditLocked(bool Value) {
  FEditLocked = Value;
  const bool on = !Value;
  for (QWidget* w : std::initializer_list<QWidget*>{
           rgSolver, rgSolverType, lbSimulationTime, lbAnimStep, lbErrTolerance, edAnimStep,
           edErrTolerance, chkJacobian, edBDFMinStep, edABMMinStep, edParkMinStep, seBDFMaxOrder,
           seABMMaxOrder, chkParkVariableStep, rgPredictType, seIStartDiscretization,
           seParkVarMaxIter, seParkConstMaxIter})
    w->setEnabled(on);
  // With TimeEditable false the time field is skipped in both directions, so unlocking does not
  // enable a field the host keeps disabled.
  if (TimeEditable) seSimulationTime->setEnabled(on);
}

void TNonLinSolverForm::SetTimeVisible(bool Value) {
  FTimeVisible = Value;
  lbSimulationTime->setVisible(Value);
  seSimulationTime->setVisible(Value);
}
