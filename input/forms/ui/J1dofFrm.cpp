/*
 * Edits a joint with one coordinate on top of the two-vector form: constant offsets, the initial
 * value, a driven coordinate and a force law. Loading a joint fills the controls with Loading set,
 * so that the change handlers don't write the values back. User edits go through the handlers into
 * the joint and end in SetModified, which first brings the joint's end transforms up to date. A
 * driven joint shows the time function, while a free one shows its initial value and the force
 * page.
 */
#include "input/forms/ui/J1dofFrm.h"
#include "platform/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/LangTable.h"
#include "input/forms/ui/JointPanels.h"
#include "model/Joints.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

namespace {
// The default spin box range and two decimals would clamp or round a joint's value when it is
// loaded, hence the wide limits and 12 decimals. The Tag tells SpinEditChanged which value the box
// edits.
QDoubleSpinBox* FlatSpin(QWidget* Parent, const char* Name, int32_t Tag) {
  auto* S = new QDoubleSpinBox(Parent);
  S->setObjectName(Name);
  S->setDecimals(12);
  S->setRange(-1e12, 1e12);
  S->setFrame(false);
  S->setProperty("Tag", Tag);
  return S;
}
}  // namespace

TJoint1DOFForm::TJoint1DOFForm(QWidget* Owner) : TJoint2VectorsForm(Owner) {
  // The constant turn and shift along e1 on the geometry page.
  auto* gbConst = new QGroupBox(tsGeometry);
  auto* GC = new QFormLayout(gbConst);
  seConstA = FlatSpin(gbConst, "seConstA", 1);
  seConstX = FlatSpin(gbConst, "seConstX", 2);
  GC->addRow(U("Пост. угол"), seConstA);
  GC->addRow(U("Пост. сдвиг"), seConstX);
  // The base constructor has already put the vectors at index 1, so index 2 places this group
  // right below them.
  static_cast<QVBoxLayout*>(tsGeometry->layout())->insertWidget(2, gbConst);

  tsDescription = AddPage(U("Описание"));
  gbCoordType = new QGroupBox(tsDescription);
  auto* GT = new QFormLayout(gbCoordType);
  chkTimeFunction = new QCheckBox(U("Заданная функция времени"), gbCoordType);
  chkTimeFunction->setObjectName("chkTimeFunction");
  chkCanLinear = new QCheckBox(U("Координата линеаризуема"), gbCoordType);
  chkCanLinear->setObjectName("chkCanLinear");
  chkCanLinear->hide();
  seX0 = FlatSpin(gbCoordType, "seX0", 3);
  lbCValue = new QLabel(U("Начальное значение"), gbCoordType);
  GT->addRow(chkTimeFunction);
  GT->addRow(chkCanLinear);
  GT->addRow(lbCValue, seX0);
  tsDescription->layout()->addWidget(gbCoordType);
  PanelForTime = new QWidget(tsDescription);
  PanelForTime->setObjectName("PanelForTime");
  new QVBoxLayout(PanelForTime);
  PanelForTime->layout()->setContentsMargins(0, 0, 0, 0);
  tsDescription->layout()->addWidget(PanelForTime);
  static_cast<QVBoxLayout*>(tsDescription->layout())->addStretch(1);

  tsJForce = AddPage(U("Шарн.сила"));
  lbJForce = new QLabel(tsJForce);
  cbJFrcType = new QComboBox(tsJForce);
  cbJFrcType->setObjectName("cbJFrcType");
  FillLawCombo(cbJFrcType, TLawOwner::JointCoordinate);
  PanelForJForce = new QWidget(tsJForce);
  PanelForJForce->setObjectName("PanelForJForce");
  new QVBoxLayout(PanelForJForce);
  PanelForJForce->layout()->setContentsMargins(0, 0, 0, 0);
  tsJForce->layout()->addWidget(lbJForce);
  tsJForce->layout()->addWidget(cbJFrcType);
  tsJForce->layout()->addWidget(PanelForJForce);
  static_cast<QVBoxLayout*>(tsJForce->layout())->addStretch(1);

  for (QDoubleSpinBox* S : {seConstA, seConstX, seX0}) {
    BindSpinEdit(S);
    connect(S, &QDoubleSpinBox::valueChanged, this, [this, S] { SpinEditChanged(S); });
  }
  connect(chkTimeFunction, &QCheckBox::clicked, this, [this] { chkTimeFunctionClick(); });
  connect(chkCanLinear, &QCheckBox::clicked, this, [this] { chkCanLinearClick(); });
  connect(cbJFrcType, &QComboBox::activated, this, [this] { cbJFrcTypeChange(); });
  BindComboBox(cbJFrcType);
  PageControl->setCurrentIndex(0);
  TimeForm = DockTimeForm(this, PanelForTime);
}

// Null when no element is loaded or the element is of another type, so callers test the result
// before use.
T1dofJoint* TJoint1DOFForm::Joint1() const { return dynamic_cast<T1dofJoint*>(CurrentData); }

// Reads the tab's own visibility flag, which UpdateCoordinateControls sets; the answer doesn't
// depend on which page is current.
bool TJoint1DOFForm::ForcePageShown() const {
  return PageControl->isTabVisible(PageControl->indexOf(tsJForce));
}

void TJoint1DOFForm::SetCurrentData(TBasicElement* Data) {
  const bool Was = Loading;
  Loading = true;
  TJoint2VectorsForm::SetCurrentData(Data);
  T1dofJoint* J = Joint1();
  if (J != nullptr) {
    const double Lin = Model != nullptr ? Model->LinearIncrement : 0.05;
    const double Ang = Model != nullptr ? Model->AngleIncrement : 5;
    seConstX->setSingleStep(Lin);
    seConstA->setSingleStep(Ang);
    // The step follows the unit of the coordinate: an angle step for a rotational joint, otherwise
    // a length step. Without a model the steps are 5 and 0.05.
    seX0->setSingleStep(J->JointKind == JointType::Rotat ? Ang : Lin);
    seConstA->setValue(J->ConstAngle);
    seConstX->setValue(J->ConstX);
    seX0->setValue(J->GetInitialCoord());
    chkTimeFunction->setChecked(J->Driven);
    chkCanLinear->setChecked(J->GetCanLinear());
    // Law kinds start at -1 for no law, so the combo item is the kind plus one: -1 selects item 0
    // and kind 2 selects item 3.
    cbJFrcType->setCurrentIndex(J->GetForceLawType() + 1);
    ShowForceLawForm(J->GetForceLawType());
    UpdateCoordinateControls();
  }
  Loading = Was;
  // Runs after Loading is restored, because LayoutDriven passes the flag on to AttachTimeFunction,
  // which thus gets the caller's state and not the one forced during filling.
  if (J != nullptr) LayoutDriven();
}

void TJoint1DOFForm::SpinEditChanged(QObject* Sender) {
  auto* S = dynamic_cast<QDoubleSpinBox*>(Sender);
  T1dofJoint* J = Joint1();
  if (S == nullptr || J == nullptr || Loading || !SpinCommit(S)) return;
  const double V = S->value();
  // An equal value returns without marking the model as modified. The offsets are plain fields, so
  // their effect on the end transforms comes with the SetModified call below.
  switch (S->property("Tag").toInt()) {
    case 1:
      if (V == J->ConstAngle) return;
      J->ConstAngle = V;
      break;
    case 2:
      if (V == J->ConstX) return;
      J->ConstX = V;
      break;
    case 3:
      if (V == J->GetInitialCoord()) return;
      J->SetInitialCoord(V);
      break;
    default:
      return;
  }
  SetModified(true);
}

// The transforms are synchronized before the base class hears of the change. Loading and closing
// skip this, as does clearing the flag with false.
void TJoint1DOFForm::SetModified(bool Value) {
  if (Value && !Loading && !Closing)
    if (T1dofJoint* J = Joint1()) J->SyncEndTransforms();
  TJoint2VectorsForm::SetModified(Value);
}

void TJoint1DOFForm::chkTimeFunctionClick() {
  T1dofJoint* J = Joint1();
  if (J == nullptr) return;
  if (!Loading && chkTimeFunction->isChecked() != J->Driven) {
    // Switching needs a confirmation in both directions. The joint is changed first, since
    // UpdateCoordinateControls reads Driven from it; on refusal the box returns to the joint's
    // state. That reset can't re-enter this handler, because setChecked emits no clicked signal.
    if (ShowMessageBox(LoadString(720), mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) == mrYes) {
      J->SetDriven(chkTimeFunction->isChecked());
      UpdateCoordinateControls();
      SetModified(true);
    } else {
      chkTimeFunction->setChecked(J->Driven);
    }
    if (chkCanLinear->isVisible()) chkCanLinear->setChecked(J->GetCanLinear());
  }
  LayoutDriven();
}

// The time function is attached only for a driven joint; with a free joint or none the panel is
// just hidden.
void TJoint1DOFForm::LayoutDriven() {
  T1dofJoint* J = Joint1();
  const bool Driven = J != nullptr && J->Driven;
  PanelForTime->setVisible(Driven);
  if (Driven) AttachTimeFunction(TimeForm, J->GetTimeFunction(), Loading);
}

// Expects Driven to be current in the joint. Driving the coordinate takes away both the force page
// and the initial value with its label.
void TJoint1DOFForm::UpdateCoordinateControls() {
  T1dofJoint* J = Joint1();
  if (J == nullptr) return;
  PageControl->setTabVisible(PageControl->indexOf(tsJForce), !J->Driven);
  lbJForce->setText(
      QString::fromStdString(LoadString(J->JointKind == JointType::Rotat ? 658 : 657)));
  seX0->setVisible(!J->Driven);
  lbCValue->setVisible(!J->Driven);
}

void TJoint1DOFForm::cbJFrcTypeChange() {
  T1dofJoint* J = Joint1();
  if (J == nullptr || Loading) return;
  const int32_t Item = cbJFrcType->currentIndex();
  const int32_t Old = J->GetForceLawType();
  if (Item - 1 == Old) return;
  // Only replacing an existing law asks first; going from no law (-1) to a law loses nothing. On
  // cancel the old item is selected again: with old kind 1 that is item 2. Setting the index in
  // code emits no activated signal, so the question isn't repeated.
  if (Old >= 0) {
    if (ShowMessageBox(LoadString(720), mtConfirmation, TMsgDlgButtons{mbYes, mbCancel}) != mrYes) {
      cbJFrcType->setCurrentIndex(Old + 1);
      return;
    }
  }
  J->SetForceLawType(Item - 1);
  SetModified(true);
  ShowForceLawForm(Item - 1);
}

void TJoint1DOFForm::ShowForceLawForm(int32_t Kind) {
  T1dofJoint* J = Joint1();
  // The joint gets the kind before GetForceLaw is read below, so the form is given the law that
  // belongs to Kind. Without a joint the law passed is null.
  if (J != nullptr) J->SetForceLawType(Kind);
  ShowJointLawForm(this, PanelForJForce, LawForm, ShownLaw, Kind,
                   J != nullptr ? J->GetForceLaw() : nullptr);
}

void TJoint1DOFForm::chkCanLinearClick() {
  T1dofJoint* J = Joint1();
  if (J == nullptr || Loading || chkCanLinear->isChecked() == J->GetCanLinear()) return;
  J->SetCanLinear(chkCanLinear->isChecked());
  SetModified(true);
}
