// The graph windows of the railway vehicle: the wheel profiles with the two
// rail profiles, and the four track irregularities. Each is made on first
// use, refreshed by later calls and forgotten when the user closes it.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;
class TVXDragDropGraphs;

extern QPointer<TVXDragDropGraphs> ProfilesWindow;
extern QPointer<TVXDragDropGraphs> IrregularitiesWindow;

// Shows a new railway window as a child of the main window (installed by
// the program; empty: a window of its own).
extern std::function<void(QWidget*)> ShowRailwayChildWindow;

bool ProfilesWindowOpen();
bool IrregularitiesWindowOpen();

// One curve of a railway graph: its caption, colour (a TColor) and points.
struct TRailwayCurve {
  std::string Caption;
  int32_t Color = 0;
  std::vector<float> X, Y;
};
// The curves of the two windows from the open railway model: the wheel
// profiles and both rail profiles (millimetres); the four irregularities
// (metres, scaled), those without samples left out.
bool RailwayGraphsAvailable();
std::vector<TRailwayCurve> ProfileCurves();
std::vector<TRailwayCurve> IrregularityCurves();

// The caption of wheel profile Index: text 10010, " - ", its name and the
// wheel sides that use it (" ( 1L 1R 2L )", or text 110 when none does).
std::string WheelProfileCaption(int32_t Index);

// The captions of a window's curves in their order.
std::vector<std::string> GraphCaptions(const QWidget* W);

// Open or refresh the windows (graph windows of variables); null without a
// railway vehicle.
QWidget* ShowProfiles();
QWidget* ShowIrregularities();
