// The mark pictures of the simulation's grids and their drawing: 16 x 16,
// white where nothing is drawn, so that combined with the cell by AND they
// leave the cell's own colour around the mark.
#pragma once

#include <QImage>
#include <QStyledItemDelegate>

class QPainter;
class QRect;
class QTableWidgetItem;

// 0 a tick (the row takes part: stepping, enabled, stiff), 1 a pin (fixed),
// 2 a grey pin (fixed otherwise, not changeable), 3 the switch of the
// "enabled" column, 4 the spring of the "stiff" column.
const QImage& SimulationMarkImage(int Index);
constexpr int MarkImageCount = 5;

// Draws picture Index centred across Rect, Top pixels below its top (-1:
// centred down it too), combined with what is there by AND.
void DrawMarkImage(QPainter& P, const QRect& Rect, int Index, int Top = -1);

// The picture a cell shows (-1: none), kept in the cell.
void SetCellMark(QTableWidgetItem* Cell, int Index);
int CellMark(const QTableWidgetItem* Cell);

// Paints a cell as usual and then its mark picture.
class TMarkDelegate : public QStyledItemDelegate {
 public:
  explicit TMarkDelegate(QObject* Parent, int Top = -1) : QStyledItemDelegate(Parent), FTop(Top) {}
  void paint(QPainter* P, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override;

 private:
  int FTop;
};
