// The initial-conditions panel: the values and velocities of the
// coordinates of the open model's first simulation subsystem in a grid,
// edited in place, stepped with two held-down buttons while the cut loops
// are closed again after every step, and zeroed. Every change goes at once
// into the subsystem's state. Hosts move PanelParent onto their page.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class QDoubleSpinBox;
class QTableWidget;
class QTimer;
class QToolButton;

class TAutoCoordForm : public QWidget {
 public:
  explicit TAutoCoordForm(QWidget* Parent = nullptr);
  ~TAutoCoordForm() override;

  QWidget* PanelParent = nullptr;
  QTableWidget* StringGrid1 = nullptr;
  QToolButton *btnPlus = nullptr, *btnMinus = nullptr, *btnCloseChains = nullptr,
              *btnPoint = nullptr, *btnCoor0 = nullptr, *btnVloc0 = nullptr, *btnReadXV = nullptr,
              *btnSaveXv = nullptr;
  QDoubleSpinBox *ceDX = nullptr, *ceDA = nullptr;
  QTimer* Timer1 = nullptr;

  // Per row: simulation subsystem (from 1), coordinate (from 1), kind (0
  // translational, 1 angular, 2 to 5 orientation parameters), stepping mark.
  std::vector<int32_t> RowSubs, RowCoord, RowKind;
  std::vector<bool> RowStep;
  double LinearStep = 0.1;
  double AngularStep = 0.1;
  bool CloseChains = true;
  bool ReadOnly = false;
  bool Computing = false;
  int32_t Direction = 0;

  // The rows of the model's first subsystem: the coordinates of every joint
  // that constrains, then the additional variables.
  void FillGrid();
  void RefreshValues();
  // While the model time is 0: every row's value and velocity.
  void ShowCurrentValues();
  void SetReadOnly(bool Flag);
  void SetLinearStep(double Step);
  void SetAngularStep(double Step);
  // Applies the text of a value (column 3) or velocity (column 4) cell: an
  // empty text is 0; a text that is not a number shows text 411 and is
  // refused (false).
  bool ApplyCell(int32_t Row, int32_t Column);
  // One step of the marked rows in Dir (+1, -1), the loops closed again.
  void ComputePosition(int32_t Dir);
  // Closes the cut loops of every tree; false when it stopped on an error
  // or a diverging assembly answered No (the tree's state then restored).
  bool Assemble();
  // The timer's tick: one step unless an assembly runs.
  void Tick();
  void btnCoor0Click();
  void btnVloc0Click();
  // Toggles the fixation mark of a row (column 1): flag 1 or 0; a flag 2
  // stays and loses its stepping mark; an additional variable gets neither.
  void ToggleFixation(int32_t Row);
  // The initial-condition and fixation files, chosen in a dialog in the
  // model folder; the rows are refilled after a reading.
  void btnReadXVClick();
  void btnSaveXvClick();
  void SaveFixationClick();
  void ReadFixationClick();

 private:
  int32_t FixationFlag(int32_t Row) const;
  double& Value(int32_t Row);
  double& Velocity(int32_t Row);
};
