// The base of every detail form of a joint: the two attachment points, each
// in the axes of its own body, with the labels of the two bodies, and the
// point picked in the editing view taken as an attachment point.
#pragma once

#include "input/forms/ui/DataFrm.h"

class QGroupBox;
class QLabel;
class QTabWidget;
class TJoint;
class TJointData;
class TTwoBodyForm;
class TVX3DPoint;

class TJointSimpleForm : public TDataForm {
 public:
  explicit TJointSimpleForm(QWidget* Owner);

  // The joint list form that shows the joint.
  TTwoBodyForm* OwnerForm = nullptr;
  QTabWidget* PageControl = nullptr;
  QWidget* tsGeometry = nullptr;
  QGroupBox* gbPoints = nullptr;
  QLabel *lbBody1 = nullptr, *lbBody2 = nullptr;
  TVxEdit *edX1 = nullptr, *edY1 = nullptr, *edZ1 = nullptr;
  TVxEdit *edX2 = nullptr, *edY2 = nullptr, *edZ2 = nullptr;

  TJointData* JointData() const;
  // The joint the owner form shows.
  TJoint* OwnerJoint() const;
  void SetOwnerForm(TTwoBodyForm* Form);
  void SetCurrentData(TBasicElement* Data) override;
  void edConstExprExit(QObject* Sender) override;
  virtual void ShowBodyLabels();
  // Point: a point of a body with its coordinate texts and values in that
  // body's axes; it becomes attachment point 1 when its body is body 1,
  // else point 2. False when the user stopped it.
  bool ApplyPickedPoint(TDataForm* Form, TVX3DPoint* Point);

 protected:
  // The label text of body 1 (Second false) or of the effective body 2.
  std::string BodyLabel(bool Second) const;
  // A page of PageControl with a vertical layout.
  QWidget* AddPage(const QString& Caption);
};
