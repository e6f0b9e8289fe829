// Constraint elements of a simulation subsystem: condition rows over the
// coordinates of the subsystem, with their residuals on the position,
// velocity and acceleration level. The cut joints close the kinematic loops
// of a model: the rod (one distance condition) and the point coincidence
// (three conditions) are built from the bodies' kinematics; the joint's own
// geometry (the rod's length with its time derivatives) comes from the
// model library's ConstrCalc.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/binding/SimElements.h"

using simmath_M3 = std::array<double, 9>;

class TSimSubsystem;
class TSimGearing;
class TVXSimpleObject;

// The sums of squares of the constraint residuals of one evaluation pass:
// position (algebraic), velocity (differential) and a third sum. The solver
// clears them before the pass.
struct TConstraintErrorSums {
  double Algebraic = 0, Differential = 0, Third = 0;
};
extern TConstraintErrorSums ConstraintErrorSums;

// Run codes of the cut joints.
constexpr int32_t RunCodeRodLength = 46;       // a rod length below zero or near zero
constexpr int32_t RunCodeRodCoincident = 62;   // the rod's points coincide
constexpr int32_t RunCodeUnmetCondition = 19;  // a condition no coordinate can meet is violated
constexpr int32_t RunCodeJointNotEliminated =
    43;  // a cut joint's own coordinates cannot be eliminated

class TSimConstraint : public TSimForce {
 public:
  explicit TSimConstraint(TBasicElement* AModelElement);
  // Rows over n_q of the subsystem of body 1, residuals zero-filled.
  void AllocArrays() override;
  // Clears the rows; the derived classes fill rows and residuals.
  virtual void Evaluate(bool UseStoredState);

  int32_t RowCount = 0;
  std::vector<std::vector<double>> Rows;
  int32_t EquationCount = 0;
  std::array<std::vector<double>, 3> Residuals;
  int32_t JointCoordCount = 0;
  // The first row the solvers take (rows before it hold eliminated joint
  // coordinates).
  int32_t FirstEquationRow = 0;

 protected:
  TSimSubsystem* Subsystem1() const;
  // The residuals of the rows, squared, into the error sums.
  void AccumulateErrors(int32_t From, int32_t To) const;
};

// The constraint equations that a model library declares for its subsystem
// (SetUserConstraints) and computes itself: UserConCalc fills one row over
// the subsystem's coordinates and the residuals of one equation per call.
class TSimUserConstraint : public TSimConstraint {
 public:
  explicit TSimUserConstraint(TSimSubsystem& S);
  // The requested count becomes the row and the equation count.
  void SetCount(int32_t N);
  void Prepare() override {}
  void AllocArrays() override;
  void Evaluate(bool UseStoredState) override;

  int32_t Count = 0;

 private:
  std::vector<double*> RowAddresses;
};

class TSimCutJoint : public TSimConstraint {
 public:
  explicit TSimCutJoint(TBasicElement* AModelElement);
  void AllocArrays() override;
  void Evaluate(bool UseStoredState) override;
  void SetJoint(TSimJoint* AJoint, int32_t Index);
  // Solves the rows that hold the joint's own coordinates for them, from the
  // corrections D1[l], D2[l] (l < RhsCount) of the subsystems of body 1 and
  // body 2, into the corrections DJ[l] of the joint's subsystem (which need
  // be neither). Only rows that hold an eliminated joint coordinate are
  // read; coordinates without such a row keep their corrections.
  void CorrectJointCoordinates(const std::array<double*, 3>& D1, const std::array<double*, 3>& D2,
                               const std::array<double*, 3>& DJ);

  TSimJoint* Joint = nullptr;
  int32_t JointNumber = 0;  // from 1
  // The joint's number in the library's joint routines (free cut joints
  // left out of the count).
  int32_t LibraryNumber = 0;
  bool ExternalLink = false;
  std::vector<std::vector<double>> Rows2;  // body 2 in another subsystem
  std::vector<std::array<double, 6>> ReactionRows;
  // Reactions computed by the solver from the multipliers: the force and the
  // moments at the two attachment points.
  TVec3 ReactionForce{}, ReactionMoment1{}, ReactionMoment2{};

 protected:
  // For every coordinate b of body Body (subsystem Subsys): Row[b] (+)=
  // Sign * (V2 . t_b + V1 . w_b), t_b and w_b the joint columns.
  void ProjectBodyLoad(int32_t Body, int32_t Subsys, std::vector<double>& Row, const TVec3& V1,
                       const TVec3& V2, bool Add, double Sign) const;
  // The row set of body 2: Rows when both bodies share the subsystem (the
  // body-2 part is then added with the opposite sign), else Rows2.
  std::vector<std::vector<double>>& Body2Rows();
  bool SameSubsystem() const;
  // The subsystem whose joint list holds the joint: its library computes the
  // joint's geometry and holds its coordinates.
  TSimSubsystem* JointSubsystem() const;
  // Makes Code the run code, once per run of this element; the run reports
  // it at its end.
  void ReportOnce(int32_t Code);
  // The number ConstrCalc is asked with: the library's numbering when the
  // subsystem has a library, else the place in the joint list.
  int32_t ConstrCalcNumber(const TSimSubsystem& S) const;
  bool Reported = false;
  int32_t EliminatedRows = 0;

 public:
  void Prepare() override;
};

class TSimCutRod : public TSimCutJoint {
 public:
  explicit TSimCutRod(TBasicElement* AModelElement);
  void Evaluate(bool UseStoredState) override;
  std::array<double, 9> JointData{};
};

class TSimCutQuaternion : public TSimCutJoint {
 public:
  explicit TSimCutQuaternion(TBasicElement* AModelElement);
  void Evaluate(bool UseStoredState) override;
  TVec3 Offset1{}, Offset2{};
};

// The gear mesh as a condition on the velocities: the mesh points of the two
// wheels move alike along the mesh direction. The gearing computes the mesh
// geometry; the condition has no position part (residual 0).
class TSimCutGearing : public TSimCutJoint {
 public:
  TSimCutGearing(TBasicElement* AModelElement, TSimGearing* AGearing);
  void Evaluate(bool UseStoredState) override;

  TSimGearing* Gearing = nullptr;
  TSimJoint OwnJoint;  // without coordinates
};

// True when the constraint gives rows to the tree's constraint groups: a
// gear-mesh condition only while its gearing is switched on and gearings are
// not left out.
bool ConstraintTakesRows(const TSimConstraint& C, bool IgnoreGearings);

// The generalized cut joint: six conditions (three translational, referred
// to the subsystem origin, and three rotational) that body 2 sits where the
// joint places it relative to body 1. The joint's own coordinates are
// eliminated from the rows by Gauss-Jordan elimination; identically zero
// rows are dropped and, with reactions wanted, dependent rows moved behind.
// The solvers take rows FirstEquationRow .. FirstEquationRow+EquationCount.
class TSimCutGeneralized : public TSimCutJoint {
 public:
  explicit TSimCutGeneralized(TBasicElement* AModelElement);
  void AllocArrays() override;
  void Evaluate(bool UseStoredState) override;
  // The joint's transform at the subsystem's current coordinates, from the
  // model library's constraint routine: R turns the first body's axes into
  // the second body's, T is the second body's origin in the first body's
  // axes. False for a free cut joint, which has no geometry.
  bool CurrentTransform(simmath_M3& R, TVec3& T);

  std::array<double, 60> JointData{};
  std::vector<std::vector<double>> JointCols;  // 6 x JointCoordCount
  std::vector<int32_t> Cols1, Cols2;           // coordinates (from 0) the rows depend on
  // The joint ends at a connection point (body 2 the point's body).
  bool ExternalLink2 = false;
  // Body 2's attachment point turned global (ExternalLink2), from body 2's
  // origin to the joint's end frame.
  TVec3 Link2Offset{};

 private:
  void JointColumns(const simmath_M3& A1, const TVec3& r2);
  void SwapRows(size_t a, size_t b, int32_t Levels);
};

// The constraint elements of a subsystem, in list order.
std::vector<TSimConstraint*> SubsystemConstraints(TSimSubsystem* S);
// Creates the cut-joint elements of the subsystem's own cut joints (rod and
// point coincidence) into its element list "Constraints".
void BuildCutJointElements(TSimSubsystem* S);
// A new run: every cut joint may report its failure once again.
void ResetConstraintReports();
