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

  // The first subsystem's state and work arrays (StateLength each).
  std::vector<double> Q, V, A, Qp, Vp, PosAcc, VelAcc, P0q, P0v, P1q, P1v, F;

  // Sizes the arrays for n_s = Count and m = Rows.
  void Resize(int32_t Count, int32_t Rows);
};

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
