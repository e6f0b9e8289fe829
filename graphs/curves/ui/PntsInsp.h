// The point inspector: the table of the nodes of one continuum beside the
// curve editor (number, X, Y, segment kind, smoothness), its closed box and
// parameter, and buttons that add and delete a node. Edits go straight to
// the continuum; the continuum's changes come back through its observer.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <string>

#include "graphs/curves/Continuum.h"

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QTableWidget;
class QToolButton;
class TPlotWindow;

class TPltPntInspector : public QWidget, public TContinuumObserver {
 public:
  // Editor: the curve editor that owns the inspector, or none.
  explicit TPltPntInspector(TPlotWindow* Editor, QWidget* Parent = nullptr);
  ~TPltPntInspector() override;

  // Components.
  QWidget* PanelInspector;
  QGroupBox* gbParameters;
  QCheckBox* cbClosed;
  QDoubleSpinBox* seParameter;
  QWidget* Panel1;
  QToolButton* SpeedButton1;
  QToolButton* btnDeletePoint;
  QWidget* Panel2;
  QLabel* Panel2Caption;
  QTableWidget* Grid;

  TPlotWindow* Editor;
  bool SelectionEnabled = true;
  bool CodeSelecting = false;
  bool PendingEdit = false;
  int32_t PendingCol = 0, PendingRow = 0;
  double PendingValue = 0;
  // The inspector's own names of the kinds (registry order).
  std::array<std::string, 5> KindNames;

  TContinuum* Continuum() const { return FContinuum; }
  void SetContinuum(TContinuum* C);
  void SelectNode(TCurve* Node);
  // Rows of the table as the grid counts them: row 0 is the header.
  int32_t RowCount() const;
  int32_t CurrentRow() const;
  bool GridVisible() const;
  // The text a cell shows.
  std::string CellText(int32_t ACol, int32_t ARow) const;
  // Fills the table from the continuum.
  void RefreshGrid();
  // Widens the columns that their texts do not fit (never below their first
  // widths) and keeps the table's side panel wide enough for them.
  void FitColumns();
  // Editing of the table on or off (the editor switches it while dragging).
  void SetGridEditing(bool On);

  // Grid events; ACol and ARow count the fixed column and row.
  std::string GridGetEditText(int32_t ACol, int32_t ARow) const;
  void GridSetEditText(int32_t ACol, int32_t ARow, const std::string& Value);
  bool GridSelectCell(int32_t ACol, int32_t ARow);
  void GridKeyDown(int Key);
  void GridExit();
  std::vector<std::string> GridGetPicklist(int32_t ACol) const;
  void cbClosedClick();
  void seParameterChange();
  void SpeedButton1Click();
  void btnDeletePointClick();
  void FormClose();
  // Applies a pending X or Y edit.
  void ApplyPendingEdit();

  void ContinuumChanged(TContinuum* C, int32_t Code, TCurve* Item) override;
  void ContinuumDestroyed(TContinuum* C) override;

 private:
  void SetCurrentRow(int32_t ARow);
  void RepaintEditor();
  TContinuum* FContinuum = nullptr;
  bool FFilling = false;
};
