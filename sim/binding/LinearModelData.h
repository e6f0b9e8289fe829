// The prepared equations of an open linear model: the check that its mass
// matrix is constant, then the inverse mass matrix (or, with linear
// constraints, the dependent coordinates, the multiplier factors and the
// reduced inverse) from which Runge-Kutta 4 and Gear 2 take their
// accelerations without factorising anything during the run.
#pragma once

#include <cstdint>

#include "sim/solvers/LinearModel.h"

struct TLinearModelData {
  bool ConstantMatrix = false;
  // A failed constant-matrix check holds for every later preparation of the
  // same model: a varying matrix is never run as a constant one.
  bool CheckFailed = false;
  bool Prepared = false;
  int32_t PrepareCount = 0;
  TLinearModel Model;
};

extern TLinearModelData LinearModelData;

// Called for a linear model by each preparation of the subsystems.
void PrepareLinearModel();
// The constraint solution of a prepared linear model: the dependent
// coordinates and velocities of the first subsystem filled from the
// independent ones (the constraints are linear: nothing is left over).
void ProjectLinearConstraints();
// Frees the data at model close (counter back to 0, check forgotten).
void FreeLinearModelData();
// The prepared equations, or nullptr when they did not prepare.
TLinearModel* PreparedLinearModel();
// Installs the two routines as the main object's linear-model hooks, and
// the integration defaults of a newly opened model when nothing else has.
void InstallLinearModelData();
