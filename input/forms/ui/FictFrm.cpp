/*
 * Builds an editor page for a joint that holds an axis vector, an angle and three shifts, and
 * keeps the widgets and the joint in step. SetCurrentData copies the joint into the widgets with
 * Loading raised, and the change handlers return early while it is up, so a load does not write
 * back. The handlers write straight into the joint and then call SetModified. They reach it
 * through Fict, which gives null when the current element is of another type.
 */
#include "input/forms/ui/FictFrm.h"
#include "platform/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/LangTable.h"
#include "input/forms/ui/J2VFrm.h"
#include "model/SpecialJoints.h"
#include "model/VXObject.h"

namespace {}  // namespace

TFictJointForm::TFictJointForm(QWidget* Owner) : TJointSimpleForm(Owner) {
  auto* Box = new QGroupBox(tsGeometry);
  auto* F = new QFormLayout(Box);
  QDoubleSpinBox** Sp[7] = {&seEx, &seEy, &seEz, &seAngle, &seX, &seY, &seZ};
  static const char* const Names[7] = {"seEx", "seEy", "seEz", "seAngle", "seX", "seY", "seZ"};
  static const char* const Captions[7] = {"ex", "ey", "ez", "angle", "x", "y", "z"};
  cbVector1 = new QComboBox(Box);
  FillAxisCombo(cbVector1);
  cbVector1->setToolTip(U("Выбор направления вектора по одной из осей\r\nСК первого тела"));
  F->addRow(cbVector1);
  // The tag ties a box to its joint field: 1 to 3 are the axis components, 4 the angle, 5 to 7 the
  // shifts. SpinEditChanged decodes the same numbers, so the order of the three arrays must not
  // change alone.
  for (int32_t T = 1; T <= 7; ++T) {
    auto* S = new QDoubleSpinBox(Box);
    S->setObjectName(Names[T - 1]);
    S->setDecimals(12);
    S->setRange(-1e12, 1e12);
    S->setProperty("Tag", T);
    S->setSingleStep(T <= 3 ? 0.1 : 10);
    if (T <= 3) S->setToolTip(QString::fromStdString(LoadString(648)));
    if (T == 4) S->setToolTip(QString::fromStdString(LoadString(649)));
    connect(S, &QDoubleSpinBox::valueChanged, this, [this, S] { SpinEditChanged(S); });
    F->addRow(U(Captions[T - 1]), S);
    *Sp[T - 1] = S;
    BindSpinEdit(S);
  }
  chkX = new QCheckBox(U("Включить"), Box);
  chkX->setObjectName("chkX");
  chkX->setToolTip(
      U("Блокировка/добавление поступательных степеней свободы\r\n(6 степеней "
        "свободы или сферический шарнир)"));
  F->addRow(chkX);
  static_cast<QVBoxLayout*>(tsGeometry->layout())->insertWidget(1, Box);
  connect(cbVector1, &QComboBox::activated, this, [this] { cbVector1Change(); });
  BindComboBox(cbVector1);
  connect(chkX, &QCheckBox::clicked, this, [this] { chkXClick(); });
  PageControl->tabBar()->setFixedHeight(1);
}

TFictJoint* TFictJointForm::Fict() const { return dynamic_cast<TFictJoint*>(CurrentData); }

void TFictJointForm::SetCurrentData(TBasicElement* Data) {
  // The former flag is restored at the end instead of false, so a load nested in another keeps the
  // outer one quiet.
  const bool Was = Loading;
  Loading = true;
  TJointSimpleForm::SetCurrentData(Data);
  if (TFictJoint* J = Fict()) {
    if (Model != nullptr) {
      seAngle->setSingleStep(Model->AngleIncrement);
      for (QDoubleSpinBox* S : {seX, seY, seZ}) S->setSingleStep(Model->LinearIncrement);
    }
    seEx->setValue(J->Axis.x);
    seEy->setValue(J->Axis.y);
    seEz->setValue(J->Axis.z);
    seAngle->setValue(J->Angle);
    seX->setValue(J->Shift.x);
    seY->setValue(J->Shift.y);
    seZ->setValue(J->Shift.z);
    cbVector1->setCurrentIndex(AxisComboItem(J->Axis));
    chkX->setChecked(J->FreeX);
  }
  Loading = Was;
}

void TFictJointForm::SpinEditChanged(QObject* Sender) {
  auto* S = dynamic_cast<QDoubleSpinBox*>(Sender);
  TFictJoint* J = Fict();
  if (S == nullptr || J == nullptr || Loading || !SpinCommit(S)) return;
  const int32_t Tag = S->property("Tag").toInt();
  // Comp counts from 1: tag 2 gives Axis.Comp(2), and tag 6 gives Shift.Comp(2), the y shift.
  double* Field = Tag >= 1 && Tag <= 3 ? &J->Axis.Comp(Tag)
                  : Tag == 4           ? &J->Angle
                  : Tag <= 7           ? &J->Shift.Comp(Tag - 4)
                                       : nullptr;
  if (Field == nullptr || *Field == S->value()) return;
  *Field = S->value();
  SetModified(true);
}

void TFictJointForm::cbVector1Change() {
  TFictJoint* J = Fict();
  const int32_t Item = cbVector1->currentIndex();
  // Items 1 to 3 are the x, y and z axes; another item leaves the vector alone. Item 2 gives (0,
  // 1, 0), which replaces the typed components, and the quiet reload brings them into the spin
  // boxes.
  if (J == nullptr || Loading || Item < 1 || Item > 3) return;
  J->Axis = TVector3{Item == 1 ? 1.0 : 0.0, Item == 2 ? 1.0 : 0.0, Item == 3 ? 1.0 : 0.0};
  LoadQuietly(J);
  SetModified(true);
}

void TFictJointForm::chkXClick() {
  TFictJoint* J = Fict();
  if (J == nullptr || Loading) return;
  const bool Free = chkX->isChecked();
  // The box shows FreeX alone, yet a click sets three flags. Comparing the three lets a click even
  // out a joint whose flags differ.
  if (J->FreeX == Free && J->FreeY == Free && J->FreeZ == Free) return;
  J->FreeX = J->FreeY = J->FreeZ = Free;
  SetModified(true);
}
