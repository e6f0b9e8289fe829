// A list view whose items hold variables (the item's data is the
// TCustomVariable); a drag started on it carries the selected variables.
#pragma once

#include <QTreeWidget>
#include <memory>

#include "sim/variables/CustomVariable.h"

class TVXListView : public QTreeWidget {
 public:
  explicit TVXListView(QWidget* Parent = nullptr);
  ~TVXListView() override;

  // The variable an item holds, nil for none.
  static TCustomVariable* VariableOf(const QTreeWidgetItem* Item);
  static void SetVariable(QTreeWidgetItem* Item, TCustomVariable* Var);

  // A new drag object with the variables of the selected items, in the
  // order of the items in the list, and the list view as its sender. The
  // list view keeps it until the drag has ended.
  TVXCustomDragObject* DoStartDrag();
  TVXCustomDragObject* CurrentDragObject() const { return DragObject.get(); }

  // Captions longer than the list is wide go on at word breaks in further
  // lines of their row, instead of being cut; the list never scrolls
  // sideways then. CaptionsWidth is the width the captions ask for on one
  // line each (the widest row).
  void SetWrappedCaptions(bool Wrapped);
  int CaptionsWidth();

 protected:
  void startDrag(Qt::DropActions Actions) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  std::unique_ptr<TVXCustomDragObject> DragObject;
};
