/*
 * Lets variables dragged from a list be dropped onto the plot or the list beside it, where they
 * become curves. Drag events reach the event filter, which turns the dropped data back into a drag
 * object and asks ObjectDragOver whether it would be taken. A drop then runs ObjectDragDrop, which
 * makes the curves inside one update bracket and fits the axes. The speed stored in the variables'
 * descriptors is a separate path, used at the start of a run.
 */
#include "graphs/plot/ui/VXDragDropGraphs.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <algorithm>
#include <cmath>

#include "platform/Messages.h"
#include "sim/variables/ui/ExprGrid.h"
#include "sim/variables/ui/VXListView.h"

TVXDragDropGraphs::TVXDragDropGraphs(QWidget* Parent) : TVXVarGraphs(Parent) {
  ListView->setDragDropMode(QAbstractItemView::DragDrop);
  // Qt delivers drags over an item view to its viewport, so the filter watches the viewport as
  // well as the list itself.
  for (QWidget* W :
       {static_cast<QWidget*>(PaintBox), static_cast<QWidget*>(ListView), ListView->viewport()}) {
    W->setAcceptDrops(true);
    W->installEventFilter(this);
  }
}

TVXDragDropGraphs::~TVXDragDropGraphs() {
  // The variables still exist here, since the base destructor that deletes them runs afterwards.
  if (OnWindowDestroy) OnWindowDestroy(this);
}

TVXCustomDragObject* TVXDragDropGraphs::DragObjectOf(const QMimeData* Data) {
  if (!Data || !Data->hasFormat(TExprForm::DragObjectMime)) return nullptr;
  bool Ok = false;
  // The data holds the drag object's address as decimal text. It is looked up through Find, and
  // text that is not a number gives null.
  const qulonglong A = Data->data(TExprForm::DragObjectMime).toULongLong(&Ok);
  return Ok ? TVXCustomDragObject::Find(static_cast<uintptr_t>(A)) : nullptr;
}

bool TVXDragDropGraphs::IsOwnVariable(const TCustomVariable* V) const {
  return std::find(Variables.begin(), Variables.end(), V) != Variables.end();
}

bool TVXDragDropGraphs::ObjectDragOver(const void* Sender,
                                       const TVXCustomDragObject* Source) const {
  // A drag that started on the same control is refused.
  if (RejectDrops || !Source || Source->Sender == Sender) return false;
  for (const TCustomVariable* V : Source->Items)
    if (V && (V->GetUsage() & 2) != 0 && !IsOwnVariable(V)) return true;
  return false;
}

void TVXDragDropGraphs::ObjectDragDrop(const void* Sender, TVXCustomDragObject* Source) {
  if (!ObjectDragOver(Sender, Source)) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct TRestore {
    ~TRestore() { QApplication::restoreOverrideCursor(); }
  } Restore;
  ProcessMessages();
  BeginUpdate();
  bool Taken = false;
  try {
    // The drag object's list is copied: OnDrop may change it.
    const std::vector<TCustomVariable*> Items = Source->Items;
    for (TCustomVariable* V : Items) {
      if (!V || (V->GetUsage() & 2) == 0 || IsOwnVariable(V)) continue;
      // OnDrop runs before the variable is copied by AddDroppedVariable, so the order of these two
      // calls matters.
      if (Source->OnDrop) Source->OnDrop(*Source, this);
      AddDroppedVariable(*V);
      Taken = true;
    }
    if (Taken && !FixedRegion) {
      double X0, X1, Y0, Y1;
      bool HasX, HasY;
      GetDataBounds(X0, X1, Y0, Y1, HasX, HasY);
      if (HasX) XAxis.SetRange(true, X0, X1);
      // The Y range grows outwards by 2 percent of each bound's size: -10 to 50 becomes -10.2 to
      // 51. A bound of 0 stays.
      if (HasY) YAxis.SetRange(true, Y0 - 0.02 * std::fabs(Y0), Y1 + 0.02 * std::fabs(Y1));
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TVXDragDropGraphs::AddDroppedVariable(const TCustomVariable& Source) {
  if (Source.IsGroup()) {
    for (int32_t i = 0; i < Source.GetGroupCount(); ++i) {
      auto* V = new TCustomGraphVar;
      V->Assign(Source, i);
      AddVariable(V, true);
    }
    return;
  }
  auto* V = new TCustomGraphVar;
  V->Assign(Source, -1);
  AddVariable(V, true);
  // This follows AddVariable because SetAbscissaCurve looks the curve's name up among the window's
  // variables.
  if (V->Info() && V->Info()->Kind == vkSteadyStateParameter) SetAbscissaCurve(V->Curve.get());
}

void TVXDragDropGraphs::StoreRunSpeed() {
  if (!OnGetSpeed) return;
  const double Speed = OnGetSpeed();
  for (TCustomGraphVar* V : Variables)
    if (V->Info() && !V->Info()->FromFile) V->Info()->PathScale = Speed;
}

bool TVXDragDropGraphs::eventFilter(QObject* Watched, QEvent* Event) {
  const bool OnPlot = Watched == PaintBox;
  const bool OnList = Watched == ListView || Watched == ListView->viewport();
  if (OnPlot || OnList) {
    // The viewport reports the list as its sender, so that ObjectDragOver can recognise a drag
    // from the list itself.
    const void* Sender = OnPlot ? static_cast<const void*>(PaintBox) : ListView;
    switch (Event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* E = static_cast<QDragMoveEvent*>(Event);
        if (ObjectDragOver(Sender, DragObjectOf(E->mimeData())))
          E->acceptProposedAction();
        else
          E->ignore();
        return true;
      }
      case QEvent::Drop: {
        auto* E = static_cast<QDropEvent*>(Event);
        TVXCustomDragObject* D = DragObjectOf(E->mimeData());
        if (ObjectDragOver(Sender, D)) {
          E->acceptProposedAction();
          ObjectDragDrop(Sender, D);
        } else {
          E->ignore();
        }
        return true;
      }
      default:
        break;
    }
  }
  return TVXVarGraphs::eventFilter(Watched, Event);
}
