/*
 * Edits the two vectors of a joint, each through three numeric fields and a combo of coordinate
 * axes. Both ways of editing write straight into the joint, synchronize its end transforms and
 * then report the modification. Fields and combos show the same vector, so a change through one
 * side also updates the other, with Loading guarding the combos while they are set from code.
 */
#include "input/forms/ui/J2VFrm.h"
#include "platform/QtText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "model/Joints.h"

namespace {}  // namespace

// Only which components are nonzero matters, not sign or length: (0, -2, 0) gives 2 just as (0, 1,
// 0) does. A skew vector such as (1, 1, 0) and the zero vector both give 0, the user-defined item.
int32_t AxisComboItem(const TVector3& V) {
  const bool X = V.x != 0, Y = V.y != 0, Z = V.z != 0;
  if (X && !Y && !Z) return 1;
  if (!X && Y && !Z) return 2;
  if (!X && !Y && Z) return 3;
  return 0;
}

// The order of the items is fixed: AxisComboItem returns these indices and cbVector1Change turns
// them back into vectors.
void FillAxisCombo(QComboBox* Combo) {
  Combo->addItems(
      {U("Пользователь"), U("ось X : (1,0,0)"), U("ось Y : (0,1,0)"), U("ось Z : (0,0,1)")});
  Combo->setToolTip(QString::fromStdString(LoadString(696)));
}

TJoint2VectorsForm::TJoint2VectorsForm(QWidget* Owner) : TJointSimpleForm(Owner) {
  gbVectors = new QGroupBox(U("Шарнирные векторы"), tsGeometry);
  auto* G = new QFormLayout(gbVectors);
  lbBodyVect1 = new QLabel(gbVectors);
  lbBodyVect2 = new QLabel(gbVectors);
  TVxEdit** Edits[6] = {&edEX1, &edEY1, &edEZ1, &edEX2, &edEY2, &edEZ2};
  // K numbers the six components through both vectors and becomes the field's Tag. K = 5 gives (5
  // - 1) % 3 = 1 and (5 - 1) / 3 + 1 = 2, hence edEY2 with the label e2y. At 1 and 4 a combo row
  // goes in ahead of its vector's fields.
  for (int32_t K = 1; K <= 6; ++K) {
    if (K == 1 || K == 4) {
      auto* C = new QComboBox(gbVectors);
      FillAxisCombo(C);
      C->setObjectName(K == 1 ? "cbVector1" : "cbVector2");
      const int32_t Tag = K == 1 ? 1 : 2;
      connect(C, &QComboBox::activated, this, [this, Tag] { cbVector1Change(Tag); });
      BindComboBox(C);
      G->addRow(K == 1 ? lbBodyVect1 : lbBodyVect2, C);
      (K == 1 ? cbVector1 : cbVector2) = C;
    }
    auto* E = new TVxEdit(gbVectors);
    E->setObjectName(QString("edE%1%2").arg(QChar('X' + (K - 1) % 3)).arg((K - 1) / 3 + 1));
    E->SetExpressionType(etNumeric);
    E->setProperty("Tag", K);
    BindEdit(E, TEditKind::Numeric);
    G->addRow(QString("e%1%2").arg((K - 1) / 3 + 1).arg(QChar('x' + (K - 1) % 3)), E);
    *Edits[K - 1] = E;
  }
  // The vectors come before the stretch of the geometry page.
  static_cast<QVBoxLayout*>(tsGeometry->layout())->insertWidget(1, gbVectors);
}

T2VectorJoint* TJoint2VectorsForm::Vectors() const {
  return dynamic_cast<T2VectorJoint*>(CurrentData);
}

void TJoint2VectorsForm::SetCurrentData(TBasicElement* Data) {
  TJointSimpleForm::SetCurrentData(Data);
  T2VectorJoint* D = Vectors();
  TVxEdit* Edits[6] = {edEX1, edEY1, edEZ1, edEX2, edEY2, edEZ2};
  for (int32_t K = 1; K <= 6; ++K) {
    // Comp counts from 1, so K = 5 reads Comp(2) of E2. Without a two-vector joint the fields
    // become empty and the combos get no selection.
    const TVector3* V = D == nullptr ? nullptr : (K <= 3 ? &D->E1 : &D->E2);
    Edits[K - 1]->setText(V ? QString::fromStdString(FormatGeneral(V->Comp((K - 1) % 3 + 1), 15))
                            : QString());
  }
  const bool Was = Loading;
  Loading = true;
  cbVector1->setCurrentIndex(D ? AxisComboItem(D->E1) : -1);
  cbVector2->setCurrentIndex(D ? AxisComboItem(D->E2) : -1);
  Loading = Was;
}

void TJoint2VectorsForm::ShowBodyLabels() {
  TJointSimpleForm::ShowBodyLabels();
  if (JointData() == nullptr || OwnerForm == nullptr) return;
  for (auto [Label, Second] : {std::pair{lbBodyVect1, false}, std::pair{lbBodyVect2, true}}) {
    const QString T = QString::fromStdString(BodyLabel(Second));
    Label->setText(T);
    Label->setToolTip(T);
  }
}

void TJoint2VectorsForm::edNumericExprExit(QObject* Sender) {
  auto* E = dynamic_cast<TVxEdit*>(Sender);
  T2VectorJoint* D = Vectors();
  const int32_t Tag = E != nullptr ? E->property("Tag").toInt() : 0;
  // Fields outside tags 1 to 6 belong to the base form, which also takes over when no two-vector
  // joint is loaded.
  if (E == nullptr || D == nullptr || Tag < 1 || Tag > 6) {
    TJointSimpleForm::edNumericExprExit(Sender);
    return;
  }
  double V = 0;
  if (!ReadNumericExit(E, V)) return;
  // C refers into the joint itself, so assigning it changes E1 or E2 directly. Typing 1 into Y of
  // (1, 0, 0) makes (1, 1, 0), and the combo goes from item 1 to item 0.
  double& C = (Tag <= 3 ? D->E1 : D->E2).Comp((Tag - 1) % 3 + 1);
  if (C != V) {
    C = V;
    D->SyncEndTransforms();
    const bool Was = Loading;
    Loading = true;
    (Tag <= 3 ? cbVector1 : cbVector2)->setCurrentIndex(AxisComboItem(Tag <= 3 ? D->E1 : D->E2));
    Loading = Was;
    SetModified(true);
  }
}

void TJoint2VectorsForm::cbVector1Change(int32_t Tag) {
  T2VectorJoint* D = Vectors();
  QComboBox* C = Tag == 1 ? cbVector1 : cbVector2;
  const int32_t Item = C->currentIndex();
  // Item 0 names no direction, so choosing it leaves the vector as it is. Items 1 to 3 replace it
  // with a unit vector: item 2 gives (0, 1, 0).
  if (D == nullptr || Loading || Item < 1 || Item > 3) return;
  TVector3& V = Tag == 1 ? D->E1 : D->E2;
  V = TVector3{Item == 1 ? 1.0 : 0.0, Item == 2 ? 1.0 : 0.0, Item == 3 ? 1.0 : 0.0};
  D->SyncEndTransforms();
  LoadQuietly(D);
  SetModified(true);
}
