// The graph window the simulation shell makes for its graphs of variables:
// a drag-and-drop window with one set of filter settings and a command that
// adds a filtered static copy of every selected curve.
#pragma once

#include "graphs/plot/ui/VXDragDropGraphs.h"
#include "graphs/signal/SignalFilter.h"

class QAction;

class TVXFilterGraphs : public TVXDragDropGraphs {
 public:
  explicit TVXFilterGraphs(QWidget* Parent = nullptr);

  // Starts with the program's registry defaults.
  TFilterParams Filter;
  QAction* miFilter = nullptr;  // item 7 of the list's popup menu, Ctrl+F

  // The filter page too.
  void LoadParamsForm(TGeneralGrParamFrm& Form) override;
  void ApplyParamsForm(TGeneralGrParamFrm& Form, bool& Changed, bool& ScaleChanged) override;
  // A filtered static copy of every selected curve with at least two
  // points whose abscissa is time, or the railway path (frequencies taken
  // per metre through the speed stored at the run's start).
  void FilterSelected();
  void msiFilterClick() { FilterSelected(); }
  void Edit1Enter() {}
};
