// The detail form of a profiled body: the profile (a circle, plane curves,
// curves along the axis or a formula) with its scales and point count, and
// the axis line (straight, a circle, a plane curve or a formula).
#pragma once

#include <functional>

#include "input/forms/ui/Geform.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TPlotWindow;
struct IprfRec;

class TProfileForm : public TGEDetailForm {
 public:
  explicit TProfileForm(TGrEForm* Editor);

  QTabWidget* PageControl = nullptr;
  QComboBox *cbProfType = nullptr, *cbAxisType = nullptr;
  QDoubleSpinBox *seProfScaleX = nullptr, *seProfScaleY = nullptr;
  QSpinBox *seProfDiscret = nullptr, *seAxisDiscret = nullptr;
  QCheckBox* chkLids = nullptr;
  QLabel *lbDataEdit = nullptr, *lbAxisEdit = nullptr, *lbAScaleX = nullptr, *lbAScaleY = nullptr;
  QLineEdit *ceDataEdit = nullptr, *ceAxisEdit = nullptr;
  QToolButton *ceDataEditButton = nullptr, *ceAxisEditButton = nullptr;
  QGroupBox *gbExpression = nullptr, *gbParamAxis = nullptr;
  TVxEdit *edXp = nullptr, *edYp = nullptr, *edAXp = nullptr, *edAYp = nullptr, *edAZp = nullptr;
  QDoubleSpinBox *sePMin = nullptr, *sePMax = nullptr, *seAPmin = nullptr, *seAPmax = nullptr;
  QDoubleSpinBox *seAxisScaleX = nullptr, *seAxisScaleY = nullptr;

  // Edits the profile curves (Mode 1) or the axis curve (Mode 2) of the
  // element; true when the editor saved a change. The curve window by
  // default; tests replace it.
  std::function<bool(TGraphicElement* Element, int32_t Mode)> EditCurves;

  IprfRec* Params() const;
  void SetCurrentData(TBasicElement* Data) override;
  std::string* TextOfTag(int32_t Tag) override;
  void SpinEditChanged(QObject* Sender) override;
  void UpdateControls();
  void ceDataEditButtonClick();  // also cbProfTypeDblClick and Enter in ceDataEdit
  void ceAxisEditButtonClick();  // also cbAxisTypeDblClick and Enter in ceAxisEdit
  // A plot window over the profiles (Curve 1) or the axis (Curve 2): any
  // curve kind, equal scales, a copy of the element attached for the view.
  void PrepareCurveWindow(TPlotWindow* Window, int32_t Curve);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
};
