#include "sim/variables/ui/VXListView.h"

#include <QDrag>

#include "sim/variables/ui/ExprGrid.h"

namespace {
constexpr int VariableRole = Qt::UserRole + 1;
}

TVXListView::TVXListView(QWidget* Parent) : QTreeWidget(Parent) {
  setRootIsDecorated(false);
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
}

TVXListView::~TVXListView() = default;

TCustomVariable* TVXListView::VariableOf(const QTreeWidgetItem* Item) {
  if (!Item) return nullptr;
  return reinterpret_cast<TCustomVariable*>(Item->data(0, VariableRole).value<quintptr>());
}

void TVXListView::SetVariable(QTreeWidgetItem* Item, TCustomVariable* Var) {
  Item->setData(0, VariableRole, QVariant::fromValue(reinterpret_cast<quintptr>(Var)));
}

TVXCustomDragObject* TVXListView::DoStartDrag() {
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
  Drag->setMimeData(TExprForm::MimeOf(*D));
  Drag->exec(Actions, Qt::CopyAction);
  // The drag has ended: its object is of no more use.
  DragObject.reset();
}
