// The list form of the generalized forces of a model: a force and a torque
// given as six expressions, applied to body 2 at its point of reduction and
// reacting on body 1, optionally in the frame of a reference body.
#pragma once

#include "input/forms/ui/B2p2Frm.h"

class TAFrc;
class QToolButton;

class TAFrcForm : public TbiBdbiPtForm {
  Q_OBJECT
 public:
  explicit TAFrcForm(QWidget* Owner);

  QGroupBox* GroupBox2 = nullptr;
  // Tags 7..12: fx, fy, fz, tx, ty, tz.
  TVxEdit *edFX = nullptr, *edFY = nullptr, *edFZ = nullptr, *edMX = nullptr, *edMY = nullptr,
          *edMZ = nullptr;
  QLabel* lbBodyRef = nullptr;
  QLineEdit* ceBodyRef = nullptr;  // tag 3
  QToolButton* ceBodyRefButton = nullptr;

  TAFrc* Force() const;
  std::array<TVxEdit*, 6> ForceEdits() const { return {edFX, edFY, edFZ, edMX, edMY, edMZ}; }
  void SetCurrentData(TBasicElement* Element) override;
  void edConstExprExit(QObject* Sender) override;
  // Tag 3 chooses the reference body; 0 and 1 the bodies. True when the
  // chooser closes.
  bool SelectBody(int32_t Tag, TBody* Body) override;
  void ShowBodyLabels() override;

 private:
  void ShowRefBody();
};
