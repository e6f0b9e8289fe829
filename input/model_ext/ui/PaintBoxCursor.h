// Whether the mouse cursor lies over a paint box on the screen (its borders
// included); the 3D editing view asks it before it handles a wheel turn or a
// key as a drag.
#pragma once

#include <QPoint>

class QWidget;

// With the cursor's current screen position.
bool CursorInPaintBox(const QWidget* PaintBox);
// With a given screen position.
bool CursorInPaintBox(const QWidget* PaintBox, const QPoint& GlobalPos);
