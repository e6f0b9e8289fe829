// The generalized forces page of a model window: a force and a torque given
// as expressions, applied to body 2 at its point of reduction and reacting
// on body 1, optionally in the axes of a reference body.
#pragma once

#include "input/forms/ui/B2p2Frm.h"

class QToolButton;
class TAFrc;

class TAFrcForm : public TbiBdbiPtForm {
 public:
  explicit TAFrcForm(QWidget* Owner);

  QGroupBox* GroupBox2 = nullptr;
  TVxEdit *edFX = nullptr, *edFY = nullptr, *edFZ = nullptr;
  TVxEdit *edMX = nullptr, *edMY = nullptr, *edMZ = nullptr;
  QLabel* lbBodyRef = nullptr;
  QLineEdit* ceBodyRef = nullptr;
  QToolButton* btnBodyRef = nullptr;

  TAFrc* Force() const;
  void SetCurrentData(TBasicElement* Element) override;
  void edConstExprExit(QObject* Sender) override;
  // Tag 3 chooses the reference body; false when the body is the present
  // reference body (the chooser stays open) or no body.
  bool SelectBody(int32_t Tag, TBody* Body) override;
  void ShowBodyLabels() override;
  TBody* ReferenceBody() const override;

 private:
  void ShowRefBody();
};
