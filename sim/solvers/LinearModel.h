// A linear model's explicit constant-step integration: the dependent
// coordinates filled from the independent ones, the accelerations from the
// force vector with the prepared inverse mass matrix (no factorisation
// during the run), and the classical Runge-Kutta 4, the half-step start
// scheme and Gear 2 (BDF2) over the first subsystem's second-order state.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// The prepared data of a linear model and its first subsystem's arrays.
struct TLinearModel {
  int32_t StateLength = 0;   // n_s
  int32_t NewtonLength = 0;  // m: rows of the inverse mass matrix
  int32_t CoordCount = 0;    // coordinates summed by the divergence test
  // Sparse dependent rows: X[Dependent] := -sum Coef[i] X[Index[i]].
  struct TSparseRow {
    int32_t Dependent = 0;
    std::vector<int32_t> Index;
    std::vector<double> Coef;
  };
  std::vector<TSparseRow> SparseRows;
  // Dense dependent rows over the first m entries: row k defines entry m + k.
  std::vector<std::vector<double>> DenseRows;
  // The inverse mass matrix, m x m (row-major, symmetric).
  std::vector<double> InverseMass;
  // The force vector at time t and the predicted state, as the model's
  // equations write it (accelerations are -H F); may set the run code.
  std::function<void(double t, const double* Qp, const double* Vp, double* F)> Forces;
  // The integrated (independent) coordinates; empty: 0 .. m-1.
  std::vector<int32_t> Independent;

  // Linear constraints (nc > 0): the library's constant rows P1 and their
  // state-dependent part P2 at the predicted positions, nc rows over the
  // StateLength entries each (row-major).
  int32_t ConstraintCount = 0;
  std::function<void(const double* Qp, double* P1, double* P2)> Constraints;
  // The constraints eliminated through the extra state entries come first in
  // ConstraintOrder (0-based rows of P1/P2); their count is DenseRows.size().
  std::vector<int32_t> ConstraintOrder;
  // The row operations of that elimination (ne x ne, row-major).
  std::vector<double> ExtraTransform;
  // Multiplier factors of the remaining constraints, (C C^T)^-1 C f at the
  // operating point.
  std::vector<double> Multipliers;
  // The reduced inverse (T^T M T)^-1 T^T: one row per independent
  // coordinate over the m coordinates (row-major).
  std::vector<double> ReducedInverse;

  // The run loop steps these arrays; Load takes the subsystem's state into
  // Q and V before a step, Store hands Q, V and A back after it (both empty
  // when the arrays are the subsystem's own).
  std::function<void(TLinearModel&)> Load, Store;

  // The first subsystem's state and work arrays (StateLength each).
  std::vector<double> Q, V, A, Qp, Vp, PosAcc, VelAcc, P0q, P0v, P1q, P1v, F;

  // Sizes the arrays for n_s = Count and m = Rows.
  void Resize(int32_t Count, int32_t Rows);
};

// Gaussian elimination with partial pivoting of the n x n matrix A
// (row-major) against Count right-hand sides B (n x Count, row-major), both
// overwritten; a row whose diagonal ends at 1e-12 or less keeps its B.
void SolveDense(std::vector<double>& A, std::vector<double>& B, int32_t n, int32_t Count);
// Gauss-Jordan with column choice on the Rows x Columns matrix C
// (row-major): Rank, the pivot columns in pivot order, the other columns
// ascending; fixed columns (Fixed[j] != 0) never become pivots. The pivot
// rows come first, each divided by its pivot.
void ReduceConstraints(std::vector<double>& C, int32_t Rows, int32_t Columns,
                       const std::vector<uint8_t>& Fixed, int32_t& Rank,
                       std::vector<int32_t>& Pivots, std::vector<int32_t>& Independent);
// Builds the data of a linear model from its constant mass matrix Mass
// (m x m, full, row-major), the force vector f at the operating point and
// its constraint rows C (nc rows over StateLength entries): the inverse
// mass matrix, or with constraints the dependent rows, the multiplier
// factors and the reduced inverse. Returns 0, or 43 when an extra state
// entry appears in no constraint row (the data are then incomplete).
int32_t PrepareLinearEquations(TLinearModel& L, const std::vector<double>& Mass,
                               const std::vector<double>& f, std::vector<double> C, int32_t nc,
                               const std::vector<uint8_t>& Fixed);

// Set by the run loop when a run or a restart begins with Gear 2; cleared by
// Gear 2 after its start step.
extern bool GearStartPending;

// Fills the dependent entries of X, V and (when given) A.
void FillDependentCoordinates(const TLinearModel& M, double* X, double* V, double* A);
// The accelerations at the predicted state; Stage above 1 first fills the
// dependent coordinates of the predicted positions and velocities.
void LinearModelAccelerations(TLinearModel& M, int32_t Stage);

// Method 2: from StartTime to EndTime with steps of Step.
void AdvanceRungeKutta4(TLinearModel& M, double StartTime, double EndTime, double Step);
// The half-step scheme (Euler predictor, trapezoidal velocity corrector).
void AdvanceHalfStep(TLinearModel& M, double StartTime, double EndTime, double Step);
// Method 4: Gear 2, starting with one half-step-scheme step while
// GearStartPending is set. Run code 53 when the state diverges.
void AdvanceGear2(TLinearModel& M, double StartTime, double EndTime, double Step);
