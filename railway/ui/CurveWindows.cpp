/*
 * Sets up a plot window for one kind of curve by limiting its segment kinds, hiding switches and
 * choosing the visible range.
 */
#include "railway/ui/CurveWindows.h"

#include <QGroupBox>

#include "graphs/curves/ui/PlotWin.h"
#include "graphs/curves/ui/PntsInsp.h"

namespace {
// The function-only switch and the inspector's parameters are the window's
// to keep.
void HideOwnSwitches(TPlotWindow* W) {
  W->SetFunctionOnly(true);
  W->SetEqualScales(false);
  W->sbFunctionOnly->hide();
  if (W->Inspector != nullptr && W->Inspector->gbParameters != nullptr)
    W->Inspector->gbParameters->hide();
}
}  // namespace

void PrepareFrictionCurveWindow(QObject*, TPlotWindow* W) {
  if (W == nullptr) return;
  W->SetAllowedKinds(0x01);
  HideOwnSwitches(W);
  // An upper bound of 0.8 is kept, while 0.3 or 1 falls back to 0.5. The x range can grow beyond
  // -10 to 200 but not shrink.
  const double YMax = W->YMax > 0.5 && W->YMax < 1 ? W->YMax : 0.5;
  W->SetView(std::min(W->XMin, -10.0), std::max(W->XMax, 200.0), 0, YMax);
}

void PreparePointsWindow(TPlotWindow* W, double XFrom, double XTo) {
  if (W == nullptr) return;
  W->SetAllowedKinds(0x11);
  HideOwnSwitches(W);
  W->sbEqualScales->hide();
  W->SetView(XFrom, XTo, -20, 20);
}
