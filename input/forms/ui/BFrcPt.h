// The detail form of a force law given by a curve of numbers: the curve of
// the force over its argument (edited in the curve editor), the argument
// (x, v or t) and a multiplier expression. Owners embed it as the form of
// law kind points (CreateLawForm, LawForms.h).
#pragma once

#include "input/forms/ui/BFrcLawFrms.h"

class TPlotWindow;

class TBFrcCurveForm : public TLawDetailForm {
  Q_OBJECT
 public:
  explicit TBFrcCurveForm(QWidget* Owner);
  QGroupBox* rgForceType = nullptr;
  QButtonGroup* ForceTypeButtons = nullptr;
  // The number of points of the curve; its button opens the curve editor.
  QLineEdit* ComboEdit1 = nullptr;
  QToolButton* ComboEdit1Button = nullptr;
  TVxEdit* edMultiplier = nullptr;

  void SetCurrentData(TBasicElement* Data) override;
  void edConstExprExit(QObject* Sender) override;
  void rgForceTypeClick(int32_t Index);
  void ComboEdit1ButtonClick();
  // Keys typed into the points field are discarded.
  bool ComboEdit1KeyDown(int Key) { return Key != 0; }
  // The curve editor offers lines and splines, edits functions y(x) only,
  // does not force equal scales and hides the inspector's parameters.
  static void PrepareCurveWindow(TPlotWindow* Window);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ShowPointCount();
};
