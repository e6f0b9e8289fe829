/*
 * Uses a tree widget as a flat list whose items carry the address of a variable in a data role of
 * column 0. Starting a drag gathers the variables of the selected items into a drag object, which
 * the view owns while the drag runs. With wrapped captions a delegate works out row heights from
 * the width at hand, and a change of width has the rows laid out again.
 */
#include "sim/variables/ui/VXListView.h"

#include <QDrag>
#include <QHeaderView>
#include <QResizeEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

#include "sim/variables/ui/ExprGrid.h"

namespace {
constexpr int VariableRole = Qt::UserRole + 1;

// Item heights of a list that wraps its captions: each caption wrapped to
// the room its row gives it, after the check box and the colour swatch.
class TWrappingDelegate : public QStyledItemDelegate {
 public:
  // The view is the parent and so deletes the delegate; setItemDelegate takes no ownership.
  explicit TWrappingDelegate(QTreeView* View) : QStyledItemDelegate(View), FView(View) {}
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    if (!FView->wordWrap()) return QStyledItemDelegate::sizeHint(Option, Index);
    QStyleOptionViewItem O = Option;
    // Fills in text, icon and check state, which the style needs to tell how much room is left for
    // the text.
    initStyleOption(&O, Index);
    // One column fills the viewport (the header may not have caught up with
    // a new width yet).
    int Width = FView->header()->count() == 1 ? FView->viewport()->width()
                                              : FView->columnWidth(Index.column());
    if (Index.column() == 0 && FView->rootIsDecorated()) Width -= FView->indentation();
    if (Width <= 0) return QStyledItemDelegate::sizeHint(Option, Index);
    // The width counts here; the height is merely ample.
    O.rect = QRect(0, 0, Width, 1000);
    O.features |= QStyleOptionViewItem::WrapText;
    const QStyle* S = FView->style();
    const QRect Text = S->subElementRect(QStyle::SE_ItemViewItemText, &O, FView);
    // The style keeps this margin at both sides of the text; without it the measured line breaks
    // could differ from the painted ones.
    const int Margin = S->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, FView) + 1;
    const QRect Need = O.fontMetrics.boundingRect(
        QRect(0, 0, std::max(1, Text.width() - 2 * Margin), 100000), Qt::TextWordWrap, O.text);
    const QSize One = QStyledItemDelegate::sizeHint(Option, Index);
    // Lines is the padding around the text, not a number of lines. With a one-line hint of 20 and
    // a font height of 16 it is 4, so text wrapped to a height of 48 gives a row of 52.
    const int Lines = One.height() - O.fontMetrics.height();
    return {Width, std::max(One.height(), Need.height() + Lines)};
  }

 private:
  QTreeView* FView;
};
}  // namespace

TVXListView::TVXListView(QWidget* Parent) : QTreeWidget(Parent) {
  setRootIsDecorated(false);
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
}

TVXListView::~TVXListView() = default;

void TVXListView::SetWrappedCaptions(bool Wrapped) {
  // The delegate is installed once and stays when wrapping is turned off, as it then falls back to
  // the standard size.
  if (Wrapped && dynamic_cast<TWrappingDelegate*>(itemDelegate()) == nullptr)
    setItemDelegate(new TWrappingDelegate(this));
  setWordWrap(Wrapped);
  // With uniform heights the tree would give the rows one common height, and wrapped captions
  // would be cut.
  setUniformRowHeights(false);
  setTextElideMode(Wrapped ? Qt::ElideNone : Qt::ElideRight);
  setHorizontalScrollBarPolicy(Wrapped ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  header()->setStretchLastSection(true);
  if (Wrapped) header()->setSectionResizeMode(QHeaderView::Stretch);
  scheduleDelayedItemsLayout();
}

int TVXListView::CaptionsWidth() {
  // Measured unwrapped: the delegate gives a wrapping list's rows its width.
  const bool Wrapped = wordWrap();
  if (Wrapped) setWordWrap(false);
  const int Width = sizeHintForColumn(0);
  if (Wrapped) setWordWrap(true);
  return Width;
}

void TVXListView::resizeEvent(QResizeEvent* Event) {
  QTreeWidget::resizeEvent(Event);
  // Another width wraps the captions anew.
  if (wordWrap() && Event->size().width() != Event->oldSize().width()) scheduleDelayedItemsLayout();
}

TCustomVariable* TVXListView::VariableOf(const QTreeWidgetItem* Item) {
  if (!Item) return nullptr;
  // The item holds a bare address and owns nothing, so the variable must outlive its use here. An
  // item without data yields 0, that is nil.
  return reinterpret_cast<TCustomVariable*>(Item->data(0, VariableRole).value<quintptr>());
}

void TVXListView::SetVariable(QTreeWidgetItem* Item, TCustomVariable* Var) {
  Item->setData(0, VariableRole, QVariant::fromValue(reinterpret_cast<quintptr>(Var)));
}

TVXCustomDragObject* TVXListView::DoStartDrag() {
  // Replaces the object of an earlier call, whose pointer is invalid from then on.
  DragObject = std::make_unique<TVXCustomDragObject>();
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* Item = topLevelItem(i);
    if (Item->isSelected()) DragObject->Items.push_back(VariableOf(Item));
  }
  DragObject->Sender = this;
  return DragObject.get();
}

void TVXListView::startDrag(Qt::DropActions Actions) {
  TVXCustomDragObject* D = DoStartDrag();
  auto* Drag = new QDrag(this);
  // The QDrag takes over the MIME data. exec returns when the drag is over, so DragObject lives
  // through the drop.
  Drag->setMimeData(TExprForm::MimeOf(*D));
  Drag->exec(Actions, Qt::CopyAction);
  // The drag has ended: its object is of no more use.
  DragObject.reset();
}
