// The oriented points of a body: coordinates, three successive rotations
// about axes of the point's own frame, and a comment.
#pragma once

#include "input/forms/ui/DListFrm.h"

#include <array>

class QComboBox;
class QDoubleSpinBox;
class TVX3DOrientedPoint;

class TOrientedPointsForm : public TDataListForm {
 public:
  explicit TOrientedPointsForm(QWidget* Owner);

  TVxEdit *edX1 = nullptr, *edY1 = nullptr, *edZ1 = nullptr;
  QComboBox *cbRot1 = nullptr, *cbRot2 = nullptr, *cbRot3 = nullptr;
  QDoubleSpinBox *seAngle1 = nullptr, *seAngle2 = nullptr, *seAngle3 = nullptr;
  QLineEdit* EdOPointComment = nullptr;

  TVX3DOrientedPoint* Point() const;
  void SetCurrentData(TBasicElement* Element) override;
  void edConstExprExit(QObject* Sender) override;
  void SpinEditChanged(QObject* Sender) override;
  // The combo box of rotation Tag (0..2).
  void cbRot1Change(int32_t Tag);
  void EdOPointCommentChange();
};
