/*
 * Opens and refreshes the two railway graph windows. Each show function collects the curves,
 * reuses the window its global pointer holds or sets up a new one, and passes both to ShowCurves,
 * which replaces the contents and fits the view. Layout, axis titles and the act of showing apply
 * just to a newly made window, so a refresh leaves them alone.
 */
#include "railway/ui/RailwayGraphs.h"

#include "foundation/LangTable.h"
#include "graphs/plot/GraphColors.h"
#include "graphs/plot/ui/VXDragDropGraphs.h"
#include "sim/variables/CustomVariable.h"

// A QPointer turns null by itself when its window is deleted, so a closed window needs no further
// bookkeeping and the next call makes a new one.
QPointer<TVXDragDropGraphs> ProfilesWindow;
QPointer<TVXDragDropGraphs> IrregularitiesWindow;
std::function<void(QWidget*)> ShowRailwayChildWindow;

namespace {

TVXDragDropGraphs* NewWindow(const std::string& Caption) {
  auto* W = new TVXDragDropGraphs();
  // Closing must delete the window: if it were just hidden, the global pointers would stay set and
  // a later call would refresh it without showing it.
  W->setAttribute(Qt::WA_DeleteOnClose);
  W->ServiceWindow = true;
  W->setWindowTitle(QString::fromStdString(Caption));
  W->ShowScaleFactors = false;
  W->AutoScaleX = W->AutoScaleY = false;
  W->ScaleExpX = W->ScaleExpY = 0;
  W->SetListAlign(1);
  return W;
}

void Show(TVXDragDropGraphs* W) {
  if (ShowRailwayChildWindow)
    ShowRailwayChildWindow(W);
  else
    W->show();
}

// Puts the curves into the window in place of what it showed and fits
// the view to them.
void ShowCurves(TVXDragDropGraphs& W, const std::vector<TRailwayCurve>& Curves, bool Created) {
  // A new window has nothing to remove yet; a reused one would otherwise gather a second set of
  // curves.
  if (!Created) W.Clear();
  W.BeginUpdate();
  for (const TRailwayCurve& C : Curves) W.AddArrays(C.X, C.Y, C.Caption, C.Color, false, false, 0);
  W.EndUpdate();
  W.FullView();
}

}  // namespace

std::vector<std::string> GraphCaptions(const QWidget* Window) {
  std::vector<std::string> C;
  // A null pointer or a widget of another kind fails the cast and gives an empty list.
  if (const auto* W = dynamic_cast<const TVXDragDropGraphs*>(Window))
    for (const TCustomGraphVar* V : W->Variables) C.push_back(V->Caption);
  return C;
}

bool ProfilesWindowOpen() { return !ProfilesWindow.isNull(); }
bool IrregularitiesWindowOpen() { return !IrregularitiesWindow.isNull(); }

QWidget* ShowProfiles() {
  if (!RailwayGraphsAvailable()) return nullptr;
  const std::vector<TRailwayCurve> Curves = ProfileCurves();
  TVXDragDropGraphs* W = ProfilesWindow;
  const bool Created = W == nullptr;
  if (Created) {
    W = NewWindow(LoadString(10003));
    W->SetEqualScale(true);
    W->SetTopMargin(5);
    W->SetBottomMargin(5);
    W->SetLeftMargin(5);
    W->SetRightMargin(5);
    W->SetXAxisTitle(LoadString(10144));
    W->SetYAxisTitle(LoadString(10144));
    ProfilesWindow = W;
  }
  ShowCurves(*W, Curves, Created);
  if (Created) {
    Show(W);
    W->SetListSize(70);
  }
  return W;
}

QWidget* ShowIrregularities() {
  if (!RailwayGraphsAvailable()) return nullptr;
  const std::vector<TRailwayCurve> Curves = IrregularityCurves();
  TVXDragDropGraphs* W = IrregularitiesWindow;
  const bool Created = W == nullptr;
  if (Created) {
    W = NewWindow(LoadString(10004));
    W->SetTopMargin(5);
    W->SetBottomMargin(5);
    W->SetLeftMargin(25);
    W->SetRightMargin(5);
    // Replaces the zero exponent that NewWindow set for both axes.
    W->ScaleExpY = -3;
    W->SetXAxisTitle(LoadString(1) + ", " + LoadString(10145));
    W->SetYAxisTitle(LoadString(10144));
    IrregularitiesWindow = W;
  }
  ShowCurves(*W, Curves, Created);
  if (Created) Show(W);
  return W;
}
