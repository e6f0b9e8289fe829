// What other railway windows ask of an open wheel-rail animation window
// (nothing when none is open).
#pragma once

// New pictures after the wheels' profiles changed, then a repaint.
void RebuildWheelRailWindow();
void RepaintWheelRailWindow();
// Every open animation window drawn again (the track's pictures changed).
void RedrawAllAnimationWindows();
