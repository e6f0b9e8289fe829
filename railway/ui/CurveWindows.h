// How the railway windows prepare the curve editor for their curves.
#pragma once

class QObject;
class TPlotWindow;

// The friction curve along the path: x from at most -10 to at least 200,
// friction 0 to 0.5 (or to the upper bound already between 0.5 and 1),
// straight segments only, a function y(x), no equal scales.
void PrepareFrictionCurveWindow(QObject* Form, TPlotWindow* W);
// The points of an irregularity piece: lines and splines y(x) from XFrom to
// XTo, -20 to 20 mm, no equal scales.
void PreparePointsWindow(TPlotWindow* W, double XFrom, double XTo);
