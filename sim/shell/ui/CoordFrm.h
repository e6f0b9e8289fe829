// The initial-conditions panel: the values and velocities of the
// coordinates of a chosen subsystem of the open model in a grid, edited in
// place, stepped with two held-down buttons while the cut loops are closed
// again after every step, zeroed, read and written as files, the static
// equilibrium, and the orientation parameters of a joint handed to the
// orientation calculator. Every change goes at once into the subsystems'
// state. Hosts move PanelParent onto their page.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTableWidget;
class QTimer;
class QToolButton;
class TAngCalculatorForm;
class TElemListFrm;
class TVXSimpleObject;
struct TPickerList;

class TAutoCoordForm : public QWidget {
 public:
  explicit TAutoCoordForm(QWidget* Parent = nullptr);
  ~TAutoCoordForm() override;

  QWidget* PanelParent = nullptr;
  QWidget* TopPanel = nullptr;
  QTableWidget* StringGrid1 = nullptr;
  QToolButton *btnPlus = nullptr, *btnMinus = nullptr, *btnCloseChains = nullptr,
              *btnPoint = nullptr, *btnCoor0 = nullptr, *btnVloc0 = nullptr, *btnReadXV = nullptr,
              *btnSaveXv = nullptr, *btnMessage = nullptr, *btnSteady = nullptr;
  QDoubleSpinBox *ceDX = nullptr, *ceDA = nullptr;
  QLineEdit* ceSubsystem = nullptr;
  QLabel* StatusBar1 = nullptr;
  QTimer* Timer1 = nullptr;
  QMenu* puCoordinates = nullptr;
  QAction *miZeroCoordinates = nullptr, *miZeroVelocities = nullptr, *miMessage = nullptr,
          *miInputXv = nullptr, *miSaveFixation = nullptr, *miReadFixation = nullptr,
          *miQuaternion = nullptr;
  // The element picker while it is dropped down.
  TElemListFrm* Picker = nullptr;

  // The chosen subsystem (the model object or an included subsystem) and
  // the picker's list of the model's subsystems.
  TVXSimpleObject* Subsystem = nullptr;
  std::shared_ptr<TPickerList> ElemList;

  // Per row: simulation subsystem (from 1), coordinate (from 1), kind (0
  // translational, 1 angular, 2 to 5 orientation parameters), stepping
  // mark, description.
  std::vector<int32_t> RowSubs, RowCoord, RowKind;
  std::vector<bool> RowStep;
  std::vector<std::string> RowText;
  double LinearStep = 0.1;
  double AngularStep = 0.1;
  bool CloseChains = true;
  bool ReadOnly = false;
  bool Computing = false;
  int32_t Direction = 0;
  // The orientation group last right-clicked: subsystem, coordinate of its
  // first parameter, its parameters and their rates as the grid shows them.
  bool QuaternionClicked = false;
  int32_t QuaternionSubs = 0, QuaternionCoord = 0;
  std::array<double, 4> QuaternionValues{}, QuaternionRates{};

  // Makes Object the chosen subsystem (null: none): the step from its size,
  // the picker's list (the picker hidden without included subsystems), the
  // orientation parameters normalised, then the rows.
  void SetSubsystem(TVXSimpleObject* Object);
  // The rows of Element: the coordinates of its joints that constrain, then
  // (for the own object of a simulation subsystem) the additional variables.
  void FillGrid(TVXSimpleObject* Element);
  void FillGrid() { FillGrid(Subsystem); }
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
  // The status line shows the model's degrees of freedom after it.
  bool Assemble();
  // The model's degrees of freedom: per tree its coordinates less its
  // independent constraint equations.
  int32_t DegreesOfFreedom();
  // The timer's tick: one step unless an assembly runs.
  void Tick();
  void btnCoor0Click();
  void btnVloc0Click();
  // Toggles the fixation mark of a row (column 1): flag 1 or 0; a flag 2
  // stays and loses its stepping mark; an additional variable gets neither.
  void ToggleFixation(int32_t Row);
  // A click (or Enter) on a mark cell of Row: column 1 the fixation, column
  // 2 the stepping mark.
  void MarkCell(int32_t Row, int32_t Column, bool ByEnter);
  // The initial-condition and fixation files, chosen in a dialog in the
  // model folder; the rows are refilled after a reading.
  void btnReadXVClick();
  void btnSaveXvClick();
  void SaveFixationClick();
  void ReadFixationClick();
  // input.xv of the model folder, read without a dialog or messages.
  void ReadInputXvClick();
  // User message 100 to the model libraries. The commands that change the
  // state (zeroing, reading files, the message) do nothing while read-only.
  void btnMessageClick();
  // The static equilibrium of the first tree; false when none was found.
  bool btnSteadyClick();
  // A right click on Row: an orientation parameter row remembers its group
  // for the calculator.
  void GridRightClick(int32_t Row);
  // Opens the main window's orientation calculator with the group's
  // parameters; its acceptance writes them back.
  TAngCalculatorForm* OpenQuaternionCalculator();
  void AcceptQuaternion(TAngCalculatorForm* Calculator);
  // Drops down the subsystem picker under the field.
  void ceSubsystemClick();
  // The hint of a cell (Row -1: the header).
  std::string CellHint(int32_t Row, int32_t Column) const;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  int32_t FixationFlag(int32_t Row) const;
  double& Value(int32_t Row);
  double& Velocity(int32_t Row);
  void AddRow(int32_t Subs, int32_t Coord, int32_t Kind, const std::string& Text);
  void ReleaseCalculator();
};

// The inspector's initial-conditions page gets a panel of the open model
// (IntegrationFormServices.InitialConditionsPanel); installed by the main
// window while it lives.
void InstallInitialConditionsPanel();
void UninstallInitialConditionsPanel();
