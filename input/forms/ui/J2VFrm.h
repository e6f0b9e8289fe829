// The detail form of the joints with two axis vectors: e1 in the axes of
// body 1 and e2 in the axes of body 2, typed as plain numbers or chosen
// along one of the axes.
#pragma once

#include "foundation/Vectors.h"
#include "input/forms/ui/JSimple.h"

class QComboBox;
class T2VectorJoint;

class TJoint2VectorsForm : public TJointSimpleForm {
 public:
  explicit TJoint2VectorsForm(QWidget* Owner);

  QGroupBox* gbVectors = nullptr;
  QLabel *lbBodyVect1 = nullptr, *lbBodyVect2 = nullptr;
  TVxEdit *edEX1 = nullptr, *edEY1 = nullptr, *edEZ1 = nullptr;
  TVxEdit *edEX2 = nullptr, *edEY2 = nullptr, *edEZ2 = nullptr;
  QComboBox *cbVector1 = nullptr, *cbVector2 = nullptr;

  T2VectorJoint* Vectors() const;
  void SetCurrentData(TBasicElement* Data) override;
  void ShowBodyLabels() override;
  void edNumericExprExit(QObject* Sender) override;
  // Tag 1: e1, tag 2: e2.
  void cbVector1Change(int32_t Tag);
};

// The item of the axis combos for a vector: 1, 2 or 3 when only its x, y or
// z component is non-zero, else 0.
int32_t AxisComboItem(const TVector3& V);
// Fills an axis combo with its four items and hint language text 696.
void FillAxisCombo(QComboBox* Combo);
