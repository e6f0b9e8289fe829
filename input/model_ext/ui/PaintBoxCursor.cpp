#include "input/model_ext/ui/PaintBoxCursor.h"

#include <QCursor>
#include <QWidget>

bool CursorInPaintBox(const QWidget* PaintBox) {
  return CursorInPaintBox(PaintBox, QCursor::pos());
}

bool CursorInPaintBox(const QWidget* PaintBox, const QPoint& GlobalPos) {
  if (PaintBox == nullptr) return false;
  const QPoint P = PaintBox->mapFromGlobal(GlobalPos);
  // Both borders count: x from 0 to width, y from 0 to height.
  return P.x() >= 0 && P.y() >= 0 && P.x() <= PaintBox->width() && P.y() <= PaintBox->height();
}
