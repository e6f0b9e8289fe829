// The orientation calculator: one spatial orientation and its rate shown as
// the rotation matrix, three angles in one of twelve axis sequences with
// their rates, a unit quaternion with its rates, and an axis with an angle
// plus the angular velocity. The matrix A and the angular velocity are the
// state of record; an edit of any field converts that representation into
// them and every representation is shown again from them.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

#include "foundation/Vectors.h"

class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QRadioButton;
class QTableWidget;

// The quaternion record the initial-conditions panel passes in: q0 (the
// scalar part) to q3, their rates, and the component being edited (-1 none).
struct TQuaternionRec {
  std::array<double, 4> Q{1, 0, 0, 0};
  std::array<double, 4> DQ{0, 0, 0, 0};
  int32_t Edited = -1;
};

// The axis and angle: unit axis, angular velocity, angle in radians, and the
// number (1 to 3) of the axis component being edited (0 none).
struct TAxisAngleRec {
  TVector3 E{0, 0, 1};
  TVector3 Omega{};
  double Theta = 0;
  int32_t Edited = 0;
};

// A and omega from a quaternion record: an edited component is kept while
// the others are scaled to a unit quaternion (|q_p| >= 1 gives the unit
// vector along p), then q is normalised, q' made orthogonal to q and both
// turned so that q0 >= 0 (the record is changed accordingly).
void QuaternionToMatrix(TQuaternionRec& Q, TMatrix3& A, TVector3& Omega);
// The quaternion and its rates of A and omega, normalised as above.
void MatrixToQuaternion(const TMatrix3& A, const TVector3& Omega, TQuaternionRec& Q);
// omega from the angles and their rates of a sequence, and back.
TVector3 AngleRatesToOmega(int32_t Sequence, const std::array<double, 3>& Phi,
                           const std::array<double, 3>& DPhi);
std::array<double, 3> OmegaToAngleRates(int32_t Sequence, const std::array<double, 3>& Phi,
                                        const TVector3& Omega);
// A from the axis and angle (an edited component kept while the other two
// are scaled to a unit axis), and the axis and angle of A with the third
// axis component kept non-negative (theta then in [0, 2 pi)).
void AxisAngleRecToMatrix(TAxisAngleRec& R, TMatrix3& A);
void MatrixToAxisAngleRec(const TMatrix3& A, const TVector3& Omega, TAxisAngleRec& R);

class TAngCalculatorForm : public QWidget {
 public:
  explicit TAngCalculatorForm(QWidget* Parent = nullptr);
  ~TAngCalculatorForm() override;

  // The state of record and the representations shown from it.
  TMatrix3 A;
  TVector3 Omega{};
  int32_t Sequence = 1;
  std::array<double, 3> Phi{}, DPhi{};
  TQuaternionRec Quaternion;
  TAxisAngleRec AxisAngle;
  double UnitFactor = 0;  // 180/pi for degrees, 1 for radians
  bool Updating = false;
  std::function<void(TAngCalculatorForm*)> OnDestroy;
  std::function<void(TAngCalculatorForm*)> OnAccept;

  QComboBox* cbAngleTypes = nullptr;
  std::array<QDoubleSpinBox*, 3> seAngle{}, sedAngle{};
  std::array<QDoubleSpinBox*, 4> seQ{}, sedQ{};
  std::array<QDoubleSpinBox*, 3> seE{}, seOM{};
  QDoubleSpinBox* seAngleTheta = nullptr;  // seAngle of the axis-angle page
  QRadioButton *rbDegree = nullptr, *rbRadian = nullptr;
  QTableWidget* StringGrid1 = nullptr;
  QPushButton* btnAccept = nullptr;

  // Copies the record, converts it to A and omega and shows everything.
  void SetQuaternion(const TQuaternionRec& Q);
  // The edits (Index from 0), as the fields call them.
  void AngleEdited(int32_t Index, double Value);
  void AngleRateEdited(int32_t Index, double Value);
  void SequenceChosen(int32_t Index);
  void QuaternionEdited(int32_t Index, double Value);
  void QuaternionRateEdited(int32_t Index, double Value);
  void AxisEdited(int32_t Index, double Value);
  void ThetaEdited(double Value);
  void OmegaEdited(int32_t Index, double Value);
  void SetRadians(bool Radians);
  // Every representation from A and omega, written into the fields.
  void ShowAll();

 protected:
  void closeEvent(QCloseEvent* Event) override;
};

class TSimulationForm;
// The main window's one calculator: made as an MDI child of Form on the
// first call (registered in the window list, forgotten when it goes),
// brought to the front after.
TAngCalculatorForm* ShowAngleCalculator(TSimulationForm& Form);
// The main window's calculator while it is open (null: none).
TAngCalculatorForm* OpenAngleCalculator();
