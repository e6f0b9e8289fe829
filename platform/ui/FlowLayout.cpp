/*
 * Lays widgets out left to right, wrapping into rows. Arrange both measures and places:
 * heightForWidth runs it without moving anything, setGeometry runs it for real, so the height
 * announced and the rows laid out agree. The list owns its items until takeAt hands one out.
 */
#include "platform/ui/FlowLayout.h"

#include <QWidget>
#include <QWidgetItem>
#include <algorithm>

TFlowLayout::TFlowLayout(QWidget* Parent) : QLayout(Parent) {}

// Deletes the layout items only; their widgets belong to the parent widget.
TFlowLayout::~TFlowLayout() {
  while (QLayoutItem* Item = takeAt(0)) delete Item;
}

void TFlowLayout::InsertWidget(int Index, QWidget* W) {
  addChildWidget(W);
  // With three items, an Index of 9 becomes 3 (the end) and -1 becomes 0.
  Items.insert(std::clamp(Index, 0, int(Items.size())), new QWidgetItem(W));
  invalidate();
}

void TFlowLayout::addItem(QLayoutItem* Item) { Items.append(Item); }

int TFlowLayout::count() const { return int(Items.size()); }

QLayoutItem* TFlowLayout::itemAt(int Index) const {
  return Index >= 0 && Index < Items.size() ? Items[Index] : nullptr;
}

QLayoutItem* TFlowLayout::takeAt(int Index) {
  return Index >= 0 && Index < Items.size() ? Items.takeAt(Index) : nullptr;
}

Qt::Orientations TFlowLayout::expandingDirections() const { return {}; }

bool TFlowLayout::hasHeightForWidth() const { return true; }

int TFlowLayout::heightForWidth(int Width) const { return Arrange(QRect(0, 0, Width, 0), false); }

QSize TFlowLayout::sizeHint() const {
  const QMargins M = contentsMargins();
  int W = 0, H = 0;
  for (QLayoutItem* Item : Items) {
    if (Item->isEmpty()) continue;
    const QSize S = Item->sizeHint();
    W += (W > 0 ? spacing() : 0) + S.width();
    H = std::max(H, S.height());
  }
  return {W + M.left() + M.right(), H + M.top() + M.bottom()};
}

QSize TFlowLayout::minimumSize() const {
  const QMargins M = contentsMargins();
  int W = 0, H = 0;
  for (QLayoutItem* Item : Items) {
    if (Item->isEmpty()) continue;
    W = std::max(W, Item->sizeHint().width());
    H = std::max(H, Item->sizeHint().height());
  }
  return {W + M.left() + M.right(), H + M.top() + M.bottom()};
}

void TFlowLayout::setGeometry(const QRect& Rect) {
  QLayout::setGeometry(Rect);
  Arrange(Rect, true);
}

// In a width of 100 with spacing 5 and no margins, widgets 40, 50 and 30 wide start at 0 and 45;
// the third would run from 100 to 130, so it wraps. At 20 high each, the result is 45.
int TFlowLayout::Arrange(const QRect& Rect, bool Place) const {
  const QRect Area = Rect.marginsRemoved(contentsMargins());
  int X = Area.x(), Y = Area.y(), Row = 0;
  for (QLayoutItem* Item : Items) {
    if (Item->isEmpty()) continue;
    const QSize S = Item->sizeHint();
    // A widget that passes the right edge starts the next row (unless it
    // is the first of its row).
    if (X > Area.x() && X + S.width() > Area.right() + 1) {
      X = Area.x();
      Y += Row + spacing();
      Row = 0;
    }
    if (Place) Item->setGeometry(QRect(QPoint(X, Y), S));
    X += S.width() + spacing();
    Row = std::max(Row, S.height());
  }
  // Y is the top of the last row, so its height is still to be added; the top margin is already in
  // Y.
  return Y + Row - Rect.y() + contentsMargins().bottom();
}
