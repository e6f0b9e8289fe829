// The graph window of variables that takes variables dragged onto its plot
// or its list from any list of variables, and stores the railway speed in
// its variables' descriptors at the start of a run.
#pragma once

#include <functional>

#include "graphs/plot/ui/VXVarGraphs.h"

class QMimeData;

class TVXDragDropGraphs : public TVXVarGraphs {
 public:
  explicit TVXDragDropGraphs(QWidget* Parent = nullptr);
  ~TVXDragDropGraphs() override;

  std::function<void(TVXDragDropGraphs*)> OnWindowDestroy;
  // The railway speed stored at the start of a run.
  std::function<double()> OnGetSpeed;

  // Whether a drop of Source onto the control Sender (the plot or the
  // list) would be taken: drops allowed, a drag object, a carried variable
  // for graph windows that is not one of this window's.
  bool ObjectDragOver(const void* Sender, const TVXCustomDragObject* Source) const;
  // Takes every carried variable for graph windows (its OnDrop first) and,
  // unless the region is fixed, fits the axes to the curves.
  void ObjectDragDrop(const void* Sender, TVXCustomDragObject* Source);
  // One curve per result file of a group; otherwise one curve, which
  // becomes the abscissa when it is a steady-state parameter (kind 1001).
  void AddDroppedVariable(const TCustomVariable& Source);
  // Every variable with a descriptor not read from files gets the speed
  // of OnGetSpeed as its path scale.
  void StoreRunSpeed() override;

  // The living drag object a drop's data names, nil for none.
  static TVXCustomDragObject* DragObjectOf(const QMimeData* Data);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  bool IsOwnVariable(const TCustomVariable* V) const;
};

// The descriptor kind of a steady-state parameter.
constexpr int32_t vkSteadyStateParameter = 1001;
