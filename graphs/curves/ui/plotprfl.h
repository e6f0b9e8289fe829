// The profile window: the curve editor set up for wheel and rail profiles,
// functions y(x) of the lateral coordinate read from and written to the
// profile folder of the installation, drawn with equal scales, and turned
// about a point with the rotation dialog.
#pragma once

#include <string>

#include "graphs/curves/ui/PlotWin.h"

class TGraphRadioGroup;

class TPlotProfileForm : public TPlotWindow {
 public:
  explicit TPlotProfileForm(QWidget* Parent = nullptr);
  TGraphRadioGroup* rgProfileType;

  void FormCreate() override;
  void rgProfileTypeClick();
  void Open1Click() override;
  void HScaleSpeedButtonMouseDown(Qt::MouseButton Button) override;
  // The folder of the profile files in the installation.
  static std::string ProfileFolder();
};
