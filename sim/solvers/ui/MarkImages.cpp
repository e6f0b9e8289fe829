/*
 * Draws small marks into table cells. SetCellMark stores a picture number in the item under
 * MarkRole, and TMarkDelegate reads it back through the model index when the cell is painted. The
 * pictures are drawn once, at the first request, and shared from then on.
 */
#include "sim/solvers/ui/MarkImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QTableWidgetItem>
#include <array>

namespace {

constexpr int MarkRole = Qt::UserRole + 77;

QImage Draw(int Index) {
  QImage I(16, 16, QImage::Format_RGB32);
  I.fill(Qt::white);
  QPainter P(&I);
  P.setRenderHint(QPainter::Antialiasing, false);
  switch (Index) {
    case 0:  // tick
      P.setPen(QPen(QColor(0, 128, 0), 2));
      P.drawLine(3, 8, 6, 12);
      P.drawLine(6, 12, 13, 3);
      break;
    case 1:    // pin
    case 2: {  // grey pin
      const QColor C = Index == 1 ? QColor(128, 0, 0) : QColor(128, 128, 128);
      P.setPen(QPen(C, 1));
      P.setBrush(C);
      P.drawRect(5, 2, 6, 5);
      P.drawRect(3, 7, 10, 2);
      P.drawLine(8, 9, 8, 14);
      break;
    }
    case 3:  // switch
      P.setPen(QPen(QColor(0, 0, 128), 2));
      // Qt counts arcs in sixteenths of a degree: from 120 degrees through 300 to 60, leaving a
      // gap at the top for the line.
      P.drawArc(3, 4, 10, 10, 120 * 16, 300 * 16);
      P.drawLine(8, 2, 8, 8);
      break;
    case 4:  // spring
      P.setPen(QPen(QColor(0, 0, 128), 1));
      P.drawLine(8, 1, 8, 3);
      // The zigzag alternates direction: k = 0 runs from (4,3) to (12,5), k = 1 from (12,5) to
      // (4,7), ending at y = 11.
      for (int k = 0; k < 4; ++k)
        P.drawLine(4 + 8 * (k % 2), 3 + 2 * k, 12 - 8 * (k % 2), 5 + 2 * k);
      P.drawLine(8, 11, 8, 14);
      break;
    default:
      break;
  }
  return I;
}

}  // namespace

const QImage& SimulationMarkImage(int Index) {
  static const std::array<QImage, MarkImageCount> Images = [] {
    std::array<QImage, MarkImageCount> A;
    for (int i = 0; i < MarkImageCount; ++i) A[size_t(i)] = Draw(i);
    return A;
  }();
  static const QImage None;
  return Index >= 0 && Index < MarkImageCount ? Images[size_t(Index)] : None;
}

void DrawMarkImage(QPainter& P, const QRect& Rect, int Index, int Top) {
  const QImage& I = SimulationMarkImage(Index);
  if (I.isNull()) return;
  // In a cell 40 wide the picture starts 12 from the left edge.
  const int X = Rect.left() + (Rect.width() - I.width()) / 2;
  const int Y = Top >= 0 ? Rect.top() + Top : Rect.top() + (Rect.height() - I.height()) / 2;
  P.save();
  P.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  P.drawImage(X, Y, I);
  P.restore();
}

void SetCellMark(QTableWidgetItem* Cell, int Index) {
  if (Cell != nullptr) Cell->setData(MarkRole, Index);
}

int CellMark(const QTableWidgetItem* Cell) {
  if (Cell == nullptr) return -1;
  bool Ok = false;
  // Ok separates a cell without a mark from picture 0, since toInt gives 0 for both.
  const int I = Cell->data(MarkRole).toInt(&Ok);
  return Ok ? I : -1;
}

void TMarkDelegate::paint(QPainter* P, const QStyleOptionViewItem& Option,
                          const QModelIndex& Index) const {
  // The cell must be painted first, because the mark is combined with the pixels already there.
  QStyledItemDelegate::paint(P, Option, Index);
  bool Ok = false;
  const int Mark = Index.data(MarkRole).toInt(&Ok);
  if (Ok && Mark >= 0) DrawMarkImage(*P, Option.rect, Mark, FTop);
}
