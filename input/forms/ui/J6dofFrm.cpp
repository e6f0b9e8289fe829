/*
 * Lets the user free or lock the six elementary transformations of a joint, set their initial
 * coordinates and choose the rotation order. The constructor tags each box and spin box with the
 * number of its transformation, and that number leads a click or a new value back to the same item
 * of the joint. SetCurrentData copies the joint into the controls while Loading is set, and the
 * handlers do nothing in that state. Otherwise they compare with the joint, write what differs and
 * end in SetModified, which also brings the joint's end transformations up to date.
 */
#include "input/forms/ui/J6dofFrm.h"
#include "platform/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/LangTable.h"
#include "model/SpecialJoints.h"
#include "model/VXObject.h"

namespace {}  // namespace

TSixDofJointForm::TSixDofJointForm(QWidget* Owner) : TJointSimpleForm(Owner) {
  tsDescription = AddPage(U("Описание"));
  auto* G = new QGridLayout;
  G->addWidget(new QLabel(U("Поступательные"), tsDescription), 0, 0);
  G->addWidget(new QLabel(U("степени свободы:"), tsDescription), 1, 0);
  G->addWidget(new QLabel(U("Вращательные"), tsDescription), 3, 0);
  G->addWidget(new QLabel(U("степени свободы:"), tsDescription), 4, 0);
  QCheckBox** Boxes[6] = {&CB_x, &CB_y, &CB_z, &cb_Angle1, &cb_Angle2, &cb_Angle3};
  QDoubleSpinBox** Sp[6] = {&seX0, &seY0, &seZ0, &seAngle10, &seAngle20, &seAngle30};
  static const char* const BoxNames[6] = {"CB_x",      "CB_y",      "CB_z",
                                          "cb_Angle1", "cb_Angle2", "cb_Angle3"};
  static const char* const SpinNames[6] = {"seX0",      "seY0",      "seZ0",
                                           "seAngle10", "seAngle20", "seAngle30"};
  static const char* const Captions[6] = {"x", "y", "z", "1", "2", "3"};
  for (int32_t T = 1; T <= 6; ++T) {
    // Shifts fill the upper block and rotations the lower one, three columns each. Tag 5 gives row
    // 5 and column 2, so its check box lands in row 4 and its spin box right below it.
    const int Row = T <= 3 ? 2 : 5, Col = (T - 1) % 3 + 1;
    auto* B = new QCheckBox(U(Captions[T - 1]), tsDescription);
    B->setObjectName(BoxNames[T - 1]);
    B->setProperty("Tag", T);
    B->setToolTip(QString::fromStdString(LoadString(683)));
    // Qt emits clicked for user actions but not for setChecked, whereas valueChanged below also
    // fires on setValue. Loading the spin boxes therefore depends on the Loading guard in
    // SpinEditChanged.
    connect(B, &QCheckBox::clicked, this, [this, T] { CheckBoxClick(T); });
    G->addWidget(B, Row - 1, Col);
    auto* S = new QDoubleSpinBox(tsDescription);
    S->setObjectName(SpinNames[T - 1]);
    // A spin box rounds to its decimals and clamps to its range. With Qt's defaults of two
    // decimals and 99.99 at most, a loaded coordinate would be altered.
    S->setDecimals(12);
    S->setRange(-1e12, 1e12);
    S->setProperty("Tag", T);
    BindSpinEdit(S);
    connect(S, &QDoubleSpinBox::valueChanged, this, [this, S] { SpinEditChanged(S); });
    G->addWidget(S, Row, Col);
    *Boxes[T - 1] = B;
    *Sp[T - 1] = S;
  }
  cbAngleTypes = new QComboBox(tsDescription);
  cbAngleTypes->setObjectName("cbAngleTypes");
  // The position of an item is the number stored as the joint's RotationOrder, so items must not
  // be reordered.
  cbAngleTypes->addItems({"Euler (3,1,3)", "Cardan (1,2,3)", "1,3,2", "3,2,1", "3,1,2", "2,1,3",
                          "2,3,1", "1,2,1", "1,3,1", "2,1,2", "2,3,2", "3,2,3"});
  connect(cbAngleTypes, &QComboBox::activated, this, [this] { cbAngleTypesChange(); });
  BindComboBox(cbAngleTypes);
  G->addWidget(cbAngleTypes, 6, 0, 1, 4);
  QCheckBox** Lin[3] = {&chkLinear1, &chkLinear2, &chkLinear3};
  for (int32_t T = 1; T <= 3; ++T) {
    auto* B = new QCheckBox(tsDescription);
    B->setObjectName(QString("chkLinear%1").arg(T));
    B->setToolTip(U("Угол линеаризуем"));
    B->hide();
    connect(B, &QCheckBox::clicked, this, [this, T] { chkLinearClick(T); });
    G->addWidget(B, 7, T);
    *Lin[T - 1] = B;
  }
  auto* L = static_cast<QVBoxLayout*>(tsDescription->layout());
  L->addLayout(G);
  L->addStretch(1);
}

T6DofJoint* TSixDofJointForm::Joint6() const { return dynamic_cast<T6DofJoint*>(CurrentData); }

void TSixDofJointForm::SetCurrentData(TBasicElement* Data) {
  const bool Was = Loading;
  Loading = true;
  TJointSimpleForm::SetCurrentData(Data);
  T6DofJoint* J = Joint6();
  // Items 1 to 6 are read below, so the list needs at least seven entries. With fewer, or without
  // a joint, the boxes are cleared and the values show 0.
  const bool Full = J != nullptr && J->Count() >= 7;
  for (int32_t T = 1; T <= 6; ++T) {
    TET* E = Full ? J->Item(T) : nullptr;
    FreeBoxes()[size_t(T - 1)]->setChecked(E != nullptr && E->Active);
    QDoubleSpinBox* S = Spins()[size_t(T - 1)];
    // The model's linear increment for shifts, its angular one for angles.
    if (Model != nullptr) S->setSingleStep(T <= 3 ? Model->LinearIncrement : Model->AngleIncrement);
    S->setValue(E != nullptr && E->General() ? E->General()->Coord0 : 0);
  }
  // Index -1 leaves the combo without a choice when there is no joint.
  cbAngleTypes->setCurrentIndex(J != nullptr ? J->RotationOrder : -1);
  chkLinear1->setChecked(J == nullptr || J->GetCoordinateFlag(1));
  chkLinear2->setChecked(J == nullptr || J->GetCoordinateFlag(2));
  chkLinear3->setChecked(J == nullptr || J->GetCoordinateFlag(3));
  Loading = Was;
}

void TSixDofJointForm::CheckBoxClick(int32_t Tag) {
  T6DofJoint* J = Joint6();
  // Item numbers start at 0, so a count equal to Tag means that item Tag does not exist.
  if (J == nullptr || Loading || J->Count() <= Tag) return;
  const bool Free = FreeBoxes()[size_t(Tag - 1)]->isChecked();
  if (J->Item(Tag)->Active == Free) return;
  J->Item(Tag)->Active = Free;
  SetModified(true);
}

void TSixDofJointForm::SpinEditChanged(QObject* Sender) {
  auto* S = dynamic_cast<QDoubleSpinBox*>(Sender);
  T6DofJoint* J = Joint6();
  // SpinCommit stands last, so it is not called for a foreign sender, without a joint or during
  // loading.
  if (S == nullptr || J == nullptr || Loading || !SpinCommit(S)) return;
  const int32_t Tag = S->property("Tag").toInt();
  if (Tag < 1 || Tag > 6 || J->Count() <= Tag) return;
  TETGeneral* G = J->Item(Tag)->General();
  // An unchanged value must not mark the model as modified.
  if (G == nullptr || G->Coord0 == S->value()) return;
  G->Coord0 = S->value();
  SetModified(true);
}

// The handlers here report their changes through this method, so the end transformations follow
// each of them. Loading and closing are left out because they are not edits.
void TSixDofJointForm::SetModified(bool Value) {
  TJointSimpleForm::SetModified(Value);
  if (Value && !Loading && !Closing)
    if (T6DofJoint* J = Joint6()) J->SyncEndTransforms();
}

void TSixDofJointForm::cbAngleTypesChange() {
  T6DofJoint* J = Joint6();
  const int32_t Order = cbAngleTypes->currentIndex();
  if (J == nullptr || Loading || Order < 0 || Order == J->RotationOrder) return;
  J->SetRotationOrder(Order);
  SetModified(true);
}

void TSixDofJointForm::chkLinearClick(int32_t Tag) {
  T6DofJoint* J = Joint6();
  QCheckBox* B = Tag == 1 ? chkLinear1 : Tag == 2 ? chkLinear2 : chkLinear3;
  // The stored flag is compared first, so a click that changes nothing leaves the model unmarked.
  if (J == nullptr || Loading || B->isChecked() == J->GetCoordinateFlag(Tag)) return;
  J->SetCoordinateFlag(Tag, B->isChecked());
  SetModified(true);
}
